/*
 * Checks how a drawing displays annotative entities (plain, hidden or scaled by a factor) and what
 * the scaled copy of an entity looks like. The display tests build a drawing from the two header
 * variables that decide, add entities through small helpers and compare the answer of anno_draw.
 * The scaling tests need no drawing: they write out the expected copy by hand, so a field missing
 * from the expected changes is one that must stay as it was. The remaining tests cover annotative
 * styles and the lookup of scales and multiline styles, with their fallbacks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "zendral_model/anno_display.hpp"
#include "zendral_model/drawing.hpp"

#include "model_test_support.hpp"

namespace {

using namespace zendral_model;

using zendral_model::test::kNaN;

AnnoScale scale(const char* name, double paper, double drawing) {
    return AnnoScale::make(name, paper, drawing);
}

Common annotative(std::vector<AnnoScale> scales) {
    Common c;
    c.annoScales = std::move(scales);
    return c;
}

Text text_of_height(double h) {
    Text t;
    t.value = "A";
    t.height = h;
    return t;
}

// A metric drawing with the current scale and ANNOALLVISIBLE as given (the
// variable removed when `all_visible` is null).
Drawing drawing_at(const char* current, const HVal* all_visible) {
    Drawing d = Drawing::new_metric();
    d.header.set_str("CANNOSCALE", current);
    d.header.remove("ANNOALLVISIBLE");
    if (all_visible) d.header.set("ANNOALLVISIBLE", *all_visible);
    return d;
}

// Returns a copy, so a test can keep the entity while it adds more to the drawing. The check is a
// non-fatal EXPECT because the ASSERT macros work only in functions that return void.
Entity added(Drawing& d, const Space& where, Common c, EntityKind k) {
    const auto h = d.add(where, std::move(c), std::move(k));
    EXPECT_TRUE(h.ok());
    return **d.entity(*h);
}

AnnoDisplay scaled(double f) {
    return {AnnoDisplay::Scaled{f}};
}
const AnnoDisplay kPlain{AnnoDisplay::Plain{}};
const AnnoDisplay kHidden{AnnoDisplay::Hidden{}};

TEST(AnnoDraw, CurrentScaleAndAllVisibleDecide) {
    const HVal zero{HVal::Int{0}};
    const HVal one{HVal::Int{1}};
    struct Case {
        const char* what;
        const char* current;
        const HVal* all_visible;
        AnnoDisplay expected;
    };
    // The entity under test lists the factors 1 and 50. At 1:50 it shows at 50; at 1:20 it has no
    // match, so ANNOALLVISIBLE decides between hiding it and falling back to its first scale,
    // factor 1. "1:07" names no scale of the drawing, so the current scale becomes 1:1, which the
    // entity does support, and it shows even with the variable at 0.
    const Case cases[] = {
        {"a supported scale shows at the current factor", "1:50", &zero, scaled(50)},
        {"unsupported, shown only at its scales: hidden", "1:20", &zero, kHidden},
        {"unsupported, all visible: the first scale's factor", "1:20", &one, scaled(1)},
        {"unsupported, variable absent: all visible", "1:20", nullptr, scaled(1)},
        {"a current scale the list lacks resolves to 1:1", "1:07", &zero, scaled(1)},
    };
    for (const Case& c : cases) {
        Drawing d = drawing_at(c.current, c.all_visible);
        const Entity e =
            added(d, Space::model(), annotative({scale("1:1", 1, 1), scale("1:50", 1, 50)}),
                  EntityKind{text_of_height(2.5)});
        EXPECT_EQ(d.anno_draw(e), c.expected) << c.what;
    }
}

TEST(AnnoDraw, ScalesMatchByFactorNotName) {
    const HVal zero{HVal::Int{0}};
    Drawing d = drawing_at("1:1", &zero);
    d.anno_scales = anno::imperial_scales();
    // The imperial full-size scale, 12 to 12, is the same scale as 1:1.
    const Entity full = added(d, Space::model(), annotative({anno::imperial_scales().back()}),
                              EntityKind{text_of_height(1)});
    EXPECT_EQ(d.anno_draw(full), scaled(1));

    // The current factor is now 50, and ANNOALLVISIBLE is still 0, so an entity without a matching
    // scale is hidden.
    d.header.set_str("CANNOSCALE", "1:50");
    // Another name and a difference of 1e-8 still match; the expected factor is the 50 of the
    // current scale.
    const Entity close = added(d, Space::model(), annotative({scale("mine", 1, 50.00000001)}),
                               EntityKind{text_of_height(1)});
    // This one has the very name of the current scale, yet a factor off by 0.001 is enough to hide
    // it.
    const Entity apart = added(d, Space::model(), annotative({scale("1:50", 1, 50.001)}),
                               EntityKind{text_of_height(1)});
    EXPECT_EQ(d.anno_draw(close), scaled(50));
    EXPECT_EQ(d.anno_draw(apart), kHidden);

    EXPECT_TRUE(anno::same_factor(50, 50.00000001));
    EXPECT_FALSE(anno::same_factor(50, 50.001));
    // Relative to the larger value, these two differ by 100 percent, so a purely relative
    // tolerance would fail here; values this close to zero must still count as equal.
    EXPECT_TRUE(anno::same_factor(0, 1e-22));
}

TEST(AnnoDraw, PaperSpaceShowsAtPaperSize) {
    const HVal zero{HVal::Int{0}};
    Drawing d = drawing_at("1:20", &zero);
    // The only scale is 1:50 while the current one is 1:20 and ANNOALLVISIBLE is 0. In model space
    // that combination hides an entity; in paper space it shows at factor 1.
    const Entity paper = added(d, Space::paper("Layout2"), annotative({scale("1:50", 1, 50)}),
                               EntityKind{text_of_height(1)});
    EXPECT_EQ(d.anno_draw(paper), scaled(1));

    // An entity held by no store is judged as model-space annotation.
    Entity loose = paper;
    // Nothing in the drawing has this handle. The contents are those of the paper space entity, so
    // the changed answer shows that the space is found through the handle and is not stored in the
    // entity.
    loose.handle = Handle{999999};
    EXPECT_EQ(d.anno_draw(loose), kHidden);
}

TEST(AnnoDraw, OnlyAnnotationKindsWithScalesAreAnnotative) {
    const HVal zero{HVal::Int{0}};
    Drawing d = drawing_at("1:20", &zero);
    // Lines and tables stay plain even with a scale list, and text stays plain without one: both
    // the kind and the list are needed.
    const Entity line =
        added(d, Space::model(), annotative({scale("1:50", 1, 50)}), EntityKind{Line{}});
    const Entity table =
        added(d, Space::model(), annotative({scale("1:50", 1, 50)}), EntityKind{Table{}});
    const Entity plain_text = added(d, Space::model(), Common{}, EntityKind{text_of_height(1)});
    EXPECT_EQ(d.anno_draw(line), kPlain);
    EXPECT_EQ(d.anno_draw(table), kPlain);
    EXPECT_EQ(d.anno_draw(plain_text), kPlain);

    // Being hidden proves that a kind counts as annotative, since a plain entity would show
    // regardless of the current scale. Together with text these are the kinds that respond to
    // scales here.
    for (EntityKind k : {EntityKind{MText{}}, EntityKind{Insert{}}, EntityKind{Dimension{}},
                         EntityKind{MLeader{}}, EntityKind{Hatch{}}}) {
        const Entity e = added(d, Space::model(), annotative({scale("1:50", 1, 50)}), k);
        EXPECT_EQ(d.anno_draw(e), kHidden) << k.tag();
    }
}

TEST(AnnoDraw, AllVisibleHidesOnlyWhenItReadsAsZero) {
    struct Case {
        const char* what;
        HVal value;
        bool hides;
    };
    // Text is trimmed and read as an integer, and a real is rounded first. A value that cannot be
    // read as an integer, such as "off" or a point, does not hide anything, just as an absent
    // variable does not.
    const Case cases[] = {
        {"integer 0", HVal::Int{0}, true},
        {"text 0", HVal::Str{" 0 "}, true},
        {"real 0.4 rounds to 0", HVal::Real{0.4}, true},
        {"real 0.6 rounds to 1", HVal::Real{0.6}, false},
        {"integer 2", HVal::Int{2}, false},
        {"text that is no integer", HVal::Str{"off"}, false},
        {"point", HVal::Point{{0, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        Drawing d = drawing_at("1:20", &c.value);
        const Entity e = added(d, Space::model(), annotative({scale("1:50", 1, 50)}),
                               EntityKind{text_of_height(1)});
        // The current 1:20 is not in the entity's list, so when it shows, it takes the factor of
        // its first and only scale, 50.
        EXPECT_EQ(d.anno_draw(e), c.hides ? kHidden : scaled(50)) << c.what;
    }
}

TEST(AnnoScaled, UnusableFactorsCopyExactly) {
    Entity e;
    e.handle = Handle{77};
    e.common = annotative({scale("1:50", 1, 50)});
    e.kind = EntityKind{text_of_height(2)};
    // Zero, negative, NaN and infinite factors cannot size anything, so the copy must equal its
    // source. 1.0 is a usable factor with the same result.
    for (double f : {0.0, -3.0, kNaN, std::numeric_limits<double>::infinity(), 1.0})
        EXPECT_EQ(anno::anno_scaled(e, f), e) << f;
}

TEST(AnnoScaled, TextAndMultilineText) {
    Entity t;
    t.handle = Handle{300};
    t.common = annotative({scale("1:50", 1, 50)});
    Text text = text_of_height(2);
    text.insert = {5, 6, 0};
    text.rotation = 1.0;
    t.kind = EntityKind{text};

    // Only the height changes, 2 * 50 = 100. The text grows about its own insertion point, so
    // position and rotation stay, and the copy keeps its handle and its scale list.
    Entity scaled_text = anno::anno_scaled(t, 50);
    Text expected = text;
    expected.height = 100;
    EXPECT_EQ(scaled_text.kind, EntityKind{expected});
    EXPECT_EQ(scaled_text.handle, t.handle);
    EXPECT_EQ(scaled_text.common, t.common);

    MText m;
    m.insert = {1, 2, 0};
    m.height = 0.5;
    m.width = 4;
    m.columns = MTextColumns{};
    m.columns->count = 2;
    m.columns->gutter = 1;
    m.columns->height = 3;
    m.columns->heights = {1, 2};
    t.kind = EntityKind{m};
    // Every length is multiplied by 4, the column gutter and heights included, while the column
    // count of 2 and the insertion point stay.
    MText me = m;
    me.height = 2;
    me.width = 16;
    me.columns->gutter = 4;
    me.columns->height = 12;
    me.columns->heights = {4, 8};
    EXPECT_EQ(anno::anno_scaled(t, 4).kind, EntityKind{me});
}

// Attributes hold their own absolute positions, so they must move as well as grow when the
// reference is scaled, or they would drift out of place relative to the block.
TEST(AnnoScaled, BlockReferenceScalesAboutItsInsertionPoint) {
    Insert ins;
    ins.block = "B";
    ins.insert = {10, 10, 0};
    ins.scale = {1, 2, 3};
    ins.rotation = 0.5;
    ins.colSpacing = 5;
    ins.rowSpacing = 6;
    Attrib single;
    single.text.insert = {12, 10, 0};
    single.text.alignPt = Vec3{13, 11, 1};
    single.text.height = 1;
    Attrib multi;
    multi.text.insert = {10, 12, 0};
    multi.text.height = 0.5;
    multi.multiline = MultilineAttrib{};
    multi.multiline->mtext.insert = {11, 10, 0};
    multi.multiline->mtext.height = 0.5;
    multi.multiline->mtext.width = 3;
    ins.attribs = {single, multi};
    const Entity e{Handle{1}, Common{}, EntityKind{ins}};

    // Each attribute point p goes to insert + 2 * (p - insert): x 12 becomes 10 + 2 * 2 = 14, and
    // the alignment point (13, 11, 1) becomes (16, 12, 2), z included. The multiline text inside
    // an attribute follows the same rule. The insertion point and the rotation stay.
    Insert want = ins;
    want.scale = {2, 4, 6};
    want.colSpacing = 10;
    want.rowSpacing = 12;
    want.attribs[0].text.insert = {14, 10, 0};
    want.attribs[0].text.alignPt = Vec3{16, 12, 2};
    want.attribs[0].text.height = 2;
    want.attribs[1].text.insert = {10, 14, 0};
    want.attribs[1].text.height = 1;
    want.attribs[1].multiline->mtext.insert = {12, 10, 0};
    want.attribs[1].multiline->mtext.height = 1;
    want.attribs[1].multiline->mtext.width = 6;
    EXPECT_EQ(anno::anno_scaled(e, 2).kind, EntityKind{want});
}

TEST(AnnoScaled, DimensionTakesTheFactorAsItsScaleAndDropsItsBlock) {
    Dimension dim;
    dim.defpt = {1, 2, 0};
    dim.block = "*D1";
    // The scale is given twice, under two spellings of the same override, to check that neither
    // survives.
    dim.overrides.get() = nlohmann::json{{"scale", 3}, {"DIMSCALE", 4}, {"arrowSize", 0.5}};
    const Entity e{Handle{1}, Common{}, EntityKind{dim}};

    const Entity out = anno::anno_scaled(e, 20);
    // The reference points into out, so out must be a named object that lives as long as it does.
    const Dimension& got = *out.kind.get<Dimension>();
    // The factor replaces the old scale and is not multiplied with it: the result is 20, not 3 *
    // 20 or 4 * 20. The arrow size is left alone, as are the dimension's points.
    EXPECT_EQ(got.overrides.get(), (nlohmann::json{{"scale", 20.0}, {"arrowSize", 0.5}}));
    EXPECT_FALSE(got.block.has_value());
    EXPECT_EQ(got.defpt, dim.defpt);

    // Without overrides the scale is the only one.
    Dimension bare;
    const Entity b = anno::anno_scaled(Entity{Handle{2}, Common{}, EntityKind{bare}}, 2.5);
    EXPECT_EQ(b.kind.get<Dimension>()->overrides.get(), (nlohmann::json{{"scale", 2.5}}));
}

TEST(AnnoScaled, MultileaderScalesItsContentAboutTheLanding) {
    MLeader ml;
    // The leader line and the landing are missing from the changes below: they keep pointing at
    // the same place while the content grows.
    ml.leaders = {{{-5, -5, 0}, {-1, 0, 0}}};
    ml.landing = {0, 0, 0};
    ml.dogleg = 0.36;
    ml.arrowSize = 0.18;
    ml.text = MText{};
    ml.text->insert = {5, 1, 0};
    ml.text->height = 0.2;
    ml.text->width = 2;
    ml.block = Insert{};
    ml.block->insert = {1, -1, 0};
    ml.block->scale = {1, 1, 1};
    ml.block->colSpacing = 3;
    const Entity e{Handle{1}, Common{}, EntityKind{ml}};

    // With the landing at the origin, positions are simply multiplied: (5, 1) becomes (20, 4). A
    // factor of 4 is a power of two, so 0.36 * 4 is exactly the double 1.44 and no rounding
    // disturbs the comparison. The column spacing of the block stays at 3, unlike that of a block
    // reference scaled on its own.
    MLeader want = ml;
    want.dogleg = 1.44;
    want.arrowSize = 0.72;
    want.text->insert = {20, 4, 0};
    want.text->height = 0.8;
    want.text->width = 8;
    want.block->insert = {4, -4, 0};
    want.block->scale = {4, 4, 4};
    EXPECT_EQ(anno::anno_scaled(e, 4).kind, EntityKind{want});
}

TEST(AnnoScaled, HatchPatternScaleButNotSolidFill) {
    Hatch pattern;
    pattern.pattern = "ANSI31";
    pattern.scale = 2;
    // Copied from the pattern hatch, so it carries the scale 2 as well; that scale must stay 2
    // rather than become 20.
    Hatch solid = pattern;
    solid.solid = true;
    Hatch want = pattern;
    want.scale = 20;
    EXPECT_EQ(anno::anno_scaled(Entity{Handle{1}, Common{}, EntityKind{pattern}}, 10).kind,
              EntityKind{want});
    EXPECT_EQ(anno::anno_scaled(Entity{Handle{1}, Common{}, EntityKind{solid}}, 10).kind,
              EntityKind{solid});

    // Kinds without annotation sizes are copied exactly.
    const Entity line{Handle{1}, annotative({scale("1:5", 1, 5)}),
                      EntityKind{Line{{0, 0, 0}, {1, 1, 0}}}};
    EXPECT_EQ(anno::anno_scaled(line, 10), line);
}

TEST(AnnotativeByStyle, FollowsTheStyleTheEntityNames) {
    Drawing d = Drawing::bare();
    TextStyle ts;
    ts.name = "Notes";
    ts.annotative = true;
    d.text_styles.push_back(ts);
    DimStyle ds;
    ds.name = "AnnoDim";
    ds.annotative = true;
    d.dim_styles.push_back(ds);
    MLeaderStyle ms;
    ms.name = "Callout";
    ms.annotative = true;
    d.mleader_styles.push_back(ms);
    auto tag = std::make_shared<Block>(Block::make("Tag"));
    tag->annotative = true;
    d.blocks["Tag"] = tag;
    d.blocks["Plain"] = std::make_shared<Block>(Block::make("Plain"));

    // The names differ in case from the stored ones on purpose: text, dimension, multileader and
    // block names are all found without regard to case. A leading space, though, makes a text
    // style name unknown, and an unknown name counts as not annotative.
    Text t;
    t.style = "NOTES";
    MText m;
    m.style = "notes";
    Text standard;
    standard.style = "Standard";
    Text unknown;
    unknown.style = "Nowhere";
    Text padded;
    padded.style = " Notes";
    Insert tagged;
    tagged.block = "tag";
    Insert plain;
    plain.block = "Plain";
    Insert missing;
    missing.block = "Missing";
    Dimension dim;
    dim.style = "annodim";
    MLeader ml;
    ml.style = "CALLOUT";
    MLeader ml_std;
    ml_std.style = "Standard";

    struct Case {
        const char* what;
        EntityKind kind;
        bool expected;
    };
    const Case cases[] = {
        {"text of an annotative style", EntityKind{t}, true},
        {"multiline text of an annotative style", EntityKind{m}, true},
        {"text of a plain style", EntityKind{standard}, false},
        {"text of a style that does not exist", EntityKind{unknown}, false},
        {"style names are not trimmed", EntityKind{padded}, false},
        {"reference to an annotative block", EntityKind{tagged}, true},
        {"reference to a plain block", EntityKind{plain}, false},
        {"reference to a missing block", EntityKind{missing}, false},
        {"dimension of an annotative style", EntityKind{dim}, true},
        {"multileader of an annotative style", EntityKind{ml}, true},
        {"multileader of a plain style", EntityKind{ml_std}, false},
        {"line", EntityKind{Line{}}, false},
    };
    // Only the kind is passed, so an entity's own scale list can play no part in the answer.
    for (const Case& c : cases) EXPECT_EQ(d.annotative_by_style(c.kind), c.expected) << c.what;
}

TEST(AnnotativeByStyle, HatchesFollowHpannotative) {
    struct Case {
        const char* what;
        std::optional<HVal> value;
        bool expected;
    };
    // A hatch has no style to follow, so a header variable decides. The default is the reverse of
    // ANNOALLVISIBLE: absent or unreadable values mean false here.
    const Case cases[] = {
        {"absent", std::nullopt, false},
        {"integer 1", HVal{HVal::Int{1}}, true},
        {"integer 0", HVal{HVal::Int{0}}, false},
        {"text 1", HVal{HVal::Str{"1"}}, true},
        {"text that is no integer", HVal{HVal::Str{"yes"}}, false},
        {"point", HVal{HVal::Point{}}, false},
    };
    for (const Case& c : cases) {
        Drawing d = Drawing::bare();
        if (c.value) d.header.set("HPANNOTATIVE", *c.value);
        EXPECT_EQ(d.annotative_by_style(EntityKind{Hatch{}}), c.expected) << c.what;
    }
}

TEST(DrawingScales, LookupAndCurrentScale) {
    Drawing d = Drawing::new_metric();
    ASSERT_NE(d.anno_scale(" 1:20\t"), nullptr);
    // Comparing addresses shows that the lookup returns the drawing's own entry, not a copy. Index
    // 7 is the place of 1:20 in the metric list.
    EXPECT_EQ(d.anno_scale(" 1:20\t"), &d.anno_scales[7]);
    EXPECT_EQ(d.anno_scale("1:3"), nullptr);

    d.header.set_str("CANNOSCALE", " 1:50 ");
    EXPECT_EQ(d.current_anno_scale(), scale("1:50", 1, 50));
    // Names are compared as text and not parsed as ratios, so "1:050" finds nothing and the result
    // falls back to 1:1.
    d.header.set_str("CANNOSCALE", "1:050");
    EXPECT_EQ(d.current_anno_scale(), scale("1:1", 1, 1));
    d.header.set_str("CANNOSCALE", "1:20");
    EXPECT_EQ(d.current_anno_scale(), scale("1:20", 1, 20));
    // Anything but text stands for 1:1.
    d.header.set("CANNOSCALE", HVal::Int{50});
    EXPECT_EQ(d.current_anno_scale(), scale("1:1", 1, 1));
    // With the list empty as well, 1:1 cannot come from the drawing and has to be made up.
    d.header.remove("CANNOSCALE");
    d.anno_scales.clear();
    EXPECT_EQ(d.current_anno_scale(), scale("1:1", 1, 1));
}

TEST(DrawingMLineStyles, LookupAndCurrentStyle) {
    Drawing d = Drawing::bare();
    MLineStyle wall;
    wall.name = "Wall";
    wall.elements = {MLineElement{1.0}, MLineElement{-1.0}};
    d.mline_styles.push_back(wall);

    // A bare drawing already holds STANDARD at index 0, so the added style sits at index 1. This
    // lookup trims the name and ignores case, whereas text style names above are not trimmed.
    EXPECT_EQ(d.mline_style(" WALL "), &d.mline_styles[1]);
    EXPECT_EQ(d.mline_style("standard"), &d.mline_styles[0]);
    EXPECT_EQ(d.mline_style("Door"), nullptr);

    EXPECT_EQ(d.current_mline_style().name, "STANDARD"); // CMLSTYLE not set
    d.header.set_str("CMLSTYLE", "wall");
    EXPECT_EQ(d.current_mline_style(), wall);
    d.header.set_str("CMLSTYLE", "Door");
    EXPECT_EQ(d.current_mline_style().name, "STANDARD");
    // A value that is not text counts like an unknown name, even if it would be a valid index into
    // the list.
    d.header.set("CMLSTYLE", HVal::Int{1});
    EXPECT_EQ(d.current_mline_style().name, "STANDARD");
    // Now STANDARD is gone from the list too, so the fallback is the built-in default and not the
    // first style present, which is Wall.
    d.mline_styles = {wall};
    d.header.set_str("CMLSTYLE", "Door");
    EXPECT_EQ(d.current_mline_style(), MLineStyle::default_style());
}

} // namespace
