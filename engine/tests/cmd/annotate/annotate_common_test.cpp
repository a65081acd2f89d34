// The building blocks of the dimension commands: the style and associativity
// a new dimension gets, the text-override answer, the picks, and the shared
// editing of existing dimensions.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate.hpp"
#include "cmd/annotate/annotate_dimedit.hpp"
#include "dim_fixture.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::dim_test {
namespace {

namespace an = cmd::annotate;
using zendral_model::HVal;
using zendral_geom::kPi;

TEST(AnnotateStyle, NamesTheCurrentDimensionStyle) {
    DimSheet sheet;
    sheet.set("DIMSTYLE", HVal::Str{"Arch"});
    EXPECT_EQ(an::style(sheet.s), "Arch");
    sheet.set("DIMSTYLE", HVal::Str{""});
    EXPECT_EQ(an::style(sheet.s), ""); // kept as stored
    sheet.set("DIMSTYLE", HVal::Int{3});
    EXPECT_EQ(an::style(sheet.s), "Standard");
    EXPECT_EQ(an::style(Session::empty()), "Standard");
}

TEST(AnnotateDim, FillsTheRecordFromThePointsAndTheDrawing) {
    DimSheet sheet;
    sheet.set("DIMSTYLE", HVal::Str{"Standard"});
    sheet.set("DIMSCALE", HVal::Real{4.0}); // differs from the style: an override
    const auto kind = an::dim(sheet.s, DimKind{DimKind::Aligned{}}, "<> mm", {5, 3}, {0, 0},
                              {10, 0}, {}, {});
    const auto* d = kind.get<Dimension>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->defpt, (zendral_geom::Vec3{5, 3, 0}));
    EXPECT_EQ(d->p14, (zendral_geom::Vec3{10, 0, 0}));
    EXPECT_EQ(d->text, "<> mm");
    EXPECT_EQ(d->style, "Standard");
    EXPECT_EQ(d->measurement, 0.0);
    EXPECT_FALSE(d->block);
    EXPECT_TRUE(d->assoc.empty());
    EXPECT_EQ(d->overrides.get().at("scale"), 4.0);
}

// DIMASSOC: only the integer 0 keeps a new dimension unassociated.
TEST(AnnotateAddDim, AssociatesUnlessDimassocIsZero) {
    struct Case {
        std::optional<HVal> dimassoc;
        bool associated;
    };
    const Case cases[] = {{std::nullopt, true},          {HVal::Int{0}, false},
                          {HVal::Int{1}, true},          {HVal::Int{2}, true},
                          {HVal::Real{0.2}, false},      {HVal::Str{"0"}, false},
                          {HVal::Str{"none"}, true}};
    for (const Case& c : cases) {
        DimSheet sheet;
        sheet.setup().header.remove("DIMASSOC");
        if (c.dimassoc) sheet.set("DIMASSOC", *c.dimassoc);
        sheet.line({0, 0}, {10, 0});
        EXPECT_EQ(an::assoc_enabled(sheet.s), c.associated);
        auto h = an::add_dim(sheet.s, an::dim(sheet.s, DimKind{DimKind::Linear{0.0}}, "",
                                              {5, 4}, {0, 0}, {10, 0}, {}, {}));
        ASSERT_TRUE(h.ok());
        EXPECT_EQ(sheet.s.last_dim, *h);
        EXPECT_EQ(sheet.dim(*h).assoc.size(), c.associated ? 2u : 0u);
    }
}

TEST(AnnotateAddDim, KeepsTheLastDimensionWhenTheDrawingRefuses) {
    Session none = Session::empty();
    const auto kind = an::dim(none, DimKind{DimKind::Aligned{}}, "", {}, {}, {1, 0}, {}, {});
    EXPECT_FALSE(an::add_dim(none, kind).ok());
    EXPECT_FALSE(none.last_dim);
}

TEST(AnnotateDimText, AngleThenTextThenApply) {
    DimSheet sheet;
    an::DimText t;
    EXPECT_FALSE(t.answer(sheet.s, Input{Input::Text{"x"}})); // nothing pending
    t.keyword("Angle");
    ASSERT_TRUE(t.prompt());
    EXPECT_EQ(t.prompt()->message, "Specify angle of dimension text");
    EXPECT_TRUE(t.answer(sheet.s, Input{Input::Text{"abc"}}));
    EXPECT_TRUE(sheet.said("Requires a valid angle."));
    EXPECT_EQ(t.pending, an::DimText::Pending::Angle);
    EXPECT_TRUE(t.answer(sheet.s, Input{Input::Text{"30"}}));
    EXPECT_NEAR(t.angle, kPi / 6, 1e-12);
    EXPECT_FALSE(t.prompt());

    t.keyword("Text");
    EXPECT_EQ(t.prompt()->message, "Enter dimension text (<> = measurement)");
    EXPECT_TRUE(t.answer(sheet.s, Input{Input::Point{{1, 1}}})); // a point is used up
    EXPECT_EQ(t.text, "");
    t.keyword("Mtext");
    EXPECT_TRUE(t.answer(sheet.s, Input{Input::Text{"<> TYP"}}));
    const auto kind = t.apply(an::dim(sheet.s, DimKind{DimKind::Aligned{}}, "", {}, {}, {1, 0},
                                      {}, {}));
    EXPECT_EQ(kind.get<Dimension>()->text, "<> TYP");
    EXPECT_NEAR(kind.get<Dimension>()->textRotation, kPi / 6, 1e-12);
}

TEST(AnnotatePicks, CircleOfFindsCirclesAndArcsOnly) {
    DimSheet sheet;
    const Handle c = sheet.circle({1, 2}, 3);
    const Handle a = sheet.arc({4, 4}, 2, 0, 1);
    const Handle l = sheet.line({0, 0}, {1, 1});
    ASSERT_TRUE(an::circle_of(sheet.s, c));
    EXPECT_EQ(an::circle_of(sheet.s, c)->radius, 3.0);
    EXPECT_TRUE(near(an::circle_of(sheet.s, a)->center, {4, 4}));
    EXPECT_FALSE(an::circle_of(sheet.s, l));
    EXPECT_FALSE(an::circle_of(sheet.s, Handle{0xFFFF}));
}

TEST(AnnotatePicks, SegmentAtTakesTheNearestPieceOfAPolyline) {
    DimSheet sheet;
    zendral_model::LwPolyline pl;
    pl.vertices = {{{0, 0}}, {{10, 0}}, {{10, 10}}};
    const Handle p = sheet.add(zendral_model::EntityKind{pl});
    const auto second = an::segment_at(sheet.s, p, {11, 6});
    ASSERT_TRUE(second && second->as_line());
    EXPECT_TRUE(near(second->as_line()->start, {10, 0}));
    // Exactly as far from both pieces: the earlier one.
    const auto tie = an::segment_at(sheet.s, p, {15, -5});
    ASSERT_TRUE(tie && tie->as_line());
    EXPECT_TRUE(near(tie->as_line()->start, {0, 0}));

    const Handle arc = sheet.arc({0, 0}, -2, -kPi / 2, kPi / 2);
    const auto piece = an::segment_at(sheet.s, arc, {2, 0});
    ASSERT_TRUE(piece && piece->as_arc());
    EXPECT_NEAR(piece->as_arc()->arc.start, 3 * kPi / 2, 1e-12);
    EXPECT_EQ(piece->as_arc()->arc.radius, 2.0);
    EXPECT_FALSE(an::segment_at(sheet.s, sheet.circle({0, 0}, 1), {1, 0}));
}

TEST(AnnotateAngles, NormalisedIntoOneTurn) {
    EXPECT_NEAR(an::normalize_angle(-kPi / 2), 3 * kPi / 2, 1e-12);
    EXPECT_NEAR(an::normalize_angle(5 * kPi / 2), kPi / 2, 1e-12);
    EXPECT_EQ(an::normalize_angle(2 * kPi), 0.0);
    EXPECT_EQ(an::normalize_angle(std::nan("")), 0.0);
}

TEST(AnnotateEditDims, EditsOnlyDimensionsAndClearsTheirBlock) {
    DimSheet sheet;
    const Handle line = sheet.line({0, 0}, {1, 0});
    Dimension blocked = dimension_of(DimKind{DimKind::Aligned{}}, {0, 1}, {0, 0}, {1, 0});
    blocked.block = "*D1";
    const Handle d1 = sheet.add_dimension(blocked);
    const Handle d2 = sheet.linear({0, 0}, {2, 0}, {1, 1});
    EXPECT_EQ(an::dims_of(sheet.s, {line, d2, Handle{0xFFFF}, d1}),
              (std::vector<Handle>{d2, d1}));
    auto n = an::edit_dims(sheet.s, {line, d1, d2}, [](Dimension& d) {
        if (d.kind == DimKind{DimKind::Aligned{}}) return false;
        d.text = "X";
        return true;
    });
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(*n, 1u);
    EXPECT_EQ(sheet.dim(d2).text, "X");
    EXPECT_EQ(sheet.dim(d1).block, "*D1"); // unchanged, so its block stays

    // A stale handle changes nothing at all.
    auto stale = an::edit_dims(sheet.s, {d2, Handle{0xFFFF}}, [](Dimension& d) {
        d.text = "Y";
        return true;
    });
    EXPECT_FALSE(stale.ok());
    EXPECT_EQ(sheet.dim(d2).text, "X");
    EXPECT_EQ(an::handles_json({Handle{418}, Handle{4096}}), nlohmann::json({"1A2", "1000"}));
}

} // namespace
} // namespace zendral_engine::dim_test
