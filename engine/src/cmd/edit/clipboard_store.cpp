// The clipboard's content, the checks of the paste commands, and pasting the
// content as a new block.
#include <cstdio>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/blocks/blocks.hpp"
#include "zendral_engine/cmd/edit/clipboard.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::clipboard {

using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Handle;

namespace {

constexpr std::string_view kEmpty = "the clipboard is empty";

// "A$C" and the upper-case hexadecimal digits of the low 32 bits.
std::string clip_block_name(std::uint64_t n) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(n & 0xFFFF'FFFFu));
    return std::string("A$C") + digits;
}

} // namespace

void set(Session& session, std::vector<zendral_model::Entity> entities, Drawing defs,
         std::optional<std::uint64_t> doc, zendral_geom::Vec2 base) {
    session.clipboard = std::move(entities);
    session.clip_base = base;
    const std::uint64_t serial = session.clip_source ? session.clip_source->serial + 1 : 1;
    session.clip_source = ClipSource{doc, std::make_shared<const Drawing>(std::move(defs)), serial};
}

std::optional<UserText> has_clip(const Session& session) {
    if (!session.has_document()) return UserText("no drawing open");
    if (session.clipboard.empty()) return UserText("the clipboard is empty");
    return std::nullopt;
}

std::optional<UserText> can_paste_orig(const Session& session) {
    if (auto reason = has_clip(session)) return reason;
    if (session.clip_source && session.clip_source->doc == session.docs[session.current].id) {
        return UserText("the clipboard holds objects from this drawing; Paste to Original "
                        "Coordinates pastes into another drawing");
    }
    return std::nullopt;
}

EngineResult<Handle> paste_block(Session& session, zendral_geom::Vec2 at) {
    if (session.clipboard.empty()) return fail(bad("pasteblock", kEmpty));
    if (!session.has_document()) return fail(EngineError::no_document());
    // Held here, so that the content stays alive whatever the insertion does.
    const std::vector<zendral_model::Entity> clip = session.clipboard;
    const DrawingPtr defs = session.clip_source ? session.clip_source->defs : nullptr;
    const zendral_geom::Vec2 base = session.clip_base;

    // A failure anywhere leaves the drawing as it was: no merged definitions
    // and no new block stay behind.
    return all_or_nothing(session, [&]() -> EngineResult<Handle> {
        auto target = session.doc_mut();
        if (!target) return fail(target.error());
        Drawing& t = **target;
        const RenameMap renamed = defs ? merge(t, *defs) : RenameMap{};

        std::optional<std::string> name;
        for (std::uint64_t k = 0; k < 1'000'000; ++k) {
            std::string candidate = clip_block_name(t.next_handle + k);
            if (t.block(candidate) == nullptr) {
                name = std::move(candidate);
                break;
            }
        }
        if (!name) return fail(bad("pasteblock", "no free block name"));

        zendral_model::Block def = zendral_model::Block::make(*name);
        def.base = {base.x, base.y, 0.0};
        for (const zendral_model::Entity& e : clip) {
            zendral_model::Entity adopted = adopt(t, e, renamed);
            t.ensure_layer(adopted.common.layer);
            def.entities.push(std::move(adopted));
        }
        t.blocks.insert_or_assign(*name, std::make_shared<zendral_model::Block>(std::move(def)));

        auto ref = blocks::insert_with(session, *name, std::nullopt, nlohmann::json::object(), at,
                                       1.0, 1.0, 0.0);
        if (!ref) return fail(ref.error());
        session.set_selection({*ref});
        return *ref;
    });
}

} // namespace zendral_engine::cmd::clipboard
