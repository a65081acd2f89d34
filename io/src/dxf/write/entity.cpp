// The entity record writer: the one place that picks a record by entity kind.

#include "zendral_io/dxf_write_entity.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>

#include "dxf/write/common.hpp"
#include "dxf/write/plane.hpp"
#include "dxf/write/records.hpp"

namespace zendral_io::dxf_write {

namespace {

// The annotative mark goes at the end of the entity's own record, before the
// sub-records some kinds write after it (the attributes of a block reference).
void mark_annotative(W& w, std::size_t start) {
    const auto from =
        w.tags.begin() + static_cast<std::ptrdiff_t>(std::min(start + 1, w.tags.size()));
    const auto end =
        std::find_if(from, w.tags.end(), [](const zendral_dxf::Tag& t) { return t.code == 0; });
    W mark;
    annotative_xdata(mark);
    w.tags.insert(end, std::make_move_iterator(mark.tags.begin()),
                  std::make_move_iterator(mark.tags.end()));
}

} // namespace

void entity(W& w, const zendral_model::Drawing& drawing, const zendral_model::Entity& e,
            std::string_view owner, bool paper, const Ctx& ctx) {
    const std::size_t start = w.tags.size();
    // The kind's payload type picks its overload; boxed payloads arrive
    // unboxed, and the kinds that share a payload record (ray and
    // construction line, solid and trace) have distinct wrapper types.
    // A payload held in world coordinates for a plane seen from below goes
    // out in the object coordinates its record gives.
    if (std::optional<zendral_model::EntityKind> k = file_payload(e)) {
        const zendral_model::Entity held{e.handle, e.common, std::move(*k)};
        held.kind.visit(
            [&](const auto& payload) { record(w, drawing, held, payload, owner, paper, ctx); });
    } else {
        e.kind.visit(
            [&](const auto& payload) { record(w, drawing, e, payload, owner, paper, ctx); });
    }
    if (!ctx.anno_objects.empty() && ctx.anno_objects.contains(e.handle) && w.tags.size() > start)
        mark_annotative(w, start);
}

} // namespace zendral_io::dxf_write
