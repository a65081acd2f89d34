#include "zendral_dwg/facility.hpp"

namespace zendral_dwg::native {

// No DWG reader and writer is built into this program yet: opening and saving
// DWG files report so rather than guess at the format.
const Facility* facility() {
    return nullptr;
}

} // namespace zendral_dwg::native
