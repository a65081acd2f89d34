/*
 * Runs the interface commands, whose names start with "ui.", and shortens a path to its last part.
 */
#include "zendral_ui/menus.hpp"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"

#include "zendral_engine/sample.hpp"
#include "zendral_ui/cmdline.hpp"

namespace zendral_ui::menus {

namespace {

RunResult open_sample(CadApp& app) {
    const std::size_t index =
        app.session.open_drawing(zendral_engine::sample::bracket(), "Sample", std::nullopt);
    app.ui_state.startTab = false;
    app.canvas.zoom_extents_pending = true;
    return zendral_base::JsonBox(nlohmann::json{{"index", index}});
}

} // namespace

std::optional<RunResult> run_ui_command(CadApp& app, std::string_view name,
                                        const nlohmann::json& args) {
    // None means the name is not an interface command at all, unlike the error returned below for
    // an unknown "ui." name.
    if (!name.starts_with("ui.")) return std::nullopt;
    if (name == "ui.sample") return open_sample(app);
    if (auto value = cmdline::ui_command(app.cmdline, app.history_lines, name, args))
        return RunResult(zendral_base::JsonBox(std::move(*value)));
    return RunResult(zendral_base::fail("unknown interface command `" + std::string(name) + "`"));
}

std::string file_name(std::string_view path) {
    std::filesystem::path p{std::string(path)};
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path(); // "a/b/" names b
    const std::string last = p.filename().string();
    // A path such as "/" or ".." leaves no usable last part, so it is returned whole, without the
    // lossy conversion.
    if (last.empty() || last == "." || last == "..") return std::string(path);
    return zendral_base::utf8::lossy(last);
}

} // namespace zendral_ui::menus
