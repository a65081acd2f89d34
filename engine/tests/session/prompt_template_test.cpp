// Prompts whose message holds values: the English message is the template
// filled with the values, as the command line fills the translated template,
// and the template is dropped from use once the message is changed.
#include "zendral_engine/session/prompt.hpp"

#include <gtest/gtest.h>

#include "zendral_engine/harness.hpp"

namespace {

using zendral_engine::Accept;
using zendral_engine::fill_template;
using zendral_engine::Prompt;
using zendral_engine::PromptValue;

TEST(PromptTemplate, ValuesFillTheirPlaceholdersByName) {
    struct Case {
        const char* templ;
        std::vector<PromptValue> values;
        const char* filled;
    };
    const Case cases[] = {
        {"Block \"{name}\" already exists. Redefine it?", {{"name", "Door"}},
         "Block \"Door\" already exists. Redefine it?"},
        // Every place of a name, the first value of a name, in any order.
        {"{a}-{b}-{a}", {{"b", "2"}, {"a", "1"}, {"a", "x"}}, "1-2-1"},
        // A value is put in as it is, never read for placeholders again.
        {"Layer {name}", {{"name", "{name}"}}, "Layer {name}"},
        {"Group {name} is selectable", {{"name", ""}}, "Group  is selectable"},
        // A placeholder nothing names, and an open brace, stay as written.
        {"Enter {what} ({n}", {{"n", "3"}}, "Enter {what} (3"},
        {"Enter ({n", {{"n", "3"}}, "Enter ({n"},
        {"{{n}}", {{"n", "3"}}, "{{n}}"},
        {"", {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fill_template(c.templ, c.values), c.filled) << c.templ;
}

TEST(PromptTemplate, TheMessageIsTheFilledTemplateUntilItIsChanged) {
    Prompt p = Prompt::filled("ATTSYNC block {name}?", {{"name", "Door"}}, Accept{.enter = true})
                   .kw({"Yes", "No"})
                   .with_default("Yes");
    EXPECT_EQ(p.message, "ATTSYNC block Door?");
    EXPECT_EQ(p.display(), "ATTSYNC block Door? [Yes/No] <Yes>:");
    EXPECT_EQ(p.templ, "ATTSYNC block {name}?");
    EXPECT_TRUE(p.templated());
    // A message set afterwards is shown as it is, not the stale template.
    p.message = "Select objects";
    EXPECT_FALSE(p.templated());
    EXPECT_FALSE(Prompt::make("Select objects", Accept{}).templated());
}

// The prompts that used to be glued from pieces read as before.
TEST(PromptTemplate, PromptsWithValuesReadAsTheyDidInEnglish) {
    zendral_engine::testing::Harness h;
    ASSERT_TRUE(h.type("-layer"));
    ASSERT_TRUE(h.type("off"));
    ASSERT_TRUE(h.type("0"));
    EXPECT_EQ(h.prompt(), "LAYER Really want layer \"0\" (the CURRENT layer) off? [Yes/No] <N>:");
    const auto p = h.session().current_prompt();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->templated());
    EXPECT_EQ(p->templ, "Really want layer \"{layer}\" (the CURRENT layer) off?");
    h.escape();
    ASSERT_TRUE(h.type("-layer"));
    ASSERT_TRUE(h.type("color"));
    ASSERT_TRUE(h.type("5"));
    EXPECT_EQ(h.prompt(), "LAYER Enter name list of layer(s) for color 5 <0>:");
    h.escape();
    ASSERT_TRUE(h.type("area"));
    ASSERT_TRUE(h.type("a"));
    ASSERT_TRUE(h.type("0,0"));
    EXPECT_EQ(h.prompt(), "AREA (ADD mode) Specify next point or [Arc/Length/Undo]:");
}

} // namespace
