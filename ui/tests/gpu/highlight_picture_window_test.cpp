// The selection highlight on a rasteriser on the processor, in a real
// (virtual) window: a highlight of a thousand or more lines is kept as a
// picture drawn over frames, each of them showing the part drawn so far, and
// once whole it is pixel for pixel the highlight drawn at once; a selection
// changed while its highlight is half drawn never has the old one finished.
// Skipped without a display or with a GL on a graphics card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "../window_rig.hpp"
#include "canvas_pixels.hpp"
#include "gpu/frame_picture.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/gpu/gpu_canvas.hpp"

namespace zendral_ui {
namespace {

using test::drive;
using test::have_display;
using test::pixel;

// Long lines fanned across the canvas, as a large drawing's random lines
// are: every one of them many pixels long.
std::vector<zendral_model::Handle> add_fan(CadApp& app, int count) {
    std::vector<zendral_model::Handle> out;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / count;
        const auto h = app.session.add_entity(zendral_model::EntityKind{
            zendral_model::Line{{0.0, 100.0 * t, 0.0}, {400.0, 100.0 * (1.0 - t), 0.0}}});
        EXPECT_TRUE(h);
        if (h) out.push_back(*h);
    }
    return out;
}

struct HighlightRun {
    std::optional<Screenshot> shot;
    canvas::Rect canvas;
    std::uint64_t elements = 0;        // the highlight layer's elements
    std::uint64_t drawn = 0;           // its elements drawn into pictures
    std::uint64_t drawn_at_change = 0; // ... when the selection changed
    bool partial_at_change = false;    // its picture was not whole then
    bool whole_at_change = true;       // the window said the canvas was shown whole then
    bool whole_at_end = false;         // ... once settled
    bool skipped = false;              // the GL draws on a graphics card
};

// Opens `lines` lines, selects `first` (a range of them), and, when
// `second` is set, selects that range instead a step later; the last frame
// is settled. `frame_elements` is the share of a frame's drawing (0: every
// picture at once).
HighlightRun run_highlight(int lines, std::pair<int, int> first,
                           std::optional<std::pair<int, int>> second,
                           std::uint64_t frame_elements) {
    HighlightRun out;
    CadApp app = test::app_without_grid();
    std::vector<zendral_model::Handle> all;
    const auto res = [&app] { return app.canvas.gpu_resources; };
    const auto pick = [&all](std::pair<int, int> r) {
        return std::vector<zendral_model::Handle>(all.begin() + r.first, all.begin() + r.second);
    };
    const auto layer_elements = [&] {
        std::uint64_t n = 0;
        const gpu::Layer& l = res()->layers[gpu::kHighlightLayer];
        for (const auto* batches : {&l.lines, &l.fills, &l.quads})
            for (const gpu::Batch& b : *batches) n += b.count;
        return n;
    };
    std::vector<test::Step> steps = {
        {[](RawInput& raw) { raw.events.push_back(PointerGone{}); }, nullptr},
        {[&](RawInput&) {
             ASSERT_TRUE(res());
             if (!res()->processor_rasteriser) {
                 out.skipped = true;
                 return;
             }
             res()->frame_elements = frame_elements;
             res()->frame_budget_ms = 1e9; // the share in elements alone
             all = add_fan(app, lines);
             app.canvas.zoom_extents_pending = true;
         },
         nullptr},
        {[&](RawInput&) {
             if (!out.skipped) app.session.set_selection(pick(first));
         },
         nullptr},
    };
    if (second) {
        steps.push_back({[&](RawInput&) {
                             if (out.skipped) return;
                             const gpu::Resources& r = *res();
                             out.drawn_at_change = r.picture_elements[gpu::kHighlightLayer];
                             out.partial_at_change = r.unfinished_frame == r.frames;
                             out.whole_at_change = gpu::canvas_shown_whole();
                             app.session.set_selection(pick(*second));
                         },
                         nullptr});
    }
    steps.push_back({nullptr, [&](Frame& f) { f.screenshots.push_back(1); }});
    steps.push_back({nullptr, [&](Frame&) {
                         if (out.skipped) return;
                         if (app.canvas.view) out.canvas = app.canvas.view->rect;
                         out.elements = layer_elements();
                         out.drawn = res()->picture_elements[gpu::kHighlightLayer];
                         out.whole_at_end = gpu::canvas_shown_whole();
                     }});
    drive(app, std::move(steps), &out.shot);
    return out;
}

// Pixels of the top four fifths of the canvas (the command line floats over
// its foot, with its caret) that differ between the two, and the ones of the
// selection's blue in the first.
std::pair<std::size_t, std::size_t> highlight_pixels(const HighlightRun& a, const HighlightRun& b) {
    const Screenshot& p = *a.shot;
    const Screenshot& q = *b.shot;
    EXPECT_EQ(p.width, q.width);
    EXPECT_EQ(p.height, q.height);
    const double px = test::pixels_per_point(p);
    const canvas::Rect& r = a.canvas;
    const auto blue = [](test::Rgb c) { return c.b > 200 && c.r < 160 && c.b - c.r > 80; };
    std::size_t differing = 0;
    std::size_t selected = 0;
    for (int y = std::max(static_cast<int>(r.min_y * px), 0);
         y < std::min({static_cast<int>((r.min_y + r.height() * 4 / 5) * px), p.height, q.height});
         ++y) {
        for (int x = std::max(static_cast<int>(r.min_x * px), 0);
             x < std::min({static_cast<int>(r.max_x * px), p.width, q.width}); ++x) {
            const test::Rgb c = pixel(p, x, y);
            const test::Rgb d = pixel(q, x, y);
            if (c.r != d.r || c.g != d.g || c.b != d.b) ++differing;
            if (blue(c)) ++selected;
        }
    }
    return {differing, selected};
}

TEST(HighlightPictureWindow, AThousandLinesHighlightedAreDrawnOverFramesAndEndAsDrawnAtOnce) {
    if (!have_display()) GTEST_SKIP() << "no display";
    constexpr int kLines = 1'200;
    const HighlightRun at_once = run_highlight(kLines, {0, kLines}, std::nullopt, 0);
    if (at_once.skipped) GTEST_SKIP() << "the GL draws on a graphics card";
    // 120 elements a frame: ten frames or more for the highlight.
    const HighlightRun spread = run_highlight(kLines, {0, kLines}, std::nullopt, 120);
    ASSERT_TRUE(at_once.shot);
    ASSERT_TRUE(spread.shot);
    // Far fewer than the drawing's own kept pictures need, still kept, and
    // each of its elements drawn into the picture once.
    ASSERT_GE(spread.elements, std::uint64_t{kLines});
    EXPECT_LT(spread.elements, gpu::Resources{}.keep_from);
    EXPECT_EQ(spread.drawn, spread.elements);
    const auto [differing, selected] = highlight_pixels(at_once, spread);
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(selected, 1000u); // the highlight is there in both
}

TEST(HighlightPictureWindow, ASelectionChangedWhileItsHighlightIsHalfDrawnNeverFinishesTheOld) {
    if (!have_display()) GTEST_SKIP() << "no display";
    constexpr int kLines = 2'400;
    const std::pair<int, int> first{0, kLines / 2};
    const std::pair<int, int> second{kLines / 2, kLines};
    const HighlightRun alone = run_highlight(kLines, second, std::nullopt, 0);
    if (alone.skipped) GTEST_SKIP() << "the GL draws on a graphics card";
    // Six elements a frame: the first highlight is far from whole when the
    // selection changes.
    const HighlightRun changed = run_highlight(kLines, first, second, 6);
    ASSERT_TRUE(alone.shot);
    ASSERT_TRUE(changed.shot);
    EXPECT_TRUE(changed.partial_at_change);
    // What the window reports of the frame shown agrees: half drawn then,
    // whole once settled.
    EXPECT_FALSE(changed.whole_at_change);
    EXPECT_TRUE(changed.whole_at_end);
    EXPECT_GT(changed.drawn_at_change, 0u);
    // What was drawn of the first highlight, then the second one whole:
    // the rest of the first was never drawn.
    EXPECT_LT(changed.drawn_at_change, changed.elements);
    EXPECT_EQ(changed.drawn, changed.drawn_at_change + changed.elements);
    // And the settled canvas is the second selection's, drawn at once.
    const auto [differing, selected] = highlight_pixels(alone, changed);
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(selected, 1000u);
}

} // namespace
} // namespace zendral_ui
