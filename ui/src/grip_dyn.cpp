// Grip dimensions, as far as they are built: no boxes, so no key is taken
// and no point is held.
#include "zendral_ui/grip_dyn.hpp"

namespace zendral_ui::grip_dyn {

bool tab(CadApp&) {
    return false;
}

bool submit(CadApp&) {
    return false;
}

std::optional<zendral_geom::Vec2> constrain(CadApp&, zendral_geom::Vec2) {
    return std::nullopt;
}

} // namespace zendral_ui::grip_dyn
