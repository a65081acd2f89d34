// The on/off dimension settings typed by name, or through SETVAR, offer
// their value as the 0 or 1 they are set with, the same before the drawing
// holds the variable (the value read from the current dimension style) as
// after a value was typed.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {
namespace dim_switch_prompt {

// The prompt, after the name of the command that asks (SETVAR).
void expect_asked(const std::string& prompt, const std::string& question) {
    EXPECT_TRUE(prompt == question || prompt == "SETVAR " + question)
        << "prompt: " << prompt << "\nwanted: " << question;
}

struct Case {
    const char* variable;
    std::vector<std::string> start; // the lines that ask for the new value
};

TEST(DimSwitchPrompt, OnOffSettingsOfferTheirValueAsZeroOrOne) {
    const Case cases[] = {
        {"DIMTOL", {"dimtol"}},
        {"DIMLIM", {"dimlim"}},
        {"DIMALT", {"setvar", "dimalt"}},
        {"DIMTOL", {"setvar", "DIMTOL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + " through " + c.start.front());
        zendral_engine::testing::Harness h;
        const std::string asked = std::string("Enter new value for ") + c.variable;
        const auto ask = [&] {
            for (const std::string& line : c.start) ASSERT_TRUE(h.type(line).ok()) << line;
        };
        for (const char* typed : {"1", "0"}) {
            ask();
            // Before the first value the default comes from the style, after
            // it from the drawing's variable.
            const std::string before = typed[0] == '1' ? "0" : "1";
            expect_asked(h.prompt(), asked + " <" + before + ">:");
            ASSERT_TRUE(h.type(typed).ok());
            EXPECT_EQ(h.prompt(), "Command:");
        }
        ask();
        expect_asked(h.prompt(), asked + " <0>:");
        h.escape();
    }
}

} // namespace dim_switch_prompt
} // namespace
