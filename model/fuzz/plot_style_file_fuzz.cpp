// libFuzzer target: any text either reads as a plot style table or fails with
// a message; a table read writes out again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zendral_model/plot_style.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto r = zendral_model::PlotStyleTable::from_file_text(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (r) (void)r->to_file_text();
    return 0;
}
