/*
 * Implements selection sets and the entity filters that narrow them. ssget turns its arguments
 * into a mode, positional values and an optional filter, gathers handles by the mode, then keeps
 * those whose entity passes the filter. A filter list is first parsed into a tree of tests and
 * logical nodes, which is then evaluated against the group list built for each candidate entity.
 * The resulting set holds its handles behind a shared pointer with a mutex, so ssadd and ssdel
 * change it in place for whoever holds the same set, and the code here takes the lock to read or
 * change an existing set.
 */
#include "lisp/drawing/selection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "cmd/edit/selecttools.hpp"
#include "lisp/strings.hpp"
#include "lisp/wcmatch.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/lisp/drawing/entities.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/bounds.hpp"

namespace zendral_engine::lisp::drawing {

namespace {

using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityPtr;
using zendral_model::Handle;
using FlowResult = zendral_base::Result<Flow, LispError>;
namespace utf8 = zendral_base::utf8;

// Builds a dotted group such as (8 . "0"), the shape sel_test takes apart again with car and cdr.
Value sel_pair(std::int32_t code, Value value) {
    return Value::cons(Value::integer(code), std::move(value));
}

// --- Matching ---

// Upper case by full Unicode case mapping; malformed text is raised in the
// ASCII range only.
std::string sel_upper(std::string_view text) {
    return utf8::is_valid(text) ? map_case(text, true) : utf8::ascii_upper(text);
}

// The three spellings of "not equal", kept in one place so that text and numbers agree on them.
bool sel_negating(std::string_view op) {
    return op == "!=" || op == "/=" || op == "<>";
}

// Truncated toward zero and held within 64 bits; NaN gives 0.
std::int64_t sel_to_i64(double x) {
    if (std::isnan(x)) return 0;
    // The literal rounds to 2^63 as a double, which is already one past the largest value, so >=
    // is needed: a cast from 2^63 would be undefined.
    if (x >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

std::optional<double> sel_number(const Value& v) {
    if (const Int* i = v.get<Int>()) return i->value;
    if (const Real* r = v.get<Real>()) return r->value;
    return std::nullopt;
}

// Whether the number is the group code: an INT equal to it, or a REAL of the
// same value.
bool sel_is_code(const Value& v, std::int32_t code) {
    if (const Int* i = v.get<Int>()) return i->value == code;
    if (const Real* r = v.get<Real>()) return r->value == static_cast<double>(code);
    return false;
}

// One value of the entity against the test's value.
bool sel_value_matches(std::string_view op, const Value& u, const Value& w) {
    // Comes before the type checks, so "*" accepts a value of any type as long as the entity has
    // the group.
    if (op == "*") return true;
    const Str* us = u.get<Str>();
    const Str* ws = w.get<Str>();
    // For two strings the test's value is a wildcard pattern, matched without regard to case. The
    // operator merely decides whether the match is negated.
    if (us && ws) {
        const bool matched = wild_match(sel_upper(us->view()), sel_upper(ws->view()));
        return sel_negating(op) ? !matched : matched;
    }
    const auto un = sel_number(u);
    const auto wn = sel_number(w);
    if (un && wn) return compare(op, *un, *wn);
    const auto up = u.as_point();
    const auto wp = w.as_point();
    // A point operator may hold one part per axis, split at commas. With ">,<,*" the point (5 3 0)
    // passes against (2 9 0): 5 > 2, 3 < 9, and z is free. An axis without a part of its own takes
    // the first part, so a lone ">" applies to x, y and z.
    if (up && wp) {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = op.find(',', start);
            parts.push_back(utf8::trim(op.substr(
                start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        const std::string_view px = parts[0];
        const std::string_view py = parts.size() >= 2 ? parts[1] : parts[0];
        const std::string_view pz = parts.size() >= 3 ? parts[2] : parts[0];
        return compare(px, up->x, wp->x) && compare(py, up->y, wp->y) && compare(pz, up->z, wp->z);
    }
    // Values of differing or other types are compared structurally with zero tolerance, whatever
    // the operator.
    return equal_depth(u, w, 0, 0.0);
}

// A code may occur several times in one entity, and one matching occurrence is enough. With groups
// (40 . 1.0) and (40 . 2.0), the test "=" 2.0 passes on the second, and "!=" 2.0 passes too, on
// the first.
bool sel_test(const std::vector<Value>& groups, const Filter::Test& t) {
    bool found = false;
    for (const Value& g : groups) {
        if (g.kind() != Kind::List || !sel_is_code(g.car(), t.code)) continue;
        found = true;
        if (sel_value_matches(t.op, g.cdr(), t.value)) return true;
    }
    // Once the code has been seen, its values decide; the special case below is for an entity
    // without that code.
    if (found) return false;
    // An entity coloured by layer writes no group 62.
    const Int* n = t.value.get<Int>();
    // 256 is the colour number for "by layer", so (62 . 256) must match an entity that lacks the
    // group. A test on another absent code fails, even with "*" or "!=".
    return t.code == 62 && t.op == "=" && n && n->value == 256;
}

// --- Parsing ---

// The group code of a filter element: the car of a cons, an INT or a REAL
// truncated into 32 bits (NaN 0); none for anything else.
std::optional<std::int32_t> sel_filter_code(const Value& element) {
    if (element.kind() != Kind::List) return std::nullopt;
    const Value car = element.car();
    if (const Int* i = car.get<Int>()) return i->value;
    if (const Real* r = car.get<Real>()) {
        if (std::isnan(r->value)) return 0;
        // Clamped before the cast, since casting a double outside the 32-bit range is undefined;
        // 1e12 becomes 2147483647.
        return static_cast<std::int32_t>(std::clamp(
            std::trunc(r->value), static_cast<double>(std::numeric_limits<std::int32_t>::min()),
            static_cast<double>(std::numeric_limits<std::int32_t>::max())));
    }
    return std::nullopt;
}

// Recognises an element such as (-4 . "AND>") in upper or lower case. The closing word is given by
// the caller, so a group ends at its own kind of marker.
bool sel_is_closing(const Value& element, std::string_view closing) {
    if (element.kind() != Kind::List || !sel_is_code(element.car(), -4)) return false;
    const Value cdr = element.cdr();
    const Str* s = cdr.get<Str>();
    return s && utf8::ascii_iequal(s->view(), closing);
}

// The nodes of a group up to its closing element.
zendral_base::Result<std::vector<Filter>, LispError> sel_group(std::span<const Value> elements,
                                                               std::size_t& position,
                                                               std::uint32_t depth,
                                                               std::string_view closing) {
    std::vector<Filter> nodes;
    while (position < elements.size()) {
        // Tested before parsing an item, so a group closed at once yields no nodes. The marker is
        // consumed here, which leaves the caller's position at the first element behind the group.
        if (sel_is_closing(elements[position], closing)) {
            ++position;
            return nodes;
        }
        // Recurses with parse_filter_item for nested groups. The depth grows by one per level, and
        // that function stops at the limit before the call stack can suffer.
        auto node = parse_filter_item(elements, position, depth + 1);
        if (!node) return fail(node.error());
        nodes.push_back(std::move(*node));
    }
    // The elements ran out with the group still open, so the whole filter is refused instead of
    // closing the group silently.
    return fail(LispError::catchable("bad ssget filter: no " + std::string(closing)));
}

// --- Arguments of SSGET ---

// A filter list: a list whose first element is a group with a numeric code
// that is not itself a point, so that a list of points is never taken for one.
bool sel_is_filter_list(const Value& v) {
    if (v.kind() != Kind::List) return false;
    const Value first = v.car();
    if (first.kind() != Kind::List) return false;
    // ((0 . "LINE")) qualifies because 0 is a number and the pair is no point. ((1.0 2.0) (3.0
    // 4.0)) starts with a number too, but its first element is a point, so it stays a positional
    // argument.
    return sel_number(first.car()).has_value() && !first.as_point();
}

// Drops leading prefix characters and raises the rest, so "_x" and "X" name the same mode. Text
// made of prefixes alone gives an empty string, which ssget rejects as a mode, unlike an absent
// mode argument.
std::string sel_mode(std::string_view text) {
    const std::size_t start = text.find_first_not_of("_.+:");
    return utf8::ascii_upper(start == std::string_view::npos ? std::string_view()
                                                             : text.substr(start));
}

// Selection works in plan, so z is dropped from a 3D point.
std::optional<zendral_geom::Vec2> sel_point(const Value& v) {
    auto p = v.as_point();
    if (!p) return std::nullopt;
    return zendral_geom::Vec2{p->x, p->y};
}

// The x and y of every point among the elements of a list; other elements
// are skipped.
std::vector<zendral_geom::Vec2> sel_point_list(const std::vector<Value>& rest) {
    std::vector<zendral_geom::Vec2> out;
    // The points are expected as one list in the first remaining argument; without it the result
    // is empty, not an error.
    if (rest.empty() || rest[0].kind() != Kind::List) return out;
    ListIter it = rest[0].iter();
    while (auto element = it.next()) {
        if (auto p = sel_point(*element)) out.push_back(*p);
    }
    return out;
}

// Searches the model first, then each layout in turn. The returned pointer refers into the
// drawing, so the drawing must outlive its use; null means that no space holds the handle.
const EntityPtr* sel_find(const Drawing& drawing, Handle h) {
    if (const EntityPtr* e = drawing.model.get(h)) return e;
    for (const zendral_model::Layout& layout : drawing.layouts) {
        if (const EntityPtr* e = layout.entities.get(h)) return e;
    }
    return nullptr;
}

std::vector<Handle> sel_everything(const Drawing& drawing) {
    std::vector<Handle> out;
    for (const EntityPtr& e : drawing.model) out.push_back(e->handle);
    for (const zendral_model::Layout& layout : drawing.layouts) {
        for (const EntityPtr& e : layout.entities) out.push_back(e->handle);
    }
    // Reports the number of handles gathered, so that a scan over a large drawing counts toward
    // the work of the evaluation.
    charge_work(out.size());
    return out;
}

// Takes the highest handle over the model and all layouts, not the final element in storage order.
// An empty drawing gives an empty result.
std::vector<Handle> sel_last(const Drawing& drawing) {
    std::optional<Handle> last;
    for (Handle h : sel_everything(drawing)) {
        if (!last || h > *last) last = h;
    }
    return last ? std::vector<Handle>{*last} : std::vector<Handle>{};
}

std::string sel_no_document() {
    return EngineError::no_document().text();
}

// The interactive form: starts `select` and, once the user is done with it,
// calls SSGET again for the previous selection, with the same filter.
FlowResult sel_interactive(Ctx& ctx, const std::optional<Value>& filter) {
    if (!ctx.session) return fail(LispError::catchable(sel_no_document()));
    // A command is already running, so `select` is not started on top of it and the call gives
    // nil.
    if (ctx.session->running) return flow_value(Value());
    auto started = ctx.session->start("select");
    if (!started) return fail(LispError::catchable(started.error().text()));
    // The second call must use the mode "P", because a call without a mode could land in this
    // interactive branch again. The filter was taken off the arguments earlier, so it has to be
    // added back here to be applied to what the user picked.
    std::vector<Value> again{Value::str("P")};
    if (filter) again.push_back(*filter);
    return Flow{
        flow::Park{need::Command{}, lookup(*ctx.env, Sym::make("SSGET")), std::move(again)}};
}

// A set argument, or the lselsetp error.
zendral_base::Result<const Pickset*, LispError> sel_set_arg(const Value& v) {
    // The pointer is borrowed from the argument, so callers finish with it before they move that
    // argument into their result.
    const Pickset* set = v.get<Pickset>();
    if (!set) return fail(LispError::bad_arg("lselsetp", v));
    return set;
}

// Checks the type alone; whether the handle still names an entity in the drawing is not looked up.
zendral_base::Result<Handle, LispError> sel_ename_arg(const Value& v) {
    const Ename* e = v.get<Ename>();
    if (!e) return fail(LispError::bad_arg("lentityp", v));
    return e->handle;
}

} // namespace

// Copies the handles under the lock, so the caller can work on them at leisure while the set
// itself may change. Where a copy per call would be too dear, as in ssname, the set is read in
// place instead.
std::vector<Handle> items(const Pickset& set) {
    std::lock_guard lock(set.handles->mutex);
    charge_work(set.handles->handles.size());
    return set.handles->handles;
}

// Needs no lock, as nothing else can reach the new handles yet. The number comes from a counter in
// the environment that advances with each set made there.
Value new_set(Env& env, std::vector<Handle> handles) {
    charge_work(handles.size());
    auto shared = std::make_shared<PicksetHandles>();
    shared->handles = std::move(handles);
    return Value(Pickset{std::move(shared), env.next_set++});
}

// Parses one item starting at position and moves position past all it used: one element for a
// plain group, two for a relational operator with its operand, and the entire span for a logical
// group. Callers loop on position, so it advances by at least one on success.
zendral_base::Result<Filter, LispError>
parse_filter_item(std::span<const Value> elements, std::size_t& position, std::uint32_t depth) {
    if (depth >= kFilterDepthLimit)
        return fail(LispError::catchable("bad ssget filter: nested too deeply"));
    if (position >= elements.size()) return fail(LispError::catchable("bad ssget filter"));
    const Value& element = elements[position++];
    const auto code = sel_filter_code(element);
    if (!code) return fail(LispError::bad_arg("ssget filter", element));
    Value value = element.cdr();
    // Any code but -4 is an ordinary group and means equality: (8 . "WALLS") becomes a test "=" on
    // code 8.
    if (*code != -4) return Filter{Filter::Test{"=", *code, std::move(value)}};
    const Str* text = value.get<Str>();
    if (!text) return fail(LispError::bad_arg("stringp", value));
    // Raising the text lets "<and" open a group as well; relational operators have no letters and
    // stay as they are.
    std::string op = utf8::ascii_upper(text->view());

    static constexpr std::pair<std::string_view, std::string_view> kGroups[] = {
        {"<AND", "AND>"}, {"<OR", "OR>"}, {"<XOR", "XOR>"}, {"<NOT", "NOT>"}};
    for (const auto& [opening, closing] : kGroups) {
        if (op != opening) continue;
        auto nodes = sel_group(elements, position, depth, closing);
        if (!nodes) return fail(nodes.error());
        if (opening == "<AND") return Filter{Filter::And{std::move(*nodes)}};
        if (opening == "<OR") return Filter{Filter::Or{std::move(*nodes)}};
        if (opening == "<XOR") return Filter{Filter::Xor{std::move(*nodes)}};
        // NOT holds a single child. Several nodes are first joined by an AND, so NOT of A and B
        // means "not both". With no nodes that AND is true, which makes the NOT false.
        if (nodes->size() == 1)
            return Filter{Filter::Not{std::make_shared<const Filter>(std::move(nodes->front()))}};
        return Filter{
            Filter::Not{std::make_shared<const Filter>(Filter{Filter::And{std::move(*nodes)}})}};
    }

    // A relational operator for the group after it.
    if (position >= elements.size()) return fail(LispError::catchable("bad ssget filter"));
    // The operator's operand is the next element: (-4 . ">=") followed by (40 . 2.5) becomes one
    // test ">=" on code 40 with 2.5.
    const Value& tested = elements[position++];
    const auto tested_code = sel_filter_code(tested);
    if (!tested_code) return fail(LispError::bad_arg("ssget filter", tested));
    // The operator text is not checked here. One that compare does not know is treated there as
    // equality.
    return Filter{Filter::Test{std::move(op), *tested_code, tested.cdr()}};
}

// Produces the list the tests run on, with the type name under code 0 at the front. A codec that
// gives an empty type name has it filled in from the entity's kind.
std::vector<Value> filter_group_list(const Drawing& drawing, const Entity& entity,
                                     const cmd::file::EntityCodec* codec) {
    std::vector<Value> out;
    // Without a codec that can write groups, type and layer are still offered, so filters on codes
    // 0 and 8 keep working.
    if (!codec || !codec->to_groups) {
        out.push_back(
            sel_pair(0, Value::str(std::string(cmd::selecttools::dxf_type_name(entity.kind)))));
        out.push_back(sel_pair(8, Value::str(entity.common.layer)));
        return out;
    }
    auto [type, groups] = codec->to_groups(drawing, entity);
    out.push_back(sel_pair(
        0, Value::str(type.empty() ? std::string(cmd::selecttools::dxf_type_name(entity.kind))
                                   : std::move(type))));
    std::vector<Value> rest = groups_to_list(groups);
    out.insert(out.end(), std::make_move_iterator(rest.begin()),
               std::make_move_iterator(rest.end()));
    return out;
}

// Builds the group list once for the entity and lets the whole tree read it, so the cost of the
// codec does not grow with the number of tests.
bool matches_filter(const Drawing& drawing, const Entity& entity, const Filter& filter) {
    return eval_filter(filter_group_list(drawing, entity, cmd::file::CODEC.get()), filter);
}

bool eval_filter(const std::vector<Value>& groups, const Filter& filter) {
    const Filter* node = &filter;
    bool invert = false;
    // Unwraps a chain of NOTs in a loop and remembers just its parity, so the chain takes no
    // recursion: three NOTs around a test leave invert true, two leave it false.
    while (const auto* n = std::get_if<Filter::Not>(&node->v)) {
        invert = !invert;
        node = n->node.get();
    }
    bool result = false;
    if (const auto* t = std::get_if<Filter::Test>(&node->v)) {
        result = sel_test(groups, *t);
    } else if (const auto* a = std::get_if<Filter::And>(&node->v)) {
        // An AND without nodes is true, an OR without nodes is false. Both stop at the first node
        // that settles the result.
        result = std::all_of(a->nodes.begin(), a->nodes.end(),
                             [&](const Filter& f) { return eval_filter(groups, f); });
    } else if (const auto* o = std::get_if<Filter::Or>(&node->v)) {
        result = std::any_of(o->nodes.begin(), o->nodes.end(),
                             [&](const Filter& f) { return eval_filter(groups, f); });
    } else if (const auto* x = std::get_if<Filter::Xor>(&node->v)) {
        const auto count = std::count_if(x->nodes.begin(), x->nodes.end(),
                                         [&](const Filter& f) { return eval_filter(groups, f); });
        // XOR here means exactly one node holds, not an odd number: three true nodes give false.
        // All nodes are therefore evaluated, and an empty XOR is false.
        result = count == 1;
    }
    // Comparing with != applies the pending inversion: true with invert set becomes false, and
    // false becomes true.
    return result != invert;
}

bool compare(std::string_view op, double a, double b) {
    if (sel_negating(op)) return a != b;
    if (op == "<") return a < b;
    if (op == ">") return a > b;
    if (op == "<=") return a <= b;
    if (op == ">=") return a >= b;
    if (op == "*") return true;
    // True when the two share at least one bit: 6 and 3 share bit 2. REALs are truncated to
    // integers first.
    if (op == "&") return !std::isnan(a) && !std::isnan(b) && (sel_to_i64(a) & sel_to_i64(b)) != 0;
    // True when a has all the bits of b: 7 against 5 passes, 6 against 5 fails because bit 1 is
    // missing. With b at 0 it holds for whatever a is.
    if (op == "&=") return (sel_to_i64(a) & sel_to_i64(b)) == sel_to_i64(b);
    // Handles "=" and any operator not listed above. The comparison is exact, without a tolerance.
    return a == b;
}

// Peels the arguments from both ends, the mode from the front and the filter from the back, so
// what is left in between is positional. Each mode then fills chosen, and the filter and the empty
// check at the end are shared by the modes. An interactive start leaves early and comes back as a
// fresh call.
FlowResult ssget(Ctx& ctx, std::vector<Value> args) {
    std::optional<std::string> mode;
    std::size_t first = 0;
    if (!args.empty()) {
        if (const Str* text = args[0].get<Str>()) {
            mode = sel_mode(text->view());
            first = 1;
        }
    }
    std::vector<Value> rest(
        std::make_move_iterator(args.begin() + static_cast<std::ptrdiff_t>(first)),
        std::make_move_iterator(args.end()));
    std::optional<Value> filter;
    if (!rest.empty() && sel_is_filter_list(rest.back())) {
        filter = std::move(rest.back());
        rest.pop_back();
    }

    Session* session = ctx.session;
    // Stays null without a session or when the session has no state to give. The modes below must
    // cope with that, and a non-null drawing implies a session.
    const DocState* doc = nullptr;
    if (session) {
        if (auto state = session->state()) doc = *state;
    }
    // Held for the call, whatever the session does with its document.
    const std::shared_ptr<const Drawing> drawing = doc ? doc->drawing : nullptr;
    const zendral_model::Space space = doc ? doc->edit_space() : zendral_model::Space::model();

    std::vector<Handle> chosen;
    const std::string m = mode.value_or("");
    // An existing selection wins, even when a point was passed. Otherwise the point is picked, and
    // with neither the user is asked.
    if (!mode || m == "A" || m == "S") {
        std::vector<Handle> selected = session ? session->selection() : std::vector<Handle>{};
        if (!selected.empty()) {
            chosen = std::move(selected);
        } else if (!rest.empty()) {
            const auto p = sel_point(rest[0]);
            if (!p) return fail(LispError::bad_arg("2D/3D point", rest[0]));
            if (!drawing) return flow_value(Value());
            // The pick radius is at least one pixel, scaled by the pixel size: a pickbox of 3 at
            // 0.5 per pixel gives 1.5, and a pickbox of 0 gives 0.5.
            const double tolerance =
                std::max(1.0, session->settings.pickbox) * session->pixel_size();
            if (auto hit = select::pick(*drawing, space, p->x, p->y, tolerance))
                chosen.push_back(*hit);
        } else {
            return sel_interactive(ctx, filter);
        }
    } else if (m == "I") {
        // Reads the current selection and never prompts; if it is empty the call ends in nil.
        if (session) chosen = session->selection();
    } else if (m == "W" || m == "C") {
        std::optional<zendral_geom::Vec2> corners[2];
        // Both corners are checked before the drawing is, so a missing or malformed point is an
        // error even when no document is open.
        for (std::size_t i = 0; i < 2; ++i) {
            if (rest.size() <= i) return fail(too_few());
            corners[i] = sel_point(rest[i]);
            if (!corners[i]) return fail(LispError::bad_arg("2D/3D point", rest[i]));
        }
        if (!drawing) return flow_value(Value());
        zendral_geom::Bounds2 rect;
        // The box grows to take in each corner, so the two may be given in either order.
        rect.add(*corners[0]);
        rect.add(*corners[1]);
        chosen = select::select_window(*drawing, space, rect, m == "C");
    } else if (m == "F" || m == "WP" || m == "CP") {
        const std::vector<zendral_geom::Vec2> points = sel_point_list(rest);
        if (!drawing) return flow_value(Value());
        chosen = m == "F" ? select::select_fence(*drawing, space, points)
                          : select::select_polygon(*drawing, space, points, m == "CP");
    } else if (m == "P") {
        if (doc) chosen = doc->previous_selection;
    } else if (m == "L") {
        if (drawing) chosen = sel_last(*drawing);
    } else if (m == "X") {
        // Covers the model and all layouts, whereas the window, fence and polygon modes are given
        // the current edit space.
        if (drawing) chosen = sel_everything(*drawing);
    } else {
        return fail(LispError::catchable("bad argument value: ssget mode " + m));
    }

    if (filter) {
        // An entity's groups cannot be read without a drawing, so a filter that gets this far
        // without one is an error, not nil.
        if (!drawing) return fail(LispError::catchable(sel_no_document()));
        const std::vector<Value> elements = filter->to_vec();
        Filter::And all;
        for (std::size_t position = 0; position < elements.size();) {
            // Top-level items are joined by an implied AND. For (0 . "LINE"), "<OR", (62 . 1), (62
            // . 3), "OR>" the position goes from 0 to 1 and then to 5, giving a test and an OR
            // node. Parsing finishes before any entity is examined, so a malformed filter fails as
            // a whole.
            auto node = parse_filter_item(elements, position, 0);
            if (!node) return fail(node.error());
            all.nodes.push_back(std::move(*node));
        }
        const Filter whole{std::move(all)};
        std::vector<Handle> kept;
        charge_work(chosen.size());
        for (Handle h : chosen) {
            const EntityPtr* e = sel_find(*drawing, h);
            // Handles that no longer resolve to an entity are dropped here; the others keep their
            // order. Without a filter the handles are not looked up.
            if (e && *e && matches_filter(*drawing, **e, whole)) kept.push_back(h);
        }
        chosen = std::move(kept);
    }
    // An empty outcome is nil and not an empty set, so a script can test the result directly.
    if (chosen.empty()) return flow_value(Value());
    return flow_value(new_set(*ctx.env, std::move(chosen)));
}

// With no arguments makes an empty set and with an entity name a set of one. With a set as well,
// it adds to that same set.
FlowResult ssadd(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 0, 2)) return fail(*e);
    if (args.empty()) return flow_value(new_set(*ctx.env, {}));
    auto handle = sel_ename_arg(args[0]);
    if (!handle) return fail(handle.error());
    if (args.size() == 1) return flow_value(new_set(*ctx.env, {*handle}));
    auto set = sel_set_arg(args[1]);
    if (!set) return fail(set.error());
    {
        PicksetHandles& shared = *(*set)->handles;
        std::lock_guard lock(shared.mutex);
        charge_work(shared.handles.size());
        // A handle already present is left where it is, so adding twice changes neither the length
        // nor the indexes seen by ssname.
        if (std::find(shared.handles.begin(), shared.handles.end(), *handle) ==
            shared.handles.end())
            shared.handles.push_back(*handle);
    }
    // Hands back the set it was given, not a copy, and moves it only now because the borrowed set
    // pointer was in use until here.
    return flow_value(std::move(args[1]));
}

FlowResult ssdel(Ctx&, std::vector<Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    auto handle = sel_ename_arg(args[0]);
    if (!handle) return fail(handle.error());
    auto set = sel_set_arg(args[1]);
    if (!set) return fail(set.error());
    bool removed = false;
    {
        PicksetHandles& shared = *(*set)->handles;
        std::lock_guard lock(shared.mutex);
        charge_work(shared.handles.size());
        // Later handles move down to close the gap, so a loop that deletes while it walks by index
        // would skip elements.
        removed = std::erase(shared.handles, *handle) > 0;
    }
    // Nil tells the caller that the entity was not a member; the set is then unchanged.
    return flow_value(removed ? std::move(args[1]) : Value());
}

FlowResult sslength(Ctx&, std::vector<Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    auto set = sel_set_arg(args[0]);
    if (!set) return fail(set.error());
    std::size_t n = 0;
    {
        std::lock_guard lock((*set)->handles->mutex);
        // Reads the size under the lock without copying the handles, and the result is capped at
        // the largest INT.
        n = (*set)->handles->handles.size();
    }
    const auto most = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    return flow_value(Value::integer(static_cast<std::int32_t>(std::min(n, most))));
}

FlowResult ssname(Ctx&, std::vector<Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    auto set = sel_set_arg(args[0]);
    if (!set) return fail(set.error());
    const auto index = sel_number(args[1]);
    if (!index) return fail(LispError::bad_arg("numberp", args[1]));
    // Read in place: a loop over a large set by index must not copy the set
    // at every turn.
    const PicksetHandles& shared = *(*set)->handles;
    // Held until the return, since both the range check and the read must see the same handles.
    // The check comes before the cast: with three handles, 2.9 reads index 2 and 3.0 gives nil.
    std::lock_guard lock(shared.mutex);
    // NaN and negative indexes name nothing; a REAL is cut toward zero.
    if (!(*index >= 0.0) || *index >= static_cast<double>(shared.handles.size()))
        return flow_value(Value());
    return flow_value(Value(Ename{shared.handles[static_cast<std::size_t>(*index)]}));
}

FlowResult ssmemb(Ctx&, std::vector<Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    auto handle = sel_ename_arg(args[0]);
    if (!handle) return fail(handle.error());
    auto set = sel_set_arg(args[1]);
    if (!set) return fail(set.error());
    // Searches a private copy, so the lock is not held during the scan. A member is answered with
    // the entity name itself, which serves as true.
    const std::vector<Handle> handles = items(**set);
    const bool member = std::find(handles.begin(), handles.end(), *handle) != handles.end();
    return flow_value(member ? std::move(args[0]) : Value());
}

FlowResult sssetfirst(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 1, 2)) return fail(*e);
    // The first argument, the gripped-only set, has no meaning here.
    std::vector<Handle> handles;
    if (args.size() == 2) {
        // Anything but a set, such as nil, leaves the handles empty, and so does a missing second
        // argument. The session's selection is then cleared.
        if (const Pickset* set = args[1].get<Pickset>()) handles = items(*set);
    }
    if (ctx.session) ctx.session->set_selection(std::move(handles));
    // The arguments come back as a list whether or not there was a session to apply them to.
    return flow_value(Value::list(std::move(args)));
}

FlowResult ssgetfirst(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 0, 0)) return fail(*e);
    std::vector<Handle> selected = ctx.session ? ctx.session->selection() : std::vector<Handle>{};
    // Each call makes a new set from a copy of the selection, so ssadd or ssdel on it does not
    // alter what the session has selected.
    Value set = selected.empty() ? Value() : new_set(*ctx.env, std::move(selected));
    // The first place, which sssetfirst ignores on the way in, is nil here; the set or nil comes
    // second.
    return flow_value(Value::list({Value(), std::move(set)}));
}

} // namespace zendral_engine::lisp::drawing
