// Finding and editing the dimensions a dimension editing command was given.
#include "cmd/annotate/annotate_dimedit.hpp"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"

namespace zendral_engine::cmd::annotate {

using zendral_model::Dimension;
using zendral_model::Handle;

// Filters handle lists down to dimensions, applies one edit to them and reports the count.
// Commands call `dims_of` first, which skips handles that name nothing or something else, then
// `edit_dims`, which instead fails on a handle that names nothing. Both work on the session's
// current drawing. `handles_json` and `finish_changed` serve the typed commands on either side of
// their runner.
std::vector<Handle> dims_of(const Session& session, const std::vector<Handle>& handles) {
    std::vector<Handle> out;
    if (!session.has_document()) return out;
    // `current` is used as an index, so the document check has to come first.
    const zendral_model::Drawing& d = *session.docs[session.current].drawing;
    for (Handle h : handles) {
        const auto* e = d.entity(h);
        if (e && (*e)->kind.get<Dimension>()) out.push_back(h);
    }
    return out;
}

EngineResult<std::size_t> edit_dims(Session& session, const std::vector<Handle>& handles,
                                    const DimEdit& edit) {
    if (!session.has_document()) return zendral_base::fail(EngineError::no_document());
    // Every handle is checked before the first change, so that a stale handle
    // leaves all the dimensions as they were.
    {
        // This read-only view ends with the block, before `doc_mut` hands out the drawing to
        // change.
        const zendral_model::Drawing& d = *session.docs[session.current].drawing;
        for (Handle h : handles)
            if (!d.entity(h))
                return zendral_base::fail(
                    EngineError(zendral_model::DocError{zendral_model::DocError::NoSuchEntity{h}}));
    }
    auto drawing = session.doc_mut();
    if (!drawing) return zendral_base::fail(drawing.error());
    std::size_t changed = 0;
    for (Handle h : handles) {
        auto done = (*drawing)->modify_entity(h, [&](zendral_model::Entity& e) {
            auto* dim = e.kind.get<Dimension>();
            if (!dim || !edit(*dim)) return;
            dim->block.reset();
            ++changed;
        });
        if (!done) return zendral_base::fail(EngineError(done.error()));
    }
    return changed;
}

void finish_changed(Session& session, const nlohmann::json& result) {
    std::uint64_t n = 0;
    // Takes non-negative integers: 3 is shown as 3, while -1 and 2.5 give 0. The unsigned test
    // comes first because a value such as 2^63 would turn negative when read as `int64_t`.
    if (const auto* c = result.is_object() && result.contains("changed") ? &result["changed"] : nullptr;
        c && c->is_number_integer() && (c->is_number_unsigned() || c->get<std::int64_t>() >= 0))
        n = c->get<std::uint64_t>();
    session.echo(UserText("{n} dimension(s) changed.", {{"n", std::to_string(n)}}));
    session.set_selection({});
}

nlohmann::json handles_json(const std::vector<Handle>& handles) {
    // Starting from an array makes an empty list [] rather than null.
    nlohmann::json out = nlohmann::json::array();
    for (Handle h : handles) out.push_back(h.hex());
    return out;
}

} // namespace zendral_engine::cmd::annotate
