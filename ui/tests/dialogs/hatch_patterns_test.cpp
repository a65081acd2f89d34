// The hatch pattern swatches: what each one holds, the cache that keeps
// them while the pattern list stays the same, the filter, and the Hatch
// Pattern window that answers a command's pattern prompt.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../headless_context.hpp"
#include "palettes/patterns.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/header.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::palettes::patterns {
namespace hatch_patterns_test {

namespace pf = zendral_engine::cmd::hatch::patfile;
using nlohmann::json;

// Patterns loaded with pf::load stay in state shared by the whole process. Clearing on both sides
// of a test keeps a loaded pattern such as STRIPES out of the next test's list and pointer
// comparisons.
struct UserPatterns : ::testing::Test {
    UserPatterns() { pf::clear(); }
    ~UserPatterns() override { pf::clear(); }
};

// The result points into the list, so it is good while some SwatchList still holds that list. The
// match is exact, and loaded names are kept in capitals: a pattern written as "Stripes" is found
// as "STRIPES".
const Swatch* find(const SwatchList& list, std::string_view name) {
    for (const Swatch& s : *list)
        if (s.name == name) return &s;
    return nullptr;
}

TEST_F(UserPatterns, SwatchesAreThePatternsOwnLinesInTheUnitSquare) {
    const SwatchList list = swatches(pf::pattern_choices());
    ASSERT_EQ(list->size(), pf::pattern_choices().size());
    const Swatch* solid = find(list, "SOLID");
    ASSERT_TRUE(solid);
    EXPECT_TRUE(solid->solid);
    // A solid fill has no lines to draw, so the flag alone tells it from a swatch whose sample
    // came out empty.
    EXPECT_TRUE(solid->sample.empty());

    const Swatch* ansi31 = find(list, "ANSI31");
    ASSERT_TRUE(ansi31);
    EXPECT_FALSE(ansi31->solid);
    ASSERT_FALSE(ansi31->sample.empty());
    for (const auto& line : ansi31->sample) {
        for (const zendral_geom::Vec2 p : line) {
            // The 1e-9 on both sides allows for rounding where a line is cut at the edge of the
            // square.
            EXPECT_GE(p.x, -1e-9);
            EXPECT_LE(p.x, 1 + 1e-9);
            EXPECT_GE(p.y, -1e-9);
            EXPECT_LE(p.y, 1 + 1e-9);
        }
        // ANSI31 is lines at 45 degrees: each piece rises as it goes right.
        ASSERT_EQ(line.size(), 2u);
        // At 45 degrees the rise equals the run: a piece from (0, 0.25) to (0.75, 1) gives 0.75
        // for both. A piece stored from right to left passes too, with both negative.
        EXPECT_NEAR(line[1].y - line[0].y, line[1].x - line[0].x, 1e-9);
    }
}

TEST_F(UserPatterns, TheCacheIsRebuiltOnlyWhenNamesOrFamilyCountsChange) {
    const SwatchList first = swatches(pf::pattern_choices());
    // The pointers are compared, not the contents: an equal list built anew would fail. Keeping
    // first alive also means its address cannot be reused by a later list.
    EXPECT_EQ(swatches(pf::pattern_choices()).get(), first.get()) << "unchanged list";

    // A pattern is a header with its name and description, then one line per family: angle, origin
    // x and y, offset x and y. Here the lines are horizontal and one unit apart.
    pf::load("*Stripes,flat lines\n0,0,0,0,1\n");
    const SwatchList added = swatches(pf::pattern_choices());
    EXPECT_NE(added.get(), first.get());
    ASSERT_TRUE(find(added, "STRIPES"));
    EXPECT_EQ(find(added, "STRIPES")->description, "flat lines");
    EXPECT_TRUE(find(first, "ANSI31")) << "a list handed out stays as it was";
    EXPECT_FALSE(find(first, "STRIPES"));

    // The angle goes from 0 to 90 and the description changes, but neither takes part in the
    // comparison. The name and the count of one family do, and they are the same.
    pf::load("*Stripes,steep lines\n90,0,0,0,1\n");
    EXPECT_EQ(swatches(pf::pattern_choices()).get(), added.get())
        << "same name, same number of families: the earlier swatch stays";
    // A second family takes the count from 1 to 2, which is enough for a new list under the same
    // name.
    pf::load("*Stripes,crossed\n0,0,0,0,1\n90,0,0,0,1\n");
    EXPECT_NE(swatches(pf::pattern_choices()).get(), added.get());
}

TEST(PatternFilter, NameOrDescriptionInAnyLetterCase) {
    const Swatch s{"ANSI31", "ANSI Iron, Brick, Stone masonry", {}, false};
    const Swatch plain{"DOTS", "", {}, false};
    struct Case {
        const char* filter;
        bool ansi;
        bool dots;
    };
    // Blanks around the filter are dropped, so three spaces count as no filter. " brick " matches
    // only because of that: in the description a comma, not a space, follows "Brick".
    const Case cases[] = {{"", true, true},     {"   ", true, true},  {"Ansi", true, false},
                          {" brick ", true, false}, {"ot", false, true}, {"zzz", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(passes(s, c.filter), c.ansi) << "'" << c.filter << "'";
        EXPECT_EQ(passes(plain, c.filter), c.dots) << "'" << c.filter << "'";
    }
}

// Frames that draw only the Hatch Pattern window.
struct PickerRig : ::testing::Test {
    // Declared before app, so the toolkit context is there when the application is made and is
    // destroyed after it.
    test::HeadlessContext context{ImVec2(1400, 1000)};
    CadApp app = CadApp::make(zendral_engine::Session::empty());

    PickerRig() {
        app.session.new_drawing(true);
        ImGui::GetIO().MousePos = ImVec2(2, 2);
    }
    // The widget list is filled while the window draws, so widget() and count() describe the last
    // frame. A change of state shows in them after another frame.
    void frame() {
        ImGui::NewFrame();
        control::begin_frame();
        prompt_picker(app);
        ImGui::Render();
    }
    // Returns a copy, which stays usable after later frames refill the list. Hidden widgets are
    // passed over here but included in count(), so a swatch scrolled out of view is counted but
    // not found.
    std::optional<control::Widget> widget(std::string_view label, std::string_view role) const {
        for (const control::Widget& w : control::widgets())
            if (w.label == label && w.role == role && w.visible) return w;
        return std::nullopt;
    }
    std::size_t count(std::string_view role) const {
        std::size_t n = 0;
        for (const control::Widget& w : control::widgets()) n += w.role == role;
        return n;
    }
    // The rectangle is x, y, width and height: {100, 40, 60, 20} is clicked at (130, 50). Hover,
    // press and release take a frame apiece, because a press and release set between two frames
    // would never be seen.
    void click(const control::Widget& w) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(w.rect[0] + w.rect[2] / 2, w.rect[1] + w.rect[3] / 2);
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
        io.MousePos = ImVec2(2, 2);
    }
    // Empty both without a prompt and with one that carries no pattern. A test that means the
    // second case must check separately that a prompt exists.
    std::optional<std::string> asked_pattern() const {
        const auto p = app.session.current_prompt();
        return p ? p->pattern : std::nullopt;
    }
    // HATCH at the command line, on to its pattern-name question.
    void ask_for_a_pattern() {
        // With HPDLGMODE at 0 a typed HATCH asks at the command line instead of opening its
        // dialog.
        ASSERT_TRUE(app.run("setvar", json{{"name", "HPDLGMODE"}, {"value", 0}}).ok());
        app.start("hatch");
        ASSERT_TRUE(app.session.running);
        frame();
        frame();
        EXPECT_EQ(count("swatch"), 0u) << "the internal-point prompt asks for no pattern";
        ASSERT_TRUE(
            app.session.input(zendral_engine::Input{zendral_engine::Input::Keyword{"Pattern"}}).ok());
        ASSERT_TRUE(asked_pattern());
    }
};

TEST_F(PickerRig, ASwatchAnswersThePatternPromptAndTheWindowGoesWithIt) {
    frame();
    EXPECT_EQ(count("swatch"), 0u) << "no prompt, no window";
    ask_for_a_pattern();
    app.cmdline.buffer = "half typed";
    // The first frame makes the window appear, and the second is the one read, once its layout has
    // settled.
    frame();
    frame();
    EXPECT_EQ(count("swatch"), pf::pattern_choices().size());
    const auto current = widget(*asked_pattern(), "swatch");
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->selected);

    const auto brick = widget("BRICK", "swatch");
    ASSERT_TRUE(brick);
    click(*brick);
    EXPECT_TRUE(app.cmdline.buffer.empty()) << "what was typed is discarded";
    // Answered: HATCH asks for its areas again, with the chosen pattern, and
    // the window is gone.
    EXPECT_FALSE(asked_pattern());
    ASSERT_TRUE(app.session.current_prompt());
    EXPECT_EQ(app.session.current_prompt()->message, "Pick internal point");
    const auto doc = app.session.state();
    ASSERT_TRUE(doc);
    // The choice is stored in the drawing's HPNAME, so it outlives the command that asked for it.
    const zendral_model::HVal* name = (*doc)->drawing->header.get("HPNAME");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(*name, zendral_model::HVal{zendral_model::HVal::Str{"BRICK"}});
    frame();
    EXPECT_EQ(count("swatch"), 0u);

    // The scale prompt carries no pattern either.
    ASSERT_TRUE(app.session.input(zendral_engine::Input{zendral_engine::Input::Keyword{"sCale"}})
                    .ok());
    EXPECT_FALSE(asked_pattern());
    frame();
    EXPECT_EQ(count("swatch"), 0u);
}

TEST_F(PickerRig, TheFilterNarrowsTheGridAndIsKeptWhenTheWindowReopens) {
    ask_for_a_pattern();
    frame();
    frame();
    const auto field = widget("Search for pattern", "field");
    ASSERT_TRUE(field);
    // The click gives the field the keyboard focus, without which the characters would not reach
    // it.
    click(*field);
    ImGui::GetIO().AddInputCharactersUTF8("ansi3");
    frame();
    frame();
    EXPECT_TRUE(widget("ANSI31", "swatch"));
    EXPECT_FALSE(widget("BRICK", "swatch"));

    // Escape ends HATCH, and the next frame is drawn without a pattern prompt, so the window
    // really closes before it is asked for again.
    app.session.escape();
    frame();
    ask_for_a_pattern();
    frame();
    frame();
    EXPECT_FALSE(widget("BRICK", "swatch")) << "the filter survived the closing";
    EXPECT_TRUE(widget("ANSI37", "swatch"));
}

} // namespace hatch_patterns_test
} // namespace zendral_ui::palettes::patterns
