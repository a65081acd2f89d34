/*
 * Changes one parameter of a placed dynamic block, either from a property name and typed text or
 * from a dragged grip. Both entry points first gather the reference, its parameter graph and its
 * insert from the drawing, then bring the input into the block's own units. The new values collect
 * in a Changes map keyed by node, where lookup tables add the values that depend on them. Planning
 * reads that map before the stored values, so a parameter's new value has to be in it before the
 * tables run. The drawing is handed on for modification as the last step, after a check that no
 * affected action is of an unapplied kind, so a refusal on the way leaves it as it was.
 */
#include "zendral_model/dynblock_apply.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "dynblock_parse.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock_record.hpp"
#include "zendral_model/dynblock_reference.hpp"
#include "zendral_model/dynblock_variant.hpp"

namespace zendral_model::dynblock::apply {

namespace {

namespace utf8 = zendral_base::utf8;
using Stored = std::map<std::int32_t, reference::Value>;

// One message for three cases in find_target: the handle gives no reference, its block has no
// dynamic graph, or the entity is not an insert.
constexpr std::string_view kNotDynamic = "Not a dynamic block reference.";

// The label a user names a parameter by; empty for the kinds without one.
std::string_view apply_label(const Parameter& p) {
    // The view returned points into the parameter, so it must not outlive it.
    if (const auto* l = std::get_if<param::Linear>(&p.kind)) return l->label;
    if (const auto* l = std::get_if<param::Point>(&p.kind)) return l->label;
    if (const auto* l = std::get_if<param::Visibility>(&p.kind)) return l->label;
    if (const auto* l = std::get_if<param::Lookup>(&p.kind)) return l->label;
    return {};
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The name the user knows a parameter by for one of its properties: its
// label, with the axis for a point parameter's X or Y ("Position X", as the
// reference's properties show it); its element name when it has no label.
std::string shown_name(const Parameter& p, std::string_view property) {
    std::string name(apply_label(p));
    if (name.empty()) name = p.element;
    // With neither a label nor an element name, the property itself is the name, in lower case.
    if (name.empty()) return utf8::ascii_lower(property);
    const std::string lower = utf8::ascii_lower(property);
    // For a point labelled "Position", a property "UpdatedX" gives "Position X". An empty property
    // skips this test and gives the bare name, which is how not_applied asks for it.
    if (std::holds_alternative<param::Point>(p.kind) && !lower.empty()) {
        if (lower.back() == 'x') return name + " X";
        if (lower.back() == 'y') return name + " Y";
    }
    return name;
}

// The kind of an action that a variant does not apply yet, as a message
// names it; empty for the kinds it applies.
std::string_view unapplied_kind(const ActionKind& kind) {
    // A kind that is not listed here passes as applied, so a new action kind without geometry
    // support has to be added, or its changes would be recorded with nothing moving.
    if (std::holds_alternative<action::Rotate>(kind)) return "rotate";
    if (std::holds_alternative<action::Scale>(kind)) return "scale";
    if (std::holds_alternative<action::Flip>(kind)) return "flip";
    if (std::holds_alternative<action::Array>(kind)) return "array";
    if (std::holds_alternative<action::PolarStretch>(kind)) return "polar stretch";
    return {};
}

// A change that an action would follow which the variant does not apply:
// the change is refused rather than recorded with the block's geometry left
// as it was.
std::optional<std::string> not_applied(const DynamicBlock& d, const Changes& changes) {
    // Runs over the finished changes, so it also catches nodes that a lookup table set and not
    // just the one the user edited. An action whose inputs are all unchanged does not block the
    // edit.
    for (const Action& action : d.actions) {
        const std::string_view kind = unapplied_kind(action.kind);
        if (kind.empty()) continue;
        for (std::int32_t node : action.inputs) {
            if (!changes.contains(node)) continue;
            const Parameter* p = parameter_of(d.parameters, node);
            // An input without a parameter in the graph is named by its node number.
            const std::string name = p ? shown_name(*p, "") : std::to_string(node);
            return name + " drives a " + std::string(kind) +
                   " action, which is not applied yet.";
        }
    }
    return std::nullopt;
}

// The value planning sees for a node: the change when there is one, else
// the reference's current value.
std::optional<Val> effective(const Changes& changes, const DynamicBlock& d, const Stored& stored,
                             std::int32_t node) {
    // The change comes first so that a table is matched against the value just entered; with the
    // stored value first, chain would find the row for the old size.
    if (const auto hit = changes.find(node); hit != changes.end()) return hit->second;
    return current(d.parameters, stored, node);
}

// The text a lookup table compares for one property of a value.
std::optional<std::string> property_text(const Val& value, std::string_view property) {
    // Property names compare without regard to ASCII case. A distance is the length between the
    // two points in block units, before the insert's scale. A single point has no text here, so a
    // table column that reads one can't match.
    const std::string p = utf8::ascii_lower(property);
    if (const auto* pts = std::get_if<Val::Points>(&value.v)) {
        if (p == "distance" || p == "updateddistance") return parse::shortest((pts->end - pts->base).len());
    } else if (const auto* t = std::get_if<Val::Text>(&value.v)) {
        if (p == "lookupstring" || p == "visibilitystate") return t->value;
    }
    return std::nullopt;
}

// The first lookup column is the table's output; the columns not marked so are its inputs.
std::optional<std::size_t> output_column(const action::Lookup& table) {
    for (std::size_t k = 0; k < table.columns.size(); ++k)
        if (table.columns[k].lookup) return k;
    return std::nullopt;
}

// True when each input column's cell equals the current text of its parameter. Lookup columns are
// skipped, since they hold the result. A row too short for an input column, or a node without a
// usable value, counts as no match and not as an error.
bool row_matches(const std::vector<std::string>& row, const action::Lookup& table,
                 const Changes& changes, const DynamicBlock& d, const Stored& stored) {
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const LookupColumn& col = table.columns[i];
        if (col.lookup) continue;
        if (i >= row.size()) return false;
        const std::optional<Val> v = effective(changes, d, stored, col.node);
        if (!v) return false;
        const std::optional<std::string> text = property_text(*v, col.property);
        if (!text || !reference::cells_equal(row[i], *text)) return false;
    }
    return true;
}

// One column of a reverse lookup row written into the changes.
std::optional<std::string> set_column(Changes& changes, const DynamicBlock& d, const Stored& stored,
                                      const LookupColumn& col, const std::string& cell) {
    // Returning nothing means success and a string is the message to show. On a message the
    // changes may already hold earlier columns of the same row, so the caller has to drop them
    // all.
    const Parameter* p = parameter_of(d.parameters, col.node);
    if (!p) return "A lookup table refers to a missing parameter.";
    const std::string property = utf8::ascii_lower(col.property);
    if (property == "lookupstring" ||
        (property == "visibilitystate" && std::holds_alternative<param::Visibility>(p->kind))) {
        changes[col.node] = Val{Val::Text{cell}};
        return std::nullopt;
    }
    const auto* linear = std::get_if<param::Linear>(&p->kind);
    if ((property == "distance" || property == "updateddistance") && linear) {
        const zendral_base::Result<double> t = number(cell);
        if (!t) return "A lookup table gives " + in_quotes(cell) + " for a distance.";
        const std::optional<Val> v = effective(changes, d, stored, col.node);
        const auto* pts = v ? std::get_if<Val::Points>(&v->v) : nullptr;
        if (!pts) return std::nullopt;
        const Vec3 along = pts->end - pts->base;
        const double length = along.len();
        // Coinciding points give no direction to stretch along, so the X axis stands in and the
        // division by a near-zero length is avoided.
        const Vec3 u = length > 1e-12 ? along * (1.0 / length) : Vec3{1.0, 0.0, 0.0};
        const double w = t.value();
        // With base (0,0), end (10,0) and a cell of 20, a midpoint parameter becomes (-5,0) to
        // (15,0), while the other kind keeps its base and ends at (20,0).
        if (linear->from_midpoint) {
            const Vec3 mid = (pts->base + pts->end) * 0.5;
            changes[col.node] = Val{Val::Points{mid - u * (w / 2), mid + u * (w / 2)}};
        } else {
            changes[col.node] = Val{Val::Points{pts->base, pts->base + u * w}};
        }
        return std::nullopt;
    }
    return "A lookup table sets " + shown_name(*p, col.property) + ", which Vantor CAD can't change yet.";
}

// A name's trailing " X" or " Y": the axis letter and the name before it.
struct AxisName {
    std::optional<char> axis;
    std::string_view prefix;
};

// "Position X" gives axis 'X' and prefix "Position"; "Box" has no space before its last letter and
// gives no axis. The axis comes back as a capital whichever case was typed, so callers compare
// with 'X' alone. The prefix is a view into the argument.
AxisName split_axis(std::string_view n) {
    if (n.size() >= 2 && n[n.size() - 2] == ' ') {
        const char c = n.back();
        if (c == 'x' || c == 'X') return {'X', n.substr(0, n.size() - 2)};
        if (c == 'y' || c == 'Y') return {'Y', n.substr(0, n.size() - 2)};
    }
    return {std::nullopt, {}};
}

// The kinds set_property can dispatch on. Its last branch takes whatever is left to be a lookup,
// so a kind added here needs a branch there too, or std::get would throw.
bool shown_kind(const Parameter& p) {
    return std::holds_alternative<param::Linear>(p.kind) ||
           std::holds_alternative<param::Point>(p.kind) ||
           std::holds_alternative<param::Visibility>(p.kind) ||
           std::holds_alternative<param::Lookup>(p.kind);
}

std::string state_names(const param::Visibility& v) {
    std::string out;
    for (const VisibilityState& s : v.states) {
        if (!out.empty()) out += ", ";
        out += s.name;
    }
    return out;
}

// Holds its own copies of what planning needs, so nothing in it depends on the drawing's entity
// while the changes are worked out.
struct Target {
    Reference ref;
    DynamicBlock graph;
    Insert insert;
    Vec3 base; // of the block the reference names
};

// Yields either the target or the message to show. It takes the drawing as const, so planning
// can't alter it.
std::variant<Target, std::string> find_target(const Drawing& drawing, Handle handle) {
    std::optional<Reference> r = reference::reference(drawing, handle);
    if (!r) return std::string(kNotDynamic);
    std::optional<DynamicBlock> d = dynamic_block(drawing, r->block);
    if (!d) return std::string(kNotDynamic);
    const EntityPtr* e = drawing.entity(handle);
    const Insert* ins = e ? (*e)->kind.get<Insert>() : nullptr;
    if (!ins) return std::string(kNotDynamic);
    // Block distances come from dividing by the scale; a flattened reference
    // has none to give, and its variant could not be shown either.
    if (ins->scale.x == 0.0 || ins->scale.y == 0.0) return std::string("The reference has a zero scale.");
    // The block name is read from the reference here, before the reference is moved into the
    // result below.
    const auto* block = drawing.block(r->block);
    const Vec3 base = block ? (*block)->base : Vec3{};
    return Target{std::move(*r), std::move(*d), *ins, base};
}

// NaN fails the comparison and infinity fails the second test, so a width that passes can be used
// to place points.
bool positive(double w) { return w > 0.0 && std::isfinite(w); }

std::optional<std::string> set_linear(Changes& changes, const Target& t, const Parameter& p,
                                      const param::Linear& linear, std::string_view name,
                                      std::string_view value) {
    const zendral_base::Result<double> v = number(value);
    if (!v) return v.error();
    // The user types a length as seen in the drawing: 50 on a reference with an X scale of 2 is 25
    // in the block. The absolute value keeps the length positive on a mirrored reference, and the
    // floor limits the quotient when the scale is tiny.
    const double sx = std::max(std::abs(t.insert.scale.x), 1e-12);
    const double u = v.value() / sx;
    const std::string not_positive = std::string(name) + " must be more than 0.";
    // Tested before allowed, which could otherwise lift a negative entry to the minimum and accept
    // it: -5 with a minimum of 10 would become 10. The negated form also rejects NaN.
    if (!(u > 0.0)) return not_positive;
    const double w = allowed(linear.values, u);
    // Tested again because snapping can reach zero: 0.2 with an increment of 1 rounds to 0.
    if (!positive(w)) return not_positive;
    const std::optional<Val> c = current(t.graph.parameters, t.ref.values, p.node);
    const auto* pts = c ? std::get_if<Val::Points>(&c->v) : nullptr;
    if (!pts) return std::string(name) + " has no points.";
    const auto [b, e] = linear_points(pts->base, pts->end, linear.from_midpoint, w);
    // Stored before chain runs, which matches table rows against this new length.
    changes[p.node] = Val{Val::Points{b, e}};
    return Plan::chain(changes, t.graph, t.ref.values, p.node, "UpdatedDistance");
}

std::optional<std::string> set_point(Changes& changes, const Target& t, const Parameter& p,
                                     char axis, std::string_view name, std::string_view value) {
    const std::optional<Val> c = current(t.graph.parameters, t.ref.values, p.node);
    const auto* at = c ? std::get_if<Val::Point>(&c->v) : nullptr;
    if (!at) return std::string(name) + " has no position.";
    const zendral_base::Result<double> v = number(value);
    if (!v) return v.error();
    // Starts from the current position, so the other coordinate and z keep their values.
    Vec3 moved = at->at;
    // A typed coordinate counts from the block's base point in drawing units. With a base x of 5
    // and an X scale of 2, "10" becomes 5 + 10 / 2 = 10 in the block.
    if (axis == 'X')
        moved.x = t.base.x + v.value() / std::max(std::abs(t.insert.scale.x), 1e-12);
    else
        moved.y = t.base.y + v.value() / std::max(std::abs(t.insert.scale.y), 1e-12);
    changes[p.node] = Val{Val::Point{moved}};
    return std::nullopt;
}

std::optional<std::string> set_visibility(Changes& changes, const Target& t, const Parameter& p,
                                          const param::Visibility& vis, std::string_view value) {
    const std::string_view wanted = utf8::trim(value);
    for (const VisibilityState& s : vis.states) {
        if (!utf8::ascii_iequal(s.name, wanted)) continue;
        // Stores the state's own spelling and not the user's, so "OPEN" typed for a state "Open"
        // is recorded as "Open".
        changes[p.node] = Val{Val::Text{s.name}};
        return Plan::chain(changes, t.graph, t.ref.values, p.node, "VisibilityState");
    }
    return in_quotes(value) + " is not a state of " + vis.label + ": " + state_names(vis) + ".";
}

std::optional<std::string> set_lookup(Changes& changes, const Target& t, const Parameter& p,
                                      const param::Lookup& lookup, std::string_view value) {
    // The typed text is a first value for the node. A matching row then writes its own cells, and
    // where its lookup column sets the lookup string, the table's spelling replaces this one.
    changes[p.node] = Val{Val::Text{std::string(utf8::trim(value))}};
    const zendral_base::Result<bool> applied =
        Plan::lookup(changes, t.graph, t.ref.values, p.node, value, std::nullopt);
    if (!applied) return applied.error();
    if (!applied.value()) return in_quotes(value) + " is not a value of " + lookup.label + ".";
    return std::nullopt;
}

std::optional<std::string> drag_linear(Changes& changes, const Target& t, const Parameter& p,
                                       const param::Linear& linear, GripPart part, Vec2 q2) {
    const std::string label(apply_label(p));
    const std::optional<Val> c = current(t.graph.parameters, t.ref.values, p.node);
    const auto* pts = c ? std::get_if<Val::Points>(&c->v) : nullptr;
    if (!pts) return label + " has no points.";
    const Vec3 b = pts->base;
    const Vec3 e = pts->end;
    const double length = (e - b).len();
    if (length < 1e-12) return label + " has no direction.";
    const Vec3 u = (e - b) * (1.0 / length);
    // The cursor has no height, so it takes the base's z and adds no difference in z against the
    // base.
    const Vec3 q{q2.x, q2.y, b.z};
    double t_new = 0.0;
    // The cursor is projected on the parameter's direction, so sideways movement has no effect.
    // With points at 0 and 10: a midpoint parameter with the cursor at 8 is 2 * 3 = 6 long, the
    // end dragged to 12 gives 12, and the base dragged to 3 gives 10 - 3 = 7.
    if (linear.from_midpoint)
        t_new = 2.0 * std::abs((q - (b + e) * 0.5).dot(u));
    else if (part == GripPart::End)
        t_new = (q - b).dot(u);
    else
        t_new = (e - q).dot(u);
    const double w = allowed(linear.values, t_new);
    // The raw length is tested as well as the snapped one. An end dragged past its base gives a
    // negative length, which a minimum would turn back into a valid one.
    if (!(t_new > 0.0) || !positive(w)) return label + " must be more than 0.";
    if (linear.from_midpoint) {
        const auto [nb, ne] = linear_points(b, e, true, w);
        changes[p.node] = Val{Val::Points{nb, ne}};
    } else if (part == GripPart::End) {
        // The point opposite the dragged grip stays fixed. The moved one is placed from the
        // snapped length and not at the cursor, so it stays on the line and on a permitted size.
        changes[p.node] = Val{Val::Points{b, b + u * w}};
    } else {
        changes[p.node] = Val{Val::Points{e - u * w, e}};
    }
    return Plan::chain(changes, t.graph, t.ref.values, p.node, "UpdatedDistance");
}

} // namespace

// Turns a failed parse into a message that quotes the text. set_linear and set_point show it as it
// is, while set_column puts a message about the table in its place.
zendral_base::Result<double> number(std::string_view text) {
    if (const auto v = parse::real(text)) return *v;
    return zendral_base::fail(in_quotes(text) + " is not a number.");
}

// Fits a length to its value set. The flags are bits: 8 turns on the list, 4 the increment, 1 the
// minimum and 2 the maximum. The steps run in that order, each on the result of the one before,
// and with no bit set the value comes back unchanged.
double allowed(const ValueSet& values, double x) {
    if ((values.flags & 8) != 0 && !values.list.empty()) {
        // The nearest entry wins, and on a tie the earlier one: 15 against 10 and 20 gives 10.
        double best = values.list.front();
        for (double entry : values.list)
            if (std::abs(entry - x) < std::abs(best - x)) best = entry;
        x = best;
    }
    if ((values.flags & 4) != 0 && values.increment > 0.0) {
        // Steps count from the minimum when there is one, else from zero. With a minimum of 10 and
        // an increment of 5, 18 is 1.6 steps up, rounds to 2 and gives 20.
        const double origin = (values.flags & 1) != 0 ? values.minimum : 0.0;
        x = origin + std::round((x - origin) / values.increment) * values.increment;
    }
    // The limits come after the snapping and have the last word, so a result may lie off the
    // steps: with a minimum of 10, an increment of 5 and a maximum of 22, 24 snaps to 25 and is
    // then cut to 22.
    if ((values.flags & 1) != 0 && !std::isnan(values.minimum)) x = std::max(x, values.minimum);
    if ((values.flags & 2) != 0 && values.maximum > 0.0) x = std::min(x, values.maximum);
    return x;
}

// Carries a changed input forward: each table that reads this property of the node is matched
// against the new values, and its output is then applied through lookup to the other tables.
// lookup does not call back here, so the work ends after one pass over the actions. Later tables
// see what earlier ones changed.
std::optional<std::string> Plan::chain(Changes& changes, const DynamicBlock& graph,
                                       const Stored& stored, std::int32_t node,
                                       std::string_view property) {
    for (std::size_t index = 0; index < graph.actions.size(); ++index) {
        const auto* table = std::get_if<action::Lookup>(&graph.actions[index].kind);
        if (!table || table->columns.empty()) continue;
        const bool reads_node = std::any_of(
            table->columns.begin(), table->columns.end(), [&](const LookupColumn& c) {
                // Lookup columns are passed over since they are outputs. The callers' two property
                // names, "UpdatedDistance" and "VisibilityState", both have 15 letters, so the
                // length test drops other names before the comparison.
                return !c.lookup && c.node == node && c.property.size() == 15 &&
                       utf8::ascii_iequal(c.property, property);
            });
        if (!reads_node) continue;
        const std::optional<std::size_t> k = output_column(*table);
        if (!k) continue;
        for (const std::vector<std::string>& row : table->rows) {
            if (!row_matches(row, *table, changes, graph, stored)) continue;
            if (*k < row.size()) {
                const std::int32_t out = table->columns[*k].node;
                changes[out] = Val{Val::Text{row[*k]}};
                const zendral_base::Result<bool> r =
                    lookup(changes, graph, stored, out, row[*k], index);
                if (!r) return r.error();
            }
            // The first matching row decides, even when it is too short to have an output cell. A
            // table without a matching row leaves its output alone.
            break;
        }
    }
    return std::nullopt;
}

// Runs tables in reverse: finds the row whose output for this node has the given text and writes
// its cells to the parameters they belong to. The result is true when at least one table had such
// a row, false when none did, and a failure when a cell could not be applied.
zendral_base::Result<bool> Plan::lookup(Changes& changes, const DynamicBlock& graph,
                                        const Stored& stored, std::int32_t node,
                                        std::string_view text, std::optional<std::size_t> skip) {
    const std::string_view wanted = utf8::trim(text);
    bool applied = false;
    for (std::size_t index = 0; index < graph.actions.size(); ++index) {
        if (skip && *skip == index) continue;
        const auto* table = std::get_if<action::Lookup>(&graph.actions[index].kind);
        if (!table || table->columns.empty()) continue;
        std::optional<std::size_t> j;
        // The node has to be an output of the table; a table that merely reads it is passed over.
        for (std::size_t c = 0; c < table->columns.size() && !j; ++c)
            if (table->columns[c].lookup && table->columns[c].node == node) j = c;
        if (!j) continue;
        // Compares trimmed text without regard to ASCII case. When several rows share the text,
        // the first is taken.
        const auto row = std::find_if(table->rows.begin(), table->rows.end(), [&](const auto& r) {
            return *j < r.size() && utf8::ascii_iequal(utf8::trim(r[*j]), wanted);
        });
        if (row == table->rows.end()) continue;
        // Rows and columns can differ in number, so just the pairs present in both are written.
        // The lookup column is among them and gets its own cell as its value.
        const std::size_t n = std::min(table->columns.size(), row->size());
        for (std::size_t c = 0; c < n; ++c)
            if (auto msg = set_column(changes, graph, stored, table->columns[c], (*row)[c]))
                return zendral_base::fail(std::move(*msg));
        // The loop goes on to the other tables, so one value can set parameters through several of
        // them; where two set the same node, the later table wins.
        applied = true;
    }
    return applied;
}

std::optional<std::string> set_property(Drawing& drawing, Handle handle, std::string_view name,
                                        std::string_view value) {
    auto found = find_target(drawing, handle);
    if (auto* msg = std::get_if<std::string>(&found)) return *msg;
    const Target& t = std::get<Target>(found);

    const std::string_view n = utf8::trim(name);
    const AxisName axis = split_axis(n);
    const Parameter* p = nullptr;
    for (const Parameter& candidate : t.graph.parameters) {
        if (!candidate.show_properties || !shown_kind(candidate)) continue;
        const std::string_view label = apply_label(candidate);
        // "Position X" is tried both as a whole label and as the label "Position" with an axis.
        // The first parameter that fits, in graph order, is taken.
        if (utf8::ascii_iequal(label, n) || (axis.axis && utf8::ascii_iequal(label, axis.prefix))) {
            p = &candidate;
            break;
        }
    }
    if (!p) return "The reference has no property " + in_quotes(name) + ".";

    Changes changes;
    const std::string not_yet = "Vantor CAD can't change " + std::string(name) + " yet.";
    std::optional<std::string> msg;
    if (const auto* linear = std::get_if<param::Linear>(&p->kind)) {
        if (axis.axis) return not_yet;
        msg = set_linear(changes, t, *p, *linear, name, value);
    } else if (std::holds_alternative<param::Point>(p->kind)) {
        // A point is set one coordinate at a time, so its bare label does not say which one the
        // value is for.
        if (!axis.axis) return not_yet;
        msg = set_point(changes, t, *p, *axis.axis, name, value);
    } else if (const auto* vis = std::get_if<param::Visibility>(&p->kind)) {
        msg = set_visibility(changes, t, *p, *vis, value);
    } else {
        msg = set_lookup(changes, t, *p, std::get<param::Lookup>(p->kind), value);
    }
    if (msg) return msg;
    // Comes after the tables have run, so that the nodes they changed are checked too.
    if (auto refused = not_applied(t.graph, changes)) return refused;
    return apply(drawing, handle, t.ref.block, t.ref.values, changes, p->node);
}

std::optional<std::string> drag_grip(Drawing& drawing, Handle handle, std::int32_t node,
                                     GripPart part, Vec2 to) {
    // A dragged point is stored without any later range test, so NaN or infinity has to be stopped
    // here.
    if (!std::isfinite(to.x) || !std::isfinite(to.y)) return "Invalid point.";
    auto found = find_target(drawing, handle);
    if (auto* msg = std::get_if<std::string>(&found)) return *msg;
    const Target& t = std::get<Target>(found);

    // The grip is dropped at a position in the drawing while parameters are kept in block
    // coordinates, so the insert's placement is undone first. A transform that can't be inverted
    // has no such position.
    const std::optional<zendral_geom::Mat3> inverse = t.insert.transform(t.base.xy()).inverse();
    if (!inverse) return "The reference has a zero scale.";
    const Vec2 q = inverse->apply(to);

    const Parameter* p = parameter_of(t.graph.parameters, node);
    if (!p) return "The reference has no such parameter.";

    Changes changes;
    std::optional<std::string> msg;
    if (std::holds_alternative<param::Point>(p->kind) && part == GripPart::At) {
        const std::optional<Val> c = current(t.graph.parameters, t.ref.values, node);
        const auto* at = c ? std::get_if<Val::Point>(&c->v) : nullptr;
        if (!at) return std::string(apply_label(*p)) + " has no position.";
        // The point goes to the cursor itself, with no value set applied, and keeps its z because
        // the drag is flat. No table run follows, as property_text has no text for a point that a
        // row could match.
        changes[node] = Val{Val::Point{{q.x, q.y, at->at.z}}};
    } else if (const auto* linear = std::get_if<param::Linear>(&p->kind);
               linear && (part == GripPart::Base || part == GripPart::End)) {
        msg = drag_linear(changes, t, *p, *linear, part, q);
    } else {
        return "That grip can't be dragged.";
    }
    if (msg) return msg;
    if (auto refused = not_applied(t.graph, changes)) return refused;
    return apply(drawing, handle, t.ref.block, t.ref.values, changes, node);
}

} // namespace zendral_model::dynblock::apply
