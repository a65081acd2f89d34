/*
 * Holds the checks that naming and nesting blocks depend on: whether a name may be used, which
 * block an entity refers to, whether a set of entities reaches a given block, and whether typed
 * text is a non-zero number. The nesting search follows references through the drawing's block
 * definitions.
 */
#include "zendral_engine/cmd/block_define.hpp"

#include <unordered_set>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/units.hpp"

namespace zendral_engine::cmd::blocks {

bool valid_block_name(std::string_view name) {
    if (name.size() > 255) return false;
    // Refusing blank names here also guards front() below, which needs at least one character. The
    // limit of 255 above counts bytes, not letters.
    if (zendral_base::utf8::trim(name).empty()) return false;
    if (name.front() == '*') return false;
    return name.find_first_of("<>/\\\":;?*|,=`") == std::string_view::npos;
}

std::optional<std::string> referenced_block(const zendral_model::Entity& e) {
    if (const auto* ref = e.kind.get<zendral_model::Insert>()) return ref->block;
    return std::nullopt;
}

bool references_block(const zendral_model::Drawing& drawing,
                      std::span<const zendral_model::Entity> entities, std::string_view name) {
    // Depth first with an explicit stack: nesting in a hostile file may be
    // far deeper than the call stack allows.
    std::vector<std::string> stack;
    for (const zendral_model::Entity& e : entities) {
        if (std::optional<std::string> b = referenced_block(e)) stack.push_back(std::move(*b));
    }
    std::unordered_set<std::string> opened;
    while (!stack.empty()) {
        const std::string next = std::move(stack.back());
        stack.pop_back();
        if (zendral_base::utf8::ascii_iequal(next, name)) return true;
        // Each name is opened once, in upper case, so blocks that refer to each other in a circle
        // still end the search. The match comes first, so a reference to an undefined block is
        // found too.
        if (!opened.insert(zendral_base::utf8::ascii_upper(next)).second) continue;
        const std::shared_ptr<const zendral_model::Block>* def = drawing.block(next);
        if (def == nullptr) continue;
        for (const zendral_model::EntityPtr& inner : (*def)->entities.iter()) {
            if (std::optional<std::string> b = referenced_block(*inner))
                stack.push_back(std::move(*b));
        }
    }
    return false;
}

EngineResult<double> nonzero(std::string_view text) {
    const std::optional<double> value = units::parse_distance(text);
    if (!value || *value == 0.0) {
        return zendral_base::fail(EngineError::message("Requires a non-zero number."));
    }
    return *value;
}

} // namespace zendral_engine::cmd::blocks
