"""What a save of a DXF file lost of the file's records and of the links
between them, as counts that do not depend on handles: records by type, and
resolved pointers by the type of the record holding them, the pointer's role
and the type of the record named. The roles are "owner" (the first 330 group
outside application groups), "reactor" (a member of the "{ACAD_REACTORS"
group), "xdictionary" (of the "{ACAD_XDICTIONARY" group), and otherwise the
group code.

`record_drops` returns one line for each count that went down, unless the
drop is one the writer makes on purpose (see DROPS_BY_DESIGN)."""
from collections import Counter

from dxf_save_census import (POINTER_CODES, dictionary_entries, extension_dictionary, own_handle,
                             raw_records)

# The blocks the writer makes anew from the model, whose contents differ from
# the original's by design: a table's graphics and a dimension's picture.
# (Arrowhead blocks the file holds are written as read.)
def made_anew(block_name):
    name = block_name.strip().upper()
    return name.startswith("*T") or name.startswith("*D")


# Records the writer writes from the model or from what the file needs,
# whose numbers differ from the original's by design.
RECORDS_BY_DESIGN = {
    # The classes its records need, and those of kept records.
    "CLASS",
    # The applications whose data the file holds.
    "APPID",
    # Sections it does not write: the preview image; the data store before
    # release 2013 or with no record left.
    "SECTION", "ENDSEC",
    # Draw order tables: the model holds the draw order, written where it
    # differs from the order of the records.
    "SORTENTSTABLE",
    # Shape files (text styles without a name): the writer writes those the
    # linetypes use.
    "STYLE (shape file)",
}

# Links the writer does not write by design: indexes and reactors that
# restate what the other side holds (a block's list of its references, a
# style's or group's reactors to its users, a dictionary's reactor to its
# owner, a hatch's reactors, written from its boundary as the model holds it,
# a layout's last active viewport, a dimension-style table's list of its
# styles); materials, which no record keeps; the visual styles of viewports
# and views and the linetype of a multileader's leaders, which the model
# does not hold; the links of records written by design; and, before 2007,
# the linetypes of dimension styles, which those releases do not have.
LINKS_BY_DESIGN = [
    lambda src, role, target, version: src == "BLOCK_RECORD" and role == "331",
    lambda src, role, target, version: role == "reactor" and target in (
        "GROUP", "MLEADERSTYLE", "DIMSTYLE", "TABLESTYLE", "DICTIONARY", "ACDBDICTIONARYWDFLT",
        "HATCH"),
    lambda src, role, target, version: role == "reactor" and src in (
        "DIMSTYLE", "MLEADERSTYLE", "TABLESTYLE"),
    lambda src, role, target, version: src == "LAYOUT" and role == "331",
    lambda src, role, target, version: src == "TABLE" and role == "340",
    lambda src, role, target, version: target == "MATERIAL",
    lambda src, role, target, version: target == "VISUALSTYLE" and role == "348",
    lambda src, role, target, version: src == "MULTILEADER" and role == "341" and target == "LTYPE",
    lambda src, role, target, version: src in RECORDS_BY_DESIGN or target in RECORDS_BY_DESIGN,
    lambda src, role, target, version: (before_2007(version) and src == "DIMSTYLE" and
                                        role in ("345", "346", "347")),
]


def before_2007(version):
    return version < "AC1021"


def kind_of(record):
    """The record's type, with shape files told apart from text styles."""
    kind, body = record
    if kind == "STYLE" and not next((v for c, v in body if c == 2), "").strip():
        return "STYLE (shape file)"
    return kind


def is_dictionary(kind):
    return kind in ("DICTIONARY", "ACDBDICTIONARYWDFLT")


def only_height(body):
    """Whether an XRECORD holds nothing but a multiline attribute's height."""
    data = [(c, v.strip()) for c, v in body if c not in (5, 102, 330, 100, 280)]
    return [c for c, _ in data] == [140] and any(
        c == 102 and v.strip() == "ACAD_MATT_HEIGHT" for c, v in body)


def census(raw, version):
    """(records by type, links by key) of the file, leaving out what the
    writer makes anew or need not write: the contents of the blocks it makes
    from the model; the data store before 2013; in a save before 2007,
    multileaders, which become other records there, and annotation context
    records, which those releases do not carry; the multiline text of an
    attribute in the form of releases before 2007, in a later save, and the
    height beside it, which that form holds too; what the extension
    dictionaries of all these hold; and dictionaries that hold nothing else
    (an extension dictionary is kept for its entries; draw order is the
    model's)."""
    records = [(kind_of(r), r[1]) for r in raw]
    left_out = set()
    block = None
    for i, (kind, body) in enumerate(records):
        if kind == "BLOCK":
            block = next((v for c, v in body if c == 2), "")
        if block is not None and made_anew(block):
            left_out.add(i)
        if kind == "ENDBLK":
            block = None
        if kind in ("ACDSRECORD", "ACDSSCHEMA") and version < "AC1027":
            left_out.add(i)
        if kind == "MULTILEADER" and before_2007(version):
            left_out.add(i)
        if kind.startswith("ACDB_") and kind.endswith("CONTEXTDATA_CLASS") and before_2007(version):
            left_out.add(i)
    # Block records of the blocks made anew.
    for i, (kind, body) in enumerate(records):
        if kind == "BLOCK_RECORD" and made_anew(next((v for c, v in body if c == 2), "")):
            left_out.add(i)
    at = {}
    for i, (kind, body) in enumerate(records):
        h = own_handle(body)
        if h is not None:
            at.setdefault(h, i)
    # A multiline attribute's text in the form of releases before 2007: the
    # writer writes it in the form of the release saved, the embedded one
    # from 2007 on; and its height, which that form also holds.
    for i, (kind, body) in enumerate(records):
        if kind not in ("ATTRIB", "ATTDEF"):
            continue
        d = at.get(extension_dictionary(body))
        if d is None or not is_dictionary(records[d][0]):
            continue
        for name, h in dictionary_entries(records[d][1]):
            j = at.get(h)
            name = name.strip().upper()
            if j is None:
                continue
            if name == "ACAD_MLATT" and not before_2007(version):
                left_out.add(j)
            if name == "ACAD_XREC_ROUNDTRIP" and only_height(records[j][1]):
                left_out.add(j)
    # What the extension dictionaries of records left out hold.
    todo = [at.get(extension_dictionary(records[i][1])) for i in sorted(left_out)]
    while todo:
        j = todo.pop()
        if j is None or j in left_out:
            continue
        left_out.add(j)
        if is_dictionary(records[j][0]):
            todo.extend(at.get(h) for _, h in dictionary_entries(records[j][1]))
    # Dictionaries of nothing, to a fixed point: each pass can only empty a
    # dictionary that names one emptied before.
    changed = True
    while changed:
        changed = False
        for i, (kind, body) in enumerate(records):
            if i in left_out or not is_dictionary(kind):
                continue
            if all(name.strip().upper() == "ACAD_SORTENTS" or at.get(h) is None or
                   at.get(h) in left_out for name, h in dictionary_entries(body)):
                left_out.add(i)
                changed = True
    kinds = Counter(kind for i, (kind, _) in enumerate(records) if i not in left_out)
    links = Counter()
    for i, (kind, body) in enumerate(records):
        if i in left_out:
            continue
        group, owner_seen = None, False
        for code, value in body:
            if code == 102:
                text = value.strip()
                group = text[1:] if text.startswith("{") else None
                continue
            if code not in POINTER_CODES:
                continue
            j = at.get(value.strip().upper())
            if j is None or j in left_out:
                continue
            if group == "ACAD_REACTORS":
                role = "reactor"
            elif group == "ACAD_XDICTIONARY":
                role = "xdictionary"
            elif code == 330 and not owner_seen and group is None:
                role, owner_seen = "owner", True
            else:
                role = str(code)
            links[(kind, role, records[j][0])] += 1
    return kinds, links


def header_version(records):
    for kind, body in records:
        for k, (code, value) in enumerate(body):
            if code == 9 and value == "$ACADVER" and k + 1 < len(body):
                return body[k + 1][1].strip().upper()
        if kind == "ENDSEC":
            break
    return "AC1009"


# The records of the original read last, by path: the pairs of one run name
# the same original once for each release and format it was saved in, one
# after the other.
ORIGINAL = {}


def record_drops(original_path, saved_path):
    if original_path not in ORIGINAL:
        ORIGINAL.clear()
        ORIGINAL[original_path] = raw_records(original_path)
    saved = raw_records(saved_path)
    version = header_version(saved)
    a_kinds, a_links = census(ORIGINAL[original_path], version)
    b_kinds, b_links = census(saved, version)
    out = []
    for kind, n in sorted(a_kinds.items()):
        lost = n - b_kinds.get(kind, 0)
        if lost > 0 and kind not in RECORDS_BY_DESIGN:
            out.append(f"{lost} of {n} {kind} records lost")
    for (src, role, target), n in sorted(a_links.items()):
        lost = n - b_links.get((src, role, target), 0)
        if lost <= 0 or any(rule(src, role, target, version) for rule in LINKS_BY_DESIGN):
            continue
        out.append(f"{lost} of {n} links {src} {role} {target} lost")
    return out
