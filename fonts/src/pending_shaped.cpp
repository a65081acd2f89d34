// Placeholder until text fonts and shaped runs land; removed by them.
#include <cstdlib>

#include "zendral_fonts/shaped.hpp"

namespace zendral_fonts {
TextFont TextFont::resolve(std::string_view) { std::abort(); }
void Shaped::push_glyph(std::vector<Contour>, std::optional<TextGlyph>) { std::abort(); }
void Shaped::extend(Shaped&&) { std::abort(); }
void Shaped::map(const std::function<Vec2(Vec2)>&) { std::abort(); }
std::vector<DecodedChar> decode_controls(std::string_view) { std::abort(); }
std::vector<std::vector<Vec2>> decorations(const std::vector<DecorationSpan>&, double) {
    std::abort();
}
} // namespace zendral_fonts
