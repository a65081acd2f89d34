// A change made from a typed command that must either happen whole or not at
// all: when it fails, the current drawing and selection go back to what they
// were before it, as a failing JSON run of an undoable command does. The
// machine then asks its question again with nothing half added.
#pragma once

#include <utility>

#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd {

template <class Change>
auto all_or_nothing(Session& session, Change&& change) {
    const bool had_doc = session.has_document();
    DrawingPtr before;
    std::vector<zendral_model::Handle> selection;
    std::uint64_t doc = 0;
    if (had_doc) {
        const DocState& state = session.docs[session.current];
        before = state.drawing;
        selection = state.selection;
        doc = state.id;
    }
    auto result = std::forward<Change>(change)();
    if (!result.ok() && had_doc) session.roll_back(doc, before, selection);
    return result;
}

} // namespace zendral_engine::cmd
