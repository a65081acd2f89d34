// Placeholder definitions of functions another part of the writer provides.

#include "zendral_io/dxf_mline.hpp"

namespace zendral_io::dxf_mline {

std::vector<zendral_dxf::Tag> objects(const dxf_write::Ctx&, std::string_view) {
    return {};
}

} // namespace zendral_io::dxf_mline
