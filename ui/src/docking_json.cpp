/*
 * Turns docking layouts, workspaces and actions into JSON values and back. Writing descends from a
 * workspace or an action through to_json overloads that build the smaller values. Reading mirrors
 * it: a record is described as a table of Field entries whose lambdas fill local variables, and
 * read_record or read_fields runs that table over the input. Enums and variants go through
 * read_tag, which turns a name into its position in the name tables below. The first failure is
 * passed up as the error of a Result, and a public reader returns a value only once the whole of
 * it has been read.
 */
#include "zendral_ui/docking_json.hpp"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "zendral_base/json_error.hpp"
#include "zendral_base/overloaded.hpp"

namespace zendral_ui::docking {

namespace je = zendral_base::json_error;
using nlohmann::json;
using zendral_base::fail;
using zendral_base::Result;

namespace {

using Read = Result<void>;

// to_json indexes this table by the enum's value and read_name casts the position back, so the
// names must stand in enumerator order. Swapping two of them would still compile, but layouts
// stored earlier would then read back with those two zones exchanged.
const std::initializer_list<std::string_view> kZoneNames = {"Center", "Left", "Right", "Top",
                                                            "Bottom"};
const std::initializer_list<std::string_view> kAxisNames = {"Horizontal", "Vertical"};
// Positions are the values of SplitSize::Rule: to_json looks the name up by size.rule, and
// split_size_from_json casts the position back to the rule.
const std::initializer_list<std::string_view> kSizeNames = {"Ratio", "FixedFirst", "FixedSecond"};
// Tab has to stay at 0 and Split at 1: writing uses the index of the variant's alternative, and
// placement_from_json tests for position 1.
const std::initializer_list<std::string_view> kPlacementNames = {"Tab", "Split"};
// Used for reading only, where the position picks the case in read_node. The writer for nodes
// spells the same names as literals, so a changed name has to be changed in both places.
const std::initializer_list<std::string_view> kNodeNames = {"Split", "Tabs", "Stack"};
// The position is both the index of the alternative in Action's variant, used for writing, and the
// case number in action_from_json. A new action needs the same place in all three. ResizeStack, at
// 9, is taken by the default case there, so a name added after it would be read as ResizeStack
// until it has a case of its own.
const std::initializer_list<std::string_view> kActionNames = {
    "Move",   "Float",        "Close",       "Activate",     "Open",
    "OpenAt", "MoveFloating", "ResizeSplit", "SetStackOpen", "ResizeStack"};

// Deeper than any valid layout, shallow enough that reading recursively is safe.
constexpr std::size_t kMaxReadDepth = 128;

// The index is not checked; it must be below the number of names, which holds as long as a table
// covers its whole enum or variant.
std::string_view nth(std::initializer_list<std::string_view> names, std::size_t i) {
    return *(names.begin() + static_cast<std::ptrdiff_t>(i));
}

// --- Values ---

json f32_json(float v) {
    // JSON has no infinity or NaN, so these become null. Such a null does not read back as the
    // same number: read_f32 refuses it, and read_optional_f32 takes it for an absent value.
    if (!std::isfinite(v)) return nullptr;
    // Widening to double is exact, so a finite value comes back through to_f32 as the very same
    // float.
    return static_cast<double>(v);
}

json optional_f32_json(std::optional<float> v) {
    return v ? f32_json(*v) : json(nullptr);
}

json rect_json(const Rect& r) {
    return json::array({f32_json(r[0]), f32_json(r[1]), f32_json(r[2]), f32_json(r[3])});
}

json panels_json(const std::vector<Panel>& panels) {
    json out = json::array();
    for (Panel p : panels) out.push_back(panel_to_json(p));
    return out;
}

json optional_panel_json(std::optional<Panel> p) {
    return p ? panel_to_json(*p) : json(nullptr);
}

// The nearest 32-bit value; beyond the largest finite one (by more than half
// a step) the conversion gives an infinity, which validation refuses.
float to_f32(double d) {
    // Casting a finite double outside the range of float is undefined behaviour, so values past
    // FLT_MAX are settled by hand before the cast at the end.
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX)) {
        // FLT_MAX is 2^128 - 2^104 and the step there is 2^104, so the midpoint to the next step
        // is 2^128 - 2^103, about 3.40282357e38. For example 3.4028235e38 lies just above FLT_MAX
        // but below the midpoint and becomes FLT_MAX, while 1e39 becomes infinity. The midpoint
        // itself goes to infinity, as rounding to even would have it.
        const double halfway = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
        if (std::fabs(d) >= halfway) return d > 0 ? HUGE_VALF : -HUGE_VALF;
        return d > 0 ? FLT_MAX : -FLT_MAX;
    }
    return static_cast<float>(d);
}

// Integers are taken as well as fractions. The range is not judged here, so a huge number passes
// as an infinity.
Read read_f32(const json& v, float& out) {
    if (!v.is_number()) return fail(je::invalid_type(v, "f32"));
    out = to_f32(v.get<double>());
    return {};
}

// Null means absent. On failure the target keeps what it held, because the number is first read
// into a local.
Read read_optional_f32(const json& v, std::optional<float>& out) {
    if (v.is_null()) {
        out.reset();
        return {};
    }
    float f = 0.0f;
    if (Read r = read_f32(v, f); !r) return r;
    out = f;
    return {};
}

// A non-negative integer written without fraction or exponent.
Read read_index(const json& v, std::size_t& out) {
    // Must come before the signed test: is_number_integer also holds for unsigned values, and one
    // above the largest int64 would turn negative there.
    if (v.is_number_unsigned()) {
        out = static_cast<std::size_t>(v.get<std::uint64_t>());
        return {};
    }
    // Reached for integers stored as signed: negative ones, and those that code built from a
    // signed type. So 3 is accepted in either storage, -1 is an invalid value, and 3.0 is an
    // invalid type.
    if (v.is_number_integer()) {
        const std::int64_t i = v.get<std::int64_t>();
        if (i < 0) return fail(je::invalid_value(v, "usize"));
        out = static_cast<std::size_t>(i);
        return {};
    }
    return fail(je::invalid_type(v, "usize"));
}

Read read_bool(const json& v, bool& out) {
    if (!v.is_boolean()) return fail(je::invalid_type(v, "a boolean"));
    out = v.get<bool>();
    return {};
}

Read read_panel(const json& v, Panel& out) {
    auto p = panel_from_json(v);
    if (!p) return fail(p.error());
    out = *p;
    return {};
}

Read read_optional_panel(const json& v, std::optional<Panel>& out) {
    if (v.is_null()) {
        out.reset();
        return {};
    }
    Panel p{};
    if (Read r = read_panel(v, p); !r) return r;
    out = p;
    return {};
}

// read_one turns one element into a Result holding a T. Elements are gathered in a local vector
// and moved to the target at the end, so a bad element stops the read and leaves the target as it
// was. An empty array gives an empty list.
template <class T, class F>
Read read_list(const json& v, std::vector<T>& out, F&& read_one) {
    if (!v.is_array()) return fail(je::invalid_type(v, "a sequence"));
    std::vector<T> items;
    items.reserve(v.size());
    for (const json& item : v) {
        auto one = read_one(item);
        if (!one) return fail(one.error());
        items.push_back(std::move(*one));
    }
    out = std::move(items);
    return {};
}

Read read_panels(const json& v, std::vector<Panel>& out) {
    return read_list(v, out, [](const json& item) { return panel_from_json(item); });
}

// An array of exactly `count` elements; `expected` names the form.
Read check_length(const json& v, std::size_t count, std::string_view expected) {
    if (!v.is_array()) return fail(je::invalid_type(v, expected));
    if (v.size() < count) return fail(je::invalid_length(v.size(), expected));
    if (v.size() > count) return fail(je::invalid_length(v.size(), "fewer elements in array"));
    return {};
}

// Needs exactly four numbers. They are filled into a local first, so a bad third number does not
// leave the target half changed.
Read read_rect(const json& v, Rect& out) {
    if (Read r = check_length(v, 4, "an array of length 4"); !r) return r;
    Rect rect{};
    for (std::size_t i = 0; i < 4; ++i)
        if (Read r = read_f32(v[i], rect[i]); !r) return r;
    out = rect;
    return {};
}

// --- Records ---

// One field of a record: its key, how its value is read into the result, and
// whether its absence fails the read.
struct Field {
    // The key is a view and the read functions used here capture their targets by reference, so a
    // Field may be used only while the locals it was built over are alive.
    std::string_view key;
    std::function<Read(const json&)> read;
    // Looked at by read_fields only; the array form goes by the `least` argument of read_record
    // instead.
    bool required = true;
};

// The object form: keys in the value's (byte) order, unknown ones skipped;
// of the required fields that are absent, the first in declaration order is
// named.
Read read_fields(const json& object, std::span<const Field> fields) {
    // Absent fields are looked for only after the present ones have been read, so a bad value is
    // reported ahead of a missing key. With "size" malformed and "axis" missing, the error is
    // about "size".
    std::vector<bool> seen(fields.size(), false);
    for (auto it = object.begin(); it != object.end(); ++it) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].key != it.key()) continue;
            if (Read r = fields[i].read(it.value()); !r) return r;
            seen[i] = true;
        }
    }
    // An absent optional field is simply never read, so its target keeps the value the caller gave
    // it beforehand.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!seen[i] && fields[i].required) return fail(je::missing_field(fields[i].key));
    return {};
}

// A record given as an object, or as an array of its fields in declaration
// order of which the first `least` must be there.
Read read_record(const json& v, std::string_view name, std::span<const Field> fields,
                 std::size_t least) {
    // The two forms differ in what may be left out: an object may omit any field that is not
    // required, an array only fields from position `least` on. A StackEntry object may drop
    // "height", but its array needs all three elements, with null for no height.
    if (v.is_object()) return read_fields(v, fields);
    if (!v.is_array()) return fail(je::invalid_type(v, "struct " + std::string(name)));
    if (v.size() < least)
        return fail(je::invalid_length(v.size(), "struct " + std::string(name) + " with " +
                                                     std::to_string(fields.size()) + " elements"));
    if (v.size() > fields.size())
        return fail(je::invalid_length(v.size(), "fewer elements in array"));
    // Elements are matched by position, so the order of a Field table is part of the accepted
    // format. Reordering one would change the meaning of arrays already stored.
    for (std::size_t i = 0; i < v.size(); ++i)
        if (Read r = fields[i].read(v[i]); !r) return r;
    return {};
}

// --- Names and tagged unions ---

// A variant given by name: a string, or an object with one key, the name,
// holding the content (null when there is none).
struct Tagged {
    std::size_t index = 0;
    // Points into the value that was read, so it is good only while that value lives. A null
    // pointer means the variant was a bare string, which is not the same as content that is a JSON
    // null.
    const json* content = nullptr;
};

// For example {"FixedFirst": 240} read against the size names gives index 1 and content pointing
// at 240, while the string "Left" read against the zone names gives index 1 and no content. An
// empty object is refused like one with two keys.
Result<Tagged> read_tag(const json& v, std::initializer_list<std::string_view> names) {
    const std::string* name = nullptr;
    Tagged out;
    if (v.is_string()) {
        name = &v.get_ref<const std::string&>();
    } else if (v.is_object()) {
        if (v.size() != 1) return fail(je::invalid_value(v, "map with a single key"));
        // The iterator is a temporary, but the key and value it refers to belong to the object, so
        // both pointers outlive this line.
        name = &v.begin().key();
        out.content = &v.begin().value();
    } else {
        return fail(je::invalid_type(v, "string or map"));
    }
    std::size_t i = 0;
    for (std::string_view n : names) {
        if (n == *name) {
            out.index = i;
            return out;
        }
        ++i;
    }
    return fail(je::unknown_variant(*name, names));
}

// A name with no content, or with null.
template <class E>
Result<E> read_name(const json& v, std::initializer_list<std::string_view> names) {
    // Both "Left" and {"Left": null} are accepted; {"Left": 1} is not. The cast is valid only
    // because the table passed in lists the names in the order of E's enumerators.
    auto tag = read_tag(v, names);
    if (!tag) return fail(tag.error());
    if (tag->content != nullptr && !tag->content->is_null())
        return fail(je::invalid_type(*tag->content, "unit variant"));
    return static_cast<E>(tag->index);
}

// The content of a one-value variant, which must be given.
Result<const json*> newtype_content(const Tagged& tag) {
    // Only the bare string form is refused here. Content that is a JSON null passes, and is left
    // for the reader of the value to accept or refuse.
    if (tag.content == nullptr)
        return fail(std::string("invalid type: unit variant, expected newtype variant"));
    return tag.content;
}

// The content of a record variant, which must be an object.
Result<const json*> struct_content(const Tagged& tag) {
    if (tag.content == nullptr)
        return fail(std::string("invalid type: unit variant, expected struct variant"));
    // Variant contents have no array form, unlike the records that go through read_record.
    if (!tag.content->is_object()) return fail(je::invalid_type(*tag.content, "struct variant"));
    return tag.content;
}

// Declared ahead because read_node_into and read_node call each other for the children of a split.
Result<Node<Panel>> read_node(const json& v, std::size_t depth);

Read read_node_into(const json& v, std::size_t depth, std::optional<Node<Panel>>& out) {
    auto node = read_node(v, depth);
    if (!node) return fail(node.error());
    out = std::move(*node);
    return {};
}

Result<Node<Panel>> read_node(const json& v, std::size_t depth) {
    using N = Node<Panel>;
    // Checked before anything of the node is read, which bounds the recursion by the input's
    // depth. The root counts as 1, so 128 levels are read and a node on the 129th fails the whole
    // layout.
    if (depth > kMaxReadDepth) return fail(std::string(message_of(DockError::TooLarge)));
    auto tag = read_tag(v, kNodeNames);
    if (!tag) return fail(tag.error());
    auto content = struct_content(*tag);
    if (!content) return fail(content.error());
    const json& c = **content;
    switch (tag->index) {
    case 0: {
        SplitAxis axis{};
        SplitSize size;
        // Held as optionals because a child has no value until its field has been read.
        std::optional<N> first, second;
        const Field fields[] = {
            {"axis",
             [&](const json& f) -> Read {
                 auto a = axis_from_json(f);
                 if (!a) return fail(a.error());
                 axis = *a;
                 return {};
             }},
            {"size",
             [&](const json& f) -> Read {
                 auto s = split_size_from_json(f);
                 if (!s) return fail(s.error());
                 size = *s;
                 return {};
             }},
            {"first", [&](const json& f) { return read_node_into(f, depth + 1, first); }},
            {"second", [&](const json& f) { return read_node_into(f, depth + 1, second); }},
        };
        // Keys are visited in byte order, so the subtree under "first" is read before "second",
        // and "size" comes last, whatever the order of the table.
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        // Both children may be dereferenced: the fields are required, so read_fields has already
        // failed if either was absent.
        return N::split(axis, size, std::move(*first), std::move(*second));
    }
    case 1: {
        typename N::Tabs tabs;
        const Field fields[] = {
            {"panels", [&](const json& f) { return read_panels(f, tabs.panels); }},
            {"active", [&](const json& f) { return read_index(f, tabs.active); }},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return N{std::move(tabs)};
    }
    // Only index 2, Stack, arrives here, since read_tag gives no index beyond the table.
    default: {
        typename N::Stack stack;
        const Field fields[] = {
            {"entries",
             [&](const json& f) {
                 return read_list(f, stack.entries,
                                  [](const json& e) { return stack_entry_from_json(e); });
             }},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return N{std::move(stack)};
    }
    }
}

// Each item is a two-element array of a panel and its location, the form the workspace writer
// gives. The order is kept and repeated panels are not merged.
Read read_hidden(const json& v, std::vector<std::pair<Panel, Location<Panel>>>& out) {
    return read_list(v, out, [](const json& pair) -> Result<std::pair<Panel, Location<Panel>>> {
        if (Read r = check_length(pair, 2, "a tuple of size 2"); !r) return fail(r.error());
        auto panel = panel_from_json(pair[0]);
        if (!panel) return fail(panel.error());
        auto location = location_from_json(pair[1]);
        if (!location) return fail(location.error());
        return std::pair{*panel, std::move(*location)};
    });
}

// One boolean per step down the tree of splits, true standing for the second child. An empty array
// is a valid, empty path.
Read read_path(const json& v, std::vector<bool>& out) {
    if (!v.is_array()) return fail(je::invalid_type(v, "a sequence"));
    std::vector<bool> path;
    for (const json& step : v) {
        bool second = false;
        if (Read r = read_bool(step, second); !r) return r;
        path.push_back(second);
    }
    out = std::move(path);
    return {};
}

Read read_placement(const json& v, Placement<Panel>& out) {
    auto p = placement_from_json(v);
    if (!p) return fail(p.error());
    out = *p;
    return {};
}

Read read_split_size(const json& v, SplitSize& out) {
    auto s = split_size_from_json(v);
    if (!s) return fail(s.error());
    out = *s;
    return {};
}

// The two kinds have contents of different shape: a Tab gives an object, as in {"Tab": {"before":
// null}}, and a Split the bare zone name, as in {"Split": "Left"}. placement_from_json relies on
// the same difference.
json placement_content(const Placement<Panel>& placement) {
    if (const auto* tab = std::get_if<Placement<Panel>::Tab>(&placement.kind)) {
        json c = json::object();
        c["before"] = optional_panel_json(tab->before);
        return c;
    }
    return to_json(std::get<Placement<Panel>::Split>(placement.kind).zone);
}

// Builds the one-key object that read_tag takes apart.
json tagged(std::string_view name, json content) {
    json out = json::object();
    out[std::string(name)] = std::move(content);
    return out;
}

} // namespace

// --- Writing ---

json to_json(Zone zone) {
    return std::string(nth(kZoneNames, static_cast<std::size_t>(zone)));
}

json to_json(SplitAxis axis) {
    return std::string(nth(kAxisNames, static_cast<std::size_t>(axis)));
}

// A rule at position 0 with value 0.5 gives {"Ratio": 0.5}. A value that is not finite is written
// as null, which split_size_from_json will not accept.
json to_json(SplitSize size) {
    return tagged(nth(kSizeNames, static_cast<std::size_t>(size.rule)), f32_json(size.value));
}

json to_json(const Placement<Panel>& placement) {
    return tagged(nth(kPlacementNames, placement.kind.index()), placement_content(placement));
}

// An absent height is written as null rather than left out. The json type sorts its keys, so the
// order of the assignments does not affect the output here or in the other writers.
json to_json(const StackEntry<Panel>& entry) {
    json out = json::object();
    out["height"] = optional_f32_json(entry.height);
    out["open"] = entry.open;
    out["panel"] = panel_to_json(entry.panel);
    return out;
}

// Recurses through both children of a split, which must be set, as they are dereferenced
// unchecked. There is no depth limit on this side; a tree deeper than read_node accepts can be
// written but not read back.
json to_json(const Node<Panel>& node) {
    using N = Node<Panel>;
    json c = json::object();
    if (const auto* split = std::get_if<N::Split>(&node.kind)) {
        c["axis"] = to_json(split->axis);
        c["first"] = to_json(*split->first);
        c["second"] = to_json(*split->second);
        c["size"] = to_json(split->size);
        return tagged("Split", std::move(c));
    }
    if (const auto* tabs = std::get_if<N::Tabs>(&node.kind)) {
        c["active"] = tabs->active;
        c["panels"] = panels_json(tabs->panels);
        return tagged("Tabs", std::move(c));
    }
    // The last of the three alternatives; std::get throws if the node held anything but a Stack.
    json entries = json::array();
    for (const StackEntry<Panel>& e : std::get<N::Stack>(node.kind).entries)
        entries.push_back(to_json(e));
    c["entries"] = std::move(entries);
    return tagged("Stack", std::move(c));
}

json to_json(const Floating<Panel>& window) {
    json out = json::object();
    out["active"] = window.active;
    out["panels"] = panels_json(window.panels);
    out["rect"] = rect_json(window.rect);
    return out;
}

json to_json(const Layout<Panel>& layout) {
    json windows = json::array();
    for (const Floating<Panel>& w : layout.floating) windows.push_back(to_json(w));
    json out = json::object();
    out["floating"] = std::move(windows);
    // A layout without docked panels has no root; the null written for it reads back as an empty
    // root.
    out["root"] = layout.root ? to_json(*layout.root) : json(nullptr);
    return out;
}

json to_json(const Location<Panel>& location) {
    json out = json::object();
    out["anchor"] = optional_panel_json(location.anchor);
    out["floating"] = location.floating ? rect_json(*location.floating) : json(nullptr);
    out["placement"] = to_json(location.placement);
    out["sibling"] = panels_json(location.sibling);
    out["size"] = location.size ? to_json(*location.size) : json(nullptr);
    // Stored as a pair of open flag and height, such as [true, null] or [false, 120.0], and not as
    // an object with keys. location_from_json reads the two by position.
    out["stack"] =
        location.stack
            ? json::array({location.stack->open, optional_f32_json(location.stack->height)})
            : json(nullptr);
    return out;
}

json to_json(const Action<Panel>& action) {
    using A = Action<Panel>;
    json c = json::object();
    // The visitor fills only the content; the name is looked up from the variant's index
    // afterwards. An alternative without a handler here fails to compile, but one listed in a
    // different order than kActionNames does not, and would be written under another action's
    // name.
    std::visit(zendral_base::Overloaded{
                   [&](const A::Move& m) {
                       c["anchor"] = panel_to_json(m.anchor);
                       c["panel"] = panel_to_json(m.panel);
                       c["placement"] = to_json(m.placement);
                   },
                   [&](const A::Float& f) {
                       c["panel"] = panel_to_json(f.panel);
                       c["rect"] = rect_json(f.rect);
                   },
                   [&](const A::Close& x) { c["panel"] = panel_to_json(x.panel); },
                   [&](const A::Activate& x) { c["panel"] = panel_to_json(x.panel); },
                   [&](const A::Open& o) {
                       c["anchor"] = optional_panel_json(o.anchor);
                       c["panel"] = panel_to_json(o.panel);
                   },
                   [&](const A::OpenAt& o) {
                       c["anchor"] = panel_to_json(o.anchor);
                       c["panel"] = panel_to_json(o.panel);
                       c["placement"] = to_json(o.placement);
                   },
                   [&](const A::MoveFloating& f) {
                       c["panel"] = panel_to_json(f.panel);
                       c["rect"] = rect_json(f.rect);
                   },
                   [&](const A::ResizeSplit& r) {
                       json path = json::array();
                       for (const bool second : r.path) path.push_back(second);
                       c["path"] = std::move(path);
                       c["size"] = to_json(r.size);
                   },
                   [&](const A::SetStackOpen& x) {
                       c["open"] = x.open;
                       c["panel"] = panel_to_json(x.panel);
                   },
                   [&](const A::ResizeStack& x) {
                       c["height"] = optional_f32_json(x.height);
                       c["panel"] = panel_to_json(x.panel);
                   },
               },
               action.kind);
    return tagged(nth(kActionNames, action.kind.index()), std::move(c));
}

json to_json(const Workspace& workspace) {
    json hidden = json::array();
    for (const auto& [panel, location] : workspace.hidden)
        hidden.push_back(json::array({panel_to_json(panel), to_json(location)}));
    json out = json::object();
    out["hidden"] = std::move(hidden);
    out["layout"] = to_json(workspace.layout);
    return out;
}

// --- Reading ---

Result<Zone> zone_from_json(const json& value) {
    return read_name<Zone>(value, kZoneNames);
}

Result<SplitAxis> axis_from_json(const json& value) {
    return read_name<SplitAxis>(value, kAxisNames);
}

Result<std::vector<bool>> path_from_json(const json& value) {
    std::vector<bool> path;
    if (Read r = read_path(value, path); !r) return fail(r.error());
    return path;
}

Result<SplitSize> split_size_from_json(const json& value) {
    auto tag = read_tag(value, kSizeNames);
    if (!tag) return fail(tag.error());
    auto content = newtype_content(*tag);
    if (!content) return fail(content.error());
    // The number is taken as it comes: a negative or infinite size is not refused at this point.
    SplitSize size{static_cast<SplitSize::Rule>(tag->index), 0.0f};
    if (Read r = read_f32(**content, size.value); !r) return fail(r.error());
    return size;
}

Result<Placement<Panel>> placement_from_json(const json& value) {
    auto tag = read_tag(value, kPlacementNames);
    if (!tag) return fail(tag.error());
    // Split carries its zone directly, so its content need not be an object; Tab goes on to the
    // object form below.
    if (tag->index == 1) {
        auto content = newtype_content(*tag);
        if (!content) return fail(content.error());
        auto zone = zone_from_json(**content);
        if (!zone) return fail(zone.error());
        return Placement<Panel>::split(*zone);
    }
    auto content = struct_content(*tag);
    if (!content) return fail(content.error());
    Placement<Panel>::Tab tab;
    // With "before" left out or null the value stays empty, so {"Tab": {}} is valid, while the
    // bare string "Tab" is refused for lack of content.
    const Field fields[] = {
        {"before", [&](const json& f) { return read_optional_panel(f, tab.before); }, false},
    };
    if (Read r = read_fields(**content, fields); !r) return fail(r.error());
    return Placement<Panel>{tab};
}

Result<StackEntry<Panel>> stack_entry_from_json(const json& value) {
    // Panel and open are only starting values: they are required in the object form and within the
    // first three in the array form, so neither survives a successful read.
    StackEntry<Panel> entry{Panel::Canvas, true, std::nullopt};
    const Field fields[] = {
        {"panel", [&](const json& f) { return read_panel(f, entry.panel); }},
        {"open", [&](const json& f) { return read_bool(f, entry.open); }},
        {"height", [&](const json& f) { return read_optional_f32(f, entry.height); }, false},
    };
    if (Read r = read_record(value, "StackEntry", fields, 3); !r) return fail(r.error());
    return entry;
}

Result<Node<Panel>> node_from_json(const json& value) {
    // The root counts as depth 1, the same start layout_from_json uses, so both accept trees of
    // equal depth.
    return read_node(value, 1);
}

Result<Floating<Panel>> floating_from_json(const json& value) {
    Floating<Panel> window;
    const Field fields[] = {
        {"panels", [&](const json& f) { return read_panels(f, window.panels); }},
        {"active", [&](const json& f) { return read_index(f, window.active); }},
        {"rect", [&](const json& f) { return read_rect(f, window.rect); }},
    };
    if (Read r = read_record(value, "Floating", fields, 3); !r) return fail(r.error());
    return window;
}

Result<Layout<Panel>> layout_from_json(const json& value) {
    Layout<Panel> layout;
    const Field fields[] = {
        {"root",
         [&](const json& f) -> Read {
             // Null and a missing "root" in the object form both mean no docked tree. "floating"
             // has to be given even when it is empty, so the smallest object is {"floating": []}.
             if (f.is_null()) {
                 layout.root.reset();
                 return {};
             }
             return read_node_into(f, 1, layout.root);
         },
         false},
        {"floating",
         [&](const json& f) {
             return read_list(f, layout.floating,
                              [](const json& w) { return floating_from_json(w); });
         }},
    };
    if (Read r = read_record(value, "Layout", fields, 2); !r) return fail(r.error());
    return layout;
}

Result<Location<Panel>> location_from_json(const json& value) {
    Location<Panel> location;
    // In the object form only "placement" is required.
    const Field fields[] = {
        {"floating",
         [&](const json& f) -> Read {
             if (f.is_null()) {
                 location.floating.reset();
                 return {};
             }
             Rect r{};
             if (Read read = read_rect(f, r); !read) return read;
             location.floating = r;
             return {};
         },
         false},
        {"anchor", [&](const json& f) { return read_optional_panel(f, location.anchor); }, false},
        {"placement", [&](const json& f) { return read_placement(f, location.placement); }},
        {"size",
         [&](const json& f) -> Read {
             if (f.is_null()) {
                 location.size.reset();
                 return {};
             }
             SplitSize s;
             if (Read r = read_split_size(f, s); !r) return r;
             location.size = s;
             return {};
         },
         false},
        {"stack",
         [&](const json& f) -> Read {
             if (f.is_null()) {
                 location.stack.reset();
                 return {};
             }
             // The open flag and the height must both be present; a height of null means none. The
             // pair is read into a local, so the location gets either the whole of it or nothing.
             if (Read r = check_length(f, 2, "a tuple of size 2"); !r) return r;
             Location<Panel>::Stack stack;
             if (Read r = read_bool(f[0], stack.open); !r) return r;
             if (Read r = read_optional_f32(f[1], stack.height); !r) return r;
             location.stack = stack;
             return {};
         },
         false},
        {"sibling", [&](const json& f) { return read_panels(f, location.sibling); }, false},
    };
    // Five of the six fields are demanded in the array form, so only "sibling", the last, may be
    // left off, and it then stays empty.
    if (Read r = read_record(value, "Location", fields, 5); !r) return fail(r.error());
    return location;
}

Result<Workspace> workspace_from_json(const json& value) {
    // Starting from the defaults is what gives absent parts their meaning: {} and [] both yield
    // the default workspace, and an object with only "layout" keeps the default hidden list.
    Workspace ws = Workspace::defaults();
    const Field fields[] = {
        {"layout",
         [&](const json& f) -> Read {
             auto layout = layout_from_json(f);
             if (!layout) return fail(layout.error());
             ws.layout = std::move(*layout);
             return {};
         },
         false},
        {"hidden", [&](const json& f) { return read_hidden(f, ws.hidden); }, false},
    };
    if (Read r = read_record(value, "Workspace", fields, 0); !r) return fail(r.error());
    return ws;
}

Result<Action<Panel>> action_from_json(const json& value) {
    using A = Action<Panel>;
    auto tag = read_tag(value, kActionNames);
    if (!tag) return fail(tag.error());
    auto content = struct_content(*tag);
    if (!content) return fail(content.error());
    const json& c = **content;
    // Builds the "panel" field shared by most of the actions. The reference is captured, so the
    // panel passed in must outlive the table it goes into.
    auto panel = [](Panel& out) {
        return Field{"panel", [&out](const json& f) { return read_panel(f, out); }};
    };
    // A placeholder for panels not read yet. Required fields overwrite it before an action is
    // returned.
    const Panel none = Panel::Canvas;
    switch (tag->index) {
    case 0: {
        A::Move m{none, none, {}};
        const Field fields[] = {
            panel(m.panel),
            {"anchor", [&](const json& f) { return read_panel(f, m.anchor); }},
            {"placement", [&](const json& f) { return read_placement(f, m.placement); }},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{m};
    }
    // Float and MoveFloating have the same content, a panel and a rectangle, so they share the
    // reading and are told apart again by the index.
    case 1:
    case 6: {
        Panel p = none;
        Rect rect{};
        const Field fields[] = {
            panel(p),
            {"rect", [&](const json& f) { return read_rect(f, rect); }},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        if (tag->index == 1) return A{A::Float{p, rect}};
        return A{A::MoveFloating{p, rect}};
    }
    case 2: {
        A::Close x{none};
        const Field fields[] = {panel(x.panel)};
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{x};
    }
    case 3: {
        A::Activate x{none};
        const Field fields[] = {panel(x.panel)};
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{x};
    }
    // The anchor may be absent or null here, whereas OpenAt below requires one along with a
    // placement.
    case 4: {
        A::Open o{none, std::nullopt};
        const Field fields[] = {
            panel(o.panel),
            {"anchor", [&](const json& f) { return read_optional_panel(f, o.anchor); }, false},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{o};
    }
    case 5: {
        A::OpenAt o{none, none, {}};
        const Field fields[] = {
            panel(o.panel),
            {"anchor", [&](const json& f) { return read_panel(f, o.anchor); }},
            {"placement", [&](const json& f) { return read_placement(f, o.placement); }},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{o};
    }
    case 7: {
        A::ResizeSplit x;
        const Field fields[] = {
            {"path", [&](const json& f) { return read_path(f, x.path); }},
            {"size", [&](const json& f) { return read_split_size(f, x.size); }},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{std::move(x)};
    }
    case 8: {
        A::SetStackOpen x{none, true};
        const Field fields[] = {
            panel(x.panel),
            {"open", [&](const json& f) { return read_bool(f, x.open); }},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{x};
    }
    // Index 9, ResizeStack. A missing height and a null one are the same: the action carries no
    // height.
    default: {
        A::ResizeStack x{none, std::nullopt};
        const Field fields[] = {
            panel(x.panel),
            {"height", [&](const json& f) { return read_optional_f32(f, x.height); }, false},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{x};
    }
    }
}

} // namespace zendral_ui::docking
