// Block contents as a reference places them, the nesting depth of block
// references, and the explosion of an associative array into its items.
#include <algorithm>
#include <memory>
#include <string>
#include <variant>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/arrays/core.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::array {

using zendral_geom::Mat3;
using zendral_model::Drawing;
using zendral_model::Entity;

namespace {

std::string upper_ascii(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

const Entity& entity_of(const Entity& e) { return e; }
const Entity& entity_of(const zendral_model::EntityPtr& e) { return *e; }

template <typename Range>
std::uint64_t nesting_of(const Drawing& drawing, const Range& entities, NestMemo& memo,
                         std::uint64_t depth) {
    std::uint64_t result = 0;
    for (const auto& item : entities) {
        const auto* ins = entity_of(item).kind.template get<zendral_model::Insert>();
        if (ins == nullptr) continue;
        std::string key = upper_ascii(ins->block);
        std::uint64_t value = kNestCap;
        if (const auto known = memo.find(key); known != memo.end()) {
            value = known->second;
        } else if (depth <= 16) {
            // Marked as too deep while its own contents are walked: a block
            // that reaches itself again finds the mark.
            memo[key] = kNestCap;
            std::uint64_t inner = 0;
            if (const auto* block = drawing.block(ins->block))
                inner = nesting_of(drawing, (*block)->entities, memo, depth + 1);
            value = std::min(inner + 1, kNestCap);
            memo[std::move(key)] = value;
        }
        result = std::max(result, value);
    }
    return result;
}

} // namespace

Entity placed(const Entity& entity, const Entity& reference, const Mat3& m) {
    Entity out = entity;
    out.kind.transform(m);
    zendral_model::Common& c = out.common;
    const zendral_model::Common& by = reference.common;
    if (c.layer == "0") c.layer = by.layer;
    if (std::holds_alternative<zendral_model::Color::ByBlock>(c.color.value)) c.color = by.color;
    if (zendral_base::utf8::ascii_iequal(c.linetype, "ByBlock")) c.linetype = by.linetype;
    if (c.lineweight == zendral_model::Lineweight::by_block()) c.lineweight = by.lineweight;
    return out;
}

std::uint64_t nesting(const Drawing& drawing, std::span<const Entity> entities, NestMemo& memo,
                      std::uint64_t depth) {
    return nesting_of(drawing, entities, memo, depth);
}

std::uint64_t nesting(const Drawing& drawing, const zendral_model::EntityStore& entities,
                      NestMemo& memo, std::uint64_t depth) {
    return nesting_of(drawing, entities, memo, depth);
}

std::optional<std::vector<Entity>> explode_array(const Drawing& drawing, const Entity& entity) {
    const auto* ins = entity.kind.get<zendral_model::Insert>();
    if (ins == nullptr) return std::nullopt;
    const std::optional<zendral_model::ArrayParams> params = drawing.array_params(entity);
    if (!params) return std::nullopt;
    const auto* array_block = drawing.block(ins->block);
    if (array_block == nullptr) return std::nullopt;

    const Mat3 outer = ins->transform((*array_block)->base.xy());
    std::vector<Entity> out;
    // The items name the source alike, so one lookup serves them all.
    const std::string* looked_up = nullptr;
    const std::shared_ptr<const zendral_model::Block>* source = nullptr;
    for (const zendral_model::EntityPtr& inner : (*array_block)->entities) {
        Entity item = placed(*inner, entity, outer);
        const auto* ref = item.kind.get<zendral_model::Insert>();
        // An item of the source block gives the source objects; a replaced
        // item, or anything else the block holds, stays as it is placed.
        if (ref != nullptr && zendral_base::utf8::ascii_iequal(ref->block, params->source)) {
            if (looked_up == nullptr || *looked_up != ref->block) {
                source = drawing.block(ref->block);
                looked_up = &(*inner).kind.get<zendral_model::Insert>()->block;
            }
        } else {
            out.push_back(std::move(item));
            continue;
        }
        if (source != nullptr) {
            const Mat3 at = ref->transform((*source)->base.xy());
            for (const zendral_model::EntityPtr& s : (*source)->entities)
                out.push_back(placed(*s, item, at));
            continue;
        }
        out.push_back(std::move(item));
    }
    return out;
}

} // namespace zendral_engine::cmd::array
