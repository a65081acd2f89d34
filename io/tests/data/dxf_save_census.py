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
- "applications": "<record type> <application>" -> how many records of that
  type carry extended data of the application (its name upper-cased);
- "multiline_forms": "<ATTRIB or ATTDEF> <form>" -> how many attribute
  records hold a multiline text in that form: "embedded" in the record (after
  a 101 group), or in the record's extension "dictionary" (its ACAD_MLATT
  entry).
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


def groups_of(records, by_handle):
    """Group name -> member handles, through the root dictionary (the first
    record of OBJECTS) and its ACAD_GROUP entry."""
    root = None
    for i, (kind, body) in enumerate(records):
        if kind == "SECTION" and body and body[0] == (2, "OBJECTS"):
            if i + 1 < len(records):
                root = records[i + 1]
            break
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
    groups = groups_of(records, by_handle)
    return {
        "records": dict(counts),
        "pointers": dict(pointers),
        "nulls": dict(nulls),
        "dangling": dict(dangling),
        "groups": groups,
        "applications": dict(applications(records)),
        "multiline_forms": dict(multiline_forms(records, by_handle)),
    }


print(json.dumps([census(sys.argv[1])]))
