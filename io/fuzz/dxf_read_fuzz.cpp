// libFuzzer target: any bytes either read into a drawing or fail with a
// message, and a read drawing goes through what opening it does next:
// measuring the model space to frame it on the canvas.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/space.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto r = zendral_io::read(bytes, "fuzz.dxf");
    if (!r) return 0;
    const auto ext = r->extents(zendral_model::Space::model());
    (void)ext;
    return 0;
}
