// Isometric drafting: ISODRAFT and ISOPLANE by JSON and typed, and the
// isometric circle that ELLIPSE draws from JSON.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"

namespace settings_iso_test {

using nlohmann::json;
using zendral_engine::IsoPlane;
using zendral_engine::testing::Harness;
namespace fx = zendral_engine::draw_fixture;

// The pair of settings both commands work on. The typed cases use it for the expected end state
// too.
struct Start {
    bool on;
    IsoPlane plane;
};

// Writes the settings directly, without running a command, so a case can begin in any combination,
// such as drafting off with Top current.
void set(Harness& h, Start s) {
    h.session().settings.isodraft = s.on;
    h.session().settings.isoplane = s.plane;
}

TEST(Isodraft, JsonSetsTheSettingsAndReports) {
    struct Case {
        std::string command;
        Start start;
        json args;
        std::optional<json> report; // none: fails with `error`
        std::string error;
    };
    // Builds the whole expected reply. snapstyl follows from `on`, while the plane's name and its
    // number are given separately and must match: Left 0, Top 1, Right 2.
    const auto report = [](bool on, const char* plane, int pair, std::string message) {
        return json{{"on", on},
                    {"plane", plane},
                    {"snapstyl", on ? 1 : 0},
                    {"snapisopair", pair},
                    {"message", std::move(message)}};
    };
    const std::string plane_error =
        "invalid parameters for `isodraft`: `plane` is left, top, right or orthographic";
    // A plane is matched by its leading letters, with case and outer blanks ignored: "T", "RI" and
    // " Ortho " all work. Without a plane or `on`, ISODRAFT flips the mode and keeps the plane,
    // while ISOPLANE steps Left, Top, Right and back to Left without touching the mode. ISOPLANE
    // has two refusals: "o" is a known word it does not accept, "x" is no known word at all.
    const std::vector<Case> cases = {
        {"isodraft",
         {false, IsoPlane::Left},
         {{"plane", "T"}},
         report(true, "Top", 1, "<Isodraft Top>"),
         ""},
        {"isodraft",
         {true, IsoPlane::Top},
         {{"plane", " Ortho "}},
         report(false, "Top", 1, "<Isodraft off>"),
         ""},
        {"isodraft",
         {false, IsoPlane::Left},
         {{"plane", "o"}},
         report(false, "Left", 0, "<Isodraft off>"),
         ""},
        // The plane wins over `on`.
        {"isodraft",
         {false, IsoPlane::Top},
         {{"on", false}, {"plane", "left"}},
         report(true, "Left", 0, "<Isodraft Left>"),
         ""},
        {"isodraft",
         {false, IsoPlane::Right},
         json::object(),
         report(true, "Right", 2, "<Isodraft Right>"),
         ""},
        {"isodraft",
         {true, IsoPlane::Right},
         json::object(),
         report(false, "Right", 2, "<Isodraft off>"),
         ""},
        {"isodraft",
         {true, IsoPlane::Right},
         {{"on", true}},
         report(true, "Right", 2, "<Isodraft Right>"),
         ""},
        // A plane that is no text counts as absent: the setting flips.
        {"isodraft",
         {false, IsoPlane::Left},
         {{"plane", 3}},
         report(true, "Left", 0, "<Isodraft Left>"),
         ""},
        {"isodraft", {false, IsoPlane::Left}, {{"plane", ""}}, std::nullopt, plane_error},
        {"isodraft", {false, IsoPlane::Left}, {{"plane", "  "}}, std::nullopt, plane_error},
        {"isodraft", {false, IsoPlane::Left}, {{"plane", "front"}}, std::nullopt, plane_error},

        {"isoplane",
         {false, IsoPlane::Left},
         json::object(),
         report(false, "Top", 1, "<Isoplane Top>"),
         ""},
        {"isoplane",
         {true, IsoPlane::Top},
         json::object(),
         report(true, "Right", 2, "<Isoplane Right>"),
         ""},
        {"isoplane",
         {false, IsoPlane::Right},
         json::object(),
         report(false, "Left", 0, "<Isoplane Left>"),
         ""},
        {"isoplane",
         {false, IsoPlane::Left},
         {{"plane", "RI"}},
         report(false, "Right", 2, "<Isoplane Right>"),
         ""},
        {"isoplane",
         {true, IsoPlane::Left},
         {{"plane", "o"}},
         std::nullopt,
         "invalid parameters for `isoplane`: `plane` is left, top or right"},
        {"isoplane",
         {true, IsoPlane::Left},
         {{"plane", "x"}},
         std::nullopt,
         "invalid parameters for `isoplane`: `plane` is left, top, right or orthographic"},
    };
    // A failed ASSERT leaves the whole test, so later cases do not run; `what` tells which command
    // and arguments were at fault.
    for (const Case& c : cases) {
        Harness h;
        set(h, c.start);
        // Taken after set(), so the later comparison measures the command alone.
        const std::uint64_t revision = h.session().docs[0].revision;
        const std::string what = c.command + " " + c.args.dump();
        auto r = h.session().execute(c.command, c.args);
        // A refusal must leave both settings as the case started them; `continue` skips the checks
        // that read the report, which is empty here.
        if (!c.report) {
            ASSERT_FALSE(r.ok()) << what;
            EXPECT_EQ(r.error().text(), c.error) << what;
            EXPECT_EQ(h.session().settings.isodraft, c.start.on) << what;
            EXPECT_EQ(h.session().settings.isoplane, c.start.plane) << what;
            continue;
        }
        ASSERT_TRUE(r.ok()) << what << ": " << r.error().text();
        EXPECT_EQ(r->get(), *c.report) << what;
        EXPECT_EQ(h.session().settings.isodraft, (*c.report)["on"].get<bool>()) << what;
        // The enum's own integer values are the reported pair numbers, so reordering IsoPlane
        // would break this.
        EXPECT_EQ(static_cast<int>(h.session().settings.isoplane),
                  (*c.report)["snapisopair"].get<int>())
            << what;
        // The system variables read the same settings.
        auto snapstyl = zendral_engine::sysvars::get(h.session(), "SNAPSTYL");
        ASSERT_TRUE(snapstyl.has_value()) << what;
        EXPECT_EQ(*snapstyl, (*c.report)["snapstyl"]) << what;
        // Settings change no drawing: no undo step, only the change counter moves.
        EXPECT_GT(h.session().docs[0].revision, revision) << what;
        auto undone = h.session().undo();
        ASSERT_TRUE(undone.ok()) << what;
        // The result holds an optional: undo succeeds, and the empty value inside says there was
        // no step to take back.
        EXPECT_EQ(*undone, std::nullopt) << what;
    }
}

struct Typed : fx::Script {
    // The starting state is in place before any line is typed, because the default shown in the
    // first prompt depends on it.
    explicit Typed(Start s) {
        set(h, s);
        h.echoed();
    }
};

TEST(Isodraft, TypedAsksOnceAndEchoesTheReport) {
    // `lines` needs exactly two entries: the command and the answer to its one question. The loop
    // indexes both without checking.
    struct Case {
        Start start;
        std::vector<std::string> lines;
        std::string prompt;  // after the command's first line
        std::string message; // echoed at the end
        Start end;
    };
    // The prompt's default is what the JSON form does without arguments. ISODRAFT offers the
    // current plane when off and Orthographic when on; ISOPLANE offers the next plane, so Right
    // offers Left. An empty line accepts that default.
    const std::vector<Case> cases = {
        {{false, IsoPlane::Top},
         {"isodraft", ""},
         "ISODRAFT Drafting mode? [Orthographic/Left/Top/Right] <Top>:",
         "<Isodraft Top>",
         {true, IsoPlane::Top}},
        {{true, IsoPlane::Top},
         {"isodraft", ""},
         "ISODRAFT Drafting mode? [Orthographic/Left/Top/Right] <Orthographic>:",
         "<Isodraft off>",
         {false, IsoPlane::Top}},
        {{false, IsoPlane::Top},
         {"isodraft", "r"},
         "ISODRAFT Drafting mode? [Orthographic/Left/Top/Right] <Top>:",
         "<Isodraft Right>",
         {true, IsoPlane::Right}},
        {{true, IsoPlane::Left},
         {"isodraft", "o"},
         "ISODRAFT Drafting mode? [Orthographic/Left/Top/Right] <Orthographic>:",
         "<Isodraft off>",
         {false, IsoPlane::Left}},
        {{false, IsoPlane::Right},
         {"isoplane", ""},
         "ISOPLANE Isometric plane? [Left/Top/Right] <Left>:",
         "<Isoplane Left>",
         {false, IsoPlane::Left}},
        {{true, IsoPlane::Left},
         {"isoplane", "t"},
         "ISOPLANE Isometric plane? [Left/Top/Right] <Top>:",
         "<Isoplane Top>",
         {true, IsoPlane::Top}},
    };
    for (const Case& c : cases) {
        Typed t(c.start);
        // The two lines are typed separately so that the prompt between them can be read.
        t.type({c.lines[0]});
        EXPECT_EQ(t.h.prompt(), c.prompt);
        t.type({c.lines[1]});
        EXPECT_EQ(t.echoes.back(), c.message) << c.prompt;
        // Being back at "Command:" shows that the single answer finished the command.
        EXPECT_EQ(t.h.prompt(), "Command:") << c.prompt;
        EXPECT_EQ(t.h.session().settings.isodraft, c.end.on) << c.prompt;
        EXPECT_EQ(t.h.session().settings.isoplane, c.end.plane) << c.prompt;
    }
}

TEST(Isodraft, TypedRefusalKeepsTheQuestion) {
    Typed t({false, IsoPlane::Left});
    // The typed refusal carries the command's name and puts double quotes where the JSON error has
    // backticks.
    t.type({"isoplane", "front"});
    EXPECT_EQ(t.echoes.back(),
              "ISOPLANE: \"plane\" is left, top, right or orthographic");
    // The default is still Top, the plane after Left, so the refused answer has not moved the
    // setting.
    EXPECT_EQ(t.h.prompt(), "ISOPLANE Isometric plane? [Left/Top/Right] <Top>:");
    t.type({"ortho"});
    EXPECT_EQ(t.echoes.back(), "ISOPLANE: \"plane\" is left, top or right");
    EXPECT_EQ(t.h.session().settings.isoplane, IsoPlane::Left);
    // Transparent: ISOPLANE runs inside another command and hands it back.
    t.type({"right", "line", "'isoplane", "l"});
    EXPECT_EQ(t.h.session().settings.isoplane, IsoPlane::Left);
    EXPECT_EQ(t.h.prompt(), "LINE Specify first point:");
}

TEST(Isocircle, JsonAddsTheIsometricEllipse) {
    // In an isometric plane the two unit axes are 120° apart, so their dot product is -1/2. A
    // circle of radius 1 drawn on them has squared half-axes 1 + 1/2 and 1 - 1/2: the major one is
    // √1.5 = 1.2247 and the minor one √0.5 = 0.7071, a ratio of 1/√3 = 0.5774.
    const double a = 1.224744871391589;
    const double r = 0.5773502691896258;
    struct Case {
        json isocircle;
        IsoPlane current;
        std::optional<zendral_geom::Vec2> major; // none: fails with `error`
        // Holds the expected plane name when `major` is set, and the full error text when it is
        // not.
        std::string plane;
    };
    const std::string bad = "invalid parameters for `ellipse`: ";
    const double s60 = std::sqrt(3.0) / 2;
    // For radius 2 the major half-axis is 2a long. At 120° its x is 2a · (-1/2) = -a = -1.2247 and
    // its y is 2a · s60 = 2.1213; at 240° only the sign of y changes. Top points at 180°, hence -a
    // and 0. A `diameter` that is present is checked even beside a valid radius, and a value that
    // is no object fails as if its center were missing.
    const std::vector<Case> cases = {
        {{{"center", {0, 0}}, {"radius", 1}, {"plane", "top"}},
         IsoPlane::Left,
         zendral_geom::Vec2{-a, 0},
         "Top"},
        {{{"center", {0, 0}}, {"diameter", 2}, {"plane", "top"}},
         IsoPlane::Left,
         zendral_geom::Vec2{-a, 0},
         "Top"},
        // No plane: the current one. Left draws its major axis at 120°, Right at 240°.
        {{{"center", {0, 0}}, {"radius", 2}},
         IsoPlane::Left,
         zendral_geom::Vec2{-a, 2 * a * s60},
         "Left"},
        {{{"center", {0, 0}}, {"radius", 2}, {"plane", "R"}},
         IsoPlane::Left,
         zendral_geom::Vec2{-a, -2 * a * s60},
         "Right"},
        {{{"radius", 1}}, IsoPlane::Left, std::nullopt, bad + "`center` ([x, y]) is required"},
        {{{"center", {0, 0}}}, IsoPlane::Left, std::nullopt, bad + "`radius` (number) is required"},
        {{{"center", {0, 0}}, {"radius", 1}, {"diameter", "2"}},
         IsoPlane::Left,
         std::nullopt,
         bad + "`diameter` (number) is required"},
        {{{"center", {0, 0}}, {"radius", 1}, {"plane", "ortho"}},
         IsoPlane::Left,
         std::nullopt,
         bad + "an isocircle's `plane` is left, top or right"},
        {{{"center", {0, 0}}, {"radius", 1}, {"plane", "up"}},
         IsoPlane::Left,
         std::nullopt,
         bad + "`plane` is left, top, right or orthographic"},
        {{{"center", {0, 0}}, {"radius", 0}},
         IsoPlane::Left,
         std::nullopt,
         bad + "the isocircle needs a finite center and a positive radius"},
        {{{"center", {0, 0}}, {"radius", -1}},
         IsoPlane::Left,
         std::nullopt,
         bad + "the isocircle needs a finite center and a positive radius"},
        {json(5), IsoPlane::Left, std::nullopt, bad + "`center` ([x, y]) is required"},
    };
    for (const Case& c : cases) {
        Harness h;
        set(h, {false, c.current});
        // A copy of the whole drawing, so a refused ellipse that left anything behind would be
        // noticed.
        const auto before = h.session().docs[0].drawing;
        const std::string what = c.isocircle.dump();
        auto out = h.session().execute("ellipse", {{"isocircle", c.isocircle}});
        if (!c.major) {
            ASSERT_FALSE(out.ok()) << what;
            // In a failing case the `plane` field carries the message to compare.
            EXPECT_EQ(out.error().text(), c.plane) << what;
            EXPECT_EQ(h.session().docs[0].drawing, before) << what;
            continue;
        }
        ASSERT_TRUE(out.ok()) << what << ": " << out.error().text();
        EXPECT_EQ(out->get().at("plane"), c.plane) << what;
        const zendral_model::Entity e = fx::added(h.session(), *out);
        const auto* el = e.kind.get<zendral_model::Ellipse>();
        // The pointer is null when the added entity is some other kind, so this has to stop the
        // test before the fields are read.
        ASSERT_NE(el, nullptr) << what;
        EXPECT_EQ(el->center, (zendral_geom::Vec3{0, 0, 0})) << what;
        // The direction matters, not only the axis: a major vector turned by 180° would describe
        // the same ellipse but fail here.
        EXPECT_NEAR(el->major.x, c.major->x, 1e-12) << what;
        EXPECT_NEAR(el->major.y, c.major->y, 1e-12) << what;
        EXPECT_EQ(el->major.z, 0.0) << what;
        // The ratio does not depend on radius or plane, so one value serves all cases. It is
        // compared exactly, unlike the major axis, so the code has to produce this very double.
        EXPECT_EQ(el->ratio, r) << what;
        EXPECT_EQ(el->start, 0.0) << what;
        // From 0 to 2π: a full ellipse, not an arc.
        EXPECT_EQ(el->end, 6.283185307179586) << what;
    }
}

TEST(Isocircle, TypedRadiusIsMeasuredInThePlane) {
    // One unit along the Top plane's first axis (30°) is a radius of 1 however
    // foreshortened it looks; in diameter mode the same pick gives 0.5.
    for (const auto& [lines, radius] :
         {std::pair<std::vector<std::string>, double>{
              {"ellipse", "i", "0,0", "0.8660254037844387,0.5"}, 1.0},
          {{"ellipse", "i", "0,0", "d", "0.8660254037844387,0.5"}, 0.5},
          // (-2, 0) is (-2/√3)·u + (2/√3)·v over the unit axes u (30°) and v (150°).
          {{"ellipse", "i", "0,0", "-2,0"}, std::sqrt(2.0) * 2.0 / std::sqrt(3.0)}}) {
        // No plane is typed, so the ellipse takes the current one, Top.
        Typed t({true, IsoPlane::Top});
        t.type(lines);
        const auto model = fx::model(t.h.session());
        // Exactly one entity may exist; this also guards the model[0] below against an empty
        // model.
        ASSERT_EQ(model.size(), 1u) << lines.back();
        const auto* el = model[0].kind.get<zendral_model::Ellipse>();
        ASSERT_NE(el, nullptr);
        // Comparing x is enough for the size, because the Top plane's major axis is horizontal and
        // its x is the whole length.
        EXPECT_NEAR(el->major.x, -radius * 1.224744871391589, 1e-12) << lines.back();
    }
}

} // namespace settings_iso_test
