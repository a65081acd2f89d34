#include "zendral_model/dynblock_reference.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "dynblock_parse.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_model::dynblock {

namespace {

namespace utf8 = zendral_base::utf8;
using nlohmann::json;

// Data-dictionary entries read from one reference at most.
constexpr std::size_t kValueEntryLimit = 10000;

double ref_distance(const Vec3& a, const Vec3& b) {
    const Vec3 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The reference entity's payload, model space first, then the layouts.
const Insert* ref_insert_of(const Drawing& drawing, Handle handle) {
    const EntityPtr* e = drawing.entity(handle);
    return e && *e ? (*e)->kind.get<Insert>() : nullptr;
}

} // namespace

std::optional<std::string> Current::property(std::int32_t node, std::string_view name) const {
    const Parameter* p = parameter_of(parameters, node);
    if (!p) return std::nullopt;
    const auto found = values.find(node);
    const reference::Value* stored = found == values.end() ? nullptr : &found->second;
    const std::string lower = utf8::ascii_lower(name);
    if (const auto* linear = std::get_if<param::Linear>(&p->kind)) {
        if (lower != "distance" && lower != "updateddistance") return std::nullopt;
        const auto* points = stored ? std::get_if<reference::Points>(stored) : nullptr;
        return parse::shortest(points ? ref_distance(points->base, points->end)
                                      : ref_distance(linear->base, linear->end));
    }
    if (const auto* visibility = std::get_if<param::Visibility>(&p->kind)) {
        if (lower != "visibilitystate") return std::nullopt;
        if (const auto* text = stored ? std::get_if<reference::Text>(stored) : nullptr) return text->value;
        if (visibility->states.empty()) return std::nullopt;
        return visibility->states.front().name;
    }
    if (std::holds_alternative<param::Lookup>(p->kind)) {
        if (lower != "lookupstring") return std::nullopt;
        if (const auto* text = stored ? std::get_if<reference::Text>(stored) : nullptr) return text->value;
        return std::nullopt;
    }
    return std::nullopt;
}

namespace reference {

Objects objects(const Foreign& foreign) {
    Objects out;
    out.reserve(foreign.objects.size());
    for (const ForeignObject& o : foreign.objects) out[o.handle] = &o;
    return out;
}

std::optional<Handle> entry(const Objects& objects, Handle dictionary, std::string_view name) {
    const auto d = objects.find(dictionary);
    if (d == objects.end()) return std::nullopt;
    const std::vector<RawTag>& tags = d->second->tags;
    const auto named = std::find_if(tags.begin(), tags.end(), [&](const RawTag& t) {
        return t.code == 3 && utf8::ascii_iequal(t.value, name);
    });
    if (named == tags.end() || named + 1 == tags.end()) return std::nullopt;
    const RawTag& link = *(named + 1);
    if (link.code != 360 && link.code != 350) return std::nullopt;
    return Handle::parse_hex(link.value);
}

std::vector<std::pair<std::string, Handle>> entries(const Objects& objects, Handle dictionary) {
    std::vector<std::pair<std::string, Handle>> out;
    const auto d = objects.find(dictionary);
    if (d == objects.end()) return out;
    std::optional<std::string> pending;
    for (const RawTag& t : d->second->tags) {
        if (t.code == 3) {
            pending = t.value;
        } else if (t.code == 350 || t.code == 360) {
            const auto h = Handle::parse_hex(t.value);
            if (pending && h) out.emplace_back(std::move(*pending), *h);
            pending.reset();
        }
    }
    return out;
}

std::optional<Value> value(const ForeignObject& record) {
    std::vector<std::string_view> xs, ys, zs;
    for (const RawTag& t : record.tags) {
        switch (t.code) {
        case 1: return Text{t.value};
        case 10: xs.push_back(t.value); break;
        case 20: ys.push_back(t.value); break;
        case 30: zs.push_back(t.value); break;
        default: break;
        }
    }
    // The n-th point is made of the n-th group of each code.
    const auto point = [&](std::size_t n) -> std::optional<Vec3> {
        if (n >= xs.size() || n >= ys.size()) return std::nullopt;
        const auto x = parse::real(xs[n]);
        const auto y = parse::real(ys[n]);
        if (!x || !y) return std::nullopt;
        const double z = n < zs.size() ? parse::real(zs[n]).value_or(0.0) : 0.0;
        return Vec3{*x, *y, z};
    };
    const auto first = point(0);
    if (!first) return std::nullopt;
    if (const auto second = point(1)) return Points{*first, *second};
    return Point{*first};
}

std::optional<Reference> reference(const Drawing& drawing, Handle handle) {
    const Insert* ins = ref_insert_of(drawing, handle);
    if (!ins) return std::nullopt;
    const Foreign& foreign = *drawing.foreign;
    const Objects objs = objects(foreign);

    std::optional<Handle> representation;
    if (const auto extra = foreign.by_handle.find(handle);
        extra != foreign.by_handle.end() && extra->second.xdictionary)
        representation = entry(objs, *extra->second.xdictionary, "AcDbBlockRepresentation");
    if (!representation) {
        if (!dynamic_block(drawing, ins->block)) return std::nullopt;
        const auto* block = drawing.block(ins->block);
        return Reference{block ? (*block)->name : ins->block, {}};
    }

    // A representation that does not lead to a dynamic definition is broken;
    // the reference's own block name is not a fallback then.
    const auto data = entry(objs, *representation, "AcDbRepData");
    if (!data) return std::nullopt;
    const auto data_object = objs.find(*data);
    if (data_object == objs.end()) return std::nullopt;
    const std::vector<RawTag>& tags = data_object->second->tags;
    const auto link = std::find_if(tags.begin(), tags.end(), [](const RawTag& t) { return t.code == 340; });
    if (link == tags.end()) return std::nullopt;
    const auto record = Handle::parse_hex(link->value);
    if (!record) return std::nullopt;
    const auto identity = foreign.handle_identities.find(*record);
    if (identity == foreign.handle_identities.end() || identity->second.first != "BLOCK_RECORD")
        return std::nullopt;
    const auto* block = drawing.block(identity->second.second);
    if (!block || !dynamic_block(drawing, (*block)->name)) return std::nullopt;

    Reference out{(*block)->name, {}};
    const auto cache = entry(objs, *representation, "AppDataCache");
    const auto values = cache ? entry(objs, *cache, "ACAD_ENHANCEDBLOCKDATA") : std::nullopt;
    if (!values) return out;
    std::vector<std::pair<std::string, Handle>> records = entries(objs, *values);
    if (records.size() > kValueEntryLimit) records.resize(kValueEntryLimit);
    for (const auto& [name, h] : records) {
        const auto node = parse::i32(name);
        const auto object = objs.find(h);
        if (!node || object == objs.end()) continue;
        if (auto v = value(*object->second)) out.values.insert_or_assign(*node, std::move(*v));
    }
    return out;
}

bool cells_equal(std::string_view cell, std::string_view text) {
    cell = utf8::trim(cell);
    text = utf8::trim(text);
    const auto a = parse::real(cell);
    const auto b = parse::real(text);
    if (a && b)
        return std::abs(*a - *b) <= 1e-6 * std::max({1.0, std::abs(*a), std::abs(*b)});
    return utf8::ascii_iequal(cell, text);
}

namespace {

// A number as the drawing shows lengths: fixed-point with LUPREC decimals
// (0 to 8; 4 when the variable is missing or not a whole number).
std::string ref_number(const Drawing& drawing, double value) {
    int digits = 4;
    if (const HVal* v = drawing.header.get("LUPREC"))
        if (const auto n = v->as_i64()) digits = static_cast<int>(std::clamp<std::int64_t>(*n, 0, 8));
    char buffer[400];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
    return n > 0 && static_cast<std::size_t>(n) < sizeof buffer ? std::string(buffer, static_cast<std::size_t>(n))
                                                                 : parse::shortest(value);
}

bool ref_known_property(std::string_view property) {
    for (const std::string_view known : {"distance", "updateddistance", "visibilitystate", "lookupstring"})
        if (utf8::ascii_iequal(property, known)) return true;
    return false;
}

CustomProperty ref_lookup_property(const DynamicBlock& d, const Current& view, const Parameter& p,
                                   const std::string& label) {
    struct Qualifying {
        const action::Lookup* table;
        std::size_t column;
    };
    std::vector<Qualifying> qualifying;
    for (const Action& a : d.actions) {
        const auto* table = std::get_if<action::Lookup>(&a.kind);
        if (!table || table->rows.empty()) continue;
        const auto col = std::find_if(table->columns.begin(), table->columns.end(),
                                      [&](const LookupColumn& c) { return c.lookup && c.node == p.node; });
        if (col != table->columns.end())
            qualifying.push_back({table, static_cast<std::size_t>(col - table->columns.begin())});
    }

    CustomProperty out{label, "Custom", {}, false};
    if (qualifying.empty()) return out;
    for (const Qualifying& q : qualifying)
        for (const auto& row : q.table->rows)
            if (q.column < row.size() &&
                std::find(out.choices.begin(), out.choices.end(), row[q.column]) == out.choices.end())
                out.choices.push_back(row[q.column]);

    const auto pick = [&](const Qualifying& q) -> std::optional<std::string> {
        for (const auto& row : q.table->rows) {
            bool matches = true;
            for (std::size_t i = 0; i < q.table->columns.size() && matches; ++i) {
                const LookupColumn& c = q.table->columns[i];
                if (c.lookup) continue;
                const auto text = view.property(c.node, c.property);
                matches = i < row.size() && text && cells_equal(row[i], *text);
            }
            if (matches) return q.column < row.size() ? std::optional(row[q.column]) : std::nullopt;
        }
        return std::nullopt;
    };
    std::optional<std::string> common = pick(qualifying.front());
    for (std::size_t i = 1; i < qualifying.size() && common; ++i)
        if (pick(qualifying[i]) != common) common.reset();
    const Qualifying& last = qualifying.back();
    out.value = common ? *common : last.table->columns[last.column].unmatched;

    out.editable = std::all_of(qualifying.begin(), qualifying.end(), [](const Qualifying& q) {
        return std::all_of(q.table->columns.begin(), q.table->columns.end(),
                           [](const LookupColumn& c) { return ref_known_property(c.property); });
    });
    return out;
}

json ref_point(const Vec3& p) { return json{{"x", p.x}, {"y", p.y}, {"z", p.z}}; }

} // namespace

std::optional<std::pair<std::string, std::vector<CustomProperty>>>
custom_properties(const Drawing& drawing, Handle handle) {
    const auto r = reference(drawing, handle);
    if (!r) return std::nullopt;
    const Insert* ins = ref_insert_of(drawing, handle);
    if (!ins) return std::nullopt;
    const auto d = dynamic_block(drawing, r->block);
    if (!d) return std::nullopt;

    const double sx = std::abs(ins->scale.x);
    const double sy = std::abs(ins->scale.y);
    Vec3 base;
    if (const auto* block = drawing.block(r->block)) base = (*block)->base;
    const Current view{d->parameters, r->values};

    std::vector<CustomProperty> out;
    for (const Parameter& p : d->parameters) {
        if (!p.show_properties) continue;
        const auto found = r->values.find(p.node);
        const Value* v = found == r->values.end() ? nullptr : &found->second;
        if (const auto* linear = std::get_if<param::Linear>(&p.kind)) {
            const auto* points = v ? std::get_if<Points>(v) : nullptr;
            const double length = points ? ref_distance(points->base, points->end)
                                         : ref_distance(linear->base, linear->end);
            CustomProperty prop{linear->label, ref_number(drawing, length * sx), {}, true};
            if (linear->values.flags & 8)
                for (const double entry : linear->values.list)
                    prop.choices.push_back(ref_number(drawing, entry * sx));
            out.push_back(std::move(prop));
        } else if (const auto* point = std::get_if<param::Point>(&p.kind)) {
            const auto* at = v ? std::get_if<Point>(v) : nullptr;
            const Vec3 pos = at ? at->at : point->at;
            out.push_back({point->label + " X", ref_number(drawing, (pos.x - base.x) * sx), {}, true});
            out.push_back({point->label + " Y", ref_number(drawing, (pos.y - base.y) * sy), {}, true});
        } else if (const auto* visibility = std::get_if<param::Visibility>(&p.kind)) {
            CustomProperty prop{visibility->label, view.property(p.node, "VisibilityState").value_or(""), {}, true};
            for (const VisibilityState& s : visibility->states) prop.choices.push_back(s.name);
            out.push_back(std::move(prop));
        } else if (const auto* lookup = std::get_if<param::Lookup>(&p.kind)) {
            out.push_back(ref_lookup_property(*d, view, p, lookup->label));
        }
    }
    return std::pair{r->block, std::move(out)};
}

nlohmann::json to_json(const Value& value) {
    return std::visit(zendral_base::Overloaded{
                          [](const Text& t) { return json{{"type", "text"}, {"value", t.value}}; },
                          [](const Point& p) { return json{{"type", "point"}, {"at", ref_point(p.at)}}; },
                          [](const Points& p) {
                              return json{{"type", "points"}, {"base", ref_point(p.base)}, {"end", ref_point(p.end)}};
                          },
                      },
                      value);
}

nlohmann::json values_to_json(const std::map<std::int32_t, Value>& values) {
    json out = json::object();
    for (const auto& [node, v] : values) out[std::to_string(node)] = to_json(v);
    return out;
}

nlohmann::json to_json(const CustomProperty& property) {
    return json{{"name", property.name},
                {"value", property.value},
                {"choices", json(property.choices)},
                {"editable", property.editable}};
}

} // namespace reference

namespace apply {

Val from_stored(const reference::Value& value) {
    return std::visit(zendral_base::Overloaded{
                          [](const reference::Text& t) { return Val{Val::Text{t.value}}; },
                          [](const reference::Point& p) { return Val{Val::Point{p.at}}; },
                          [](const reference::Points& p) { return Val{Val::Points{p.base, p.end}}; },
                      },
                      value);
}

std::optional<Val> current(const std::vector<Parameter>& parameters,
                           const std::map<std::int32_t, reference::Value>& stored,
                           std::int32_t node) {
    const Parameter* p = parameter_of(parameters, node);
    if (!p) return std::nullopt;
    if (const auto v = stored.find(node); v != stored.end()) return from_stored(v->second);
    const auto points = [](const Vec3& base, const Vec3& end) -> std::optional<Val> {
        return Val{Val::Points{base, end}};
    };
    return std::visit(
        zendral_base::Overloaded{
            [&](const param::Linear& k) { return points(k.base, k.end); },
            [&](const param::Polar& k) { return points(k.base, k.end); },
            [&](const param::Xy& k) { return points(k.base, k.end); },
            [&](const param::Rotation& k) { return points(k.base, k.end); },
            [&](const param::Alignment& k) { return points(k.base, k.end); },
            [&](const param::Flip& k) { return points(k.base, k.end); },
            [](const param::Point& k) -> std::optional<Val> { return Val{Val::Point{k.at}}; },
            [](const param::Visibility& k) -> std::optional<Val> {
                return Val{Val::Text{k.states.empty() ? std::string() : k.states.front().name}};
            },
            [](const param::Lookup&) -> std::optional<Val> { return std::nullopt; },
            [](const param::BasePoint&) -> std::optional<Val> { return std::nullopt; },
            [](const param::Other&) -> std::optional<Val> { return std::nullopt; },
        },
        p->kind);
}

} // namespace apply

} // namespace zendral_model::dynblock
