// BOUNDARY outlines the areas around picked internal points with closed
// polylines; REGION turns selected closed objects into regions in place.
//
// Both are all or nothing: a JSON BOUNDARY whose later point fails, or that
// would pass the polyline cap, takes back what its earlier points added, and
// each typed pick adds all of its polylines or none.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/hatch/hatch_commands.hpp"
#include "session/result_message.hpp"
#include "zendral_engine/cmd/hatch/hatch.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/region.hpp"

namespace zendral_engine::cmd::hatch {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Handle;

constexpr std::string_view kBoundaryCommand = "boundary";
// One JSON call: the points it takes, and the polylines it may leave.
constexpr std::size_t kBoundaryMaxPoints = 256;
constexpr std::size_t kBoundaryMaxPolylines = 1024;

UserText boundary_created_text(std::size_t count) {
    return UserText("BOUNDARY created {n} polyline(s)", {{"n", std::to_string(count)}});
}

// Every point of the "points" array, or the argument error that says why not.
EngineResult<std::vector<Vec2>> boundary_points(const json& args) {
    const json* list = member(args, "points");
    if (list == nullptr || !list->is_array())
        return fail(bad(kBoundaryCommand, "`points` is required"));
    // The count is checked before any element is read, so that a huge list
    // is refused at once.
    if (list->size() > kBoundaryMaxPoints) {
        return fail(bad(kBoundaryCommand, UserText("at most {most} points per call (got {n})",
                                                   {{"most", std::to_string(kBoundaryMaxPoints)},
                                                    {"n", std::to_string(list->size())}})));
    }
    std::vector<Vec2> points;
    points.reserve(list->size());
    for (const json& element : *list) {
        const std::optional<Vec2> p = point_value(element);
        if (!p) return fail(bad(kBoundaryCommand, "`points` is required"));
        points.push_back(*p);
    }
    return points;
}

// The typed BOUNDARY: every pick outlines its area at once.
class BoundaryM final : public Interactive {
  public:
    std::string name() const override { return std::string(kBoundaryCommand); }

    Prompt prompt(const Session&) override {
        return Prompt::make("Pick internal point", {.point = true, .enter = true});
    }

    EngineResult<Step> input(Session& session, Input in) override {
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
        const auto* point = std::get_if<Input::Point>(&in.v);
        if (point == nullptr) return Step::Continue;
        // A pick whose polylines cannot all be added adds none of them.
        auto made = all_or_nothing(session, [&] { return boundary_at(session, point->p); });
        if (made) {
            session.echo(boundary_created_text(made->size()));
        } else {
            session.echo_text(made.error());
        }
        return Step::Continue;
    }
};

} // namespace

EngineResult<JsonValue> run_boundary(Session& session, const json& args) {
    auto points = boundary_points(args);
    if (!points) return fail(points.error());
    if (!session.has_document()) return fail(EngineError::no_document());

    // A point that finds no boundary, or a call that passes the cap, leaves
    // the drawing as the call found it: the earlier points' polylines go too.
    auto handles = all_or_nothing(session, [&]() -> EngineResult<json> {
        json made = json::array();
        for (const Vec2 p : *points) {
            auto added = boundary_at(session, p);
            if (!added) return fail(added.error());
            for (const Handle h : *added) made.push_back(h.hex());
            if (made.size() > kBoundaryMaxPolylines) {
                return fail(
                    bad(kBoundaryCommand,
                        UserText("more than {most} boundary polylines in one call; split the work",
                                 {{"most", std::to_string(kBoundaryMaxPolylines)}})));
            }
        }
        return made;
    });
    if (!handles) return fail(handles.error());
    const std::size_t count = handles->size();
    return JsonValue(
        json{{"handles", std::move(*handles)}, {"message", boundary_created_text(count).text()}});
}

EngineResult<std::unique_ptr<Interactive>> start_boundary(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<BoundaryM>());
}

EngineResult<JsonValue> run_region(Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    if (!handles->empty() && !session.has_document()) return fail(EngineError::no_document());

    auto converted = all_or_nothing(session, [&]() -> EngineResult<std::size_t> {
        std::size_t count = 0;
        for (const Handle h : *handles) {
            auto state = session.state();
            if (!state) return fail(state.error());
            const zendral_model::EntityPtr* found = (*state)->drawing->entity(h);
            if (found == nullptr) continue;
            std::optional<std::vector<zendral_geom::PolyVertex>> outline =
                closed_loop((*found)->kind);
            if (!outline) continue;

            zendral_model::Region region;
            region.loops.push_back(zendral_model::HatchLoop{std::move(*outline), true, {}});
            auto d = session.doc_mut();
            if (!d) return fail(d.error());
            // Only the kind changes: the handle and every common property stay.
            auto changed = (*d)->modify_entity(h, [&](zendral_model::Entity& e) {
                e.kind = zendral_model::EntityKind{std::move(region)};
            });
            if (!changed) return fail(EngineError(changed.error()));
            ++count;
        }
        return count;
    });
    if (!converted) return fail(converted.error());
    return JsonValue(
        json{{"message", said_message(session, {UserText("{n} Region(s) created.",
                                                         {{"n", std::to_string(*converted)}})})}});
}

} // namespace zendral_engine::cmd::hatch
