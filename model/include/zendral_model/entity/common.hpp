// The properties every entity has, and the value types they introduce.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zendral_color/color.hpp"
#include "zendral_model/anno_scale.hpp"
#include "zendral_model/sparse.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_model {

using zendral_color::Color;
using zendral_geom::Vec2;
using zendral_geom::Vec3;

struct Lineweight {
    enum class Kind : std::uint8_t { ByLayer, ByBlock, Default, Mm100 };
    Kind kind = Kind::ByLayer;
    // Hundredths of a millimetre, for Mm100 (25 is 0.25 mm).
    std::uint16_t mm100 = 0;

    static Lineweight by_layer() { return {Kind::ByLayer, 0}; }
    static Lineweight by_block() { return {Kind::ByBlock, 0}; }
    static Lineweight default_weight() { return {Kind::Default, 0}; }
    static Lineweight of_mm100(std::uint16_t n) { return {Kind::Mm100, n}; }

    // "ByLayer", "ByBlock", "Default", or "0.25 mm".
    std::string name() const;
    // "ByLayer", "ByBlock", "Default", or "Mm100(25)".
    std::string debug() const;

    friend bool operator==(Lineweight a, Lineweight b) {
        return a.kind == b.kind && (a.kind != Kind::Mm100 || a.mm100 == b.mm100);
    }
};

struct Transparency {
    enum class Kind : std::uint8_t { ByLayer, ByBlock, Percent };
    Kind kind = Kind::ByLayer;
    std::uint8_t percent = 0;

    static Transparency by_layer() { return {Kind::ByLayer, 0}; }
    static Transparency by_block() { return {Kind::ByBlock, 0}; }
    static Transparency of_percent(std::uint8_t n) { return {Kind::Percent, n}; }

    // "ByLayer", "ByBlock", or the percentage in decimal.
    std::string name() const;

    friend bool operator==(Transparency a, Transparency b) {
        return a.kind == b.kind && (a.kind != Kind::Percent || a.percent == b.percent);
    }
};

// One DXF group kept as read: extended data, proxies and foreign objects.
struct RawTag {
    std::int32_t code = 0;
    std::string value;
    friend bool operator==(const RawTag&, const RawTag&) = default;
};

// The plot style name an entity has until it is given one.
struct ByLayerPlotStyle {
    static const std::string& value() {
        static const std::string v = "ByLayer";
        return v;
    }
};

struct Common {
    std::string layer = "0";
    Color color = Color::ByLayer{};
    std::string linetype = "ByLayer";
    Lineweight lineweight;
    double ltscale = 1.0;
    Transparency transparency;
    bool visible = true;
    double thickness = 0.0;
    Vec3 extrusion{0.0, 0.0, 1.0};
    Sparse<std::string, ByLayerPlotStyle> plotStyle;
    Sparse<std::vector<AnnoScale>> annoScales;
    Sparse<std::vector<RawTag>> xdata;

    // Whether annoScales holds a scale of that name, ASCII letters folded and
    // nothing trimmed.
    bool supports_scale(std::string_view name) const;

    friend bool operator==(const Common&, const Common&) = default;
};

} // namespace zendral_model
