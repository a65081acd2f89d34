// libFuzzer target: any bytes as a font file. The faces of a file share its
// bytes and come in index order, at most 32; the questions asked of a face
// never fail, and the glyph substitution reader takes any table.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "zendral_fonts/detail/font_db.hpp"
#include "zendral_fonts/ttf.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zendral_fonts;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    (void)ttf::detail::gsub_has_joining(*bytes);

    std::vector<Face> faces = ttf::faces(bytes);
    if (faces.size() > 32) __builtin_trap();
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (faces[i].font != bytes) __builtin_trap();
        if (i > 0 && faces[i].index <= faces[i - 1].index) __builtin_trap();
        (void)faces[i].names();
        (void)faces[i].has_joining_features();
        for (char32_t ch : {U'A', U'\u0627', U'\u4E00', U'\U0001F600'})
            (void)faces[i].has_glyph(ch);
    }
    return 0;
}
