// Placeholder until entity drawing lands; removed by it.
#include <cstdlib>

#include "zendral_render/context.hpp"

namespace zendral_render {
Ctx Ctx::top(const Drawing&, Handle) { std::abort(); }
std::optional<Color> Ctx::layer_color(std::string_view) const { std::abort(); }
double Ctx::scale() const { std::abort(); }
void entity(Builder&, const Ctx&, const Entity&) { std::abort(); }
Resolved resolve_common(const Ctx&, const Common&, bool) { std::abort(); }
Ctx sub_ctx(const Ctx&, const Entity&, const Mat3&) { std::abort(); }
zendral_doc::TextStyle text_style(const Drawing&, std::string_view) { std::abort(); }
std::shared_ptr<const zendral_doc::PlotStyleTable> style_table(const Drawing&,
                                                               const zendral_doc::Space&,
                                                               const Options&, bool) {
    std::abort();
}
void insert(Builder&, const Ctx&, const Entity&, const zendral_doc::Insert&, const Ink&) {
    std::abort();
}
} // namespace zendral_render
