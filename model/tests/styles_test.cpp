#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

#include "zendral_model/styles.hpp"

namespace {

using namespace zendral_model;

TEST(Linetype, SimpleMakesOnePlainElementPerLength) {
    const Linetype lt =
        Linetype::simple("CENTER", "Center ____ _ ____", {1.25, -0.25, 0.25, -0.25});
    EXPECT_EQ(lt.name, "CENTER");
    EXPECT_EQ(lt.description, "Center ____ _ ____");
    const double lengths[] = {1.25, -0.25, 0.25, -0.25};
    ASSERT_EQ(lt.elements.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const DashElement& e = lt.elements[i];
        EXPECT_EQ(e.length, lengths[i]);
        EXPECT_EQ(e.scale, 1.0);
        EXPECT_EQ(e.rotation, 0.0);
        EXPECT_EQ(e.offsetX, 0.0);
        EXPECT_EQ(e.offsetY, 0.0);
        EXPECT_FALSE(e.absoluteRotation);
        EXPECT_FALSE(e.text.has_value());
        EXPECT_FALSE(e.style.has_value());
        EXPECT_FALSE(e.shape.has_value());
    }

    // Dots and unchecked values are kept as given.
    const Linetype border = Linetype::simple("BORDER", "Border __ __ . __ __ . __ __ .",
                                             {0.5, -0.25, 0.5, -0.25, 0, -0.25});
    ASSERT_EQ(border.elements.size(), 6u);
    EXPECT_EQ(border.elements[4].length, 0.0);
    const Linetype odd = Linetype::simple("X", "", {std::numeric_limits<double>::quiet_NaN()});
    ASSERT_EQ(odd.elements.size(), 1u);
    EXPECT_TRUE(std::isnan(odd.elements[0].length));
}

TEST(Linetype, NoLengthsIsContinuous) {
    const Linetype lt = Linetype::simple("Continuous", "Solid line", {});
    EXPECT_TRUE(lt.elements.empty());
    EXPECT_EQ(lt, (Linetype{"Continuous", "Solid line", {}}));
}

TEST(TextStyle, DefaultIsStandardInTheStrokeFont) {
    const TextStyle s;
    EXPECT_EQ(s.name, "Standard");
    EXPECT_EQ(s.font, "Zendral Stroke");
    EXPECT_EQ(s.bigFont, "");
    EXPECT_EQ(s.height, 0.0);
    EXPECT_EQ(s.widthFactor, 1.0);
    EXPECT_EQ(s.oblique, 0.0);
    EXPECT_FALSE(s.backwards);
    EXPECT_FALSE(s.upsideDown);
    EXPECT_FALSE(s.vertical);
    EXPECT_FALSE(s.annotative);
}

TEST(MLeaderStyle, DefaultWrittenAsJsonValue) {
    const nlohmann::json v = to_json_value(MLeaderStyle{});
    EXPECT_EQ(v, nlohmann::json::parse(R"({"name":"Standard","arrowSize":0.18,"textHeight":0.18,
        "landingGap":0.09,"dogleg":0.36,"textStyle":"Standard","annotative":false})"));
    // A value keeps its keys sorted.
    EXPECT_EQ(v.dump(), R"({"annotative":false,"arrowSize":0.18,"dogleg":0.36,)"
                        R"("landingGap":0.09,"name":"Standard","textHeight":0.18,)"
                        R"("textStyle":"Standard"})");
}

TEST(MLeaderStyle, NonFiniteSizesAreNull) {
    MLeaderStyle s;
    s.name = "Odd";
    s.dogleg = std::numeric_limits<double>::infinity();
    s.arrowSize = std::numeric_limits<double>::quiet_NaN();
    s.annotative = true;
    const nlohmann::json list = to_json_value(std::vector<MLeaderStyle>{MLeaderStyle{}, s});
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["name"], "Standard");
    EXPECT_TRUE(list[1]["dogleg"].is_null());
    EXPECT_TRUE(list[1]["arrowSize"].is_null());
    EXPECT_EQ(list[1]["textHeight"], 0.18);
    EXPECT_EQ(list[1]["annotative"], true);
    EXPECT_EQ(to_json_value(std::vector<MLeaderStyle>{}).dump(), "[]");
}

} // namespace
