// `properties.set`: the common properties of every target and the geometry
// keys of nine kinds, from one JSON object of keys and values.
//
// Every value is read and checked before the drawing is touched: the common
// values once, and each geometry key once for every kind among the targets
// that uses it. Then one change, built once, runs on each target through the
// store's copy-on-write change. A target that no space holds undoes the
// whole call, so a call either changes every target or none.
#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/draw/mtext.hpp"
#include "cmd/properties/props.hpp"
#include "props_colour.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_model/library.hpp"

namespace zendral_engine::cmd::props {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::Color;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::KindId;
using zendral_model::Lineweight;
using zendral_model::Transparency;
using zendral_model::Vec3;

namespace {

constexpr std::string_view kSetCommand = "properties.set";
constexpr double kSetRadiansPerDegree = 0.017453292519943295;
constexpr double kSetTau = 6.283185307179586;
constexpr double kSetPi = 3.141592653589793;
// A line length from this size up loses the start point's precision.
constexpr double kMaxLineLength = 1e15;

// What a geometry value must be for the kinds that use its key.
enum class Want : std::uint8_t {
    Positive,
    NonNegative,
    Finite,
    NonZero,
    Point,
    Text,
    Flag,
    Length
};

struct GeomKey {
    KindId kind;
    std::string_view key;
    Want want;
};

// The geometry keys in the order they are applied to an entity of the kind.
constexpr std::array kGeomKeys{
    GeomKey{KindId::Line, "start", Want::Point},
    GeomKey{KindId::Line, "end", Want::Point},
    GeomKey{KindId::Line, "length", Want::Length},
    GeomKey{KindId::Line, "angle", Want::Finite},
    GeomKey{KindId::Circle, "center", Want::Point},
    GeomKey{KindId::Circle, "radius", Want::Positive},
    GeomKey{KindId::Circle, "diameter", Want::Positive},
    GeomKey{KindId::Circle, "circumference", Want::Positive},
    GeomKey{KindId::Circle, "area", Want::Positive},
    GeomKey{KindId::Arc, "center", Want::Point},
    GeomKey{KindId::Arc, "radius", Want::Positive},
    GeomKey{KindId::Arc, "startAngle", Want::Finite},
    GeomKey{KindId::Arc, "endAngle", Want::Finite},
    GeomKey{KindId::LwPolyline, "width", Want::NonNegative},
    GeomKey{KindId::LwPolyline, "closed", Want::Flag},
    GeomKey{KindId::Text, "text", Want::Text},
    GeomKey{KindId::Text, "height", Want::Positive},
    GeomKey{KindId::Text, "rotation", Want::Finite},
    GeomKey{KindId::Text, "widthFactor", Want::Positive},
    GeomKey{KindId::Text, "position", Want::Point},
    GeomKey{KindId::MText, "text", Want::Text},
    GeomKey{KindId::MText, "height", Want::Positive},
    GeomKey{KindId::MText, "width", Want::NonNegative},
    GeomKey{KindId::MText, "rotation", Want::Finite},
    GeomKey{KindId::Insert, "rotation", Want::Finite},
    GeomKey{KindId::Insert, "scale", Want::NonZero},
    GeomKey{KindId::Dimension, "textOverride", Want::Text},
    GeomKey{KindId::Hatch, "pattern", Want::Text},
    GeomKey{KindId::Hatch, "scale", Want::Positive},
    GeomKey{KindId::Hatch, "angle", Want::Finite},
};

using KindSet = std::bitset<zendral_model::kKindCount>;

std::optional<double> set_finite(const json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

bool set_wanted(Want want, const json& v) {
    if (want == Want::Point) return point_value(v).has_value();
    if (want == Want::Text) return v.is_string();
    if (want == Want::Flag) return v.is_boolean();
    const std::optional<double> d = set_finite(v);
    if (!d) return false;
    switch (want) {
    case Want::Positive:
        return *d > 0.0;
    case Want::NonNegative:
        return *d >= 0.0;
    case Want::NonZero:
        return *d != 0.0;
    case Want::Length:
        return *d > 0.0 && *d < kMaxLineLength;
    default:
        return true;
    }
}

std::string set_wanted_message(Want want, std::string_view key) {
    const std::string k = "`" + std::string(key) + "` ";
    switch (want) {
    case Want::Positive:
        return k + "must be a number greater than 0";
    case Want::NonNegative:
        return k + "must be a number of 0 or more";
    case Want::Finite:
        return k + "must be a number";
    case Want::NonZero:
        return k + "must be a number other than 0";
    case Want::Point:
        return k + "must be a point ([x, y])";
    case Want::Text:
        return k + "must be a text";
    case Want::Flag:
        return k + "must be true or false";
    case Want::Length:
        return k + "must be a number greater than 0 and below 1e15";
    }
    return k + "is not valid";
}

EngineError set_bad(std::string_view message) {
    return bad(kSetCommand, message);
}

// A transparency: "ByLayer", "ByBlock", or a percentage 0..90 as a number
// or a text with trailing percent signs, rounded to a whole percentage.
std::optional<Transparency> set_transparency(const json& v) {
    std::optional<double> percent;
    if (v.is_number()) {
        percent = v.get<double>();
    } else if (v.is_string()) {
        std::string_view text = zendral_base::utf8::trim(v.get_ref<const std::string&>());
        if (zendral_base::utf8::ascii_iequal(text, "bylayer")) return Transparency::by_layer();
        if (zendral_base::utf8::ascii_iequal(text, "byblock")) return Transparency::by_block();
        while (text.ends_with('%')) text.remove_suffix(1);
        text = zendral_base::utf8::trim(text);
        percent = zendral_model::parse_decimal_f64(text);
    }
    if (!percent || !std::isfinite(*percent) || *percent < 0.0 || *percent > 90.0)
        return std::nullopt;
    return Transparency::of_percent(static_cast<std::uint8_t>(std::round(*percent)));
}

// The values of one call, read and checked before any change.
struct SetValues {
    std::optional<bool> annotative;
    std::optional<std::string> layer;
    bool create_layer = false;
    std::optional<Color> color;
    std::optional<std::string> linetype;
    std::optional<Lineweight> lineweight;
    std::optional<double> ltscale;
    std::optional<Transparency> transparency;
    std::optional<bool> visible;
    std::optional<std::string> dim_style;
    zendral_model::AnnoScale anno_scale;

    bool any_common() const {
        return annotative || layer || color || linetype || lineweight || ltscale || transparency ||
               visible;
    }
};

// Colour, transparency, lineweight, linetype scale and the two flags: the
// checks that need no drawing.
EngineResult<void> read_plain_values(const json& args, SetValues& out) {
    if (const json* v = member(args, "color")) {
        out.color = detail::colour_value(*v);
        if (!out.color) return fail(set_bad("bad colour"));
    }
    if (const json* v = member(args, "transparency")) {
        out.transparency = set_transparency(*v);
        if (!out.transparency)
            return fail(
                set_bad("transparency must be ByLayer, ByBlock or a percentage from 0 to 90"));
    }
    if (const json* v = member(args, "lineweight")) {
        out.lineweight = layer::parse_lw(*v);
        if (!out.lineweight) return fail(set_bad("bad lineweight"));
    }
    if (const json* v = member(args, "ltscale")) {
        if (!set_wanted(Want::Positive, *v))
            return fail(set_bad(set_wanted_message(Want::Positive, "ltscale")));
        out.ltscale = v->get<double>();
    }
    for (std::string_view key : {"visible", "annotative"}) {
        const json* v = member(args, key);
        if (!v) continue;
        if (!v->is_boolean()) return fail(set_bad(set_wanted_message(Want::Flag, key)));
        (key == "visible" ? out.visible : out.annotative) = v->get<bool>();
    }
    return {};
}

// Linetype, layer and dimension style, resolved against the drawing's tables.
EngineResult<void> read_table_values(const json& args, const Drawing& drawing, SetValues& out) {
    if (const json* v = member(args, "linetype")) {
        if (!v->is_string()) return fail(set_bad(set_wanted_message(Want::Text, "linetype")));
        const std::string& name = v->get_ref<const std::string&>();
        if (zendral_base::utf8::ascii_iequal(name, "ByLayer") ||
            zendral_base::utf8::ascii_iequal(name, "ByBlock")) {
            out.linetype = name;
        } else if (const zendral_model::Linetype* lt = drawing.linetype(name)) {
            out.linetype = lt->name;
        } else {
            return fail(set_bad("linetype `" + name + "` is not loaded"));
        }
    }
    if (const json* v = member(args, "layer")) {
        if (!v->is_string()) return fail(set_bad(set_wanted_message(Want::Text, "layer")));
        const std::string name(zendral_base::utf8::trim(v->get_ref<const std::string&>()));
        if (!drawing.layer(name)) {
            // A layer made here follows the rule of every new layer name.
            if (!layer::valid_name(name)) return fail(set_bad("invalid layer name"));
            out.create_layer = true;
        }
        out.layer = name;
    }
    if (const json* v = member(args, "dimStyle")) {
        if (!v->is_string()) return fail(set_bad(set_wanted_message(Want::Text, "dimStyle")));
        const std::string& name = v->get_ref<const std::string&>();
        const zendral_model::DimStyle* style = drawing.dim_style(name);
        if (!style) return fail(set_bad("dimension style `" + name + "` not found"));
        out.dim_style = style->name;
    }
    out.anno_scale = drawing.current_anno_scale();
    return {};
}

// Whether a hatch may take the pattern name: the name it already has, a
// built-in pattern or a loaded one. Any other name would leave the hatch
// with nothing to draw.
bool known_pattern(const zendral_model::Hatch& hatch, std::string_view name) {
    if (zendral_base::utf8::ascii_iequal(hatch.pattern, name)) return true;
    if (zendral_model::library::pattern(name)) return true;
    return hatch::patfile::user_pattern(name).has_value();
}

// A target as found before the change: its kind and the space that holds
// it (0 model space, n the paper space of layout n − 1), so that the change
// goes straight to its store.
struct FoundTarget {
    Handle handle;
    KindId kind;
    std::size_t space;
};

// The document's error for a handle that no space holds.
EngineError missing_target(Handle h) {
    return EngineError(zendral_model::DocError{{zendral_model::DocError::NoSuchEntity{h}}});
}

std::optional<FoundTarget> find_target(const Drawing& drawing, Handle h) {
    const zendral_model::EntityPtr* e = drawing.model.get(h);
    std::size_t space = 0;
    for (std::size_t i = 0; !e && i < drawing.layouts.size(); ++i) {
        e = drawing.layouts[i].entities.get(h);
        space = i + 1;
    }
    if (!e) return std::nullopt;
    return FoundTarget{h, (*e)->kind.id(), space};
}

// Every target exists, and every geometry value suits each kind among the
// targets that uses its key. The targets are returned in order.
EngineResult<std::vector<FoundTarget>> check_targets(const json& args, const Drawing& drawing,
                                                     std::span<const Handle> handles) {
    std::vector<FoundTarget> found;
    found.reserve(handles.size());
    KindSet kinds;
    const json* pattern = member(args, "pattern");
    const bool pattern_text = pattern && pattern->is_string();
    for (Handle h : handles) {
        const std::optional<FoundTarget> target = find_target(drawing, h);
        if (!target) return fail(missing_target(h));
        found.push_back(*target);
        kinds.set(static_cast<std::size_t>(target->kind));
        if (!pattern_text || target->kind != KindId::Hatch) continue;
        const std::string& name = pattern->get_ref<const std::string&>();
        if (!known_pattern(*(*drawing.entity(h))->kind.get<zendral_model::Hatch>(), name))
            return fail(set_bad("unknown hatch pattern `" + name + "`"));
    }
    for (const GeomKey& g : kGeomKeys) {
        if (!kinds.test(static_cast<std::size_t>(g.kind))) continue;
        const json* v = member(args, g.key);
        if (v && !set_wanted(g.want, *v)) return fail(set_bad(set_wanted_message(g.want, g.key)));
    }
    return found;
}

// The geometry values as read; each is used only for kinds it was checked for.
struct GeomValues {
    std::optional<Vec2> start, end, center, position;
    std::optional<double> length, angle, radius, diameter, circumference, area;
    std::optional<double> start_angle, end_angle, width, height, rotation, width_factor, scale;
    std::optional<bool> closed;
    std::optional<std::string> text, text_override, pattern;
};

GeomValues read_geometry(const json& args) {
    GeomValues g;
    const auto point = [&](std::string_view key) { return point_param(args, key); };
    const auto number = [&](std::string_view key) -> std::optional<double> {
        const json* v = member(args, key);
        return v ? set_finite(*v) : std::nullopt;
    };
    const auto text = [&](std::string_view key) -> std::optional<std::string> {
        if (auto s = str_param(args, key)) return std::string(*s);
        return std::nullopt;
    };
    g.start = point("start");
    g.end = point("end");
    g.center = point("center");
    g.position = point("position");
    g.length = number("length");
    g.angle = number("angle");
    g.radius = number("radius");
    g.diameter = number("diameter");
    g.circumference = number("circumference");
    g.area = number("area");
    g.start_angle = number("startAngle");
    g.end_angle = number("endAngle");
    g.width = number("width");
    g.height = number("height");
    g.rotation = number("rotation");
    g.width_factor = number("widthFactor");
    g.scale = number("scale");
    if (const json* v = member(args, "closed"); v && v->is_boolean()) g.closed = v->get<bool>();
    g.text = text("text");
    g.text_override = text("textOverride");
    g.pattern = text("pattern");
    return g;
}

bool uses_any_geometry(const json& args) {
    for (const GeomKey& g : kGeomKeys)
        if (member(args, g.key)) return true;
    return false;
}

// The change run on the entity in model space or else in the first layout
// that holds it; false when none does.
bool modify_in_any_space(Drawing& drawing, Handle h, const std::function<void(Entity&)>& change) {
    if (drawing.model.modify(h, change)) return true;
    for (zendral_model::Layout& layout : drawing.layouts)
        if (layout.entities.modify(h, change)) return true;
    return false;
}

bool uses_geometry(KindId kind, const json& args) {
    for (const GeomKey& g : kGeomKeys)
        if (g.kind == kind && member(args, g.key)) return true;
    return false;
}

void put_xy(Vec3& p, Vec2 xy) {
    p.x = xy.x;
    p.y = xy.y;
}

void change_line(zendral_model::Line& line, const GeomValues& g) {
    if (g.start) put_xy(line.a, *g.start);
    if (g.end) put_xy(line.b, *g.end);
    if (!g.length && !g.angle) return;
    const Vec2 a = line.a.xy();
    const Vec2 d = line.b.xy() - a;
    const double length = g.length.value_or(d.len());
    const double angle =
        g.angle ? *g.angle * kSetRadiansPerDegree : zendral_geom::norm_angle(std::atan2(d.y, d.x));
    const Vec2 end{a.x + length * std::cos(angle), a.y + length * std::sin(angle)};
    if (end.is_finite()) put_xy(line.b, end);
}

void change_circle(zendral_model::Circle& circle, const GeomValues& g) {
    if (g.center) put_xy(circle.center, *g.center);
    // In this order: the last size given wins.
    if (g.radius) circle.radius = *g.radius;
    if (g.diameter) circle.radius = *g.diameter * 0.5;
    if (g.circumference) circle.radius = *g.circumference / kSetTau;
    if (g.area) circle.radius = std::sqrt(*g.area / kSetPi);
}

void change_arc(zendral_model::Arc& arc, const GeomValues& g) {
    if (g.center) put_xy(arc.center, *g.center);
    if (g.radius) arc.radius = *g.radius;
    if (g.start_angle) arc.start = zendral_geom::norm_angle(*g.start_angle * kSetRadiansPerDegree);
    if (g.end_angle) arc.end = zendral_geom::norm_angle(*g.end_angle * kSetRadiansPerDegree);
}

// The point a text's position names: the insertion point for left-baseline,
// aligned and fitted text, else the alignment point when there is one.
Vec3 text_position_ref(const zendral_model::Text& t) {
    using zendral_model::HAlign;
    using zendral_model::VAlign;
    const bool by_insert = (t.halign == HAlign::left && t.valign == VAlign::baseline) ||
                           t.halign == HAlign::aligned || t.halign == HAlign::fit;
    if (by_insert || !t.alignPt) return t.insert;
    return *t.alignPt;
}

void change_text(zendral_model::Text& t, const GeomValues& g) {
    if (g.text) t.value = *g.text;
    if (g.height) t.height = *g.height;
    if (g.rotation) t.rotation = *g.rotation * kSetRadiansPerDegree;
    if (g.width_factor) t.widthFactor = *g.width_factor;
    if (g.position) {
        const Vec3 r = text_position_ref(t);
        const Vec2 d = *g.position - r.xy();
        t.insert.x += d.x;
        t.insert.y += d.y;
        if (t.alignPt) {
            t.alignPt->x += d.x;
            t.alignPt->y += d.y;
        }
    }
}


void change_mtext(zendral_model::MText& m, const GeomValues& g) {
    if (g.text) m.contents = draw::mtext_paragraph_breaks(*g.text);
    if (g.height) m.height = *g.height;
    if (g.width) m.width = *g.width;
    if (g.rotation) m.rotation = *g.rotation * kSetRadiansPerDegree;
}

// Attributes turn with their reference about its insertion point.
void turn_attributes(zendral_model::Insert& ins, double delta) {
    const Mat3 turn = Mat3::rotate_about(ins.insert.xy(), delta);
    for (zendral_model::Attrib& a : ins.attribs) {
        put_xy(a.text.insert, turn.apply(a.text.insert.xy()));
        if (a.text.alignPt) put_xy(*a.text.alignPt, turn.apply(a.text.alignPt->xy()));
        a.text.rotation = zendral_geom::norm_angle(a.text.rotation + delta);
        if (a.multiline) {
            zendral_model::MText& m = a.multiline->mtext;
            put_xy(m.insert, turn.apply(m.insert.xy()));
            m.rotation = zendral_geom::norm_angle(m.rotation + delta);
        }
    }
}

// Attributes grow with their reference about its insertion point.
void scale_attributes(zendral_model::Insert& ins, double factor) {
    const Vec2 c = ins.insert.xy();
    const Mat3 grow{{factor, 0.0, 0.0, factor, c.x - factor * c.x, c.y - factor * c.y}};
    for (zendral_model::Attrib& a : ins.attribs) {
        zendral_model::EntityKind as_text{a.text};
        as_text.transform(grow);
        a.text = *as_text.get<zendral_model::Text>();
        a.transform_multiline(grow);
    }
}

void change_insert(zendral_model::Insert& ins, const GeomValues& g) {
    if (g.rotation) {
        const double r = *g.rotation * kSetRadiansPerDegree;
        if (!ins.attribs.empty()) turn_attributes(ins, r - ins.rotation);
        ins.rotation = r;
    }
    if (g.scale) {
        const double s = *g.scale;
        // A mirrored (negative) scale is set on the reference alone.
        if (s > 0.0 && ins.scale.x > 0.0) scale_attributes(ins, s / ins.scale.x);
        ins.scale = {s, s, s};
    }
}

void change_hatch(zendral_model::Hatch& hatch, const GeomValues& g) {
    if (g.pattern) {
        const std::string& name = *g.pattern;
        // The same name in another letter case keeps the lines the hatch has.
        if (!zendral_base::utf8::ascii_iequal(name, hatch.pattern))
            hatch.patternLines = hatch::patfile::lines_for(name);
        hatch.pattern = zendral_base::utf8::ascii_upper(name);
        hatch.solid = hatch.pattern == "SOLID";
        if (!hatch.solid) hatch.gradient.reset();
    }
    if (g.scale) hatch.scale = *g.scale;
    if (g.angle) hatch.angle = *g.angle * kSetRadiansPerDegree;
}

void set_geometry_props(zendral_model::EntityKind& kind, const GeomValues& g,
                        const std::optional<std::string>& dim_style) {
    if (auto* line = kind.get<zendral_model::Line>()) return change_line(*line, g);
    if (auto* circle = kind.get<zendral_model::Circle>()) return change_circle(*circle, g);
    if (auto* arc = kind.get<zendral_model::Arc>()) return change_arc(*arc, g);
    if (auto* pl = kind.get<zendral_model::LwPolyline>()) {
        if (g.width) pl->const_width = *g.width;
        if (g.closed) pl->closed = *g.closed;
        return;
    }
    if (auto* text = kind.get<zendral_model::Text>()) return change_text(*text, g);
    if (auto* mtext = kind.get<zendral_model::MText>()) return change_mtext(*mtext, g);
    if (auto* ins = kind.get<zendral_model::Insert>()) return change_insert(*ins, g);
    if (auto* dim = kind.get<zendral_model::Dimension>()) {
        // The drawn form no longer matches; it is made again from the style.
        if (g.text_override) {
            dim->text = *g.text_override;
            dim->block.reset();
        }
        if (dim_style) {
            dim->style = *dim_style;
            dim->block.reset();
        }
        return;
    }
    if (auto* hatch = kind.get<zendral_model::Hatch>()) change_hatch(*hatch, g);
}

void set_common_props(Entity& e, const SetValues& v) {
    zendral_model::Common& c = e.common;
    if (v.annotative) zendral_model::anno::set_annotative(e, *v.annotative, v.anno_scale);
    if (v.layer) c.layer = *v.layer;
    if (v.color) c.color = *v.color;
    if (v.linetype) c.linetype = *v.linetype;
    if (v.lineweight) c.lineweight = *v.lineweight;
    if (v.ltscale) c.ltscale = *v.ltscale;
    if (v.transparency) c.transparency = *v.transparency;
    if (v.visible) c.visible = *v.visible;
}

} // namespace

EngineResult<JsonValue> run_set(Session& session, const json& args) {
    auto found = targets(args, session.selection());
    if (!found) return fail(found.error());
    const std::vector<Handle>& handles = *found;
    if (handles.empty()) return fail(set_bad("nothing selected"));

    const bool keyed = args.is_object();
    SetValues values;
    if (keyed) {
        auto plain = read_plain_values(args, values);
        if (!plain) return fail(plain.error());
    }
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& current = *(*state)->drawing;
    if (keyed) {
        auto tables = read_table_values(args, current, values);
        if (!tables) return fail(tables.error());
    }
    json result = json::object();
    result["changed"] = handles.size();

    // When only common properties change, every target changes alike and
    // nothing depends on its kind: each target is found once, by the change
    // itself, and a missing one undoes the whole call. Otherwise the targets
    // are found first, for the checks by kind and to leave alone the kinds
    // that nothing applies to.
    const bool by_kind =
        !keyed || !values.any_common() || values.dim_style || uses_any_geometry(args);
    std::vector<FoundTarget> located;
    KindSet changing;
    if (by_kind) {
        auto checked = check_targets(keyed ? args : json(nullptr), current, handles);
        if (!checked) return fail(checked.error());
        located = std::move(*checked);
        KindSet seen;
        for (const FoundTarget& t : located) seen.set(static_cast<std::size_t>(t.kind));
        for (std::size_t k = 0; keyed && k < zendral_model::kKindCount; ++k) {
            const auto kind = static_cast<KindId>(k);
            if (seen.test(k) && (values.any_common() || uses_geometry(kind, args) ||
                                 (kind == KindId::Dimension && values.dim_style)))
                changing.set(k);
        }
        if (changing.none()) return JsonValue(std::move(result));
    }

    const GeomValues geometry = read_geometry(args);
    auto done = all_or_nothing(session, [&]() -> EngineResult<void> {
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        Drawing& drawing = **d;
        if (values.create_layer) drawing.ensure_layer(*values.layer);
        const std::function<void(Entity&)> change = [&](Entity& e) {
            set_common_props(e, values);
            set_geometry_props(e.kind, geometry, values.dim_style);
        };
        if (!by_kind) {
            for (Handle h : handles)
                if (!modify_in_any_space(drawing, h, change)) return fail(missing_target(h));
            return {};
        }
        for (const FoundTarget& t : located) {
            if (!changing.test(static_cast<std::size_t>(t.kind))) continue;
            // The drawing is the one the targets were found in, now writable.
            zendral_model::EntityStore& store =
                t.space == 0 ? drawing.model : drawing.layouts[t.space - 1].entities;
            if (!store.modify(t.handle, change)) return fail(missing_target(t.handle));
        }
        return {};
    });
    if (!done) return fail(done.error());
    return JsonValue(std::move(result));
}

} // namespace zendral_engine::cmd::props
