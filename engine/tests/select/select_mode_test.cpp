// Selection modes: their keywords, points, prompts and what they select, and
// how a "Select objects" prompt runs them.
#include "zendral_engine/select/select_mode.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "zendral_engine/session/session.hpp"

#include "../session/session_probe.hpp"

namespace {

using namespace zendral_engine;
using namespace zendral_engine::test;
using select::SelectKind;
using select::SelectMode;
using zendral_model::Handle;
using zendral_geom::Vec2;
using Strings = std::vector<std::string>;

// Ties together the probe row, the script it plays and the inputs it records. `SetUp` and `fed()`
// must use the same number, or `fed()` would read the inputs of a slot the command does not use.
constexpr int kModeSelectSlot = 20;

TEST(SelectMode, FromKeyword) {
    struct Case {
        std::string text;
        std::optional<SelectKind> kind;
    };
    // Case and outer blanks do not matter, so " WP " gives WPolygon, but only the whole word or
    // its short form counts: "wpoly", "cr" and "windows" give no mode. Box has no short form,
    // hence the "b" row. The last row holds bytes outside ASCII, which must end in no mode as
    // well.
    const Case cases[] = {
        {"w", SelectKind::Window},      {"Window", SelectKind::Window},
        {"C", SelectKind::Crossing},    {"Crossing", SelectKind::Crossing},
        {"f", SelectKind::Fence},       {"FENCE", SelectKind::Fence},
        {" WP ", SelectKind::WPolygon}, {"wpolygon", SelectKind::WPolygon},
        {"cp", SelectKind::CPolygon},   {"CPolygon", SelectKind::CPolygon},
        {"box", SelectKind::Box},       {"g", SelectKind::Group},
        {"Group", SelectKind::Group},   {"wpoly", std::nullopt},
        {"cr", std::nullopt},           {"", std::nullopt},
        {"  ", std::nullopt},           {"b", std::nullopt},
        {"windows", std::nullopt},      {"\xC3\xA9", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto mode = SelectMode::from_keyword(c.text);
        // Stops the test on a mismatch, because `*c.kind` below may only be read when both sides
        // hold a value.
        ASSERT_EQ(mode.has_value(), c.kind.has_value());
        if (mode) {
            EXPECT_EQ(mode->kind, *c.kind);
            EXPECT_TRUE(mode->points.empty());
        }
    }
}

TEST(SelectMode, PushCompletesOnlyTwoCornerModes) {
    // `push` returns true when the point completes the mode. For these kinds the second corner
    // does, so a caller can select at once without waiting for Enter.
    for (SelectKind kind : {SelectKind::Window, SelectKind::Crossing, SelectKind::Box}) {
        SelectMode m{kind, {}};
        EXPECT_FALSE(m.push({0, 0}));
        EXPECT_TRUE(m.push({1, 1}));
    }
    // These kinds have no natural last point, so `push` keeps answering false; at a prompt it is
    // Enter that ends them.
    for (SelectKind kind : {SelectKind::Fence, SelectKind::WPolygon, SelectKind::CPolygon}) {
        SelectMode m{kind, {}};
        for (int i = 0; i < 5; ++i) EXPECT_FALSE(m.push({double(i), 0}));
    }
}

TEST(SelectMode, PushIgnoresNonFinitePointsAndStopsAtTheLimit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    SelectMode m{SelectKind::Window, {}};
    // One bad coordinate is enough to drop the point, be it x or y. A dropped point must not count
    // as a corner, so the prompt still asks for the first one.
    EXPECT_FALSE(m.push({nan, 0}));
    EXPECT_FALSE(m.push({0, inf}));
    EXPECT_TRUE(m.points.empty());
    EXPECT_EQ(m.prompt().message, "Specify first corner");

    SelectMode fence{SelectKind::Fence, {}};
    // Pushes five points more than the limit, with the index as x. The last point kept then has x
    // = limit - 1, which shows that the late points are dropped and the early ones stay.
    for (std::size_t i = 0; i < select::kMaxModePoints + 5; ++i) fence.push({double(i), 0});
    EXPECT_EQ(fence.points.size(), select::kMaxModePoints);
    EXPECT_EQ(fence.points.back(), (Vec2{double(select::kMaxModePoints - 1), 0}));
}

TEST(SelectMode, Prompts) {
    struct Case {
        SelectKind kind;
        std::size_t points;
        std::string shown;
    };
    // The expected texts carry the colon that `display()` adds to the message. Fences and polygons
    // offer Undo once they have points; the two-corner kinds do not offer it after their first
    // corner.
    const Case cases[] = {
        {SelectKind::Window, 0, "Specify first corner:"},
        {SelectKind::Crossing, 1, "Specify opposite corner:"},
        {SelectKind::Box, 1, "Specify opposite corner:"},
        {SelectKind::Fence, 0, "Specify first fence point:"},
        {SelectKind::Fence, 2, "Specify next fence point or [Undo]:"},
        {SelectKind::WPolygon, 0, "Specify first polygon point:"},
        {SelectKind::CPolygon, 3, "Specify endpoint of line or [Undo]:"},
        {SelectKind::Group, 0, "Enter group name:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        SelectMode m{c.kind, {}};
        // Fills the list directly, so the prompt is checked apart from what `push` accepts. The
        // points are (0,1), (1,1), (2,1), and so on, which makes the last one easy to tell: three
        // points give the base (2,1).
        for (std::size_t i = 0; i < c.points; ++i) m.points.push_back({double(i), 1});
        const Prompt p = m.prompt();
        EXPECT_EQ(p.display(), c.shown);
        if (c.kind == SelectKind::Group) {
            // Compares the whole accept set, so a group prompt that also took points would fail. A
            // name has no place in the drawing, hence no base point.
            EXPECT_EQ(p.accept, (Accept{.text = true, .enter = true}));
            EXPECT_FALSE(p.base);
        } else {
            EXPECT_EQ(p.accept, (Accept{.point = true, .enter = true}));
            // The rubber band runs from the last point.
            EXPECT_EQ(p.base, c.points == 0 ? std::nullopt
                                            : std::optional<Vec2>(Vec2{double(c.points - 1), 1}));
        }
    }
}

// The selection tools as doubles: each records its call and answers with a
// handle that tells which tool and which flag were used.
struct ToolCall {
    // Holds "window", "fence" or "polygon". The group double leaves no record, so group tests go
    // by the handles returned.
    std::string tool;
    std::vector<Vec2> points;
    // Stays false for a fence, whose tool has no such flag.
    bool crossing = false;
};
// One list shared by the doubles and the tests. It outlives a single test, so it must be cleared
// before calls are counted.
std::vector<ToolCall>& tool_calls() {
    static std::vector<ToolCall> calls;
    return calls;
}

// Empties the call list and installs the doubles; call it before selecting. The handles encode the
// answer: 0xA1 and 0xC1 come from the window tool without and with crossing, 0xA2 and 0xC2 from
// the polygon tool likewise, 0xF1 from the fence, 0xD1 and 0xD2 from the group.
void fill_selection_tools(Session& s) {
    tool_calls().clear();
    s.aids.select_window = [](const Session&, Vec2 lo, Vec2 hi, bool crossing) {
        tool_calls().push_back({"window", {lo, hi}, crossing});
        return std::vector<Handle>{Handle{crossing ? 0xC1u : 0xA1u}};
    };
    s.aids.select_fence = [](const Session&, const std::vector<Vec2>& pts) {
        tool_calls().push_back({"fence", pts, false});
        return std::vector<Handle>{Handle{0xF1}};
    };
    s.aids.select_polygon = [](const Session&, const std::vector<Vec2>& pts, bool crossing) {
        tool_calls().push_back({"polygon", pts, crossing});
        return std::vector<Handle>{Handle{crossing ? 0xC2u : 0xA2u}};
    };
    // Knows the single name "doors", compared exactly, so trimming of typed names has to happen
    // before this call. No value means there is no such group, which differs from a group with no
    // objects.
    s.aids.select_group = [](const Session&,
                             std::string_view name) -> std::optional<std::vector<Handle>> {
        if (name == "doors") return std::vector<Handle>{Handle{0xD1}, Handle{0xD2}};
        return std::nullopt;
    };
}

TEST(SelectMode, SelectThroughTheSessionTools) {
    Session s = Session::empty();
    fill_selection_tools(s);
    struct Case {
        SelectKind kind;
        std::vector<Vec2> points;
        // No value means that the mode cannot select with these points; it is not the same as an
        // empty list of handles.
        std::optional<std::vector<Handle>> result;
        bool crossing = false;
    };
    // A box counts as crossing only when the second x is less than the first: 10 to 0 crosses,
    // while 3 to 3 does not. An explicit window ignores the direction, so 10 to 0 still gives
    // 0xA1. A polygon needs three points, a fence gets by with two.
    const Case cases[] = {
        {SelectKind::Window, {{10, 5}, {0, 0}}, {{Handle{0xA1}}}},
        {SelectKind::Crossing, {{0, 0}, {10, 5}}, {{Handle{0xC1}}}, true},
        // A box is crossing when drawn from right to left.
        {SelectKind::Box, {{10, 0}, {0, 5}}, {{Handle{0xC1}}}, true},
        {SelectKind::Box, {{0, 0}, {10, 5}}, {{Handle{0xA1}}}},
        {SelectKind::Box, {{3, 0}, {3, 5}}, {{Handle{0xA1}}}},
        {SelectKind::Window, {{0, 0}}, std::nullopt},
        {SelectKind::Fence, {{0, 0}, {1, 1}}, {{Handle{0xF1}}}},
        {SelectKind::WPolygon, {{0, 0}, {1, 1}}, std::nullopt},
        {SelectKind::WPolygon, {{0, 0}, {1, 1}, {2, 0}}, {{Handle{0xA2}}}},
        {SelectKind::CPolygon, {{0, 0}, {1, 1}, {2, 0}}, {{Handle{0xC2}}}, true},
        {SelectKind::Group, {{0, 0}, {1, 1}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.kind) << " with " << c.points.size());
        // Cleared for each row, so that the count below is of this row's call alone.
        tool_calls().clear();
        const SelectMode m{c.kind, c.points};
        EXPECT_EQ(m.select(s), c.result);
        if (c.result) {
            ASSERT_EQ(tool_calls().size(), 1u);
            EXPECT_EQ(tool_calls()[0].crossing, c.crossing);
        } else {
            // The refusal must come from the mode itself, before a tool is reached. For a group,
            // points are no substitute for a name.
            EXPECT_TRUE(tool_calls().empty());
        }
    }
    // The window is the rectangle the first two points span.
    tool_calls().clear();
    // Corners (10,0) and (0,5) are sorted per axis into low (0,0) and high (10,5). The third point
    // plays no part.
    ASSERT_TRUE(SelectMode({SelectKind::Window, {{10, 0}, {0, 5}, {99, 99}}}).select(s));
    EXPECT_EQ(tool_calls()[0].points, (std::vector<Vec2>{{0, 0}, {10, 5}}));
}

// --- Modes at a "Select objects" prompt ---

class ModesAtAPrompt : public ::testing::Test {
  protected:
    // The row and its script are in place before `start`, which needs both. Afterwards the command
    // waits at its own prompt, and the tests type into that.
    void SetUp() override {
        s.new_drawing(true);
        fill_selection_tools(s);
        s.extra_commands = {probe_row<kModeSelectSlot>("tselect", "Select")};
        set_script<kModeSelectSlot>(
            "TSELECT",
            {Prompt::make("Select objects", Accept{.point = true, .select = true, .enter = true})});
        ASSERT_TRUE(s.start("tselect"));
    }
    // What the command itself received. Inputs taken up by a mode do not show here, only what the
    // mode passes on.
    const std::vector<Input>& fed() const { return script<kModeSelectSlot>().inputs; }

    Session s = Session::empty();
};

TEST_F(ModesAtAPrompt, WindowByTwoClicks) {
    // A window corner is already pending; starting a mode must drop it, or two unfinished windows
    // would be held at once.
    s.window_corner = std::pair{Vec2{50, 50}, true};
    ASSERT_TRUE(s.typed("w"));
    EXPECT_TRUE(s.select_mode);
    EXPECT_FALSE(s.window_corner);
    EXPECT_EQ(s.prompt_text(), "TSELECT Specify first corner:");
    ASSERT_TRUE(s.input(point(0, 0)));
    EXPECT_EQ(s.prompt_text(), "TSELECT Specify opposite corner:");
    // The first corner stays with the mode; the command hears nothing until there is a result.
    EXPECT_TRUE(fed().empty());
    // Drawn from x = 0 leftwards to x = -4, yet the typed `w` fixes the kind, so the answer is
    // 0xA1 and not the crossing 0xC1.
    ASSERT_TRUE(s.input(point(-4, 3)));
    EXPECT_FALSE(s.select_mode);
    EXPECT_EQ(fed(), (std::vector<Input>{selection({Handle{0xA1}})}));
    EXPECT_EQ(tool_calls().back().points, (std::vector<Vec2>{{-4, 0}, {0, 3}}));
    EXPECT_EQ(s.prompt_text(), "TSELECT Select objects:");
}

TEST_F(ModesAtAPrompt, TypedPointsGoToTheMode) {
    ASSERT_TRUE(s.typed("c"));
    // Typed coordinates must reach the mode as points, just like clicks, and the second one
    // completes the crossing window.
    ASSERT_TRUE(s.typed("1,1"));
    ASSERT_TRUE(s.typed("5,5"));
    EXPECT_EQ(fed(), (std::vector<Input>{selection({Handle{0xC1}})}));
}

TEST_F(ModesAtAPrompt, FenceAndPolygonsEndWithEnter) {
    ASSERT_TRUE(s.typed("F"));
    for (Vec2 p : {Vec2{0, 0}, Vec2{5, 5}, Vec2{9, 0}}) ASSERT_TRUE(s.input(point(p.x, p.y)));
    EXPECT_EQ(s.prompt_text(), "TSELECT Specify next fence point or [Undo]:");
    // Undo drops the last point.
    ASSERT_TRUE(s.typed("u"));
    EXPECT_EQ(s.select_mode->points.size(), 2u);
    // This Enter is used up by the mode: the command gets the selection only, and keeps running
    // instead of finishing.
    ASSERT_TRUE(s.input(enter()));
    EXPECT_EQ(fed(), (std::vector<Input>{selection({Handle{0xF1}})}));
    EXPECT_EQ(tool_calls().back().points, (std::vector<Vec2>{{0, 0}, {5, 5}}));
    EXPECT_TRUE(s.running);

    // Two polygon points select nothing; the mode ends all the same.
    ASSERT_TRUE(s.typed("cp"));
    ASSERT_TRUE(s.input(point(0, 0)));
    ASSERT_TRUE(s.input(point(1, 1)));
    ASSERT_TRUE(s.input(enter()));
    EXPECT_FALSE(s.select_mode);
    // Still the fence's one input, so neither an empty selection nor the Enter was passed on.
    EXPECT_EQ(fed().size(), 1u);

    ASSERT_TRUE(s.typed("cp"));
    for (Vec2 p : {Vec2{0, 0}, Vec2{1, 1}, Vec2{2, 0}}) ASSERT_TRUE(s.input(point(p.x, p.y)));
    ASSERT_TRUE(s.input(enter()));
    EXPECT_EQ(fed().back(), selection({Handle{0xC2}}));
}

TEST_F(ModesAtAPrompt, WrongInputsInAPointMode) {
    ASSERT_TRUE(s.typed("wp"));
    ASSERT_TRUE(s.input(point(0, 0)));
    // Undo with points and then without: the mode stays.
    ASSERT_TRUE(s.input(keyword("Undo")));
    // With no points left, Undo is still accepted and does not leave the mode.
    ASSERT_TRUE(s.input(keyword("Undo")));
    ASSERT_TRUE(s.select_mode);
    EXPECT_TRUE(s.select_mode->points.empty());

    // Remembers the length of the history, so that only the lines of the two wrong inputs are
    // compared.
    const std::size_t from = s.history.size();
    ASSERT_TRUE(s.input(text("abc")));
    ASSERT_TRUE(s.input(keyword("Close")));
    EXPECT_EQ(since(s, from), (Strings{"Invalid point.", "Invalid point."}));
    ASSERT_TRUE(s.select_mode);
    EXPECT_TRUE(fed().empty());

    // The mode's prompt takes no deferred snap: its plain point is added.
    ASSERT_TRUE(s.input(Input{Input::Deferred{DeferredCircle{{0, 0}, 1}, {1, 0}, 256}}));
    ASSERT_TRUE(s.select_mode);
    EXPECT_EQ(s.select_mode->points, (std::vector<Vec2>{{1, 0}}));

    // A ready selection passes on and ends the mode.
    ASSERT_TRUE(s.input(selection({Handle{0x5}})));
    EXPECT_FALSE(s.select_mode);
    EXPECT_EQ(fed(), (std::vector<Input>{selection({Handle{0x5}})}));
}

TEST_F(ModesAtAPrompt, GroupMode) {
    ASSERT_TRUE(s.typed("g"));
    EXPECT_EQ(s.prompt_text(), "TSELECT Enter group name:");
    std::size_t from = s.history.size();
    // Unlike a point mode, the group mode refuses even a ready selection, because it waits for a
    // name. Both inputs are answered with a message and the mode stays.
    ASSERT_TRUE(s.input(point(1, 1)));
    ASSERT_TRUE(s.input(selection({Handle{0x5}})));
    EXPECT_EQ(since(s, from), (Strings{"Invalid group name.", "Invalid group name."}));
    ASSERT_TRUE(s.select_mode);

    ASSERT_TRUE(s.typed("doors"));
    EXPECT_EQ(fed(), (std::vector<Input>{selection({Handle{0xD1}, Handle{0xD2}})}));
    EXPECT_FALSE(s.select_mode);

    // No such group: the message, and plain selection again.
    ASSERT_TRUE(s.typed("group"));
    from = s.history.size();
    // The blanks are trimmed before the lookup, so the message quotes "windows" without them. A
    // name that is not found ends the mode, whereas a wrong kind of input does not.
    ASSERT_TRUE(s.typed("  windows "));
    EXPECT_EQ(since(s, from), (Strings{"No group named \"windows\"."}));
    EXPECT_FALSE(s.select_mode);
    EXPECT_EQ(fed().size(), 1u);

    // Enter only leaves the mode.
    ASSERT_TRUE(s.typed("g"));
    ASSERT_TRUE(s.input(enter()));
    EXPECT_FALSE(s.select_mode);
    EXPECT_EQ(fed().size(), 1u);
    EXPECT_TRUE(s.running);
}

TEST_F(ModesAtAPrompt, CancelEndsTheModeAndTheCommand) {
    ASSERT_TRUE(s.typed("box"));
    ASSERT_TRUE(s.input(point(0, 0)));
    // One Cancel ends both levels; it does not step back from the mode to the command's prompt.
    ASSERT_TRUE(s.input(Input{Input::Cancel{}}));
    EXPECT_FALSE(s.select_mode);
    EXPECT_FALSE(s.running);
}

TEST_F(ModesAtAPrompt, WithoutTheSelectionToolsTheModeSaysSo) {
    s.aids = {};
    // The mode can be entered without tools, since they are needed only when it comes to
    // selecting.
    ASSERT_TRUE(s.typed("w"));
    ASSERT_TRUE(s.input(point(0, 0)));
    // Taken after the first corner, so the single line compared belongs to the second corner,
    // where the selection is tried.
    const std::size_t from = s.history.size();
    ASSERT_TRUE(s.input(point(1, 1)));
    EXPECT_EQ(since(s, from), (Strings{"Object selection is not available yet."}));
    EXPECT_FALSE(s.select_mode);
    EXPECT_TRUE(fed().empty());

    ASSERT_TRUE(s.typed("g"));
    ASSERT_TRUE(s.typed("doors"));
    EXPECT_EQ(s.history.back(), "Object selection is not available yet.");
    EXPECT_TRUE(fed().empty());
}

} // namespace
