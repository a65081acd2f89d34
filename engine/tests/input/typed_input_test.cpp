// Typed input at a prompt and the routing of inputs: keywords, points,
// numbers, direct distance entry, point-modifier words and their queue, Lisp
// values, pending Lisp requests, the selection words and picks of a "Select
// objects" prompt, idle clicks and snapped clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_engine/session/session.hpp"

#include "../session/session_probe.hpp"

namespace {

using namespace zendral_engine;
using namespace zendral_engine::test;
using zendral_model::Handle;
using zendral_geom::Vec2;
using Strings = std::vector<std::string>;
using ModKind = PointModifier::Kind;

// The number ties a command row to its script: probe_row, set_script and script must all be given
// the same one. The two rows need different numbers so that inputs recorded for one are not read
// as the other's.
constexpr int kAsk = 10;
constexpr int kTypedSelectSlot = 11;

// Points given to the point-modifier machinery double.
std::vector<Vec2>& modifier_points() {
    // Kept in a function-level static because the doubles are lambdas without captures and have no
    // other way to hand their record to a test.
    static std::vector<Vec2> points;
    return points;
}

// Knows "from", "end", "mid" and "tk"; applies nothing, records the point and
// empties the queue as a finished modifier would.
void fill_modifier_doubles(Session& s) {
    // The record outlives the fixture, so points left by an earlier test would show up in this one
    // without the clear.
    modifier_points().clear();
    // Any word outside the four gives no modifier, so the session goes on to treat it as a keyword
    // or plain text. The match is exact, which means prefixes such as _' have to be gone before
    // the word arrives here.
    s.aids.parse_modifier = [](std::string_view word) -> std::optional<PointModifier> {
        PointModifier m;
        if (word == "from") {
            m.kind = ModKind::From;
        } else if (word == "end") {
            m.kind = ModKind::Snap;
            // End and mid carry different snap values so that a test can tell which of the two
            // overrides stayed in the queue.
            m.snap = 1;
        } else if (word == "mid") {
            m.kind = ModKind::Snap;
            m.snap = 2;
        } else if (word == "tk") {
            m.kind = ModKind::Tracking;
        } else {
            return std::nullopt;
        }
        return m;
    };
    // Emptying the queue matters as much as recording the point: with a modifier left in it, the
    // next point would be routed here again instead of reaching the command.
    s.aids.modifier_point = [](Session& session, Vec2 p) -> EngineResult<void> {
        modifier_points().push_back(p);
        session.point_mods.clear();
        return {};
    };
}

class TypedInput : public ::testing::Test {
  protected:
    void SetUp() override {
        s.new_drawing(true);
        // Both rows are added before any test runs, since start finds "task" and "tselect" by
        // these names.
        s.extra_commands = {probe_row<kAsk>("task", "Ask"),
                            probe_row<kTypedSelectSlot>("tselect", "Select")};
    }

    // Starts the asking command with one prompt, shown for every input.
    void ask(Prompt prompt) {
        // Table tests call this once per row while the task of the row before still runs, so that
        // one is cancelled first. set_script then begins an empty record, which is why a row can
        // expect exactly one input.
        s.cancel();
        set_script<kAsk>("TASK", {std::move(prompt)});
        // A failed ASSERT leaves only this helper, not the test that called it; the test would go
        // on and fail again at its own checks.
        ASSERT_TRUE(s.start("task"));
    }
    // Holds what the command itself received. Inputs that the session used up on the way, such as
    // modifier words, refused text or Lisp that gave no value, are absent, and many tests check
    // just that absence.
    const std::vector<Input>& given() const { return script<kAsk>().inputs; }

    Session s = Session::empty();
};

Prompt next_point() {
    // The prompt takes points and Enter but no numbers. Together with the base point set below,
    // that makes a bare number a distance to be turned into a point.
    Prompt p = Prompt::make("Specify next point", Accept{.point = true, .enter = true})
                   .kw({"Undo", "Close"});
    // The base differs from the last points that some tests set, so a result shows which of the
    // two it was measured from.
    p.base = Vec2{1, 1};
    return p;
}

TEST_F(TypedInput, TextBecomesTheInputThePromptTakes) {
    struct Case {
        Prompt prompt;
        std::string typed;
        Input expected;
    };
    // Both prompts offer 45 as a keyword and differ only in taking numbers, so the same typed 45
    // arrives as text at the first and as a keyword at the second.
    const Prompt number = Prompt::make("Specify radius", Accept{.number = true}).kw({"45", "Both"});
    const Prompt keywords_only = Prompt::make("Choose", Accept{}).kw({"45", "Both"});
    const Case cases[] = {
        {next_point(), "3,4", point(3, 4)},
        {next_point(), "@2,0", point(7, 5)}, // relative to the last point (5, 5)
        {next_point(), " u ", keyword("Undo")},
        {next_point(), "CL", keyword("Close")},
        {next_point(), "_close", keyword("Close")},
        {next_point(), "hello", text("hello")},
        {next_point(), "   ", enter()},
        // A prompt that takes numbers reads a number before a keyword.
        {number, "45", text("45")},
        {number, "b", keyword("Both")},
        {keywords_only, "45", keyword("45")},
        // A distance where no base point or number is taken stays text.
        {Prompt::make("Specify point", Accept{.point = true}), "10", text("10")},
        {Prompt::make("Specify length", Accept{.point = true, .number = true}), "10", text("10")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ask(c.prompt);
        // Set away from the base (1, 1) on purpose: @2,0 measured from the base would give (3, 1)
        // instead of (7, 5).
        s.last_point = Vec2{5, 5};
        ASSERT_TRUE(s.typed(c.typed));
        ASSERT_EQ(given().size(), 1u);
        EXPECT_EQ(given()[0], c.expected);
    }
}

TEST_F(TypedInput, TypedPolarPointIsRemembered) {
    ask(next_point());
    s.last_point = Vec2{1, 1};
    // Distance 10 at angle 0 from (1, 1) gives (11, 1). The command receives the finished point,
    // while the session keeps the distance and angle as typed.
    ASSERT_TRUE(s.typed("@10<0"));
    EXPECT_EQ(given().at(0), point(11, 1));
    ASSERT_TRUE(s.typed_polar);
    EXPECT_DOUBLE_EQ(s.typed_polar->first, 10.0);
    EXPECT_DOUBLE_EQ(s.typed_polar->second, 0.0);
    // A point typed as coordinates clears the pair, so typed_polar describes the latest typed
    // point and not some earlier one.
    ASSERT_TRUE(s.typed("3,3"));
    EXPECT_FALSE(s.typed_polar);
}

TEST_F(TypedInput, DirectDistanceEntry) {
    // Stands in for the ortho tool. From base (1, 1) the cursor (4, 5) leans by (3, 4), so y wins
    // and the point becomes (1, 5).
    s.aids.constrain = [](const Session&, Vec2 base, Vec2 p) {
        // Held to the axis the point leans to.
        const Vec2 d = p - base;
        return std::abs(d.x) >= std::abs(d.y) ? Vec2{p.x, base.y} : Vec2{base.x, p.y};
    };
    struct Case {
        std::string what;
        Vec2 cursor;
        bool ortho;
        bool no_ortho;
        Vec2 expected;
    };
    // From base (1, 1) to cursor (4, 5) is (3, 4), of length 5, so 10 along it adds (6, 8) and
    // gives (7, 9). Held by ortho the direction is straight up, which gives (1, 11). A cursor on
    // the base has no direction, and +X is used, giving (11, 1).
    const Case cases[] = {
        {"towards the cursor", {4, 5}, false, false, {7, 9}},
        {"ortho holds the direction", {4, 5}, true, false, {1, 11}},
        {"the prompt ignores ortho", {4, 5}, true, true, {7, 9}},
        {"cursor on the base point", {1, 1}, false, false, {11, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prompt p = next_point();
        p.no_ortho = c.no_ortho;
        ask(p);
        s.settings.orthomode = c.ortho;
        s.cursor = c.cursor;
        ASSERT_TRUE(s.typed("10"));
        ASSERT_EQ(given().size(), 1u);
        const Vec2 got = std::get<Input::Point>(given()[0].v).p;
        // Compared with a tolerance because scaling the direction to unit length can round.
        EXPECT_NEAR(got.x, c.expected.x, 1e-12);
        EXPECT_NEAR(got.y, c.expected.y, 1e-12);
    }

    // Without the ortho tool the cursor is used as it is.
    s.aids.constrain = nullptr;
    ask(next_point());
    s.settings.orthomode = true;
    s.cursor = Vec2{4, 5};
    ASSERT_TRUE(s.typed("10"));
    EXPECT_EQ(given().at(0), point(7, 9));
}

TEST_F(TypedInput, DistanceAlongTheLastTrack) {
    namespace tr = snap::tracking;
    // A ray from (2, 2) straight up, tracked at (2, 4).
    const tr::Path up{
        tr::PathShape{tr::PathShape::Ray{{2, 2}, {0, 1}}}, "Endpoint", {2, 2}, tr::kAcquiredPath};
    const tr::Path right{
        tr::PathShape{tr::PathShape::Ray{{0, 4}, {1, 0}}}, "Endpoint", {0, 4}, tr::kAcquiredPath};
    struct Case {
        std::string what;
        std::optional<tr::Track> track;
        Vec2 cursor;
        Vec2 expected;
    };
    // On the track the 3 is counted from the ray's origin (2, 2), giving (2, 5); counted from the
    // tracked point (2, 4) it would be (2, 7). The track is used when it has one path, no label
    // and the cursor still on its point. Otherwise 3 along (0.6, 0.8) from the base gives (2.8,
    // 3.4).
    const Case cases[] = {
        {"along the track", tr::Track{{up}, {2, 4}, std::nullopt}, {2, 4}, {2, 5}},
        {"cursor within 1e-9", tr::Track{{up}, {2, 4}, std::nullopt}, {2, 4 + 5e-10}, {2, 5}},
        // Otherwise from the base (1, 1) towards the cursor.
        {"cursor moved on", tr::Track{{up}, {2, 4}, std::nullopt}, {4, 5}, {2.8, 3.4}},
        {"a crossing", tr::Track{{up, right}, {4, 5}, std::nullopt}, {4, 5}, {2.8, 3.4}},
        {"a labelled point", tr::Track{{up}, {4, 5}, "Intersection"}, {4, 5}, {2.8, 3.4}},
        {"no track", std::nullopt, {4, 5}, {2.8, 3.4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ask(next_point());
        s.tracker.last_track = c.track;
        s.cursor = c.cursor;
        ASSERT_TRUE(s.typed("3"));
        ASSERT_EQ(given().size(), 1u);
        const Vec2 got = std::get<Input::Point>(given()[0].v).p;
        EXPECT_NEAR(got.x, c.expected.x, 1e-12);
        EXPECT_NEAR(got.y, c.expected.y, 1e-12);
    }
}

TEST_F(TypedInput, ModifierWordsNeedTheModifierMachinery) {
    // A session made without its drafting aids.
    s.aids.parse_modifier = nullptr;
    // With both hooks null the session must not call them. The word is no keyword of this prompt
    // either, so it reaches the command as plain text and nothing is queued.
    s.aids.modifier_point = nullptr;
    ask(next_point());
    ASSERT_TRUE(s.typed("from"));
    EXPECT_EQ(given().at(0), text("from"));
    EXPECT_TRUE(s.point_mods.empty());
}

TEST_F(TypedInput, ModifierWordsQueueUpToALimit) {
    fill_modifier_doubles(s);
    ask(next_point());
    // Alternates the bare word with the _' form, so both spellings must be recognised and both
    // must count towards the limit.
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(s.typed(i % 2 == 0 ? "from" : "_'from"));
    EXPECT_EQ(s.point_mods.size(), 32u);
    // Marks the end of the history, so that since returns just the lines echoed from here on.
    const std::size_t from = s.history.size();
    // The refused word still returns success: the refusal is an echoed line, the queue keeps its
    // 32 entries, and the word is not handed to the command as text.
    ASSERT_TRUE(s.typed("from"));
    EXPECT_EQ(since(s, from), (Strings{"Too many point modifiers."}));
    EXPECT_EQ(s.point_mods.size(), 32u);
    EXPECT_TRUE(given().empty());
    // The guard shows the first modifier's prompt.
    EXPECT_EQ(s.prompt_text(), "TASK Base point:");
}

TEST_F(TypedInput, SnapOverrideReplacesAnOverrideAtTheEnd) {
    fill_modifier_doubles(s);
    ask(next_point());
    ASSERT_TRUE(s.typed("from"));
    ASSERT_TRUE(s.typed("end"));
    ASSERT_TRUE(s.typed("mid"));
    // "From" is no snap override, so "end" was added after it; "mid" then took the place of "end".
    // Two entries remain, not three.
    ASSERT_EQ(s.point_mods.size(), 2u);
    EXPECT_EQ(s.point_mods[0].kind, ModKind::From);
    EXPECT_EQ(s.point_mods[1].snap, 2u);
}

TEST_F(TypedInput, KeywordsOfThePromptAreNotModifiers) {
    fill_modifier_doubles(s);
    // The prompt's own From keyword is looked up before the modifier words. Without it, as with
    // next_point, the same word would be queued.
    ask(Prompt::make("Specify point", Accept{.point = true}).kw({"From"}));
    ASSERT_TRUE(s.typed("from"));
    EXPECT_EQ(given().at(0), keyword("From"));
    EXPECT_TRUE(s.point_mods.empty());
}

TEST_F(TypedInput, NoModifiersAtASelectPrompt) {
    fill_modifier_doubles(s);
    // This prompt takes points and not a selection, so its message is what marks it as a select
    // prompt. The modifier hooks are filled in, yet "from" passes through as text.
    ask(Prompt::make("Select a point on the line", Accept{.point = true}));
    ASSERT_TRUE(s.typed("from"));
    EXPECT_EQ(given().at(0), text("from"));
}

TEST_F(TypedInput, InputsWithModifiersQueued) {
    fill_modifier_doubles(s);
    ask(next_point());

    // A point goes to the modifier machinery, not to the command.
    ASSERT_TRUE(s.typed("from"));
    // Inputs passed straight to input follow the same route as typed ones, so a click and typed
    // coordinates both feed a queued modifier.
    ASSERT_TRUE(s.input(point(3, 4)));
    EXPECT_EQ(modifier_points(), (std::vector<Vec2>{{3, 4}}));
    EXPECT_TRUE(given().empty());

    // Words that are no point are refused; the queue stays.
    ASSERT_TRUE(s.typed("from"));
    std::size_t from = s.history.size();
    ASSERT_TRUE(s.input(text("abc")));
    // Undo is a keyword of this very prompt and is still refused, because the queued modifier is
    // waiting for a point.
    ASSERT_TRUE(s.input(keyword("Undo")));
    EXPECT_EQ(since(s, from), (Strings{"Invalid point.", "Invalid point."}));
    EXPECT_EQ(s.point_mods.size(), 1u);

    // Enter drops the queue and nothing else.
    ASSERT_TRUE(s.input(enter()));
    // The prompt itself accepts Enter, but with a modifier queued the key is spent on the queue.
    // The command sees nothing and keeps running; a second Enter would be the one to reach it.
    EXPECT_TRUE(s.point_mods.empty());
    EXPECT_TRUE(given().empty());
    EXPECT_TRUE(s.running);

    // Escape drops it and cancels the command.
    ASSERT_TRUE(s.typed("from"));
    from = s.history.size();
    ASSERT_TRUE(s.input(Input{Input::Cancel{}}));
    EXPECT_TRUE(s.point_mods.empty());
    EXPECT_FALSE(s.running);
    EXPECT_EQ(since(s, from), (Strings{"*Cancel*"}));
}

TEST_F(TypedInput, DeferredSnapWithOnlyAnOverrideQueued) {
    fill_modifier_doubles(s);
    Prompt p = next_point();
    p.deferred_snap = true;
    ask(p);
    // The input carries both a curve and the plain point (2, 0), which is what remains when the
    // curve cannot be used.
    const Input deferred{Input::Deferred{DeferredCircle{{0, 0}, 2}, {2, 0}, 256}};
    ASSERT_TRUE(s.typed("end"));
    // An override has done its work once a snap is hit, so it is dropped and the curve goes whole
    // to the command.
    ASSERT_TRUE(s.input(deferred));
    EXPECT_TRUE(s.point_mods.empty());
    EXPECT_EQ(given().at(0), deferred);

    // With another modifier its plain point goes to the machinery.
    ASSERT_TRUE(s.typed("from"));
    ASSERT_TRUE(s.input(deferred));
    // The single entry also shows that the first click, with just "end" queued, did not pass
    // through the modifier hook.
    EXPECT_EQ(modifier_points(), (std::vector<Vec2>{{2, 0}}));

    // A prompt without deferred snaps gets the plain point.
    ask(next_point());
    ASSERT_TRUE(s.input(deferred));
    EXPECT_EQ(given().at(0), point(2, 0));
}

TEST_F(TypedInput, DeferredSnapHitReachesTheCommandAsItsCurve) {
    Prompt p = next_point();
    p.deferred_snap = true;
    ask(p);
    // The same curve is placed in the hit and expected at the command, although the click itself
    // is built with an ordinary point.
    const Input::Deferred curve{DeferredCircle{{0, 0}, 2}, {2, 0}, 256};
    const SnapHit hit{{2, 0}, 256, "Deferred Tangent", curve, {}};
    // The canvas builds a point input; the hit's curve replaces it.
    ASSERT_TRUE(s.input_snapped(SnappedClick{hit, point(2, 0), {2, 0}}));
    EXPECT_EQ(given().at(0), Input{curve});
}

TEST_F(TypedInput, TrackingDistanceFollowsTheCursorAxis) {
    fill_modifier_doubles(s);
    struct Case {
        Vec2 cursor;
        Vec2 expected;
    };
    const Case cases[] = {
        {{20, 12}, {15, 10}}, // further in x: along +X
        {{0, 0}, {5, 10}},    // as far in x as in y: along -X
        {{11, 0}, {10, 5}},   // further in y: along -Y
        {{10, 10}, {15, 10}}, // on the tracking point: +X
    };
    for (const Case& c : cases) {
        ask(next_point());
        PointModifier tracking;
        tracking.kind = ModKind::Tracking;
        // The "tk" double sets no first point, so the modifier is built by hand as if tracking had
        // already been given one. Distances are measured from this point and not from the prompt's
        // base (1, 1).
        tracking.first = Vec2{10, 10};
        s.point_mods = {tracking};
        s.cursor = c.cursor;
        // Each row compares the whole record, so the point of the row before has to go.
        modifier_points().clear();
        ASSERT_TRUE(s.typed("5"));
        EXPECT_EQ(modifier_points(), (std::vector<Vec2>{c.expected}));
    }

    // Enter ends tracking at the last tracking point.
    ask(next_point());
    PointModifier tracking;
    tracking.kind = ModKind::Tracking;
    tracking.first = Vec2{7, 8};
    s.point_mods = {tracking};
    modifier_points().clear();
    // Unlike "from", where Enter drops the queue, tracking that already has a point hands that
    // point, (7, 8), to the modifier hook.
    ASSERT_TRUE(s.input(enter()));
    EXPECT_EQ(modifier_points(), (std::vector<Vec2>{{7, 8}}));
}

TEST_F(TypedInput, AngleOverride) {
    fill_modifier_doubles(s);
    ask(next_point()); // base (1, 1)
    std::size_t from = s.history.size();
    // The angle is taken by the session at once: it is echoed and queued, and the command is not
    // told.
    ASSERT_TRUE(s.typed("<90"));
    EXPECT_EQ(since(s, from), (Strings{"Angle Override: 90"}));
    ASSERT_EQ(s.point_mods.size(), 1u);
    EXPECT_EQ(s.point_mods[0].kind, ModKind::AngleOverride);
    // The guard leaves the prompt as it is.
    EXPECT_EQ(s.prompt_text(), "TASK Specify next point or [Undo/Close]:");

    // A distance gives the point along the override from the base point.
    ASSERT_TRUE(s.typed("5"));
    // 5 at 90 degrees from the base (1, 1) is (1, 6). The checks allow a small difference because
    // the cosine of 90 degrees does not come out as an exact zero.
    ASSERT_EQ(modifier_points().size(), 1u);
    EXPECT_NEAR(modifier_points()[0].x, 1.0, 1e-12);
    EXPECT_NEAR(modifier_points()[0].y, 6.0, 1e-12);
    EXPECT_TRUE(given().empty());

    // A typed point drops the override and reaches the command.
    from = s.history.size();
    // The doubled sign is accepted as another spelling of the same override.
    ASSERT_TRUE(s.typed("<<45"));
    EXPECT_EQ(since(s, from), (Strings{"Angle Override: 45"}));
    // A full point needs no direction, so the override is discarded and (3, 4) arrives unchanged,
    // not turned to 45 degrees.
    ASSERT_TRUE(s.typed("3,4"));
    EXPECT_TRUE(s.point_mods.empty());
    EXPECT_EQ(given().at(0), point(3, 4));

    // Any other input drops it and is routed as usual.
    ASSERT_TRUE(s.typed("<30"));
    ASSERT_TRUE(s.typed("u"));
    EXPECT_TRUE(s.point_mods.empty());
    // Index 1, because the typed point (3, 4) is already at index 0 of the same record.
    EXPECT_EQ(given().at(1), keyword("Undo"));

    // Without a base point the last point is the base.
    ask(Prompt::make("Specify point", Accept{.point = true}));
    s.last_point = Vec2{-2, 0};
    ASSERT_TRUE(s.typed("<0"));
    // The point from the 90 degree override is still in the record and would break the exact
    // comparison below. 4 at angle 0 from (-2, 0) gives (2, 0).
    modifier_points().clear();
    ASSERT_TRUE(s.typed("4"));
    EXPECT_EQ(modifier_points(), (std::vector<Vec2>{{2, 0}}));
}

TEST_F(TypedInput, SnappedClickKeepsTheHitOnlyUnderSnapOverrides) {
    fill_modifier_doubles(s);
    // Static so that the lambda below can write to it without a capture.
    static std::optional<SnapHit> seen;
    s.aids.modifier_point = [](Session& session, Vec2 p) -> EngineResult<void> {
        // Copied during the call, because the session holds input_snap just while the input is
        // handled and puts it back afterwards.
        seen = session.input_snap;
        modifier_points().push_back(p);
        session.point_mods.clear();
        return {};
    };
    ask(next_point());
    const SnapHit hit{{9, 9}, 1, "Endpoint", {}, {}};
    // The click is at (8, 8) and the snap at (9, 9), so the recorded point shows that the snapped
    // place is used and not the raw one.
    const SnappedClick click{hit, point(8, 8), {9, 9}};

    ASSERT_TRUE(s.typed("end"));
    ASSERT_TRUE(s.input_snapped(click));
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, hit);
    EXPECT_EQ(modifier_points().back(), (Vec2{9, 9}));
    EXPECT_FALSE(s.input_snap); // restored afterwards

    // With a modifier other than a snap override queued, the hook still gets a point but no hit.
    // The call overwrites seen, so the hit of the first click cannot linger.
    ASSERT_TRUE(s.typed("from"));
    ASSERT_TRUE(s.input_snapped(click));
    EXPECT_FALSE(seen);

    // With nothing queued the snapped point reaches the command.
    ASSERT_TRUE(s.input_snapped(click));
    // Index 0 proves that the two earlier clicks went to the modifier hook and did not reach the
    // command.
    EXPECT_EQ(given().at(0), point(9, 9));
}

TEST_F(TypedInput, QuoteStartsATransparentCommand) {
    ask(next_point());
    // The starting value is read, not assumed, since the quoted command toggles the setting.
    const bool ortho = s.settings.orthomode;
    ASSERT_TRUE(s.typed("'ortho"));
    EXPECT_EQ(s.history.back(), ">>Ortho Mode");
    EXPECT_NE(s.settings.orthomode, ortho);
    // A transparent command runs inside the waiting one, so the task must still be there after it.
    EXPECT_TRUE(s.running);
}

// --- Lisp at a prompt ---

struct LispCalls {
    // Counts evaluations since the last reset. Tests reset both fields by assigning an empty
    // LispCalls, because the static behind them is shared.
    int count = 0;
    std::string last;
};
LispCalls& lisp_calls() {
    static LispCalls calls;
    return calls;
}

// The field that is filled decides what the prompt gets: typed becomes text, point becomes a
// point, other is refused with a message, and a value with none of them feeds nothing. The two
// checks at the top hold for every expression typed at a prompt.
EngineResult<LispHost::Value> eval_double(Session&, std::string_view program, bool print,
                                          bool synchronous) {
    EXPECT_FALSE(print);
    EXPECT_TRUE(synchronous);
    ++lisp_calls().count;
    lisp_calls().last = std::string(program);
    LispHost::Value v;
    if (program == "(+ 1 2)") v.typed = "3";
    if (program == "(list 1 2)") v.point = Vec2{1, 2};
    if (program == "(list 1 2 3 4)") v.other = "(1 2 3 4)";
    if (program == "(again)") v.typed = "(again)";
    // Returns an error in place of a value, for the row that expects the error's text as an echoed
    // line.
    if (program == "(fail)") return zendral_base::fail(EngineError::message("; error: no"));
    return v;
}

TEST_F(TypedInput, LispValuesBecomeInput) {
    s.lisp.eval = &eval_double;
    struct Case {
        std::string typed;
        std::optional<Input> fed;
        Strings echoed;
    };
    const Case cases[] = {
        {"(+ 1 2)", text("3"), {}},
        {"(list 1 2)", point(1, 2), {}},
        {"(list 1 2 3 4)", std::nullopt, {"Invalid input: (1 2 3 4)"}},
        {"(setq a nil)", std::nullopt, {}},
        {"(fail)", std::nullopt, {"; error: no"}},
        // A string that reads as the same expression is not evaluated again.
        {"(again)", text("(again)"), {}},
        {"!a", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ask(Prompt::make("Specify radius", Accept{.point = true, .number = true}));
        // The count is checked per row, so it has to start from zero in each.
        lisp_calls() = {};
        const std::size_t from = s.history.size();
        // Succeeds for the failing expression too: the error is echoed, and the prompt stays open
        // for another answer.
        ASSERT_TRUE(s.typed(c.typed));
        // For (again) this is the real test: feeding the returned string back through typed input
        // would evaluate it a second time and give 2.
        EXPECT_EQ(lisp_calls().count, 1);
        EXPECT_EQ(since(s, from), c.echoed);
        if (c.fed) {
            EXPECT_EQ(given(), (std::vector<Input>{*c.fed}));
        } else {
            EXPECT_TRUE(given().empty());
        }
    }
    // The last row typed !a, and the evaluator received just the name without the mark.
    EXPECT_EQ(lisp_calls().last, "a");
}

TEST_F(TypedInput, LispAtATextPromptIsText) {
    s.lisp.eval = &eval_double;
    lisp_calls() = {};
    // A prompt that accepts text takes parentheses literally, so the evaluator must not be called
    // even though it is present.
    ask(Prompt::make("Enter text", Accept{.text = true, .enter = true}));
    ASSERT_TRUE(s.typed("(+ 1 2)"));
    EXPECT_EQ(given().at(0), text("(+ 1 2)"));
    EXPECT_EQ(lisp_calls().count, 0);
}

TEST_F(TypedInput, LispWithoutTheInterpreterGivesNothing) {
    s.lisp.eval = nullptr;
    ask(Prompt::make("Specify radius", Accept{.number = true}));
    const std::size_t from = s.history.size();
    ASSERT_TRUE(s.typed("(+ 1 2)"));
    // The expression is answered with a notice and dropped; it is not handed to the command as raw
    // text.
    EXPECT_EQ(since(s, from), (Strings{std::string(kLispNotAvailable)}));
    EXPECT_TRUE(given().empty());
}

// A pending Lisp request takes every input.
std::vector<Input>& offered() {
    static std::vector<Input> inputs;
    return inputs;
}

TEST_F(TypedInput, PendingLispRequestTakesTheInput) {
    offered().clear();
    static std::vector<std::string> raised;
    raised.clear();
    // A static's initialiser runs once per process, so the plain assignment below is what resets
    // the counter when the test is repeated.
    static int resumed = 0;
    resumed = 0;
    // Returns a prompt on every call, so a request stays pending for the whole test and no command
    // has to be started.
    s.lisp.request_prompt = [](const Session&) -> std::optional<Prompt> {
        Prompt p = Prompt::make("Pick a point: ", Accept{.point = true});
        p.raw = true;
        return p;
    };
    s.lisp.offer = [](Session&, const Input& in) { offered().push_back(in); };
    s.lisp.raise = [](Session&, std::string_view m) { raised.emplace_back(m); };
    s.lisp.resume = [](Session&) { ++resumed; };

    // The text is read against the request's own prompt, which takes points, so the hook is
    // offered the point (3, 4) and not the string.
    ASSERT_TRUE(s.cmdline("3,4"));
    EXPECT_EQ(offered(), (std::vector<Input>{point(3, 4)}));
    const std::size_t from = s.history.size();
    ASSERT_TRUE(s.input(Input{Input::Cancel{}}));
    EXPECT_EQ(since(s, from), (Strings{"*Cancel*"}));
    EXPECT_EQ(raised, Strings{"Function cancelled"});
    // Escape is raised as an error in the waiting function instead of being offered as an input,
    // so the count stays at one.
    EXPECT_EQ(offered().size(), 1u);
    // Lisp is resumed once after the offered point and once after the raised cancel; without the
    // second, the function would not get to see its cancellation.
    EXPECT_EQ(resumed, 2);
}

// --- Selection prompts ---

class SelectionPrompt : public TypedInput {
  protected:
    void SetUp() override {
        // The base set-up has to come first: it makes the drawing that the lines are added to and
        // the row that select_prompt starts.
        TypedInput::SetUp();
        for (int i = 0; i < 3; ++i) {
            // Three lines are added in order, so handles[2] is the newest object, the one that
            // "last" should find.
            auto h = s.doc_mut().value()->add(zendral_model::Space::model(), zendral_model::Common{},
                                              zendral_model::EntityKind{zendral_model::Line{}});
            ASSERT_TRUE(h);
            handles.push_back(*h);
        }
        select_prompt();
    }

    // Keywords are a parameter because a prompt's own words change how selection words are read.
    // The prompt accepts a selection and Enter but no points, so a point given to it is treated as
    // a pick.
    void select_prompt(std::vector<std::string> keywords = {}) {
        s.cancel();
        set_script<kTypedSelectSlot>(
            "TSELECT",
            {Prompt::make("Select objects", Accept{.select = true, .enter = true}).kw(keywords)});
        ASSERT_TRUE(s.start("tselect"));
    }
    const std::vector<Input>& fed() const { return script<kTypedSelectSlot>().inputs; }

    std::vector<Handle> handles;
};

TEST_F(SelectionPrompt, SelectionWords) {
    // The middle line is used so that "previous" cannot be mistaken for "last", which gives
    // handles[2].
    s.docs[s.current].previous_selection = {handles[1]};
    struct Case {
        std::string typed;
        std::vector<Handle> expected;
    };
    const Case cases[] = {
        {"all", {handles[0], handles[1], handles[2]}},
        {"ALL", {handles[0], handles[1], handles[2]}},
        {"l", {handles[2]}},
        {"Last", {handles[2]}},
        {"p", {handles[1]}},
        {"previous", {handles[1]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        select_prompt();
        ASSERT_TRUE(s.typed(c.typed));
        EXPECT_EQ(fed(), (std::vector<Input>{selection(c.expected)}));
    }
}

TEST_F(SelectionPrompt, AllAndLastPassOverHiddenObjects) {
    // Hiding the newest line makes "last" step back to handles[1] instead of giving nothing.
    s.doc_mut().value()->hidden.insert(handles[2]);
    const std::pair<const char*, std::vector<Handle>> cases[] = {
        {"all", {handles[0], handles[1]}},
        {"last", {handles[1]}},
    };
    for (const auto& [typed, expected] : cases) {
        SCOPED_TRACE(typed);
        select_prompt();
        ASSERT_TRUE(s.typed(typed));
        EXPECT_EQ(fed(), (std::vector<Input>{selection(expected)}));
    }
}

TEST_F(SelectionPrompt, SelectionWordsWithGroupMates) {
    // Each handle is followed by an invented mate 1000 higher, so the result shows both that
    // selection words are expanded and that the order is kept.
    s.aids.expand_groups = [](const Session&, std::vector<Handle> in) {
        std::vector<Handle> out;
        for (Handle h : in) {
            out.push_back(h);
            out.push_back(Handle{h.value + 1000});
        }
        return out;
    };
    ASSERT_TRUE(s.typed("l"));
    EXPECT_EQ(fed(),
              (std::vector<Input>{selection({handles[2], Handle{handles[2].value + 1000}})}));
}

TEST_F(SelectionPrompt, OwnKeywordsAndOptionWords) {
    select_prompt({"All", "Undo"});
    // The prompt's own keyword wins over the selection word.
    ASSERT_TRUE(s.typed("all"));
    // The word arrives as it was typed, not as a selection of all three lines; "u" below arrives
    // as the full keyword.
    EXPECT_EQ(fed().back(), text("all"));
    ASSERT_TRUE(s.typed("u"));
    EXPECT_EQ(fed().back(), keyword("Undo"));
    // Option words are taken without effect; other text passes on.
    for (std::string w : {"m", "AU", "auto", "Multiple"}) ASSERT_TRUE(s.typed(w));
    // Still the two inputs from above, so none of the four option words was passed on.
    EXPECT_EQ(fed().size(), 2u);
    ASSERT_TRUE(s.typed("xyz"));
    EXPECT_EQ(fed().back(), text("xyz"));
}

TEST_F(SelectionPrompt, SingleEndsTheSelectionWithTheFirstPick) {
    static const Handle picked{0x99};
    s.aids.pick = [](const Session&, Vec2, double) -> std::optional<Handle> { return picked; };
    // Sets a flag for the next pick and feeds nothing by itself.
    ASSERT_TRUE(s.typed("si"));
    EXPECT_TRUE(s.single_select);
    EXPECT_TRUE(fed().empty());
    ASSERT_TRUE(s.input(point(1, 1)));
    // One click produces two inputs, the selection and then an Enter. The Enter ends the command,
    // and the flag is cleared so that it does not carry over to a later selection.
    EXPECT_EQ(fed(), (std::vector<Input>{selection({picked}), enter()}));
    EXPECT_FALSE(s.single_select);
    EXPECT_FALSE(s.running);
}

TEST_F(SelectionPrompt, PickHitMissAndWindow) {
    static double tolerance = 0.0;
    static const Handle picked{0x77};
    s.aids.pick = [](const Session&, Vec2 p, double tol) -> std::optional<Handle> {
        tolerance = tol;
        // Points beyond x = 100 miss, which lets the test choose between a pick and a window by
        // coordinates alone.
        if (p.x > 100) return std::nullopt;
        return picked;
    };
    static std::vector<std::pair<std::pair<Vec2, Vec2>, bool>> windows;
    windows.clear();
    s.aids.select_window = [](const Session&, Vec2 lo, Vec2 hi, bool crossing) {
        windows.push_back({{lo, hi}, crossing});
        // Crossing and plain windows return different handles, so the input fed to the command
        // shows which kind was asked for.
        return std::vector<Handle>{Handle{crossing ? 0xC0u : 0x40u}};
    };
    s.settings.pickbox = 4.0;

    ASSERT_TRUE(s.input(point(1, 1)));
    EXPECT_EQ(fed(), (std::vector<Input>{selection({picked})}));
    // The tolerance is the pickbox in drawing units with half as much again, so it follows the
    // zoom.
    EXPECT_DOUBLE_EQ(tolerance, s.pixel_size() * 4.0 * 1.5);

    // A miss starts a window for the command.
    ASSERT_TRUE(s.input(point(200, 10)));
    ASSERT_TRUE(s.window_corner);
    // The flag is true for a corner set at a command's prompt; a corner set by an idle click
    // carries false.
    EXPECT_TRUE(s.window_corner->second);
    EXPECT_EQ(fed().size(), 1u);
    // To its left: crossing.
    ASSERT_TRUE(s.input(point(150, 30)));
    EXPECT_FALSE(s.window_corner);
    ASSERT_EQ(windows.size(), 1u);
    // The clicks were (200, 10) and (150, 30). The tool receives them sorted into a lower-left and
    // an upper-right corner, so the direction survives only in the crossing flag.
    EXPECT_EQ(windows[0].first.first, (Vec2{150, 10}));
    EXPECT_EQ(windows[0].first.second, (Vec2{200, 30}));
    EXPECT_TRUE(windows[0].second);
    EXPECT_EQ(fed().back(), selection({Handle{0xC0}}));

    // To its right: window. Escape forgets a corner.
    ASSERT_TRUE(s.input(point(200, 10)));
    ASSERT_TRUE(s.input(point(250, 30)));
    EXPECT_FALSE(windows.back().second);
    ASSERT_TRUE(s.input(point(200, 10)));
    ASSERT_TRUE(s.input(Input{Input::Cancel{}}));
    EXPECT_FALSE(s.window_corner);
}

TEST_F(SelectionPrompt, PickWithoutTheSelectionToolSaysSo) {
    s.aids.pick = nullptr;
    const std::size_t from = s.history.size();
    ASSERT_TRUE(s.input(point(1, 1)));
    EXPECT_EQ(since(s, from), (Strings{"Object selection is not available yet."}));
    EXPECT_TRUE(fed().empty());
    // Without the tool a click is neither a hit nor a miss, so no window corner may be started.
    EXPECT_FALSE(s.window_corner);
}

TEST_F(SelectionPrompt, SelectionWordsNeedADrawing) {
    // An index one past the end stands for no current drawing, while the command started in the
    // set-up keeps waiting at its prompt.
    s.current = s.docs.size(); // no current drawing while the command runs
    auto r = s.typed("all");
    ASSERT_FALSE(r);
    // Here the failure comes back as an error result, unlike refused words, which are echoed and
    // return success.
    EXPECT_TRUE(std::holds_alternative<EngineError::NoDocument>(r.error().v));
}

// --- Idle clicks ---

class IdleClick : public ::testing::Test {
  protected:
    // Static constants, so that the doubles below can name them without a capture.
    static constexpr Handle kA{0xA};
    static constexpr Handle kMate{0xB};
    static constexpr Handle kOther{0xC};

    void SetUp() override {
        s.new_drawing(true);
        // Negative x misses and anything else hits kA, whatever the tolerance.
        s.aids.pick = [](const Session&, Vec2 p, double) -> std::optional<Handle> {
            if (p.x < 0) return std::nullopt;
            return kA;
        };
        s.aids.select_window = [](const Session&, Vec2, Vec2, bool crossing) {
            return std::vector<Handle>{crossing ? kOther : kA};
        };
        // Only kA has a mate, so picking it should bring two handles, while kOther stays alone.
        s.aids.expand_groups = [](const Session&, std::vector<Handle> in) {
            if (std::find(in.begin(), in.end(), kA) != in.end()) in.push_back(kMate);
            return in;
        };
    }

    Session s = Session::empty();
};

TEST_F(IdleClick, PickCombinesByPickAddAndShift) {
    struct Case {
        bool pickadd;
        bool shift;
        std::vector<Handle> before;
        std::vector<Handle> after;
    };
    // With pickadd off a plain click replaces the selection, and shift toggles: a selected group
    // is taken out, an unselected one is added at the end. With pickadd on a plain click adds
    // without duplicates, and shift only removes, so shift on an unselected object changes
    // nothing.
    const Case cases[] = {
        {false, false, {kOther}, {kA, kMate}},
        {false, false, {kA, kOther}, {kA, kMate}},
        {false, true, {kA, kMate, kOther}, {kOther}},
        {false, true, {kOther}, {kOther, kA, kMate}},
        {true, false, {kA, kMate, kOther}, {kA, kMate, kOther}},
        {true, false, {kOther}, {kOther, kA, kMate}},
        {true, true, {kA, kMate, kOther}, {kOther}},
        {true, true, {kOther}, {kOther}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pickadd " << c.pickadd << " shift " << c.shift
                                          << " selected " << c.before.size());
        s.settings.pickadd = c.pickadd;
        s.set_selection(c.before);
        ASSERT_TRUE(s.idle_click({1, 1}, c.shift));
        EXPECT_EQ(s.selection(), c.after);
    }
}

// Shift with pickadd off adds here and does not toggle as it does for a single pick: kA is already
// selected and stays, and its mate joins it. With pickadd on, shift removes what the window holds,
// leaving kOther.
TEST_F(IdleClick, WindowCombinesByPickAddAndShift) {
    struct Case {
        bool pickadd;
        bool shift;
        std::vector<Handle> after;
    };
    // The selection holds kOther and kA; the window (to the right) takes kA
    // and its mate.
    const Case cases[] = {
        {false, false, {kA, kMate}},
        {false, true, {kOther, kA, kMate}},
        {true, false, {kOther, kA, kMate}},
        {true, true, {kOther}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pickadd " << c.pickadd << " shift " << c.shift);
        s.settings.pickadd = c.pickadd;
        s.set_selection({kOther, kA});
        // The first corner leaves the selection alone; the shift state that counts is the one
        // given with the second corner.
        ASSERT_TRUE(s.idle_click({-5, 0}, false)); // a miss: the first corner
        ASSERT_TRUE(s.window_corner);
        EXPECT_FALSE(s.window_corner->second);
        EXPECT_EQ(s.selection(), (std::vector<Handle>{kOther, kA}));
        // x = -1 lies to the right of -5, which makes this a plain window.
        ASSERT_TRUE(s.idle_click({-1, 3}, c.shift));
        EXPECT_FALSE(s.window_corner);
        EXPECT_EQ(s.selection(), c.after);
    }
    // A second corner to the left selects by crossing.
    s.settings.pickadd = false;
    ASSERT_TRUE(s.idle_click({-5, 0}, false));
    // x = -9 lies to the left of -5, so the crossing result kOther replaces the selection. It has
    // no mate to bring along.
    ASSERT_TRUE(s.idle_click({-9, 3}, false));
    EXPECT_EQ(s.selection(), (std::vector<Handle>{kOther}));
}

TEST_F(IdleClick, PickToleranceFollowsTheView) {
    static double tolerance = 0.0;
    s.aids.pick = [](const Session&, Vec2, double tol) -> std::optional<Handle> {
        tolerance = tol;
        return std::nullopt;
    };
    s.settings.pickbox = 0.0; // counts as 1
    s.canvas_size = Vec2{1000, 594};
    ASSERT_TRUE(s.idle_click({1, 1}, false));
    // 297 over the canvas height of 594 is 0.5 per pixel; times a pickbox of 1 and the factor 1.5
    // that makes 0.75. The canvas width does not enter.
    EXPECT_DOUBLE_EQ(tolerance, 1.0 * 297.0 / 594.0 * 1.5);
}

TEST_F(IdleClick, WithoutADrawing) {
    Session bare = Session::empty();
    // A corner is planted beforehand to show that the failing click also clears it, so that it
    // cannot begin a window in a drawing opened later.
    bare.window_corner = std::pair{Vec2{1, 1}, false};
    auto r = bare.idle_click({1, 1}, false);
    ASSERT_FALSE(r);
    EXPECT_TRUE(std::holds_alternative<EngineError::NoDocument>(r.error().v));
    EXPECT_FALSE(bare.window_corner);
}

} // namespace
