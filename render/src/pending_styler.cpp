// Placeholder until the styler lands; removed by it.
#include <cstdlib>

#include "zendral_render/plotstyle.hpp"

namespace zendral_render::plotstyle {
// Gives the Styler members definitions that link but call std::abort, so reaching one ends the
// process instead of handing back a made-up style. No exception is thrown and no destructor runs,
// so a caller cannot recover at run time.
std::optional<Styler> Styler::make(const zendral_doc::Drawing&,
                                   std::shared_ptr<const zendral_doc::PlotStyleTable>) {
    std::abort();
}
std::optional<std::size_t> Styler::named_index(const Ctx&, const zendral_doc::Common&) const {
    std::abort();
}
const zendral_doc::PlotStyle* Styler::style_for(const Ink&, std::optional<std::size_t>) const {
    std::abort();
}
std::optional<std::size_t> Styler::style_index(const Ink&, std::optional<std::size_t>) const {
    std::abort();
}
std::pair<Ink, float> Styler::apply(const Ink&, std::optional<std::size_t>, bool, float) const {
    std::abort();
}
LinetypeOverride Styler::linetype(const Ink&, std::optional<std::size_t>) const { std::abort(); }
} // namespace zendral_render::plotstyle
