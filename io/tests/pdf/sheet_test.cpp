/*
 * Lays drawings out as PDF pages and checks them against numbers worked out by hand, then checks
 * that a page drawn in pieces shows the same pixels as one drawn whole. The first tests take one
 * decision at a time: page_for for the paper, placement for the two points laid on each other,
 * placement_scale for the scale. The sheet tests look at the finished page, where sheet_map turns
 * drawing points into page points. The last group plans, draws and writes large drawings, with
 * external PDF readers rendering them when installed.
 */
#include "zendral_io/pdf/plan.hpp"
#include "zendral_io/pdf/sheet.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../pdf_test_util.hpp"
#include "../scratch_dir.hpp"
#include "pdf/document.hpp"
#include "pdf/fonts.hpp"
#include "zendral_model/entity.hpp"

namespace {

using nlohmann::json;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_io::pdf::PdfOptions;
using zendral_io::pdf::test::add_line;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;

std::string sheet_err(const zendral_io::IoError& e) {
    return e.display();
}

// Where a drawing point lands on the page, in points.
Vec2 sheet_map(const zendral_io::pdf::SheetPage& p, Vec2 q) {
    // Origin is in drawing units, offset in sheet units, and unit is the number of points in a
    // sheet unit, so the order is fixed: move, scale, move, convert. With origin and offset 0,
    // scale 1 and millimetres, x = 10 lands at 10 * 2.8346 = 28.346 points.
    return {((q.x - p.origin[0]) * p.scale + p.offset[0]) * p.unit,
            ((q.y - p.origin[1]) * p.scale + p.offset[1]) * p.unit};
}

TEST(PdfPageFor, PaperChoiceAndLimits) {
    const Drawing imperial = Drawing::bare();
    const Drawing metric = Drawing::new_metric();
    auto model = zendral_io::pdf::page_for(imperial, Space::model(), {});
    ASSERT_TRUE(model);
    EXPECT_EQ(model->paper, "ANSI A (8.50 x 11.00 Inches)");
    EXPECT_TRUE(model->landscape);
    auto a4 = zendral_io::pdf::page_for(metric, Space::model(), {});
    ASSERT_TRUE(a4);
    EXPECT_EQ(a4->paper, "ISO A4 (210.00 x 297.00 MM)");
    // The sides stay in upright order, 210 by 297, even though landscape is set; the flag alone
    // carries the turn.
    EXPECT_EQ(a4->widthMm, 210.0);
    EXPECT_EQ(a4->heightMm, 297.0);
    EXPECT_TRUE(a4->landscape);

    // Explicit sides win over the valid name A3, and the paper is then named after them as User.
    auto custom = zendral_io::pdf::page_for(
        metric, Space::model(),
        PdfOptions::from_json(json{{"paper", "A3"}, {"width", 420}, {"height", 297}}));
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->paper, "User (420.00 x 297.00 MM)");
    auto wide = zendral_io::pdf::page_for(
        metric, Space::model(), PdfOptions::from_json(json{{"width", 6000}, {"height", 100}}));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->paper, "User (6000.00 x 100.00 MM)");
    EXPECT_EQ(wide->widthMm, 5080.0);
    EXPECT_EQ(wide->heightMm, 100.0);

    // A huge side is named with every digit of its value, not cut off.
    auto huge = zendral_io::pdf::page_for(
        metric, Space::model(), PdfOptions::from_json(json{{"width", 1e300}, {"height", 297}}));
    ASSERT_TRUE(huge);
    const std::string digits = // 1e300 as the double holds it
        "100000000000000005250476025520442024870446858110815915491585411551180245798890819578637137"
        "508044786404370444383288387817694252323536043057564479218478670698284838720092657580373783"
        "023379478809005936895323497079994508111903896764088007465274278014249457925878882005684283"
        "8115669472196386865459400540160";
    EXPECT_EQ(huge->paper, "User (" + digits + ".00 x 297.00 MM)");
    EXPECT_EQ(huge->widthMm, 5080.0);

    auto unknown = zendral_io::pdf::page_for(
        metric, Space::model(),
        PdfOptions::from_json(json{{"paper", "Napkin"}, {"width", 100}, {"height", 100}}));
    // An unknown name is refused even though both sides are given, so a custom size does not
    // excuse a wrong name.
    ASSERT_FALSE(unknown);
    EXPECT_EQ(sheet_err(unknown.error()), "unknown paper size `Napkin`");
    auto missing = zendral_io::pdf::page_for(metric, Space::paper("Nope"), {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(sheet_err(missing.error()), "no layout `Nope`");
}

TEST(PdfPageFor, LayoutKeepsItsMarginsAndNarrowSidesGrowToOneMillimetre) {
    Drawing d = Drawing::new_metric();
    d.layouts[0].page.widthMm = 0.5;
    d.layouts[0].page.marginsMm = {1, 2, 3, 4};
    const PdfOptions o =
        PdfOptions::from_json(json{{"margins", {9, 9, 9, 9}}, {"landscape", false}});
    // Layout names match regardless of case. The margins option does not touch a layout, which
    // keeps its own 1, 2, 3, 4; the same options do set the margins of model space to 9.
    auto page = zendral_io::pdf::page_for(d, Space::paper("LAYOUT1"), o);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->widthMm, 1.0);
    EXPECT_EQ(page->marginsMm, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_FALSE(page->landscape);
    auto model = zendral_io::pdf::page_for(d, Space::model(), o);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->marginsMm, (std::array<double, 4>{9, 9, 9, 9}));
}

TEST(PdfPlacement, AnchorsByRule) {
    using zendral_io::pdf::placement;
    // The frame holds the printable rectangle, the sheet size and the millimetres in a sheet unit.
    // The middle of the printable area is ((10 + 110) / 2, (10 + 60) / 2) = (60, 35), the target
    // of the centred cases.
    const zendral_io::pdf::SheetFrame frame{{{10, 10}, {110, 60}}, {120, 70}, 1.0};
    const Bounds2 content{{0, 0}, {20, 10}};
    const auto opts = [](const char* text) { return PdfOptions::from_json(json::parse(text)); };
    // origin is a drawing point and target the sheet point it is placed on. Model space is centred
    // unless center is false; then the lower-left corners of content and printable area meet, and
    // only then does the offset count: 10 + 5 and 10 + 7 give (15, 17). A layout ignores both
    // options: with fit it is centred, and without fit (0, 0) stays on (0, 0).
    struct {
        Space space;
        bool fit;
        const char* options;
        Vec2 origin, target;
    } cases[] = {
        {Space::model(), true, "{}", {10, 5}, {60, 35}},
        {Space::model(), true, R"({"center": true, "offset": [5, 5]})", {10, 5}, {60, 35}},
        {Space::model(), true, R"({"center": false})", {0, 0}, {10, 10}},
        {Space::model(), false, R"({"center": false, "offset": [5, 7]})", {0, 0}, {15, 17}},
        {Space::paper("L"), true, R"({"center": false, "offset": [5, 7]})", {10, 5}, {60, 35}},
        {Space::paper("L"), false, R"({"center": true})", {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        auto [origin, target] = placement(c.space, content, c.fit, frame, opts(c.options));
        EXPECT_EQ(origin, c.origin) << c.options;
        EXPECT_EQ(target, c.target) << c.options;
    }
    // Inch sheets take the millimetre offset in inches.
    const zendral_io::pdf::SheetFrame inch{{{0, 0}, {10, 8}}, {10, 8}, 25.4};
    auto [o, t] = placement(Space::model(), content, true, inch,
                            opts(R"({"center": false, "offset": [25.4, 50.8]})"));
    // The frame's 25.4 mm to a unit gives 25.4 / 25.4 = 1 and 50.8 / 25.4 = 2.
    EXPECT_EQ(t, (Vec2{1, 2}));
    // An empty content box anchors at (0, 0).
    auto [eo, et] = placement(Space::model(), Bounds2::empty(), true, frame, {});
    EXPECT_EQ(eo, (Vec2{0, 0}));
    EXPECT_EQ(et, (Vec2{60, 35}));
}

TEST(PdfPlacement, ScaleRule) {
    using zendral_io::pdf::placement_scale;
    const Bounds2 printable{{0, 0}, {100, 50}};
    // Fit takes the smaller of 100 / 10 and 50 / 10, so both sides of the content stay inside.
    EXPECT_EQ(placement_scale({{0, 0}, {10, 10}}, true, printable, {}), 5.0);
    EXPECT_EQ(placement_scale(Bounds2::empty(), true, printable, {}), 1.0);
    EXPECT_EQ(placement_scale({{0, 0}, {10, 10}}, true, Bounds2::empty(), {}), 1.0);
    EXPECT_EQ(placement_scale({{0, 0}, {10, 10}}, false, printable, {}), 1.0);
    EXPECT_EQ(placement_scale({{0, 0}, {10, 10}}, false, printable,
                              PdfOptions::from_json(json{{"scale", 2}})),
              2.0);
    // Fit overrides the scale option, which counts only without fit.
    EXPECT_EQ(placement_scale({{0, 0}, {10, 10}}, true, printable,
                              PdfOptions::from_json(json{{"scale", 2}})),
              5.0);
}

TEST(PdfSheet, MetricA4LandscapeUnitsAndSize) {
    Drawing d = Drawing::new_metric();
    add_line(d, Space::model(), {0, 0}, {100, 50});
    auto page = zendral_io::pdf::sheet(d, Space::model(),
                                       PdfOptions::from_json(json{{"landscape", true}}), {});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->name, "Model");
    EXPECT_EQ(page->unit, 2.834645669291339);
    EXPECT_NEAR(page->page_size[0], 841.89, 0.01);
    EXPECT_NEAR(page->page_size[1], 595.276, 0.001);
    // Fitted into the printable area (6.35 mm margins) and centred on it.
    const Vec2 lo = sheet_map(*page, {0, 0}), hi = sheet_map(*page, {100, 50});
    EXPECT_NEAR((lo.x + hi.x) / 2, page->page_size[0] / 2, 1e-6);
    EXPECT_NEAR((lo.y + hi.y) / 2, page->page_size[1] / 2, 1e-6);
    // The printable area is 284.3 by 197.3 mm. For content of 100 by 50 the width allows a scale
    // of 2.843 and the height 3.946, so the width decides and the line spans the full printable
    // width.
    EXPECT_NEAR(hi.x - lo.x, (297 - 12.7) * page->unit, 1e-6);
    // clip holds left, bottom, right and top, in points.
    EXPECT_NEAR(page->clip[0], 6.35 * page->unit, 1e-9);
    EXPECT_NEAR(page->clip[3], (210 - 6.35) * page->unit, 1e-9);

    Drawing imperial = Drawing::bare();
    add_line(imperial, Space::model(), {0, 0}, {1, 1});
    auto inch = zendral_io::pdf::sheet(imperial, Space::model(), {}, {});
    ASSERT_TRUE(inch);
    EXPECT_NEAR(inch->unit, 72.0, 1e-12);
    EXPECT_NEAR(inch->page_size[0], 11 * 72.0, 1e-9);
    EXPECT_NEAR(inch->page_size[1], 8.5 * 72.0, 1e-9);
}

TEST(PdfSheet, PaperSidesAndMarginsFallBack) {
    Drawing d = Drawing::new_metric();
    auto& page = d.layouts[0].page;
    page.landscape = false;
    // A NaN is no usable side, so the width falls back to 215.9 mm, which is 8.5 inches.
    page.widthMm = std::nan("");
    page.heightMm = 297;
    // 150 + 150 = 300 mm is more than either side, 215.9 or 297, so these margins leave no
    // printable area.
    page.marginsMm = {150, 0, 150, 0};
    add_line(d, Space::paper("Layout1"), {10, 20}, {30, 40});
    auto s = zendral_io::pdf::sheet(d, Space::paper("layout1"), {}, {});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, "Layout1");
    EXPECT_NEAR(s->page_size[0], 215.9 * s->unit, 1e-9);
    EXPECT_NEAR(s->page_size[1], 297 * s->unit, 1e-9);
    // Without fit a layout maps one to one and clips to the whole page.
    const Vec2 p = sheet_map(*s, {10, 20});
    EXPECT_NEAR(p.x, 28.346, 1e-3);
    EXPECT_NEAR(p.y, 56.693, 1e-3);
    EXPECT_EQ(s->clip, (std::array<double, 4>{0, 0, s->page_size[0], s->page_size[1]}));

    // Margins that leave no room make the whole (fitted) sheet printable.
    auto fitted = zendral_io::pdf::sheet(d, Space::paper("Layout1"),
                                         PdfOptions::from_json(json{{"fit", true}}), {});
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->clip, (std::array<double, 4>{0, 0, s->page_size[0], s->page_size[1]}));
}

TEST(PdfSheet, WindowScaleAndReversedWindow) {
    Drawing d = Drawing::new_metric();
    add_line(d, Space::model(), {0, 0}, {10, 10});
    // Fit off with scale 2: twice the size, centred.
    auto twice = zendral_io::pdf::sheet(
        d, Space::model(), PdfOptions::from_json(json{{"fit", false}, {"scale", 2}}), {});
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->scale, 2.0);
    EXPECT_EQ(twice->origin, (std::array<double, 2>{5, 5}));
    // A window picks the region and is fitted.
    PdfOptions win = PdfOptions::from_json(json{{"window", {{0, 0}, {5, 5}}}});
    auto w = zendral_io::pdf::sheet(d, Space::model(), win, {});
    ASSERT_TRUE(w);
    EXPECT_EQ(w->origin, (std::array<double, 2>{2.5, 2.5}));
    // A reversed window (set by hand: the reader orders corners) is ignored.
    win.window = Bounds2{{5, 5}, {0, 0}};
    auto r = zendral_io::pdf::sheet(d, Space::model(), win, {});
    ASSERT_TRUE(r);
    // The centre of the reversed corners would be (2.5, 2.5), just as for the proper window, so
    // (5, 5) shows that the page went back to the drawing's own extents.
    EXPECT_EQ(r->origin, (std::array<double, 2>{5, 5}));
}

TEST(PdfSheet, LayersListedOnlyWithTheLayersOption) {
    Drawing d = Drawing::new_metric();
    add_line(d, Space::model(), {0, 0}, {1, 0}, "Walls");
    add_line(d, Space::model(), {0, 1}, {1, 1}, "Doors");
    add_line(d, Space::model(), {0, 2}, {1, 2}, "Walls");
    auto on = zendral_io::pdf::sheet(d, Space::model(), {}, {});
    ASSERT_TRUE(on);
    // Walls is used twice and listed once. The entries are indices into d.layers, in the order in
    // which the layers are first met, which the two name checks below rely on.
    ASSERT_EQ(on->oc_layers.size(), 2u);
    EXPECT_EQ(d.layers[on->oc_layers[0]].name, "Walls");
    EXPECT_EQ(d.layers[on->oc_layers[1]].name, "Doors");
    auto off = zendral_io::pdf::sheet(d, Space::model(),
                                      PdfOptions::from_json(json{{"layers", false}}), {});
    ASSERT_TRUE(off);
    EXPECT_TRUE(off->oc_layers.empty());
}

TEST(PdfSheet, LinkRectanglesCoverTheEntityPlusTwoPoints) {
    Drawing d = Drawing::new_metric();
    const Handle a = add_line(d, Space::model(), {0, 0}, {10, 0});
    add_line(d, Space::model(), {0, 10}, {10, 10});
    // The list holds a repeated handle and one that names no entity. Both links on the line are
    // kept, with equal rectangles, and the unknown handle is dropped without an error.
    const std::vector<zendral_io::pdf::Link> links{
        {a, "https://a.test"}, {a, "https://again.test"}, {Handle{0xFFFF}, "https://none.test"}};
    auto s = zendral_io::pdf::sheet(d, Space::model(), {}, links);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->links.size(), 2u);
    // The content is 10 by 10 on a landscape sheet, so the height decides the scale and the line
    // at y = 0 ends up on the lower edge of the clip.
    const Vec2 lo = sheet_map(*s, {0, 0}), hi = sheet_map(*s, {10, 0});
    EXPECT_NEAR(s->links[0].rect[0], lo.x - 2, 1e-9);
    // The line lies on the bottom edge of the fitted content: cut at the clip.
    EXPECT_NEAR(s->links[0].rect[1], std::max(lo.y - 2, s->clip[1]), 1e-9);
    // Backs up the check above: the line is less than one point below the clip edge, if at all, so
    // the cut takes away little more than padding.
    EXPECT_GT(lo.y - 2, s->clip[1] - 3);
    EXPECT_NEAR(s->links[0].rect[2], hi.x + 2, 1e-9);
    EXPECT_NEAR(s->links[0].rect[3], hi.y + 2, 1e-9);
    EXPECT_EQ(s->links[0].url, "https://a.test");
    EXPECT_EQ(s->links[1].rect, s->links[0].rect);
    EXPECT_EQ(s->links[1].url, "https://again.test");

    // A line drawn outside the clip area (on a layout without fit) gives none.
    Drawing l = Drawing::new_metric();
    const Handle far = add_line(l, Space::paper("Layout1"), {5000, 5000}, {5001, 5001});
    auto out = zendral_io::pdf::sheet(l, Space::paper("Layout1"), {}, {{far, "https://x.test"}});
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->links.empty());
}

TEST(PdfSheet, LinksOnALayoutDrawnOneToOne) {
    Drawing d = Drawing::new_metric();
    const Space layout = Space::paper("Layout1");
    const Handle line = add_line(d, layout, {10, 20}, {30, 20});
    Common c;
    const Handle xline =
        *d.add(layout, c, EntityKind{zendral_model::XLine{{{50, 50, 0}, {1, 0, 0}}}});
    // A viewport showing the model-space line: what it shows is drawn on the
    // sheet, but belongs to no entity of the layout.
    add_line(d, Space::model(), {0, 0}, {100, 100});
    // 80 units on the sheet show 100 units of model space around (50, 50), so the line from (0, 0)
    // to (100, 100) fills the viewport at a scale of 0.8.
    zendral_model::Viewport vp;
    vp.center = {150, 100, 0};
    vp.width = 80;
    vp.height = 80;
    vp.viewCenter = {50, 50};
    vp.viewHeight = 100;
    vp.id = 2;
    ASSERT_TRUE(d.add(layout, c, EntityKind{vp}));

    const std::vector<zendral_io::pdf::Link> links{{line, "https://line.test"},
                                                   {xline, "https://xline.test"},
                                                   {Handle{0}, "https://nothing.test"}};
    auto s = zendral_io::pdf::sheet(d, layout, {}, links);
    ASSERT_TRUE(s);
    ASSERT_FALSE(s->display_list.prims.empty());
    // Only the line: the construction line is infinite, and handle 0 names
    // no entity even though the viewport's contents are drawn under it.
    ASSERT_EQ(s->links.size(), 1u);
    const double mm = zendral_io::pdf::kPointsPerMm;
    // Drawn one to one, x = 10 is at 28.346 points and the left edge lies 2 points before it, at
    // 26.346. The line is flat, so its rectangle is just 4 points high.
    EXPECT_NEAR(s->links[0].rect[0], 10 * mm - 2, 1e-9);
    EXPECT_NEAR(s->links[0].rect[1], 20 * mm - 2, 1e-9);
    EXPECT_NEAR(s->links[0].rect[2], 30 * mm + 2, 1e-9);
    EXPECT_NEAR(s->links[0].rect[3], 20 * mm + 2, 1e-9);
    EXPECT_EQ(s->links[0].url, "https://line.test");
}

TEST(PdfSheets, FirstFailingPageEndsTheList) {
    Drawing d = Drawing::new_metric();
    add_line(d, Space::model(), {0, 0}, {1, 1});
    std::vector<zendral_io::pdf::SheetItem> items{
        {Space::model(), {}}, {Space::paper("Gone"), {}}, {Space::model(), {}}};
    auto r = zendral_io::pdf::sheets(d, items, {});
    // The first and third items are good, yet the result is the error alone: no page drawn before
    // the failure is handed back.
    ASSERT_FALSE(r);
    EXPECT_EQ(sheet_err(r.error()), "no layout `Gone`");
}

// A model space large enough to be drawn in pieces: large circles (many
// vertices each) between overlapping solids of changing colour, whose order
// shows in every pixel they share, on three layers, some of them partly
// transparent (the last of every run of 64 among them); one solid carries a
// link.
Drawing sheet_pieces_drawing(Handle& linked) {
    Drawing d = Drawing::new_metric();
    for (int i = 0; i < 4200; ++i) {
        Common c;
        c.layer = std::string(1, static_cast<char>('A' + i % 3));
        if (i % 2 == 0) {
            c.color = zendral_color::Color::Index{5};
            const double r = 60.0 + (i % 37) * 2.0;
            // EXPECT and not ASSERT, since ASSERT returns without a value and this function
            // returns a Drawing.
            EXPECT_TRUE(d.add(Space::model(), std::move(c),
                              EntityKind{zendral_model::Circle{{150.0, 100.0, 0.0}, r}}));
            continue;
        }
        c.color = zendral_color::Color::Index{static_cast<std::uint8_t>(1 + i % 6)};
        // i = 63, 127 and so on leave 3 when divided by 4, so the last entity of each run of 64 is
        // partly transparent.
        if (i % 4 == 3 || i % 5 == 1) c.transparency = zendral_model::Transparency::of_percent(40);
        const double x = (i * 7) % 260, y = (i * 13) % 160;
        zendral_model::Solid q;
        // The corners go in a zigzag, lower pair and then upper pair, and not round the outline;
        // in this order a DXF solid is a filled square.
        q.corners = {{{x, y, 0}, {x + 12, y, 0}, {x, y + 12, 0}, {x + 12, y + 12, 0}}};
        auto h = d.add(Space::model(), std::move(c), EntityKind{q});
        EXPECT_TRUE(h);
        // 2101 is odd, so it is a solid, and it leaves 1 when divided by 5, so it is also
        // transparent: the link sits on an entity that takes the less simple path. If add fails,
        // the caller's handle keeps its value.
        if (h && i == 2101) linked = *h;
    }
    return d;
}

// The document of `items` is drawn in pieces and read cleanly, and `reader`
// (a pdftoppm command line, its output a picture starting with `header`)
// shows the same pixels for it as for the document of the `whole` pages.
void expect_pieces_show_the_whole(const Drawing& d,
                                  const std::vector<zendral_io::pdf::SheetItem>& items,
                                  const PdfOptions& options,
                                  const std::vector<zendral_io::pdf::SheetPage>& whole,
                                  const std::string& title, const char* reader,
                                  std::string_view header) {
    auto pieces = zendral_io::pdf::pdf_items(d, items, options);
    ASSERT_TRUE(pieces);
    const std::string& by_pieces = *pieces;
    // An array of content streams under a page is the sign that it was written in pieces; a single
    // stream needs no array.
    EXPECT_NE(by_pieces.find("/Contents ["), std::string::npos);
    const std::string by_whole = zendral_io::pdf::assemble(
        d.layers.records(), whole, zendral_io::pdf::fonts::Fonts::collect(whole), true, title);
    // GTEST_SKIP returns from this helper only, and the checks above it have run by then. Callers
    // therefore do their own checks before calling it and nothing after.
    if (!zendral_io::pdf::test::readers_present())
        GTEST_SKIP() << "qpdf or pdftoppm is not installed; the pages were not rendered";
    zendral_io::pdf::test::expect_readers_accept(by_pieces, "pieces");
    using zendral_io::pdf::test::run_reader;
    const auto a = run_reader(reader, by_pieces, "pieces");
    const auto b = run_reader(reader, by_whole, "whole");
    ASSERT_TRUE(a && b) << "pdftoppm could not be started";
    // The command lines join error output to the picture with 2>&1. Without this check, two runs
    // that failed with the same message would compare as equal pictures.
    ASSERT_TRUE(a->output.starts_with(header)) << a->output.substr(0, 200);
    EXPECT_TRUE(a->output == b->output) << "the page drawn in pieces shows other pixels";
}

TEST(PdfSheetPieces, APageDrawnInPiecesIsTheWholePage) {
    Handle linked;
    const Drawing d = sheet_pieces_drawing(linked);
    PdfOptions options;
    options.links = {{linked, "https://solid.test"}};
    options.plot_transparency = true;
    const std::vector<zendral_io::pdf::SheetItem> items{{Space::model(), options}};

    auto plan = zendral_io::pdf::plan_items(d, items, options);
    ASSERT_TRUE(plan) << sheet_err(plan.error());
    const zendral_io::pdf::SheetPage& pieces = plan->pages.at(0);
    ASSERT_TRUE(pieces.pieces);
    EXPECT_GT(pieces.pieces->starts.size(), 2u);
    EXPECT_TRUE(pieces.display_list.prims.empty());

    // The reference page comes from the same items but is forced into a single display list. Links
    // are handed over here as an argument, while plan_items takes them out of the options.
    auto whole = zendral_io::pdf::sheets(d, items, zendral_io::pdf::document_links(d, options),
                                         zendral_io::pdf::SheetDraw::whole);
    ASSERT_TRUE(whole);
    const zendral_io::pdf::SheetPage& one = whole->at(0);
    ASSERT_FALSE(one.pieces);
    // These are exact comparisons, not EXPECT_NEAR: the placement must not depend on how the page
    // is drawn, or the pieces would shift against the whole.
    EXPECT_EQ(pieces.origin, one.origin);
    EXPECT_EQ(pieces.offset, one.offset);
    EXPECT_EQ(pieces.scale, one.scale);
    EXPECT_EQ(pieces.clip, one.clip);
    EXPECT_EQ(pieces.page_size, one.page_size);
    EXPECT_EQ(pieces.oc_layers, one.oc_layers);
    // Asserted first, as two empty lists would be equal too.
    ASSERT_EQ(one.links.size(), 1u);
    EXPECT_EQ(pieces.links, one.links);

    expect_pieces_show_the_whole(d, items, options, *whole, plan->title,
                                 "pdftoppm -r 30 {} 2>&1", "P6\n");
}

TEST(PdfSheetPieces, TextsDrawnInPiecesShowTheWholePage) {
    // Notes of two lines in the stroke font, the first bold, on four layers:
    // each piece's streams hold their glyphs' strokes.
    Drawing d = Drawing::new_metric();
    for (int i = 0; i < 2300; ++i) {
        zendral_model::MText t;
        // Fifty notes to a row, 70 units apart and 60 wide, with rows 12 apart: neighbours keep
        // clear of each other, and 2300 notes make 46 rows.
        t.insert = {(i % 50) * 70.0, (i / 50) * 12.0, 0};
        t.height = 2.5;
        t.width = 60.0;
        t.style = "Standard";
        // In MText code the braces limit the font change to the first line, b1 asks for bold, and
        // \P starts the second line. The running number makes each note's text different.
        t.contents = "{\\fArial|b1|i0|c0|p34;Note " + std::to_string(i) + "}\\PSee sheet 4.";
        Common c;
        c.layer = "T" + std::to_string(i % 4);
        ASSERT_TRUE(d.add(Space::model(), std::move(c), EntityKind{std::move(t)}));
    }
    const PdfOptions options;
    const std::vector<zendral_io::pdf::SheetItem> items{{Space::model(), options}};
    auto plan = zendral_io::pdf::plan_items(d, items, options);
    ASSERT_TRUE(plan) << sheet_err(plan.error());
    ASSERT_TRUE(plan->pages.at(0).pieces);
    EXPECT_GT(plan->pages.at(0).pieces->starts.size(), 2u);

    auto whole = zendral_io::pdf::sheets(d, items, {}, zendral_io::pdf::SheetDraw::whole);
    ASSERT_TRUE(whole);
    // With -gray pdftoppm writes a PGM picture, whose header is P5 where colour has P6, so the
    // option and the expected header have to change together.
    expect_pieces_show_the_whole(d, items, options, *whole, plan->title,
                                 "pdftoppm -r 100 -gray {} 2>&1", "P5\n");
}

TEST(PdfSheetPieces, TheFileIsWrittenAsItIsMadeWithTheDocumentsBytes) {
    Handle linked;
    const Drawing d = sheet_pieces_drawing(linked);
    PdfOptions options;
    options.plot_transparency = true;
    const std::vector<zendral_io::pdf::SheetItem> items{{Space::model(), options}};
    auto bytes = zendral_io::pdf::pdf_items(d, items, options);
    ASSERT_TRUE(bytes);
    // The page's streams go out as each is made, ahead of the page (object
    // 3) that lists them.
    const std::size_t page = bytes->find("\n3 0 obj\n");
    const std::size_t first_stream = bytes->find("\n4 0 obj\n");
    ASSERT_NE(page, std::string::npos);
    // If object 4 were missing, find would give npos, the largest value, and this check would fail
    // as well.
    EXPECT_LT(first_stream, page);

    const zendral_io::test::ScratchDir dir("zendral-pdf-file");
    const std::string target = dir.write("plan.pdf", "old").string();
    auto size = zendral_io::pdf::pdf_items_file(d, items, options, target);
    ASSERT_TRUE(size) << sheet_err(size.error());
    EXPECT_EQ(*size, bytes->size());
    std::ifstream in(target, std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(file == *bytes) << "the file differs from the document in memory";

    // A file that cannot be written leaves nothing, and an old one as it was.
    const std::string gone = (dir.path / "gone" / "plan.pdf").string();
    auto missing = zendral_io::pdf::pdf_items_file(d, items, options, gone);
    ASSERT_FALSE(missing);
    EXPECT_EQ(sheet_err(missing.error()), gone + ": No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(dir.path / "gone"));
    // Just the file loses its write permission; its directory can still be written to. On POSIX a
    // rename over a read-only file would succeed there, so the refusal has to come from the state
    // of the file itself.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    EXPECT_FALSE(zendral_io::pdf::pdf_items_file(d, items, options, target));
    std::ifstream again(target, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(again), {}) == *bytes);
    std::size_t entries = 0;
    // plan.pdf must be the only entry: neither the successful write nor the refused one may leave
    // a temporary file behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) entries += e.exists();
    EXPECT_EQ(entries, 1u);
}

} // namespace
