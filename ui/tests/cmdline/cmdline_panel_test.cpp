// The panel's layout, its prompt line and the command line's interface
// commands, without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../cmdline_rig.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::cmdline::test {
namespace {

using zendral_engine::Accept;

TEST(CmdLinePanel, BarWidthFollowsTheCanvas) {
    struct Case {
        double width;
        double bar;
    };
    // The canvas less 8 points, up to 760: 752 points of canvas between the
    // docked palettes of a 1280-point window give a bar of 744.
    for (const Case c : {Case{300, 292}, Case{600, 592}, Case{752, 744}, Case{1000, 760},
                         Case{2000, 760}, Case{4, 0}}) {
        const Rect bar = bar_rect(Rect{100, 50, 100 + c.width, 850});
        EXPECT_DOUBLE_EQ(bar.right - bar.left, c.bar) << "canvas " << c.width;
        EXPECT_DOUBLE_EQ((bar.left + bar.right) / 2, 100 + c.width / 2);
        EXPECT_DOUBLE_EQ(bar.top, 850 - 34);
        EXPECT_DOUBLE_EQ(bar.bottom, 850 - 10);
    }
}

// A canvas (0, 0)–(1000, 800): the bar runs from x 120 to 880 and y 766 to 790.
constexpr Rect kCanvas{0, 0, 1000, 800};

void fill_history(zendral_engine::Session& s, int lines) {
    s.history.clear();
    for (int i = 0; i < lines; ++i) s.history.push_back("line " + std::to_string(i));
}

TEST(CmdLinePanel, InlineLinesStandAboveTheBar) {
    Rig rig;
    const Rect bar = bar_rect(kCanvas);
    ASSERT_EQ(bar, (Rect{120, 766, 880, 790}));

    fill_history(rig.session, 2);
    Zones z = zones(rig.env, bar, kCanvas.top, kCanvas.bottom);
    ASSERT_TRUE(z.lines.has_value());
    EXPECT_EQ(*z.lines, (Rect{120, 766 - 32 - 4, 880, 764}));
    EXPECT_FALSE(z.window.has_value());
    EXPECT_EQ(z.resize, (Rect{120, 730 - 3, 880, 730 + 3}));
    EXPECT_EQ(z.toggle, (Rect{854, 767, 878, 789}));
    EXPECT_EQ(z.hit, (Rect{120, 727, 880, 790}));
    EXPECT_DOUBLE_EQ(z.suggest_offset, 38);

    fill_history(rig.session, 20);
    z = zones(rig.env, bar, kCanvas.top, kCanvas.bottom);
    EXPECT_EQ(*z.lines, (Rect{120, 766 - 48 - 4, 880, 764})); // historyLines 3
}

TEST(CmdLinePanel, AHistoryLineWrapsAtBlanksWithinTheRoom) {
    struct Case {
        const char* line;
        double room; // in characters: each one is a point wide
        std::vector<std::string_view> rows;
    };
    const Case cases[] = {
        {"", 10, {""}},
        {"short", 10, {"short"}},
        {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
        {"aaa bbb ccc", 5, {"aaa", "bbb", "ccc"}},
        {"aaa   bbb", 4, {"aaa", "bbb"}},          // the blanks at a break belong to no row
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}}, // a word wider than the room
        {"ab cdefghij", 4, {"ab", "cdef", "ghij"}},
        {"abc", 0, {"a", "b", "c"}}, // a row holds at least one character
        {"\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9",
         3,
         {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrap_rows(c.line, c.room, [](char32_t) { return 1.0; }), c.rows) << c.line;
}

TEST(CmdLinePanel, AWrappedLineTakesAsManyOfTheInlineRowsAsItNeeds) {
    Rig rig;
    const Rect bar = bar_rect(kCanvas);
    // Seven points a character: a row holds 106 of them across the bar.
    rig.env.line_rows = [](std::string_view line, double room) {
        return wrap_rows(line, room, [](char32_t) { return 7.0; }).size();
    };
    // 157 characters: two rows; 319: four.
    const auto failure = [](std::size_t size) {
        std::string line = "DWG conversion failed:";
        while (line.size() < size) line += " the converter said nothing";
        return line;
    };
    struct Case {
        std::vector<std::string> history;
        std::uint64_t rows;
    };
    const Case cases[] = {
        {{"line 0"}, 1},
        {{failure(150)}, 2},
        {{"line 0", failure(150)}, 3},
        {{failure(150), "line 1"}, 3}, // the older line's last row
        {{failure(300)}, 3},           // at most historyLines rows
    };
    for (const Case& c : cases) {
        rig.session.history = c.history;
        EXPECT_EQ(inline_lines(rig.env, bar, kCanvas.top), c.rows) << c.history.size();
        const Zones z = zones(rig.env, bar, kCanvas.top, kCanvas.bottom);
        ASSERT_TRUE(z.lines.has_value());
        EXPECT_EQ(z.lines->top, 766 - 16.0 * static_cast<double>(c.rows) - 4);
    }
}

TEST(CmdLinePanel, NoHistoryNoLinesAndTheStripOnTheBarsTop) {
    Rig rig;
    rig.session.history.clear();
    const Rect bar = bar_rect(kCanvas);
    const Zones z = zones(rig.env, bar, kCanvas.top, kCanvas.bottom);
    EXPECT_FALSE(z.lines.has_value());
    EXPECT_EQ(z.resize, (Rect{120, 763, 880, 769}));
    EXPECT_EQ(z.hit, (Rect{120, 763, 880, 790}));
    EXPECT_DOUBLE_EQ(z.suggest_offset, 0);
}

TEST(CmdLinePanel, ALowCanvasLimitsTheLines) {
    Rig rig;
    fill_history(rig.session, 20);
    rig.env.history_lines = 12;
    // The bar's top lies 766 − 700 = 66 below the canvas top: (66 − 8) / 16 → 3 rows.
    const Rect canvas{0, 700, 1000, 800};
    const Rect bar = bar_rect(canvas);
    EXPECT_EQ(fitting_rows(bar, canvas.top), 3u);
    EXPECT_EQ(inline_lines(rig.env, bar, canvas.top), 3u);
    const Zones z = zones(rig.env, bar, canvas.top, canvas.bottom);
    EXPECT_DOUBLE_EQ(z.lines->top, 766 - 48 - 4);

    rig.env.history_lines = 0;
    EXPECT_FALSE(zones(rig.env, bar, canvas.top, canvas.bottom).lines.has_value());
}

TEST(CmdLinePanel, TheHistoryWindowReplacesTheLines) {
    struct Case {
        int history;
        double canvas_top;
        double height; // of the window's content, before the 4-point gap
    };
    const Case cases[] = {
        {1, 0, 16 * 3 + 4},   // at least three rows
        {10, 0, 16 * 10 + 4}, // as many rows as lines
        {100, 0, 400},        // at most half the canvas
        {100, 760, 48},       // never below 48
    };
    for (const Case& c : cases) {
        Rig rig;
        fill_history(rig.session, c.history);
        rig.line.history_expanded = true;
        const Rect canvas{0, c.canvas_top, 1000, 800};
        const Rect bar = bar_rect(canvas);
        const Zones z = zones(rig.env, bar, canvas.top, canvas.bottom);
        EXPECT_FALSE(z.lines.has_value());
        ASSERT_TRUE(z.window.has_value());
        EXPECT_EQ(*z.window, (Rect{120, 766 - c.height - 4, 880, 764})) << c.history;
        EXPECT_EQ(z.resize.top, 766 - c.height - 4 - 3);
        EXPECT_DOUBLE_EQ(z.suggest_offset, 0);
    }
}

TEST(CmdLinePanel, SuggestionsWidenTheHitAreaOnlyAtTheIdlePrompt) {
    Rig rig;
    fill_history(rig.session, 2);
    rig.line.buffer = "pl"; // five suggestions
    const Rect bar = bar_rect(kCanvas);
    Zones z = zones(rig.env, bar, kCanvas.top, kCanvas.bottom);
    const double s = 766 - 6 - 20 * 5 - 38;
    EXPECT_DOUBLE_EQ(suggestions_top(bar, z, 5), s);
    EXPECT_DOUBLE_EQ(z.hit.top, s);

    rig.run_probe(Prompt::make("Enter a value", Accept{.text = true}));
    z = zones(rig.env, bar, kCanvas.top, kCanvas.bottom);
    EXPECT_DOUBLE_EQ(z.hit.top, z.resize.top);
}

TEST(CmdLinePanel, DraggingTheStripCountsRowsHalfAwayFromZero) {
    struct Case {
        double pointer_y;
        std::uint64_t lines;
    };
    // Pressed at y 500 with 3 lines.
    const Case cases[] = {
        {460, 6},            // 40 up: 3 + 2.5, taken as 3 + 3
        {492, 4},            // 8 up: half a row rounds away from zero
        {508, 2},            // 8 down
        {500, 3}, {100, 12}, // capped at 12
        {900, 0},            // not below 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dragged_lines({500.0, 3}, c.pointer_y), c.lines) << c.pointer_y;
    }
}

std::vector<std::string> texts(const std::vector<Piece>& pieces) {
    std::vector<std::string> out;
    for (const Piece& p : pieces) out.push_back(p.text);
    return out;
}

TEST(CmdLinePrompt, IdleShowsThePlaceholderOnlyOverAnEmptyBuffer) {
    Rig rig;
    std::vector<Piece> pieces = prompt_line(rig.env);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].text, "Type a command");
    EXPECT_EQ(pieces[0].ink, Ink::Muted);
    EXPECT_TRUE(pieces[0].translate);
    EXPECT_FALSE(pieces[0].advance);
    EXPECT_EQ(pieces[1].text, "");

    rig.line.buffer = "li";
    EXPECT_EQ(texts(prompt_line(rig.env)), std::vector<std::string>{"li"});
}

TEST(CmdLinePrompt, LabelMessageKeywordsDefaultAndBuffer) {
    Rig rig;
    rig.run_probe(Prompt::make("Specify next point", Accept{.point = true})
                      .kw({"Undo", "Close"})
                      .with_default("Close"));
    rig.line.buffer = "3,4";
    const std::vector<Piece> pieces = prompt_line(rig.env);
    EXPECT_EQ(texts(pieces),
              (std::vector<std::string>{"PROBE ", "Specify next point", " or [", "Undo", "/",
                                        "Close", "]", " <Close>", ": ", "3,4"}));
    EXPECT_EQ(pieces[0].ink, Ink::Muted);
    EXPECT_TRUE(pieces[1].translate);
    EXPECT_EQ(pieces[3].ink, Ink::Keyword);
    EXPECT_EQ(pieces[3].keyword, 0u);
    EXPECT_EQ(pieces[5].keyword, 1u);
    EXPECT_FALSE(pieces[3].translate); // keywords are shown as stored
    EXPECT_EQ(pieces[4].ink, Ink::Text);
}

// The "or" before the keywords goes with its message: translated where the
// message is, English beside a message the catalog lacks (no Russian "или"
// in an English prompt).
TEST(CmdLinePrompt, TheJoiningWordIsInTheMessagesLanguage) {
    struct Case {
        const char* lang;
        const char* message;
        bool translated;
    };
    const Case cases[] = {
        // A message no catalog holds stays English, and so does its "or".
        {"ru", "Specify a point no catalog translates", false},
        {"ru", "Specify next point", true},
        {"ru", "Enter", true},
        {"en", "Specify next point", false},
    };
    for (const Case& c : cases) {
        i18n::set_current(c.lang);
        Rig rig;
        rig.run_probe(Prompt::make(c.message, Accept{.point = true}).kw({"Undo"}));
        const std::vector<Piece> pieces = prompt_line(rig.env);
        ASSERT_GE(pieces.size(), 3u) << c.message;
        EXPECT_EQ(pieces[2].text, " or [") << c.message;
        EXPECT_EQ(pieces[2].translate, c.translated) << c.lang << ": " << c.message;
    }
    i18n::set_current("en");
}

TEST(CmdLinePrompt, BracketsAndColonVariants) {
    struct Case {
        Prompt prompt;
        std::vector<std::string> expected;
    };
    Prompt raw = Prompt::make("\nEnter a number", Accept{.text = true}).kw({"A"});
    raw.raw = true;
    Prompt spaced = Prompt::make("Name? ", Accept{.text = true});
    spaced.raw = true;
    const Case cases[] = {
        {Prompt::make("", Accept{.point = true}).kw({"Undo"}),
         {"PROBE ", "", " [", "Undo", "]", ": ", ""}},
        {Prompt::make("Specify a point", Accept{.point = true}),
         {"PROBE ", "Specify a point", ": ", ""}},
        // Verbatim: the message alone, no chips, default or colon.
        {raw, {"PROBE ", "Enter a number", ""}},
        {spaced, {"PROBE ", "Name? ", ""}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.run_probe(c.prompt);
        const std::vector<Piece> pieces = prompt_line(rig.env);
        EXPECT_EQ(texts(pieces), c.expected);
        if (c.prompt.raw) {
            const bool ends_with_space = c.prompt.message.ends_with(' ');
            EXPECT_DOUBLE_EQ(pieces[1].pad, ends_with_space ? 0.0 : 4.0);
            EXPECT_FALSE(pieces[1].translate);
        }
    }
}

TEST(CmdLinePrompt, ALispRequestShowsItsTextWithoutALabelOrSuggestions) {
    Rig rig;
    Prompt request = Prompt::make("Your name: ", Accept{.text = true});
    request.raw = true;
    rig.session.lisp.request_prompt = [request](const zendral_engine::Session&) {
        return std::optional<Prompt>(request);
    };
    rig.line.buffer = "zo";
    EXPECT_EQ(texts(prompt_line(rig.env)), (std::vector<std::string>{"Your name: ", "zo"}));
    EXPECT_FALSE(idle(rig.session));
    const Rect bar = bar_rect(kCanvas);
    rig.session.history.clear();
    EXPECT_DOUBLE_EQ(zones(rig.env, bar, 0, 800).hit.top, 763); // no suggestion list
}

TEST(CmdLinePrompt, TheGripEditorHasNoLabel) {
    Rig rig;
    rig.run_probe(Prompt::make("Specify stretch point", Accept{.point = true}));
    rig.session.running->name = "grip";
    EXPECT_EQ(texts(prompt_line(rig.env)).front(), "Specify stretch point");
}

// --- The command line's interface commands and routes ---

TEST(CmdLineCommands, HistoryLinesTakesOnlyWholeNonNegativeNumbers) {
    struct Case {
        const char* args;
        std::uint64_t lines;
    };
    const Case cases[] = {
        {R"({"lines": 5})", 5},
        {R"({"lines": 40})", 12},
        {R"({"lines": 0})", 0},
        {R"({"lines": -1})", 7},
        {R"({"lines": 2.0})", 7},
        {R"({"lines": "4"})", 7},
        {R"({})", 7},
    };
    for (const Case& c : cases) {
        CmdLine line;
        std::uint64_t lines = 7;
        const auto reply =
            ui_command(line, lines, "ui.cmdline.lines", nlohmann::json::parse(c.args));
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(lines, c.lines) << c.args;
        EXPECT_EQ(*reply, (nlohmann::json{{"lines", c.lines}}));
    }
    // A count built in code as a signed integer counts as well.
    CmdLine line;
    std::uint64_t lines = 3;
    ui_command(line, lines, "ui.cmdline.lines", nlohmann::json{{"lines", 6}});
    EXPECT_EQ(lines, 6u);
}

TEST(CmdLineCommands, ToggleHistoryFlipsOrSets) {
    CmdLine line;
    std::uint64_t lines = 3;
    ui_command(line, lines, "ui.toggle.history", nlohmann::json::object());
    EXPECT_TRUE(line.history_expanded);
    ui_command(line, lines, "ui.toggle.history", nlohmann::json{{"on", true}});
    EXPECT_TRUE(line.history_expanded);
    ui_command(line, lines, "ui.toggle.history", nlohmann::json::object());
    EXPECT_FALSE(line.history_expanded);
    EXPECT_FALSE(ui_command(line, lines, "ui.noop", nlohmann::json::object()).has_value());
}

TEST(CmdLineCommands, TheApplicationRoutesTheCommandLinesOwnCommandsFirst) {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);
    route_line(app, "  UI.toggle.history");
    EXPECT_TRUE(app.cmdline.history_expanded);
    route_line(app, "ui.cmdline.lines");
    EXPECT_EQ(app.ui_state.historyLines, 3u); // without arguments the count stays

    // A JSON object after the word goes to the session, which knows no such
    // command and says so.
    app.session.history.clear();
    route_line(app, "ui.toggle.history {\"on\": false}");
    EXPECT_TRUE(app.cmdline.history_expanded);
    EXPECT_FALSE(app.session.history.empty());

    const bool grid = app.session.settings.gridmode;
    route_line(app, "grid");
    EXPECT_NE(app.session.settings.gridmode, grid);
}

TEST(CmdLineCommands, CaretBlinksAfterInputThenStaysLit) {
    struct Case {
        double time, since;
        bool lit;
        std::optional<double> next;
    };
    const Case cases[] = {
        {3.0, 3.0, true, 0.5},   // lit at once where the input came
        {3.6, 3.0, false, 0.4},  // dark in the second half of each second
        {4.2, 3.0, true, 0.3},
        {4.75, 3.0, false, 0.25},
        {12.9, 3.0, false, 0.1}, // the last change comes at the end of the spell
        {13.0, 3.0, true, std::nullopt},
        {500.0, 3.0, true, std::nullopt},
        {1.0, 3.0, true, 0.5}, // a clock behind the input counts as the input's moment
    };
    for (const Case& c : cases) {
        const CaretBlink b = caret_blink(c.time, c.since);
        EXPECT_EQ(b.lit, c.lit) << c.time;
        ASSERT_EQ(b.next.has_value(), c.next.has_value()) << c.time;
        if (c.next) {
            EXPECT_NEAR(*b.next, *c.next, 1e-9) << c.time;
        }
    }
}

TEST(CmdLineCommands, AShorterSpellBlinksTheSameWayAndStopsAtItsEnd) {
    struct Case {
        double length, time, since;
        bool lit;
        std::optional<double> next;
    };
    const Case cases[] = {
        {2.0, 3.0, 3.0, true, 0.5},
        {2.0, 3.6, 3.0, false, 0.4},
        {2.0, 4.2, 3.0, true, 0.3},
        {2.0, 4.9, 3.0, false, 0.1}, // the last change comes at the end of the spell
        {2.0, 5.0, 3.0, true, std::nullopt},
        {2.0, 12.9, 3.0, true, std::nullopt}, // where the ten-second spell still blinks
        {2.0, 1.0, 3.0, true, 0.5},
        {1.0, 3.4, 3.0, true, 0.1},
        {1.0, 3.9, 3.0, false, 0.1},
        {1.0, 4.0, 3.0, true, std::nullopt},
        {600.0, 602.9, 3.0, false, 0.1},
        {600.0, 603.0, 3.0, true, std::nullopt},
    };
    for (const Case& c : cases) {
        const CaretBlink b = caret_blink(c.time, c.since, c.length);
        EXPECT_EQ(b.lit, c.lit) << c.length << " " << c.time;
        ASSERT_EQ(b.next.has_value(), c.next.has_value()) << c.length << " " << c.time;
        if (c.next) {
            EXPECT_NEAR(*b.next, *c.next, 1e-9) << c.length << " " << c.time;
        }
    }
}

} // namespace
} // namespace zendral_ui::cmdline::test
