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
// optional kinds file gets the line "object kinds" and then, one a line, the
// DXF name of every kind of entity and object the DWG's object map holds, a
// tab and how many (table records and their control objects, which arrive
// in the table section, left out), when the reader could say.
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
// The fixed object types of the table control objects and table records
// (block records to VX records): they arrive in the table section.
const FIRST_TABLE_TYPE = 48;
const LAST_TABLE_TYPE = 71;
// Object types from here on are defined by the file's class list.
const FIRST_CLASS_TYPE = 500;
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

// The DXF names of the class list of a 2004 file, by class number, read from
// the file's own class section; none for another release or a file that
// does not read so. The reader misreads this list where a class's
// maintenance version takes a full 32 bits (every class after it gets a
// garbled name), so the names of what it holds come from here.
function classNames2004(bytes) {
    try {
        if (bytes.subarray(0, 6).toString('latin1') !== 'AC1018') return null;
        const header = Buffer.from(bytes.subarray(0x80, 0x80 + 0x6c));
        let seed = 1;
        for (let i = 0; i < header.length; i++) {
            seed = (Math.imul(seed, 0x343fd) + 0x269ec3) >>> 0;
            header[i] ^= (seed >>> 16) & 0xff;
        }
        if (header.subarray(0, 11).toString('latin1') !== 'AcFssFcAJMB') return null;
        const pageMapAt = Number(header.readBigUInt64LE(0x54)) + 0x100;
        const sectionMapId = header.readUInt32LE(0x5c);
        const systemPage = (at) => {
            const size = bytes.readUInt32LE(at + 4);
            const packed = bytes.readUInt32LE(at + 8);
            return decompress2004(bytes.subarray(at + 20, at + 20 + packed), size);
        };
        // Page number to file address.
        const pageMap = systemPage(pageMapAt);
        const pages = new Map();
        let address = 0x100;
        for (let p = 0; p + 8 <= pageMap.length;) {
            const number = pageMap.readInt32LE(p);
            const size = pageMap.readUInt32LE(p + 4);
            p += number < 0 ? 24 : 8;
            if (number >= 0) pages.set(number, address);
            address += size;
        }
        const sectionMap = systemPage(pages.get(sectionMapId));
        const sections = sectionMap.readUInt32LE(0);
        let p = 20;
        let data = null;
        for (let s = 0; s < sections && p + 96 <= sectionMap.length; s++) {
            const count = sectionMap.readUInt32LE(p + 8);
            const pageSize = sectionMap.readUInt32LE(p + 12);
            const name = sectionMap.subarray(p + 32, p + 96).toString('latin1').replace(/\0.*$/s, '');
            p += 96;
            const parts = [];
            for (let k = 0; k < count; k++, p += 16) {
                if (name !== 'AcDb:Classes') continue;
                const at = pages.get(sectionMap.readUInt32LE(p));
                // Each data page's header is masked with its address.
                const mask = (0x4164536b ^ at) >>> 0;
                const packed = (bytes.readUInt32LE(at + 8) ^ mask) >>> 0;
                parts.push(decompress2004(bytes.subarray(at + 32, at + 32 + packed), pageSize));
            }
            if (name === 'AcDb:Classes') data = Buffer.concat(parts);
        }
        if (!data) return null;
        return classList(data);
    } catch (e) {
        return null;
    }
}

// A section's bytes from the 2004 format's compressed form.
function decompress2004(src, size) {
    // The pages read here hold a few kilobytes; a damaged size asks for more.
    if (!(size >= 0 && size <= 1 << 24)) throw new Error('section too large');
    const out = Buffer.alloc(size);
    let o = 0;
    let i = 0;
    const byte = () => {
        if (i >= src.length) throw new Error('compressed data ends early');
        return src[i++];
    };
    // A literal run's length, or the opcode that follows when there is none.
    const literal = () => {
        const b = byte();
        if (b >= 0x01 && b <= 0x0f) return [b + 3, 0];
        if (b !== 0) return [0, b];
        let n = 0x0f;
        let c;
        while ((c = byte()) === 0) n += 0xff;
        return [n + c + 3, 0];
    };
    const long = () => {
        let n = 0;
        let c;
        while ((c = byte()) === 0) n += 0xff;
        return n + c;
    };
    const copyLiteral = (n) => {
        for (let k = 0; k < n; k++) {
            if (o >= size) throw new Error('section overflows');
            out[o++] = byte();
        }
    };
    let [run, op] = literal();
    copyLiteral(run);
    for (;;) {
        if (op === 0) op = byte();
        if (op === 0x11) break;
        let n;
        let offset;
        run = 0;
        const twoBytes = () => {
            const a = byte();
            const b = byte();
            run = a & 3;
            return (a >> 2) | (b << 6);
        };
        if (op >= 0x40) {
            n = (op >> 4) - 1;
            offset = (byte() << 2) | ((op & 0x0c) >> 2);
            run = op & 3;
        } else if (op >= 0x21) {
            n = op - 0x1e;
            offset = twoBytes();
        } else if (op === 0x20) {
            n = long() + 0x21;
            offset = twoBytes();
        } else if (op >= 0x12) {
            n = (op & 0x0f) + 2;
            offset = twoBytes() + 0x3fff;
        } else if (op === 0x10) {
            n = long() + 9;
            offset = twoBytes() + 0x3fff;
        } else {
            throw new Error(`bad opcode ${op}`);
        }
        if (o - offset - 1 < 0 || o + n > size) throw new Error('copy outside the section');
        for (let k = 0; k < n; k++, o++) out[o] = out[o - offset - 1];
        op = 0;
        if (run === 0) [run, op] = literal();
        copyLiteral(run);
    }
    return out;
}

// The class section's DXF names by class number; null unless every entry
// reads as a name.
function classList(data) {
    const SENTINEL = '8da1c4b8c4a9f8c5c0dcf45fe7cfb68a';
    if (data.subarray(0, 16).toString('hex') !== SENTINEL) return null;
    const size = data.readUInt32LE(16);
    let bit = 20 * 8;
    const end = Math.min(20 + size, data.length) * 8;
    const bits = (n) => {
        let v = 0;
        for (let k = 0; k < n; k++, bit++) {
            if (bit >= end) throw new Error('class list ends early');
            v = v * 2 + ((data[bit >> 3] >> (7 - (bit & 7))) & 1);
        }
        return v;
    };
    const rc = () => bits(8);
    const rs = () => rc() | (rc() << 8);
    const rl = () => rs() + rs() * 65536;
    const bs = () => [rs, rc, () => 0, () => 256][bits(2)]();
    const bl = () => [rl, rc, () => 0, () => 0][bits(2)]();
    const tv = () => {
        const n = bs();
        let text = '';
        for (let k = 0; k < n; k++) text += String.fromCharCode(rc());
        return text.replace(/\0+$/, '');
    };
    const names = new Map();
    bs();
    rc();
    rc();
    bits(1);
    // The last entry ends within a byte of the end.
    while (end - bit >= 8 * 8) {
        const number = bs();
        bs(); // proxy flags
        tv(); // application
        tv(); // C++ class
        const name = tv();
        bits(1); // zombie
        bs(); // item class
        bl(); // instances
        bl(); // release
        bl(); // maintenance release
        bl();
        bl();
        if (number < FIRST_CLASS_TYPE || !/^[!-~]+$/.test(name)) return null;
        names.set(number, name);
    }
    return names;
}

// The on/off, frozen and locked state of every layer as the reader decodes
// it, by handle (upper-case hex) and by name: the DXF writer of the package
// writes nearly every layer's colour negative, that is off, whatever the
// layer's state. Also how many entities and objects of each kind the file's
// object map holds (`classes`: the class list's names by number, where the
// reader's own are wrong). None when the file cannot be read this way; the
// text then stays as the writer made it.
function decodedStates(reader, file, classes) {
    let read;
    try {
        read = reader.dwg_read_file(file);
    } catch (e) {
        return null;
    }
    if (!read || !read.data) return null;
    const states = { byHandle: new Map(), byName: new Map(), kinds: new Map() };
    try {
        if (read.error >= CRITICAL) return null;
        const data = read.data;
        const count = reader.dwg_get_num_objects(data);
        for (let i = 0; i < count; i++) {
            const obj = reader.dwg_get_object(data, i);
            if (!obj) continue;
            const type = reader.dwg_object_get_type(obj);
            if (type < FIRST_TABLE_TYPE || type > LAST_TABLE_TYPE) {
                const named = classes && type >= FIRST_CLASS_TYPE ? classes.get(type) : undefined;
                const kind = named ?? dxfKind(reader.dwg_object_get_dxfname(obj));
                states.kinds.set(kind, (states.kinds.get(kind) ?? 0) + 1);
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
const classes = classNames2004(bytes);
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
const decoded = decodedStates(reader, '/in.dwg', classes);
try {
    writeCapped(output, withLayerStates(Buffer.from(text.buffer, text.byteOffset, text.length),
                                        decoded), limit + 1);
} catch (e) {
    if (outOfMemory(e)) fail(6, `the DWG converter ran out of memory: ${firstLine(e)}`);
    fail(2, `can't write ${output}: ${e.message}`);
}
if (kindsFile && decoded) {
    try {
        const lines = [...decoded.kinds].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
            .map(([kind, n]) => `${kind}\t${n}`);
        fs.writeFileSync(kindsFile, ['object kinds', ...lines].join('\n') + '\n');
    } catch (e) {
        fail(2, `can't write ${kindsFile}: ${e.message}`);
    }
}
