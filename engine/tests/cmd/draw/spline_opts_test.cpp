// The options of SPLINE: the remembered knot setting, the JSON fit options,
// the conversion of polylines into splines (JSON and typed), and the typed
// knot, tangent and tolerance questions.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "cmd/draw/spline_opts.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace spline_opts_tests {
namespace {

using nlohmann::json;
using zendral_engine::Input;
using zendral_engine::Session;
using zendral_engine::testing::Harness;
using zendral_geom::FitOptions;
using zendral_geom::KnotParam;
using zendral_geom::PolyVertex;
using zendral_geom::Spline;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;
namespace fx = zendral_engine::draw_fixture;
namespace so = zendral_engine::cmd::spline_opts;

// Vertices beyond the end of `bulges` get bulge 0, so a case lists bulges only as far as the last
// one it cares about. The vertices also carry the non-zero values 1.0 and 2.0 after the bulge, so
// the cases that convert show that these do not stop a conversion.
EntityKind lwpoly(const std::vector<Vec2>& pts, bool closed = false,
                  const std::vector<double>& bulges = {}) {
    zendral_model::LwPolyline pl;
    for (std::size_t i = 0; i < pts.size(); ++i)
        pl.vertices.push_back(PolyVertex{pts[i], i < bulges.size() ? bulges[i] : 0.0, 1.0, 2.0});
    pl.closed = closed;
    return EntityKind{pl};
}

// The z of each point is kept as given, so a case can be level at a height other than 0 or
// deliberately uneven.
EntityKind poly3d(const std::vector<zendral_geom::Vec3>& pts, bool closed = false) {
    return EntityKind{zendral_model::Polyline3d{pts, closed}};
}

// Writes the header directly instead of running a command, so a test can start from a chosen
// setting. It dereferences the result of doc_mut(), so the harness must have an active drawing.
void set_knots(Harness& h, HVal v) {
    (*h.session().doc_mut())->header.set("SPLKNOTS", std::move(v));
}

// An absent variable gives nullopt, which keeps it apart from a stored 0.
std::optional<std::int64_t> splknots(const Session& s) {
    const HVal* v = fx::header(s, "SPLKNOTS");
    if (!v) return std::nullopt;
    return v->as_i64();
}

// Gives nullptr both when the handle has no entity and when the entity is of another kind, so a
// null result alone does not prove that the object is still there. The pointer leads into the
// current drawing; look it up again after a command or an undo.
const Spline* spline_of(const Session& s, Handle h) {
    const zendral_model::EntityPtr* e = s.docs[s.current].drawing->entity(h);
    return e ? (*e)->kind.get<Spline>() : nullptr;
}

// Puts an entity on a new locked layer.
void lock(Harness& h, Handle e) {
    // The first dereference unwraps the result of doc_mut(), the second reaches the drawing
    // itself. Both need an active document.
    zendral_model::Drawing& d = **h.session().doc_mut();
    d.layers.push_back(zendral_model::Layer::make("FIXED"));
    d.layers.back().locked = true;
    // The layer is added as "FIXED" but assigned as "fixed", so the locked-layer tests pass only
    // if layer names are matched without regard to case. A failed ASSERT here leaves only this
    // helper, not the calling test.
    ASSERT_TRUE(d.modify_entity(e, [](zendral_model::Entity& x) { x.common.layer = "fixed"; }));
}

// --- The remembered setting ---

TEST(SplineKnots, CurrentKnotsReadSplknots) {
    // A `value` of nullopt means that the variable is removed from the header, not that it is
    // stored empty.
    struct Case {
        std::optional<HVal> value;
        KnotParam knots;
    };
    // Only 0, 1 and 2 name a setting. Integers outside that range, text that is not an integer and
    // a point all fall back to Chord, the same result as 0.
    const std::vector<Case> cases = {
        {std::nullopt, KnotParam::Chord},
        {HVal::Int{0}, KnotParam::Chord},
        {HVal::Int{1}, KnotParam::SqrtChord},
        {HVal::Int{2}, KnotParam::Uniform},
        {HVal::Int{3}, KnotParam::Chord},
        {HVal::Int{-1}, KnotParam::Chord},
        {HVal::Real{1.6}, KnotParam::Uniform}, // rounded to 2
        {HVal::Str{" 1 "}, KnotParam::SqrtChord},
        {HVal::Str{"uniform"}, KnotParam::Chord}, // not an integer
        {HVal::Point{{1, 2, 0}}, KnotParam::Chord},
    };
    // Each case gets a new harness, so a value stored by one case cannot reach the next.
    for (const Case& c : cases) {
        Harness h;
        zendral_model::Drawing& d = **h.session().doc_mut();
        // Removed first so that the nullopt case really runs without the variable, even if a new
        // drawing comes with one.
        d.header.remove("SPLKNOTS");
        if (c.value) d.header.set("SPLKNOTS", *c.value);
        EXPECT_EQ(so::current_knots(h.session()), c.knots)
            << (c.value ? zendral_model::to_json_value(*c.value).dump() : "missing");
    }
    // A session without any document has no header to read and gets the fallback too.
    EXPECT_EQ(so::current_knots(Session::empty()), KnotParam::Chord);
}

// --- JSON fit options ---

TEST(SplineJsonOptions, EachKeyAndItsErrors) {
    const std::string knots_error =
        "invalid parameters for `spline`: `knots` must be \"chord\", \"sqrt\" or \"uniform\"";
    // `error` is compared only when `fit` is empty; in the other cases it stays an empty string.
    struct Case {
        json args;
        std::optional<FitOptions> fit; // none: fails with `error`
        std::string error;
    };
    // The defaults stand for an option the arguments do not give: tolerance 0 and no tangents. A
    // case therefore spells out only what its own key changes.
    const auto opts = [](KnotParam k, double tol = 0.0, std::optional<Vec2> st = std::nullopt,
                         std::optional<Vec2> et = std::nullopt) {
        FitOptions f;
        f.knots = k;
        f.tolerance = tol;
        f.start_tangent = st;
        f.end_tangent = et;
        return f;
    };
    // Names are matched after trimming and without regard to case, and abbreviations count.
    // Numbers must be JSON integers: 1 means square root, while 1.0 is refused. A tolerance given
    // as the string "5" is not an error; it leaves the tolerance at 0. Tangents may be an array or
    // an "x,y" string and come back with length 1: [3, 4] has length 5 and gives (0.6, 0.8).
    const std::vector<Case> cases = {
        // Absent or null knots: the drawing's SPLKNOTS (set to 2 below).
        {json::object(), opts(KnotParam::Uniform), ""},
        {{{"knots", nullptr}}, opts(KnotParam::Uniform), ""},
        {json::array(), opts(KnotParam::Uniform), ""},
        {{{"knots", "sqrt"}}, opts(KnotParam::SqrtChord), ""},
        {{{"knots", " Square Root "}}, opts(KnotParam::SqrtChord), ""},
        {{{"knots", "c"}}, opts(KnotParam::Chord), ""},
        {{{"knots", 1}}, opts(KnotParam::SqrtChord), ""},
        {{{"knots", 0}}, opts(KnotParam::Chord), ""},
        {{{"knots", 1.0}}, std::nullopt, knots_error},
        {{{"knots", 3}}, std::nullopt, knots_error},
        {{{"knots", -1}}, std::nullopt, knots_error},
        {{{"knots", "spline"}}, std::nullopt, knots_error},
        {{{"knots", true}}, std::nullopt, knots_error},
        {{{"tolerance", 0.25}}, opts(KnotParam::Uniform, 0.25), ""},
        {{{"tolerance", 2}}, opts(KnotParam::Uniform, 2.0), ""},
        {{{"tolerance", -0.0}}, opts(KnotParam::Uniform, 0.0), ""},
        {{{"tolerance", "5"}}, opts(KnotParam::Uniform), ""},
        {{{"tolerance", -0.5}},
         std::nullopt,
         "invalid parameters for `spline`: `tolerance` must be zero or positive"},
        {{{"startTangent", {3, 4}}}, opts(KnotParam::Uniform, 0, Vec2{0.6, 0.8}), ""},
        {{{"endTangent", "0,-2"}}, opts(KnotParam::Uniform, 0, std::nullopt, Vec2{0, -1}), ""},
        {{{"startTangent", nullptr}, {"endTangent", {1, 0}}},
         opts(KnotParam::Uniform, 0, std::nullopt, Vec2{1, 0}),
         ""},
        // Longer than 1e-12 but not than 1e-9: kept as the zero vector.
        {{{"startTangent", {1e-10, 0}}}, opts(KnotParam::Uniform, 0, Vec2{0, 0}), ""},
        {{{"startTangent", {0, 0}}},
         std::nullopt,
         "invalid parameters for `spline`: `startTangent` must be a non-zero direction [dx, dy]"},
        {{{"startTangent", "east"}},
         std::nullopt,
         "invalid parameters for `spline`: `startTangent` must be a non-zero direction [dx, dy]"},
        {{{"endTangent", 5}},
         std::nullopt,
         "invalid parameters for `spline`: `endTangent` must be a non-zero direction [dx, dy]"},
    };
    Harness h;
    // Uniform differs from the Chord fallback, so the cases without `knots` can pass only if the
    // setting is read from the drawing.
    set_knots(h, HVal::Int{2});
    for (const Case& c : cases) {
        auto r = so::json_options(h.session(), c.args);
        // A refused case has no options to compare, so the loop goes on after checking the text.
        if (!c.fit) {
            ASSERT_FALSE(r.ok()) << c.args.dump();
            EXPECT_EQ(r.error().text(), c.error) << c.args.dump();
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.args.dump() << ": " << r.error().text();
        EXPECT_EQ(r->knots, c.fit->knots) << c.args.dump();
        EXPECT_EQ(r->tolerance, c.fit->tolerance) << c.args.dump();
        // -0.0 compares equal to 0.0, so the check above would let a negative zero through; the
        // sign bit has to be looked at separately.
        EXPECT_FALSE(std::signbit(r->tolerance)) << c.args.dump();
        // Presence is compared before the values, so the dereferences below never meet an empty
        // optional.
        ASSERT_EQ(r->start_tangent.has_value(), c.fit->start_tangent.has_value()) << c.args.dump();
        if (c.fit->start_tangent) {
            // Scaling to unit length involves a square root and a division, so the components get
            // a tiny margin, unlike the tolerance, which must match exactly.
            EXPECT_NEAR(r->start_tangent->x, c.fit->start_tangent->x, 1e-15) << c.args.dump();
            EXPECT_NEAR(r->start_tangent->y, c.fit->start_tangent->y, 1e-15) << c.args.dump();
        }
        ASSERT_EQ(r->end_tangent.has_value(), c.fit->end_tangent.has_value()) << c.args.dump();
        if (c.fit->end_tangent) {
            EXPECT_NEAR(r->end_tangent->x, c.fit->end_tangent->x, 1e-15) << c.args.dump();
            EXPECT_NEAR(r->end_tangent->y, c.fit->end_tangent->y, 1e-15) << c.args.dump();
        }
    }
}

// --- Polyline geometry to spline ---

TEST(SplineConversion, PolylineSplineTakesTheVerticesOrGivesTheReason) {
    // For a refused case only `reason` is compared; `fit` and `closed` are not read.
    struct Case {
        std::string what;
        EntityKind kind;
        std::vector<Vec2> fit; // the points the spline is fitted through
        bool closed = false;
        std::string reason; // empty: converts
    };
    std::vector<Vec2> many;
    // The y value alternates between 0 and 1 and x grows by 1, so no vertex repeats its neighbour.
    // The refusal therefore comes from the count itself and not from what dropping repeats leaves.
    for (int i = 0; i < 20001; ++i) many.push_back({static_cast<double>(i), (i % 2) * 1.0});
    // Repeats are dropped before counting. The closed outline (0,0), (4,0), (0,0) loses its last
    // point and keeps two, enough for an open spline but not for a closed one. With a single
    // distinct point left, the general count message comes instead, even for a closed polyline. A
    // bulge on the last vertex of an open polyline is refused too, although no segment starts
    // there.
    const std::vector<Case> cases = {
        {"open", lwpoly({{0, 0}, {5, 5}, {10, 0}}), {{0, 0}, {5, 5}, {10, 0}}, false, ""},
        {"repeats dropped",
         lwpoly({{0, 0}, {0, 0}, {5, 5}, {5, 5 + 1e-13}, {10, 0}}),
         {{0, 0}, {5, 5}, {10, 0}},
         false,
         ""},
        {"closed with its first point repeated at the end",
         lwpoly({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, true),
         {{0, 0}, {10, 0}, {10, 10}},
         true,
         ""},
        {"closed square",
         lwpoly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true),
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         true,
         ""},
        {"bulge within 1e-12 is straight",
         lwpoly({{0, 0}, {5, 5}, {10, 0}}, false, {1e-13, -1e-12}),
         {{0, 0}, {5, 5}, {10, 0}},
         false,
         ""},
        {"flat 3D polyline",
         poly3d({{0, 0, 5}, {5, 5, 5}, {10, 0, 5}}),
         {{0, 0}, {5, 5}, {10, 0}},
         false,
         ""},
        {"arc segment",
         lwpoly({{0, 0}, {5, 5}, {10, 0}}, false, {0, 0.5}),
         {},
         false,
         "it has arc segments"},
        {"arc on the last vertex",
         lwpoly({{0, 0}, {5, 5}}, false, {0, 1}),
         {},
         false,
         "it has arc segments"},
        {"not flat", poly3d({{0, 0, 0}, {5, 5, 0}, {10, 0, 1e-8}}), {}, false, "it is not planar"},
        {"circle", fx::circle(0, 0, 1), {}, false, "it is not a polyline"},
        {"one distinct vertex",
         lwpoly({{1, 1}, {1, 1}}),
         {},
         false,
         "it has too few or too many vertices"},
        {"no vertex", lwpoly({}), {}, false, "it has too few or too many vertices"},
        {"empty 3D polyline", poly3d({}), {}, false, "it has too few or too many vertices"},
        {"too many", lwpoly(many), {}, false, "it has too few or too many vertices"},
        {"closed, two distinct",
         lwpoly({{0, 0}, {4, 0}, {0, 0}}, true),
         {},
         true,
         "it has too few vertices to close"},
        {"closed, one distinct",
         lwpoly({{0, 0}, {0, 0}}, true),
         {},
         true,
         "it has too few or too many vertices"},
    };
    // Knots and a start tangent that differ from the defaults show that the caller's options reach
    // the new spline.
    FitOptions fit;
    fit.knots = KnotParam::SqrtChord;
    fit.start_tangent = Vec2{0, 1};
    for (const Case& c : cases) {
        // The result holds either the spline or the reason as text, so each branch below first
        // asserts which one it is.
        auto made = so::polyline_spline(c.kind, fit);
        if (!c.reason.empty()) {
            ASSERT_TRUE(std::holds_alternative<std::string>(made)) << c.what;
            EXPECT_EQ(std::get<std::string>(made), c.reason) << c.what;
            continue;
        }
        // The streamed message is evaluated only when the check fails. That is when the variant
        // holds the text, so std::get does not throw for a spline.
        ASSERT_TRUE(std::holds_alternative<Spline>(made))
            << c.what << ": " << std::get<std::string>(made);
        const Spline& s = std::get<Spline>(made);
        EXPECT_EQ(s, Spline::fit_with(c.fit, c.closed, fit)) << c.what;
        // The spline must remember the cleaned list of points, not the polyline's raw vertices
        // with their repeats.
        EXPECT_EQ(s.fit, c.fit) << c.what;
        EXPECT_EQ(s.closed, c.closed) << c.what;
        EXPECT_EQ(s.fit_opts.knots, KnotParam::SqrtChord) << c.what;
        EXPECT_TRUE(s.is_valid()) << c.what;
    }
}

// --- The JSON conversion ---

struct Converted : ::testing::Test {
    // The harness must stay declared above `s`: members are initialised in order of declaration,
    // and the reference is taken from it.
    Harness h;
    Session& s = h.session();
    // The polyline stands between two lines, so a conversion that removed it and appended a new
    // object at the end would show up as a changed order.
    Handle before, pl, after;

    void SetUp() override {
        before = fx::add(s, fx::line(0, 0, 1, 1));
        pl = fx::add(s, lwpoly({{0, 0}, {5, 5}, {10, 0}}));
        after = fx::add(s, fx::line(2, 2, 3, 3));
        // A colour of its own gives the polyline a property that would be lost if the spline were
        // made with default ones.
        ASSERT_TRUE((*s.doc_mut())->modify_entity(pl, [](zendral_model::Entity& e) {
            e.common.layer = "0";
            e.common.color = zendral_color::Color::Index{3};
        }));
    }
};

TEST_F(Converted, ObjectByHandleKeepsHandlePropertiesAndPlace) {
    // Copied before the first conversion, so that it still holds the polyline's properties when
    // the spline is compared with it.
    const zendral_model::Common common = (**s.docs[s.current].drawing->entity(pl)).common;
    // The same handle is written as a hex string, as one with spaces and a plus sign, and as a
    // number. Each pass has to undo its conversion, because the next one needs a polyline under
    // this handle again.
    for (const json& object : {json(pl.hex()), json(" +" + pl.hex() + " "), json(pl.value)}) {
        auto r = s.execute("spline", {{"object", object}, {"knots", "uniform"}});
        ASSERT_TRUE(r.ok()) << object.dump() << ": " << r.error().text();
        EXPECT_EQ(r->get(), (json{{"handles", {pl.hex()}}})) << object.dump();
        const auto model = fx::model(s);
        ASSERT_EQ(model.size(), 3u);
        EXPECT_EQ(model[0].handle, before);
        EXPECT_EQ(model[1].handle, pl);
        EXPECT_EQ(model[2].handle, after);
        EXPECT_EQ(model[1].common, common);
        FitOptions fit;
        fit.knots = KnotParam::Uniform;
        const Spline* sp = spline_of(s, pl);
        ASSERT_NE(sp, nullptr);
        EXPECT_EQ(*sp, Spline::fit_with({{0, 0}, {5, 5}, {10, 0}}, false, fit));
        // One undo step puts the polyline back.
        auto undone = s.undo();
        ASSERT_TRUE(undone.ok());
        // Undo returns the name of the step it took back.
        EXPECT_EQ(*undone, std::optional<std::string>("Spline"));
        EXPECT_NE((**s.docs[s.current].drawing->entity(pl)).kind.get<zendral_model::LwPolyline>(),
                  nullptr);
    }
}

TEST_F(Converted, ObjectTrueTakesHandlesOrTheSelection) {
    // A 3D polyline level at z = 1 is flat and can be converted, even though it does not lie at z
    // = 0.
    const Handle p3 = fx::add(s, poly3d({{0, 0, 1}, {1, 2, 1}, {3, 1, 1}}));
    // The handles are in the reverse of drawing order and mix text with a number; the reply must
    // list them in the order given.
    auto r = s.execute("spline", {{"object", true}, {"handles", {p3.hex(), pl.value}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get(), (json{{"handles", {p3.hex(), pl.hex()}}}));
    EXPECT_NE(spline_of(s, p3), nullptr);
    EXPECT_NE(spline_of(s, pl), nullptr);

    // A single undo takes back both conversions, so the second half starts with two polylines
    // again.
    ASSERT_TRUE(s.undo().ok());
    s.set_selection({pl});
    r = s.execute("spline", {{"object", true}, {"tolerance", 0.5}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get(), (json{{"handles", {pl.hex()}}}));
    ASSERT_NE(spline_of(s, pl), nullptr);
    EXPECT_EQ(spline_of(s, pl)->fit_opts.tolerance, 0.5);
    // With no `handles` the selection decides, so the unselected polyline stays as it is.
    EXPECT_EQ(spline_of(s, p3), nullptr);
}

TEST_F(Converted, RefusedRunsChangeNothing) {
    const std::string bad = "invalid parameters for `spline`: ";
    const Handle arc = fx::add(s, lwpoly({{0, 0}, {5, 5}, {10, 0}}, false, {0.3}));
    const Handle locked = fx::add(s, lwpoly({{0, 0}, {1, 5}, {9, 0}}));
    lock(h, locked);
    struct Case {
        json args;
        std::string error;
    };
    // Text that is not a handle, such as "xyz", is an invalid parameter, whereas the well-formed
    // "ABCDEF" gets as far as the lookup and fails there. The case with `object` true and nothing
    // else relies on the selection being empty.
    const std::vector<Case> cases = {
        {{{"object", false}}, bad + "`object` must be a handle or true"},
        {{{"object", nullptr}}, bad + "`object` must be a handle or true"},
        {{{"object", 2.5}}, bad + "`object` must be a handle or true"},
        {{{"object", -3}}, bad + "`object` must be a handle or true"},
        {{{"object", "xyz"}}, bad + "`object` must be a handle or true"},
        {{{"object", true}},
         bad + "no polyline to convert: give `object` a handle or select polylines"},
        {{{"object", true}, {"handles", json::array()}},
         bad + "no polyline to convert: give `object` a handle or select polylines"},
        {{{"object", true}, {"handles", "1A"}},
         "`handles` must be an array of object handles, got \"1A\""},
        {{{"object", pl.hex()}, {"knots", "spiral"}},
         bad + "`knots` must be \"chord\", \"sqrt\" or \"uniform\""},
        {{{"object", pl.hex()}, {"tolerance", -1}}, bad + "`tolerance` must be zero or positive"},
        {{{"object", "ABCDEF"}}, "no such object"},
        {{{"object", before.hex()}},
         "Object " + before.hex() + " not converted: it is not a polyline."},
        // The first polyline is converted before the second fails: the run
        // is taken back whole.
        {{{"object", true}, {"handles", {pl.hex(), arc.hex()}}},
         "Object " + arc.hex() + " not converted: it has arc segments."},
        {{{"object", true}, {"handles", {pl.hex(), locked.hex()}}},
         "The object is on a locked layer."},
    };
    // Kept from before the first run. After each refusal the session must still hold this same
    // drawing, which also covers runs that had already converted something.
    const zendral_engine::DrawingPtr start = s.docs[s.current].drawing;
    for (const Case& c : cases) {
        // The cases share one session, so each of them starts from whatever the refused runs
        // before it left behind.
        auto r = s.execute("spline", c.args);
        ASSERT_FALSE(r.ok()) << c.args.dump();
        EXPECT_EQ(r.error().text(), c.error) << c.args.dump();
        EXPECT_EQ(s.docs[s.current].drawing, start) << c.args.dump();
    }
}

// --- Typed sub-questions ---

struct Typed : fx::Script {
    // Refers to the harness of the base class, which is constructed before the members of this
    // struct.
    Session& s = h.session();

    Typed() { h.echoed(); }
    // For input that is not a typed line, such as a selection or a keyword sent directly.
    void input(Input in) {
        ASSERT_TRUE(s.input(std::move(in)).ok());
        collect();
    }
    // Gives nullptr unless the model holds exactly one object and that object is a spline, so a
    // stray extra object also fails the test.
    const Spline* only_spline() const {
        const auto model = fx::model(s);
        if (model.size() != 1) return nullptr;
        // Looked up again in the drawing because `model` is local and ends with this function; the
        // returned pointer has to lead into an entity the drawing keeps.
        const zendral_model::EntityPtr* e = s.docs[s.current].drawing->entity(model[0].handle);
        return (*e)->kind.get<Spline>();
    }
};

TEST(SplineTypedOptions, KnotsAnswersWriteSplknots) {
    struct Case {
        std::vector<std::string> lines;
        std::int64_t stored;
        std::string echo; // the settings line of the next run
    };
    const std::vector<Case> cases = {
        {{"spline", "k", "s"}, 1, "Current settings: Method=Fit   Knots=Square root"},
        {{"spline", "k", "sqrt"}, 1, "Current settings: Method=Fit   Knots=Square root"},
        {{"spline", "k", "1"}, 1, "Current settings: Method=Fit   Knots=Square root"},
        {{"spline", "K", "U"}, 2, "Current settings: Method=Fit   Knots=Uniform"},
        {{"spline", "k", "centripetal"}, 1, "Current settings: Method=Fit   Knots=Square root"},
        {{"spline", "k", "c"}, 0, "Current settings: Method=Fit   Knots=Chord"},
        // Enter confirms the current value, which is written again.
        {{"spline", "k", "<enter>"}, 0, "Current settings: Method=Fit   Knots=Chord"},
    };
    for (const Case& c : cases) {
        Typed t;
        (*t.s.doc_mut())->header.remove("SPLKNOTS");
        t.type(c.lines);
        // Read while the command is still running: the answer is stored at once, not when the
        // spline is finished.
        EXPECT_EQ(splknots(t.s), c.stored) << c.lines.back();
        EXPECT_EQ(t.h.prompt(), "SPLINE Specify first point or [Method/Knots/Object]:");
        // Cancelling the command must not take the stored knots back; the settings line of the
        // next run proves it.
        t.h.escape();
        // The first run, started without SPLKNOTS, may already have printed the Chord line.
        // Without clearing, the cases that expect Chord could match that old line.
        t.echoes.clear();
        t.type({"spline"});
        EXPECT_TRUE(t.echoed(c.echo)) << c.lines.back();
    }
}

TEST(SplineTypedOptions, KnotsTheFitUses) {
    Typed t;
    // Uniform is not the fallback, so the comparison fails if the typed command ignores the
    // header.
    set_knots(t.h, HVal::Int{2});
    t.type({"spline", "0,0", "3,4", "10,0", "<enter>"});
    FitOptions fit;
    fit.knots = KnotParam::Uniform;
    ASSERT_NE(t.only_spline(), nullptr);
    EXPECT_EQ(*t.only_spline(), Spline::fit_with({{0, 0}, {3, 4}, {10, 0}}, false, fit));
}

TEST(SplineTypedOptions, PromptsOfTheQuestions) {
    struct Case {
        std::vector<std::string> lines;
        std::string prompt;
        std::optional<Vec2> base;
    };
    // `base` is the fit point a tangent is measured from. With one point given, `t` asks for the
    // start tangent at that point; with two, it asks for the end tangent at the latest one. The
    // other questions have no base.
    const std::vector<Case> cases = {
        {{"spline", "k"},
         "SPLINE Enter knot parameterization or [Chord/Square root/Uniform] <Chord>:",
         {}},
        {{"spline", "k", "u", "k"},
         "SPLINE Enter knot parameterization or [Chord/Square root/Uniform] <Uniform>:",
         {}},
        {{"spline", "1,2", "t"}, "SPLINE Specify start tangent:", Vec2{1, 2}},
        {{"spline", "1,2", "3,4", "t"}, "SPLINE Specify end tangent:", Vec2{3, 4}},
        {{"spline", "1,2", "l"}, "SPLINE Specify a fit tolerance <0.0000>:", {}},
        {{"spline", "1,2", "l", "0.5", "l"}, "SPLINE Specify a fit tolerance <0.5000>:", {}},
        {{"spline", "o"}, "SPLINE Select spline-fit polylines to convert:", {}},
        {{"spline", "o", "r"}, "SPLINE Remove objects:", {}},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt);
        EXPECT_EQ(t.s.current_prompt()->base, c.base) << c.prompt;
    }
}

TEST(SplineTypedOptions, RefusedAnswersAskAgain) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
        std::string prompt;
    };
    // A tangent point equal to the fit point gives no direction, so it is refused: at the start
    // against 1,2 and at the end against 5,5.
    const std::vector<Case> cases = {
        {{"spline", "k", "spiral"},
         "Invalid option keyword.",
         "SPLINE Enter knot parameterization or [Chord/Square root/Uniform] <Chord>:"},
        {{"spline", "1,2", "t", "1,2"},
         "The tangent point must differ from the fit point.",
         "SPLINE Specify start tangent:"},
        {{"spline", "1,2", "t", "north"},
         "Requires a point or an angle.",
         "SPLINE Specify start tangent:"},
        {{"spline", "1,2", "5,5", "t", "5,5"},
         "The tangent point must differ from the fit point.",
         "SPLINE Specify end tangent:"},
        {{"spline", "1,2", "l", "-0.5"},
         "Requires a non-negative number.",
         "SPLINE Specify a fit tolerance <0.0000>:"},
        {{"spline", "1,2", "l", "abc"},
         "Requires a non-negative number.",
         "SPLINE Specify a fit tolerance <0.0000>:"},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        EXPECT_TRUE(t.echoed(c.message)) << c.message;
        EXPECT_EQ(t.h.prompt(), c.prompt) << c.message;
        // A refused answer must neither end the command nor leave a partly drawn spline behind.
        EXPECT_TRUE(fx::model(t.s).empty());
    }
}

TEST(SplineTypedOptions, TangentsAndToleranceReachTheSpline) {
    struct Case {
        std::vector<std::string> lines;
        std::optional<Vec2> start, end;
        double tolerance = 0.0;
    };
    // Both components of a unit vector at 45°, about 0.7071. The point 12,2 seen from the fit
    // point 10,0 is the offset (2, 2), which scales to (r, r).
    const double r = std::sqrt(0.5);
    const std::vector<Case> cases = {
        // A point gives the direction from the fit point; the end tangent
        // answered completes the spline at once.
        {{"spline", "0,0", "t", "0,5", "10,0", "t", "12,2"}, Vec2{0, 1}, Vec2{r, r}},
        // A typed angle is a direction under the drawing's angle settings.
        {{"spline", "0,0", "t", "90", "10,0", "t", "-45"}, Vec2{0, 1}, Vec2{r, -r}},
        // Enter removes the start tangent again; at the end it completes.
        {{"spline", "0,0", "t", "90", "t", "<enter>", "10,0", "5,5", "t", "<enter>"}, {}, {}},
        {{"spline", "0,0", "l", "-0", "4,4", "l", "0.25", "10,0", "<enter>"}, {}, {}, 0.25},
        // Enter keeps the tolerance.
        {{"spline", "0,0", "l", "2", "4,4", "l", "<enter>", "10,0", "<enter>"}, {}, {}, 2.0},
    };
    for (const Case& c : cases) {
        Typed t;
        t.type(c.lines);
        const Spline* sp = t.only_spline();
        // The number of typed lines is the only label a case has in a failure message.
        ASSERT_NE(sp, nullptr) << c.lines.size();
        EXPECT_EQ(t.h.prompt(), "Command:");
        // Two absent tangents count as equal, and an absent one never equals a present one. The
        // margin is needed because angles pass through sine and cosine.
        const auto near = [](const std::optional<Vec2>& got, const std::optional<Vec2>& want) {
            if (got.has_value() != want.has_value()) return false;
            return !want || got->dist(*want) < 1e-12;
        };
        EXPECT_TRUE(near(sp->fit_opts.start_tangent, c.start)) << c.lines.size();
        EXPECT_TRUE(near(sp->fit_opts.end_tangent, c.end)) << c.lines.size();
        EXPECT_EQ(sp->fit_opts.tolerance, c.tolerance) << c.lines.size();
        EXPECT_FALSE(std::signbit(sp->fit_opts.tolerance));
        // Fitting again from the points and options the spline itself stores must give the same
        // spline, so the stored options are the ones the curve was made with.
        EXPECT_EQ(*sp, Spline::fit_with(sp->fit, false, sp->fit_opts));
    }
}

TEST(SplineTypedOptions, StartTangentWithoutPointsIsMeasuredFromTheOrigin) {
    // The option is offered only after the first point; a program may send it
    // earlier.
    Typed t;
    t.type({"spline"});
    t.input(Input{Input::Keyword{"start Tangency"}});
    ASSERT_EQ(t.h.prompt(), "SPLINE Specify start tangent:");
    // There is no fit point yet, so the prompt offers no base point.
    EXPECT_EQ(t.s.current_prompt()->base, std::nullopt);
    // Without a fit point the origin takes its place, so 0,0 has no direction and is refused like
    // a tangent point that falls on the fit point.
    t.type({"0,0"});
    EXPECT_TRUE(t.echoed("The tangent point must differ from the fit point."));
    // Seen from the origin, 0,-3 has length 3 and gives the direction (0, -1). The points that
    // follow are ordinary fit points and do not change it.
    t.type({"0,-3", "1,1", "4,0", "<enter>"});
    const Spline* sp = t.only_spline();
    ASSERT_NE(sp, nullptr);
    ASSERT_TRUE(sp->fit_opts.start_tangent.has_value());
    EXPECT_EQ(*sp->fit_opts.start_tangent, (Vec2{0, -1}));
}

TEST(SplineTypedOptions, ObjectConvertsTheSelectedPolylines) {
    // One object for each outcome: two that convert, one refused for its arc, one on a locked
    // layer, and a line that is taken out of the set again.
    Typed t;
    const Handle a = fx::add(t.s, lwpoly({{0, 0}, {5, 5}, {10, 0}}));
    const Handle arc = fx::add(t.s, lwpoly({{0, 0}, {5, 5}, {10, 0}}, false, {0.5}));
    const Handle locked = fx::add(t.s, lwpoly({{0, 1}, {5, 6}, {10, 1}}));
    const Handle b = fx::add(t.s, poly3d({{0, 0, 2}, {1, 3, 2}, {2, 0, 2}, {3, 3, 2}}, true));
    const Handle line = fx::add(t.s, fx::line(0, 0, 1, 0));
    lock(t.h, locked);
    // Kept for the comparison after the undo, since the command below changes the setting as well.
    const std::optional<std::int64_t> knots_before = splknots(t.s);
    t.type({"spline", "k", "u", "o"});
    t.input(Input{Input::Selection{{a, arc, locked, line}}});
    EXPECT_TRUE(t.echoed("4 found, 4 total"));
    // `r` switches to removing objects and `a` back to adding, so the set that Enter confirms is
    // a, arc, locked and b.
    t.type({"r"});
    t.input(Input{Input::Selection{{line}}});
    t.type({"a"});
    t.input(Input{Input::Selection{{b}}});
    EXPECT_EQ(t.h.prompt(), "SPLINE Select spline-fit polylines to convert:");
    t.type({"<enter>"});

    // Unlike the JSON call, which is taken back whole at the first failure, the typed command
    // reports what it cannot convert and still converts the rest: 2 of the 4 objects here.
    EXPECT_TRUE(t.echoed("Object not converted: it has arc segments."));
    EXPECT_TRUE(t.echoed("1 object was on a locked layer."));
    EXPECT_TRUE(t.echoed("2 object(s) converted to splines"));
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(t.s.selection().empty());
    FitOptions fit;
    fit.knots = KnotParam::Uniform;
    ASSERT_NE(spline_of(t.s, a), nullptr);
    EXPECT_EQ(*spline_of(t.s, a), Spline::fit_with({{0, 0}, {5, 5}, {10, 0}}, false, fit));
    ASSERT_NE(spline_of(t.s, b), nullptr);
    // The common height of 2 is dropped, while the closed flag is carried over to the spline.
    EXPECT_EQ(*spline_of(t.s, b), Spline::fit_with({{0, 0}, {1, 3}, {2, 0}, {3, 3}}, true, fit));
    EXPECT_EQ(spline_of(t.s, arc), nullptr);
    EXPECT_EQ(spline_of(t.s, locked), nullptr);
    // The line was added fifth, so index 4 also shows that the conversions kept the order of the
    // model.
    EXPECT_NE(fx::model(t.s)[4].kind.get<zendral_model::Line>(), nullptr);

    // The knots and the conversions are one undo step.
    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Spline"));
    EXPECT_EQ(spline_of(t.s, a), nullptr);
    // The knots were changed inside the same command, so the one undo has to restore them together
    // with the polylines.
    EXPECT_EQ(splknots(t.s), knots_before);
}

TEST(SplineTypedOptions, KnotsWithoutADrawing) {
    Session none = Session::empty();
    // Calls the question directly, without a running command. The optional is dereferenced
    // unchecked because "Knots" is a keyword it knows.
    so::SplineAsk ask = *so::SplineAsk::from_keyword("Knots");
    FitOptions fit;
    auto r = ask.input(none, Input{Input::Keyword{"Uniform"}}, fit, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no active document");
    // The answer itself was taken before the drawing was needed.
    EXPECT_EQ(fit.knots, KnotParam::Uniform);
    // The keyword must match exactly: lower case is not accepted here, and "Close" does not open
    // one of these questions.
    EXPECT_FALSE(so::SplineAsk::from_keyword("knots").has_value());
    EXPECT_FALSE(so::SplineAsk::from_keyword("Close").has_value());
}

TEST(SplineTypedOptions, ObjectWithNothingSelectedEndsTheCommand) {
    Typed t;
    t.type({"spline", "o", "<enter>"});
    EXPECT_EQ(t.h.prompt(), "Command:");
    // With an empty set the command ends without a summary line. The second half differs: an
    // object was selected but refused, so the summary appears with a count of 0.
    EXPECT_FALSE(t.echoed("0 object(s) converted to splines"));
    Typed u;
    const Handle line = fx::add(u.s, fx::line(0, 0, 1, 0));
    u.type({"spline", "o"});
    u.input(Input{Input::Selection{{line}}});
    u.type({"<enter>"});
    EXPECT_TRUE(u.echoed("Object not converted: it is not a polyline."));
    EXPECT_TRUE(u.echoed("0 object(s) converted to splines"));
    EXPECT_EQ(u.h.prompt(), "Command:");
}

} // namespace
} // namespace spline_opts_tests
