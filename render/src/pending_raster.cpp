// Placeholder until raster output lands; removed by it.
#include <cstdlib>

#include "zendral_render/raster.hpp"

namespace zendral_render::raster {
// Ends the process whatever the arguments, so no View comes back.
View View::fit(const Bounds2&, std::uint32_t, std::uint32_t, double) { std::abort(); }
View View::of_window(const Bounds2&, std::optional<std::uint32_t>, std::optional<std::uint32_t>) {
    std::abort();
}
// Aborts instead of returning an empty optional, so a caller cannot handle the call as a failed
// render.
std::optional<Image> render(const DisplayList&, const View&, const RasterOptions&) { std::abort(); }
std::optional<std::vector<std::uint8_t>> render_png(const DisplayList&, const View&,
                                                    const RasterOptions&) {
    std::abort();
}
} // namespace zendral_render::raster
