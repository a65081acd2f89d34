// libFuzzer target: any bytes either read into a drawing or fail with a
// message.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zendral_io/dxf_read.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto r =
        zendral_io::dxf_read::read(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)r;
    return 0;
}
