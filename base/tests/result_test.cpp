/*
 * Checks that Result holds either a value or an error made by fail, and that its truth test tells
 * which.
 */
#include "zendral_base/result.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

using zendral_base::fail;
using zendral_base::Result;

Result<int> half(int v) {
    if (v % 2 != 0) return fail("odd number");
    return v / 2;
}

TEST(Result, CarriesAValueOrASentence) {
    auto ok = half(8);
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, 4);
    auto bad = half(3);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "odd number");
    EXPECT_EQ(bad.value_or(-1), -1);
}

TEST(Result, ValueAndErrorOfTheSameType) {
    // Value and error are both strings here, so the type cannot tell them apart; wrapping the text
    // in fail marks it as the error.
    Result<std::string> ok = std::string("value");
    Result<std::string> bad = fail(std::string("error"));
    EXPECT_TRUE(ok.ok());
    EXPECT_EQ(*ok, "value");
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "error");
}

TEST(Result, VoidSuccessOrFailure) {
    // With no value to give, a default-constructed Result<void> means success.
    Result<void> ok;
    Result<void> bad = fail("no");
    EXPECT_TRUE(ok);
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.error(), "no");
}

} // namespace
