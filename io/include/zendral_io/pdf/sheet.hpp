// One prepared page of a PDF export, and the functions that give a sheet its
// paper, its placement and its content.
//
//   auto page = zendral_io::pdf::sheet(drawing, Space::paper("Plan"), opts, links);
//   // a drawing point p lands on the page at ((p - origin) * scale + offset) * unit
//
// Everything here reads the drawing and never changes it.
//
// Public as the pages of the document plan in pdf/plan.hpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_io/io_error.hpp"
#include "zendral_io/pdf/options.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/space.hpp"
#include "zendral_render/display_list.hpp"

namespace zendral_io::pdf {

// The most layers that get optional content on one page.
inline constexpr std::size_t kMaxOcLayers = 4096;
// Points per millimetre.
inline constexpr double kPointsPerMm = 2.834645669291339;

// A clickable rectangle of a page, in points, and where it leads.
struct PageLink {
    std::array<double, 4> rect{}; // min x, min y, max x, max y
    std::string url;
    friend bool operator==(const PageLink&, const PageLink&) = default;
};

// A large model-space page drawn a piece at a time when it is written: the
// entities of each piece are drawn into a list of their own, written as
// operators, deflated and dropped, so the page's list is never held whole.
// Its lists joined in order are the list the page would otherwise hold.
struct SheetPieces {
    // Read again when the page is written: it must outlive the page.
    const zendral_model::Drawing* drawing = nullptr;
    zendral_render::Options render;                // with the point view filled in
    std::vector<const zendral_model::Entity*> entities; // model space, in drawing order
    // Where each piece's entities begin, ascending from 0; the last piece
    // ends with the entities.
    std::vector<std::size_t> starts;
    // The glyph records the page shows as text (fonts::shown_as_text), the
    // first of each face and glyph, in drawing order.
    std::vector<zendral_render::PlotText> glyphs;
};

// How a sheet is built: its whole display list, or (for a large model
// space drawn without plot styles) in pieces drawn when written.
enum class SheetDraw : std::uint8_t { whole, pieces };

struct SheetPage {
    // The rendered page after the plot-style pens were applied; empty when
    // the page is drawn in pieces.
    zendral_render::DisplayList display_list;
    std::shared_ptr<const SheetPieces> pieces; // set: drawn in pieces
    // Layers with an optional-content group on this page: distinct, in order
    // of first use, at most 4096; empty when the `layers` option is off.
    std::vector<std::uint32_t> oc_layers;
    std::vector<PageLink> links;
    std::string name;                    // "Model" or the layout's name
    std::array<double, 2> page_size{};   // points
    std::array<double, 2> origin{};      // drawing point the placement moves
    std::array<double, 2> offset{};      // where the origin lands, paper units
    double scale = 1.0;                  // paper units per drawing unit
    double unit = kPointsPerMm;          // points per paper unit
    std::array<double, 4> clip{};        // points: min x, min y, max x, max y
};

// What a sheet builder hands to `placement`: the printable rectangle and the
// paper size in paper units, and millimetres per paper unit.
struct SheetFrame {
    zendral_geom::Bounds2 printable;
    zendral_geom::Vec2 paper;
    double unit_mm = 1.0;
};

// The page setup of a sheet: the space's own (model space: the default, on A4
// for a metric drawing) with the options' paper, size, orientation, plot
// style table and (model space only) margins. Fails for a missing layout or
// an unknown paper name.
zendral_base::Result<zendral_model::PageSetup, IoError>
page_for(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
         const PdfOptions& options);

// Paper units per drawing unit: with fit, the largest that puts the content
// into the printable rectangle (1 when that is not a positive finite number);
// else the "scale" option, 1 when absent.
double placement_scale(const zendral_geom::Bounds2& content, bool fit,
                       const zendral_geom::Bounds2& printable, const PdfOptions& options);

// The drawing point (first) that lands on the sheet point (second, paper
// units): centres for model space (unless "center" is false: lower-left
// corners, plus the offset) and for a fitted layout; the origins for a
// layout drawn as it is.
std::pair<zendral_geom::Vec2, zendral_geom::Vec2>
placement(const zendral_model::Space& space, const zendral_geom::Bounds2& content, bool fit,
          const SheetFrame& frame, const PdfOptions& options);

// What a page fitted to what it draws tells the renderer's texts
// (zendral_render::Options::fitted): the chord tolerance on paper over the
// printable rectangle's diagonal; 0 when that is not a positive finite number.
double sheet_fitted(double tolerance, const zendral_geom::Bounds2& printable);

// The drawing rectangle the whole paper shows when `window` is placed on it
// at `scale` (see `placement`); none when that is not a finite rectangle.
std::optional<zendral_geom::Bounds2> sheet_paper_window(const zendral_model::Space& space,
                                                        const zendral_geom::Bounds2& window,
                                                        bool fit, double scale,
                                                        const SheetFrame& frame,
                                                        const PdfOptions& options);

// One page of an export: the space rendered with the page's options and the
// rectangles of the listed links on it. Fails only as `page_for` fails.
// With SheetDraw::pieces a large model space is measured piece by piece and
// left to be drawn when written (see SheetPieces).
zendral_base::Result<SheetPage, IoError> sheet(const zendral_model::Drawing& drawing,
                                               const zendral_model::Space& space,
                                               const PdfOptions& options,
                                               const std::vector<Link>& links,
                                               SheetDraw draw = SheetDraw::whole);

// The pages of (space, options) pairs in order; the first page that fails
// ends it with that page's error.
zendral_base::Result<std::vector<SheetPage>, IoError>
sheets(const zendral_model::Drawing& drawing,
       const std::vector<std::pair<zendral_model::Space, PdfOptions>>& items,
       const std::vector<Link>& links, SheetDraw draw = SheetDraw::whole);

} // namespace zendral_io::pdf
