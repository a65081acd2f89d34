// Placeholder declaration until the arrow-name module lands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zendral_io::dxf_ext {

struct ArrowBlock {
    std::string block;
    std::uint8_t kind = 0;
};

std::optional<ArrowBlock> arrow_block_name(std::string_view name);

} // namespace zendral_io::dxf_ext
