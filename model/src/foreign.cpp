#include "zendral_model/drawing.hpp"

namespace zendral_model {

std::set<Handle> Foreign::data_store_entities() const {
    std::set<Handle> out;
    for (const RawTag& t : acds_data) {
        if (t.code != 320) continue;
        if (const auto h = Handle::parse_hex(t.value)) out.insert(*h);
    }
    return out;
}

} // namespace zendral_model
