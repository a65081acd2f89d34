"""Compares the 3D modeler data of the bodies (3DSOLID, REGION, BODY and the
surfaces) of saved DXF files with the file they were saved from, as the
independent reader reads them: binary data (SAB) in the data-store section of
a file of 2013 or later, text (SAT) in the body's record of an older one.

    dxf_body_data.py ORIGINAL SAVED...

The text is taken from the reader's groups of each record and decoded in the
form of its file: in an ASCII file a caret of the encoded text is written
"^ ", in a binary file alone (as the sample drawings of every release hold
it; the reader's own decoding takes the blank after a caret in both forms).

Prints a JSON array with one object for each saved file, from each body's
handle in the original to
- "type": its record type in the saved file (null when the file lacks it);
- "form": "sab", "sat" or "none": the data the saved file holds for it where
  the readers of its release look;
- "records": how many modeler records that data holds;
- "same": whether it is the original's data: the same bytes (binary against
  binary), the same lines (text against text), or, text against binary,
  record for record the same record types and values in the same order (the
  reader's own dump of the binary data against the text read token by
  token: pointers, numbers exactly, texts, and the word of every logical);
- "why": where it first differs (null when it does not).
Prints the audit's errors instead and exits 1 when a file fails to load or
audits with errors."""
import json
import sys

from ezdxf.acis import api as acis
from ezdxf.lldxf.tagger import ascii_tags_loader, binary_tags_loader
from ezdxf.lldxf.validator import is_binary_dxf_file

from independent_read import read_audited

KINDS = ("3DSOLID", "REGION", "BODY", "SURFACE", "PLANESURFACE", "EXTRUDEDSURFACE",
         "LOFTEDSURFACE", "REVOLVEDSURFACE", "SWEPTSURFACE", "NURBSURFACE")

# The words of the logicals of the text form: false, true.
WORDS = {}
for no, yes in (("forward", "reversed"), ("single", "double"), ("out", "in"), ("I", "F"),
                ("forward_v", "reverse_v"), ("no_rotate", "rotate"),
                ("no_reflect", "reflect"), ("no_shear", "shear")):
    WORDS[no] = False
    WORDS[yes] = True


def raw_tags(path):
    if is_binary_dxf_file(path):
        with open(path, "rb") as f:
            return list(binary_tags_loader(f.read())), True
    with open(path, "rt", encoding="cp1252", errors="surrogateescape") as f:
        return list(ascii_tags_loader(f)), False


def decoded(text, binary):
    out = []
    at = 0
    while at < len(text):
        c = text[at]
        out.append(" " if c == " " else chr(159 - ord(c)))
        at += 2 if (c == "^" and not binary and text[at + 1:at + 2] == " ") else 1
    return "".join(out)


def texts(path):
    """The text lines of each body record of the file, by handle: every group
    1 of its modeler part starts a line, a group 3 goes on with it."""
    tags, binary = raw_tags(path)
    out = {}
    record, handle, lines, in_part = None, None, [], False

    def close():
        if record in KINDS and handle is not None and lines:
            out[handle] = lines

    for tag in tags:
        code, value = tag.code, tag.value
        if code == 0:
            close()
            record, handle, lines, in_part = str(value).strip(), None, [], False
            continue
        if record not in KINDS:
            continue
        if code == 5 and handle is None:
            handle = str(value).strip().upper()
        elif code == 100:
            in_part = str(value).strip() == "AcDbModelerGeometry"
        elif code >= 1000:
            in_part = False
        elif in_part and code in (1, 3):
            if code == 1 or not lines:
                lines.append("")
            lines[-1] += decoded(str(value), binary)
    close()
    return out


def bodies(doc):
    return {e.dxf.handle.upper(): e for e in doc.entitydb.values() if e.dxftype() in KINDS}


def data_of(doc, lines, handle):
    """("sab", bytes), ("sat", [lines]) or ("none", None): the data where the
    readers of the file's release look."""
    if doc.dxfversion >= "AC1027":
        data = doc.acdsdata.get_acis_data(handle)
        return ("sab", bytes(data)) if data else ("none", None)
    found = lines.get(handle)
    return ("sat", found) if found else ("none", None)


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def sab_records(data):
    """The header values and the records of binary data, from the reader's
    dump: each record a list of ("type", name), ("ptr", n), ("num", x),
    ("str", s) and ("logical", b)."""
    lines = list(acis.dump_sab_as_text(data))
    header = [lines[0].split(), lines[1].replace("@", "").split(), lines[2].split()]
    records = []
    for line in lines[3:]:
        if line.startswith("---"):
            records.append([])
            continue
        key, _, value = line.partition(" = ")
        value = value.strip()
        record = records[-1]
        if key == "ENTITY_TYPE":
            record.append(("type", value))
        elif key == "POINTER":
            record.append(("ptr", int(value)))
        elif key in ("INT", "DOUBLE"):
            record.append(("num", float(value)))
        elif key in ("LOCATION_VEC", "DIRECTION_VEC"):
            record.extend(("num", float(v)) for v in value.strip("()").split(","))
        elif key == "STR":
            record.append(("str", value))
        elif key in ("BOOL_TRUE", "BOOL_FALSE"):
            record.append(("logical", key == "BOOL_TRUE"))
        else:
            record.append(("unknown " + key, value))
    return header, [r for r in records if r]


def sat_records(lines):
    """The header lines and the records of text data, read token by token."""
    header = [lines[0].split(), lines[1].split(), lines[2].split()]
    text = " ".join(lines[3:])
    records, record, at = [], [], 0
    while at < len(text):
        while at < len(text) and text[at] == " ":
            at += 1
        if at >= len(text):
            break
        end = text.find(" ", at)
        end = len(text) if end < 0 else end
        token = text[at:end]
        if not record:
            record.append(("type", token))
            at = end
            if token.startswith("End-of-"):
                records.append(record)
                record = []
            continue
        if token == "#":
            records.append(record)
            record = []
        elif token.startswith("@"):
            size = int(token[1:])
            record.append(("str", text[end + 1:end + 1 + size]))
            end = end + 1 + size
        elif token.startswith("$"):
            record.append(("ptr", int(token[1:])))
        elif number(token) is not None:
            record.append(("num", number(token)))
        else:
            record.append(("word", token))
        at = end
    if record:
        records.append(record)
    return header, records


def same_record(ours, theirs):
    if len(ours) != len(theirs):
        return False
    for (kind_a, a), (kind_b, b) in zip(ours, theirs):
        if kind_a == "logical":
            if kind_b != "word" or WORDS.get(b) != a:
                return False
        elif kind_a != kind_b or a != b:
            return False
    return True


def data_records(records):
    """The records but the closing marker, which a text may leave out."""
    return [r for r in records if not r[0][1].startswith("End-of-")]


def compare_text_with_binary(data, lines):
    sab_head, sab = sab_records(data)
    sat_head, sat = sat_records(lines)
    sab, sat = data_records(sab), data_records(sat)
    if [int(v) for v in sab_head[0]] != [int(v) for v in sat_head[0]]:
        return len(sat), f"header {sat_head[0]} is not {sab_head[0]}"
    # Text without a date (the older releases write none) stands for binary
    # data with any date: the product and the modeler must be the same.
    text_head, binary_head = sat_head[1], sab_head[1]
    if text_head and text_head[-1] == "0":
        text_head, binary_head = text_head[:-1], binary_head[:len(text_head) - 1]
    if binary_head != text_head:
        return len(sat), f"header {sat_head[1]} is not {sab_head[1]}"
    if [float(v) for v in sab_head[2]] != [float(v) for v in sat_head[2]]:
        return len(sat), f"header {sat_head[2]} is not {sab_head[2]}"
    if len(sab) != len(sat):
        return len(sat), f"{len(sat)} records where the other holds {len(sab)}"
    for i, (a, b) in enumerate(zip(sab, sat)):
        if not same_record(a, b):
            return len(sat), f"record {i}: {b} is not {a}"
    return len(sat), None


def compare(original, saved):
    (doc, lines), (saved_doc, saved_lines) = original, saved
    out = {}
    saved_bodies = bodies(saved_doc)
    for handle, entity in bodies(doc).items():
        form, data = data_of(doc, lines, handle)
        other = saved_bodies.get(handle)
        item = {"type": other.dxftype() if other is not None else None, "form": "none",
                "records": 0, "same": False, "why": None}
        out[handle] = item
        if other is None:
            item["why"] = "the saved file has no such body"
            continue
        saved_form, saved_data = data_of(saved_doc, saved_lines, handle)
        item["form"] = saved_form
        if saved_form == "none":
            item["why"] = "the saved body holds no data"
            continue
        if saved_form == "sab" and form == "sab":
            item["records"] = len(sab_records(saved_data)[1])
            item["same"] = saved_data == data
        elif saved_form == "sat" and form == "sat":
            item["records"] = len(sat_records(saved_data)[1])
            item["same"] = saved_data == data
            if not item["same"]:
                at = next((i for i, (a, b) in enumerate(zip(data, saved_data)) if a != b),
                          min(len(data), len(saved_data)))
                item["why"] = f"line {at} differs of {len(saved_data)} where the original has {len(data)}"
        elif saved_form == "sat" and form == "sab":
            item["records"], item["why"] = compare_text_with_binary(data, saved_data)
            item["same"] = item["why"] is None
        elif saved_form == "sab" and form == "sat":
            _, item["why"] = compare_text_with_binary(saved_data, data)
            item["records"] = len(sab_records(saved_data)[1])
            item["same"] = item["why"] is None
        if not item["same"] and item["why"] is None:
            item["why"] = f"{saved_form} data where the original holds {form} data, or other data"
    return out


def main():
    original = (read_audited(sys.argv[1]), texts(sys.argv[1]))
    print(json.dumps([compare(original, (read_audited(path), texts(path))) for path in sys.argv[2:]]))


main()
