/*
 * Undoes an open reference edit, and through `committed` gives a view of the drawing without it.
 * The discard removes the edit's objects and restores the insert's visibility; `drop_made_layers`
 * then clears the layers the edit made, where nothing uses them.
 */
#include "zendral_model/refedit.hpp"

#include <algorithm>

#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_model {

void Drawing::end_refedit_discard(const RefEdit& edit) {
    // Objects already gone are passed over: remove_entity gives null for them.
    for (const WorkItem& item : edit.working)
        if (item.source) remove_entity(item.host);
    for (const auto& [copy, shown] : edit.faded) remove_entity(copy);

    const auto show = [&](Entity& e) { e.common.visible = edit.was_visible; };
    // `modify` returns false when the handle is not in that store, so the layouts are tried only
    // if the model lacks the insert.
    if (!model.modify(edit.insert, show)) {
        for (Layout& l : layouts)
            if (l.entities.modify(edit.insert, show)) break;
    }
    // Last, because `edit` may be this drawing's own record.
    refedit.reset();
}

void drop_made_layers(Drawing& drawing, const RefEdit& edit) {
    using zendral_base::utf8::ascii_iequal;
    const auto on = [](const EntityStore& store, std::string_view layer) {
        return std::any_of(store.begin(), store.end(), [&](const EntityPtr& e) {
            return ascii_iequal(e->common.layer, layer);
        });
    };
    const auto used = [&](std::string_view layer) {
        // The current layer counts as used even with no object on it.
        if (ascii_iequal(drawing.header.str("CLAYER", "0"), layer)) return true;
        if (on(drawing.model, layer)) return true;
        for (const Layout& l : drawing.layouts)
            if (on(l.entities, layer)) return true;
        return false;
    };
    for (const std::string& name : edit.made_layers) {
        if (used(name)) continue;
        const auto gone = std::find_if(drawing.layers.begin(), drawing.layers.end(),
                                       [&](const Layer& l) { return ascii_iequal(l.name, name); });
        if (gone != drawing.layers.end()) drawing.layers.erase(gone);
    }
}

Committed Drawing::committed() const {
    if (!refedit) return Committed(this);
    Drawing copy = *this;
    // Kept apart from `copy`, whose own record is reset by the discard.
    const RefEdit edit = *refedit;
    copy.end_refedit_discard(edit);
    // Must follow the discard: until then the edit's own objects would keep their layers in use.
    drop_made_layers(copy, edit);
    return Committed(std::move(copy));
}

} // namespace zendral_model
