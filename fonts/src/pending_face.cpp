// Placeholder until the font database lands; removed by it.
#include <cstdlib>

#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts {
// Each body here calls std::abort, which ends the process at once: nothing is returned or thrown,
// so a caller cannot recover, and no destructors run.
std::vector<std::string> Face::names() const { std::abort(); }
bool Face::has_glyph(char32_t) const { std::abort(); }
bool Face::has_joining_features() const { std::abort(); }
FontBytes Db::file(const std::string&) { std::abort(); }
namespace ttf {
// No lock object ever comes back, so code after this call is not reached.
DbLock lock() { std::abort(); }
std::vector<Face> faces(const FontBytes&) { std::abort(); }
std::string norm(std::string_view) { std::abort(); }
std::optional<Face> find(std::string_view) { std::abort(); }
std::string font_alt() { std::abort(); }
void set_font_alt(std::string_view) { std::abort(); }
std::string fallback_fonts() { std::abort(); }
void set_fallback_fonts(std::string_view) { std::abort(); }
// An empty result would tell complex::source_of to go on to its last choice, but the process ends
// before it can test for one.
std::optional<Face> fallback_for(char32_t) { std::abort(); }
std::string clean_name(std::string_view) { std::abort(); }
std::vector<std::string> split_list(std::string_view) { std::abort(); }
std::size_t weight_penalty(std::string_view, std::string_view) { std::abort(); }
std::size_t common_prefix(std::string_view, std::string_view) { std::abort(); }
} // namespace ttf
} // namespace zendral_fonts
