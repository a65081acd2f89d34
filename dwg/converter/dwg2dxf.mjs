// Converts one DWG file to DXF text for Zendral's DWG bridge.
//
//   node --liftoff-only dwg2dxf.mjs <in.dwg> <out.dxf> <largest DXF bytes> [<kinds>]
//
// Installed beside node_modules/@mlightcad/libredwg-web (GPL-3.0), which
// this script loads; Zendral runs it as a program of its own and links
// nothing of it. The DXF is in the DWG's own release, with CR LF line ends;
// its layers are on or off, frozen and locked as the reader decodes them.
// At most the given number of bytes plus one are written, so that the caller
// sees a text past its limit without this script filling the disk. The
// optional kinds file gets the line "entity kinds" and then the DXF name of
// every kind of entity the DWG holds, one a line, when the reader could say.
//
// Exit status: 0 converted; 2 wrong arguments or unreadable files; 3 the DWG
// reader failed (the last line of standard error names its error code or the
// fault it stopped on); 4 the npm package is not installed beside this
// script; 6 the reader ran out of memory (under the memory limit the program
// runs this script with, or an address-space limit).

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const PACKAGE = '@mlightcad/libredwg-web';

// The reader's error bits from 128 up mean that nothing usable was read;
// the lower ones are problems it worked around.
const CRITICAL = 128;
// The reader's fixed object type of layer table records.
const LAYER_TYPE = 51;
// The reader's supertype of entities (objects are 1).
const ENTITY_SUPERTYPE = 0;
const ERRORS = [
    [1, 'WRONGCRC'], [2, 'NOTYETSUPPORTED'], [4, 'UNHANDLEDCLASS'], [8, 'INVALIDTYPE'],
    [16, 'INVALIDHANDLE'], [32, 'INVALIDEED'], [64, 'VALUEOUTOFBOUNDS'],
    [128, 'CLASSESNOTFOUND'], [256, 'SECTIONNOTFOUND'], [512, 'PAGENOTFOUND'],
    [1024, 'INTERNALERROR'], [2048, 'INVALIDDWG'], [4096, 'IOERROR'], [8192, 'OUTOFMEM'],
];

function fail(status, message) {
    process.stderr.write(message + '\n');
    process.exit(status);
}

// The on/off, frozen and locked state of every layer as the reader decodes
// it, by handle (upper-case hex) and by name: the DXF writer of the package
// writes nearly every layer's colour negative, that is off, whatever the
// layer's state. Also the kinds of entity the file holds. None when the file
// cannot be read this way; the text then stays as the writer made it.
function decodedStates(reader, file) {
    let read;
    try {
        read = reader.dwg_read_file(file);
    } catch (e) {
        return null;
    }
    if (!read || !read.data) return null;
    const states = { byHandle: new Map(), byName: new Map(), kinds: new Set() };
    try {
        if (read.error >= CRITICAL) return null;
        const data = read.data;
        const count = reader.dwg_get_num_objects(data);
        for (let i = 0; i < count; i++) {
            const obj = reader.dwg_get_object(data, i);
            if (!obj) continue;
            if (reader.dwg_object_get_supertype(obj) === ENTITY_SUPERTYPE) {
                states.kinds.add(dxfKind(reader.dwg_object_get_dxfname(obj)));
                continue;
            }
            if (reader.dwg_object_get_fixedtype(obj) !== LAYER_TYPE) continue;
            const tio = reader.dwg_object_to_object_tio(obj);
            if (!tio) continue;
            const field = (name) => {
                const v = reader.dwg_dynapi_entity_value(tio, name);
                return v && v.success ? v.data : undefined;
            };
            const flag = (name) => {
                const v = field(name);
                return typeof v === 'number' ? v !== 0 : undefined;
            };
            const state = { off: flag('off'), frozen: flag('frozen'), locked: flag('locked') };
            states.byHandle.set(reader.dwg_obj_get_handle_value(obj).toString(16).toUpperCase(),
                                state);
            const name = field('name');
            if (typeof name === 'string') states.byName.set(name, state);
        }
    } catch (e) {
        return null;
    } finally {
        try {
            reader.dwg_free(read.data);
        } catch (e) {
            // Nothing more is read from it.
        }
    }
    return states;
}

// The DXF text as pieces to write, with the layer table's colour signs
// (negative: off) and flag bits 1 (frozen) and 4 (locked) taken from the
// decoded layers. Only the layer table is decoded; the rest stays bytes.
function withLayerStates(text, states) {
    if (!states || states.byHandle.size === 0) return [text];
    const start = text.indexOf('TABLE\r\n  2\r\nLAYER\r\n', 0, 'latin1');
    if (start < 0) return [text];
    const end = text.indexOf('\r\nENDTAB\r\n', start, 'latin1');
    if (end < 0) return [text];
    const lines = text.subarray(start, end).toString('latin1').split('\r\n');
    const apply = (record) => {
        if (!record) return;
        const state = (record.handle !== undefined && states.byHandle.get(record.handle)) ||
                      (record.name !== undefined && states.byName.get(record.name));
        if (!state) return;
        const set = (index, value) => {
            lines[index] = String(value).padStart(lines[index].length);
        };
        if (record.color !== undefined && state.off !== undefined) {
            const color = Number.parseInt(lines[record.color].trim(), 10);
            if (Number.isSafeInteger(color) && color !== 0)
                set(record.color, state.off ? -Math.abs(color) : Math.abs(color));
        }
        if (record.flags !== undefined) {
            let flags = Number.parseInt(lines[record.flags].trim(), 10);
            if (!Number.isSafeInteger(flags)) return;
            if (state.frozen !== undefined) flags = state.frozen ? flags | 1 : flags & ~1;
            if (state.locked !== undefined) flags = state.locked ? flags | 4 : flags & ~4;
            set(record.flags, flags);
        }
    };
    let record = null;
    for (let i = 1; i + 1 < lines.length; i += 2) {
        const code = lines[i].trim();
        const value = lines[i + 1];
        if (code === '0') {
            apply(record);
            record = value === 'LAYER' ? {} : null;
        } else if (record) {
            if (code === '5' && record.handle === undefined) record.handle = value.trim().toUpperCase();
            else if (code === '2' && record.name === undefined) record.name = value;
            else if (code === '62' && record.color === undefined) record.color = i + 1;
            else if (code === '70' && record.flags === undefined) record.flags = i + 1;
        }
    }
    apply(record);
    return [text.subarray(0, start), Buffer.from(lines.join('\r\n'), 'latin1'), text.subarray(end)];
}

// Writes the pieces, at most `room` bytes of them.
function writeCapped(file, pieces, room) {
    const fd = fs.openSync(file, 'w');
    try {
        for (const piece of pieces) {
            let part = piece.length > room ? piece.subarray(0, room) : piece;
            room -= part.length;
            while (part.length > 0) {
                const n = fs.writeSync(fd, part);
                part = part.subarray(n);
            }
            if (room <= 0) break;
        }
    } finally {
        fs.closeSync(fd);
    }
}

// The first line of an exception's text ("RuntimeError: memory access out of
// bounds").
function firstLine(e) {
    const text = e instanceof Error ? `${e.name}: ${e.message}` : String(e);
    return text.split('\n')[0];
}

// The DXF name of a kind of entity: the reader names some by their variant
// ("POLYLINE_PFACE", "VERTEX_3D", "DIMENSION_LINEAR").
function dxfKind(name) {
    const text = String(name);
    for (const family of ['POLYLINE', 'VERTEX', 'DIMENSION']) {
        if (text.startsWith(family + '_')) return family;
    }
    return text;
}

// Whether an exception means that memory ran out: WebAssembly memory that
// can't be reserved or grown, or a buffer that can't be allocated.
function outOfMemory(e) {
    return /out of memory|cannot allocate|cannot enlarge memory|allocation failed/i.test(
        firstLine(e));
}

function codeNames(code) {
    const names = ERRORS.filter(([bit]) => (code & bit) !== 0).map(([, name]) => name);
    return names.length ? names.join(', ') : 'unknown';
}

// The program that started us is looked after: should it end (killed, say)
// while we wait for the package, we end too rather than run on unseen. (The
// conversion itself is one call that no timer interrupts; there the parent-
// death signal the program asks for ends us.)
const parent = process.ppid;
setInterval(() => {
    if (process.ppid !== parent) process.exit(9);
}, 500).unref();

const [input, output, limitText, kindsFile] = process.argv.slice(2);
const limit = Number(limitText);
if (!input || !output || !Number.isSafeInteger(limit) || limit < 0) {
    fail(2, 'usage: dwg2dxf.mjs <in.dwg> <out.dxf> <largest DXF bytes> [<kinds>]');
}

let createModule;
try {
    ({ createModule } = await import(PACKAGE));
} catch (e) {
    fail(4, `the npm package ${PACKAGE} is not installed beside ${fileURLToPath(import.meta.url)}`);
}

let bytes;
try {
    bytes = fs.readFileSync(input);
} catch (e) {
    fail(2, `can't read ${input}: ${e.message}`);
}

// The reader's own messages are many for a damaged file; the last few are
// kept to explain a failure.
const messages = [];
const keep = (line) => {
    messages.push(String(line));
    if (messages.length > 5) messages.shift();
};
// Memory the reader asks for and does not get: refused past the memory limit
// this script runs under, the reader does not say so itself, but fails or
// faults on the allocation it was not given.
let refusedGrowth = null;
const grow = WebAssembly.Memory.prototype.grow;
WebAssembly.Memory.prototype.grow = function (pages) {
    try {
        return grow.call(this, pages);
    } catch (e) {
        refusedGrowth ??= e;
        throw e;
    }
};
const ranOut = (e) => outOfMemory(e) || refusedGrowth !== null;
const memoryLine = (e) =>
    outOfMemory(e) || refusedGrowth === null ? firstLine(e) : firstLine(refusedGrowth);

const packageDir = path.dirname(fileURLToPath(import.meta.resolve(PACKAGE)));
const wasmDir = path.join(packageDir, '..', 'wasm');
// The program name the reader sees is fixed: its memory layout, and with it
// what a file that makes the reader read past the end of a text gives, would
// otherwise depend on the folder the script is installed in.
let reader;
try {
    reader = await createModule({
        thisProgram: 'dwg2dxf',
        locateFile: (name) => path.join(wasmDir, name),
        print: keep,
        printErr: keep,
    });
} catch (e) {
    if (outOfMemory(e)) fail(6, `the DWG reader ran out of memory: ${firstLine(e)}`);
    fail(3, `the DWG reader could not start: ${firstLine(e)}`);
}

reader.FS.writeFile('/in.dwg', bytes);
bytes = null;
let code;
try {
    code = reader.dwg_write_dxf('/in.dwg', '/out.dxf');
} catch (e) {
    // A file that makes the reader fault ends here with the fault's own
    // line, not Node's report of where in the package it happened.
    if (ranOut(e)) fail(6, `the DWG reader ran out of memory: ${memoryLine(e)}`);
    fail(3, `the DWG reader stopped on this file: ${firstLine(e)}`);
}
let text = null;
try {
    text = reader.FS.readFile('/out.dxf');
} catch (e) {
    text = null;
}
if (code >= CRITICAL || text === null) {
    for (const line of messages) process.stderr.write(line + '\n');
    if (refusedGrowth !== null) {
        fail(6, `the DWG reader ran out of memory: ${firstLine(refusedGrowth)} (error code ` +
                `${code}, ${codeNames(code)})`);
    }
    fail(3, `the DWG reader failed with error code ${code} (${codeNames(code)})`);
}
// Read after the conversion, which frees its own reading of the file first:
// the two never hold memory at once, and the conversion's text does not
// depend on what a reading before it left in memory.
const decoded = decodedStates(reader, '/in.dwg');
try {
    writeCapped(output, withLayerStates(Buffer.from(text.buffer, text.byteOffset, text.length),
                                        decoded), limit + 1);
} catch (e) {
    if (outOfMemory(e)) fail(6, `the DWG converter ran out of memory: ${firstLine(e)}`);
    fail(2, `can't write ${output}: ${e.message}`);
}
if (kindsFile && decoded) {
    try {
        fs.writeFileSync(kindsFile, ['entity kinds', ...[...decoded.kinds].sort()].join('\n') + '\n');
    } catch (e) {
        fail(2, `can't write ${kindsFile}: ${e.message}`);
    }
}
