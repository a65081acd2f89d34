// The content options of a new multileader: the JSON keys, the typed block
// name and the step that puts them into the payload.
#include "zendral_engine/cmd/annotate/mleader_content.hpp"

#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity/leader.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::cmd::mleader_content {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::EntityKind;

namespace {

constexpr std::string_view kMleaderCommand = "mleader";

const zendral_model::Drawing* content_drawing(const Session& s) {
    return s.has_document() ? s.docs[s.current].drawing.get() : nullptr;
}

} // namespace

EngineResult<MLeaderContent> json_content(const Session& session, const json& args) {
    MLeaderContent out;
    if (const auto word = str_param(args, "leaderType")) {
        const std::string lower = zendral_base::utf8::ascii_lower(*word);
        if (lower == "straight") {
            out.leader_type = LeaderType::Straight;
        } else if (lower == "spline") {
            out.leader_type = LeaderType::Spline;
        } else if (lower == "none") {
            out.leader_type = LeaderType::None;
        } else {
            return fail(
                bad(kMleaderCommand, "`leaderType` must be \"straight\", \"spline\" or \"none\""));
        }
    }
    const auto block = str_param(args, "block");
    if (!block) return out;
    // The attachment word is checked before the block is looked up, so a bad
    // word is reported even for a block that does not exist.
    if (const auto attach = str_param(args, "blockAttach")) {
        const std::string lower = zendral_base::utf8::ascii_lower(*attach);
        if (lower == "center") {
            out.attach_center = true;
        } else if (lower == "insertion") {
            out.attach_center = false;
        } else {
            return fail(bad(kMleaderCommand, "`blockAttach` must be \"center\" or \"insertion\""));
        }
    }
    auto name = block_name(session, *block);
    if (!name) return fail(bad(kMleaderCommand, name.error().text()));
    out.block = std::move(*name);
    return out;
}

EngineResult<std::string> block_name(const Session& session, std::string_view typed) {
    const std::string_view wanted = zendral_base::utf8::trim(typed);
    const zendral_model::Drawing* drawing = content_drawing(session);
    if (drawing == nullptr) return fail(EngineError::no_document());
    const auto* found = drawing->block(wanted);
    // An anonymous block belongs to the entity that made it (a dimension, a
    // hatch); it is never content of its own.
    if (found != nullptr && *found && !(*found)->name.starts_with('*')) return (*found)->name;
    return fail(EngineError::message(
        UserText("Block \"{name}\" not found.", {{"name", std::string(wanted)}})));
}

EngineResult<EntityKind> apply(const Session& session, EntityKind kind,
                               const MLeaderContent& content) {
    auto* ml = kind.get<zendral_model::MLeader>();
    if (ml == nullptr) return kind;
    ml->spline = content.leader_type == LeaderType::Spline;
    // The content lies on the side of the landing away from the first
    // arrowhead.
    const bool arrow_right = !ml->leaders.empty() && !ml->leaders.front().empty() &&
                             ml->leaders.front().front().x > ml->landing.x;
    const double dir = arrow_right ? -1.0 : 1.0;
    if (content.leader_type == LeaderType::None) {
        ml->leaders.clear();
        ml->dogleg = 0.0;
        if (ml->text) {
            ml->text->insert = ml->landing;
            ml->text->attach = 1;
        }
    }
    if (!content.block) return kind;

    const Vec2 anchor{ml->landing.x + dir * ml->dogleg, ml->landing.y};
    zendral_model::Insert ref;
    ref.block = *content.block;
    ref.insert = {anchor.x, anchor.y, ml->landing.z};
    if (content.attach_center) {
        const zendral_model::Drawing* drawing = content_drawing(session);
        if (drawing == nullptr) return fail(EngineError::no_document());
        const zendral_model::Entity probe{
            {},
            zendral_model::Common{},
            EntityKind{zendral_model::Boxed<zendral_model::Insert>(ref)}};
        const zendral_geom::Bounds2 box = zendral_model::extents::entity_bounds(*drawing, probe, 0);
        if (box.max.x >= box.min.x && box.max.y >= box.min.y) {
            const Vec2 c = box.center();
            // Moving the insertion point by (anchor - c) brings the centre of
            // the block's extents onto the anchor.
            if (std::isfinite(c.x) && std::isfinite(c.y)) {
                ref.insert.x = 2.0 * anchor.x - c.x;
                ref.insert.y = 2.0 * anchor.y - c.y;
            }
        }
    }
    ml->text.reset();
    ml->block = std::move(ref);
    return kind;
}

} // namespace zendral_engine::cmd::mleader_content
