// Placeholder until space rendering lands; removed by it.
#include <cstdlib>

#include "zendral_render/space.hpp"
#include "zendral_render/viewport.hpp"

namespace zendral_render {
using zendral_doc::Drawing;
// Ends the process whatever the arguments, so a caller never gets a DisplayList, not even an empty
// one.
DisplayList build_space(const Drawing&, const zendral_doc::Space&, const Options&, bool) {
    std::abort();
}
// The build_entities overloads differ only in the type of their second parameter, so the form in
// which entities are passed picks the body; each one aborts.
DisplayList build_entities(const Drawing&, std::span<const zendral_doc::Entity>, const Options&) {
    std::abort();
}
DisplayList build_entities(const Drawing&, std::span<const zendral_doc::Handle>, const Options&) {
    std::abort();
}
DisplayList build_entities(const Drawing&, const zendral_doc::EntityStore&, const Options&) {
    std::abort();
}
DisplayList build_entities(const Drawing&, const zendral_doc::Entity&, const Options&) {
    std::abort();
}
// No Options come back, so a caller cannot go on with the ones it passed in.
Options with_point_view(const Drawing&, const zendral_doc::Space&, const Options&) {
    std::abort();
}
void contents(Builder&, const Drawing&, const zendral_doc::Viewport&, const Bounds2&,
              const ClipRegion&) {
    std::abort();
}
// Aborts rather than giving an empty optional, so a caller never gets to test the result.
std::optional<clip::PolyClip> viewport_clip(const Drawing&, Handle, const zendral_doc::Viewport&) {
    std::abort();
}
void append_clipped(Builder&, const DisplayList&, const ClipRegion&) { std::abort(); }
DisplayList viewport_content(const Drawing&, const zendral_doc::Space&, Handle, const Bounds2&,
                             const Options&) {
    std::abort();
}
} // namespace zendral_render
