"""The independent reader's census of one DXF file, for the tests that check
a save keeps what was read: the file must load and audit clean; prints a JSON
array of one object with
- "records": record type -> how many records of it the file holds, in every
  section;
- "pointers": "<record type> <code> <type of the record named>" -> how many
  pointer groups of that code in records of that type name a record of the
  file (as the 330 owners, the reactors, the dictionary entries and the 340
  and 1005 links do);
- "nulls": "<record type> <code>" -> how many pointer groups are "0" or empty;
- "dangling": "<record type> <code>" -> how many name no record of the file;
- "groups": group name (an entry of the root dictionary's ACAD_GROUP
  dictionary) -> the handles its GROUP record lists as members, in order;
- "unowned": record type -> how many records of OBJECTS of that type carry
  no owner group (a 330 group outside the application groups);
- "root": entry name of the root dictionary (the first record of OBJECTS)
  -> the entry names of the dictionary it names, in order, or the type of
  the record it names when that is no dictionary (null when it names none);
- "table_values": the value blocks of the ACAD_TABLE records' cells (301
  "CELL_VALUE" to 304 "ACVALUE_END"), in file order, each as [value type
  (90), format (300), formatted text (302)];
- "annotative": the file's "release" ($ACADVER) and its "marks": handle of
  each record of BLOCKS and ENTITIES that carries "AcadAnnotative" extended
  data -> its "type", its "flag" (the second 1070 of the data's
  "AnnotativeData" list, null without one), the "entries" of its extension
  dictionary and the "scales": the names of the SCALE objects that the
  records of its context data manager's "ACDB_ANNOTATIONSCALES" dictionary
  point at (340), in that dictionary's order (which records a file holds
  depends on its release);
- "applications": "<record type> <application>" -> how many records of that
  type carry extended data of the application (its name upper-cased);
- "multiline_forms": "<ATTRIB or ATTDEF> <form>" -> how many attribute
  records hold a multiline text in that form: "embedded" in the record (after
  a 101 group), or in the record's extension "dictionary" (its ACAD_MLATT
  entry);
- "dimassocs": handle of the dimension a DIMASSOC record ties (its first 330
  after the "AcDbDimAssoc" marker) -> one object per such record, in file
  order: the "dimension" type of the record named, the "flags" (90),
  whether the record is "listed" (its owner is the extension dictionary of
  that dimension, owned by the dimension, and lists it as "ACAD_DIMASSOC"),
  and its point "refs", each with the "osnap" type (72), the "object" (331)
  and "object_type" of the geometry, its "subentity" type (73) and
  "marker" (91), the "parameter" (40), the "point" (10, 20, 30), and the
  "intersection" object (332) with its "intersection_type" (both null
  without one).
Records are counted from the reader's own tokenizer, before its audit
repairs anything: the audit drops a group whose members lie in several
layouts."""
import json
import sys
from collections import Counter

from ezdxf.lldxf.tagger import ascii_tags_loader, binary_tags_loader
from ezdxf.lldxf.validator import is_binary_dxf_file

from independent_read import read_audited

# Codes whose values are handles of other records.
POINTER_CODES = set(range(320, 370)) | set(range(390, 400)) | {480, 481, 1005}

# The names (upper case) of the blocks that draw the built-in arrowheads.
ARROWHEADS = {"_CLOSEDFILLED", "_CLOSEDBLANK", "_CLOSED", "_DOT", "_DOTSMALL", "_DOTBLANK",
              "_OBLIQUE", "_ARCHTICK", "_OPEN", "_OPEN90", "_OPEN30", "_ORIGIN", "_ORIGIN2",
              "_SMALL", "_BOXFILLED", "_BOXBLANK", "_DATUMFILLED", "_DATUMBLANK", "_INTEGRAL",
              "_NONE"}


def raw_records(path):
    """Each record of the file as (type, [(code, text), ...])."""
    if is_binary_dxf_file(path):
        with open(path, "rb") as f:
            tags = binary_tags_loader(f.read())
            tags = list(tags)
    else:
        with open(path, "rt", encoding="utf-8", errors="replace") as f:
            tags = list(ascii_tags_loader(f))
    records = []
    for t in tags:
        if t.code == 0:
            records.append((str(t.value), []))
        elif records:
            records[-1][1].append((t.code, str(t.value)))
    return records


def own_handle(body):
    for code, value in body:
        if code in (5, 105):
            return value.strip().upper()
    return None


def dictionary_entries(body):
    out, name = [], None
    for code, value in body:
        if code == 3:
            name = value
        elif code in (350, 360) and name is not None:
            out.append((name, value.strip().upper()))
            name = None
    return out


def has_owner(body):
    in_group = False
    for code, value in body:
        if code >= 1000:
            break
        if code == 102:
            in_group = value.strip().startswith("{")
        elif code == 330 and not in_group:
            return True
    return False


def owner_of(body):
    """The handle of a record's owner (its first 330 group outside the
    application groups), or None."""
    in_group = False
    for code, value in body:
        if code >= 1000:
            break
        if code == 102:
            in_group = value.strip().startswith("{")
        elif code == 330 and not in_group:
            return value.strip().upper()
    return None


def unowned(records):
    out, in_objects = Counter(), False
    for kind, body in records:
        if kind in ("SECTION", "ENDSEC"):
            in_objects = kind == "SECTION" and bool(body) and body[0] == (2, "OBJECTS")
        elif in_objects and not has_owner(body):
            out[kind] += 1
    return dict(out)


def root_of(records):
    """The first record of OBJECTS, or None."""
    for i, (kind, body) in enumerate(records):
        if kind == "SECTION" and body and body[0] == (2, "OBJECTS"):
            return records[i + 1] if i + 1 < len(records) else None
    return None


def root_entries(root, by_handle):
    out = {}
    for name, handle in dictionary_entries(root[1]) if root else []:
        record = by_handle.get(handle)
        if record is None:
            out[name] = None
        elif record[0] in ("DICTIONARY", "ACDBDICTIONARYWDFLT"):
            out[name] = [n for n, _ in dictionary_entries(record[1])]
        else:
            out[name] = record[0]
    return out


def groups_of(root, by_handle):
    """Group name -> member handles, through the root dictionary's
    ACAD_GROUP entry."""
    out = {}
    if root is None:
        return out
    for name, handle in dictionary_entries(root[1]):
        if name.strip().upper() != "ACAD_GROUP" or handle not in by_handle:
            continue
        for group_name, group in dictionary_entries(by_handle[handle][1]):
            record = by_handle.get(group)
            if record is not None and record[0] == "GROUP":
                out[group_name] = [v.strip().upper() for c, v in record[1] if c == 340]
    return out


def table_values(records):
    out = []
    for kind, body in records:
        if kind != "ACAD_TABLE":
            continue
        block = None
        for code, value in body:
            if code == 301 and value.strip() == "CELL_VALUE":
                block = {}
            elif block is None:
                continue
            elif code == 304 and value.strip() == "ACVALUE_END":
                out.append([block.get(90, ""), block.get(300, ""), block.get(302, "")])
                block = None
            elif code in (90, 300, 302):
                block.setdefault(code, value.strip())
    return out


def annotative_marks(records, by_handle):
    """Handle -> the annotative mark of each entity record that has one."""
    def entries_of(handle):
        record = by_handle.get(handle)
        if record is None or record[0] != "DICTIONARY":
            return []
        return dictionary_entries(record[1])

    def entry(handle, name):
        for key, value in entries_of(handle):
            if key.strip().upper() == name.upper():
                return value
        return None

    release = None
    for kind, body in records:
        if kind == "SECTION" and body and body[0] == (2, "HEADER"):
            for (code, value), (code2, value2) in zip(body, body[1:]):
                if code == 9 and value == "$ACADVER" and code2 == 1:
                    release = value2.strip()
                    break
            break
    out = {}
    section = None
    for kind, body in records:
        if kind == "SECTION":
            section = body[0][1] if body and body[0][0] == 2 else None
            continue
        if section not in ("BLOCKS", "ENTITIES"):
            continue
        xdata = []
        for i, (code, value) in enumerate(body):
            if code == 1001 and value.strip().upper() == "ACADANNOTATIVE":
                xdata = body[i + 1:]
                break
        else:
            continue
        flag, seen = None, 0
        for code, value in xdata:
            if code == 1001:
                break
            if code == 1070:
                seen += 1
                if seen == 2:
                    flag = int(value)
                    break
        xdictionary, in_group = None, False
        for code, value in body:
            if code >= 1000:
                break
            if code == 102:
                in_group = value.strip() == "{ACAD_XDICTIONARY"
            elif in_group:
                xdictionary = value.strip().upper()
                break
        scales = []
        manager = entry(xdictionary, "AcDbContextDataManager") if xdictionary else None
        listed = entry(manager, "ACDB_ANNOTATIONSCALES") if manager else None
        for _, context in entries_of(listed) if listed else []:
            record = by_handle.get(context)
            targets = [v.strip().upper() for c, v in record[1] if c == 340] if record else []
            scale = by_handle.get(targets[0]) if targets else None
            if scale is not None and scale[0] == "SCALE":
                scales.append(next((v for c, v in scale[1] if c == 300), None))
        out[own_handle(body)] = {
            "type": kind,
            "flag": flag,
            "entries": [name for name, _ in entries_of(xdictionary)] if xdictionary else [],
            "scales": scales,
        }
    return {"release": release, "marks": out}


def applications(records):
    out = Counter()
    for kind, body in records:
        for app in {value.strip().upper() for code, value in body if code == 1001}:
            out[f"{kind} {app}"] += 1
    return out


def extension_dictionary(body):
    """The handle of a record's extension dictionary, or None."""
    inside = False
    for code, value in body:
        if code == 102:
            inside = value.strip() == "{ACAD_XDICTIONARY"
        elif inside and code == 360:
            return value.strip().upper()
    return None


def multiline_forms(records, by_handle):
    out = Counter()
    for kind, body in records:
        if kind not in ("ATTRIB", "ATTDEF"):
            continue
        if any(code == 101 for code, _ in body):
            out[f"{kind} embedded"] += 1
        dictionary = by_handle.get(extension_dictionary(body))
        if dictionary is not None and dictionary[0] == "DICTIONARY":
            names = [name.strip().upper() for name, _ in dictionary_entries(dictionary[1])]
            if "ACAD_MLATT" in names:
                out[f"{kind} dictionary"] += 1
    return out


def number(value, kind=float):
    try:
        return kind(value.strip())
    except ValueError:
        return None


def point_refs(groups):
    """The point references of a DIMASSOC's groups after its marker."""
    refs = []
    for code, value in groups:
        if code >= 1000:
            break
        if code == 1:
            refs.append({"osnap": None, "object": None, "subentity": None,
                         "marker": None, "parameter": None,
                         "point": [None, None, None], "intersection": None})
        elif refs:
            ref = refs[-1]
            if code == 72 and ref["osnap"] is None:
                ref["osnap"] = number(value, int)
            elif code == 331 and ref["object"] is None:
                ref["object"] = value.strip().upper()
            elif code == 73 and ref["subentity"] is None:
                ref["subentity"] = number(value, int)
            elif code == 91 and ref["marker"] is None:
                ref["marker"] = number(value, int)
            elif code == 40 and ref["parameter"] is None:
                ref["parameter"] = number(value)
            elif code in (10, 20, 30) and ref["point"][code // 10 - 1] is None:
                ref["point"][code // 10 - 1] = number(value)
            elif code == 332 and ref["intersection"] is None:
                ref["intersection"] = value.strip().upper()
    return refs


def dimassocs(records, kind_of, by_handle):
    out = {}
    for kind, body in records:
        if kind != "DIMASSOC":
            continue
        marker = next((i for i, (c, v) in enumerate(body)
                       if c == 100 and v.strip() == "AcDbDimAssoc"), None)
        if marker is None:
            continue
        after = body[marker + 1:]
        dimension = next((v.strip().upper() for c, v in after if c == 330), None)
        flags = next((number(v, int) for c, v in after if c == 90), None)
        owner = owner_of(body[:marker])
        own = own_handle(body)
        dimension_record = by_handle.get(dimension)
        owner_record = by_handle.get(owner)
        listed = (
            dimension_record is not None and owner_record is not None
            and extension_dictionary(dimension_record[1]) == owner
            and owner_of(owner_record[1]) == dimension
            and ("ACAD_DIMASSOC", own) in [(n.strip().upper(), h)
                                           for n, h in dictionary_entries(owner_record[1])])
        refs = point_refs(after)
        for ref in refs:
            ref["object_type"] = kind_of.get(ref["object"])
            ref["intersection_type"] = kind_of.get(ref["intersection"])
        out.setdefault(dimension, []).append({
            "dimension": kind_of.get(dimension),
            "flags": flags,
            "listed": listed,
            "refs": refs,
        })
    return out


def census(path):
    read_audited(path)
    records = raw_records(path)
    kind_of, by_handle = {}, {}
    for record in records:
        handle = own_handle(record[1])
        if handle is not None:
            kind_of.setdefault(handle, record[0])
            by_handle.setdefault(handle, record)
    counts = Counter(kind for kind, _ in records)
    pointers, nulls, dangling = Counter(), Counter(), Counter()
    for kind, body in records:
        for code, value in body:
            if code not in POINTER_CODES:
                continue
            h = value.strip().upper()
            if h in ("", "0"):
                nulls[f"{kind} {code}"] += 1
            elif h in kind_of:
                pointers[f"{kind} {code} {kind_of[h]}"] += 1
            else:
                dangling[f"{kind} {code}"] += 1
    root = root_of(records)
    return {
        "records": dict(counts),
        "pointers": dict(pointers),
        "nulls": dict(nulls),
        "dangling": dict(dangling),
        "groups": groups_of(root, by_handle),
        "unowned": unowned(records),
        "root": root_entries(root, by_handle),
        "table_values": table_values(records),
        "annotative": annotative_marks(records, by_handle),
        "applications": dict(applications(records)),
        "multiline_forms": dict(multiline_forms(records, by_handle)),
        "dimassocs": dimassocs(records, kind_of, by_handle),
    }


if __name__ == "__main__":
    print(json.dumps([census(sys.argv[1])]))
