// libFuzzer target: any text either reads as a plotter configuration or fails
// with a message; a configuration read writes out again and reads back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zendral_model/plotter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zendral_model::plotter::PlotterConfig;
    auto r =
        PlotterConfig::from_file_text(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!r) return 0;
    auto back = PlotterConfig::from_file_text(r->to_file_text());
    if (!back || !(*back == *r)) std::abort();
    return 0;
}
