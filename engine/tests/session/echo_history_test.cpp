#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "zendral_engine/session/session.hpp"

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

namespace echo_history_test {
namespace {

using zendral_engine::history_cut_note;
using zendral_engine::Session;
using zendral_engine::kMaxHistoryBytes;
using zendral_engine::kMaxHistoryChars;

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// One history line keeps at most 32,768 characters, cut at a character and
// followed by a note of how long the line was; the note is found again for
// the window, and only in a line the history cut.
TEST(EchoHistory, ALongLineKeepsItsStartAndANoteOfItsLength) {
    const std::string note30m = "\xE2\x80\xA6 (cut: 30,000,000 characters)";
    struct Case {
        const char* name;
        std::string line;
        std::string kept;
    };
    const Case cases[] = {
        {"thirty million characters", std::string(30'000'000, 'x'),
         std::string(kMaxHistoryChars, 'x') + note30m},
        {"exactly the limit, two bytes each", repeat("\xC3\xA9", kMaxHistoryChars),
         repeat("\xC3\xA9", kMaxHistoryChars)},
        {"one character more, cut between characters", repeat("\xC3\xA9", kMaxHistoryChars + 1),
         repeat("\xC3\xA9", kMaxHistoryChars) + "\xE2\x80\xA6 (cut: 32,769 characters)"},
        {"many bytes but few characters", repeat("\xF0\x9F\x98\x80", 10'000),
         repeat("\xF0\x9F\x98\x80", 10'000)},
    };
    for (const Case& c : cases) {
        Session s = Session::empty();
        s.echo(c.line);
        ASSERT_EQ(s.history.size(), 1u) << c.name;
        EXPECT_EQ(s.history.back(), c.kept) << c.name;
        EXPECT_EQ(s.history_bytes, c.kept.size()) << c.name;
        const auto note = history_cut_note(s.history.back());
        if (c.kept == c.line) {
            EXPECT_FALSE(note) << c.name;
        } else {
            ASSERT_TRUE(note) << c.name;
            EXPECT_EQ(*note, c.kept.rfind("\xE2\x80\xA6 (cut: ")) << c.name;
        }
    }
    // A short line that merely ends like a note is no cut line.
    EXPECT_FALSE(history_cut_note("x\xE2\x80\xA6 (cut: 5 characters)"));
    EXPECT_EQ(history_cut_note(std::string(kMaxHistoryChars, 'y') + note30m),
              std::optional<std::size_t>{kMaxHistoryChars});
}

// The lines together hold at most 4 MiB: past it the oldest lines go until a
// quarter is free, the newest always stays, and the count is measured again
// when lines were removed behind the history's back.
TEST(EchoHistory, AllLinesTogetherStayWithinTheirBytes) {
    Session s = Session::empty();
    const std::string line(kMaxHistoryChars - 10, 'z');
    std::size_t most = 0;
    constexpr int kLines = 600; // 19 MiB of lines in all
    for (int i = 0; i < kLines; ++i) {
        s.echo(line + std::to_string(i));
        std::size_t bytes = 0;
        for (const std::string& l : s.history) bytes += l.size();
        ASSERT_LE(bytes, kMaxHistoryBytes) << i;
        EXPECT_EQ(s.history_bytes, bytes) << i;
        most = std::max(most, bytes);
    }
    EXPECT_GT(most, kMaxHistoryBytes / 4 * 3);
    EXPECT_EQ(s.history.back(), line + std::to_string(kLines - 1));
    EXPECT_LT(s.history.size(), 200u);
    EXPECT_EQ(s.echoes, static_cast<std::uint64_t>(kLines));

    // The menu's Clear empties the lines alone.
    s.history.clear();
    s.echo("after");
    EXPECT_EQ(s.history_bytes, 5u);
    ASSERT_EQ(s.history.size(), 1u);
}

} // namespace
} // namespace echo_history_test
