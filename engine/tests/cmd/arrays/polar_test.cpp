// ARRAYPOLAR: the JSON runner's readings, defaults and limit, associative
// arrays and plain copies placed around the centre, the typed dialogue step
// by step with its refusals, the preview, and the arrays saved, read back
// with their parameters and audited.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../dxf_round_trip.hpp"
#include "../../fillet_offset_fixture.hpp"
#include "cmd/arrays/polar.hpp"
#include "zendral_model/array.hpp"

namespace {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_engine::Input;
using zendral_model::ArrayParams;
using zendral_model::PolarArray;

constexpr double kPolarTestPi = std::numbers::pi;

// The rectangle 10 wide and 4 high centred on (20, 0).
EntityKind polar_box() {
    // The corners run counter-clockwise from the lower left, so vertices[0] is (15, -2) and the
    // first side is the 10 wide one. The preview tests compute expected positions from that vertex
    // and tell box copies from other shapes by that side, so the order and the size matter beyond
    // this function.
    zendral_model::LwPolyline pl;
    for (Vec2 p : {Vec2{15, -2}, Vec2{25, -2}, Vec2{25, 2}, Vec2{15, 2}})
        pl.vertices.push_back(zendral_geom::PolyVertex::make(p));
    pl.closed = true;
    return EntityKind{pl};
}

// Runs the command through its JSON form on a drawing of its own and gives access to what came
// out. The typed tests build on it too.
struct PolarSheet : Sheet {
    json run(const json& args) {
        // A refusal becomes an object with the single key `error`, so a test can compare a whole
        // answer with one JSON value whether the run succeeded or not.
        auto r = s.execute("arraypolar", args);
        if (!r.ok()) return json{{"error", error_text(r)}};
        return r->get();
    }
    // The parameters behind the one array reference of model space.
    std::optional<ArrayParams> params_of(const json& result) {
        // `at` throws when the result has no handle, as with plain copies or an error, so callers
        // check for `handle` first. A handle that does not parse or names no entity gives an empty
        // optional.
        const auto h = Handle::parse_hex(result.at("handle").get<std::string>());
        const zendral_model::Entity* e = h ? get(*h) : nullptr;
        return e ? drawing().array_params(*e) : std::nullopt;
    }
    // The lines of model space other than `except`, as (start, end).
    std::vector<std::pair<Vec2, Vec2>> lines_but(Handle except) {
        // The lines keep the order in which they stand in model space. The test of plain copies
        // compares by index and so also pins the order in which copies are made.
        std::vector<std::pair<Vec2, Vec2>> out;
        for (const zendral_model::EntityPtr& e : drawing().model)
            if (e->handle != except)
                if (const auto* l = e->kind.get<zendral_model::Line>())
                    out.push_back({l->a.xy(), l->b.xy()});
        return out;
    }
};

TEST(ArrayPolarRun, PlainCopiesTurnAroundTheCentre) {
    // A radial stub from (10, 0) to (12, 0) about the origin; each case the
    // expected copies (start, end) in order.
    const double h = std::sqrt(0.5);
    struct Case {
        const char* what;
        json args;
        std::vector<std::pair<Vec2, Vec2>> copies;
    };
    // A full turn divides by the number of items, since the last must not fall on the first: 360 /
    // 4 gives 90° steps. A smaller fill has an item at both ends and divides by the gaps: 180 over
    // three items is 180 / 2 = 90°, and 90 over four items is 30°. With two rings the first is
    // completed before the second, whose own first item at (15, 0) is a copy as well.
    const Case cases[] = {
        {"a full turn of four",
         {{"count", 4}},
         {{{0, 10}, {0, 12}}, {{-10, 0}, {-12, 0}}, {{0, -10}, {0, -12}}}},
        {"a full turn clockwise",
         {{"count", 4}, {"angle", -360}},
         {{{0, -10}, {0, -12}}, {{-10, 0}, {-12, 0}}, {{0, 10}, {0, 12}}}},
        {"half a turn of three ends on the far side",
         {{"count", 3}, {"angle", 180}},
         {{{0, 10}, {0, 12}}, {{-10, 0}, {-12, 0}}}},
        {"a quarter turn of two, clockwise",
         {{"count", 2}, {"angle", -90}},
         {{{0, -10}, {0, -12}}}},
        {"items not rotated keep their direction",
         {{"count", 4}, {"angle", 90}, {"rotate", false}, {"base", {10, 0}}},
         {{{10 * std::cos(kPolarTestPi / 6), 5}, {10 * std::cos(kPolarTestPi / 6) + 2, 5}},
          {{5, 10 * std::cos(kPolarTestPi / 6)}, {7, 10 * std::cos(kPolarTestPi / 6)}},
          {{0, 10}, {2, 10}}}},
        {"a second ring lies farther out on the same rays",
         {{"count", 2}, {"angle", 90}, {"rows", 2}, {"rowSpacing", 5}},
         {{{0, 10}, {0, 12}}, {{15, 0}, {17, 0}}, {{0, 15}, {0, 17}}}},
        {"an eighth turn between two",
         {{"count", 2}, {"angle", 45}},
         {{{10 * h, 10 * h}, {12 * h, 12 * h}}}},
        {"no items count as one", {{"count", 0}}, {}},
    };
    for (const Case& c : cases) {
        // Names the row of the table in every failure message below, which would otherwise show
        // only the index of a copy.
        SCOPED_TRACE(c.what);
        PolarSheet t;
        const Handle a = t.line({10, 0}, {12, 0});
        json args = c.args;
        // The arguments shared by all cases are added to a copy of the table's row, so a row holds
        // only what sets it apart.
        args["handles"] = {a.hex()};
        args["center"] = {0, 0};
        args["associative"] = false;
        // Turned copies do not depend on the base point; copies that keep
        // their direction are moved by where it goes.
        const json r = t.run(args);
        // `created` counts the copies without the source: four items report 3, and a count of 0,
        // taken as one item, reports 0.
        EXPECT_EQ(r, json({{"created", c.copies.size()}}));
        const auto made = t.lines_but(a);
        // Stops the case on a wrong number of lines, because the loop below indexes the expected
        // copies with the index of the made ones.
        ASSERT_EQ(made.size(), c.copies.size());
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_TRUE(near(made[i].first, c.copies[i].first)) << i;
            EXPECT_TRUE(near(made[i].second, c.copies[i].second)) << i;
        }
    }
}

TEST(ArrayPolarRun, AnAssociativeArrayKeepsItsParametersRelativeToTheBase) {
    PolarSheet t;
    const Handle box = t.add(polar_box());
    const json r = t.run({{"handles", {box.hex()}},
                          {"center", {0, 0}},
                          {"count", 8},
                          {"angle", 270},
                          {"rows", 2},
                          {"rowSpacing", 7.5},
                          {"rowElevation", 1.5},
                          {"levels", 3},
                          {"levelSpacing", 4}});
    ASSERT_TRUE(r.contains("handle")) << r.dump();
    EXPECT_EQ(r.at("associative"), true);
    // Eight items on two rings and three levels fill 48 places. The objects' own place is not
    // counted as created, which leaves 47.
    EXPECT_EQ(r.at("created"), 8 * 2 * 3 - 1);
    // The objects went into the array: one reference stands in model space,
    // at the base point (the box's centre).
    ASSERT_EQ(t.count(), 1u);
    // The handle in the answer belongs to the block reference that stands for the array, not to
    // the box that was passed in.
    const auto* ref = t.kind<zendral_model::Insert>(*Handle::parse_hex(r.at("handle").get<std::string>()));
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(near(ref->insert.xy(), {20, 0}));
    const std::optional<ArrayParams> p = t.params_of(r);
    ASSERT_TRUE(p);
    const auto* polar = std::get_if<PolarArray>(&p->kind);
    ASSERT_NE(polar, nullptr);
    // The centre is stored relative to the base point: (0, 0) less (20, 0) is (-20, 0). After it
    // come the items, the fill, whether they turn, and the rows with their spacing and elevation.
    // Levels and their spacing are held outside PolarArray, in the parameters common to the array,
    // and are checked separately.
    EXPECT_EQ(*polar, (PolarArray{{-20, 0}, 8, 270, true, 2, 7.5, 1.5}));
    EXPECT_EQ(p->levels, 3u);
    EXPECT_EQ(p->level_spacing, 4);
    EXPECT_TRUE(p->replaced.empty());
}

TEST(ArrayPolarRun, ReadingsAndDefaults) {
    struct Case {
        const char* what;
        json args;
        std::uint32_t items, rows, levels;
        double fill, row_spacing, level_spacing;
        bool rotate;
        Vec2 base; // where the reference stands
    };
    // The numbers follow the fields: items, rows, levels, fill, row spacing, level spacing. A
    // count that is fractional, negative or text falls back to the default of 6 and is neither
    // rounded nor parsed, so "7" still gives 6, while a row count of 0 gives one row. A base may
    // come as a pair or as text; anything unreadable leaves the box's centre. The literals -90 and
    // 5u are there to pass signed and unsigned JSON integers where doubles are wanted.
    const Case cases[] = {
        {"the defaults", json::object(), 6, 1, 1, 360, 1, 1, true, {20, 0}},
        {"a fractional count", {{"count", 6.5}}, 6, 1, 1, 360, 1, 1, true, {20, 0}},
        {"a negative count", {{"count", -3}}, 6, 1, 1, 360, 1, 1, true, {20, 0}},
        {"a text count", {{"count", "7"}, {"rows", 0}}, 6, 1, 1, 360, 1, 1, true, {20, 0}},
        {"level spacing follows the row spacing",
         {{"rows", 2}, {"rowSpacing", 3}, {"levels", 2}},
         6, 2, 2, 360, 3, 3, true, {20, 0}},
        {"numbers of every JSON form",
         {{"angle", -90}, {"rowSpacing", 2}, {"levelSpacing", 5u}, {"rotate", false}},
         6, 1, 1, -90, 2, 5, false, {20, 0}},
        {"a given base", {{"base", {1, 2}}}, 6, 1, 1, 360, 1, 1, true, {1, 2}},
        {"a base as text", {{"base", "3,4"}}, 6, 1, 1, 360, 1, 1, true, {3, 4}},
        {"an unreadable base is ignored", {{"base", 5}}, 6, 1, 1, 360, 1, 1, true, {20, 0}},
        {"an empty base is ignored", {{"base", json::array()}}, 6, 1, 1, 360, 1, 1, true, {20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sheet for each case, so that model space holds only this case's array and no
        // setting carries over.
        PolarSheet t;
        const Handle box = t.add(polar_box());
        json args = c.args;
        args["handles"] = {box.hex()};
        args["center"] = {0, 0};
        const json r = t.run(args);
        ASSERT_TRUE(r.contains("handle")) << r.dump();
        const std::optional<ArrayParams> p = t.params_of(r);
        ASSERT_TRUE(p);
        const auto& polar = std::get<PolarArray>(p->kind);
        EXPECT_EQ(polar.items, c.items);
        EXPECT_EQ(polar.rows, c.rows);
        EXPECT_EQ(p->levels, c.levels);
        EXPECT_EQ(polar.fill, c.fill);
        EXPECT_EQ(polar.row_spacing, c.row_spacing);
        EXPECT_EQ(p->level_spacing, c.level_spacing);
        EXPECT_EQ(polar.rotate, c.rotate);
        // For the base (1, 2) and the centre (0, 0) the stored centre is (-1, -2). Together with
        // the reference's position checked below, this puts the centre back at the origin whatever
        // the base.
        EXPECT_TRUE(near(polar.center, Vec2{0, 0} - c.base));
        const auto* ref = t.kind<zendral_model::Insert>(*Handle::parse_hex(r.at("handle").get<std::string>()));
        ASSERT_NE(ref, nullptr);
        EXPECT_TRUE(near(ref->insert.xy(), c.base));
    }
}

TEST(ArrayPolarRun, RefusalsLeaveTheDrawingAsItWas) {
    PolarSheet t;
    const Handle box = t.add(polar_box());
    // Low enough for small counts to go over it: 400 items on 3 levels make 1200 objects, and 501
    // items of two handles make 1002. The second case lists the same box twice, and it counts
    // twice.
    t.s.settings.maxarray = 1000;
    // Taken after the box is added and compared after each refusal. All cases run on the same
    // sheet, so a change left by one would show there and in the cases that follow.
    const auto before = t.s.docs[t.s.current].drawing;
    struct Case {
        json args;
        std::string error;
    };
    const Case cases[] = {
        {{{"handles", {box.hex()}}},
         "invalid parameters for `arraypolar`: `center` ([x, y]) is required"},
        {{{"handles", {box.hex()}}, {"center", "nowhere"}},
         "invalid parameters for `arraypolar`: `center` ([x, y]) is required"},
        // The levels count although plain copies would make one level.
        {{{"handles", {box.hex()}}, {"center", {0, 0}}, {"count", 400}, {"levels", 3},
          {"associative", false}},
         "The array would create 1200 objects; the limit is 1000 (MAXARRAY). Use fewer items or "
         "select fewer objects."},
        {{{"handles", {box.hex(), box.hex()}}, {"center", {0, 0}}, {"count", 501}},
         "The array would create 1002 objects; the limit is 1000 (MAXARRAY). Use fewer items or "
         "select fewer objects."},
    };
    for (const Case& c : cases) {
        // Comparing the whole answer pins the exact wording and shows that nothing besides the
        // error is returned.
        EXPECT_EQ(t.run(c.args), json({{"error", c.error}})) << c.args.dump();
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
}

TEST(ArrayPolarRun, LevelsOfPlainCopiesAndTheDrawingsAssociativity) {
    {
        PolarSheet t;
        const Handle box = t.add(polar_box());
        (void)t.h.echoed();
        // No count is given, so six items apply. Asking for three levels is not an error here: a
        // note is echoed and five copies appear beside the box, not 17.
        const json r = t.run({{"handles", {box.hex()}}, {"center", {0, 0}}, {"levels", 3},
                              {"associative", false}});
        EXPECT_EQ(r, json({{"created", 5}}));
        EXPECT_TRUE(t.said("Levels need an associative array; the copies are made on one level."));
        EXPECT_EQ(t.count(), 6u);
    }
    // ARRAYASSOCIATIVITY 0 makes plain copies unless told otherwise.
    for (const bool told : {false, true}) {
        PolarSheet t;
        // The header variable only supplies the default. An explicit `associative` in the
        // arguments wins over it, which the second pass of the loop shows.
        t.set("ARRAYASSOCIATIVITY", HVal{HVal::Int{0}});
        const Handle box = t.add(polar_box());
        json args = {{"handles", {box.hex()}}, {"center", {0, 0}}, {"count", 3}};
        if (told) args["associative"] = true;
        const json r = t.run(args);
        EXPECT_EQ(r.contains("handle"), told) << r.dump();
        // An associative array leaves only its reference in model space, while plain copies leave
        // the box and two more.
        EXPECT_EQ(t.count(), told ? 1u : 3u);
    }
}

// ---------------------------------------------------------------- typed

constexpr const char* kPolarCenterPrompt =
    "ARRAYPOLAR Specify center point of array or [Base point/Axis of rotation]:";
constexpr const char* kPolarOptionsPrompt =
    "ARRAYPOLAR Select grip to edit array or [ASsociative/Base point/Items/Angle between/Fill "
    "angle/ROWs/Levels/ROTate items/eXit] <eXit>:";

// The box selected at the command line, standing at the centre prompt.
struct PolarTyped : PolarSheet {
    // The handle of the source box, kept so that tests can select it themselves or look for it
    // after an undo.
    Handle box;
    // With `select` false the box is added but no command is started. Tests use this to set a
    // selection, a header variable or a limit first, or to drive the state machine without the
    // command line.
    explicit PolarTyped(bool select = true) {
        box = add(polar_box());
        (void)h.echoed();
        if (!select) return;
        type({"arraypolar"});
        EXPECT_EQ(h.prompt(), "ARRAYPOLAR Select objects:");
        // The box spans x from 15 to 25, so this point lies on the middle of its right side. The
        // empty answer that follows is Enter and ends the selection.
        click({25, 0});
        type({""});
        EXPECT_TRUE(said("Type = Polar  Associative = Yes"));
        EXPECT_EQ(h.prompt(), kPolarCenterPrompt);
    }
    // ASSERT_TRUE returns from the function it stands in and needs a void one. A failed click
    // therefore ends only this helper, and the calling test goes on.
    void click(Vec2 p) { ASSERT_TRUE(h.click(p).ok()); }
    // Types one answer and gives the prompt that follows.
    std::string answer(const std::string& text) {
        // An empty text stands for Enter, which accepts the default where the prompt has one.
        type({text});
        return h.prompt();
    }
};

TEST(ArrayPolarTyped, TheCentreStepTakesAPointOrItsKeywords) {
    PolarTyped t;
    // At this step `a` means the axis of rotation. At the options prompt the same letter means the
    // angle between items, so the meaning of a key depends on the step.
    EXPECT_EQ(t.answer("a"), kPolarCenterPrompt);
    EXPECT_TRUE(t.said("A rotation axis (3D) is not available yet; specify the center point."));
    // The centre has no default, so Enter is refused here and the prompt stays.
    EXPECT_EQ(t.answer(""), kPolarCenterPrompt);
    EXPECT_TRUE(t.said("Requires a point or an option keyword."));
    // The base point from the centre step goes back to it.
    EXPECT_EQ(t.answer("b"), "ARRAYPOLAR Specify base point or [Key point] <centroid>:");
    EXPECT_EQ(t.answer("k"), "ARRAYPOLAR Specify base point or [Key point] <centroid>:");
    EXPECT_TRUE(t.said("Key points are not available yet; specify a point."));
    // The new base point returns to the step it was asked from: the centre prompt here, and the
    // options prompt when `b` is typed there further down.
    EXPECT_EQ(t.answer("16,0"), kPolarCenterPrompt);
    EXPECT_EQ(t.answer("0,0"), kPolarOptionsPrompt);
    // One object 10 wide sets both spacings to 15.
    t.type({"row", "2"});
    EXPECT_EQ(t.h.prompt(), "ARRAYPOLAR Specify the distance between rows or [Total] <15.0000>:");
    // The first Enter accepts the row distance of 15 and the second the elevation between rows,
    // which brings back the options. Only then is `l` read as a keyword.
    t.type({"", "", "l", "2"});
    EXPECT_EQ(t.h.prompt(), "ARRAYPOLAR Specify the distance between levels or [Total] <15.0000>:");
    t.type({""});
    // From the options, Enter at the base point puts the default back, and a
    // point sets it again.
    EXPECT_EQ(t.answer("b"), "ARRAYPOLAR Specify base point or [Key point] <centroid>:");
    // Enter discards the base point (16, 0) given earlier and returns to the centroid, so the
    // reference is expected at (20, 0) below.
    EXPECT_EQ(t.answer(""), kPolarOptionsPrompt);
    EXPECT_EQ(t.answer("x"), "Command:");
    // The box has moved into the array, so the first entity of model space is the reference.
    const zendral_model::Entity& ref = **t.drawing().model.begin();
    EXPECT_TRUE(near(ref.kind.get<zendral_model::Insert>()->insert.xy(), {20, 0}));
    EXPECT_TRUE(near(std::get<PolarArray>(t.drawing().array_params(ref)->kind).center, {-20, 0}));

    // The same base point without the later reset, in a second session: it lasts until the exit,
    // and the stored centre becomes (0, 0) less (16, 0).
    PolarTyped u;
    u.type({"b", "16,0", "0,0", "x"});
    const zendral_model::Entity& moved = **u.drawing().model.begin();
    EXPECT_TRUE(near(moved.kind.get<zendral_model::Insert>()->insert.xy(), {16, 0}));
    EXPECT_TRUE(near(std::get<PolarArray>(u.drawing().array_params(moved)->kind).center, {-16, 0}));
}

TEST(ArrayPolarTyped, AnglesBetweenAndFillAngles) {
    PolarTyped t;
    t.answer("0,0");
    struct Step {
        const char* typed;
        const char* prompt_after; // null: back at the options
        const char* said;         // null: nothing to check
    };
    const char* between = "ARRAYPOLAR Specify the angle between items <60.0000>:";
    // The steps share one session, so each builds on the one before and the order cannot be
    // changed. With six items, -60 closes the circle, and the fill reads -360 and not the -300 of
    // five gaps. A fill of 90 then gives 90 / 5 = 18 between items, and with twenty items 90 / 19
    // = 4.7368. Typing 30 there would need 30 × 19 = 570 degrees and is refused.
    const Step steps[] = {
        {"a", between, nullptr},
        {"30", nullptr, nullptr},
        {"a", "ARRAYPOLAR Specify the angle between items <30.0000>:", nullptr},
        {"60", nullptr, nullptr},
        {"a", between, nullptr},
        {"-60", nullptr, nullptr},
        {"a", "ARRAYPOLAR Specify the angle between items <-60.0000>:", nullptr},
        {"0", "ARRAYPOLAR Specify the angle between items <-60.0000>:", "Requires a nonzero angle."},
        {"abc", "ARRAYPOLAR Specify the angle between items <-60.0000>:",
         "Requires a valid angle in degrees."},
        {"", nullptr, nullptr},
        {"f", "ARRAYPOLAR Specify the angle to fill (+=ccw, -=cw) <-360.0000>:", nullptr},
        {"400", "ARRAYPOLAR Specify the angle to fill (+=ccw, -=cw) <-360.0000>:",
         "Requires a fill angle between -360 and 360 degrees (not 0)."},
        {"0", "ARRAYPOLAR Specify the angle to fill (+=ccw, -=cw) <-360.0000>:",
         "Requires a fill angle between -360 and 360 degrees (not 0)."},
        {"360", nullptr, nullptr},
        {"f", "ARRAYPOLAR Specify the angle to fill (+=ccw, -=cw) <360.0000>:", nullptr},
        {"90", nullptr, nullptr},
        {"a", "ARRAYPOLAR Specify the angle between items <18.0000>:", nullptr},
        {"", nullptr, nullptr},
        {"i", "ARRAYPOLAR Enter number of items in array <6>:", nullptr},
        {"20", nullptr, nullptr},
        {"a", "ARRAYPOLAR Specify the angle between items <4.7368>:", nullptr},
        {"30", "ARRAYPOLAR Specify the angle between items <4.7368>:",
         "The items would span more than 360 degrees; enter a smaller angle or fewer items."},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        // A null prompt stands for the options prompt, which saves repeating the long text in the
        // table.
        EXPECT_EQ(t.answer(s.typed), s.prompt_after ? s.prompt_after : kPolarOptionsPrompt);
        if (s.said) {
            EXPECT_TRUE(t.said(s.said));
        }
    }
    // The refused angle left the fill as it was.
    t.type({""});
    // Enter left the angle prompt with its default. Had the refused 30 been stored, the fill shown
    // here would no longer be 90.
    EXPECT_EQ(t.answer("f"), "ARRAYPOLAR Specify the angle to fill (+=ccw, -=cw) <90.0000>:");
}

TEST(ArrayPolarTyped, RowsLevelsAndTheirDistances) {
    PolarTyped t;
    t.answer("0,0");
    struct Step {
        const char* typed;
        const char* prompt_after;
        const char* said;
    };
    // The steps run in order in one session. A total is divided by the gaps, not by the rows:
    // three rows at 15 offer 30 as the total, and 10 typed there gives 10 / 2 = 5. Four levels
    // offer 15 × 3 = 45, and 9 gives 3. Zero is refused as a distance, but a negative one such as
    // -2 is taken. Rows go on to ask for an elevation, while levels return straight to the
    // options.
    const Step steps[] = {
        {"row", "ARRAYPOLAR Enter the number of rows <1>:", nullptr},
        {"3", "ARRAYPOLAR Specify the distance between rows or [Total] <15.0000>:", nullptr},
        {"t", "ARRAYPOLAR Specify the distance between the first and last row <30.0000>:", nullptr},
        {"10", "ARRAYPOLAR Specify the incrementing elevation between rows <0.0000>:", nullptr},
        {"abc", "ARRAYPOLAR Specify the incrementing elevation between rows <0.0000>:",
         "Requires a number."},
        {"2.5", kPolarOptionsPrompt, nullptr},
        {"row", "ARRAYPOLAR Enter the number of rows <3>:", nullptr},
        {"", "ARRAYPOLAR Specify the distance between rows or [Total] <5.0000>:", nullptr},
        {"0", "ARRAYPOLAR Specify the distance between rows or [Total] <5.0000>:",
         "Requires a nonzero distance."},
        {"abc", "ARRAYPOLAR Specify the distance between rows or [Total] <5.0000>:",
         "Requires a nonzero distance."},
        {"-2", "ARRAYPOLAR Specify the incrementing elevation between rows <2.5000>:", nullptr},
        {"", kPolarOptionsPrompt, nullptr},
        {"l", "ARRAYPOLAR Enter the number of levels <1>:", nullptr},
        {"4", "ARRAYPOLAR Specify the distance between levels or [Total] <15.0000>:", nullptr},
        {"t", "ARRAYPOLAR Specify the distance between the first and last level <45.0000>:",
         nullptr},
        {"9", kPolarOptionsPrompt, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        EXPECT_EQ(t.answer(s.typed), s.prompt_after);
        if (s.said) {
            EXPECT_TRUE(t.said(s.said));
        }
    }
    // What was set shows as the defaults.
    EXPECT_EQ(t.answer("row"), "ARRAYPOLAR Enter the number of rows <3>:");
    // The sign of the negative distance is kept and shown in the default.
    EXPECT_EQ(t.answer(""), "ARRAYPOLAR Specify the distance between rows or [Total] <-2.0000>:");
    EXPECT_EQ(t.answer(""), "ARRAYPOLAR Specify the incrementing elevation between rows <2.5000>:");
    EXPECT_EQ(t.answer(""), kPolarOptionsPrompt);
    EXPECT_EQ(t.answer("l"), "ARRAYPOLAR Enter the number of levels <4>:");
    EXPECT_EQ(t.answer(""), "ARRAYPOLAR Specify the distance between levels or [Total] <3.0000>:");
    EXPECT_EQ(t.answer(""), kPolarOptionsPrompt);
    // A picked point gives its distance from the centre; one row and a total
    // of 10 give 10.
    t.type({"row", "1", "t"});
    // The distance of (6, 8) from the centre at the origin is 10. A single row has no gap to
    // divide by, so the total itself becomes the spacing.
    t.click({6, 8});
    EXPECT_EQ(t.answer(""), kPolarOptionsPrompt);
    EXPECT_EQ(t.answer("row"), "ARRAYPOLAR Enter the number of rows <1>:");
    EXPECT_EQ(t.answer(""), "ARRAYPOLAR Specify the distance between rows or [Total] <10.0000>:");
}

TEST(ArrayPolarTyped, CountsStopAtWhatMaxarrayAllows) {
    PolarTyped t(false);
    std::vector<Handle> all{t.box};
    // Together with the box these make four objects, the figure that the limits below are divided
    // by.
    for (int i = 0; i < 3; ++i) all.push_back(t.line({0, 10.0 + i}, {1, 10.0 + i}));
    // Selecting beforehand lets the command skip its selection step, so the first answer after its
    // name is already the centre.
    t.s.set_selection(all);
    t.s.settings.maxarray = 100;
    // The limit for a count is worked out from the other counts and the number of objects, rounded
    // down: 100 / 4 = 25 items at first, 100 / (10 × 4) = 2 rows, then 100 / (2 × 4) = 12 items.
    t.type({"arraypolar", "0,0", "i"});
    // 100 over four objects.
    EXPECT_EQ(t.answer("26"), "ARRAYPOLAR Enter number of items in array <6>:");
    EXPECT_TRUE(t.said("Requires an integer between 1 and 25 (MAXARRAY limits the size of the "
                       "array)."));
    // A refused count leaves the prompt waiting with its old default, so the next answer is simply
    // another try.
    EXPECT_EQ(t.answer("10"), kPolarOptionsPrompt);
    // 100 over ten items and four objects.
    t.type({"row"});
    EXPECT_EQ(t.answer("3"), "ARRAYPOLAR Enter the number of rows <1>:");
    EXPECT_TRUE(t.said("Requires an integer between 1 and 2 (MAXARRAY limits the size of the "
                       "array)."));
    t.type({"2", "", ""});
    // 100 over two rows and four objects.
    t.type({"i"});
    EXPECT_EQ(t.answer("13"), "ARRAYPOLAR Enter number of items in array <10>:");
    EXPECT_TRUE(t.said("Requires an integer between 1 and 12 (MAXARRAY limits the size of the "
                       "array)."));
    EXPECT_EQ(t.answer(""), kPolarOptionsPrompt);
    // 10 × 2 × 4 objects exceed a smaller limit at the end: the machine stays.
    t.s.settings.maxarray = 50;
    EXPECT_EQ(t.answer("x"), kPolarOptionsPrompt);
    EXPECT_TRUE(t.said("The array would create 80 objects; the limit is 50 (MAXARRAY). Use "
                       "fewer items or select fewer objects."));
    // The refusal at the exit has made nothing: the four source objects still stand, and the same
    // `x` works once the limit allows it.
    EXPECT_EQ(t.count(), 4u);
    t.s.settings.maxarray = 80;
    // Exactly 80 objects at a limit of 80 are accepted, so the limit itself is still allowed.
    EXPECT_EQ(t.answer("x"), "Command:");
    EXPECT_EQ(t.count(), 1u);
}

TEST(ArrayPolarTyped, OptionsRefusalsAndNotesOfPlainCopies) {
    PolarTyped t;
    t.answer("0,0");
    // Far from every grip of an array with a radius of 20. A click at the options prompt is only
    // useful on a grip; a miss is refused and the prompt stays.
    t.click({400, 400});
    EXPECT_TRUE(t.said("Pick a grip of the array, or choose an option."));
    EXPECT_EQ(t.answer("zz"), kPolarOptionsPrompt);
    EXPECT_TRUE(t.said("Invalid option keyword."));
    // Two letters are needed, since `a` alone is the angle between items. In the same way `row`
    // and `rot` need three letters to be told apart.
    EXPECT_EQ(t.answer("as"), "ARRAYPOLAR Create associative array or [Yes/No] <Yes>:");
    EXPECT_EQ(t.answer("maybe"), "ARRAYPOLAR Create associative array or [Yes/No] <Yes>:");
    EXPECT_TRUE(t.said("Requires Yes or No."));
    EXPECT_EQ(t.answer("n"), kPolarOptionsPrompt);
    EXPECT_EQ(t.answer("rot"), "ARRAYPOLAR Rotate arrayed items? [Yes/No] <Yes>:");
    EXPECT_EQ(t.answer("no"), kPolarOptionsPrompt);
    // Keeps one row and its spacing and sets an elevation of 5. The note comes as soon as the
    // value is entered, as it does for the levels below, and the value is not refused.
    t.type({"row", "", "", "5"});
    EXPECT_TRUE(t.said("Row elevations need an associative array; the copies stay at the same "
                       "elevation."));
    t.type({"l", "2", "3"});
    EXPECT_TRUE(t.said("Levels need an associative array; the copies are made on one level."));
    // Enter makes the plain copies: five, not turned, on one level.
    EXPECT_EQ(t.answer(""), "Command:");
    EXPECT_TRUE(t.said("Levels need an associative array; the copies are made on one level."));
    // The box and five copies. The two levels asked for would have made twelve objects.
    EXPECT_EQ(t.count(), 6u);
    EXPECT_TRUE(t.s.selection().empty());
}

TEST(ArrayPolarTyped, ExitMakesTheAssociativeArrayAsOneUndoStep) {
    PolarTyped t;
    // Read after the command has started but before any parameter is given, so the difference
    // below covers all that the answers and the exit add.
    const std::size_t steps = t.s.docs[t.s.current].undo.size();
    t.answer("0,0");
    t.type({"i", "4", "f", "180"});
    EXPECT_EQ(t.answer("x"), "Command:");
    ASSERT_EQ(t.count(), 1u);
    const zendral_model::Entity& ref = **t.drawing().model.begin();
    const std::optional<ArrayParams> p = t.drawing().array_params(ref);
    ASSERT_TRUE(p);
    // Rows were never asked for, so one row remains with the spacing of 15 that came from the
    // box's width, and no elevation.
    EXPECT_EQ(std::get<PolarArray>(p->kind), (PolarArray{{-20, 0}, 4, 180, true, 1, 15, 0}));
    EXPECT_EQ(p->levels, 1u);
    // Setting items and fill adds no undo steps of its own; only the finished array does.
    EXPECT_EQ(t.s.docs[t.s.current].undo.size(), steps + 1);
    ASSERT_TRUE(t.s.undo().ok());
    // One entity stands in model space before the undo as well as after it, so the count alone
    // proves little. The next line shows that it is the box again and not the reference.
    EXPECT_EQ(t.count(), 1u);
    EXPECT_NE(t.kind<zendral_model::LwPolyline>(t.box), nullptr);
}

TEST(ArrayPolarTyped, APickFirstSelectionAndTheHeaderChoice) {
    PolarTyped t(false);
    // Set before the command starts, because the starting value of the associative choice is taken
    // from it, as the echoed line and the default `<No>` show.
    t.set("ARRAYASSOCIATIVITY", HVal{HVal::Int{0}});
    t.s.set_selection({t.box});
    t.type({"arraypolar"});
    EXPECT_TRUE(t.said("Type = Polar  Associative = No"));
    EXPECT_EQ(t.h.prompt(), kPolarCenterPrompt);
    EXPECT_EQ(t.answer("0,0"), kPolarOptionsPrompt);
    EXPECT_EQ(t.answer("as"), "ARRAYPOLAR Create associative array or [Yes/No] <No>:");
    // Clicks at the option prompt go to the grips: the last of six items,
    // at 300° about the origin, taken back to 240° leaves five.
    EXPECT_EQ(t.answer("y"), kPolarOptionsPrompt);
    // At 300° and radius 20 the last item's centre is (10, -17.32), where its grip lies. The first
    // click takes hold of the grip and the second says where it goes.
    t.click({10, -20 * std::sin(kPolarTestPi / 3)});
    EXPECT_EQ(t.h.prompt(), "ARRAYPOLAR Specify the point for the number of items:");
    t.click({-10, -20 * std::sin(kPolarTestPi / 3)});
    EXPECT_EQ(t.h.prompt(), kPolarOptionsPrompt);
    EXPECT_EQ(t.answer("a"), "ARRAYPOLAR Specify the angle between items <60.0000>:");
    EXPECT_EQ(t.answer(""), kPolarOptionsPrompt);
    // Dragging the last item changes the count and keeps the angle between items: five items 60°
    // apart fill 4 × 60 = 240 and no longer the full turn.
    EXPECT_EQ(t.answer("f"), "ARRAYPOLAR Specify the angle to fill (+=ccw, -=cw) <240.0000>:");
}

TEST(ArrayPolarTyped, ThePreviewFollowsTheCursorUntilTheCentreIsSet) {
    // Made as the ARRAY command hands over: objects chosen, `ready` called.
    PolarTyped t(false);
    // The machine is used directly, without the session running it. Objects and `selected` must be
    // filled in before `ready`, which works out the spacings from the objects and echoes the
    // opening line.
    zendral_engine::cmd::array::PolarM m;
    m.objects = {t.box};
    m.selected = true;
    m.ready(t.s);
    EXPECT_TRUE(t.said("Type = Polar  Associative = Yes"));
    EXPECT_EQ(m.prompt(t.s).display(),
              "Specify center point of array or [Base point/Axis of rotation]:");
    EXPECT_EQ(m.row_spacing, 15);
    EXPECT_EQ(m.level_spacing, 15);
    // Centre under the cursor at the origin: five copies of the box, the
    // first a sixth of a turn round.
    std::vector<zendral_model::Entity> shown = m.preview(t.s, {0, 0});
    // Six items less the objects' own place, which the preview leaves out.
    ASSERT_EQ(shown.size(), 5u);
    const auto* first = shown[0].kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(first, nullptr);
    const double c = std::cos(kPolarTestPi / 3), s = std::sin(kPolarTestPi / 3);
    // The corner (15, -2) turned by 60° about the origin: x is 15c - (-2)s and y is 15s + (-2)c.
    EXPECT_TRUE(near(first->vertices[0].p, {15 * c + 2 * s, 15 * s - 2 * c}));
    // The centre is put at (40, 0), away from the cursor position used in both previews, so that
    // the next one can show which of the two counts.
    ASSERT_TRUE(m.input(t.s, Input{Input::Point{{40, 0}}}).ok());
    EXPECT_EQ(m.at, zendral_engine::cmd::array::PolarM::At::Options);
    // Now the stored centre counts, wherever the cursor is; the grips follow
    // the copies.
    shown = m.preview(t.s, {0, 0});
    // At the options step the grips are appended after the copies, so the first five entries are
    // still copies and can be indexed.
    ASSERT_EQ(shown.size(), 5u + m.grips(t.s).size());
    // The third copy is half a turn round. About (40, 0) the corner (15, -2) goes to (80 - 15, 2),
    // which is (65, 2); about the cursor it would be (-15, 2).
    const auto* across = shown[2].kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(across, nullptr);
    EXPECT_TRUE(near(across->vertices[0].p, {65, 2}));
    // Through the session, the running command shows the same copies.
    t.s.set_selection({t.box});
    t.type({"arraypolar"});
    // The session's command is still at the centre prompt, so there are five copies and no grips.
    EXPECT_EQ(t.s.preview({0, 0}).size(), 5u);
}

TEST(ArrayPolarTyped, GripsAtTheOptionPromptChangeTheArray) {
    using zendral_engine::cmd::array::PolarGrip;
    using zendral_engine::cmd::array::PolarM;
    PolarTyped t(false);
    PolarM m;
    m.objects = {t.box};
    m.selected = true;
    m.ready(t.s);
    ASSERT_TRUE(m.input(t.s, Input{Input::Point{{0, 0}}}).ok());
    // Asks the machine for its grips at each call, because they move with the items, the fill, the
    // rows and the base. A position kept from earlier could miss. Empty when the array shows no
    // such grip, as with the ring grip while there is one ring.
    const auto grip_of = [&](PolarGrip g) {
        for (const auto& at : m.grips(t.s))
            if (at.grip == g) return std::optional<Vec2>(at.at);
        return std::optional<Vec2>();
    };
    // Picks a grip at its present place and checks that the machine holds it. The next point given
    // through `to` is then where the grip goes.
    const auto on_grip = [&](PolarGrip g) {
        const std::optional<Vec2> at = grip_of(g);
        ASSERT_TRUE(at);
        ASSERT_TRUE(m.input(t.s, Input{Input::Point{*at}}).ok());
        EXPECT_EQ(m.at, PolarM::At::Grip);
        EXPECT_EQ(m.held, g);
    };
    const auto to = [&](Vec2 p) { return m.input(t.s, Input{Input::Point{p}}); };
    const auto polar_at = [](double r, double degrees) {
        return Vec2{r * std::cos(degrees * kPolarTestPi / 180), r * std::sin(degrees * kPolarTestPi / 180)};
    };
    // Six items in a full turn about the origin, one ring: the last item at
    // 300°, the fill's grip halfway round, no ring grip on the base point.
    const auto first = m.grips(t.s);
    // Also fixes the order of the list: items, fill, base. The last of six items is 5 × 60 = 300°
    // round, and the fill's grip sits at half of 360.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].grip, PolarGrip::Items);
    EXPECT_TRUE(near(first[0].at, polar_at(20, 300)));
    EXPECT_EQ(first[1].grip, PolarGrip::FillAngle);
    EXPECT_TRUE(near(first[1].at, {-20, 0}));
    EXPECT_EQ(first[2].grip, PolarGrip::Base);
    EXPECT_TRUE(near(first[2].at, {20, 0}));

    // The last item taken to 120°: three items 60° apart.
    on_grip(PolarGrip::Items);
    EXPECT_EQ(m.prompt(t.s).display(), "Specify the point for the number of items:");
    // The prompt carries the held grip's position as its base point, the place from which the band
    // to the cursor starts.
    EXPECT_TRUE(near(*m.prompt(t.s).base, polar_at(20, 300)));
    // The angle snaps to whole gaps: 118 / 60 is nearest to 2, so there are three items, and the
    // fill is exactly 2 × 60 = 120, not 118.
    ASSERT_TRUE(to(polar_at(20, 118)).ok());
    EXPECT_EQ(m.at, PolarM::At::Options);
    EXPECT_EQ(m.items, 3u);
    EXPECT_EQ(m.fill, 120);
    // The fill's grip, now at 60°, taken to 135°: a fill of 270.
    EXPECT_TRUE(near(*grip_of(PolarGrip::FillAngle), polar_at(20, 60)));
    on_grip(PolarGrip::FillAngle);
    // The grip marks the middle of the fill, so 135° means 270. Only the direction counts: the
    // point is at radius 25 and the grip at 20. The three items stay and spread out to 135° apart.
    ASSERT_TRUE(to(polar_at(25, 135)).ok());
    EXPECT_NEAR(m.fill, 270, 1e-9);
    EXPECT_EQ(m.items, 3u);
    // A second ring shows its grip; taken out to 65, four rings 15 apart.
    m.rows = 2;
    // The first ring is at 20, the base point's distance from the centre, and the second lies one
    // spacing of 15 farther out on the same ray.
    EXPECT_TRUE(near(*grip_of(PolarGrip::Rows), {35, 0}));
    on_grip(PolarGrip::Rows);
    EXPECT_EQ(m.prompt(t.s).display(), "Specify the point for the number of rows:");
    // Only the distance from the centre counts, so a point on another ray will do. (64 - 20) / 15
    // is about 2.9, rounded to 3 gaps, which makes four rings.
    ASSERT_TRUE(to({0, 64}).ok());
    EXPECT_EQ(m.rows, 4u);
    // Counts stop where MAXARRAY says; the grip stays held until Enter.
    t.s.settings.maxarray = 8;
    on_grip(PolarGrip::Items);
    // Items are now 135° apart, so 270° asks for three of them. Four rings of one object under a
    // limit of 8 allow only 8 / 4 = 2.
    auto refused = to(polar_at(20, 270));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(),
              "Requires an integer between 1 and 2 (MAXARRAY limits the size of the array).");
    EXPECT_EQ(m.at, PolarM::At::Grip);
    ASSERT_TRUE(m.input(t.s, Input{Input::Enter{}}).ok());
    EXPECT_EQ(m.at, PolarM::At::Options);
    // Enter lets go of the grip and changes nothing, although three items on four rings already
    // make 12 objects. The limit is applied to a new count when it is given.
    EXPECT_EQ(m.items, 3u);
    // The base grip puts the base point where the next point is.
    on_grip(PolarGrip::Base);
    EXPECT_EQ(m.prompt(t.s).display(), "Specify the new base point:");
    ASSERT_TRUE(to({22, 1}).ok());
    EXPECT_TRUE(near(*m.base, {22, 1}));
    // A point on no grip.
    auto missed = to({500, 500});
    ASSERT_FALSE(missed.ok());
    EXPECT_EQ(missed.error().text(), "Pick a grip of the array, or choose an option.");
    // While a grip is held, the preview shows the array as the cursor would
    // make it (the ring grip at 79 from the centre gives five rings), then
    // the grips, then the band from the held grip.
    t.s.settings.maxarray = 100000;
    on_grip(PolarGrip::Rows);
    // The base is now (22, 1), about 22 from the centre. (79 - 22) / 15 is about 3.8, rounded to 4
    // gaps, hence five rings.
    const std::vector<zendral_model::Entity> shown = m.preview(t.s, {0, 79});
    std::size_t boxes = 0;
    // The list mixes copies with the marks of the grips. A closed shape of four corners with a
    // first side longer than 5 can only be a copy of the box, whose side is 10.
    for (const auto& e : shown)
        if (const auto* pl = e.kind.get<zendral_model::LwPolyline>(); pl && pl->vertices.size() == 4 &&
                                                                     pl->vertices[0].p.dist(pl->vertices[1].p) > 5)
            ++boxes;
    // Five rings of three items, the objects' own place left out.
    EXPECT_EQ(boxes, 14u);
    // The band is the last entry, and a line; the copies of the box are polylines.
    EXPECT_NE(shown.back().kind.get<zendral_model::Line>(), nullptr);
}

TEST(ArrayPolarDxf, ArraysAndCopiesAreReadBackWithTheirParameters) {
    PolarSheet t;
    const Handle box = t.add(polar_box());
    const Handle stub = t.line({10, 0}, {12, 0});
    // Values away from the defaults, among them a negative fill and items that are not turned, so
    // a parameter lost on saving would not come back right by chance.
    const json assoc = t.run({{"handles", {box.hex()}},
                              {"center", {0, 0}},
                              {"count", 5},
                              {"angle", -200},
                              {"rows", 2},
                              {"rowSpacing", 6},
                              {"levels", 2},
                              {"levelSpacing", 3},
                              {"rotate", false}});
    ASSERT_TRUE(assoc.contains("handle")) << assoc.dump();
    const json plain =
        t.run({{"handles", {stub.hex()}}, {"center", {0, 0}}, {"associative", false}});
    // The default six items give five plain copies, so model space now holds an array reference
    // and six lines.
    ASSERT_EQ(plain, json({{"created", 5}}));
    const std::optional<ArrayParams> made = t.params_of(assoc);
    ASSERT_TRUE(made);
    // The check is called with the drawing read back from the file and compares it with the
    // parameters taken before saving.
    zendral_engine::test::expect_saves_read_back(
        t.drawing(), "arraypolar", {zendral_dxf::Version::R2000, zendral_dxf::Version::R2018},
        [&](const zendral_model::Drawing& back) {
            std::size_t arrays = 0, lines = 0;
            for (const zendral_model::EntityPtr& e : back.model) {
                // Entities that are not arrays give no parameters, so the lines pass this by and
                // are counted further down.
                if (std::optional<ArrayParams> p = back.array_params(*e)) {
                    ++arrays;
                    // An exact comparison of centre, items, fill, turning and rows: the values
                    // must survive the file unrounded.
                    EXPECT_EQ(p->kind, made->kind);
                    EXPECT_EQ(p->levels, made->levels);
                    EXPECT_EQ(p->level_spacing, made->level_spacing);
                    const auto* ref = e->kind.get<zendral_model::Insert>();
                    ASSERT_NE(ref, nullptr);
                    EXPECT_TRUE(near(ref->insert.xy(), {20, 0}));
                }
                if (e->kind.get<zendral_model::Line>()) ++lines;
            }
            // Guards against a loop that finds nothing: if the array came back as an ordinary
            // reference without parameters, none of the checks above would have run.
            EXPECT_EQ(arrays, 1u);
            EXPECT_EQ(lines, 6u);
        });
}

} // namespace
