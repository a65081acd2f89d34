// PLOTWINDOW: two corners kept in the session as the Plot dialog's window.
#include "cmd/plot/plot_window.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::plotters {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;

constexpr std::string_view kPwinCommand = "plotwindow";

// The preview line lies at z 0 and takes the session's current properties, so the rubber rectangle
// looks like an object drawn now.
zendral_model::Entity pwin_line(const Session& session, Vec2 a, Vec2 b) {
    return zendral_model::Entity{
        {},
        session.current_common(),
        zendral_model::EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}}};
}

} // namespace

// Both the JSON command and the interactive one end here, so corner order and the size check are
// the same for both. Corners (10, 0) and (0, 20) are kept as (0, 0) to (10, 20).
EngineResult<JsonValue> set_plot_window(Session& session, Vec2 a, Vec2 b) {
    const Bounds2 window{{std::min(a.x, b.x), std::min(a.y, b.y)},
                         {std::max(a.x, b.x), std::max(a.y, b.y)}};
    // Written so that a corner that is not a number is refused as well.
    if (!(window.min.x < window.max.x) || !(window.min.y < window.max.y))
        return fail(bad(kPwinCommand, "the window needs a width and a height"));
    session.plot_window = window;
    return JsonValue(json{{"window", json::array({json::array({window.min.x, window.min.y}),
                                                  json::array({window.max.x, window.max.y})})}});
}

EngineResult<JsonValue> run_plotwindow(Session& session, const json& args) {
    // The points are read in order, so when both are missing the error is about p1, and the
    // session is not touched.
    auto p1 = point_req(kPwinCommand, args, "p1");
    if (!p1) return fail(p1.error());
    auto p2 = point_req(kPwinCommand, args, "p2");
    if (!p2) return fail(p2.error());
    return set_plot_window(session, *p1, *p2);
}

Prompt PlotWindowM::prompt(const Session&) {
    if (!first) return Prompt::make("Specify first corner", {.point = true, .enter = true});
    Prompt p = Prompt::make("Specify opposite corner", {.point = true, .enter = true});
    // The base point is the anchor of the rubber band.
    p.base = first;
    return p;
}

EngineResult<Step> PlotWindowM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    const auto* point = std::get_if<Input::Point>(&in.v);
    if (point == nullptr) return Step::Continue;
    // The first point is only remembered; the session's window changes at the second.
    if (!first) {
        first = point->p;
        return Step::Continue;
    }
    auto kept = set_plot_window(session, *first, point->p);
    // `first` is not cleared on failure, so the next point is again taken as the opposite corner.
    if (!kept) return fail(kept.error());
    return Step::Done;
}

std::vector<zendral_model::Entity> PlotWindowM::preview(const Session& session, Vec2 cursor) {
    if (!first) return {};
    const Vec2 f = *first;
    // The corners go round the rectangle, so neighbours share a side: first (0, 0) and cursor (10,
    // 5) give (0, 0), (10, 0), (10, 5), (0, 5). The modulo below joins the last corner back to the
    // first.
    const Vec2 corners[] = {f, {cursor.x, f.y}, cursor, {f.x, cursor.y}};
    std::vector<zendral_model::Entity> out;
    out.reserve(4);
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back(pwin_line(session, corners[i], corners[(i + 1) % 4]));
    return out;
}

EngineResult<std::unique_ptr<Interactive>> start_plotwindow(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<PlotWindowM>());
}

} // namespace zendral_engine::cmd::plotters
