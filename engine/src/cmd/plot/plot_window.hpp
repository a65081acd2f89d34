// PLOTWINDOW: the rectangle the Plot dialog's "Window <" plots, given by two
// opposite corners, picked on the canvas or passed as JSON, and kept in the
// session's `plot_window` until the dialog takes it. The drawing is never
// changed.
//
//   run_plotwindow(s, {{"p1", {10, 20}}, {"p2", {0, 0}}});
//   // {"window": [[0, 0], [10, 20]]}; s.plot_window holds (0,0)-(10,20)
//   run_plotwindow(s, {{"p1", {5, 5}}, {"p2", {5, 9}}});
//   // invalid parameters for `plotwindow`: the window needs a width and a height
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::plotters {

// Keeps the window with corners `a` and `b` in the session, smaller corner
// first; a window without width or height is refused and the session keeps
// the window it had. {"window": [[x1, y1], [x2, y2]]}.
EngineResult<JsonValue> set_plot_window(Session& session, zendral_geom::Vec2 a,
                                        zendral_geom::Vec2 b);

// plotwindow {p1, p2}: `set_plot_window` of the two points.
EngineResult<JsonValue> run_plotwindow(Session& session, const nlohmann::json& args);

// The typed PLOTWINDOW: the first corner, then the opposite corner with a
// rubber band and the rectangle drawn from the first one. A degenerate
// window is shown as the error and the opposite corner asked again; Enter and
// other input ask again; Escape leaves the session's window as it was.
class PlotWindowM final : public Interactive {
  public:
    std::optional<zendral_geom::Vec2> first;

    std::string name() const override { return "PLOTWINDOW"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;
};

EngineResult<std::unique_ptr<Interactive>> start_plotwindow(const Session& session);

} // namespace zendral_engine::cmd::plotters
