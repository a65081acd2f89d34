// libFuzzer target: any bytes as a font file to subset for PDF output. The
// subsetter never reads outside its input and, when it succeeds, writes an
// sfnt file whose words sum to the checksum constant.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "zendral_fonts/subset.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zendral_fonts;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    for (std::uint32_t index : {0u, 1u}) {
        Face face{bytes, index};
        (void)subset::embedding(face);
        auto out = subset::subset(face, {1, 2, 3, 36, 0xFFFF});
        if (out) {
            if (out->size() % 4 != 0 || out->size() > subset::kMaxBytes) __builtin_trap();
            std::uint32_t sum = 0;
            for (std::size_t i = 0; i < out->size(); i += 4)
                sum += (std::uint32_t{(*out)[i]} << 24) | (std::uint32_t{(*out)[i + 1]} << 16) |
                       (std::uint32_t{(*out)[i + 2]} << 8) | (*out)[i + 3];
            if (sum != 0xB1B0AFBAu) __builtin_trap();
        }
        (void)subset::info(face);
        (void)subset::advance(face, 36);
    }
    return 0;
}
