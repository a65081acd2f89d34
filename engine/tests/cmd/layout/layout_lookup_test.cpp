// Finding the layout a command acts on: names matched ignoring ASCII case and
// reported as stored, the layout of a viewport command from its `layout`
// argument or the current tab, and the refusals on the Model tab, without a
// drawing and for names no layout has.
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/layout/layout_lookup.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::cmd::layout::layout_name;
using zendral_engine::cmd::layout::target_layout;
using zendral_model::Drawing;
using zendral_model::Layout;

// Layout1 and Layout2 of the bare drawing, a layout "Plan" and one whose name
// differs from Plan only outside ASCII letters.
Drawing lookup_sheets() {
    Drawing d = Drawing::bare();
    d.layouts.push_back(Layout::make("Plan", 3));
    d.layouts.push_back(Layout::make("PLAN\xC3\x89", 4)); // "PLANÉ"
    return d;
}

TEST(LayoutLookup, NamesMatchIgnoringAsciiCaseAndComeBackAsStored) {
    const Drawing d = lookup_sheets();
    struct Case {
        std::string given;
        std::optional<std::string> stored; // none: refused
    } const cases[] = {
        {"LAYOUT1", "Layout1"},
        {"layout2", "Layout2"},
        {"Layout1", "Layout1"},
        {"plan", "Plan"},
        {"plan\xC3\x89", "PLAN\xC3\x89"},
        {"plan\xC3\xA9", std::nullopt}, // é is not É: only A-Z fold
        {"Layout 1", std::nullopt},
        {" Layout1", std::nullopt},
        {"Layout", std::nullopt},
        {"", std::nullopt},
        {"Model", std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = layout_name("plot", d, c.given);
        if (c.stored) {
            ASSERT_TRUE(got) << c.given << ": " << got.error().text();
            EXPECT_EQ(*got, *c.stored);
        } else {
            ASSERT_FALSE(got) << c.given;
            EXPECT_EQ(got.error().text(),
                      "invalid parameters for `plot`: no layout `" + c.given + "`");
        }
    }
}

TEST(LayoutLookup, ModelNeverNamesALayoutEvenWhenAFileHasOne) {
    Drawing d = Drawing::bare();
    d.layouts.push_back(Layout::make("Model", 0));
    auto got = layout_name("layout", d, "MODEL");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text(), "invalid parameters for `layout`: no layout `MODEL`");
}

// A session whose one drawing has the sheets above, on the tab `tab`.
Session lookup_session(std::optional<std::string> tab) {
    Session s;
    s.open_drawing(lookup_sheets(), "Sheets", std::nullopt);
    (*s.state_mut())->layout = std::move(tab);
    return s;
}

TEST(LayoutLookup, TargetLayoutTakesTheArgumentThenTheCurrentTab) {
    const std::string model_tab = "invalid parameters for `mview`: ** Command not allowed in "
                                  "Model Tab ** (switch to a layout or pass `layout`)";
    struct Case {
        std::optional<std::string> tab;
        json args;
        std::string expected; // the layout, or the error's text
        bool ok;
    } const cases[] = {
        {std::nullopt, {{"layout", "layout1"}}, "Layout1", true},
        {"Plan", {{"layout", "LAYOUT2"}}, "Layout2", true},
        {"Plan", json::object(), "Plan", true},
        {"Plan", {{"layout", nullptr}}, "Plan", true},
        {"Plan", json::array({"Layout1"}), "Plan", true},
        {std::nullopt, json::object(), model_tab, false},
        {std::nullopt, {{"layout", nullptr}}, model_tab, false},
        {std::nullopt, json(), model_tab, false},
        {"Plan",
         {{"layout", "Layout 1"}},
         "invalid parameters for `mview`: no layout `Layout 1`",
         false},
        {"Plan", {{"layout", "model"}}, "invalid parameters for `mview`: no layout `model`", false},
        // A layout that is not a text must not quietly mean the current tab.
        {"Plan",
         {{"layout", 2}},
         "invalid parameters for `mview`: `layout` must be a layout "
         "name, got 2",
         false},
        {"Plan",
         {{"layout", json::array({"Layout1"})}},
         "invalid parameters for `mview`: `layout` must be "
         "a layout name, got [\"Layout1\"]",
         false},
    };
    for (const Case& c : cases) {
        Session s = lookup_session(c.tab);
        auto got = target_layout(s, "mview", c.args);
        if (c.ok) {
            ASSERT_TRUE(got) << c.args.dump() << ": " << got.error().text();
            EXPECT_EQ(*got, c.expected) << c.args.dump();
        } else {
            ASSERT_FALSE(got) << c.args.dump();
            EXPECT_EQ(got.error().text(), c.expected) << c.args.dump();
        }
    }
}

TEST(LayoutLookup, TargetLayoutWithoutADrawing) {
    Session s;
    auto named = target_layout(s, "vpclip", {{"layout", "Layout1"}});
    ASSERT_FALSE(named);
    EXPECT_EQ(named.error().text(), "no active document");

    auto unnamed = target_layout(s, "vpclip", json::object());
    ASSERT_FALSE(unnamed);
    EXPECT_EQ(unnamed.error().text(), "invalid parameters for `vpclip`: ** Command not allowed "
                                      "in Model Tab ** (switch to a layout or pass `layout`)");
}

} // namespace
