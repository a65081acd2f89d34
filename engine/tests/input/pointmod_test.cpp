// Snap override words, point filters and the point modifiers typed at a
// point prompt.
#include "zendral_engine/input/pointmod.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/snap/snap.hpp"

namespace {

using namespace zendral_engine;
namespace pm = zendral_engine::pointmod;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Space;
using zendral_geom::Vec2;
using ModKind = PointModifier::Kind;

TEST(SnapWords, OverrideWordsAndTheirKinds) {
    struct Case {
        std::string text;
        std::optional<std::uint32_t> want;
    };
    // The shortest form has three letters and longer ones must be a beginning of the full word:
    // "endp" passes, "en" and "endpoints" do not. The results are bits of a snap mode. "non" gives
    // 0, a valid answer meaning no snap, which callers must not confuse with the nullopt of an
    // unknown word.
    const Case cases[] = {
        {"en", std::nullopt}, {"e", std::nullopt},
        {"_e", std::nullopt}, {"_endp", 1},
        {"'endp", 1},         {"END", 1},
        {"  __'end  ", 1},    {"endpoints", std::nullopt},
        {"ce", std::nullopt}, {"cen", 4},
        {"centre", 4},        {"gcen", 1024},
        {"gcentre", 1024},    {"mid", 2},
        {"nod", 8},           {"qua", 16},
        {"int", 32},          {"app", 2048},
        {"appint", 2048},     {"ext", 4096},
        {"ins", 64},          {"per", 128},
        {"tan", 256},         {"nea", 512},
        {"par", 8192},        {"non", 0},
        {"none", 0},          {"xyz", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pm::parse_snap(c.text), c.want) << '"' << c.text << '"';
}

TEST(SnapWords, BareDropsSpacesUnderscoresAndApostrophes) {
    // The leading marks may come in any mix and order. Text made only of such marks becomes empty.
    EXPECT_EQ(pm::bare("  _'_from \t"), "from");
    EXPECT_EQ(pm::bare("m2p"), "m2p");
    EXPECT_EQ(pm::bare(" __ "), "");
}

TEST(PointFilters, ParseNameAndLetters) {
    using Axes = pm::Axes;
    struct Case {
        std::string text;
        std::optional<Axes> want;
        std::string name;
        std::string missing;
    };
    // The letters must stand in the order x, y, z, so ".yx" is refused, and so is naming all
    // three. Leading blanks are not stripped at this level.
    const Case cases[] = {
        {".x", Axes{true, false, false}, ".X", "YZ"},
        {".Y", Axes{false, true, false}, ".Y", "XZ"},
        {".z", Axes{false, false, true}, ".Z", "XY"},
        {".xy", Axes{true, true, false}, ".XY", "Z"},
        {".XZ", Axes{true, false, true}, ".XZ", "Y"},
        {".yz", Axes{false, true, true}, ".YZ", "X"},
        {".yx", std::nullopt, "", ""},
        {".zx", std::nullopt, "", ""},
        {".xyz", std::nullopt, "", ""},
        {" .x", std::nullopt, "", ""},
        {"x", std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        const auto got = Axes::parse(c.text);
        EXPECT_EQ(got, c.want) << c.text;
        // Refused rows have no axes to name, so their last two columns are unused.
        if (!got) continue;
        EXPECT_EQ(got->name(), c.name);
        // With false, `letters` lists the axes still to be given, the ones shown in the "(need
        // YZ)" prompt.
        EXPECT_EQ(got->letters(false), c.missing);
    }
}

TEST(PointModifiers, TypedWords) {
    struct Case {
        std::string word;
        std::optional<ModKind> want;
    };
    // "fro" and "tra" are the shortest forms; "fr" and "tr" match nothing, and neither does the
    // overlong "trackings".
    const Case cases[] = {
        {"fro", ModKind::From},         {"FROM", ModKind::From},    {"_from", ModKind::From},
        {"m2p", ModKind::Mid},          {"MTP", ModKind::Mid},      {".xy", ModKind::Filter},
        {"end", ModKind::Snap},         {"non", ModKind::Snap},     {"tt", ModKind::TemporaryTrack},
        {"tk", ModKind::Tracking},      {"tra", ModKind::Tracking}, {"tracking", ModKind::Tracking},
        {"trackings", std::nullopt}, {"tr", std::nullopt},    {"mid2p", std::nullopt},
        {"fr", std::nullopt},        {"hello", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto m = pm::parse_modifier(c.word);
        EXPECT_EQ(m ? std::optional<ModKind>(m->kind) : std::nullopt, c.want) << c.word;
    }
    // What a modifier carries depends on its kind: a filter has axes, a snap word has a mode.
    // "none" is still a modifier, with mode 0.
    EXPECT_EQ(pm::parse_modifier(".xz")->axes, (pm::Axes{true, false, true}));
    EXPECT_EQ(pm::parse_modifier("per")->snap, 128u);
    EXPECT_EQ(pm::parse_modifier("none")->snap, 0u);
}

// --- Through the typed-input harness ---

// Records every input it is given; the prompt's base is the last point, and
// it accepts deferred tangent and perpendicular points.
struct Recorded {
    std::vector<Input> inputs;
};
// The command is started through a plain function that receives only the session, so the record
// reaches it through this global. It must be set before `t.pick` starts and stay set as long as
// the command can be prompted or fed.
Recorded* g_record = nullptr;

class Recorder : public Interactive {
  public:
    std::string name() const override { return "T.PICK"; }
    Prompt prompt(const Session&) override {
        Prompt p = Prompt::make("Specify a point", Accept{.point = true, .enter = true});
        // Lets a tangent pick without a base point arrive as `Input::Deferred`.
        p.deferred_snap = true;
        // Searches backwards for the latest real point and steps over deferred ones. Before the
        // first point the base stays unset, which the deferred tangent test relies on.
        for (auto it = g_record->inputs.rbegin(); it != g_record->inputs.rend(); ++it) {
            if (const auto* pt = std::get_if<Input::Point>(&it->v)) {
                p.base = pt->p;
                break;
            }
        }
        return p;
    }
    EngineResult<Step> input(Session&, Input in) override {
        // Enter ends the command without being recorded, so the tests count only what was fed to
        // it.
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        g_record->inputs.push_back(std::move(in));
        return Step::Continue;
    }
};

EngineResult<std::unique_ptr<Interactive>> start_recorder(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<Recorder>());
}

struct Typed : ::testing::Test {
    zendral_engine::testing::Harness h;
    Recorded record;

    void SetUp() override {
        // Has to come before `t.pick` is typed below, since the first prompt already reads the
        // record.
        g_record = &record;
        CommandSpec spec;
        spec.name = "t.pick";
        spec.title = "Test Pick";
        spec.interactive = true;
        spec.starter = &start_recorder;
        spec.enabled = &has_doc;
        h.add_command(spec);
        // Fixed aperture: 10 pixels of 0.1 drawing units each.
        Session& s = h.session();
        // A view 100 units high on 1000 pixels makes 0.1 units per pixel, so the aperture reaches
        // 1 drawing unit. The clicks below depend on that: (99.5, 0.4) is about 0.64 from the end
        // at (100, 0) and snaps, while a click 20 units off a line finds nothing.
        s.settings.aperture = 10;
        s.canvas_size = {1000, 1000};
        s.docs[s.current].store_view({{50, 50}, 100});
        ASSERT_TRUE(h.type("t.pick").ok());
        // Throws away the echo of starting the command, so the tests see only their own lines.
        h.echoed();
    }
    void TearDown() override { g_record = nullptr; }

    void add(EntityKind kind) { ASSERT_TRUE(h.session().add_entity(std::move(kind)).ok()); }
    void line(Vec2 a, Vec2 b) { add(EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}}); }

    // Deferred inputs are left out; a test that expects one reads the record directly.
    std::vector<Vec2> points() const {
        std::vector<Vec2> out;
        for (const Input& in : record.inputs)
            if (const auto* p = std::get_if<Input::Point>(&in.v)) out.push_back(p->p);
        return out;
    }
};

TEST_F(Typed, MidBetweenTwoPoints) {
    ASSERT_TRUE(h.type("m2p").ok());
    EXPECT_EQ(h.prompt(), "T.PICK First point of mid:");
    ASSERT_TRUE(h.click({2, 2}).ok());
    // The first point is the last point at once, so @ measures from it.
    EXPECT_EQ(h.session().last_point, (Vec2{2, 2}));
    EXPECT_EQ(h.prompt(), "T.PICK Second point of mid:");
    // Measured from (2, 2), "@10,4" is (12, 6), and halfway between the two lies (7, 4). The
    // command receives only that result.
    ASSERT_TRUE(h.type("@10,4").ok());
    EXPECT_EQ(points(), (std::vector<Vec2>{{7, 4}}));
    EXPECT_TRUE(h.session().point_mods.empty());
}

TEST_F(Typed, FilterTakesItsAxesFromTheFirstPoint) {
    struct Case {
        const char* word;
        const char* first_prompt;
        const char* need_prompt;
        Vec2 want;
    };
    // The first point is (3, 4) and the second (7, 9). ".x" keeps x 3 and takes y 9 from the
    // second. ".xy" already has both plane axes, so the second point changes nothing, while ".z"
    // takes x and y from the second.
    const Case cases[] = {
        {".x", "T.PICK .X of:", "T.PICK (need YZ):", {3, 9}},
        {".y", "T.PICK .Y of:", "T.PICK (need XZ):", {7, 4}},
        {".xy", "T.PICK .XY of:", "T.PICK (need Z):", {3, 4}},
        {".z", "T.PICK .Z of:", "T.PICK (need XY):", {7, 9}},
    };
    for (const Case& c : cases) {
        // The command keeps running between rows, so the points of the previous row have to go.
        record.inputs.clear();
        ASSERT_TRUE(h.type(c.word).ok());
        EXPECT_EQ(h.prompt(), c.first_prompt);
        const Vec2 before = h.session().last_point;
        ASSERT_TRUE(h.type("3,4").ok());
        EXPECT_EQ(h.session().last_point, before) << c.word; // a filter leaves it
        EXPECT_EQ(h.prompt(), c.need_prompt);
        ASSERT_TRUE(h.type("7,9").ok());
        EXPECT_EQ(points(), (std::vector<Vec2>{c.want})) << c.word;
    }
}

TEST_F(Typed, FromABasePointThenAnOffset) {
    ASSERT_TRUE(h.type("from").ok());
    EXPECT_EQ(h.prompt(), "T.PICK Base point:");
    ASSERT_TRUE(h.type("10,10").ok());
    EXPECT_EQ(h.prompt(), "T.PICK <Offset>:");
    // The offset counts from the base just given: (10 + 5, 10 - 2) = (15, 8).
    ASSERT_TRUE(h.type("@5,-2").ok());
    EXPECT_EQ(points(), (std::vector<Vec2>{{15, 8}}));
}

TEST_F(Typed, SnapOverrideMovesTheClickOntoTheObject) {
    line({0, 0}, {100, 0});
    ASSERT_TRUE(h.type("end").ok());
    EXPECT_EQ(h.prompt(), "T.PICK Endpoint of:");
    // A snap word serves one point only, which is why "_mid" has to be typed for the next click.
    ASSERT_TRUE(h.click({99.5, 0.4}).ok());
    ASSERT_TRUE(h.type("_mid").ok());
    EXPECT_EQ(h.prompt(), "T.PICK Midpoint of:");
    ASSERT_TRUE(h.click({50.3, -0.2}).ok());
    EXPECT_EQ(points(), (std::vector<Vec2>{{100, 0}, {50, 0}}));
    EXPECT_TRUE(h.session().point_mods.empty());
}

TEST_F(Typed, SnapOverrideThatFindsNothingDropsThePoint) {
    line({0, 0}, {100, 0});
    ASSERT_TRUE(h.type("endp").ok());
    // A miss is reported in the echo and is not an error: the call succeeds, no point is fed, and
    // the override is used up.
    ASSERT_TRUE(h.click({50, 20}).ok());
    EXPECT_EQ(h.echoed().back(), "No Endpoint found for specified point.");
    EXPECT_TRUE(points().empty());
    EXPECT_TRUE(h.session().point_mods.empty());
    // The next click goes to the command as it is.
    ASSERT_TRUE(h.click({50, 20}).ok());
    EXPECT_EQ(points(), (std::vector<Vec2>{{50, 20}}));
}

TEST_F(Typed, ALaterSnapWordReplacesTheFormerAndNoneSnapsNothing) {
    line({0, 0}, {100, 0});
    ASSERT_TRUE(h.type("end").ok());
    ASSERT_TRUE(h.type("mid").ok());
    // Snap words replace each other instead of stacking, so the later "mid", bit 2, is the only
    // one left.
    ASSERT_EQ(h.session().point_mods.size(), 1u);
    EXPECT_EQ(h.session().point_mods[0].snap, 2u);
    ASSERT_TRUE(h.type("non").ok());
    EXPECT_EQ(h.prompt(), "T.PICK Specify a point:");
    // Under "end" this click would move to (100, 0); "non" feeds it unchanged.
    ASSERT_TRUE(h.click({99.5, 0.4}).ok());
    EXPECT_EQ(points(), (std::vector<Vec2>{{99.5, 0.4}}));
}

TEST_F(Typed, ModifiersChainLastTypedFirst) {
    line({0, 0}, {100, 0});
    line({20, 30}, {40, 30});
    // The midpoint of two endpoints.
    ASSERT_TRUE(h.type("m2p").ok());
    // The snap word sits on top of the waiting "m2p" and takes the click first; its result is then
    // handed down as the first point of mid. The clicks become (0, 0) and (40, 30), whose midpoint
    // is (20, 15).
    ASSERT_TRUE(h.type("end").ok());
    ASSERT_TRUE(h.click({0.3, 0.3}).ok());
    EXPECT_EQ(h.prompt(), "T.PICK Second point of mid:");
    ASSERT_TRUE(h.type("end").ok());
    ASSERT_TRUE(h.click({40.2, 29.9}).ok());
    EXPECT_EQ(points(), (std::vector<Vec2>{{20, 15}}));
}

TEST_F(Typed, TangentWithoutABasePointIsFedDeferred) {
    add(EntityKind{zendral_model::Circle{{50, 50, 0}, 10}});
    ASSERT_TRUE(h.type("tan").ok());
    // With no earlier point the tangent cannot be solved yet. The command therefore gets the curve
    // and the pick, moved from (60.5, 50) onto the circle at 50 + 10 = 60, to finish later.
    ASSERT_TRUE(h.click({60.5, 50}).ok());
    ASSERT_EQ(record.inputs.size(), 1u);
    const auto* d = std::get_if<Input::Deferred>(&record.inputs[0].v);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->snap, snap::kTangent);
    EXPECT_EQ(d->pick, (Vec2{60, 50}));
    EXPECT_EQ(d->curve, DeferredCurve(DeferredCircle{{50, 50}, 10}));
}

TEST_F(Typed, AngleOverrideHoldsThePointToTheDirection) {
    // This point is the base from which the angle is measured.
    ASSERT_TRUE(h.type("1,1").ok());
    ASSERT_TRUE(h.type("<0").ok());
    EXPECT_EQ(h.echoed().back(), "Angle Override: 0");
    EXPECT_EQ(h.prompt(), "T.PICK Specify a point:");
    // Angle 0 through (1, 1) is the line y = 1, so the click keeps its x and becomes (5, 1).
    ASSERT_TRUE(h.click({5, 9}).ok());
    EXPECT_EQ(points(), (std::vector<Vec2>{{1, 1}, {5, 1}}));
}

TEST_F(Typed, TrackingGoesOrthogonallyUntilEnter) {
    ASSERT_TRUE(h.type("tk").ok());
    EXPECT_EQ(h.prompt(), "T.PICK First tracking point:");
    ASSERT_TRUE(h.click({0, 0}).ok());
    EXPECT_EQ(h.prompt(), "T.PICK Next point (Press ENTER to end tracking):");
    // Each step follows the axis with the larger move. From (0, 0) to (5, 1) that is x, giving (5,
    // 0); from there to (5.2, 7) it is y, giving (5, 7).
    ASSERT_TRUE(h.click({5, 1}).ok());
    EXPECT_EQ(h.session().last_point, (Vec2{5, 0}));
    ASSERT_TRUE(h.click({5.2, 7}).ok());
    EXPECT_EQ(h.session().last_point, (Vec2{5, 7}));
    EXPECT_TRUE(points().empty());
    // This Enter goes to the tracking, which then feeds its last position as a single point. It
    // does not reach the command, which would have ended on it.
    ASSERT_TRUE(h.enter().ok());
    EXPECT_EQ(points(), (std::vector<Vec2>{{5, 7}}));
    EXPECT_TRUE(h.session().point_mods.empty());
}

TEST_F(Typed, TemporaryTrackingPointIsAcquiredAndNothingIsFed) {
    using snap::tracking::Acquired;
    ASSERT_TRUE(h.type("tt").ok());
    EXPECT_EQ(h.prompt(), "T.PICK Specify temporary OTRACK point:");
    // The point goes into the tracker and becomes the last point, but the command still waits for
    // its own.
    ASSERT_TRUE(h.click({2, 3}).ok());
    EXPECT_EQ(h.session().tracker.acquired,
              (std::vector<Acquired>{Acquired{Acquired::Temporary{{2, 3}}}}));
    EXPECT_EQ(h.session().last_point, (Vec2{2, 3}));
    EXPECT_TRUE(points().empty());
    EXPECT_TRUE(h.session().point_mods.empty());
}

TEST_F(Typed, NonFinitePointLeavesTheModifiers) {
    ASSERT_TRUE(h.type("m2p").ok());
    // Called directly with NaN in x. The call succeeds and only reports the point as invalid, and
    // "m2p" stays with no first point stored, so the user can simply pick again.
    ASSERT_TRUE(
        pm::modifier_point(h.session(), {std::numeric_limits<double>::quiet_NaN(), 0}).ok());
    EXPECT_EQ(h.echoed().back(), "Invalid point.");
    ASSERT_EQ(h.session().point_mods.size(), 1u);
    EXPECT_FALSE(h.session().point_mods[0].first);
}

TEST_F(Typed, SnapOverrideWithoutADrawingFails) {
    Session& s = h.session();
    // The modifier is put in place directly, since this test goes around typing and clicking.
    s.point_mods = {*pm::parse_modifier("end")};
    // One past the last index stands for no current drawing, so the snap has no objects to search.
    s.current = s.docs.size(); // no current drawing
    const auto r = pm::modifier_point(s, {1, 1});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), EngineError::no_document().text());
}

// --- The snap candidates the canvas cycles through ---

struct Candidates : ::testing::Test {
    Drawing d = Drawing::bare();
    void line(Vec2 a, Vec2 b) {
        *d.add(Space::model(), zendral_model::Common{},
               EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}});
    }
    // Here the aperture is given in drawing units, without a view or a canvas.
    std::vector<SnapHit> at(std::uint32_t mode, Vec2 cursor, double aperture = 1.0) {
        return pm::snap_candidates(d, Space::model(), mode, std::nullopt, false, cursor, aperture);
    }
};

TEST_F(Candidates, OverallWinnerFirstThenEachKindByDistance) {
    line({0, 0}, {10, 0});
    // The nearest point on the line is 0.1 from the cursor and the endpoint about 0.22, yet the
    // endpoint comes first: the overall winner is not simply the closest hit. The midpoint at (5,
    // 0) is far beyond the aperture of 1.
    const auto hits = at(snap::kEndpoint | snap::kMidpoint | snap::kNearest, {0.2, 0.1});
    // The endpoint wins overall; the nearest point follows; the endpoint's
    // own per-kind hit is not repeated; the midpoint is out of reach.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].kind, snap::kEndpoint);
    EXPECT_EQ(hits[0].point, (Vec2{0, 0}));
    EXPECT_EQ(hits[1].kind, snap::kNearest);
    EXPECT_EQ(hits[1].point, (Vec2{0.2, 0}));
}

TEST_F(Candidates, CoincidingKindsAreListedOncePerKind) {
    line({0, 0}, {10, 0});
    line({0, 0}, {0, 10});
    // Both hits lie at (0, 0), the corner the two lines share. Hits are merged by kind and not by
    // position, so both kinds remain, but the two coinciding endpoints count once.
    const auto hits = at(snap::kEndpoint | snap::kIntersection, {0.3, 0.2});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].kind, snap::kEndpoint);
    EXPECT_EQ(hits[1].kind, snap::kIntersection);
    EXPECT_EQ(hits[0].point, (Vec2{0, 0}));
    EXPECT_EQ(hits[1].point, (Vec2{0, 0}));
}

TEST_F(Candidates, ModeWordsThatFindNothing) {
    line({0, 0}, {10, 0});
    EXPECT_TRUE(at(0, {0.1, 0}).empty());
    EXPECT_TRUE(at(snap::kHatches, {0.1, 0}).empty());
    // The off bit wins over the kinds set beside it. The hatch bit finds nothing by itself but, as
    // the next check shows, does not get in the way of an endpoint.
    EXPECT_TRUE(at(snap::kEndpoint | snap::kOff, {0.1, 0}).empty());
    EXPECT_EQ(at(snap::kEndpoint | snap::kHatches, {0.1, 0}).size(), 1u);
}

} // namespace
