// Named views: VIEW saves the current view or a picked window under a name in
// the drawing's view table (optionally with a snapshot of every layer),
// restores one (switching to its space first), deletes and lists views chosen
// by wildcard patterns, and sets whether saving takes a layer snapshot.
//
// Saving and deleting change the drawing, so the `view` row is undoable;
// restoring changes the document's view and, when a snapshot is put back,
// the layer table.
//
//   run_view(s, {{"option", "save"}, {"name", "Plan"}});
//   run_view(s, {{"option", "w"}, {"name", "Detail"}, {"p1", {0, 0}}, {"p2", {5, 5}}});
//   run_view(s, {{"option", "restore"}, {"name", "plan"}});
//   run_view(s, {{"option", "delete"}, {"names", "Det*, A?"}});
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_model {
struct NamedView;
}

namespace zendral_engine::cmd::view::named_views {

// The layer state that holds a view's layer snapshot is "*VIEW " + its name.
inline constexpr std::string_view kSnapshotPrefix = "*VIEW ";
inline constexpr std::string_view kOrthographic =
    "Orthographic views are not available yet: Vantor CAD views are 2D.";

// A window to save: lower-left and upper-right corner.
struct Window {
    zendral_geom::Vec2 lower;
    zendral_geom::Vec2 upper;
};

// The JSON row: {option, name, names, p1, p2, layerSnapshot}.
EngineResult<JsonValue> run_view(Session& session, const nlohmann::json& args);

// Saves the current view (or the window) under `name`, replacing a view of
// the same name in any letter case. Gives {name, center, height, width, message}.
EngineResult<JsonValue> save(Session& session, std::string_view name, std::optional<Window> window,
                             bool layer_snapshot);
// Shows the named view (name trimmed here) and puts its layer snapshot back.
// Gives {name, message}.
EngineResult<JsonValue> restore(Session& session, std::string_view name);
// Removes the views matching any pattern and their snapshots. Gives
// {deleted, message}. (`delete` is a C++ keyword.)
EngineResult<JsonValue> remove(Session& session, const std::vector<std::string>& patterns);
// Gives {views, message} for the views matching any pattern.
EngineResult<JsonValue> list(const Session& session, const std::vector<std::string>& patterns);

// The patterns of `names`, else of `name`: texts split at commas, trimmed,
// empty pieces dropped, at most 1000; {"*"} when none remain.
std::vector<std::string> name_patterns(const nlohmann::json& args);
// Not empty, at most 255 characters, no leading "*", none of <>/\":;?*|,=`
// and no control character.
bool valid_name(std::string_view name);
// "Model", "Paper space" (a paper-space view of no particular layout) or the
// layout's name.
std::string space_label(const zendral_model::NamedView& view);

// The typed VIEW.
class ViewM final : public Interactive {
  public:
    enum class Stage {
        Option,
        ListNames,
        DeleteNames,
        RestoreName,
        SaveName,
        WindowName,
        FirstCorner,
        OppositeCorner,
        Settings,
        LayerSnapshot,
    };

    Stage stage = Stage::Option;
    std::optional<zendral_geom::Vec2> first;
    std::string window_name;

    std::string name() const override { return "VIEW"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;
};

EngineResult<std::unique_ptr<Interactive>> start_view(const Session& session);

} // namespace zendral_engine::cmd::view::named_views
