// WBLOCK, BASE and the list of block definitions.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../file_detail.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/blocks/block_define.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_engine::cmd::blocks {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::EntityPtr;
using zendral_model::Handle;

namespace {

constexpr std::string_view kWblock = "wblock";

// The drawing a written block starts from: the bare drawing with the imperial
// header, the four record lists and every block definition of the drawing.
zendral_model::Drawing wblock_base(const zendral_model::Drawing& current) {
    zendral_model::Drawing out = zendral_model::Drawing::bare();
    out.header = zendral_model::Header::imperial();
    out.layers = current.layers;
    out.linetypes = current.linetypes;
    out.text_styles = current.text_styles;
    out.dim_styles = current.dim_styles;
    out.blocks = current.blocks;
    // The definitions keep their entities' handles; new entities must not
    // take one of them, or the file would name two objects alike.
    out.next_handle = std::max(out.next_handle, current.next_handle);
    // The objects are shifted so that their base point lies on the origin, so the written
    // drawing's own base point must be the origin too.
    out.header.set("INSBASE", zendral_model::HVal::Point{{0.0, 0.0, 0.0}});
    return out;
}

// JSON has no infinity or NaN, so such a coordinate is listed as null.
json list_coordinate(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

} // namespace

// Builds a separate drawing and writes that. The session's drawing is only read, so a failure at
// any step leaves it unchanged.
EngineResult<JsonValue> run_wblock(Session& session, const json& args) {
    auto path = path_param(kWblock, args, "path");
    if (!path) return fail(path.error());
    // path_param tells a bad value (an error, handled above) from one not given (empty, refused
    // here).
    if (!*path) return fail(bad(kWblock, "`path` is required"));
    const std::string target(**path);
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Drawing& current = *(*state)->drawing;

    zendral_model::Drawing out = wblock_base(current);
    const std::optional<Vec2> base = point_param(args, "base");

    // The objects and the offset that puts the base point on the origin.
    std::vector<Entity> objects;
    // The offset is the base point negated: with base (10, 5) it is (-10, -5), and an object point
    // at (12, 5) is written at (2, 0).
    std::optional<Vec2> offset = base ? std::optional<Vec2>(-*base) : std::nullopt;
    // A block name takes precedence: when it is given, handles in the arguments and the current
    // selection are not looked at.
    if (const std::optional<std::string_view> name = str_param(args, "name")) {
        const std::shared_ptr<const zendral_model::Block>* def = current.block(*name);
        if (def == nullptr) return fail(bad(kWblock, "no block `" + std::string(*name) + "`"));
        // The entities are copied by value, because the definition is shared and const while the
        // loop below moves and renumbers them.
        for (const EntityPtr& e : (*def)->entities) objects.push_back(*e);
        // An explicit base wins over the definition's own. Objects taken by handle have no such
        // fallback and stay where they are when no base is given.
        if (!offset) offset = -(*def)->base.xy();
    } else {
        auto handles = targets(args, session.selection());
        if (!handles) return fail(handles.error());
        for (Handle h : *handles) {
            // A handle that finds no entity is passed over without an error.
            if (const EntityPtr* e = current.entity(h)) objects.push_back(**e);
        }
    }

    const zendral_geom::Mat3 move =
        offset ? zendral_geom::Mat3::translate(*offset) : zendral_geom::Mat3::identity();
    for (Entity& e : objects) {
        if (offset) zendral_model::transform_entity(e, move);
        // The definitions' entities keep their handles: the search passes
        // over them once the counter is at the top.
        const std::optional<Handle> h = out.take_handle();
        if (!h) return fail(EngineError::message(UserText("no handle is left for a new entity")));
        // The copy still carries its source's handle, which in the block case is also in the
        // copied definitions, so it must be replaced before the entity goes into the model.
        e.handle = *h;
        out.model.push(std::move(e));
    }

    // The hooks are reached through a pointer that may be null, in which case there is no format
    // to write and the command is refused.
    const file::IoHooks* io = file::IO.get();
    if (io == nullptr) return fail(bad(kWblock, file::kNoFileFormats));
    // The whole drawing is turned into bytes first, and replace_file is reached only when that has
    // worked.
    auto bytes = io->write(out, target);
    if (!bytes) return fail(bad(kWblock, bytes.error()));
    if (auto written = file::detail::replace_file(target, *bytes); !written) {
        return fail(bad(kWblock, target + ": " + written.error()));
    }
    return JsonValue(
        json{{"path", target}, {"entities", out.model.size()}, {"bytes", bytes->size()}});
}

// The point is checked before doc_mut is asked for, so a bad argument does not touch the document.
// The base point is given in the plane and stored with z 0.
EngineResult<JsonValue> run_base(Session& session, const json& args) {
    auto at = point_req("base", args, "at");
    if (!at) return fail(at.error());
    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    (*d)->header.set("INSBASE", zendral_model::HVal::Point{{at->x, at->y, 0.0}});
    return JsonValue();
}

// Reads the drawing without changing it. Anonymous definitions are left out, as in the typed
// listing, and no blocks at all gives an empty array.
EngineResult<JsonValue> run_list(Session& session, const json&) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Drawing& drawing = *(*state)->drawing;
    json blocks = json::array();
    for (const auto& [key, def] : drawing.blocks) {
        if (def->anonymous) continue;
        blocks.push_back(json{
            {"name", def->name},
            {"entities", def->entities.size()},
            {"base", json::array({list_coordinate(def->base.x), list_coordinate(def->base.y)})},
            {"description", def->description},
            {"dynamic", zendral_model::dynblock::dynamic_block(drawing, def->name).has_value()},
        });
    }
    return JsonValue(json{{"blocks", std::move(blocks)}});
}

} // namespace zendral_engine::cmd::blocks
