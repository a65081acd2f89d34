// The settings a new hatch is made from: the command's JSON arguments first,
// then the HP* header variables of the current drawing, then fixed defaults;
// the small word parsers the hatch commands share; and the pattern origin
// that an origin mode places on a set of loops.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/hatch/hatch.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::hatch {

using nlohmann::json;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Header;
using zendral_model::HVal;

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kMinScale = 1e-9;

// A header variable read as an integer, none when it is missing or does not
// read as one.
std::optional<std::int64_t> hatch_header_int(const Header* header, std::string_view name) {
    if (!header) return std::nullopt;
    const HVal* v = header->get(name);
    return v ? v->as_i64() : std::nullopt;
}

// A header variable read as a finite number, none otherwise.
std::optional<double> hatch_header_real(const Header* header, std::string_view name) {
    if (!header) return std::nullopt;
    const HVal* v = header->get(name);
    if (!v) return std::nullopt;
    const std::optional<double> d = v->as_f64();
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return d;
}

// The midpoint of two coordinates. Halving each one first when their signs
// differ keeps huge opposite values from overflowing.
double hatch_mid(double lo, double hi) {
    if (std::signbit(lo) == std::signbit(hi)) return lo + (hi - lo) * 0.5;
    return hi * 0.5 + lo * 0.5;
}

std::string hatch_word(std::string_view text) {
    return zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(text));
}

} // namespace

std::optional<OriginMode> OriginMode::parse(std::string_view text) {
    std::string w = hatch_word(text);
    std::erase_if(w, [](char c) { return c == ' ' || c == '_' || c == '-'; });
    if (w == "current" || w == "usecurrent") return OriginMode{Current};
    if (w == "bottomleft") return OriginMode{BottomLeft};
    if (w == "bottomright") return OriginMode{BottomRight};
    if (w == "topright") return OriginMode{TopRight};
    if (w == "topleft") return OriginMode{TopLeft};
    if (w == "center" || w == "centre") return OriginMode{Center};
    return std::nullopt;
}

Vec2 OriginMode::origin(OriginMode mode, std::span<const zendral_model::HatchLoop> loops,
                        Vec2 current) {
    // Only the vertices count: an arc that bulges past them does not move
    // the corner, so the origin stays where the user sees the vertices.
    Bounds2 b;
    for (const auto& loop : loops)
        for (const auto& v : loop.vertices) b.add(v.p);
    if (b.is_empty()) return current;
    switch (mode.kind) {
    case Current:
        return current;
    case BottomLeft:
        return {b.min.x, b.min.y};
    case BottomRight:
        return {b.max.x, b.min.y};
    case TopRight:
        return {b.max.x, b.max.y};
    case TopLeft:
        return {b.min.x, b.max.y};
    case Center:
        return {hatch_mid(b.min.x, b.max.x), hatch_mid(b.min.y, b.max.y)};
    }
    return current;
}

std::optional<std::uint8_t> island_style(std::string_view text) {
    const std::string w = hatch_word(text);
    if (w == "normal" || w == "n" || w == "0") return std::uint8_t{0};
    if (w == "outer" || w == "o" || w == "1") return std::uint8_t{1};
    if (w == "ignore" || w == "i" || w == "2") return std::uint8_t{2};
    return std::nullopt;
}

std::optional<std::string_view> gradient_name(std::string_view text) {
    const std::string w = zendral_base::utf8::ascii_upper(zendral_base::utf8::trim(text));
    for (std::string_view name : kGradientNames)
        if (w == name) return name;
    return std::nullopt;
}

HatchSettings HatchSettings::from(const Session& session, const json& args, bool gradient) {
    const Header* header =
        session.has_document() ? &session.docs[session.current].drawing->header : nullptr;
    HatchSettings st;

    if (auto p = str_param(args, "pattern")) {
        st.pattern = zendral_base::utf8::ascii_upper(*p);
    } else if (const HVal* v = header ? header->get("HPNAME") : nullptr;
               v && std::holds_alternative<HVal::Str>(v->value)) {
        // The variable keeps the letter case it was stored with.
        st.pattern = std::get<HVal::Str>(v->value).value;
    }

    const json* scale = member(args, "scale");
    if (scale && scale->is_number() && std::isfinite(scale->get<double>()))
        st.scale = scale->get<double>();
    else if (auto s = hatch_header_real(header, "HPSCALE"))
        st.scale = *s;
    st.scale = std::max(st.scale, kMinScale);

    // A pattern angle that is not finite is passed over like any value of
    // the wrong kind: a hatch must not be built with one.
    const json* angle = member(args, "angle");
    if (angle && angle->is_number() && std::isfinite(angle->get<double>()))
        st.angle = angle->get<double>() * kDegToRad;
    else if (auto a = hatch_header_real(header, "HPANG"))
        st.angle = *a;

    if (gradient) {
        zendral_model::Gradient g{"LINEAR", zendral_model::Color::Index{5},
                                  zendral_model::Color::Index{7}, 0.0, true};
        if (auto n = str_param(args, "name"))
            if (auto canonical = gradient_name(*n)) g.name = std::string(*canonical);
        if (auto c = str_param(args, "color1"))
            if (auto parsed = zendral_model::Color::parse(*c)) g.color1 = *parsed;
        if (auto c = str_param(args, "color2"))
            if (auto parsed = zendral_model::Color::parse(*c)) g.color2 = *parsed;
        if (angle && angle->is_number()) {
            const double deg = angle->get<double>();
            g.angle = std::isfinite(deg) ? deg * kDegToRad : 0.0;
        }
        g.centered = bool_or(args, "centered", true);
        st.gradient = std::move(g);
    }

    if (const json* a = member(args, "associative"); a && a->is_boolean())
        st.associative = a->get<bool>();
    else if (auto v = hatch_header_int(header, "HPASSOC"))
        st.associative = *v != 0;

    if (const json* s = member(args, "separate"); s && s->is_boolean())
        st.separate = s->get<bool>();
    else if (auto v = hatch_header_int(header, "HPSEPARATE"))
        st.separate = *v != 0;

    const std::optional<Vec2> given_origin = point_param(args, "origin");
    if (given_origin && given_origin->is_finite()) {
        st.origin = *given_origin;
    } else if (const HVal* v = header ? header->get("HPORIGIN") : nullptr;
               v && std::holds_alternative<HVal::Point>(v->value)) {
        const Vec2 p = std::get<HVal::Point>(v->value).value.xy();
        if (p.is_finite()) st.origin = p;
    }

    // An origin given with the command is meant to be used as it is.
    if (given_origin) {
        st.origin_mode = OriginMode{OriginMode::Current};
    } else if (auto m = str_param(args, "originMode"); m && OriginMode::parse(*m)) {
        st.origin_mode = *OriginMode::parse(*m);
    } else if (auto v = hatch_header_int(header, "HPORIGINMODE"); v && *v >= 0 && *v <= 5) {
        st.origin_mode = OriginMode{static_cast<OriginMode::Kind>(*v)};
    }

    if (auto s = str_param(args, "style"); s && cmd::hatch::island_style(*s)) {
        st.island_style = *cmd::hatch::island_style(*s);
    } else if (auto v = hatch_header_int(header, "HPISLANDDETECTION")) {
        st.island_style = static_cast<std::uint8_t>(std::clamp<std::int64_t>(*v, 0, 2));
    }
    return st;
}

EntityKind HatchSettings::hatch(const HatchSettings& settings,
                                std::vector<zendral_model::HatchLoop> loops) {
    if (!settings.associative)
        for (auto& loop : loops) loop.sources.clear();

    zendral_model::Hatch h;
    if (settings.gradient) {
        h.pattern = "SOLID";
        h.solid = true;
        h.gradient = settings.gradient;
    } else {
        h.pattern = settings.pattern;
        h.solid = settings.pattern == "SOLID";
    }
    h.origin = OriginMode::origin(settings.origin_mode, loops, settings.origin);
    // A loaded pattern travels with the hatch; a built-in one is drawn by name.
    h.patternLines = patfile::lines_for(settings.pattern);
    h.scale = settings.scale;
    h.angle = settings.angle;
    h.elevation = 0.0;
    h.style = settings.island_style;
    h.associative = settings.associative;
    h.loops = std::move(loops);
    return EntityKind{std::move(h)};
}

} // namespace zendral_engine::cmd::hatch
