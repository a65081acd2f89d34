// Where a message's wording depends on a word the program chooses (the kind
// of name, an on/off state), each wording is its own whole template, so that
// a translator sees whole sentences; the English lines stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "echoed_since.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/session/user_text.hpp"

namespace echo_whole_templates_test {
namespace {

using zendral_engine::Session;
using zendral_engine::UserText;

// Shows which template a line came from: "<template>" with its values in
// place, so that a glued line (no template) shows as plain English.
std::string marked(const UserText& said) {
    UserText shown = said;
    const std::string wrapped = "<" + std::string(said.english) + ">";
    shown.english = wrapped;
    return shown.text();
}

using zendral_engine::testing::Echoed;
using zendral_engine::testing::echoed_since;

TEST(EchoWholeTemplates, RenameNamesTheKindInAWholeSentenceAndKeepsBracesInTheName) {
    struct Case {
        const char* kind;
        std::vector<std::string> typed; // the names typed after the kind
        std::string english;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"LAyer", {"nosuch"}, "No layer named \"nosuch\".", "<No layer named \"nosuch\".>"},
        {"Block", {"{name}"}, "No block named \"{name}\".", "<No block named \"{name}\".>"},
        {"textStyle", {"x"}, "No text style named \"x\".", "<No text style named \"x\".>"},
        // A kind that cannot be renamed yet says so once both names are given.
        {"Material",
         {"Steel", "Iron"},
         "Renaming a material is not available yet.",
         "<Renaming a material is not available yet.>"},
    };
    for (const Case& c : cases) {
        zendral_engine::testing::Harness h;
        Session& s = h.session();
        s.translate = marked;
        ASSERT_TRUE(s.start("rename")) << c.kind;
        (void)s.cmdline(c.kind);
        for (const std::string& name : c.typed) (void)s.cmdline(name);
        const Echoed e = echoed_since(s, 0);
        ASSERT_FALSE(e.shown.empty()) << c.kind;
        EXPECT_EQ(e.shown.back(), c.shown) << c.kind;
        EXPECT_EQ(e.english.back(), c.english) << c.kind;
    }
}

TEST(EchoWholeTemplates, BlendTellsItsContinuityInAWholeSentence) {
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    s.translate = marked;
    ASSERT_TRUE(s.start("blend"));
    const Echoed e = echoed_since(s, 0);
    ASSERT_FALSE(e.shown.empty());
    EXPECT_EQ(e.shown.back(), "<Continuity = Tangent>");
    EXPECT_EQ(e.english.back(), "Continuity = Tangent");
}

} // namespace
} // namespace echo_whole_templates_test
