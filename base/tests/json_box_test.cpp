/*
 * Checks that a JsonBox acts as a plain value: a copy shares nothing with its source, and a
 * moved-from box reads as null.
 */
#include "zendral_base/json_box.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using zendral_base::JsonBox;

TEST(JsonBox, CopiesAreIndependentValues) {
    JsonBox a(nlohmann::json{{"textJust", 1}});
    JsonBox b = a;
    EXPECT_EQ(a, b);
    // A copy sharing its JSON would turn a's 1 into 2 here.
    b.get()["textJust"] = 2;
    EXPECT_EQ(a.get()["textJust"], 1);
    EXPECT_NE(a, b);

    JsonBox moved = std::move(b);
    EXPECT_EQ(moved.get()["textJust"], 2);
    EXPECT_TRUE(b.get().is_null()); // still usable after the move
}

TEST(JsonBox, EmptinessAndNumericEquality) {
    EXPECT_TRUE(JsonBox().empty());
    EXPECT_TRUE(JsonBox(nlohmann::json::object()).empty());
    EXPECT_FALSE(JsonBox(nlohmann::json{{"a", 1}}).empty());
    // Integer 1 and float 1.0 differ in JSON type but compare equal by value.
    EXPECT_EQ(JsonBox(nlohmann::json(1)), JsonBox(nlohmann::json(1.0)));
}

} // namespace
