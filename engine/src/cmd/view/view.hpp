// The view commands: zoom, pan, regeneration, reading and setting the view,
// and switching between model space and the layouts.
//
// None of them changes the drawing. They move the current document's view
// (its stored view per space, or the entered viewport's own view), its
// previous-view list and its shown layout, and advance its change counter so
// that the canvas follows. Every zoom, typed or called with JSON, ends in
// `zoom`, `fit` or the session's `zoom_extents`.
//
//   zoom(session, {{"mode", "window"}, {"p1", {0, 0}}, {"p2", {10, 10}}});
//   zoom(session, {{"mode", "previous"}});   // back to the view before
//   run_pan(session, {{"delta", {10, 0}}});   // the drawing moves 10 right
//   run_layout_set(session, {{"name", "Layout1"}});
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/entity.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::view {

// --- Zoom ---

// Zooms the current document as `args["mode"]` says (extents, all, window,
// previous, in, out, center, dynamic, scale, realtime, object; a missing or
// non-text mode is extents). Null, or {"message": "No previous view saved."}
// for a Previous with nothing to go back to.
EngineResult<JsonValue> zoom(Session& session, const nlohmann::json& args);

// Makes the zoom frame show the rectangle whole, centred; an invalid
// rectangle changes nothing.
EngineResult<void> fit(Session& session, const zendral_geom::Bounds2& rect);

// The extents of the space the user works in (empty for an empty space).
EngineResult<zendral_geom::Bounds2> ext_bounds(const Session& session);

// The height a scale factor asks for: `factor` paper units per model unit of
// the entered viewport (`xp`), the limits shown `factor` times larger
// (`limits`), or else the current height divided by `factor`.
EngineResult<double> factor_height(const Session& session, const nlohmann::json& args,
                                   double current);

// A typed scale factor: "2" (relative to the limits), "2x" (to the current
// view), "2xp" (paper units per model unit) as {"factor", "xp", "limits"};
// none for anything else or a factor not above zero.
std::optional<nlohmann::json> typed_factor(std::string_view text);

// The argument value with "mode" set (and "center" when given); anything but
// an object comes back unchanged.
nlohmann::json with_mode(const nlohmann::json& args, std::string_view mode,
                         std::optional<zendral_geom::Vec2> center = std::nullopt);

// --- Row runners ---

EngineResult<JsonValue> run_zoom(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_zoom_realtime(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_zoom_dynamic(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_zoom_previous(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_zoom_in(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_zoom_out(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_zoom_all(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_zoom_extents(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_zoom_object(Session& session, const nlohmann::json& args);

// PAN: {"center"} | {"delta": [dx, dy]} | {"from", "to"}, tried in that
// order; the view keeps its height.
EngineResult<JsonValue> run_pan(Session& session, const nlohmann::json& args);
// A quarter of the view's width (left, right) or height (up, down).
EngineResult<JsonValue> run_pan_left(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_pan_right(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_pan_up(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_pan_down(Session& session, const nlohmann::json& args);

// REGEN recalculates table formulas and has the canvas rebuild; REGENALL and
// REDRAW only have it rebuild.
EngineResult<JsonValue> run_regen(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_regenall(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_redraw(Session& session, const nlohmann::json& args);

// {"center": [x, y], "height"}: the view, recorded for going back.
EngineResult<JsonValue> run_view_set(Session& session, const nlohmann::json& args);
// {"center", "height", "viewportPx": [width, height]} of the current view.
EngineResult<JsonValue> run_view_get(Session& session, const nlohmann::json& args);
// {"name": "Model" | a layout}: shows that space; a layout shown for the
// first time gets a view of its whole sheet.
EngineResult<JsonValue> run_layout_set(Session& session, const nlohmann::json& args);

// --- The typed ZOOM ---

inline constexpr std::string_view kRealtimePrompt =
    "Drag up to zoom in or down to zoom out; press Esc or Enter to exit";

class ZoomM final : public Interactive {
  public:
    enum class Kind { Plain, Realtime, Dynamic };
    enum class Stage { Start, CenterPoint, CenterHeight, Scale, Realtime, BoxPlace, BoxSize };

    Kind kind = Kind::Plain;
    bool window_first = false;
    std::optional<zendral_geom::Vec2> corner;
    zendral_geom::Vec2 chosen_center{0.0, 0.0};
    // What the dynamic box returns to and draws: the view and zoom frame
    // before the overview zoom, and the rectangle the overview shows.
    View view_before;
    View frame_before;
    zendral_geom::Bounds2 overview;
    zendral_geom::Vec2 box_center{0.0, 0.0};
    double box_height = 1.0;
    double box_aspect = 1.0;
    Stage stage = Stage::Start;

    ZoomM(Kind kind, bool window_first) : kind(kind), window_first(window_first) {}

    std::string name() const override { return "ZOOM"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    EngineResult<Step> begin(Session& session) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                             zendral_geom::Vec2 cursor) override;

    // Zooms out over the drawing and puts the view box on the zoom frame.
    EngineResult<void> dynamic(Session& session);

  private:
    EngineResult<Step> start_input(Session& session, const Input& input);
    EngineResult<Step> center_height_input(Session& session, const Input& input);
    EngineResult<Step> box_input(Session& session, const Input& input);
    // The box as a point in the sizing step leaves it: centre and height.
    std::pair<zendral_geom::Vec2, double> sized_box(zendral_geom::Vec2 point) const;
};

EngineResult<std::unique_ptr<Interactive>> start_zoom(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_zoom_realtime(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_zoom_dynamic(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_zoom_window(const Session& session);
// Selects objects, then runs `zoom.object` on them.
EngineResult<std::unique_ptr<Interactive>> start_zoom_object(const Session& session);

// --- The typed PAN ---

class PanM final : public Interactive {
  public:
    std::optional<zendral_geom::Vec2> base;

    std::string name() const override { return "PAN"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_pan(const Session& session);

} // namespace zendral_engine::cmd::view
