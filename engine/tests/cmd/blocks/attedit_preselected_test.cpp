// ATTEDIT started with a block reference already selected (as the shortcut
// menu's Edit Attributes... starts it on the block the user picked) edits
// that reference's attributes at once instead of asking for a block again;
// the values typed reach the file a save writes.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "attrib_fixture.hpp"

namespace {
namespace attedit_preselected {

using zendral_engine::Input;
using zendral_engine::attrib_test::AttribSheet;
using zendral_model::Handle;

struct Case {
    const char* what;
    bool pickfirst;
    // The selection made before the command, from the reference and a line.
    std::function<std::vector<Handle>(Handle ref, Handle line)> selected;
    const char* first_prompt;
};

TEST(AtteditPreselected, ASelectedReferenceIsEditedWithoutAskingAgain) {
    const Case cases[] = {
        {"the reference selected", true, [](Handle r, Handle) { return std::vector{r}; },
         "ATTEDIT Enter value for A <a0>:"},
        {"a line and the reference", true, [](Handle r, Handle l) { return std::vector{l, r}; },
         "ATTEDIT Enter value for A <a0>:"},
        {"only a line", true, [](Handle, Handle l) { return std::vector{l}; },
         "ATTEDIT Select block reference:"},
        {"nothing", true, [](Handle, Handle) { return std::vector<Handle>{}; },
         "ATTEDIT Select block reference:"},
        {"PICKFIRST off", false, [](Handle r, Handle) { return std::vector{r}; },
         "ATTEDIT Select block reference:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file_test::Routed io;
        file_test::TempDir dir;
        AttribSheet t;
        const Handle line = t.line({20, 0}, {21, 0});
        const Handle r = t.ref("DOOR", {{"A", "a0"}, {"B", "b0"}});
        t.s.settings.pickfirst = c.pickfirst;
        t.s.set_selection(c.selected(r, line));
        t.type({"attedit"});
        EXPECT_EQ(t.h.prompt(), c.first_prompt);
        if (t.h.prompt() == "ATTEDIT Select block reference:") t.give(Input{Input::Selection{{r}}});
        ASSERT_EQ(t.h.prompt(), "ATTEDIT Enter value for A <a0>:");
        t.give(Input{Input::Text{"a1"}});
        t.give(Input{Input::Text{"b1"}});
        EXPECT_EQ(t.h.prompt(), "Command:");
        EXPECT_EQ(t.value(r, "A"), "a1");
        EXPECT_EQ(t.value(r, "B"), "b1");

        const std::string saved = dir.file("edited.dxf");
        auto w = t.s.execute("saveas", {{"path", saved}});
        ASSERT_TRUE(w.ok()) << w.error().text();
        AttribSheet again;
        auto opened = again.s.execute("open", {{"path", saved}});
        ASSERT_TRUE(opened.ok()) << opened.error().text();
        EXPECT_EQ(again.value(r, "A"), "a1");
        EXPECT_EQ(again.value(r, "B"), "b1");
    }
}

} // namespace attedit_preselected
} // namespace
