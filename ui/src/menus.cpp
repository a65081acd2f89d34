#include "zendral_ui/menus.hpp"

#include <nlohmann/json.hpp>

#include "zendral_engine/sample.hpp"

namespace zendral_ui::menus {

namespace {

RunResult open_sample(CadApp& app) {
    const std::size_t index =
        app.session.open_drawing(zendral_engine::sample::bracket(), "Sample", std::nullopt);
    app.ui_state.startTab = false;
    app.zoom_extents_pending = true;
    return zendral_base::JsonBox(nlohmann::json{{"index", index}});
}

} // namespace

std::optional<RunResult> run_ui_command(CadApp& app, std::string_view name, const nlohmann::json&) {
    if (!name.starts_with("ui.")) return std::nullopt;
    if (name == "ui.sample") return open_sample(app);
    return RunResult(zendral_base::fail("unknown interface command `" + std::string(name) + "`"));
}

} // namespace zendral_ui::menus
