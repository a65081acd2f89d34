// The manager windows host: which interface commands open which manager,
// the Plot window's generation counter, the window without a drawing, the
// temporary memory, the number field and its text, and the sheet picture.
#include "zendral_ui/managers/managers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "../dialog_rig.hpp"
#include "../palette_rig.hpp"
#include "zendral_model/block.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/i18n/i18n.hpp"
#include "zendral_ui/managers/manager_fields.hpp"

namespace zendral_ui::managers {
namespace host_test {

using nlohmann::json;
using zendral_engine::Session;

// One app serves the whole table, so each row starts from the dialog the row before it left,
// unless that is reset. The rows pair ids with the manager they open, and several aliases share a
// manager.
TEST(ManagerRoute, EachIdOpensItsManagerReplacingTheOpenDialog) {
    struct Case {
        const char* id;
        const char* manager;
    };
    const Case cases[] = {
        {"linetype", "linetype"},       {"ltype", "linetype"},       {"lt", "linetype"},
        {"textstyle", "textstyle"},     {"style", "textstyle"},      {"st", "textstyle"},
        {"tablestyle", "tablestyle"},   {"ts", "tablestyle"},        {"mleaderstyle", "mleaderstyle"},
        {"mls", "mleaderstyle"},        {"ptype", "ptype"},          {"ddptype", "ptype"},
        {"plot", "plot"},               {"print", "plot"},           {"pagesetup", "pagesetup"},
        {"battman", "battman"},         {"csettings", "csettings"},  {"constraintsettings", "csettings"},
    };
    CadApp app = CadApp::make(Session::empty());
    for (const Case& c : cases) {
        // A dialog that is not in the table is put back before each call. Without it "ltype" would
        // pass on the "linetype" left by the row before, even if route did nothing.
        app.ui_state.dialog = "layers";
        const auto r = route(app, c.id, nullptr);
        // There are two layers to check: the outer one is empty when route declines the id, as the
        // next test shows, and the inner one holds the outcome of an id it took. Both must be good
        // before the value is read.
        ASSERT_TRUE(r && *r) << c.id;
        EXPECT_EQ((*r)->get(), json(nullptr)) << c.id;
        EXPECT_EQ(app.ui_state.dialog, c.manager) << c.id;
        EXPECT_TRUE(is_manager(c.manager)) << c.manager;
    }
}

// Only an exact lower-case id with null arguments is taken. An empty JSON object already counts as
// arguments and is declined, which leaves the id to other handlers.
TEST(ManagerRoute, ArgumentsCaseAndUnknownIdsAreDeclined) {
    CadApp app = CadApp::make(Session::empty());
    EXPECT_FALSE(route(app, "linetype", json::object()));
    EXPECT_FALSE(route(app, "linetype", json{{"current", "Continuous"}}));
    EXPECT_FALSE(route(app, "Linetype", nullptr));
    EXPECT_FALSE(route(app, "layer", nullptr));
    EXPECT_FALSE(route(app, "", nullptr));
    // A declined id must leave the dialog alone. This also shows that none was open before the
    // command line check below, so that check cannot pass on an old value.
    EXPECT_FALSE(app.ui_state.dialog);
    // Typed at the command line the word is lower-cased first.
    app.session.new_drawing(false);
    ASSERT_TRUE(app.run_cmdline("LTYPE"));
    EXPECT_EQ(app.ui_state.dialog, "linetype");
}

TEST(ManagerRoute, EveryOpeningOfThePlotWindowRaisesTheGeneration) {
    CadApp app = CadApp::make(Session::empty());
    // The counter is a global shared by the tests in this process, so the checks compare with its
    // value at the start and not with a fixed number.
    const std::uint32_t before = PLOT_GEN.load();
    ASSERT_TRUE(route(app, "plot", nullptr));
    ASSERT_TRUE(route(app, "print", nullptr));
    EXPECT_EQ(PLOT_GEN.load(), before + 2);
    // Neither another manager nor a declined "plot" may count: the total stays at the two openings
    // above.
    ASSERT_TRUE(route(app, "linetype", nullptr));
    EXPECT_FALSE(route(app, "plot", json::object()));
    EXPECT_EQ(PLOT_GEN.load(), before + 2);
    test::DialogRig rig;
    // Setting the dialog by hand goes round route. Three frames of the open window then leave the
    // counter as it was, so it counts openings and not frames drawn.
    app.ui_state.dialog = "plot";
    rig.frames(app, 3);
    EXPECT_EQ(PLOT_GEN.load(), before + 2);
}

// GoogleTest builds a new fixture for each test, so neither the open dialog nor the drawing
// carries over. The rig is declared first and therefore outlives the app.
struct ManagerHost : ::testing::Test {
    test::DialogRig rig;
    CadApp app = CadApp::make(Session::empty());
};

TEST_F(ManagerHost, WithoutADrawingEveryManagerButConstraintSettingsOnlySaysSo) {
    for (const char* name : {"textstyle", "tablestyle", "mleaderstyle", "linetype", "ptype"}) {
        app.ui_state.dialog = name;
        rig.frames(app, 2);
        EXPECT_EQ(app.ui_state.dialog, name);
        EXPECT_TRUE(rig.widget("Open a drawing first.")) << name;
        // No button may appear beside the message, as there is no drawing for it to act on. The
        // dialog itself stays open.
        EXPECT_TRUE(rig.labels("button").empty()) << name;
    }
    // Constraint settings stand outside the loop because only the message is required of them
    // here, with no claim that the window is free of buttons.
    app.ui_state.dialog = "csettings";
    rig.frames(app, 2);
    EXPECT_TRUE(rig.widget("Open a drawing first."));
}

// The match is on the whole name and its case: "Linetype" differs by a capital and "ptype2" by one
// extra character. A single frame is enough to clear the dialog.
TEST_F(ManagerHost, ANameThatIsNotAManagersClosesAtOnce) {
    for (const char* name : {"Linetype", "stylemanager", "ptype2"}) {
        app.ui_state.dialog = name;
        rig.frame(app);
        EXPECT_FALSE(app.ui_state.dialog) << name;
    }
}

TEST_F(ManagerHost, AManagerStaysOpenAcrossFramesAndAfterItsCommandRuns) {
    app.session.new_drawing(false);
    ASSERT_TRUE(app.run("ptype", nullptr));
    rig.frames(app, 3);
    ASSERT_TRUE(rig.widget("PDMODE 3"));
    rig.click(app, "PDMODE 3");
    // The value is read from the drawing's header and not from the window, so it proves that the
    // click changed the drawing.
    EXPECT_EQ((*app.session.state())->drawing->header.i64("PDMODE", -1), 3);
    EXPECT_EQ(app.ui_state.dialog, "ptype");
}

// --- State between frames ---

TEST(ManagerTemp, ValuesStayUnderTheirIdsForTheContext) {
    test::HeadlessContext context{ImVec2(400, 300)};
    ImGuiContext* ctx = context.ctx;
    EXPECT_FALSE(temp<std::string>(ctx, temp_id("ltmgr_sel")));
    set_temp(ctx, temp_id("ltmgr_sel"), std::string("Dashed"));
    set_temp(ctx, temp_id("style", "_sel"), std::string("Notes"));
    EXPECT_EQ(temp<std::string>(ctx, temp_id("ltmgr_sel")), "Dashed");
    EXPECT_EQ(temp<std::string>(ctx, temp_id("style", "_sel")), "Notes");
    // Both sides spell the same letters when run together, yet the ids must differ, or a prefix
    // with a suffix could overwrite a value kept under a single name.
    EXPECT_NE(temp_id("style", "_sel"), temp_id("style_sel"));
    // A value of another type under the id reads as nothing.
    EXPECT_FALSE(temp<int>(ctx, temp_id("ltmgr_sel")));
    set_temp(ctx, temp_id("ltmgr_sel"), std::string("Center"));
    EXPECT_EQ(temp<std::string>(ctx, temp_id("ltmgr_sel")), "Center");
    // Another context has its own memory.
    test::HeadlessContext other{ImVec2(400, 300)};
    EXPECT_FALSE(temp<std::string>(other.ctx, temp_id("ltmgr_sel")));
    // The first context is made current again before the scope ends, where the second one is
    // destroyed first.
    ImGui::SetCurrentContext(ctx);
}

// --- Numbers ---

TEST(ManagerNumbers, FourDecimalsWithoutTrailingZeros) {
    struct Case {
        double value;
        const char* text;
    };
    // Zeros are dropped only after the decimal point: 100 keeps both of its own, while 0.5000
    // becomes 0.5. A tiny negative rounds to zero but keeps its sign, and 2.5e20 is written out
    // without an exponent.
    const Case cases[] = {
        {0.0, "0"},          {100.0, "100"},     {0.5, "0.5"},        {-2.25, "-2.25"},
        {3.14159265, "3.1416"}, {1.0, "1"},      {0.25, "0.25"},      {1.23456, "1.2346"},
        {12.5, "12.5"},      {0.00001, "0"},     {-0.00001, "-0"},
        {2.5e20, "250000000000000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt_num(c.value), c.text) << c.value;
    EXPECT_EQ(fmt_num(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(fmt_num(std::nan("")), "nan");
    // The largest finite magnitude has 309 digits before the point, and the minus sign makes 310.
    // The text must therefore not be cut to a short fixed buffer.
    EXPECT_EQ(fmt_num(-1.7976931348623157e308).size(), 310u);
}

// Parts are joined with a slash and numbers are written as decimal text, so a field's id can be
// foretold by a test that has to find it.
TEST(ManagerNumbers, FieldIdsAreJoinedFromTheirParts) {
    EXPECT_EQ(IdSource("ltmgr_scale").text, "ltmgr_scale");
    EXPECT_EQ(IdSource("style", "Standard", "height").text, "style/Standard/height");
    EXPECT_EQ(IdSource("plot_copies", 2).text, "plot_copies/2");
}

// The number field showing 1.5; what each commit returned.
struct Field {
    test::Toolkit kit;
    std::vector<std::optional<double>> returned;
    Field() {
        ImGui::GetIO().KeyMap[ImGuiKey_Backspace] = 8;
        // The closure runs in each frame and holds this, so a Field must stay where it was built.
        // The field is always handed 1.5, whatever was committed before.
        kit.content = [this] {
            if (auto v = num_field("f", 1.5)) returned.push_back(v);
        };
        kit.frames(2);
    }
    // Selecting everything first makes the typed text replace the 1.5 instead of joining it. Enter
    // is what commits.
    void commit(std::string_view text) {
        kit.select_all_and_type("f", text);
        kit.press_enter();
    }
};

TEST(ManagerNumbers, TheFieldGivesOnlyCommittedFiniteNumbers) {
    struct Case {
        const char* typed;
        std::optional<double> value;
    };
    // Spaces around a number are ignored. 1e999 overflows a double and "inf" is not finite, so
    // neither is returned, and retyping the shown text counts as no change.
    const Case cases[] = {
        {" 2.5 ", 2.5}, {"1e3", 1000.0}, {"-4", -4.0}, {"abc", std::nullopt},
        {"", std::nullopt}, {"1e999", std::nullopt}, {"inf", std::nullopt},
        {"1.5", std::nullopt}, // the text it was given
    };
    for (const Case& c : cases) {
        Field f;
        f.commit(c.typed);
        if (c.value) {
            // Exactly one value is expected: a commit is reported in one frame and not again in
            // those that follow.
            ASSERT_EQ(f.returned.size(), 1u) << '"' << c.typed << '"';
            EXPECT_EQ(f.returned[0], c.value) << c.typed;
        } else {
            EXPECT_TRUE(f.returned.empty()) << '"' << c.typed << '"';
        }
    }
}

// --- The sheet picture ---

TEST(SheetSketch, TheSheetFitsTheSquareTheRightWayRound) {
    zendral_model::PageSetup page;
    page.widthMm = 215.9;
    page.heightMm = 279.4;
    page.landscape = false;
    SheetLayout portrait = sheet_layout(page, 0.0f, 0.0f);
    // The longer side is always drawn 110 long, so the width is 215.9 * 110 / 279.4, which is
    // about 85.
    EXPECT_NEAR(portrait.sheet.x1 - portrait.sheet.x0, 85.0f, 0.05f);
    EXPECT_FLOAT_EQ(portrait.sheet.y1 - portrait.sheet.y0, 110.0f);
    EXPECT_FLOAT_EQ((portrait.sheet.x0 + portrait.sheet.x1) / 2, 60.0f);
    EXPECT_EQ(portrait.label, "215.9 \xC3\x97 279.4 mm");
    ASSERT_TRUE(portrait.printable);
    const float s = 110.0f / 279.4f;
    // The page's default left margin is 6.35 mm, drawn at the sheet's own scale: 6.35 * 0.3937 is
    // about 2.5.
    EXPECT_NEAR(portrait.printable->x0 - portrait.sheet.x0, 6.35f * s, 1e-4);

    page.landscape = true;
    // Four different values show which margin goes to which side: left, bottom, right, top. As y
    // grows downwards, the bottom margin is taken from y1 and the top one is added to y0.
    page.marginsMm = {1, 2, 3, 4};
    SheetLayout landscape = sheet_layout(page, 10.0f, 20.0f);
    EXPECT_FLOAT_EQ(landscape.sheet.x1 - landscape.sheet.x0, 110.0f);
    EXPECT_NEAR(landscape.sheet.y1 - landscape.sheet.y0, 85.0f, 0.05f);
    EXPECT_EQ(landscape.label, "279.4 \xC3\x97 215.9 mm");
    ASSERT_TRUE(landscape.printable);
    EXPECT_NEAR(landscape.printable->x0, landscape.sheet.x0 + 1 * s, 1e-4);
    EXPECT_NEAR(landscape.printable->y1, landscape.sheet.y1 - 2 * s, 1e-4);
    EXPECT_NEAR(landscape.printable->x1, landscape.sheet.x1 - 3 * s, 1e-4);
    EXPECT_NEAR(landscape.printable->y0, landscape.sheet.y0 + 4 * s, 1e-4);

    // Left and right margins add up to 300 mm, more than the 279.4 mm of the turned sheet, so no
    // printable area is left.
    page.marginsMm = {150, 6, 150, 6};
    EXPECT_FALSE(sheet_layout(page, 0.0f, 0.0f).printable);
    // A page without size still draws within the square.
    page.widthMm = 0;
    page.heightMm = 0;
    // With both sides zero there is no longer side to scale by. The sheet shrinks to the middle of
    // the square, at 60, instead of giving coordinates that are not numbers.
    const SheetLayout none = sheet_layout(page, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(none.sheet.x0, 60.0f);
    EXPECT_FALSE(none.printable);
}

// The unit of the size line is in the interface's language, as in the
// offset rows beside it.
TEST(SheetSketch, TheSizeLineSaysMillimetresInTheInterfaceLanguage) {
    zendral_model::PageSetup page;
    page.widthMm = 215.9;
    page.heightMm = 279.4;
    page.landscape = true;
    struct Case {
        const char* language;
        const char* label;
    };
    // Only the unit changes with the language. The figures keep their decimal point, even in
    // German, and the turned page still gives its longer side first.
    for (const Case& c : {Case{"ru", "279.4 \xC3\x97 215.9 \xD0\xBC\xD0\xBC"},
                          Case{"uk", "279.4 \xC3\x97 215.9 \xD0\xBC\xD0\xBC"},
                          Case{"ar", "279.4 \xC3\x97 215.9 \xD9\x85\xD9\x85"},
                          Case{"de", "279.4 \xC3\x97 215.9 mm"}}) {
        i18n::set_current(c.language);
        EXPECT_EQ(sheet_layout(page, 0.0f, 0.0f).label, c.label) << c.language;
    }
    // The language is global state, so it is set back for the tests that run later. The loop uses
    // EXPECT and not ASSERT, so a failed row still reaches this line.
    i18n::set_current("en");
}

} // namespace host_test
} // namespace zendral_ui::managers
