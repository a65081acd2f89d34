// The groups of one entity for the Lisp entity functions: the file record
// writer run on a private, empty context, its own record cut out of the result.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxf/write/state.hpp"
#include "zendral_model/space.hpp"
#include "zendral_io/dxf_write_entity.hpp"

namespace zendral_io::dxf_write {

using zendral_dxf::Tag;

std::pair<std::string, std::vector<Tag>> entity_groups(const zendral_model::Drawing& drawing,
                                                       const zendral_model::Entity& e) {
    W w = W::starting_at(drawing.next_handle);
    const Ctx ctx; // release 2018, every lookup empty
    const std::optional<zendral_model::Space> space = drawing.space_of(e.handle);
    const bool paper = space && !space->is_model();
    // An old-style polyline shows as the lightweight record, whose groups
    // hold its vertices, so that what a program reads it can also write.
    if (const auto* pl = e.kind.get<zendral_model::LwPolyline>(); pl && pl->heavy) {
        zendral_model::LwPolyline light = *pl;
        light.heavy = false;
        entity(w, drawing, zendral_model::Entity{e.handle, e.common, {std::move(light)}}, "0",
               paper, ctx);
    } else {
        entity(w, drawing, e, "0", paper, ctx);
    }

    std::pair<std::string, std::vector<Tag>> out;
    if (w.tags.empty()) return out;
    if (w.tags.front().code == 0) out.first = w.tags.front().str();
    // Sub-records (vertices, attributes, further records) start at the next
    // 0 group; owner and reactor pointers (330) mean nothing outside a file.
    for (std::size_t i = 1; i < w.tags.size() && w.tags[i].code != 0; ++i) {
        if (w.tags[i].code != 330) out.second.push_back(std::move(w.tags[i]));
    }
    return out;
}

} // namespace zendral_io::dxf_write
