// Hand-made dynamic blocks for the tests: kept objects built group by group,
// a block record whose extension dictionary names an evaluation graph, and
// references whose representation chain stores values.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/space.hpp"

namespace zendral_model::dynblock_test {

using Groups = std::vector<RawTag>;

// Keeps the list order and repeated codes, because a record is a sequence: the same code can occur
// many times, and its meaning depends on the section before it.
inline Groups groups(std::initializer_list<std::pair<std::int32_t, std::string>> list) {
    Groups out;
    for (const auto& [code, value] : list) out.push_back(RawTag{code, value});
    return out;
}

// Takes the left side by value and appends to that copy, so operands passed as lvalues stay
// unchanged. Argument-dependent lookup does not reach this namespace for a vector of RawTag, so
// code outside it needs a using-declaration for the operator.
inline Groups operator+(Groups a, const Groups& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct DynFixture {
    Drawing d = Drawing::bare();
    // Shared counter for kept objects and block records, so no two of them get the same handle
    // within one fixture. References made by insert() get theirs from the drawing instead.
    std::uint64_t next = 0x500;
    Handle record; // the block record of the last graph made

    // Appends without looking for an earlier object of the same handle; order in the list matters
    // to the reader, where a later object replaces an earlier one.
    Handle object(std::string kind, Groups tags) {
        const Handle h{next++};
        make_mut(d.foreign).objects.push_back(ForeignObject{std::move(kind), std::move(tags), h});
        return h;
    }

    // A dictionary with these entries, each name followed by a 350 group.
    Handle dictionary(const std::vector<std::pair<std::string, Handle>>& entries) {
        // Entries are written as given, so order and repeated names survive: {"A", h} becomes the
        // groups 3 "A" and 350 with the hex text of h.
        Groups tags = groups({{100, "AcDbDictionary"}});
        for (const auto& [name, h] : entries) {
            tags.push_back({3, name});
            tags.push_back({350, h.hex()});
        }
        return object("DICTIONARY", std::move(tags));
    }

    // Block `name` (with a block record) whose graph lists these members.
    Handle graph(const std::string& name, const std::vector<Handle>& members) {
        // The members must exist already, since their handles are written here. The structure is
        // built from the inside out: graph object, then dictionary, then block record.
        Groups tags = groups({{100, "AcDbEvalGraph"}});
        for (const Handle m : members) tags.push_back({360, m.hex()});
        const Handle g = object("ACAD_EVALUATION_GRAPH", std::move(tags));
        // The result is the graph's handle, so the block record's handle is left in `record`,
        // where the next call overwrites it.
        record = block_record(name, dictionary({{"ACAD_ENHANCEDBLOCK", g}}));
        return g;
    }

    // Block `name` with a block record under its own handle; gives that handle.
    Handle block_record(const std::string& name, Handle xdictionary, Vec3 base = {}) {
        // A second call with the same name replaces the block and its extras, while the earlier
        // record handle stays mapped to the same identity.
        auto block = std::make_shared<Block>(Block::make(name));
        block->base = base;
        d.blocks[name] = block;
        ForeignExtra extra;
        extra.xdictionary = xdictionary;
        // The identity holds the upper-cased name, "Door" giving "DOOR", whereas the block table
        // above keeps the spelling it was given.
        const Identity id{"BLOCK_RECORD", zendral_base::utf8::ascii_upper(name)};
        const Handle rec{next++};
        Foreign& f = make_mut(d.foreign);
        // Two steps lead from a record handle to its dictionary: the handle gives the identity,
        // and the identity gives the extras. Both entries are needed for a lookup that starts from
        // the handle.
        f.by_name[id] = extra;
        f.handle_identities[rec] = id;
        return rec;
    }

    // A model-space reference of `block` with no kept data of its own.
    Handle insert(const std::string& block, Vec3 scale = {1, 1, 1}, double rotation = 0.0, Vec3 at = {}) {
        Insert ins;
        ins.block = block;
        ins.insert = at;
        ins.scale = scale;
        ins.rotation = rotation;
        return *d.add(Space::model(), Common{}, EntityKind{ins});
    }

    // Hangs a representation chain off the reference: its representation
    // data names `record`, and the data dictionary holds one value record
    // per (entry name, groups).
    void represent(Handle ref, Handle rec, const std::vector<std::pair<std::string, Groups>>& values) {
        // Built from the leaves up, as a dictionary needs the handles of what it names. Read from
        // the reference, the path is AcDbBlockRepresentation, then either AcDbRepData to the block
        // record, or AppDataCache and ACAD_ENHANCEDBLOCKDATA to the values.
        std::vector<std::pair<std::string, Handle>> entries;
        for (const auto& [name, tags] : values) entries.emplace_back(name, object("XRECORD", tags));
        const Handle data = dictionary(entries);
        const Handle cache = dictionary({{"ACAD_ENHANCEDBLOCKDATA", data}});
        const Handle rep_data = object("XRECORD", groups({{100, "AcDbRepData"}, {340, rec.hex()}}));
        const Handle rep = dictionary({{"AcDbRepData", rep_data}, {"AppDataCache", cache}});
        attach(ref, dictionary({{"AcDbBlockRepresentation", rep}}));
    }

    // Assigns a fresh ForeignExtra, so whatever extras the reference had before are dropped, not
    // merged.
    void attach(Handle ref, Handle xdictionary) {
        ForeignExtra extra;
        extra.xdictionary = xdictionary;
        make_mut(d.foreign).by_handle[ref] = extra;
    }
};

// A value record of one point or two points.
inline Groups point_record(Vec3 p) {
    return groups({{10, std::to_string(p.x)}, {20, std::to_string(p.y)}, {30, std::to_string(p.z)}});
}
// Both points use the codes 10, 20 and 30, so only their order tells the first from the second.
inline Groups points_record(Vec3 a, Vec3 b) { return point_record(a) + point_record(b); }
inline Groups text_record(const std::string& text) { return groups({{1, text}}); }

// A member's common head: its node id and element name.
inline Groups member_head(const std::string& node, const std::string& element = "") {
    // The node id is text, not a number, so a test can write ids that do not parse, such as "12.5"
    // or an empty string.
    return groups({{100, "AcDbEvalExpr"}, {90, node}, {100, "AcDbBlockElement"}, {300, element}});
}


// std::to_string writes six decimals, so 2.5 becomes "2.500000" and anything that rounds below
// 0.000001 is lost.
inline std::string num(double v) {
    std::string t = std::to_string(v);
    return t;
}

inline Groups shown(bool show) { return groups({{100, "AcDbBlockParameter"}, {280, show ? "1" : "0"}}); }

inline Groups two_points(Vec3 base, Vec3 end, const std::vector<std::int32_t>& grips = {}) {
    // The 170 count comes before the 91 ids it announces and is taken from the list, so the two
    // agree here; mismatched counts have to be written by hand.
    Groups g = groups({{100, "AcDbBlock2PtParameter"}, {1010, num(base.x)}, {1020, num(base.y)}, {1030, num(base.z)},
                       {1011, num(end.x)}, {1021, num(end.y)}, {1031, num(end.z)},
                       {170, std::to_string(grips.size())}});
    for (const std::int32_t id : grips) g.push_back({91, std::to_string(id)});
    return g;
}

// Without a grip the 93 group is left out entirely, which differs from writing a 93 with the value
// 0.
inline Groups one_point(Vec3 at, std::optional<std::int32_t> grip = std::nullopt) {
    Groups g = groups({{100, "AcDbBlock1PtParameter"}, {1010, num(at.x)}, {1020, num(at.y)}, {1030, num(at.z)}});
    if (grip) g.push_back({93, std::to_string(*grip)});
    return g;
}

// A linear parameter; `list` is its value list, offered when `flags` has 8.
inline Groups linear_member(std::int32_t node, const std::string& label, Vec3 base, Vec3 end,
                            std::int32_t flags = 0, const std::vector<double>& list = {}, bool show = true,
                            const std::vector<std::int32_t>& grips = {}) {
    // The label and the value list belong to the last section, so that marker must precede them. A
    // list of {10, 30} is written as 175 "2" followed by two 144 groups.
    Groups g = member_head(std::to_string(node)) + shown(show) + two_points(base, end, grips) +
               groups({{100, "AcDbBlockLinearParameter"}, {305, label}, {306, ""}, {307, ""},
                       {96, std::to_string(flags)}, {141, "0"}, {142, "0"}, {143, "0"},
                       {175, std::to_string(list.size())}});
    for (const double v : list) g.push_back({144, num(v)});
    return g;
}

inline Groups point_member(std::int32_t node, const std::string& label, Vec3 at, bool show = true,
                           std::optional<std::int32_t> grip = std::nullopt) {
    return member_head(std::to_string(node)) + shown(show) + one_point(at, grip) +
           groups({{100, "AcDbBlockPointParameter"}, {303, label}, {304, ""}});
}

inline Groups visibility_member(std::int32_t node, const std::string& label, const std::vector<std::string>& states,
                                std::optional<std::int32_t> grip = std::nullopt, bool show = true) {
    // Code 93 occurs twice with different meanings: a grip id in the one-point section and a count
    // of 331 handles here. The section markers keep them apart.
    Groups g = member_head(std::to_string(node)) + shown(show) + one_point({}, grip) +
               groups({{100, "AcDbBlockVisibilityParameter"}, {301, label}, {302, ""}, {93, "0"},
                       {92, std::to_string(states.size())}});
    // The two zeros are the counts of the state's two handle lists, so a state made here has a
    // name and no handles.
    for (const std::string& s : states) g = g + groups({{303, s}, {94, "0"}, {95, "0"}});
    return g;
}

inline Groups lookup_member(std::int32_t node, const std::string& label,
                            std::optional<std::int32_t> grip = std::nullopt) {
    return member_head(std::to_string(node)) + shown(true) + one_point({}, grip) +
           groups({{100, "AcDbBlockLookupParameter"}, {303, label}, {304, ""}});
}

// Initialised by position in the tests, so the field order matters; it differs from the order in
// which lookup_action writes the groups.
struct Column {
    std::int32_t node;
    std::string property;
    bool lookup;
    std::string unmatched;
};

// Cells are written row after row with nothing between rows, so each row must have as many cells
// as there are columns; a short row would shift the cells after it.
inline Groups lookup_action(std::int32_t node, const std::vector<Column>& columns,
                            const std::vector<std::vector<std::string>>& rows) {
    Groups g = member_head(std::to_string(node)) +
               groups({{100, "AcDbBlockAction"}, {70, "0"}, {71, "0"}, {100, "AcDbBlockLookupAction"},
                       {92, std::to_string(rows.size())}, {93, std::to_string(columns.size())}, {301, ""}});
    for (const auto& row : rows)
        for (const std::string& cell : row) g.push_back({302, cell});
    for (const Column& c : columns)
        g = g + groups({{303, ""}, {94, std::to_string(c.node)}, {282, c.lookup ? "1" : "0"},
                        {305, c.unmatched}, {304, c.property}});
    return g;
}

} // namespace zendral_model::dynblock_test

namespace zendral_model::dynblock {

// Readable test failures.
inline void PrintTo(const CustomProperty& p, std::ostream* os) {
    *os << "{\"" << p.name << "\", \"" << p.value << "\", {";
    // GoogleTest finds PrintTo by argument-dependent lookup, so it must stand in the namespace of
    // the printed type, not in that of the fixture.
    for (const std::string& c : p.choices) *os << '"' << c << "\" ";
    *os << "}, " << (p.editable ? "editable" : "fixed") << '}';
}

} // namespace zendral_model::dynblock

namespace zendral_model::dynblock {

// The part and shape are printed as their numeric values, and the choices only as a count.
inline void PrintTo(const DynGrip& g, std::ostream* os) {
    *os << "{node " << g.node << " part " << static_cast<int>(g.part) << " shape " << static_cast<int>(g.shape)
        << " at (" << g.at.x << ", " << g.at.y << ") dir (" << g.dir.x << ", " << g.dir.y << ") \"" << g.property
        << "\" " << g.choices.size() << " choices}";
}

} // namespace zendral_model::dynblock
