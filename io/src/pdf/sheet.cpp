/*
 * Lays out one space of a drawing on a PDF page: it settles paper, scale and placement, has the
 * primitives built and derives the page's layers and link rectangles. `sheet` drives this, with
 * `page_for` choosing the paper and `placement_scale` and `placement` fitting the content. The
 * scale is worked out twice, first from the stored extents to get a curve tolerance, then from
 * what was really drawn. A large model space may instead be measured in parallel runs and kept as
 * pieces to be drawn later. Lengths pass from drawing units through paper units to points.
 */
#include "zendral_io/pdf/sheet.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "pdf/fonts.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_render/paper.hpp"
#include "zendral_render/pen.hpp"
#include "zendral_render/space.hpp"

namespace zendral_io::pdf {

using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Layout;
using zendral_model::PageSetup;
using zendral_model::Space;

namespace {

// The largest paper side a page setup gives, and the largest a page keeps.
constexpr double kMaxSetupSideMm = 5080.0;
constexpr double kMaxPageSideMm = 100000.0;

// Ignores the case of ASCII letters and gives the first match, or null. The pointer goes into
// `drawing.layouts`, so it is valid only while that list is unchanged.
const Layout* sheet_layout_named(const Drawing& drawing, const std::string& name) {
    for (const Layout& l : drawing.layouts)
        if (zendral_base::utf8::ascii_iequal(l.name, name)) return &l;
    return nullptr;
}

// Two decimals of the full value: a side of 1e300 mm prints all its 301
// digits rather than being cut off by a fixed buffer.
std::string sheet_two_decimals(double v) {
    // The largest finite double has 309 digits before the point; with sign, point and two decimals
    // that makes 313 characters, so the conversion cannot run out of room.
    std::array<char, 400> buf{};
    const auto done =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 2);
    return std::string(buf.data(), done.ptr);
}

std::string sheet_user_paper_name(double w, double h) {
    return "User (" + sheet_two_decimals(w) + " x " + sheet_two_decimals(h) + " MM)";
}

bool sheet_positive_finite(double v) {
    return std::isfinite(v) && v > 0.0;
}

// An empty box has no centre of its own, so the origin stands in for it.
Vec2 sheet_center(const Bounds2& b) {
    return b.is_empty() ? Vec2{0.0, 0.0} : b.center();
}

// Link handles and the box of their primitives.
using SheetBoxes = std::unordered_map<std::uint64_t, Bounds2>;

// Adds the points of the list's primitives to the boxes of their handles,
// through `map`.
template <class Map>
void sheet_link_boxes(const zendral_render::DisplayList& list, SheetBoxes& boxes, const Map& map) {
    for (const zendral_render::DPrim& prim : list.prims) {
        // Construction lines and rays have no extent to click on.
        if (prim.kind < zendral_render::kPolyline) continue;
        // Handle 0 marks primitives of no entity of this space (whatever
        // a layout's viewports show is drawn under it): a link naming 0
        // would cover all of that.
        if (prim.handle == 0) continue;
        // Only handles already in the map are followed, so the caller has to enter each wanted
        // handle with an empty box first.
        auto it = boxes.find(prim.handle);
        if (it == boxes.end()) continue;
        // Triangles and masks index `list.tris`, the other kinds `list.points`; the same `first`
        // means different vertices in the two arrays.
        const bool tris = prim.kind == zendral_render::kTris || prim.kind == zendral_render::kMask;
        const std::vector<Vec2>& pts = tris ? list.tris : list.points;
        // Added in 64 bits, since a 32-bit sum could wrap round and pass the test. A primitive
        // reaching past its array is skipped whole.
        if (std::uint64_t(prim.first) + prim.count > pts.size()) continue;
        for (std::uint32_t i = 0; i < prim.count; ++i)
            it->second.add(map(pts[prim.first + i])); // skips non-finite points
    }
}

// Model spaces of fewer entities are drawn whole.
constexpr std::size_t kPiecesFrom = 2048;
// Entities measured together: a run's list is held only while measured.
constexpr std::size_t kMeasureRun = 64;
// A piece ends after the run that brings its operators to about this many
// bytes (as estimated from its primitives and vertices).
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// What the measuring of one run keeps of its list.
struct SheetRun {
    // Bounds of the run's primitives in drawing units; merged over the runs they replace the
    // bounds of a list built whole.
    Bounds2 bounds;
    std::vector<std::uint32_t> layers; // distinct, in order of first use
    std::vector<zendral_render::PlotText> glyphs;
    SheetBoxes boxes; // drawing units
    std::size_t bytes = 0;
    // `inserts` and `held` are summed over all runs, and the totals decide whether drawing in runs
    // matches drawing the whole.
    std::uint64_t inserts = 0;
    std::uint64_t held = 0;
};

// The key of a glyph a page shows as text: its face and glyph id.
using SheetGlyphKey = std::tuple<const void*, std::uint32_t, std::uint32_t>;

// Equal keys hash alike, and a collision costs only time, since the set still compares the whole
// tuple.
struct SheetGlyphKeyHash {
    std::size_t operator()(const SheetGlyphKey& k) const {
        const std::size_t a = std::hash<const void*>{}(std::get<0>(k));
        return a ^ (std::size_t{std::get<1>(k)} * 0x9E3779B97F4A7C15ull) ^
               (std::size_t{std::get<2>(k)} << 1);
    }
};

// Builds the display list of one run and keeps only a summary of it; the list itself is freed on
// return, which bounds the memory held while a large drawing is measured. It writes to nothing
// shared, so runs can be measured side by side.
SheetRun sheet_run(const Drawing& drawing, std::span<const zendral_model::Entity* const> run,
                   const zendral_render::Options& render, bool layers, const SheetBoxes& wanted) {
    const zendral_render::DisplayList list = zendral_render::build_run(drawing, run, render, true);
    SheetRun r;
    r.bounds = list.bounds;
    r.inserts = list.inserts;
    r.held = list.held;
    // As the content writer estimates a page's operators.
    r.bytes = 64 + list.prims.size() * 24 + list.points.size() * 16 + list.tris.size() * 12;
    if (layers) {
        std::unordered_set<std::uint32_t> seen;
        for (std::uint32_t l : list.layers)
            if (seen.insert(l).second) r.layers.push_back(l);
    }
    // Each glyph is kept once per run here, and `sheet_measured` removes the repeats between runs.
    std::unordered_set<SheetGlyphKey, SheetGlyphKeyHash> seen;
    for (const zendral_render::PlotText& t : list.texts)
        if (fonts::shown_as_text(list, t) && seen.insert({t.font.get(), t.face, t.gid}).second)
            r.glyphs.push_back(t);
    if (!wanted.empty()) {
        // Every run starts from its own copy of the empty boxes, so no two threads add to the same
        // one.
        r.boxes = wanted;
        sheet_link_boxes(list, r.boxes, [](Vec2 p) { return p; });
    }
    return r;
}

// What a sheet drawn in pieces learned from measuring them.
struct SheetDrawn {
    std::shared_ptr<const SheetPieces> pieces;
    Bounds2 bounds;
    std::vector<std::uint32_t> layers; // distinct, in order of first use
    SheetBoxes boxes;                  // drawing units
};

// A large model space measured run by run on the worker pool; none when it
// is to be drawn whole (small, styled, or spending so much block expansion
// that runs drawn apart would draw otherwise than the whole).
std::optional<SheetDrawn> sheet_measured(const Drawing& drawing,
                                         const zendral_render::Options& options, bool layers,
                                         const std::vector<Link>& links) {
    const zendral_render::Options render =
        zendral_render::with_point_view(drawing, Space::model(), options);
    // Too few entities, or no list of them at all, sends the sheet back to being drawn whole.
    auto entities = zendral_render::model_runs(drawing, render, true);
    if (!entities || entities->size() < kPiecesFrom) return std::nullopt;
    SheetBoxes wanted;
    for (const Link& link : links) wanted.emplace(link.first.value, Bounds2{});

    const std::span<const zendral_model::Entity* const> all(*entities);
    // Rounded up so that a remainder gets a run of its own: 2049 entities make 33 runs, the last
    // holding one entity.
    std::vector<SheetRun> runs((all.size() + kMeasureRun - 1) / kMeasureRun);
    // The vector has its full size beforehand and each index is written by one task, so no lock is
    // needed. The merge below goes by index, which makes the result independent of the order in
    // which tasks finish.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, runs.size(), 1),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t k = r.begin(); k != r.end(); ++k) {
                              const std::size_t first = k * kMeasureRun;
                              const std::size_t n = std::min(kMeasureRun, all.size() - first);
                              runs[k] = sheet_run(drawing, all.subspan(first, n), render, layers,
                                                  wanted);
                          }
                      });
    std::uint64_t inserts = 0, held = 0;
    for (const SheetRun& r : runs) {
        inserts += r.inserts;
        held += r.held;
    }
    // Known only once every run has been measured; when it fails, the measurements are dropped and
    // the caller builds the whole list.
    if (!zendral_render::runs_join_whole(inserts, held)) return std::nullopt;

    auto pieces = std::make_shared<SheetPieces>();
    SheetDrawn out;
    std::unordered_set<std::uint32_t> layer_seen;
    std::unordered_set<SheetGlyphKey, SheetGlyphKeyHash> glyph_seen;
    std::size_t bytes = 0;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        SheetRun& r = runs[k];
        // Tested before the run is added, so a piece ends after the run that takes it over the
        // limit. A run of 64 two-point primitives counts 64 + 64 * 24 + 128 * 16 = 3648 bytes, so
        // 288 of them fill a piece and the next one starts at entity 18432.
        if (k == 0 || bytes >= kPieceBytes) {
            pieces->starts.push_back(k * kMeasureRun);
            bytes = 0;
        }
        bytes += r.bytes;
        out.bounds.merge(r.bounds);
        // Taking the runs in order keeps the layers in order of first use over the whole space,
        // just as within one run.
        for (std::uint32_t l : r.layers)
            if (layer_seen.insert(l).second) out.layers.push_back(l);
        for (zendral_render::PlotText& t : r.glyphs)
            if (glyph_seen.insert({t.font.get(), t.face, t.gid}).second)
                pieces->glyphs.push_back(std::move(t));
        // One handle may have primitives in several runs; the first use creates an empty box and
        // the rest are merged into it.
        for (const auto& [handle, box] : r.boxes) out.boxes[handle].merge(box);
        // Frees the run's summary as soon as it is merged, so both copies are not held to the end.
        r = SheetRun{};
    }
    // A plain pointer: the drawing must outlive the pieces and stay where it is.
    pieces->drawing = &drawing;
    // The settings used for measuring are kept with the pieces, so that drawing them later can
    // match the bounds and glyphs found here.
    pieces->render = render;
    // Comes last because `all` is a view of this list and the runs were cut from it.
    pieces->entities = std::move(*entities);
    out.pieces = std::move(pieces);
    return out;
}

} // namespace

// Later steps override earlier ones: the layout's own setup or the model default, then a named
// paper, then an explicit size, then orientation, table and margins. Fails on an unknown layout or
// paper name.
zendral_base::Result<PageSetup, IoError> page_for(const Drawing& drawing, const Space& space,
                                                  const PdfOptions& options) {
    PageSetup page;
    if (space.is_model()) {
        // With a paper unit of one millimetre the model starts from A4; otherwise the defaults of
        // `PageSetup` stand.
        if (zendral_render::paper::paper_unit_mm(drawing) == 1.0) {
            if (const auto* a4 = zendral_render::paper::paper_size("A4")) {
                page.paper = std::string(a4->name);
                page.widthMm = a4->width_mm;
                page.heightMm = a4->height_mm;
            }
        }
    } else {
        const Layout* layout = sheet_layout_named(drawing, *space.layout());
        if (!layout) return fail(IoError::message("no layout `" + *space.layout() + "`"));
        page = layout->page;
    }
    if (options.paper) {
        const auto* paper = zendral_render::paper::paper_size(*options.paper);
        if (!paper) return fail(IoError::message("unknown paper size `" + *options.paper + "`"));
        page.paper = std::string(paper->name);
        page.widthMm = paper->width_mm;
        page.heightMm = paper->height_mm;
    }
    if (options.size) {
        const auto [w, h] = *options.size;
        // The name shows the size asked for and only the sides are limited: 6000 x 100 is named
        // "User (6000.00 x 100.00 MM)" but gets a width of 5080.
        page.paper = sheet_user_paper_name(w, h);
        page.widthMm = std::min(w, kMaxSetupSideMm);
        page.heightMm = std::min(h, kMaxSetupSideMm);
    }
    if (options.landscape) page.landscape = *options.landscape;
    if (options.plot_style_table) page.plotStyleTable = *options.plot_style_table;
    // Margins from the options apply to model space alone; a layout keeps those of its page setup.
    if (space.is_model() && options.margins) page.marginsMm = *options.margins;
    // A NaN side stays NaN: the sheet builder replaces it by the default.
    if (!std::isnan(page.widthMm)) page.widthMm = std::clamp(page.widthMm, 1.0, kMaxSetupSideMm);
    if (!std::isnan(page.heightMm)) page.heightMm = std::clamp(page.heightMm, 1.0, kMaxSetupSideMm);
    return page;
}

// Gives paper units per drawing unit. When fitting, the tighter direction decides: content of 200
// x 100 on a printable area of 190 x 277 allows 0.95 and 2.77, so the scale is 0.95.
double placement_scale(const Bounds2& content, bool fit, const Bounds2& printable,
                       const PdfOptions& options) {
    if (!fit) return options.scale.value_or(1.0);
    if (content.is_empty()) return 1.0;
    const double pw = std::max(printable.width(), 0.0);
    const double ph = std::max(printable.height(), 0.0);
    // The lower bound avoids dividing by zero for a flat drawing: a vertical line has no width, so
    // its height alone sets the scale.
    const double s =
        std::min(pw / std::max(content.width(), 1e-12), ph / std::max(content.height(), 1e-12));
    return sheet_positive_finite(s) ? s : 1.0;
}

// Gives a point of the drawing and the point of the paper it lands on; any other point p goes to
// (p - origin) * scale + target.
std::pair<Vec2, Vec2> placement(const Space& space, const Bounds2& content, bool fit,
                                const SheetFrame& frame, const PdfOptions& options) {
    if (space.is_model()) {
        // Centring is the default for model space, and it leaves the offset unused: an offset
        // takes effect only when `center` is false.
        if (options.center.value_or(true))
            return {sheet_center(content), sheet_center(frame.printable)};
        const Vec2 origin = content.is_empty() ? Vec2{0.0, 0.0} : content.min;
        Vec2 target = frame.printable.is_empty() ? Vec2{0.0, 0.0} : frame.printable.min;
        if (options.offset) {
            // The offset is in millimetres and the target in paper units: with 25.4 mm to the
            // unit, an offset of 50.8 moves the drawing by 2.
            target.x += (*options.offset)[0] / frame.unit_mm;
            target.y += (*options.offset)[1] / frame.unit_mm;
        }
        return {origin, target};
    }
    if (fit) return {sheet_center(content), sheet_center(frame.printable)};
    // A layout that is not fitted keeps its own coordinates, with its origin at the corner of the
    // paper.
    return {Vec2{0.0, 0.0}, Vec2{0.0, 0.0}};
}

// The tolerance as a share of the printable diagonal: 0.05 on an area of 300 x 400 gives 0.0001.
// An area without extent would divide by zero and gives 0 instead.
double sheet_fitted(double tolerance, const Bounds2& printable) {
    const double diagonal = std::hypot(printable.width(), printable.height());
    const double f = tolerance / diagonal;
    return sheet_positive_finite(f) ? f : 0.0;
}

// Reverses the placement to find which part of the drawing the whole paper covers. With scale 0.5,
// window centre (100, 50) and a 200 x 100 paper whose printable centre is also (100, 50), the
// corners map back to (-100, -50) and (300, 150). None when the scale is unusable or the corners
// overflow.
std::optional<Bounds2> sheet_paper_window(const Space& space, const Bounds2& window, bool fit,
                                          double scale, const SheetFrame& frame,
                                          const PdfOptions& options) {
    if (!sheet_positive_finite(scale)) return std::nullopt;
    const auto [origin, target] = placement(space, window, fit, frame, options);
    Bounds2 out;
    for (const Vec2 corner : {Vec2{0.0, 0.0}, frame.paper})
        out.add(origin + (corner - target) * (1.0 / scale));
    if (!out.is_valid() || !out.min.is_finite() || !out.max.is_finite()) return std::nullopt;
    return out;
}

zendral_base::Result<SheetPage, IoError> sheet(const Drawing& drawing, const Space& space,
                                               const PdfOptions& options,
                                               const std::vector<Link>& links, SheetDraw draw) {
    // Has to succeed before the layout is looked up below, because that lookup is dereferenced
    // without a test for null.
    auto setup = page_for(drawing, space, options);
    if (!setup) return fail(setup.error());
    const PageSetup& page = *setup;

    // A layout is drawn under the name it is stored with.
    Space where = space;
    std::string name = "Model";
    if (!space.is_model()) {
        name = sheet_layout_named(drawing, *space.layout())->name;
        where = Space::paper(name);
    }

    const double u = zendral_render::paper::paper_unit_mm(drawing, page);

    double w_mm =
        sheet_positive_finite(page.widthMm) ? std::min(page.widthMm, kMaxPageSideMm) : 215.9;
    double h_mm =
        sheet_positive_finite(page.heightMm) ? std::min(page.heightMm, kMaxPageSideMm) : 279.4;
    // The sides are sorted first, so the landscape flag alone sets the orientation: 297 x 210
    // without it becomes 210 x 297.
    const double long_side = std::max(w_mm, h_mm), short_side = std::min(w_mm, h_mm);
    w_mm = page.landscape ? long_side : short_side;
    h_mm = page.landscape ? short_side : long_side;

    const Vec2 paper{w_mm / u, h_mm / u};
    // Margins are in the order left, bottom, right, top. One that is negative or not finite counts
    // as zero.
    auto margin = [&](std::size_t i) {
        const double m = page.marginsMm[i];
        return std::isfinite(m) && m > 0.0 ? m / u : 0.0;
    };
    Bounds2 printable{{0.0, 0.0}, paper};
    // Margins that would leave no room are all ignored, and the full paper stays printable: 110 mm
    // on both sides of a 210 mm page, for example.
    if (paper.x > margin(0) + margin(2) && paper.y > margin(1) + margin(3))
        printable = {{margin(0), margin(1)}, {paper.x - margin(2), paper.y - margin(3)}};

    const bool lineweights =
        options.lineweights.value_or(space.is_model() ? true : page.lineweights);
    const bool transparency = options.plot_transparency.value_or(page.plotTransparency);

    std::shared_ptr<const zendral_model::PlotStyleTable> styles;
    if (auto table = zendral_model::plotstyle::plot_style_table(drawing, page.plotStyleTable))
        styles = std::make_shared<const zendral_model::PlotStyleTable>(std::move(*table));

    // The region shown and whether it is fitted to the printable area.
    const bool windowed = space.is_model() && options.window &&
                          options.window->min.x <= options.window->max.x &&
                          options.window->min.y <= options.window->max.y;
    // Model space and windows are fitted by default, while a layout is plotted at its scale unless
    // the options ask for fitting.
    const bool fit = options.fit.value_or(windowed || space.is_model());
    // The primitives need a tolerance, the tolerance needs a scale, and nothing has been drawn
    // yet, so the stored extents serve as a first estimate.
    const Bounds2 provisional = windowed ? *options.window : drawing.extents(where);
    double scale = placement_scale(provisional, fit, printable, options);

    // Curves are flattened to 0.05 mm on paper.
    double tolerance = (0.05 / u) / std::max(scale, 1e-300);
    if (!sheet_positive_finite(tolerance)) tolerance = 0.001;

    zendral_render::Options render;
    render.plot_styles = styles;
    render.tolerance = tolerance;
    // A page fitted to what is drawn holds all of it, however large: the
    // texts measure themselves against it. A window's page shows the paper
    // around the window, and what lies off it is not drawn.
    if (fit && !windowed) render.fitted = sheet_fitted(0.05 / u, printable);
    if (windowed) render.window = sheet_paper_window(where, *options.window, fit, scale,
                                                     {printable, paper, u}, options);
    render.point_view = windowed ? options.window->height() : 0.0;
    render.lineweights = lineweights;
    render.transparency = transparency;
    render.text = true;
    render.fill = true;

    SheetPage out;
    std::optional<SheetDrawn> measured;
    // Also empty when the space turns out unsuited to pieces, and then the list is built whole
    // just below.
    if (draw == SheetDraw::pieces && space.is_model())
        measured = sheet_measured(drawing, render, options.layers, links);
    if (!measured) {
        out.display_list = zendral_render::build_space(drawing, where, render, true);
    } else {
        out.pieces = std::move(measured->pieces);
    }
    zendral_render::DisplayList& list = out.display_list;
    // With pieces the display list stays empty, so its bounds must not be used.
    const Bounds2 drawn = measured ? measured->bounds : list.bounds;

    const Bounds2 region = windowed ? *options.window : drawn;
    // Replaces the estimate, as the primitives may cover another area than the extents said. From
    // here on this scale applies to the page.
    scale = placement_scale(region, fit, printable, options);
    Vec2 origin{0.0, 0.0}, target{0.0, 0.0};
    const bool placed = space.is_model() || fit;
    if (placed)
        std::tie(origin, target) = placement(space, region, fit, {printable, paper, u}, options);

    // Needs the final scale, so it cannot run right after the list is built. A measured sheet has
    // no list here to apply it to.
    if (!measured) zendral_render::pen::apply(list, u * scale);

    out.name = std::move(name);
    out.origin = {origin.x, origin.y};
    out.offset = {target.x, target.y};
    out.scale = scale;
    out.unit = u * kPointsPerMm;
    out.page_size = {paper.x * out.unit, paper.y * out.unit};
    // A placed drawing is clipped to the printable area, a layout in its own coordinates to the
    // full page.
    if (placed) {
        out.clip = {std::min(printable.min.x, printable.max.x) * out.unit,
                    std::min(printable.min.y, printable.max.y) * out.unit,
                    std::max(printable.min.x, printable.max.x) * out.unit,
                    std::max(printable.min.y, printable.max.y) * out.unit};
    } else {
        out.clip = {0.0, 0.0, out.page_size[0], out.page_size[1]};
    }

    if (options.layers) {
        const std::size_t layer_count = drawing.layers.size();
        std::unordered_set<std::uint32_t> taken;
        for (std::uint32_t layer : measured ? measured->layers : list.layers) {
            if (out.oc_layers.size() >= kMaxOcLayers) break;
            // Skips indexes outside the drawing's layer table as well as repeats; neither counts
            // towards the limit.
            if (layer >= layer_count || !taken.insert(layer).second) continue;
            out.oc_layers.push_back(layer);
        }
    }

    if (!links.empty()) {
        // The same mapping as in `placement`, continued to points: with origin 0, scale 2, offset
        // 5 and unit 3, x = 10 gives (20 + 5) * 3 = 75. It reads `out`, so it must follow the
        // assignments above.
        auto to_page = [&](Vec2 p) {
            return Vec2{((p.x - out.origin[0]) * out.scale + out.offset[0]) * out.unit,
                        ((p.y - out.origin[1]) * out.scale + out.offset[1]) * out.unit};
        };
        SheetBoxes boxes;
        for (const Link& link : links) boxes.emplace(link.first.value, Bounds2{});
        if (measured) {
            // Measured in drawing units: the placement keeps the order of
            // coordinates, so the corners land where the extremes do.
            for (const auto& [handle, box] : measured->boxes) {
                if (box.is_empty()) continue;
                Bounds2& on_page = boxes[handle];
                on_page.add(to_page(box.min));
                on_page.add(to_page(box.max));
            }
        } else {
            sheet_link_boxes(list, boxes, to_page);
        }
        for (const Link& link : links) {
            const Bounds2& box = boxes[link.first.value];
            // A handle with nothing drawn on this sheet gets no rectangle, so the links of the
            // whole document can be passed to every sheet.
            if (box.is_empty()) continue;
            // Two points are added on each side, then the box is cut to the clip. A horizontal
            // line, whose box has no height, thus gets a strip four points high, and a box wholly
            // outside the clip fails the size test below.
            const double x0 = std::max(box.min.x - 2.0, out.clip[0]);
            const double y0 = std::max(box.min.y - 2.0, out.clip[1]);
            const double x1 = std::min(box.max.x + 2.0, out.clip[2]);
            const double y1 = std::min(box.max.y + 2.0, out.clip[3]);
            if (x1 - x0 > 0.0 && y1 - y0 > 0.0)
                out.links.push_back({{x0, y0, x1, y1}, link.second});
        }
    }
    return out;
}

// Builds the pages one after another in the order of `items`, one for each. The first failure ends
// the run, and the pages already built are discarded.
zendral_base::Result<std::vector<SheetPage>, IoError>
sheets(const Drawing& drawing, const std::vector<std::pair<Space, PdfOptions>>& items,
       const std::vector<Link>& links, SheetDraw draw) {
    std::vector<SheetPage> pages;
    pages.reserve(items.size());
    for (const auto& [space, options] : items) {
        auto page = sheet(drawing, space, options, links, draw);
        if (!page) return fail(page.error());
        pages.push_back(std::move(*page));
    }
    return pages;
}

} // namespace zendral_io::pdf
