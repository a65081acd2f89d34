// The single entry of the file code: opening, saving, saving at a chosen
// release and exporting a drawing, chosen by the file's content and the
// extension of its name. Everything works on bytes in memory; reading and
// writing the disk is the caller's business.
//
//   auto d = zendral_io::read(bytes, "plan.dwg");             // DWG by content
//   auto b = zendral_io::write_framed(drawing, "plan.png", {}); // 2400 x 1600
//   auto c = zendral_io::write_with(drawing, "plan.dxf", {.binary = true});
//   if (!d) show(d.error().display());
//
// The functions keep no state and may run on several threads at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/space.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_io/io_error.hpp"

namespace zendral_dwg::native {
class Facility;
}

namespace zendral_io {

// A save at a chosen release: binary DXF, and the release (none: the
// drawing's own, from $ACADVER, else 2018).
struct SaveAs {
    bool binary = false;
    std::optional<zendral_dxf::Version> release;
};

// The largest DWG file opened, and the most DXF text its conversion may make.
inline constexpr std::uint64_t kMaxDwgInput = 536'870'912;
inline constexpr std::uint64_t kMaxDwgDxf = 1'073'741'824;

// The image that writing a ".png" path gives.
inline constexpr std::uint32_t kPngWidth = 2400;
inline constexpr std::uint32_t kPngHeight = 1600;

template <class T>
using IoResult = zendral_base::Result<T, IoError>;

// The extension of the path's file name, ASCII letters lowered; empty when the
// name has no dot after its first character.
std::string ext(std::string_view path);

// The extensions (lower case, without the dot) that name a file type this
// dispatch knows, whether or not this build can read or write it: "dxf",
// "dwg", "dwt", "png", "svg", "svgz", "pdf".
const std::vector<std::string>& known_extensions();

// A drawing from a file's bytes and its name or path. DWG is recognised by its
// first bytes; otherwise the extension chooses the reader, and an unfamiliar
// extension is tried as DXF. The drawing's notes carry what reading left out.
IoResult<zendral_model::Drawing> read(std::string_view bytes, std::string_view name);

// As `read`, for recovering a damaged file: DXF content is read up to the
// first group that cannot be read (dxf_read::read_past_damage); DWG and the
// other kinds are read as `read` reads them.
IoResult<zendral_model::Drawing> read_damaged(std::string_view bytes, std::string_view name);

// The bytes of a DXF (ASCII or binary) or DWG file of the release `save`
// chooses; other extensions as `write_framed` writes them.
IoResult<std::string> write_with(const zendral_model::Drawing& drawing, std::string_view path,
                                 const SaveAs& save);

// The bytes of the file the path's extension chooses. The export window,
// when given, is the drawing area a PNG, SVG or PDF output shows.
IoResult<std::string> write_framed(const zendral_model::Drawing& drawing, std::string_view path,
                                   std::optional<zendral_geom::Bounds2> window);

// A PNG of one space on the dark canvas background: the window when given,
// else the drawn content with a small margin.
IoResult<std::string> png_framed(const zendral_model::Drawing& drawing,
                                 const zendral_model::Space& space, std::uint32_t width,
                                 std::uint32_t height, std::optional<zendral_geom::Bounds2> window);

// Nothing for a usable export window, else why it is not.
IoResult<void> check_window(const zendral_geom::Bounds2& window);

// The same three operations with the DWG reader and writer given (none: DWG
// files cannot be opened or saved). The forms above use the one built in.
IoResult<zendral_model::Drawing> read(std::string_view bytes, std::string_view name,
                                    const zendral_dwg::native::Facility* dwg);
IoResult<std::string> write_with(const zendral_model::Drawing& drawing, std::string_view path,
                                 const SaveAs& save, const zendral_dwg::native::Facility* dwg);
IoResult<std::string> write_framed(const zendral_model::Drawing& drawing, std::string_view path,
                                   std::optional<zendral_geom::Bounds2> window,
                                   const zendral_dwg::native::Facility* dwg);

} // namespace zendral_io
