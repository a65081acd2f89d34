/*
 * Decodes the parameters and actions of a dynamic block from the raw tags kept in the drawing's
 * foreign store, and writes them as JSON. The path runs from the block's record through its
 * extension dictionary to an evaluation graph and on to the graph's members. Each member's tags
 * are split into named sections, and the end of its kind decides whether it becomes a parameter,
 * an action or just an entry among the others. Fields are read with cursors that move along a
 * section, so the order of the reads is part of the format. Another lookup follows a block's
 * extended data to the block it represents.
 */
#include "zendral_model/dynblock.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <span>
#include <unordered_map>

#include "dynblock_parse.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_model::dynblock {

namespace {

namespace utf8 = zendral_base::utf8;
using parse::Cursor;
using parse::Section;
using nlohmann::json;

// Member handles read from one graph at most; the rest are ignored.
constexpr std::size_t kGraphMemberLimit = 10000;

using ObjectMap = std::unordered_map<Handle, const ForeignObject*>;

// Later objects of the same handle win, as the list is in file order.
ObjectMap graph_object_map(const Foreign& foreign) {
    // The map holds pointers into `foreign.objects`, so it is good only while that list is
    // unchanged. It is built anew for each block that is looked up.
    ObjectMap out;
    out.reserve(foreign.objects.size());
    for (const ForeignObject& o : foreign.objects) out[o.handle] = &o;
    return out;
}

std::span<const RawTag> graph_section(const std::vector<Section>& sections, std::string_view name) {
    // A missing section becomes an empty one, so callers can read from it without testing whether
    // it was there.
    return parse::find_section(sections, name).value_or(std::span<const RawTag>());
}

// The graph's members in listed order; none when the block has no graph.
std::optional<std::vector<const ForeignObject*>> graph_members(const Drawing& drawing,
                                                               std::string_view block) {
    // The foreign store is dereferenced at once, so the drawing must have one. The result has two
    // empty forms: none when some link on the way to the graph is missing, and an empty list when
    // the graph is there but names no member that can be found.
    const Foreign& foreign = *drawing.foreign;
    // Records are keyed by upper-case name, so the block's name is trimmed and raised to match.
    const auto record =
        foreign.by_name.find(Identity{"BLOCK_RECORD", utf8::ascii_upper(utf8::trim(block))});
    if (record == foreign.by_name.end() || !record->second.xdictionary) return std::nullopt;
    const ObjectMap objects = graph_object_map(foreign);

    const auto dictionary = objects.find(*record->second.xdictionary);
    if (dictionary == objects.end()) return std::nullopt;
    const std::vector<RawTag>& tags = dictionary->second->tags;
    // A dictionary lists each entry as a name in group 3 with the handle in the tag right after
    // it. Only that next tag is looked at, and it must be a 360 or 350 owner reference; a name at
    // the very end of the tags has no handle and gives none.
    const auto entry = std::find_if(tags.begin(), tags.end(), [](const RawTag& t) {
        return t.code == 3 && utf8::ascii_iequal(t.value, "ACAD_ENHANCEDBLOCK");
    });
    if (entry == tags.end() || entry + 1 == tags.end()) return std::nullopt;
    const RawTag& link = *(entry + 1);
    if (link.code != 360 && link.code != 350) return std::nullopt;
    const auto graph_handle = Handle::parse_hex(link.value);
    if (!graph_handle) return std::nullopt;
    const auto graph = objects.find(*graph_handle);
    // The entry's name alone is not enough: the object it leads to must also be of the graph kind,
    // or its 360 groups would be read as members.
    if (graph == objects.end() || !utf8::ascii_iequal(graph->second->kind, "ACAD_EVALUATION_GRAPH"))
        return std::nullopt;

    std::vector<const ForeignObject*> members;
    const std::vector<Section> secs = parse::sections(graph->second->tags);
    std::size_t taken = 0;
    for (const RawTag& t : graph_section(secs, "AcDbEvalGraph")) {
        if (t.code != 360) continue;
        const auto h = Handle::parse_hex(t.value);
        if (!h) continue;
        // Every readable handle counts towards the limit, even one with no object behind it. The
        // 10000th is still looked up and the next one ends the loop.
        if (++taken > kGraphMemberLimit) break;
        if (const auto m = objects.find(*h); m != objects.end()) members.push_back(m->second);
    }
    // The pointers lead into the foreign store, not into the local map, so they outlive this
    // function.
    return members;
}

// (first 92, first 301) and (first 93, first 302) of the whole section.
std::vector<std::pair<std::int32_t, std::string>> two_connections(std::span<const RawTag> groups) {
    // Searches from the start each time, so the two connections are found wherever they stand and
    // no cursor of the caller is moved.
    const auto first = [&](std::int32_t code) -> const RawTag* {
        for (const RawTag& t : groups)
            if (t.code == code) return &t;
        return nullptr;
    };
    const auto number = [&](std::int32_t code) {
        const RawTag* t = first(code);
        // A missing or unreadable number becomes 0, the value action_inputs treats as an empty
        // node.
        return t ? parse::i32(t->value).value_or(0) : 0;
    };
    const auto text = [&](std::int32_t code) {
        const RawTag* t = first(code);
        return t ? t->value : std::string();
    };
    // There are two entries whatever the section holds; an absent connection is the pair of 0 and
    // an empty name.
    return {{number(92), text(301)}, {number(93), text(302)}};
}

Vec3 graph_point(std::span<const RawTag> section, std::int32_t x, std::int32_t y, std::int32_t z) {
    // A fresh cursor per call means that the base and end points can be asked for in either order.
    Cursor c(section);
    return c.point(x, y, z);
}

std::vector<std::int32_t> parameter_grips(const std::vector<Section>& secs) {
    std::vector<std::int32_t> out;
    const auto two = parse::find_section(secs, "AcDbBlock2PtParameter");
    // An empty two-point section is treated like a missing one, and the one-point section is tried
    // instead.
    if (two && !two->empty()) {
        Cursor c(*two);
        // The points are read for their effect on the cursor alone: they bring it past the
        // coordinates to the grip count.
        c.point(1010, 1020, 1030);
        c.point(1011, 1021, 1031);
        // At most two grips are kept, whatever the count says: a count of 4 still reads only the
        // first two ids.
        const std::size_t n = std::min<std::size_t>(c.count(170), 2);
        for (std::size_t i = 0; i < n; ++i) out.push_back(c.int_(91));
        return out;
    }
    if (const auto one = parse::find_section(secs, "AcDbBlock1PtParameter")) {
        Cursor c(*one);
        c.point(1010, 1020, 1030);
        // A one-point parameter has a single grip. If its id is missing or unreadable the list
        // stays empty, so no false id 0 gets in.
        if (const RawTag* g = c.find(93))
            if (const auto id = parse::i32(g->value)) out.push_back(*id);
    }
    return out;
}

// The type names are compared exactly, so `type` must already be in upper case, as decode_member
// passes it. All three points are read up front; those of a section the member lacks go unused.
ParameterKind parameter_kind(const std::string& type, const std::vector<Section>& secs) {
    const std::span<const RawTag> two = graph_section(secs, "AcDbBlock2PtParameter");
    const std::span<const RawTag> one = graph_section(secs, "AcDbBlock1PtParameter");
    const Vec3 base = graph_point(two, 1010, 1020, 1030);
    const Vec3 end = graph_point(two, 1011, 1021, 1031);
    const Vec3 at = graph_point(one, 1010, 1020, 1030);

    if (type == "BLOCKLINEARPARAMETER") {
        // The points and the five empty members are given in the order of the struct; label,
        // description and values are filled in below.
        param::Linear p{base, end, {}, {}, {}, false};
        Cursor c(graph_section(secs, "AcDbBlockLinearParameter"));
        p.label = c.string(305);
        p.description = c.string(306);
        // Group 307 is passed over and its value is not kept.
        c.skip(307);
        p.values.flags = c.int_(96);
        p.values.minimum = c.real(141);
        p.values.maximum = c.real(142);
        p.values.increment = c.real(143);
        // A value that is not a number is dropped, so the list can be shorter than its count.
        const std::size_t n = c.count(175);
        for (std::size_t i = 0; i < n; ++i)
            if (const RawTag* g = c.find(144))
                if (const auto v = parse::real(g->value)) p.values.list.push_back(*v);
        // The midpoint flag sits in the two-point section, not in the linear one, so it needs a
        // cursor of its own. Only the value 1 sets it.
        Cursor mid(two);
        p.from_midpoint = mid.int_(177) == 1;
        return p;
    }
    if (type == "BLOCKPOLARPARAMETER") return param::Polar{base, end};
    if (type == "BLOCKXYPARAMETER") return param::Xy{base, end};
    if (type == "BLOCKROTATIONPARAMETER") return param::Rotation{base, end};
    if (type == "BLOCKALIGNMENTPARAMETER") return param::Alignment{base, end};
    if (type == "BLOCKFLIPPARAMETER") return param::Flip{base, end};
    if (type == "BLOCKPOINTPARAMETER" || type == "BLOCKLOOKUPPARAMETER") {
        // The two kinds keep their label and description in the same groups, and only the
        // section's name differs, so one reader serves both.
        Cursor c(graph_section(
            secs, type == "BLOCKPOINTPARAMETER" ? "AcDbBlockPointParameter" : "AcDbBlockLookupParameter"));
        std::string label(c.string(303));
        std::string description(c.string(304));
        if (type == "BLOCKPOINTPARAMETER") return param::Point{at, std::move(label), std::move(description)};
        return param::Lookup{at, std::move(label), std::move(description)};
    }
    if (type == "BLOCKVISIBILITYPARAMETER") {
        param::Visibility p{at, {}, {}, {}, {}};
        Cursor c(graph_section(secs, "AcDbBlockVisibilityParameter"));
        p.label = c.string(301);
        p.description = c.string(302);
        // The count is an argument and so is read before the handles it announces, which is the
        // order of the groups. The same holds for the two lists of each state below.
        p.controlled = c.handles(331, c.count(93));
        const std::size_t states = c.count(92);
        // Each round reads one whole state: its name, then the counted 332 handles, then the
        // counted 333 handles. Reading in another order would take groups that belong to the next
        // state.
        for (std::size_t i = 0; i < states; ++i) {
            VisibilityState s;
            s.name = c.string(303);
            s.visible = c.handles(332, c.count(94));
            s.active = c.handles(333, c.count(95));
            p.states.push_back(std::move(s));
        }
        return p;
    }
    if (type == "BLOCKBASEPOINTPARAMETER") return param::BasePoint{at};
    // An unknown parameter is kept under its upper-case type name, so it still appears in the
    // result.
    return param::Other{type};
}

// Only moves and stretches fill `connections`; for the other kinds it stays as the caller passed
// it.
ActionKind action_kind(const std::string& type, const std::vector<Section>& secs,
                       std::vector<std::pair<std::int32_t, std::string>>& connections) {
    if (type == "BLOCKMOVEACTION") {
        const std::span<const RawTag> sec = graph_section(secs, "AcDbBlockMoveAction");
        Cursor c(sec);
        action::Move m;
        m.multiplier = c.real(140);
        m.angle_offset = c.real(141);
        // The connections are searched for in the section itself, so they do not depend on where
        // the cursor stands after the two reals.
        connections = two_connections(sec);
        return m;
    }
    if (type == "BLOCKSTRETCHACTION") {
        const std::span<const RawTag> sec = graph_section(secs, "AcDbBlockStretchAction");
        connections = two_connections(sec);
        Cursor c(sec);
        action::Stretch s;
        // A counted list of corners, each an x followed by a y, forms the frame.
        const std::size_t corners = c.count(72);
        for (std::size_t i = 0; i < corners; ++i) {
            Vec2 corner;
            corner.x = c.real(1011);
            corner.y = c.real(1021);
            s.frame.push_back(corner);
        }
        const std::size_t entries = c.count(73);
        for (std::size_t i = 0; i < entries; ++i) {
            const RawTag* g = c.find(331);
            const auto h = g ? Handle::parse_hex(g->value) : std::nullopt;
            // Without a readable handle there is nothing to attach indices to, so the entry is
            // left out and the search goes on to the next 331 group.
            if (!h) continue;
            std::vector<std::int32_t> indices;
            // Each entity has its own count of vertex indices, read before the indices themselves.
            const std::size_t k = c.count(74);
            for (std::size_t j = 0; j < k; ++j) indices.push_back(c.int_(94));
            s.vertices.emplace_back(*h, std::move(indices));
        }
        c.skip(75);
        s.multiplier = c.real(140);
        s.angle_offset = c.real(141);
        return s;
    }
    if (type == "BLOCKLOOKUPACTION") {
        const std::span<const RawTag> sec = graph_section(secs, "AcDbBlockLookupAction");
        Cursor c(sec);
        action::Lookup l;
        const std::size_t rows = c.count(92);
        const std::size_t columns = c.count(93);
        c.skip(301);
        // Both counts are bounded by the section's size, so the product fits.
        const std::size_t cells = std::min<std::size_t>(rows * columns, sec.size());
        // Avoids a remainder by zero. With no columns the product is 0 and the loop below does not
        // run.
        const std::size_t run = columns == 0 ? 1 : columns;
        for (std::size_t i = 0; i < cells; ++i) {
            // Cells are stored row by row. With 2 rows of 3 columns, new rows open at cells 0 and
            // 3. Cell 0 opens the first row, so back() has one to return. If the cap cuts the
            // cells short, the last row can have fewer than the others.
            if (i % run == 0) l.rows.emplace_back();
            l.rows.back().emplace_back(c.string(302));
        }
        // The column descriptions come after all cells. Group 305 is read ahead of 304, so these
        // reads must not be sorted by number.
        for (std::size_t i = 0; i < columns; ++i) {
            LookupColumn col;
            c.skip(303);
            col.node = c.int_(94);
            col.lookup = c.int_(282) != 0;
            col.unmatched = c.string(305);
            col.property = c.string(304);
            l.columns.push_back(std::move(col));
        }
        return l;
    }
    // These five kinds carry no data of their own here; decode_member records the nodes they read
    // with action_inputs instead.
    if (type == "BLOCKROTATEACTION") return action::Rotate{};
    if (type == "BLOCKSCALEACTION") return action::Scale{};
    if (type == "BLOCKFLIPACTION") return action::Flip{};
    if (type == "BLOCKARRAYACTION") return action::Array{};
    if (type == "BLOCKPOLARSTRETCHACTION") return action::PolarStretch{};
    return action::Other{type};
}

// The nodes an action reads: the integers of its connection groups 92 to 97
// (each paired with a name in 301 to 306) in the sections after the common
// action data, ascending, without repeats and without the empty node 0.
std::vector<std::int32_t> action_inputs(const std::vector<Section>& secs) {
    std::vector<std::int32_t> out;
    bool after_action = false;
    for (const Section& sec : secs) {
        if (sec.name == "AcDbBlockAction") {
            after_action = true;
            continue;
        }
        // The common action section and those before it may use the same group numbers for other
        // things, so nothing is taken until that section has passed.
        if (!after_action) continue;
        for (const RawTag& t : sec.groups) {
            if (t.code < 92 || t.code > 97) continue;
            const std::optional<std::int32_t> node = parse::i32(t.value);
            if (node && *node != 0) out.push_back(*node);
        }
    }
    // Sorting brings equal nodes together, which std::unique needs to drop them. Groups holding 7,
    // 3, 0 and 7 give 3 and 7.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// For these kinds decode_member leaves `inputs` empty. The rest, which are rotate, scale, flip,
// array and polar stretch, have their inputs collected.
bool applied_kind(const ActionKind& kind) {
    return std::holds_alternative<action::Move>(kind) ||
           std::holds_alternative<action::Stretch>(kind) ||
           std::holds_alternative<action::Lookup>(kind) || std::holds_alternative<action::Other>(kind);
}

// Turns one graph member into an entry of `out`. The node id and the element name are read first,
// as they stand in sections shared by the member kinds; a name read for a member that is neither a
// parameter nor an action is dropped.
void decode_member(const ForeignObject& member, DynamicBlock& out) {
    const std::vector<Section> secs = parse::sections(member.tags);
    Cursor expr(graph_section(secs, "AcDbEvalExpr"));
    const std::int32_t node = expr.int_(90);
    Cursor element(graph_section(secs, "AcDbBlockElement"));
    std::string name(element.string(300));
    const std::string type = utf8::ascii_upper(member.kind);

    // The ending of the upper-case kind decides the branch, so a kind this code does not know
    // still lands among the parameters or actions, as an Other that carries its type name.
    if (type.ends_with("PARAMETER")) {
        Parameter p;
        p.node = node;
        p.handle = member.handle;
        p.element = std::move(name);
        Cursor props(graph_section(secs, "AcDbBlockParameter"));
        p.show_properties = props.int_(280) != 0;
        p.grips = parameter_grips(secs);
        p.kind = parameter_kind(type, secs);
        out.parameters.push_back(std::move(p));
    } else if (type.ends_with("ACTION")) {
        Action a;
        a.node = node;
        a.handle = member.handle;
        a.name = std::move(name);
        Cursor c(graph_section(secs, "AcDbBlockAction"));
        c.skip(70);
        // The count in group 71 is read first and says how many 330 handles make up the selection;
        // the position follows them.
        a.selection = c.handles(330, c.count(71));
        a.at = c.point(1010, 1020, 1030);
        // Fills the connections as a side effect and must come before the next line, which looks
        // at the kind to decide whether inputs are collected.
        a.kind = action_kind(type, secs, a.connections);
        if (!applied_kind(a.kind)) a.inputs = action_inputs(secs);
        out.actions.push_back(std::move(a));
    } else {
        // The kind is kept in its original spelling here, not in upper case. A grip is listed like
        // any other member and also has its node paired with its handle.
        out.other.push_back(member.kind);
        if (type.ends_with("GRIP")) out.grip_nodes.emplace_back(node, member.handle);
    }
}

// ---------------------------------------------------------------------------
// JSON form.

json graph_vec3(const Vec3& p) { return json{{"x", p.x}, {"y", p.y}, {"z", p.z}}; }
json graph_vec2(const Vec2& p) { return json{{"x", p.x}, {"y", p.y}}; }

// Starting from an array rather than a null value makes an empty list come out as [].
json hex(const std::vector<Handle>& handles) {
    json out = json::array();
    for (const Handle h : handles) out.push_back(h.hex());
    return out;
}

// Each entity becomes an array of two: the handle as text and the list of its vertex indices, such
// as [0, 2].
json hex_vertices(const std::vector<std::pair<Handle, std::vector<std::int32_t>>>& vertices) {
    json out = json::array();
    for (const auto& [h, indices] : vertices) out.push_back(json::array({h.hex(), json(indices)}));
    return out;
}

json value_set(const ValueSet& v) {
    return json{{"flags", v.flags},
                {"minimum", v.minimum},
                {"maximum", v.maximum},
                {"increment", v.increment},
                {"list", json(v.list)}};
}

json state_json(const VisibilityState& s) {
    return json{{"name", s.name}, {"visible", hex(s.visible)}, {"active", hex(s.active)}};
}

json column_json(const LookupColumn& c) {
    return json{{"node", c.node}, {"property", c.property}, {"lookup", c.lookup}, {"unmatched", c.unmatched}};
}

// The common part of the six kinds with a base and an end point; linear adds its own keys to it.
json two_point(std::string_view type, const Vec3& base, const Vec3& end) {
    return json{{"type", std::string(type)}, {"base", graph_vec3(base)}, {"end", graph_vec3(end)}};
}

json parameter_kind_json(const ParameterKind& kind) {
    // Each alternative has its own case and there is no catch-all, so a new parameter kind does
    // not compile until its JSON form is written here.
    return std::visit(
        zendral_base::Overloaded{
            [](const param::Linear& p) {
                json o = two_point("linear", p.base, p.end);
                o["label"] = p.label;
                o["description"] = p.description;
                o["values"] = value_set(p.values);
                o["fromMidpoint"] = p.from_midpoint;
                return o;
            },
            [](const param::Polar& p) { return two_point("polar", p.base, p.end); },
            [](const param::Xy& p) { return two_point("xy", p.base, p.end); },
            [](const param::Rotation& p) { return two_point("rotation", p.base, p.end); },
            [](const param::Alignment& p) { return two_point("alignment", p.base, p.end); },
            [](const param::Flip& p) { return two_point("flip", p.base, p.end); },
            [](const param::Point& p) {
                return json{{"type", "point"}, {"at", graph_vec3(p.at)}, {"label", p.label}, {"description", p.description}};
            },
            [](const param::Visibility& p) {
                json states = json::array();
                for (const VisibilityState& s : p.states) states.push_back(state_json(s));
                return json{{"type", "visibility"},   {"at", graph_vec3(p.at)},
                            {"label", p.label},        {"description", p.description},
                            {"controlled", hex(p.controlled)}, {"states", std::move(states)}};
            },
            [](const param::Lookup& p) {
                return json{{"type", "lookup"}, {"at", graph_vec3(p.at)}, {"label", p.label}, {"description", p.description}};
            },
            [](const param::BasePoint& p) { return json{{"type", "basePoint"}, {"at", graph_vec3(p.at)}}; },
            [](const param::Other& p) { return json{{"type", "other"}, {"dxfType", p.dxf_type}}; },
        },
        kind);
}

json action_kind_json(const ActionKind& kind) {
    // For kinds that have nothing to tell but their name.
    const auto bare = [](std::string_view type) { return json{{"type", std::string(type)}}; };
    return std::visit(
        zendral_base::Overloaded{
            [](const action::Stretch& s) {
                json frame = json::array();
                for (const Vec2& p : s.frame) frame.push_back(graph_vec2(p));
                return json{{"type", "stretch"},
                            {"frame", std::move(frame)},
                            {"vertices", hex_vertices(s.vertices)},
                            {"multiplier", s.multiplier},
                            {"angleOffset", s.angle_offset}};
            },
            [](const action::Lookup& l) {
                json columns = json::array();
                for (const LookupColumn& c : l.columns) columns.push_back(column_json(c));
                json rows = json::array();
                for (const auto& row : l.rows) rows.push_back(json(row));
                return json{{"type", "lookup"}, {"columns", std::move(columns)}, {"rows", std::move(rows)}};
            },
            [](const action::Move& m) {
                return json{{"type", "move"}, {"multiplier", m.multiplier}, {"angleOffset", m.angle_offset}};
            },
            [&](const action::Scale&) { return bare("scale"); },
            [&](const action::Rotate&) { return bare("rotate"); },
            [&](const action::Flip&) { return bare("flip"); },
            [&](const action::Array&) { return bare("array"); },
            [&](const action::PolarStretch&) { return bare("polarStretch"); },
            [](const action::Other& o) { return json{{"type", "other"}, {"dxfType", o.dxf_type}}; },
        },
        kind);
}

json parameter_json(const Parameter& p) {
    json o{{"node", p.node},
           {"handle", p.handle.hex()},
           {"element", p.element},
           {"showProperties", p.show_properties},
           {"kind", parameter_kind_json(p.kind)}};
    // The key is written only when there are grips, so a reader has to take its absence as an
    // empty list.
    if (!p.grips.empty()) o["grips"] = json(p.grips);
    return o;
}

json action_json(const Action& a) {
    json connections = json::array();
    // A connection is written as an array of node and property name, in the order in which the
    // action holds them.
    for (const auto& [node, property] : a.connections) connections.push_back(json::array({node, property}));
    // The collected `inputs` are not part of this form, so they cannot be recovered from the JSON.
    return json{{"node", a.node},
                {"handle", a.handle.hex()},
                {"name", a.name},
                {"at", graph_vec3(a.at)},
                {"selection", hex(a.selection)},
                {"connections", std::move(connections)},
                {"kind", action_kind_json(a.kind)}};
}

} // namespace

// None means that the block has no graph. A graph without usable members gives an empty result
// instead, and callers can tell the two apart. Members are decoded in the order in which the graph
// lists them.
std::optional<DynamicBlock> dynamic_block(const Drawing& drawing, std::string_view block) {
    const auto members = graph_members(drawing, block);
    if (!members) return std::nullopt;
    DynamicBlock out;
    for (const ForeignObject* m : *members) decode_member(*m, out);
    return out;
}

std::optional<std::string> representation_source(const Drawing& drawing, std::string_view block) {
    const Foreign& foreign = *drawing.foreign;
    const auto extra = foreign.by_name.find({"BLOCK_RECORD", utf8::ascii_upper(block)});
    if (extra == foreign.by_name.end()) return std::nullopt;
    const std::vector<RawTag>& xdata = extra->second.xdata;
    // Extended data is a run of groups per application, each opened by a 1001 tag with the
    // application's name. This finds the start of the wanted run.
    std::size_t i = 0;
    while (i < xdata.size() &&
           !(xdata[i].code == 1001 && utf8::ascii_iequal(xdata[i].value, "AcDbBlockRepBTag")))
        ++i;
    // Steps past the name and stops at the next application's 1001 tag. If no run was found, the
    // index is already past the end and the loop does not start.
    for (++i; i < xdata.size() && xdata[i].code != 1001; ++i) {
        // The first 1005 handle decides. If it cannot be read or leads to no block, the answer is
        // none, and later handles in the run are not tried.
        if (xdata[i].code != 1005) continue;
        const std::optional<Handle> h = Handle::parse_hex(xdata[i].value);
        if (!h) return std::nullopt;
        const auto identity = foreign.handle_identities.find(*h);
        // The handle must belong to a block record. Its identity is a pair of table and name, and
        // the name then leads to the block.
        if (identity == foreign.handle_identities.end() || identity->second.first != "BLOCK_RECORD")
            return std::nullopt;
        const std::shared_ptr<const Block>* source = drawing.block(identity->second.second);
        if (source == nullptr) return std::nullopt;
        // Returns the name as the block itself spells it, which may differ in case from the one in
        // the identity.
        return (*source)->name;
    }
    return std::nullopt;
}

// The first parameter with the node id wins, and null means there is none. The pointer leads into
// `parameters` and is good only while that vector is unchanged.
const Parameter* parameter_of(const std::vector<Parameter>& parameters, std::int32_t node) {
    for (const Parameter& p : parameters)
        if (p.node == node) return &p;
    return nullptr;
}

// All three keys are written even when their lists are empty. The node and handle pairs of the
// grips are left out; only the kinds of those members appear, under "other".
nlohmann::json to_json(const DynamicBlock& block) {
    json parameters = json::array();
    for (const Parameter& p : block.parameters) parameters.push_back(parameter_json(p));
    json actions = json::array();
    for (const Action& a : block.actions) actions.push_back(action_json(a));
    return json{{"parameters", std::move(parameters)}, {"actions", std::move(actions)}, {"other", json(block.other)}};
}

} // namespace zendral_model::dynblock
