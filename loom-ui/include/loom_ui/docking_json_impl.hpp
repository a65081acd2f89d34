// The definitions of the JSON form's templates (docking_json.hpp), for the
// code that settles on a panel type; with them, the reading helpers that
// forms built on the docking model's (a workspace that keeps hidden panels
// beside its layout, say) read their own records with. It brings in the
// whole JSON library.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "loom_ui/docking_json.hpp"
#include "loom_ui/docking_model.hpp"
#include "zendral_base/json_error.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/result.hpp"

namespace loom_ui::docking {

namespace json_detail {

using Read = zendral_base::Result<void>;

// Deeper than any valid layout, shallow enough that reading recursively is safe.
inline constexpr std::size_t kMaxReadDepth = 128;

// --- Values ---

nlohmann::json f32_json(float v);
nlohmann::json optional_f32_json(std::optional<float> v);
nlohmann::json rect_json(const Rect& r);

Read read_f32(const nlohmann::json& v, float& out);
Read read_optional_f32(const nlohmann::json& v, std::optional<float>& out);
// A non-negative integer written without fraction or exponent.
Read read_index(const nlohmann::json& v, std::size_t& out);
Read read_bool(const nlohmann::json& v, bool& out);
// An array of exactly `count` elements; `expected` names the form.
Read check_length(const nlohmann::json& v, std::size_t count, std::string_view expected);
Read read_rect(const nlohmann::json& v, Rect& out);
Read read_path(const nlohmann::json& v, std::vector<bool>& out);
Read read_split_size(const nlohmann::json& v, SplitSize& out);

template <class T, class F>
Read read_list(const nlohmann::json& v, std::vector<T>& out, F&& read_one);

// --- Records ---

// One field of a record: its key, how its value is read into the result, and
// whether its absence fails the read.
struct Field {
    // A view, not a copy, so the text must outlive the field. The keys given in this header are
    // string literals, which live for the whole program.
    std::string_view key;
    // The closures given here capture the reader's local variables by reference and write the
    // result straight into them. A field list must therefore be used up before those locals go out
    // of scope.
    std::function<Read(const nlohmann::json&)> read;
    // When a field with `false` is absent, its closure does not run and the target keeps the value
    // it was declared with. Each reader therefore has to start its optional targets at the value
    // that absence should mean.
    bool required = true;
};

// The object form: keys in the value's (byte) order, unknown ones skipped;
// of the required fields that are absent, the first in declaration order is
// named.
Read read_fields(const nlohmann::json& object, std::span<const Field> fields);
// A record given as an object, or as an array of its fields in declaration
// order of which the first `least` must be there.
Read read_record(const nlohmann::json& v, std::string_view name, std::span<const Field> fields,
                 std::size_t least);

// --- Tagged unions ---

enum class Union { Placement, Node, Action };

// The name of a variant of the union, by its index in declaration order.
std::string_view variant_name(Union which, std::size_t index);

// A variant given by name: a string, or an object with one key, the name,
// holding the content (null when there is none).
struct Tagged {
    // The position of the alternative in the model's std::variant `kind`. For a node 0 is Split, 1
    // is Tabs and 2 is Stack. The switches in the readers use these numbers as literals, so
    // reordering a variant means changing them and the names together.
    std::size_t index = 0;
    // Not owned. The readers here use it while the JSON value they were passed is still in scope,
    // and keep no copy of it beyond the call.
    const nlohmann::json* content = nullptr;
};

zendral_base::Result<Tagged> read_tag(const nlohmann::json& v, Union which);
// The content of a one-value variant, which must be given.
zendral_base::Result<const nlohmann::json*> newtype_content(const Tagged& tag);
// The content of a record variant, which must be an object.
zendral_base::Result<const nlohmann::json*> struct_content(const Tagged& tag);
nlohmann::json tagged(std::string_view name, nlohmann::json content);

// --- Panels ---

template <class P>
nlohmann::json panels_json(const std::vector<P>& panels) {
    // Starts as an explicit array because a default-constructed json is null: an empty group must
    // come out as [] for read_list, which refuses anything that is not an array.
    nlohmann::json out = nlohmann::json::array();
    for (const P& p : panels) out.push_back(PanelJson<P>::write(p));
    return out;
}

// None is written as null, which read_optional_panel turns back into none.
template <class P>
nlohmann::json optional_panel_json(const std::optional<P>& p) {
    return p ? PanelJson<P>::write(*p) : nlohmann::json(nullptr);
}

// Adapts PanelJson's read, which returns the panel in its result, to the form a Field needs: write
// to `out`, return success or the error. On failure `out` is left as it was.
template <class P>
Read read_panel(const nlohmann::json& v, P& out) {
    auto p = PanelJson<P>::read(v);
    if (!p) return zendral_base::fail(p.error());
    out = std::move(*p);
    return {};
}

template <class P>
Read read_optional_panel(const nlohmann::json& v, std::optional<P>& out) {
    if (v.is_null()) {
        // An explicit null clears whatever `out` held, whereas an absent key never gets here and
        // leaves it alone.
        out.reset();
        return {};
    }
    // Reads into a temporary so that a failed read does not leave a default panel in `out`. This
    // is one of the places that need P to be default-constructible.
    P p{};
    if (Read r = read_panel(v, p); !r) return r;
    out = std::move(p);
    return {};
}

// Converts an array item by item with `read_one`, which returns a result holding a T. The first
// item that fails ends the read with its error, without adding the item's position. An empty array
// gives an empty list.
template <class T, class F>
Read read_list(const nlohmann::json& v, std::vector<T>& out, F&& read_one) {
    if (!v.is_array())
        return zendral_base::fail(zendral_base::json_error::invalid_type(v, "a sequence"));
    // Items are gathered apart from `out` and moved over at the end, so a failure at the third of
    // five items leaves the old list whole rather than two new ones.
    std::vector<T> items;
    items.reserve(v.size());
    for (const nlohmann::json& item : v) {
        auto one = read_one(item);
        if (!one) return zendral_base::fail(one.error());
        items.push_back(std::move(*one));
    }
    out = std::move(items);
    return {};
}

template <class P>
Read read_panels(const nlohmann::json& v, std::vector<P>& out) {
    return read_list(v, out, [](const nlohmann::json& item) { return PanelJson<P>::read(item); });
}

// Declared ahead of its definition because read_node_into and read_node call each other, once per
// level of the tree.
template <class P>
zendral_base::Result<Node<P>> read_node(const nlohmann::json& v, std::size_t depth);

// The target is an optional because a Node cannot be default-constructed: its first alternative,
// Split, holds two Boxed children, and Boxed has no empty state. Callers declare an empty optional
// and have it filled here.
template <class P>
Read read_node_into(const nlohmann::json& v, std::size_t depth, std::optional<Node<P>>& out) {
    auto node = read_node<P>(v, depth);
    if (!node) return zendral_base::fail(node.error());
    out = std::move(*node);
    return {};
}

// Reads one node and, for a split, its children through read_node_into with the depth raised by
// one. `depth` is that of the node being read, with the root at 1, the same count that kMaxDepth
// uses.
template <class P>
zendral_base::Result<Node<P>> read_node(const nlohmann::json& v, std::size_t depth) {
    using nlohmann::json;
    using zendral_base::fail;
    using N = Node<P>;
    // Tested before the value is looked at, so the recursion ends however deep the input nests: a
    // node at depth 128 is read, one at 129 is refused. The model's own limit of 64 is not applied
    // here, so a tree 100 deep reads and is then for Layout::validate to judge.
    if (depth > kMaxReadDepth) return fail(std::string(message_of(DockError::TooLarge)));
    auto tag = read_tag(v, Union::Node);
    if (!tag) return fail(tag.error());
    auto content = struct_content(*tag);
    if (!content) return fail(content.error());
    // The first star opens the result, the second follows the pointer inside it. A reference
    // avoids copying the whole subtree at every level.
    const json& c = **content;
    switch (tag->index) {
    case 0: {
        // These starting values do not reach the result, since the fields below are all required.
        SplitAxis axis{};
        SplitSize size;
        std::optional<N> first, second;
        const Field fields[] = {
            {"axis",
             [&](const json& f) -> Read {
                 // The value readers of the public form return their value in the result, so it is
                 // unpacked here and stored in the local.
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
            {"first", [&](const json& f) { return read_node_into<P>(f, depth + 1, first); }},
            {"second", [&](const json& f) { return read_node_into<P>(f, depth + 1, second); }},
        };
        // Keys are visited in byte order, not in the order declared above: axis, first, second,
        // size. If both `size` and `first` are bad, the error reported is the one from `first`.
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        // Both optionals hold a node by now, because an absent required field has already failed
        // the read. Making either field optional would make these dereferences undefined
        // behaviour.
        return N::split(axis, size, std::move(*first), std::move(*second));
    }
    case 1: {
        // Nothing here compares `active` with the number of panels, so two panels with an active
        // index of 5 read without error. That rule belongs to Layout::validate.
        typename N::Tabs tabs;
        const Field fields[] = {
            {"panels", [&](const json& f) { return read_panels(f, tabs.panels); }},
            {"active", [&](const json& f) { return read_index(f, tabs.active); }},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return N{std::move(tabs)};
    }
    // Index 2, Stack. Writing it as the default lets every path of the function return a value,
    // but a fourth kind of node would also land here unless it gets its own case.
    default: {
        typename N::Stack stack;
        const Field fields[] = {
            {"entries",
             [&](const json& f) {
                 return read_list(f, stack.entries,
                                  [](const json& e) { return stack_entry_from_json<P>(e); });
             }},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return N{std::move(stack)};
    }
    }
}

template <class P>
Read read_placement(const nlohmann::json& v, Placement<P>& out) {
    auto p = placement_from_json<P>(v);
    if (!p) return zendral_base::fail(p.error());
    out = std::move(*p);
    return {};
}

// The two kinds have different shapes. Tab gives an object with the key `before`, while Split
// gives the bare zone value with no object around it. placement_from_json follows the same
// division.
template <class P>
nlohmann::json placement_content(const Placement<P>& placement) {
    if (const auto* tab = std::get_if<typename Placement<P>::Tab>(&placement.kind)) {
        nlohmann::json c = nlohmann::json::object();
        c["before"] = optional_panel_json(tab->before);
        return c;
    }
    return to_json(std::get<typename Placement<P>::Split>(placement.kind).zone);
}

} // namespace json_detail

// --- Writing ---

template <class P>
nlohmann::json to_json(const Placement<P>& placement) {
    using namespace json_detail;
    // The name comes from the variant's index, so the order of the alternatives in Placement::kind
    // must agree with the order variant_name uses.
    return tagged(variant_name(Union::Placement, placement.kind.index()),
                  placement_content(placement));
}

template <class P>
nlohmann::json to_json(const StackEntry<P>& entry) {
    using namespace json_detail;
    nlohmann::json out = nlohmann::json::object();
    // The key is written even when there is no height, though the object form also reads without
    // it.
    out["height"] = optional_f32_json(entry.height);
    out["open"] = entry.open;
    out["panel"] = PanelJson<P>::write(entry.panel);
    return out;
}

template <class P>
nlohmann::json to_json(const Node<P>& node) {
    using namespace json_detail;
    using json = nlohmann::json;
    using N = Node<P>;
    json c = json::object();
    if (const auto* split = std::get_if<typename N::Split>(&node.kind)) {
        c["axis"] = to_json(split->axis);
        // Each child is written by a recursive call to this same function, so the stack used grows
        // with the depth of the tree.
        c["first"] = to_json(*split->first);
        c["second"] = to_json(*split->second);
        c["size"] = to_json(split->size);
        // The three names are spelled out here instead of coming from variant_name, so they must
        // stay the same as those read_tag accepts for Union::Node.
        return tagged("Split", std::move(c));
    }
    if (const auto* tabs = std::get_if<typename N::Tabs>(&node.kind)) {
        c["active"] = tabs->active;
        c["panels"] = panels_json(tabs->panels);
        return tagged("Tabs", std::move(c));
    }
    json entries = json::array();
    // With Split and Tabs ruled out above, Stack is the alternative left. std::get would throw on
    // another one, so a new kind of node needs its own branch before this line.
    for (const StackEntry<P>& e : std::get<typename N::Stack>(node.kind).entries)
        entries.push_back(to_json(e));
    c["entries"] = std::move(entries);
    return tagged("Stack", std::move(c));
}

template <class P>
nlohmann::json to_json(const Floating<P>& window) {
    using namespace json_detail;
    nlohmann::json out = nlohmann::json::object();
    out["active"] = window.active;
    out["panels"] = panels_json(window.panels);
    out["rect"] = rect_json(window.rect);
    return out;
}

template <class P>
nlohmann::json to_json(const Layout<P>& layout) {
    using json = nlohmann::json;
    json windows = json::array();
    for (const Floating<P>& w : layout.floating) windows.push_back(to_json(w));
    json out = json::object();
    out["floating"] = std::move(windows);
    // An empty layout gives an explicit null here, and the reader treats a null root and an absent
    // one alike.
    out["root"] = layout.root ? to_json(*layout.root) : json(nullptr);
    return out;
}

template <class P>
nlohmann::json to_json(const Location<P>& location) {
    using namespace json_detail;
    using json = nlohmann::json;
    json out = json::object();
    out["anchor"] = optional_panel_json(location.anchor);
    out["floating"] = location.floating ? rect_json(*location.floating) : json(nullptr);
    out["placement"] = to_json(location.placement);
    out["sibling"] = panels_json(location.sibling);
    out["size"] = location.size ? to_json(*location.size) : json(nullptr);
    // Written as a pair without keys: an entry that was open with height 120 becomes an array of
    // true and 120. The reader takes the two by position, so their order is part of the format.
    out["stack"] =
        location.stack
            ? json::array({location.stack->open, optional_f32_json(location.stack->height)})
            : json(nullptr);
    return out;
}

template <class P>
nlohmann::json to_json(const Action<P>& action) {
    using namespace json_detail;
    using A = Action<P>;
    const auto panel = [](const P& p) { return PanelJson<P>::write(p); };
    nlohmann::json c = nlohmann::json::object();
    // There is no catch-all handler, so adding an alternative to Action stops this from compiling
    // until its content is written too. The reader gives no such help: its switch has a default.
    std::visit(zendral_base::Overloaded{
                   [&](const typename A::Move& m) {
                       c["anchor"] = panel(m.anchor);
                       c["panel"] = panel(m.panel);
                       c["placement"] = to_json(m.placement);
                   },
                   [&](const typename A::Float& f) {
                       c["panel"] = panel(f.panel);
                       c["rect"] = rect_json(f.rect);
                   },
                   [&](const typename A::Close& x) { c["panel"] = panel(x.panel); },
                   [&](const typename A::Activate& x) { c["panel"] = panel(x.panel); },
                   [&](const typename A::Open& o) {
                       c["anchor"] = optional_panel_json(o.anchor);
                       c["panel"] = panel(o.panel);
                   },
                   [&](const typename A::OpenAt& o) {
                       c["anchor"] = panel(o.anchor);
                       c["panel"] = panel(o.panel);
                       c["placement"] = to_json(o.placement);
                   },
                   [&](const typename A::MoveFloating& f) {
                       c["panel"] = panel(f.panel);
                       c["rect"] = rect_json(f.rect);
                   },
                   [&](const typename A::ResizeSplit& r) {
                       nlohmann::json path = nlohmann::json::array();
                       // Iterating a vector of bool yields proxy objects; naming the type bool
                       // turns each into a plain value before it goes into the JSON. The path
                       // {false, true} gives [false, true]: the root's first child, then that
                       // child's second.
                       for (const bool second : r.path) path.push_back(second);
                       c["path"] = std::move(path);
                       c["size"] = to_json(r.size);
                   },
                   [&](const typename A::SetStackOpen& x) {
                       c["open"] = x.open;
                       c["panel"] = panel(x.panel);
                   },
                   [&](const typename A::ResizeStack& x) {
                       c["height"] = optional_f32_json(x.height);
                       c["panel"] = panel(x.panel);
                   },
               },
               action.kind);
    return tagged(variant_name(Union::Action, action.kind.index()), std::move(c));
}

// --- Reading ---

template <class P>
zendral_base::Result<Placement<P>> placement_from_json(const nlohmann::json& value) {
    using namespace json_detail;
    using zendral_base::fail;
    auto tag = read_tag(value, Union::Placement);
    if (!tag) return fail(tag.error());
    // Index 1 is Split, whose content is a single zone value and so goes through newtype_content.
    // Index 0, Tab, carries on below with an object.
    if (tag->index == 1) {
        auto content = newtype_content(*tag);
        if (!content) return fail(content.error());
        auto zone = zone_from_json(**content);
        if (!zone) return fail(zone.error());
        return Placement<P>::split(*zone);
    }
    auto content = struct_content(*tag);
    if (!content) return fail(content.error());
    // `before` starts as none and its field is optional, so an empty object reads as a tab
    // placement at the end of the group.
    typename Placement<P>::Tab tab;
    const Field fields[] = {
        {"before", [&](const nlohmann::json& f) { return read_optional_panel(f, tab.before); },
         false},
    };
    if (Read r = read_fields(**content, fields); !r) return fail(r.error());
    return Placement<P>{tab};
}

template <class P>
zendral_base::Result<StackEntry<P>> stack_entry_from_json(const nlohmann::json& value) {
    using namespace json_detail;
    using nlohmann::json;
    StackEntry<P> entry{P{}, true, std::nullopt};
    const Field fields[] = {
        {"panel", [&](const json& f) { return read_panel(f, entry.panel); }},
        {"open", [&](const json& f) { return read_bool(f, entry.open); }},
        {"height", [&](const json& f) { return read_optional_f32(f, entry.height); }, false},
    };
    // In the array form all three elements must be given, the height included, while an object may
    // leave the height out.
    if (Read r = read_record(value, "StackEntry", fields, 3); !r)
        return zendral_base::fail(r.error());
    return entry;
}

template <class P>
zendral_base::Result<Node<P>> node_from_json(const nlohmann::json& value) {
    // The root counts as depth 1, so a lone node and a layout's root have the same depth limit.
    return json_detail::read_node<P>(value, 1);
}

template <class P>
zendral_base::Result<Floating<P>> floating_from_json(const nlohmann::json& value) {
    using namespace json_detail;
    using nlohmann::json;
    // The reading order in an array is the order of this list, not that of the keys: panels,
    // active, rect.
    Floating<P> window;
    const Field fields[] = {
        {"panels", [&](const json& f) { return read_panels(f, window.panels); }},
        {"active", [&](const json& f) { return read_index(f, window.active); }},
        {"rect", [&](const json& f) { return read_rect(f, window.rect); }},
    };
    if (Read r = read_record(value, "Floating", fields, 3); !r)
        return zendral_base::fail(r.error());
    return window;
}

template <class P>
zendral_base::Result<Layout<P>> layout_from_json(const nlohmann::json& value) {
    using namespace json_detail;
    using nlohmann::json;
    // Only the form is read. Duplicate panels, sizes out of range and too many windows are matters
    // for Layout::validate, which a caller has to run on the result itself.
    Layout<P> layout;
    const Field fields[] = {
        {"root",
         [&](const json& f) -> Read {
             if (f.is_null()) {
                 layout.root.reset();
                 return {};
             }
             return read_node_into<P>(f, 1, layout.root);
         },
         false},
        {"floating",
         [&](const json& f) {
             return read_list(f, layout.floating,
                              [](const json& w) { return floating_from_json<P>(w); });
         }},
    };
    // An object may omit `root` and then has nothing docked, but an array must give both elements
    // because `least` is 2.
    if (Read r = read_record(value, "Layout", fields, 2); !r) return zendral_base::fail(r.error());
    return layout;
}

template <class P>
zendral_base::Result<Location<P>> location_from_json(const nlohmann::json& value) {
    using namespace json_detail;
    using nlohmann::json;
    // In an object `placement` is the one required field. The others default to none, or to an
    // empty list for `sibling`.
    Location<P> location;
    const Field fields[] = {
        {"floating",
         [&](const json& f) -> Read {
             if (f.is_null()) {
                 location.floating.reset();
                 return {};
             }
             // Read into a local first, so the optional gets a rectangle only once the whole of it
             // has been accepted.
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
             // Must come before f[0] and f[1]: indexing a constant JSON array past its end is
             // undefined behaviour, not an error that could be returned.
             if (Read r = check_length(f, 2, "a tuple of size 2"); !r) return r;
             typename Location<P>::Stack stack;
             if (Read r = read_bool(f[0], stack.open); !r) return r;
             if (Read r = read_optional_f32(f[1], stack.height); !r) return r;
             location.stack = stack;
             return {};
         },
         false},
        {"sibling", [&](const json& f) { return read_panels(f, location.sibling); }, false},
    };
    // Five of the six fields must be there in the array form, so the last, `sibling`, is the one
    // that can be left off. A new field has to go after it to keep the positions of existing
    // arrays.
    if (Read r = read_record(value, "Location", fields, 5); !r)
        return zendral_base::fail(r.error());
    return location;
}

template <class P>
zendral_base::Result<Action<P>> action_from_json(const nlohmann::json& value) {
    using namespace json_detail;
    using nlohmann::json;
    using zendral_base::fail;
    using A = Action<P>;
    auto tag = read_tag(value, Union::Action);
    if (!tag) return fail(tag.error());
    auto content = struct_content(*tag);
    if (!content) return fail(content.error());
    const json& c = **content;
    // Builds the `panel` field that most actions share, required by default. It captures the
    // caller's variable by reference, so `out` must be a local of the case that outlives its field
    // list.
    auto panel = [](P& out) {
        return Field{"panel", [&out](const json& f) { return read_panel(f, out); }};
    };
    // A default panel, not an empty optional. It fills the P members until the required fields
    // replace them, and an action that fails to read is never returned with it.
    const P none{};
    // The cases follow the order of Action::kind, from Move at 0 to ResizeStack at 9. Inserting an
    // alternative in the middle shifts the numbers after it, and the compiler does not notice.
    switch (tag->index) {
    case 0: {
        typename A::Move m{none, none, {}};
        const Field fields[] = {
            panel(m.panel),
            {"anchor", [&](const json& f) { return read_panel(f, m.anchor); }},
            {"placement", [&](const json& f) { return read_placement(f, m.placement); }},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{m};
    }
    case 1:
    // Float and MoveFloating have the same two fields, so they are read together and the index
    // picks the type afterwards.
    case 6: {
        P p = none;
        Rect rect{};
        const Field fields[] = {
            panel(p),
            {"rect", [&](const json& f) { return read_rect(f, rect); }},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        if (tag->index == 1) return A{typename A::Float{p, rect}};
        return A{typename A::MoveFloating{p, rect}};
    }
    case 2: {
        typename A::Close x{none};
        const Field fields[] = {panel(x.panel)};
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{x};
    }
    case 3: {
        typename A::Activate x{none};
        const Field fields[] = {panel(x.panel)};
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{x};
    }
    case 4: {
        // The anchor may be absent or null, and both give none, the form for opening a panel in an
        // empty layout.
        typename A::Open o{none, std::nullopt};
        const Field fields[] = {
            panel(o.panel),
            {"anchor", [&](const json& f) { return read_optional_panel(f, o.anchor); }, false},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{o};
    }
    case 5: {
        typename A::OpenAt o{none, none, {}};
        const Field fields[] = {
            panel(o.panel),
            {"anchor", [&](const json& f) { return read_panel(f, o.anchor); }},
            {"placement", [&](const json& f) { return read_placement(f, o.placement); }},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{o};
    }
    case 7: {
        // The one action that names no panel: it finds its split by `path`. An empty path stands
        // for the root itself.
        typename A::ResizeSplit x;
        const Field fields[] = {
            {"path", [&](const json& f) { return read_path(f, x.path); }},
            {"size", [&](const json& f) { return read_split_size(f, x.size); }},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{std::move(x)};
    }
    case 8: {
        // The `true` is just a starting value. `open` is required here, so leaving it out is an
        // error and does not mean open.
        typename A::SetStackOpen x{none, true};
        const Field fields[] = {
            panel(x.panel),
            {"open", [&](const json& f) { return read_bool(f, x.open); }},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{x};
    }
    default: {
        // An absent height stays none, which clears the entry's weight, so leaving the key out is
        // a request in its own right and not a mistake.
        typename A::ResizeStack x{none, std::nullopt};
        const Field fields[] = {
            panel(x.panel),
            {"height", [&](const json& f) { return read_optional_f32(f, x.height); }, false},
        };
        if (Read r = read_fields(c, fields); !r) return fail(r.error());
        return A{x};
    }
    }
}

} // namespace loom_ui::docking
