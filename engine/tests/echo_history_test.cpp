#include <string>

#include <gtest/gtest.h>

#include "zendral_engine/session.hpp"

namespace {

using zendral_engine::kMaxHistory;
using zendral_engine::Session;

// The command-line history holds 5000 lines; the line after that drops the
// oldest thousand at once.
TEST(EchoHistory, DropsTheOldestThousandPastTheLimit) {
    Session s = Session::empty();
    for (std::size_t i = 0; i < kMaxHistory; ++i) s.echo("line " + std::to_string(i));
    ASSERT_EQ(s.history.size(), 5000u);
    EXPECT_EQ(s.history.front(), "line 0");

    s.echo("newest");
    ASSERT_EQ(s.history.size(), 4001u);
    EXPECT_EQ(s.history.front(), "line 1000");
    EXPECT_EQ(s.history[3998], "line 4998");
    EXPECT_EQ(s.history[3999], "line 4999");
    EXPECT_EQ(s.history.back(), "newest");

    // Works without a drawing and keeps empty lines.
    s.echo("");
    EXPECT_EQ(s.history.size(), 4002u);
    EXPECT_EQ(s.history.back(), "");
}

} // namespace
