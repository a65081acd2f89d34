// The typed ARRAYRECT: what `ready` takes from the objects, every step of the
// option dialogue with its refusals word for word, the MAXARRAY limits of the
// counts and of the whole array, the grips at the option prompt picked and
// moved, the preview, and the arrays the dialogue ends in.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/arrays/rect.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_engine::edit_test;
using zendral_engine::Input;
using zendral_engine::cmd::array::RectM;

constexpr const char* kRectOptions =
    "ARRAYRECT Select grip to edit array or "
    "[ASsociative/Base point/COUnt/Spacing/COLumns/Rows/Levels/eXit] <eXit>:";

EntityKind rect_typed_box(Vec2 lo, Vec2 hi) {
    zendral_model::LwPolyline p;
    p.closed = true;
    for (Vec2 c : {lo, Vec2{hi.x, lo.y}, hi, Vec2{lo.x, hi.y}}) p.vertices.push_back({c, 0, 0, 0});
    return EntityKind{std::move(p)};
}

// The machine of the running ARRAYRECT: the session holds it behind the
// command guard, so the test's own row remembers each one it starts.
RectM* rect_typed_live = nullptr;

zendral_engine::EngineResult<std::unique_ptr<zendral_engine::Interactive>>
rect_typed_start(const zendral_engine::Session& session) {
    auto made = zendral_engine::cmd::array::start_arrayrect(session);
    if (made) rect_typed_live = dynamic_cast<RectM*>(made->get());
    return made;
}

// A 10 × 4 rectangle with its corner at the origin and a point at (30, 30).
struct RectTyped : EchoSheet {
    Handle box, dot;

    RectTyped() {
        // ARRAYRECT's own row, with a starter that remembers the machine.
        const zendral_engine::CommandSpec* real = zendral_engine::find_command("arrayrect");
        EXPECT_NE(real, nullptr);
        zendral_engine::CommandSpec spec = *real;
        spec.starter = &rect_typed_start;
        h.add_command(spec);
        box = add(rect_typed_box({0, 0}, {10, 4}));
        dot = add(EntityKind{zendral_model::Point{{30, 30, 0}, 0}});
        (void)h.echoed();
    }
    // The running ARRAYRECT machine.
    RectM& m() {
        EXPECT_TRUE(s.running.has_value());
        EXPECT_NE(rect_typed_live, nullptr);
        return *rect_typed_live;
    }
    // ARRAYRECT started on these objects, standing at the option prompt.
    void start(std::vector<Handle> objects) {
        s.set_selection(std::move(objects));
        run({"arrayrect"});
        ASSERT_EQ(h.prompt(), kRectOptions);
    }
    // The references in model space.
    std::vector<const zendral_model::Entity*> inserts() const {
        std::vector<const zendral_model::Entity*> out;
        for (const zendral_model::EntityPtr& e : drawing().model)
            if (e->kind.get<zendral_model::Insert>()) out.push_back(e.get());
        return out;
    }
};

TEST(RectTypedMachine, ReadyTakesSpacingsAndBaseFromTheObjects) {
    RectTyped t;
    t.start({t.box});
    EXPECT_TRUE(t.echoed("Type = Rectangular  Associative = Yes"));
    const RectM& m = t.m();
    EXPECT_EQ(m.cols, 4u);
    EXPECT_EQ(m.rows, 3u);
    EXPECT_EQ(m.levels, 1u);
    EXPECT_DOUBLE_EQ(m.col_spacing, 15.0);
    EXPECT_DOUBLE_EQ(m.row_spacing, 6.0);
    EXPECT_DOUBLE_EQ(m.level_spacing, 6.0);
    EXPECT_TRUE(near(m.base, {5, 2}));
    EXPECT_TRUE(near(m.centroid, {5, 2}));
    t.h.escape();

    // A point has no size: spacings of 1; ARRAYASSOCIATIVITY 0 makes copies.
    t.set("ARRAYASSOCIATIVITY", HVal::Int{0});
    t.start({t.dot});
    EXPECT_TRUE(t.echoed("Type = Rectangular  Associative = No"));
    EXPECT_DOUBLE_EQ(t.m().col_spacing, 1.0);
    EXPECT_DOUBLE_EQ(t.m().row_spacing, 1.0);
    EXPECT_TRUE(near(t.m().base, {30, 30}));
}

TEST(RectTypedMachine, WithoutAPreselectionItSelectsFirst) {
    RectTyped t;
    t.run({"arrayrect"});
    EXPECT_EQ(t.h.prompt(), "ARRAYRECT Select objects:");
    t.click({10, 2});
    t.run({""});
    EXPECT_EQ(t.h.prompt(), kRectOptions);
    EXPECT_EQ(t.m().objects, std::vector<Handle>{t.box});
    // Enter on an empty selection ends the command with nothing made.
    t.h.escape();
    t.s.set_selection({});
    t.run({"arrayrect", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.count(), 2u);
}

TEST(RectTypedMachine, TheOptionStepsSetTheirValues) {
    struct Case {
        const char* what;
        std::vector<std::string> typed;
        std::uint64_t cols, rows, levels;
        double col_spacing, row_spacing, level_spacing, row_elevation;
        Vec2 base;
    };
    const Case cases[] = {
        {"counts", {"cou", "6", "2"}, 6, 2, 1, 15, 6, 6, 0, {5, 2}},
        {"Enter keeps the counts", {"cou", "", ""}, 4, 3, 1, 15, 6, 6, 0, {5, 2}},
        {"7.0 is seven", {"cou", "7.0", "7"}, 7, 7, 1, 15, 6, 6, 0, {5, 2}},
        {"spacings, a negative one reversing", {"s", "12", "-4"}, 4, 3, 1, 12, -4, 6, 0, {5, 2}},
        {"a unit cell picked backwards", {"s", "u", "0,0", "-2,3"}, 4, 3, 1, -2, 3, 6, 0, {5, 2}},
        {"Enter leaves the unit cell unchanged", {"s", "u", "0,0", ""}, 4, 3, 1, 15, 6, 6, 0,
         {5, 2}},
        {"columns and their spacing", {"col", "5", "20"}, 5, 3, 1, 20, 6, 6, 0, {5, 2}},
        {"columns by their total", {"col", "5", "t", "100"}, 5, 3, 1, 25, 6, 6, 0, {5, 2}},
        {"Enter at the total with one column makes the spacing 0", {"col", "1", "t", ""}, 1, 3,
         1, 0, 6, 6, 0, {5, 2}},
        {"rows, spacing and elevation", {"r", "2", "7", "1.5"}, 4, 2, 1, 15, 7, 6, 1.5, {5, 2}},
        {"rows by their total", {"r", "5", "t", "20", ""}, 4, 5, 1, 15, 5, 6, 0, {5, 2}},
        {"levels and their spacing", {"l", "3", "2.5"}, 4, 3, 3, 15, 6, 2.5, 0, {5, 2}},
        {"levels by their total", {"l", "3", "t", "10"}, 4, 3, 3, 15, 6, 5, 0, {5, 2}},
        {"a base point", {"b", "1,1"}, 4, 3, 1, 15, 6, 6, 0, {1, 1}},
        {"Enter puts the centroid back", {"b", "1,1", "b", ""}, 4, 3, 1, 15, 6, 6, 0, {5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectTyped t;
        t.start({t.box});
        t.run(c.typed);
        ASSERT_EQ(t.h.prompt(), kRectOptions);
        const RectM& m = t.m();
        EXPECT_EQ(m.cols, c.cols);
        EXPECT_EQ(m.rows, c.rows);
        EXPECT_EQ(m.levels, c.levels);
        EXPECT_DOUBLE_EQ(m.col_spacing, c.col_spacing);
        EXPECT_DOUBLE_EQ(m.row_spacing, c.row_spacing);
        EXPECT_DOUBLE_EQ(m.level_spacing, c.level_spacing);
        EXPECT_DOUBLE_EQ(m.row_elevation, c.row_elevation);
        EXPECT_TRUE(near(m.base, c.base));
    }
}

TEST(RectTypedMachine, PromptsShowTheirDefaults) {
    RectTyped t;
    t.start({t.box});
    struct Step {
        const char* typed;
        const char* prompt;
    };
    const Step steps[] = {
        {"as", "ARRAYRECT Create associative array or [Yes/No] <Yes>:"},
        {"n", kRectOptions},
        {"as", "ARRAYRECT Create associative array or [Yes/No] <No>:"},
        {"y", kRectOptions},
        {"b", "ARRAYRECT Specify base point or [Key point] <centroid>:"},
        {"", kRectOptions},
        {"cou", "ARRAYRECT Enter the number of columns <4>:"},
        {"", "ARRAYRECT Enter the number of rows <3>:"},
        {"", kRectOptions},
        {"s", "ARRAYRECT Specify the distance between columns or [Unit cell] <15.0000>:"},
        {"u", "ARRAYRECT Specify first corner of the unit cell:"},
        {"0,0", "ARRAYRECT Specify other corner:"},
        {"", kRectOptions},
        {"s", "ARRAYRECT Specify the distance between columns or [Unit cell] <15.0000>:"},
        {"", "ARRAYRECT Specify the distance between rows <6.0000>:"},
        {"", kRectOptions},
        {"col", "ARRAYRECT Enter the number of columns <4>:"},
        {"", "ARRAYRECT Specify the distance between columns or [Total] <15.0000>:"},
        {"t", "ARRAYRECT Specify the distance between the first and last column <45.0000>:"},
        {"", kRectOptions},
        {"r", "ARRAYRECT Enter the number of rows <3>:"},
        {"", "ARRAYRECT Specify the distance between rows or [Total] <6.0000>:"},
        {"t", "ARRAYRECT Specify the distance between the first and last row <12.0000>:"},
        {"", "ARRAYRECT Specify the incrementing elevation between rows <0.0000>:"},
        {"", kRectOptions},
        {"l", "ARRAYRECT Enter the number of levels <1>:"},
        {"", "ARRAYRECT Specify the distance between levels or [Total] <6.0000>:"},
        {"t", "ARRAYRECT Specify the distance between the first and last level <0.0000>:"},
    };
    for (const Step& st : steps) {
        t.run({st.typed});
        EXPECT_EQ(t.h.prompt(), st.prompt) << "after \"" << st.typed << "\"";
    }
}

TEST(RectTypedMachine, RefusalsKeepTheStepAndSayWhy) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        Input input;
        std::string message;
    };
    const Input::Text abc{"abc"};
    const Case cases[] = {
        {"a typed distance that is no number", {"s"}, Input{abc},
         "Requires a nonzero distance."},
        {"a distance of zero", {"col", ""}, Input{Input::Text{"0"}},
         "Requires a nonzero distance."},
        {"a picked distance of zero", {"s"}, Input{Input::Point{{5, 2}}},
         "Requires a nonzero distance."},
        {"a count with a fraction", {"cou"}, Input{Input::Text{"7.5"}},
         "Requires an integer between 1 and 33333 (MAXARRAY limits the size of the array)."},
        {"a count of nothing", {"cou"}, Input{Input::Text{"0"}},
         "Requires an integer between 1 and 33333 (MAXARRAY limits the size of the array)."},
        {"not yes or no", {"as"}, Input{Input::Text{"maybe"}}, "Requires Yes or No."},
        {"an empty answer is not yes or no", {"as"}, Input{Input::Text{""}},
         "Requires Yes or No."},
        {"a unit cell without height", {"s", "u", "0,0"}, Input{Input::Point{{4, 0}}},
         "The unit cell must have a width and a height."},
        {"an elevation that is no number", {"r", "", ""}, Input{abc}, "Requires a number."},
        {"a keyword the options do not have", {}, Input{Input::Keyword{"Total"}},
         "Invalid option keyword."},
        {"text at the options", {}, Input{abc}, "Invalid option keyword."},
        {"a point on no grip", {}, Input{Input::Point{{300, 300}}},
         "Pick a grip of the array, or choose an option."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectTyped t;
        t.start({t.box});
        t.run(c.before);
        const std::string prompt = t.h.prompt();
        auto r = t.m().input(t.s, c.input);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), c.message);
        EXPECT_EQ(t.h.prompt(), prompt);
    }
}

TEST(RectTypedMachine, EchoedNotesAndTheKeyPoint) {
    RectTyped t;
    t.set("ARRAYASSOCIATIVITY", HVal::Int{0});
    t.start({t.box});
    t.run({"r", "", "", "5"});
    EXPECT_TRUE(t.echoed("Row elevations need an associative array; the copies stay at the "
                         "same elevation."));
    EXPECT_DOUBLE_EQ(t.m().row_elevation, 5.0);
    t.run({"l", "2", "3"});
    EXPECT_TRUE(t.echoed("Levels need an associative array; the copies are made on one level."));
    t.run({"b", "k"});
    EXPECT_TRUE(t.echoed("Key points are not available yet; specify a point."));
    EXPECT_EQ(t.h.prompt(), "ARRAYRECT Specify base point or [Key point] <centroid>:");
    // Plain copies on one level, all at the objects' own elevation.
    t.run({"", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    std::size_t boxes = 0;
    for (const zendral_model::EntityPtr& e : t.drawing().model) {
        if (const auto* p = e->kind.get<zendral_model::LwPolyline>()) {
            ++boxes;
            EXPECT_EQ(p->elevation, 0.0);
        }
    }
    EXPECT_EQ(boxes, 12u);
}

TEST(RectTypedMachine, CountsAreLimitedByMaxarray) {
    // 3 rows, 1 level and 2 objects leave 16666 columns of 100000.
    RectTyped t;
    t.start({t.box, t.dot});
    t.run({"cou"});
    auto refused = t.m().input(t.s, Input{Input::Text{"16667"}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(),
              "Requires an integer between 1 and 16666 (MAXARRAY limits the size of the array).");
    t.run({"16666", ""});
    EXPECT_EQ(t.m().cols, 16666u);
    // Levels count in the limit of every count, associative or not.
    t.run({"cou", "4", "", "as", "n", "l"});
    auto levels = t.m().input(t.s, Input{Input::Text{"4167"}});
    ASSERT_FALSE(levels.ok());
    EXPECT_EQ(levels.error().text(),
              "Requires an integer between 1 and 4166 (MAXARRAY limits the size of the array).");
}

TEST(RectTypedMachine, TheWholeArrayIsCheckedAgainstMaxarrayAtTheEnd) {
    RectTyped t;
    t.start({t.box, t.dot});
    t.run({"l", "2", ""});
    // MAXARRAY lowered while the command runs.
    t.s.settings.maxarray = 24;
    const auto before = t.s.docs[t.s.current].drawing;
    // 4 × 3 × 2 levels × 2 objects.
    t.run({""});
    EXPECT_TRUE(t.echoed("The array would create 48 objects; the limit is 24 (MAXARRAY). Use "
                         "fewer items or select fewer objects."));
    EXPECT_EQ(t.h.prompt(), kRectOptions);
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    // Plain copies make one level: 24 fits.
    t.run({"as", "n", ""});
    EXPECT_TRUE(t.echoed("Levels need an associative array; the copies are made on one level."));
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.count(), 24u);
}

TEST(RectTypedMachine, FinishMakesOneAssociativeArray) {
    RectTyped t;
    t.start({t.box});
    t.run({"cou", "5", "2", "r", "", "", "0.5", "l", "2", "3", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(t.s.selection().empty());
    const auto refs = t.inserts();
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(t.count(), 2u); // the point and the array; the box went into the source block
    const auto params = t.drawing().array_params(*refs[0]);
    ASSERT_TRUE(params.has_value());
    const auto* rect = std::get_if<zendral_model::RectArray>(&params->kind);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->cols, 5u);
    EXPECT_EQ(rect->rows, 2u);
    EXPECT_DOUBLE_EQ(rect->col_spacing, 15.0);
    EXPECT_DOUBLE_EQ(rect->row_spacing, 6.0);
    EXPECT_DOUBLE_EQ(rect->axis_angle, 0.0);
    EXPECT_DOUBLE_EQ(rect->row_elevation, 0.5);
    EXPECT_EQ(params->levels, 2u);
    EXPECT_DOUBLE_EQ(params->level_spacing, 3.0);
    const auto* ref = refs[0]->kind.get<zendral_model::Insert>();
    EXPECT_TRUE(near(ref->insert.xy(), {5, 2}));
    // The whole command is one undo step.
    t.run({"u"});
    EXPECT_TRUE(t.inserts().empty());
    EXPECT_NE(t.get(t.box), nullptr);
}

TEST(RectTypedMachine, GripsPickedAndMovedChangeTheArray) {
    RectTyped t;
    t.start({t.box});
    const double px = t.s.pixel_size();
    // The column-count grip stands on the last item of row 0, (50, 2); a
    // click a pixel off takes it.
    t.click({50 + px, 2});
    EXPECT_EQ(t.h.prompt(), "ARRAYRECT Specify the point for the number of columns:");
    EXPECT_EQ(t.m().at, RectM::At::Grip);
    // While it is held the preview follows the cursor: seven columns at 95.
    const auto follows = t.s.preview({95, 2});
    // 7 × 3 items less the objects' own, one geometry each, 6 grips and the band.
    EXPECT_EQ(follows.size(), 20u + 6u + 1u);
    t.click({95, 3});
    EXPECT_EQ(t.h.prompt(), kRectOptions);
    EXPECT_EQ(t.m().cols, 7u);
    // The corner grip moves to the corner of 7 × 3: both counts from (35, 32).
    t.click({95, 14});
    EXPECT_EQ(t.h.prompt(), "ARRAYRECT Specify the point for the numbers of columns and rows:");
    t.click({35, 32});
    EXPECT_EQ(t.m().cols, 3u);
    EXPECT_EQ(t.m().rows, 6u);
    // The column spacing grip at item (1, 0); Enter lets go unchanged.
    t.click({20, 2});
    EXPECT_EQ(t.h.prompt(), "ARRAYRECT Specify the point for the distance between columns:");
    t.run({""});
    EXPECT_EQ(t.h.prompt(), kRectOptions);
    t.click({20, 2});
    t.click({17, 2});
    EXPECT_DOUBLE_EQ(t.m().col_spacing, 12.0);
    // A refused point keeps the grip.
    t.click({5, 8});
    t.click({100, 2});
    EXPECT_TRUE(t.echoed("Requires a nonzero distance."));
    EXPECT_EQ(t.h.prompt(), "ARRAYRECT Specify the point for the distance between rows:");
    t.click({100, 12});
    EXPECT_DOUBLE_EQ(t.m().row_spacing, 10.0);
    // The base grip moves the base point.
    t.click({5, 2});
    EXPECT_EQ(t.h.prompt(), "ARRAYRECT Specify the new base point:");
    t.click({0, 0});
    EXPECT_TRUE(near(t.m().base, {0, 0}));
    // Off every grip.
    t.click({300, 300});
    EXPECT_TRUE(t.echoed("Pick a grip of the array, or choose an option."));
    t.run({""});
    const auto refs = t.inserts();
    ASSERT_EQ(refs.size(), 1u);
    const auto params = t.drawing().array_params(*refs[0]);
    ASSERT_TRUE(params.has_value());
    const auto& rect = std::get<zendral_model::RectArray>(params->kind);
    EXPECT_EQ(rect.cols, 3u);
    EXPECT_EQ(rect.rows, 6u);
    EXPECT_DOUBLE_EQ(rect.col_spacing, 12.0);
    EXPECT_DOUBLE_EQ(rect.row_spacing, 10.0);
}

TEST(RectTypedMachine, PreviewShowsCopiesGripsAndBands) {
    RectTyped t;
    t.run({"arrayrect"});
    EXPECT_TRUE(t.s.preview({1, 1}).empty()); // nothing before the objects
    t.h.escape();
    t.start({t.box});
    // 11 copies of the box and the six grips.
    auto shown = t.s.preview({300, 300});
    EXPECT_EQ(shown.size(), 11u + 6u);
    // The grips are squares of the grip size about their points: the column
    // count's on the last item of row 0.
    const double half = t.s.settings.gripsize * t.s.pixel_size();
    bool square = false;
    for (const auto& e : shown) {
        if (const auto* p = e.kind.get<zendral_model::LwPolyline>())
            square = square || (p->vertices.size() == 4 &&
                                near(p->vertices[0].p, {50 - half, 2 - half}) &&
                                near(p->vertices[2].p, {50 + half, 2 + half}));
    }
    EXPECT_TRUE(square);
    // The spacing steps add a band from the base point.
    t.run({"s"});
    shown = t.s.preview({40, 40});
    ASSERT_EQ(shown.size(), 11u + 1u);
    const auto* band = shown.back().kind.get<zendral_model::Line>();
    ASSERT_NE(band, nullptr);
    EXPECT_TRUE(near(band->a.xy(), {5, 2}));
    EXPECT_TRUE(near(band->b.xy(), {40, 40}));
    // A copy stands one column spacing to the right.
    bool moved = false;
    for (const auto& e : shown) {
        if (const auto* p = e.kind.get<zendral_model::LwPolyline>())
            moved = moved || near(p->vertices[0].p, {15, 0}, 1e-9);
    }
    EXPECT_TRUE(moved);
}

} // namespace
