// The interface command router: names beginning "ui." are run by the
// interface itself; every other name is left to the engine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_ui/app.hpp"

namespace zendral_ui::menus {

// None when the name is not an interface command; else its answer.
//   ui.sample   opens the sample drawing: {"index": its place among the open drawings}
std::optional<RunResult> run_ui_command(CadApp& app, std::string_view name,
                                        const nlohmann::json& args);

// The caption of a recent file: the path's last component when it is an
// ordinary name (a trailing separator does not count as a component), with
// invalid UTF-8 replaced; otherwise the whole path unchanged ("/" stays "/").
std::string file_name(std::string_view path);

} // namespace zendral_ui::menus
