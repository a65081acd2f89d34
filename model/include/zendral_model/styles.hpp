// Linetypes, text styles and multileader styles: named records that entities
// and other records refer to by name.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zendral_model {

// One dash, gap or dot of a linetype pattern, with what may be drawn at it.
struct DashElement {
    // > 0 a dash, < 0 a gap of the absolute length, 0 a dot.
    double length = 0.0;
    std::optional<std::string> text;  // embedded text; nothing drawn when absent or blank
    std::optional<std::string> style; // text style of `text`; "Standard" when absent
    double scale = 1.0;
    double rotation = 0.0;              // radians
    bool absoluteRotation = false;      // rotation from the x axis, not from the line
    double offsetX = 0.0;               // along the line
    double offsetY = 0.0;               // across the line
    std::optional<std::uint16_t> shape; // kept, not drawn

    friend bool operator==(const DashElement&, const DashElement&) = default;
};

struct Linetype {
    std::string name;
    std::string description;
    std::vector<DashElement> elements; // empty: a continuous line

    // One plain element per length, nothing embedded; lengths are not checked.
    static Linetype simple(std::string name, std::string description,
                           const std::vector<double>& lengths);

    friend bool operator==(const Linetype&, const Linetype&) = default;
};

struct TextStyle {
    std::string name = "Standard";
    std::string font = "Zendral Stroke";
    std::string bigFont;
    double height = 0.0;
    double widthFactor = 1.0;
    double oblique = 0.0; // radians
    bool backwards = false;
    bool upsideDown = false;
    bool vertical = false;
    bool annotative = false;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct MLeaderStyle {
    std::string name = "Standard";
    double arrowSize = 0.18;
    double textHeight = 0.18;
    double landingGap = 0.09;
    double dogleg = 0.36;
    std::string textStyle = "Standard";
    bool annotative = false;

    friend bool operator==(const MLeaderStyle&, const MLeaderStyle&) = default;
};

// JSON values (keys sorted when written); a non-finite size is null.
nlohmann::json to_json_value(const MLeaderStyle& style);
nlohmann::json to_json_value(const std::vector<MLeaderStyle>& styles);

} // namespace zendral_model
