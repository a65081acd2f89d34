// libFuzzer target: any bytes either import as an SVG drawing or fail with a
// message; an imported drawing is then measured as opening it would, and
// written back out as SVG.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "svg/export.hpp"
#include "zendral_io/svg_read.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/space.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto r = zendral_io::svg_read::read(bytes);
    if (!r) return 0;
    const auto ext = r->extents(zendral_model::Space::model());
    (void)ext;
    const auto svg = zendral_io::svg::export_window_with(*r, zendral_model::Space::model(),
                                                         std::nullopt, true);
    (void)svg;
    return 0;
}
