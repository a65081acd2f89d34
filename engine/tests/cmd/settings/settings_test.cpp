#include "zendral_engine/sysvars/settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using zendral_engine::IsoPlane;
using zendral_engine::Settings;

// A fresh record serialised: every field under its key, keys in byte order.
constexpr const char* kDefaultJson =
    R"({"acadlspasdoc":false,"annoallvisible":true,"annoautoscale":false,"aperture":10.0,)"
    R"("crossingareacolor":100,"cursorsize":5.0,"dyndigrip":31,"dyndivis":1,)"
    R"("dynmode":true,"dynpiAbsolute":false,"dynpiCartesian":false,"dynprompt":true,)"
    R"("gridmajor":5,"gridmode":true,"gridunit":{"x":0.5,"y":0.5},"gripobjlimit":100,)"
    R"("grips":1,"gripsize":5.0,"highlight":true,"isodraft":false,"isoplane":"left",)"
    R"("lwdisplay":false,"maxarray":100000,"orthomode":false,"osmode":4133,)"
    R"("osnaphatch":false,"otrack":true,"pickadd":true,"pickbox":3.0,"pickfirst":true,)"
    R"("pickstyle":1,"plotTransparencyOverride":1,"polarFlags":0,"polaraddang":[],)"
    R"("polarang":1.5707963267948966,"polardist":0.0,"polarmode":true,"polarsnap":false,)"
    R"("previeweffect":2,"previewfilter":3,"qpmode":false,"selectionCycling":false,)"
    R"("selectionarea":true,"selectionareaopacity":25,"selectioneffect":1,)"
    R"("selectionpreview":3,"selectsimilarmode":130,"snapmode":false,)"
    R"("snapunit":{"x":0.5,"y":0.5},"transparencyDisplay":true,"viewLayerSnapshot":true,)"
    R"("windowareacolor":150,"zoomfactor":60})";

TEST(Settings, DefaultsSerialiseToTheFullSortedObject) {
    const nlohmann::json j = to_json_value(Settings{});
    EXPECT_EQ(j.dump(), kDefaultJson);
    EXPECT_EQ(j.size(), 53u);
}

TEST(Settings, JsonTypesFollowTheFields) {
    const nlohmann::json j = to_json_value(Settings{});
    // Integers stay integers (bytes included, never characters); reals stay
    // reals even when whole.
    for (const char* key : {"osmode", "dyndivis", "maxarray", "windowareacolor", "polarFlags"})
        EXPECT_TRUE(j.at(key).is_number_unsigned()) << key;
    for (const char* key : {"polarang", "pickbox", "aperture", "gripsize", "polardist"})
        EXPECT_TRUE(j.at(key).is_number_float()) << key;
    EXPECT_TRUE(j.at("isoplane").is_string());
    EXPECT_TRUE(j.at("polaraddang").is_array());
}

TEST(Settings, ChangedFieldsAreWrittenAsStored) {
    Settings s;
    s.osmode = 0x4000 | 1;
    s.maxarray = std::numeric_limits<std::uint64_t>::max();
    s.isoplane = IsoPlane::Right;
    s.polaraddang = {0.5, 1.25};
    s.snapunit = {2.0, 0.25};
    s.windowareacolor = 255;
    const nlohmann::json j = to_json_value(s);
    EXPECT_EQ(j.at("osmode"), 16385);
    EXPECT_EQ(j.at("maxarray").get<std::uint64_t>(), 18446744073709551615ull);
    EXPECT_EQ(j.at("isoplane"), "right");
    EXPECT_EQ(j.at("polaraddang").dump(), "[0.5,1.25]");
    EXPECT_EQ(j.at("snapunit").dump(), R"({"x":2.0,"y":0.25})");
    EXPECT_EQ(j.at("windowareacolor"), 255);
}

TEST(Settings, NonFiniteRealsBecomeNull) {
    Settings s;
    s.polardist = std::numeric_limits<double>::infinity();
    s.pickbox = std::nan("");
    s.polaraddang = {1.0, -std::numeric_limits<double>::infinity()};
    s.gridunit = {std::nan(""), 1.0};
    const nlohmann::json j = to_json_value(s);
    EXPECT_TRUE(j.at("polardist").is_null());
    EXPECT_TRUE(j.at("pickbox").is_null());
    EXPECT_EQ(j.at("polaraddang").dump(), "[1.0,null]");
    EXPECT_EQ(j.at("gridunit").dump(), R"({"x":null,"y":1.0})");
}

TEST(Settings, IsoPlaneTexts) {
    EXPECT_STREQ(zendral_engine::iso_plane_text(IsoPlane::Left), "left");
    EXPECT_STREQ(zendral_engine::iso_plane_text(IsoPlane::Top), "top");
    EXPECT_STREQ(zendral_engine::iso_plane_text(IsoPlane::Right), "right");
}

TEST(Settings, AutosnapComposesPolarAndObjectTracking) {
    struct Case {
        bool polar, otrack;
        std::uint32_t expected;
    };
    for (const Case c : {Case{true, true, 61}, Case{false, false, 37}, Case{true, false, 45},
                         Case{false, true, 53}}) {
        Settings s;
        s.polarmode = c.polar;
        s.otrack = c.otrack;
        EXPECT_EQ(s.autosnap(), c.expected) << c.polar << c.otrack;
    }
    EXPECT_EQ(Settings{}.autosnap(), 61u);
}

} // namespace
