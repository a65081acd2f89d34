// Placeholders until the functions' own code lands.

#include "zendral_io/dxf_image.hpp"

namespace zendral_io::dxf_image {

std::vector<zendral_dxf::Tag> objects(const Plan&, std::string_view) {
    return {};
}

} // namespace zendral_io::dxf_image
