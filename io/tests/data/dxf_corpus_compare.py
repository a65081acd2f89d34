"""Compares DXF files saved by Zendral with the files they were read from,
through an independent DXF reader. Arguments: pairs ORIGINAL=SAVED. For each
pair it checks that the saved file loads and audits clean, and that it keeps
what the original held: entity counts by kind in model space, in each layout
and in each block definition; the objects of the OBJECTS section by kind;
the extended data of other applications on each entity and table record;
the extension dictionaries of entities with their entries; whether an
attribute definition holds a multiline text; and every record and every
link between records, counted by type (dxf_record_drops.py), but for what
the writer makes anew by design. Prints one line per difference and exits 1
when there is any."""
import sys
from collections import Counter

import ezdxf
from ezdxf.entities import DXFGraphic

from dxf_record_drops import record_drops
from dxf_save_census import ARROWHEADS

# Extended data the system models and writes in its own way: annotative
# flags, transparency, layer-standard marks, dimension overrides, its own.
MODELLED_APPS = {"ZENDRAL", "ACADANNOTATIVE", "ACCMTRANSPARENCY", "ACAECLAYERSTANDARD"}
# Extension-dictionary entries the system keeps in its own form.
SYSTEM_ENTRIES = {"ACDBCONTEXTDATAMANAGER", "ACAD_DIMASSOC", "ACAD_SORTENTS"}
# The entries of an attribute's extension dictionary that hold its multiline
# text in the form of releases before 2007; later releases embed the text in
# the attribute's record. Either form keeps it (compared by `multiline`).
MULTILINE_ENTRIES = {"ACAD_MLATT", "ACAD_XREC_ROUNDTRIP"}
# Objects the system writes from its own model (names and counts may differ):
# dictionaries, layouts, styles, scale lists, its own records; and objects
# only the entries above hold.
OWN_OBJECTS = {"DICTIONARY", "ACDBDICTIONARYWDFLT", "XRECORD", "LAYOUT", "SCALE", "DIMASSOC",
               "SORTENTSTABLE", "ACDBPLACEHOLDER"}
# Styles every written file carries (a "Standard" one at least), also when
# the original, from a release before them, had none.
DEFAULT_OBJECTS = {"TABLESTYLE", "MLINESTYLE", "MLEADERSTYLE"}
# Root-dictionary entries whose contents the system writes from its model
# under names of its own.
OWN_ROOT_ENTRIES = {"ACAD_SCALELIST"}


def is_context_data(kind):
    return kind.startswith("ACDB_") and "CONTEXTDATA" in kind


def dictionary_tree(doc):
    """Path of entry names -> object kind, for everything the root
    dictionary reaches through dictionaries (at most 16 levels)."""
    out = {}

    def walk(d, path, depth):
        if depth > 16:
            return
        for name, obj in d.items():
            key = name.strip().upper()
            if depth == 0 and (key in OWN_ROOT_ENTRIES or key.startswith("ZENDRAL")):
                continue
            if isinstance(obj, str):
                obj = doc.entitydb.get(obj)
            if obj is None:
                continue
            kind = obj.dxftype()
            if is_context_data(kind):
                continue
            out[path + "/" + key] = kind
            if kind in ("DICTIONARY", "ACDBDICTIONARYWDFLT"):
                walk(obj, path + "/" + key, depth + 1)

    walk(doc.rootdict, "", 0)
    return out




# A multileader in a file before 2007 is written as a leader per leader
# line (at most this many), its text and its block reference.
FALLBACK_LEADERS = 64


def multileader_stand_ins(e):
    """The records a multileader becomes in a file before 2007: a LEADER per
    leader line that has a vertex (none for leader type 0), an MTEXT for
    text content and an INSERT for block content, as the system reads it."""
    out = Counter()
    context = e.context
    if e.dxf.get("leader_type", 1) != 0:
        lines = sum(1 for leader in context.leaders for line in leader.lines if line.vertices)
        if lines:
            out["LEADER"] = min(lines, FALLBACK_LEADERS)
    if context.block is not None:
        out["INSERT"] += 1
    elif context.mtext is not None:
        out["MTEXT"] += 1
    return out


def kinds(entities, multileaders_as_stand_ins=False):
    """Entity kinds as the system keeps them: a polyface or polygon mesh
    stays one mesh of its kind, and, with `multileaders_as_stand_ins`, a
    multileader is what a file before 2007 holds in its place."""
    out = Counter()
    for e in entities:
        kind = e.dxftype()
        if kind == "MULTILEADER" and multileaders_as_stand_ins:
            out.update(multileader_stand_ins(e))
            continue
        if kind == "POLYLINE":
            mode = e.get_mode()
            if mode == "AcDbPolyFaceMesh":
                kind = "POLYLINE polyface"
            elif mode == "AcDbPolygonMesh":
                kind = "POLYLINE polygon mesh"
        out[kind] += 1
    return out


def space_counts(doc, made, multileaders_as_stand_ins=False):
    """Entity kinds by space: model, each layout by name, each named block,
    and the anonymous blocks as one sorted list of their kinds. The graphics
    blocks of tables are the writer's own and are left out, and so are the
    blocks named in `made` (upper case): the arrowheads the writer makes."""
    out = {"model": kinds(doc.modelspace(), multileaders_as_stand_ins)}
    for layout in doc.layouts:
        if layout.name != "Model":
            out["layout " + layout.name] = kinds(layout, multileaders_as_stand_ins)
    anonymous = []
    for block in doc.blocks:
        name = block.name
        upper = name.upper()
        if upper.startswith("*MODEL_SPACE") or upper.startswith("*PAPER_SPACE"):
            continue
        if upper.startswith("*T") or upper in made:
            continue
        kinds_of_block = kinds(block, multileaders_as_stand_ins)
        if name.startswith("*"):
            anonymous.append(tuple(sorted(kinds_of_block.items())))
        else:
            out["block " + upper] = kinds_of_block
    out["anonymous blocks"] = Counter(anonymous)
    return out


def target(doc, handle):
    """What a handle in extended data names, independently of the handle the
    saved file gives it: a table record by kind and name, an entity by its
    handle (entities keep theirs), any other object by kind."""
    h = str(handle).strip().upper()
    obj = doc.entitydb.get(h) if h not in ("", "0") else None
    if obj is None:
        return "(nothing)"
    name = obj.dxf.get("name") if obj.dxf.hasattr("name") else None
    if name is not None and obj.dxftype() in ("LAYER", "LTYPE", "STYLE", "DIMSTYLE", "APPID",
                                              "UCS", "VIEW", "VPORT", "BLOCK_RECORD"):
        return f"{obj.dxftype()} {name.upper()}"
    if isinstance(obj, DXFGraphic):
        return h
    return obj.dxftype()


def foreign_xdata(entity, kind, doc):
    out = {}
    if not entity.xdata:
        return out
    for app, tags in entity.xdata.data.items():
        key = app.strip().upper()
        if key in MODELLED_APPS or (key == "ACAD" and kind in ("DIMENSION", "DIMSTYLE")):
            continue
        out[key] = [(t.code, target(doc, t.value) if t.code == 1005 else str(t.value))
                    for t in tags if t.code != 1001]
    return out


def entities(doc):
    for layout in doc.layouts:
        yield from layout
    for block in doc.blocks:
        if block.name.upper().startswith("*MODEL_SPACE") or block.name.upper().startswith("*PAPER_SPACE"):
            continue
        yield from block


def xdict_entries(entity, doc):
    if not entity.has_extension_dict:
        return None
    d = entity.get_extension_dict().dictionary
    skip = SYSTEM_ENTRIES
    if entity.dxftype() in ("ATTRIB", "ATTDEF"):
        skip = SYSTEM_ENTRIES | MULTILINE_ENTRIES
    return sorted(k.strip().upper() for k in d.keys() if k.strip().upper() not in skip)


def multiline(entity):
    """Whether an attribute or attribute definition holds a multiline text,
    in either form; None for other entities."""
    if entity.dxftype() not in ("ATTRIB", "ATTDEF"):
        return None
    if entity.has_embedded_mtext_entity:
        return True
    if not entity.has_extension_dict:
        return False
    names = {k.strip().upper() for k in entity.get_extension_dict().dictionary.keys()}
    return "ACAD_MLATT" in names


# The original read last, by path: the pairs of one run name the same
# original once for each release and format it was saved in, one after the
# other, and nothing here changes what was read. Only the last is kept: a
# run may go through every drawing of the corpus.
ORIGINALS = {}


def read_original(path):
    if path not in ORIGINALS:
        ORIGINALS.clear()
        try:
            ORIGINALS[path] = ezdxf.readfile(path)
        except Exception as e:
            ORIGINALS[path] = e
    return ORIGINALS[path]


def compare(original_path, saved_path):
    problems = []
    original = read_original(original_path)
    if isinstance(original, Exception):
        return [f"original cannot be read: {original}"]
    try:
        saved = ezdxf.readfile(saved_path)
    except Exception as e:
        return [f"cannot be read: {e}"]
    for err in saved.audit().errors:
        problems.append(f"audit error {err.code}: {err.message}")

    # Releases before 2007 (AC1021) have no multileader record.
    # The system makes an arrowhead block that a style needs and the file
    # does not hold; those the file holds are kept as read.
    made = ARROWHEADS - {block.name.upper() for block in original.blocks}
    a = space_counts(original, made, multileaders_as_stand_ins=saved.dxfversion < "AC1021")
    b = space_counts(saved, made)
    for space in sorted(set(a) | set(b)):
        x, y = a.get(space, Counter()), b.get(space, Counter())
        if x != y:
            problems.append(f"{space}: {dict(x - y)} lost, {dict(y - x)} gained")

    def kept_kinds(doc):
        return Counter(o.dxftype() for o in doc.objects
                       if o.dxftype() not in OWN_OBJECTS and not is_context_data(o.dxftype()))
    ox, sx = kept_kinds(original), kept_kinds(saved)
    if ox - sx:
        problems.append(f"objects lost: {dict(ox - sx)}")
    gained = {k: v for k, v in (sx - ox).items() if not (k in DEFAULT_OBJECTS and ox[k] == 0)}
    if gained:
        problems.append(f"objects gained: {gained}")

    ta, tb = dictionary_tree(original), dictionary_tree(saved)
    for path in sorted(ta):
        if tb.get(path) != ta[path]:
            problems.append(f"dictionary entry {path} ({ta[path]}) became {tb.get(path)}")

    saved_by_handle = {}
    for e in entities(saved):
        saved_by_handle.setdefault(e.dxf.handle, e)
    for e in entities(original):
        kind = e.dxftype()
        s = saved_by_handle.get(e.dxf.handle)
        if s is None:
            continue  # counted above
        if foreign_xdata(e, kind, original) != foreign_xdata(s, kind, saved):
            problems.append(f"{kind} {e.dxf.handle}: extended data {foreign_xdata(e, kind, original)} "
                            f"became {foreign_xdata(s, kind, saved)}")
        if xdict_entries(e, original) not in (None, []) and xdict_entries(e, original) != xdict_entries(s, saved):
            problems.append(f"{kind} {e.dxf.handle}: extension dictionary {xdict_entries(e, original)} "
                            f"became {xdict_entries(s, saved)}")
        if multiline(e) != multiline(s):
            problems.append(f"{kind} {e.dxf.handle}: multiline text {multiline(e)} became {multiline(s)}")

    for table in ("layers", "linetypes", "styles", "dimstyles", "appids", "ucs", "views", "block_records"):
        saved_table = {r.dxf.name.upper(): r for r in getattr(saved, table)}
        for r in getattr(original, table):
            s = saved_table.get(r.dxf.name.upper())
            if s is None:
                continue
            kind = r.dxftype()
            if foreign_xdata(r, kind, original) != foreign_xdata(s, kind, saved):
                problems.append(f"{kind} {r.dxf.name}: extended data {foreign_xdata(r, kind, original)} "
                                f"became {foreign_xdata(s, kind, saved)}")
    problems.extend(record_drops(original_path, saved_path))
    return problems


failed = False
for pair in sys.argv[1:]:
    original, saved = pair.split("=", 1)
    for p in compare(original, saved):
        print(f"{saved}: {p}")
        failed = True
sys.exit(1 if failed else 0)
