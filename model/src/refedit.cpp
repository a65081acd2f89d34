#include "zendral_model/refedit.hpp"

#include "zendral_model/drawing.hpp"

namespace zendral_model {

void Drawing::end_refedit_discard(const RefEdit& edit) {
    // Objects already gone are passed over: remove_entity gives null for them.
    for (const WorkItem& item : edit.working)
        if (item.source) remove_entity(item.host);
    for (const auto& [copy, shown] : edit.faded) remove_entity(copy);

    const auto show = [&](Entity& e) { e.common.visible = edit.was_visible; };
    if (!model.modify(edit.insert, show)) {
        for (Layout& l : layouts)
            if (l.entities.modify(edit.insert, show)) break;
    }
    // Last, because `edit` may be this drawing's own record.
    refedit.reset();
}

Committed Drawing::committed() const {
    if (!refedit) return Committed(this);
    Drawing copy = *this;
    copy.end_refedit_discard(*refedit);
    return Committed(std::move(copy));
}

} // namespace zendral_model
