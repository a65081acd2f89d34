/*
 * The status function returns its right argument unchanged.
 */
#include "zendral_ui/vpscale.hpp"

namespace zendral_ui::vpscale {

float status(CadApp&, float right, float) {
    return right;
}

} // namespace zendral_ui::vpscale
