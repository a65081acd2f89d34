/*
 * Checks how `surface_config` turns an optional vertical-sync text and a default-off flag into a
 * present mode, by plain calls that open no window.
 */
#include "zendral_ui/gpu/gpu.hpp"

#include <gtest/gtest.h>

namespace {

using zendral_ui::gpu::PresentMode;
using zendral_ui::gpu::surface_config;

TEST(GpuSurface, VerticalSyncWordsDecideThePresentMode) {
    // Words match whatever their case and surrounding blanks: " Yes " reads as on, "  OFF  " as
    // off. An unknown word such as "maybe" gives what unset text gives.
    const std::pair<std::optional<std::string_view>, PresentMode> cases[] = {
        {std::nullopt, PresentMode::AutoVsync}, {"1", PresentMode::AutoVsync},
        {" Yes ", PresentMode::AutoVsync},      {"TRUE", PresentMode::AutoVsync},
        {"on", PresentMode::AutoVsync},         {"0", PresentMode::AutoNoVsync},
        {"  OFF  ", PresentMode::AutoNoVsync},  {"No", PresentMode::AutoNoVsync},
        {"false", PresentMode::AutoNoVsync},    {"maybe", PresentMode::AutoVsync},
        {"", PresentMode::AutoVsync},
    };
    for (const auto& [text, mode] : cases) {
        auto config = surface_config(text, false);
        EXPECT_EQ(config.present_mode, mode) << text.value_or("(unset)");
        // The latency stays at one frame for every text in the table, with vertical sync on or
        // off.
        EXPECT_EQ(config.desired_maximum_frame_latency, 1u);
    }
    // The default-off flag changes only what unknown or missing text gives.
    EXPECT_EQ(surface_config(std::nullopt, true).present_mode, PresentMode::AutoNoVsync);
    EXPECT_EQ(surface_config("maybe", true).present_mode, PresentMode::AutoNoVsync);
    // A recognised word outranks the flag: "on" keeps AutoVsync here, while "maybe" above fell to
    // AutoNoVsync.
    EXPECT_EQ(surface_config("on", true).present_mode, PresentMode::AutoVsync);
}

} // namespace
