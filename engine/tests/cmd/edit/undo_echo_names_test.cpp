// UNDO and REDO typed at the command line name each step they take back or
// do again: a command whose title is a menu caption ending in "..." by its
// command name, as the command line shows it, every other one by its title.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {
namespace undo_echo_names {

using nlohmann::json;

struct Case {
    const char* what;
    const char* command;
    json args;
    const char* named; // the step as UNDO and REDO echo it
};

TEST(UndoEchoNames, StepsAreNamedByTheirCommandWhereTheTitleIsAMenuCaption) {
    const Case cases[] = {
        {"a hatch of the square", "hatch", json::object(), "HATCH"},
        {"a replacement", "find", {{"find", "door"}, {"replace", "gate"}}, "FIND"},
        {"a line", "line", {{"points", {{0, 20}, {5, 20}}}}, "Line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zendral_engine::testing::Harness h;
        zendral_engine::Session& s = h.session();
        // A square of lines to hatch and a text to rewrite.
        ASSERT_TRUE(s.execute("line", {{"points", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}})
                        .ok());
        ASSERT_TRUE(s.execute("text", {{"at", {20, 0}}, {"text", "door"}, {"height", 1}}).ok());
        json args = c.args;
        if (std::string(c.command) == "hatch") args = {{"points", {{5, 5}}}};
        auto r = s.execute(c.command, args);
        ASSERT_TRUE(r.ok()) << r.error().text();
        h.echoed();

        ASSERT_TRUE(h.type("undo").ok());
        ASSERT_TRUE(h.enter().ok());
        std::vector<std::string> lines = h.echoed();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.named);

        ASSERT_TRUE(h.type("mredo").ok());
        ASSERT_TRUE(h.type("1").ok());
        lines = h.echoed();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.named);
    }
}

} // namespace undo_echo_names
} // namespace
