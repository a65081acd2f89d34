// ARRAYRECT by JSON: what each argument takes and what it falls back to, the
// MAXARRAY refusal, associative arrays and plain copies, and an associative
// array saved as DXF, read back with its parameters and audited clean by the
// independent reader.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../dxf_round_trip.hpp"
#include "../../fillet_offset_fixture.hpp"
#include "cmd/arrays/rect.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;

// The corners run counter-clockwise from `lo`, so vertex 0 is the lower left one. The plain-copies
// test finds a copy by that vertex, so changing the order here would break its search.
EntityKind rect_json_box(Vec2 lo, Vec2 hi) {
    zendral_model::LwPolyline p;
    p.closed = true;
    for (Vec2 c : {lo, Vec2{hi.x, lo.y}, hi, Vec2{lo.x, hi.y}}) p.vertices.push_back({c, 0, 0, 0});
    return EntityKind{std::move(p)};
}

// The parameters of the array reference with that handle.
zendral_model::ArrayParams rect_json_params(const Sheet& t, const std::string& hex) {
    // A value-returning function cannot use the ASSERT macros, which return nothing, so each
    // failed step is recorded with EXPECT and default parameters come back. The caller then
    // carries on with those, and its own checks may fail as well; the first message names the
    // handle that was at fault.
    const auto handle = zendral_model::Handle::parse_hex(hex);
    EXPECT_TRUE(handle.has_value()) << hex;
    const zendral_model::Entity* e = handle ? t.get(*handle) : nullptr;
    EXPECT_NE(e, nullptr) << hex;
    if (!e) return {};
    auto params = t.drawing().array_params(*e);
    EXPECT_TRUE(params.has_value());
    return params.value_or(zendral_model::ArrayParams{});
}

TEST(RectJson, ArgumentsAndTheirDefaults) {
    // One call and the array it must give. `args` leaves out the handles, since the box they name
    // exists only once the case's own sheet is made.
    struct Case {
        const char* what;
        json args;
        // Columns come before rows here: {5, 2, 12.5, -7, 0, 0.25} is 5 columns and 2 rows, their
        // spacings 12.5 and -7, the axis angle, then the row elevation.
        zendral_model::RectArray kind;
        std::uint32_t levels;
        // Without `levelSpacing` this is the row spacing, whether that was given or defaulted:
        // `rowSpacing` -7 gives -7, and no spacing at all gives 1.
        double level_spacing;
        Vec2 base; // the reference's insertion point
    };
    // `axisAngle` is given in degrees but kept in radians, so 90 must come back as about 1.5708.
    const double quarter = 90.0 * std::numbers::pi / 180.0;
    // Spacings default to a flat 1 here, not to values taken from the size of the objects, while
    // the base point does come from them: (5, 2) is the centre of the 10 × 4 box. Arguments of the
    // wrong type fall back silently and the call still succeeds.
    const Case cases[] = {
        {"everything defaulted", json::object(), {4, 3, 1, 1, 0, 0}, 1, 1, {5, 2}},
        {"a count written with a fraction, or as text, is the default",
         {{"rows", 2.0}, {"cols", 5.5}, {"levels", "2"}}, {4, 3, 1, 1, 0, 0}, 1, 1, {5, 2}},
        {"counts of one", {{"rows", 1}, {"cols", 1}, {"levels", 1}}, {1, 1, 1, 1, 0, 0}, 1, 1,
         {5, 2}},
        {"given counts, spacings and elevation",
         {{"rows", 2}, {"cols", 5}, {"levels", 3}, {"colSpacing", 12.5}, {"rowSpacing", -7},
          {"rowElevation", 0.25}},
         {5, 2, 12.5, -7, 0, 0.25}, 3, -7, {5, 2}},
        {"the level spacing given", {{"rowSpacing", 4}, {"levelSpacing", 9}},
         {4, 3, 1, 4, 0, 0}, 1, 9, {5, 2}},
        {"the axis angle in degrees", {{"axisAngle", 90}}, {4, 3, 1, 1, quarter, 0}, 1, 1,
         {5, 2}},
        {"a number that is text is the default", {{"colSpacing", "3"}, {"axisAngle", nullptr}},
         {4, 3, 1, 1, 0, 0}, 1, 1, {5, 2}},
        {"a base point", {{"base", {1, -1}}}, {4, 3, 1, 1, 0, 0}, 1, 1, {1, -1}},
        {"an unreadable base point is the centre", {{"base", "nowhere"}}, {4, 3, 1, 1, 0, 0}, 1,
         1, {5, 2}},
        {"associative given as text is ignored", {{"associative", "yes"}}, {4, 3, 1, 1, 0, 0}, 1,
         1, {5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sheet for each case keeps one array from being seen by the next.
        Sheet t;
        const Handle box = t.add(rect_json_box({0, 0}, {10, 4}));
        json args = c.args;
        args["handles"] = {box.hex()};
        auto made = t.s.execute("arrayrect", args);
        ASSERT_TRUE(made.ok()) << error_text(made);
        const json& out = made->get();
        EXPECT_EQ(out["associative"], true);
        // The original item is not counted as created: 4 × 3 × 1 gives 11, and 5 × 2 with three
        // levels gives 29.
        EXPECT_EQ(out["created"], c.kind.cols * c.kind.rows * c.levels - 1);
        const auto params = rect_json_params(t, out["handle"].get<std::string>());
        const auto* kind = std::get_if<zendral_model::RectArray>(&params.kind);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->cols, c.kind.cols);
        EXPECT_EQ(kind->rows, c.kind.rows);
        EXPECT_DOUBLE_EQ(kind->col_spacing, c.kind.col_spacing);
        EXPECT_DOUBLE_EQ(kind->row_spacing, c.kind.row_spacing);
        EXPECT_DOUBLE_EQ(kind->axis_angle, c.kind.axis_angle);
        EXPECT_DOUBLE_EQ(kind->row_elevation, c.kind.row_elevation);
        EXPECT_EQ(params.levels, c.levels);
        EXPECT_DOUBLE_EQ(params.level_spacing, c.level_spacing);
        // The base point is checked on the reference itself, as its insertion point, and not
        // through the array parameters.
        const auto handle = zendral_model::Handle::parse_hex(out["handle"].get<std::string>());
        const auto* ref = t.kind<zendral_model::Insert>(*handle);
        ASSERT_NE(ref, nullptr);
        EXPECT_TRUE(near(ref->insert.xy(), c.base));
    }
}

TEST(RectJson, PlainCopiesAndTheAssociativityDefault) {
    Sheet t;
    const Handle box = t.add(rect_json_box({0, 0}, {10, 4}));
    // ARRAYASSOCIATIVITY 0: plain copies unless told otherwise; two levels
    // are echoed as not possible and only level 0 is copied.
    t.set("ARRAYASSOCIATIVITY", HVal::Int{0});
    (void)t.h.echoed();
    auto made = t.s.execute("arrayrect", {{"handles", {box.hex()}},
                                          {"cols", 3},
                                          {"rows", 2},
                                          {"levels", 2},
                                          {"colSpacing", 20},
                                          {"rowSpacing", 10}});
    ASSERT_TRUE(made.ok()) << error_text(made);
    // The whole reply is compared, so plain copies must report the count and nothing else, with no
    // `handle` or `associative` key. The count leaves out the ignored second level: 3 × 2 - 1 = 5.
    EXPECT_EQ(made->get(), json({{"created", 5}}));
    EXPECT_TRUE(t.said("Levels need an associative array; the copies are made on one level."));
    EXPECT_EQ(t.count(), 6u);
    // The copy at column 2, row 1 stands 40 right and 10 up.
    bool found = false;
    // Vertex 0 of the source box is at (0, 0), so a copy's vertex 0 is its offset: 2 × 20 across
    // and 1 × 10 up.
    for (const zendral_model::EntityPtr& e : t.drawing().model) {
        if (const auto* p = e->kind.get<zendral_model::LwPolyline>())
            found = found || near(p->vertices[0].p, {40, 10});
    }
    EXPECT_TRUE(found);

    // ARRAYASSOCIATIVITY is still 0, so this shows the argument overriding the setting. The counts
    // are back at the default 4 × 3, hence 11.
    auto assoc = t.s.execute("arrayrect", {{"handles", {box.hex()}}, {"associative", true}});
    ASSERT_TRUE(assoc.ok()) << error_text(assoc);
    EXPECT_EQ(assoc->get()["associative"], true);
    EXPECT_EQ(assoc->get()["created"], 11);
}

TEST(RectJson, MoreThanMaxarrayIsRefusedAndChangesNothing) {
    Sheet t;
    const Handle box = t.add(rect_json_box({0, 0}, {10, 4}));
    const Handle other = t.add(rect_json_box({20, 0}, {30, 4}));
    // Every refusal below is compared with this state. The sheet is shared by all the cases, so a
    // change left by one would show up in the later ones too.
    const auto before = t.s.docs[t.s.current].drawing;
    struct Case {
        json args;
        std::string message;
    };
    // The totals are rows × columns × levels × objects, originals included: 100 × 100 × 6 × 2 =
    // 120000. In the last case 2^32 × 2^32 is already 2^64, which would wrap to 0 and slip under
    // the limit; the message shows the largest 64-bit value instead.
    const Case cases[] = {
        {{{"handles", {box.hex()}}, {"rows", 1000}, {"cols", 1000}},
         "The array would create 1000000 objects; the limit is 100000 (MAXARRAY). Use fewer "
         "items or select fewer objects."},
        // Levels count even for plain copies, and every object counts.
        {{{"handles", {box.hex(), other.hex()}},
          {"rows", 100},
          {"cols", 100},
          {"levels", 6},
          {"associative", false}},
         "The array would create 120000 objects; the limit is 100000 (MAXARRAY). Use fewer "
         "items or select fewer objects."},
        // A product beyond 64 bits saturates rather than wrapping.
        {{{"handles", {box.hex()}},
          {"rows", 4294967296ull},
          {"cols", 4294967296ull},
          {"levels", 4294967296ull}},
         "The array would create 18446744073709551615 objects; the limit is 100000 (MAXARRAY). "
         "Use fewer items or select fewer objects."},
    };
    for (const Case& c : cases) {
        auto made = t.s.execute("arrayrect", c.args);
        ASSERT_FALSE(made.ok()) << c.args.dump();
        EXPECT_EQ(made.error().text(), c.message);
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
    const std::string range = "Requires an integer between 1 and ";
    const std::string limits = " (MAXARRAY limits the size of the array).";
    // The upper bound is 100000 divided by the other counts and the objects, rounded down: 100000
    // / 3 is 33333, and 100000 / (10 × 10 × 2) is 500. Another count that is itself below one
    // divides as 1, which is why the first case allows 100000. A number below one is refused even
    // when it is a fraction, unlike 5.5, which becomes the default.
    const Case below_one[] = {
        {{{"handles", {box.hex()}}, {"rows", 0}, {"cols", -5}}, range + "100000" + limits},
        // The range is what the other counts and the objects leave.
        {{{"handles", {box.hex()}}, {"rows", 3}, {"cols", 0}}, range + "33333" + limits},
        {{{"handles", {box.hex(), other.hex()}}, {"rows", 10}, {"cols", 10}, {"levels", -1}},
         range + "500" + limits},
        {{{"handles", {box.hex()}}, {"rows", 0.5}}, range + "25000" + limits},
        {{{"handles", {box.hex()}}, {"rows", -1e300}}, range + "25000" + limits},
        {{{"handles", {box.hex()}}, {"levels", 0}, {"associative", false}}, range + "8333" + limits},
    };
    for (const Case& c : below_one) {
        auto made = t.s.execute("arrayrect", c.args);
        ASSERT_FALSE(made.ok()) << c.args.dump();
        EXPECT_EQ(made.error().text(), c.message) << c.args.dump();
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before) << c.args.dump();
    }
    // Only the refusal and the untouched drawing are checked for handles of the wrong type, not
    // the wording.
    auto bad = t.s.execute("arrayrect", {{"handles", 5.5}});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

TEST(RectJson, AnAssociativeArraySavesReadsBackAndAuditsClean) {
    Sheet t;
    const Handle box = t.add(rect_json_box({0, 0}, {10, 4}));
    const Handle ring = t.add(EntityKind{zendral_model::Circle{{5, 2, 0}, 1.5}});
    // Every parameter differs from its default, so one lost in the file cannot be hidden by a
    // fallback on reading.
    auto made = t.s.execute("arrayrect", {{"handles", {box.hex(), ring.hex()}},
                                          {"cols", 5},
                                          {"rows", 2},
                                          {"levels", 2},
                                          {"colSpacing", 15},
                                          {"rowSpacing", -8.5},
                                          {"levelSpacing", 3},
                                          {"rowElevation", 0.5},
                                          {"axisAngle", 30}});
    ASSERT_TRUE(made.ok()) << error_text(made);
    // Each new item holds both the box and the circle, so the count is of objects: 19 items × 2 =
    // 38.
    EXPECT_EQ(made->get()["created"], (5 * 2 * 2 - 1) * 2);
    const std::string hex = made->get()["handle"].get<std::string>();
    const zendral_model::ArrayParams params = rect_json_params(t, hex);
    const auto handle = *zendral_model::Handle::parse_hex(hex);
    // Copied by value before the save, to be compared with what is read back.
    const zendral_model::Insert placed = *t.kind<zendral_model::Insert>(handle);

    using zendral_dxf::Version;
    zendral_engine::test::expect_saves_read_back(
        t.drawing(), "arrayrect", {Version::R2000, Version::R2018},
        [&](const zendral_model::Drawing& back) {
            // The lookup uses the handle from before the save, so the reference must keep its
            // handle through the file.
            const zendral_model::EntityPtr* e = back.entity(handle);
            ASSERT_NE(e, nullptr);
            const auto* ref = (*e)->kind.get<zendral_model::Insert>();
            ASSERT_NE(ref, nullptr);
            EXPECT_EQ(ref->insert, placed.insert);
            const auto read = back.array_params(**e);
            ASSERT_TRUE(read.has_value());
            // The anonymous blocks may be numbered afresh by the save; the
            // parameters name the source block the items really use.
            EXPECT_NE(back.block(read->source), nullptr) << read->source;
            // The source name is the one field allowed to differ, so it is overwritten before the
            // rest is compared as a whole.
            zendral_model::ArrayParams same = *read;
            same.source = params.source;
            EXPECT_EQ(same, params);
        });
}

} // namespace
