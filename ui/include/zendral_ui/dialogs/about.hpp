// What the About box shares with the brand-dialog library that draws its
// branded header and its licences view: the header's texts and what the
// header reports. The library sits above the interface, so the executable
// hands its drawers in (`Services::about_header`, `Services::about_licences`).
#pragma once

#include <cstdint>
#include <string_view>

#include "zendral_ui/app/ui_state.hpp"

namespace zendral_ui::about {

// The texts of the branded header.
struct AboutInfo {
    std::string_view name;
    std::string_view version;
    std::string_view stage;
    std::string_view tagline;
    std::string_view url; // no link when empty
    std::string_view trademark;
};

enum class AboutAction : std::uint8_t { None = 0, OpenLink = 1, ShowLicences = 2 };

// The face of the About box.
enum class AboutFace : std::uint8_t { Main = 0, Credits = 1 };

// The header's fixed texts: the product's and the maker's.
inline constexpr std::string_view kName = "Vantor CAD";
inline constexpr std::string_view kVersion = "0.6.2";
inline constexpr std::string_view kStage = "Alpha";
inline constexpr std::string_view kTagline = "Computer-aided design";
inline constexpr std::string_view kTaglineArabic = "تصميم بمعونة الحاسوب";
inline constexpr std::string_view kUrl = "https://vantorcad.example/";
inline constexpr std::string_view kTrademark =
    "Vantor and Vantor CAD are trademarks of Vantor Systems.";

// The header's texts for a direction.
AboutInfo info(bool left_to_right);

// Whether motion is reduced for the animation preference and the system's
// setting as last read (0 off, 1 on, 2 unknown): Off reduces, On does not,
// System reduces when the system has animations off, not when unknown.
bool reduce_motion(AnimationPref preference, std::uint8_t system);

} // namespace zendral_ui::about
