// The artwork of the icons, by family; shared by the files that draw them.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "chrome/icons.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_ui::icons::art {

inline constexpr double kDegree = std::numbers::pi / 180.0;

// Every channel, alpha included, times f, rounded and kept in 0 … 255.
inline Color32 faded(Color32 c, double f) {
    const auto ch = [f](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v * f), 0L, 255L));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// The colours of the layer-state icons and badges in each theme, each at
// least 3:1 (relative luminance) against every background a layer row or the
// Layers palette draws them on; the dim variants, the same in both themes,
// are those of disabled icons.
struct StateInk {
    Color32 bulb_on;
    Color32 bulb_off;
    Color32 bulb_base;
    Color32 padlock;
    Color32 sun;
    Color32 snow;
};
inline constexpr StateInk kDarkStateInk{{245, 208, 59, 255}, {178, 186, 200, 255},
                                        {176, 180, 186, 255}, {230, 180, 60, 255},
                                        {245, 208, 59, 255},  {159, 212, 255, 255}};
inline constexpr StateInk kLightStateInk{{146, 100, 0, 255}, {92, 99, 111, 255},
                                         {96, 100, 108, 255}, {150, 100, 0, 255},
                                         {146, 100, 0, 255},  {22, 108, 196, 255}};
// The table of the theme in force on this thread.
inline const StateInk& state_ink() {
    return theme::ACTIVE == theme::Theme::Light ? kLightStateInk : kDarkStateInk;
}
inline constexpr Color32 kBulbOnDim{98, 83, 24, 102};
inline constexpr Color32 kBulbOffDim{45, 48, 54, 102};
inline constexpr Color32 kBulbBaseDim{70, 72, 74, 102};
inline constexpr Color32 kPadlockDim{92, 72, 24, 102};
inline constexpr Color32 kSunDim{98, 83, 24, 102};
inline constexpr Color32 kSnowDim{64, 85, 102, 102};
inline constexpr Color32 kLayerOffBadge{138, 138, 90, 255};
inline constexpr Color32 kCurrentBadge{111, 224, 111, 255};
inline constexpr Color32 kDeleteBadge{224, 80, 80, 255};

// The point on the screen circle of an arc drawn by `Pen::arc` at `deg`.
inline zendral_geom::Vec2 on_arc(double cx, double cy, double r, double deg) {
    return {cx + r * std::cos(deg * kDegree), cy - r * std::sin(deg * kDegree)};
}

// Icons 0–42: the toolbar's commands and the drawing commands.
void files_and_drawing(const Pen& p, Icon icon);
// Icons 43–93 and 117–133: modify, dimension, leader, block, layer and
// constraint commands, the layer states and the inquiry tools.
void editing(const Pen& p, Icon icon, bool disabled);

} // namespace zendral_ui::icons::art
