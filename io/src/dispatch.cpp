// Which reader or writer handles a file, from its bytes and its extension.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "svg/export.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_dwg/native.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_io/io.hpp"
#include "zendral_io/pdf/plan.hpp"
#include "zendral_io/svg_read.hpp"
#include "zendral_render/picture.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"

namespace zendral_io {

using zendral_base::fail;
using zendral_dwg::native::Facility;
using zendral_dxf::Version;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::Drawing;

// Only the text of the document error is kept, so its kind is lost here and two errors with the
// same text compare equal.
IoError IoError::from(const zendral_model::DocError& error) {
    return message(error.message());
}

namespace {

constexpr zendral_color::Rgb kPngBackground{33, 40, 48};
// Share of the image a fitted drawing may fill along its tighter side; png_framed leaves it out
// when the caller gives a window.
constexpr double kPngMargin = 0.95;
// Largest absolute value of a window coordinate that check_window lets through; exactly 1e12 still
// passes.
constexpr double kWindowLimit = 1e12;

// DWG files begin with "AC10" and two digits, whatever their name says.
bool is_dwg(std::string_view bytes) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The size test comes first because the indexing after it relies on it. "AC1015" followed by
    // at least one more byte matches; the six characters alone do not.
    return bytes.size() >= 7 && bytes.substr(0, 4) == "AC10" && digit(bytes[4]) && digit(bytes[5]);
}

// A DWG is read in two steps: converted to DXF text within the two size limits, then parsed by the
// ordinary DXF reader. A failure of either step comes back as a Message, and the suffix added to a
// parse error tells the user that it speaks of the converted text.
IoResult<Drawing> read_dwg(std::string_view bytes, const Facility* dwg) {
    // A null facility selects the overload that takes none.
    auto converted =
        dwg ? zendral_dwg::native::dwg_to_dxf_noted(*dwg, bytes, kMaxDwgInput, kMaxDwgDxf)
            : zendral_dwg::native::dwg_to_dxf_noted(bytes, kMaxDwgInput, kMaxDwgDxf);
    if (!converted) return fail(IoError::message(converted.error()));
    auto drawing = dxf_read::read(converted->dxf);
    if (!drawing) {
        return fail(
            IoError::message(drawing.error().display() + " (in the DXF converted from this DWG)"));
    }
    // The reader's counts concern the intermediate text, not the file the
    // user opened; its notes (a block the file lists but does not define, a
    // table too large to read) concern the drawing itself and follow the
    // conversion notes.
    std::vector<std::string> notes = std::move(converted->notes);
    notes.insert(notes.end(), std::make_move_iterator(drawing->notes.begin()),
                 std::make_move_iterator(drawing->notes.end()));
    drawing->notes = std::move(notes);
    drawing->dropped_records.clear();
    return std::move(*drawing);
}

// The midpoint of a and b without overflowing their sum.
double mid(double a, double b) {
    // With opposite signs b - a could overflow: for -1.5e308 and 1.5e308 it would be infinite,
    // while the halves add up to 0. With equal signs the difference cannot overflow, so 1e308 and
    // 1.6e308 give 1e308 + 0.3e308 = 1.3e308.
    if ((a < 0) != (b < 0)) return a / 2 + b / 2;
    return a + (b - a) / 2;
}

// to_chars without a precision writes the fewest digits that read back as the same double,
// whatever the locale. That always fits in 64 characters, so the error code is not looked at.
std::string shortest(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

std::string IoError::display() const {
    if (const auto* m = std::get_if<Message>(&v)) return m->text;
    return "unsupported file type `" + std::get<Unsupported>(v).ext + "`";
}

// The lower-cased text after the last dot of the last path component: "a/Plan.DXF/" gives "dxf"
// and "x.tar.gz" gives "gz". A name without a dot, ending in one, or with its only dot in front
// (".dxf") gives an empty string, which the readers and writers below treat as DXF.
std::string ext(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "..") return {};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return zendral_base::utf8::ascii_lower(zendral_base::utf8::lossy(name.substr(dot + 1)));
}

const std::vector<std::string>& known_extensions() {
    // Every extension `read`, `write_with` and `write_framed` below answer
    // for by name.
    static const std::vector<std::string> known = {"dxf", "dwg",  "dwt", "png",
                                                   "svg", "svgz", "pdf"};
    return known;
}

// Content outranks the name: a DWG called "plan.dxf" is still read as DWG. After that the
// extension decides, and a reader chosen by extension reports its own error.
IoResult<Drawing> read(std::string_view bytes, std::string_view name, const Facility* dwg) {
    if (is_dwg(bytes)) return read_dwg(bytes, dwg);
    std::string e = ext(name);
    if (e.empty() || e == "dxf") return dxf_read::read(bytes);
    if (e == "svg" || e == "svgz") return svg_read::read(bytes);
    // An unfamiliar extension: DXF content opens whatever the name says.
    if (bytes.size() <= 4) return fail(IoError::unsupported(std::move(e)));
    auto drawing = dxf_read::read(bytes);
    // The DXF reader's message is dropped here, since the name never claimed DXF; the user is told
    // the type is unsupported instead.
    if (!drawing) return fail(IoError::unsupported(std::move(e)));
    return drawing;
}

IoResult<Drawing> read(std::string_view bytes, std::string_view name) {
    return read(bytes, name, zendral_dwg::native::facility());
}

// Follows the same routing as `read`, so a change to one has to be made in the other. Only the DXF
// branches differ, using read_past_damage; DWG and SVG content gets the ordinary readers.
IoResult<Drawing> read_damaged(std::string_view bytes, std::string_view name) {
    if (is_dwg(bytes)) return read(bytes, name);
    std::string e = ext(name);
    if (e.empty() || e == "dxf") return dxf_read::read_past_damage(bytes);
    if (e == "svg" || e == "svgz") return svg_read::read(bytes);
    if (bytes.size() <= 4) return fail(IoError::unsupported(std::move(e)));
    auto drawing = dxf_read::read_past_damage(bytes);
    if (!drawing) return fail(IoError::unsupported(std::move(e)));
    return drawing;
}

IoResult<std::string> write_with(const Drawing& drawing, std::string_view path, const SaveAs& save,
                                 const Facility* dwg) {
    const Version release = save.release.value_or(dxf_write::save_release(drawing));
    const std::string e = ext(path);
    if (e.empty() || e == "dxf") {
        return dxf_write::file_bytes(drawing, release, save.binary);
    }
    if (e == "dwg" && !save.binary) {
        // A release the user did not choose is raised to 2004, the oldest the
        // DWG writer is asked for by default.
        const Version target = save.release ? release : std::max(release, Version{Version::R2004});
        // The DWG writer takes DXF text, so the drawing is first written as DXF for the target
        // release and then converted.
        const std::string text = dxf_write::dwg_bridge(drawing, target);
        const std::string_view name = target.acadver();
        auto bytes = dwg ? zendral_dwg::native::dxf_to_dwg_as(*dwg, text, name)
                         : zendral_dwg::native::dxf_to_dwg_as(text, name);
        if (!bytes) return fail(IoError::message(bytes.error()));
        return std::move(*bytes);
    }
    if (save.binary) {
        return fail(IoError::message("binary output is for DXF files, not `" + e + "`"));
    }
    // No extension, "dxf" and "dwg" have all been dealt with above, so write_framed does not send
    // these paths straight back here. The release in `save` is not passed on.
    return write_framed(drawing, path, std::nullopt, dwg);
}

IoResult<std::string> write_with(const Drawing& drawing, std::string_view path,
                                 const SaveAs& save) {
    return write_with(drawing, path, save, zendral_dwg::native::facility());
}

IoResult<std::string> write_framed(const Drawing& drawing, std::string_view path,
                                   std::optional<Bounds2> window, const Facility* dwg) {
    std::string e = ext(path);
    // A template is saved as a DWG file beside the name given.
    if (e == "dwt") return write_with(drawing, std::string(path) + ".dwg", SaveAs{}, dwg);
    // The window matters to the picture formats alone; for DXF and DWG it is ignored, even when it
    // would fail the check.
    if (window && (e == "png" || e == "svg" || e == "pdf")) {
        auto checked = check_window(*window);
        if (!checked) return fail(checked.error());
    }
    if (e.empty() || e == "dxf" || e == "dwg") return write_with(drawing, path, SaveAs{}, dwg);
    if (e == "png") {
        return png_framed(drawing, zendral_model::Space::model(), kPngWidth, kPngHeight, window);
    }
    if (e == "pdf") {
        // One sheet of model space with the default options.
        zendral_io::pdf::PdfOptions options;
        options.window = window;
        return zendral_io::pdf::pdf_sheets(drawing, {zendral_model::Space::model()}, options);
    }
    if (e == "svg") {
        return svg::export_window_with(drawing, zendral_model::Space::model(), window, true);
    }
    return fail(IoError::unsupported(std::move(e)));
}

IoResult<std::string> write_framed(const Drawing& drawing, std::string_view path,
                                   std::optional<Bounds2> window) {
    return write_framed(drawing, path, window, zendral_dwg::native::facility());
}

IoResult<std::string> png_framed(const Drawing& drawing, const zendral_model::Space& space,
                                 std::uint32_t width, std::uint32_t height,
                                 std::optional<Bounds2> window) {
    zendral_render::Options options;
    options.lineweights = false;
    options.transparency = true;

    // False for an inverted box and for one with NaN in it, since comparisons with NaN are false.
    // The view then stays centred on 0,0 at scale 1.
    const auto ordered = [](const Bounds2& b) { return b.min.x <= b.max.x && b.min.y <= b.max.y; };
    // The view of the window, or of what is drawn with a margin.
    const auto frame = [&](const Bounds2& drawn) {
        const Bounds2 area = window.value_or(drawn);
        Vec2 center{0.0, 0.0};
        double scale = 1.0;
        if (ordered(area)) {
            center = {mid(area.min.x, area.max.x), mid(area.min.y, area.max.y)};
            // The smaller ratio makes the whole area fit: 200 x 100 units in a 1000 x 800 image
            // give min(5, 8) = 5, or 4.75 with the margin. The 1e-9 floor avoids dividing by zero
            // when the area is a point or a straight horizontal or vertical line.
            scale = std::min(width / std::max(area.width(), 1e-9),
                             height / std::max(area.height(), 1e-9));
            if (!window) scale *= kPngMargin;
        }
        if (!std::isfinite(scale) || scale <= 0) scale = 1.0;
        return zendral_render::raster::View{center, scale, width, height};
    };
    // Built for the view it is seen through, as the canvas builds its list:
    // what the picture cannot show is not laid out.
    const zendral_render::Picture picture =
        window ? zendral_render::build_picture(drawing, space, options, frame(*window))
               : zendral_render::build_fitted_picture(drawing, space, options, frame);
    const zendral_render::DisplayList& list = picture.list;
    // The view must be the one the list was built for; without a window it is known only once the
    // drawn extents have been measured.
    const zendral_render::raster::View& view = picture.view;

    const zendral_render::raster::RasterOptions style{1.0f, 0.0f, kPngBackground, true};
    auto png = zendral_render::raster::render_png(list, view, style);
    if (!png) return fail(IoError::message("render failed"));
    return std::string(png->begin(), png->end());
}

// The order of the checks matters: NaN would slip through the later comparisons, and the size
// limit keeps the subtractions finite.
IoResult<void> check_window(const Bounds2& w) {
    const std::array<double, 4> coords = {w.min.x, w.min.y, w.max.x, w.max.y};
    double largest = 0.0;
    for (double c : coords) {
        if (!std::isfinite(c)) {
            return fail(IoError::message("export window: coordinates must be finite numbers"));
        }
        largest = std::max(largest, std::abs(c));
    }
    if (largest > kWindowLimit) {
        return fail(IoError::message("export window: coordinates must lie within \u00b11e12"));
    }
    // The smallest side grows with the coordinates, because doubles get coarser far from the
    // origin. Around x = 1000000 it is 0.001, so a width of 0.0005 is refused; within 1 of the
    // origin it is 1e-9. Swapped corners give a negative size and are refused too.
    const double tolerance = std::max(largest, 1.0) * 1e-9;
    const double width = w.max.x - w.min.x;
    const double height = w.max.y - w.min.y;
    if (width < tolerance || height < tolerance) {
        return fail(IoError::message("export window: width and height must be positive (got " +
                                     shortest(width) + " x " + shortest(height) + ")"));
    }
    return {};
}

} // namespace zendral_io
