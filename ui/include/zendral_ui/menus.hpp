// The interface command router: names beginning "ui." are run by the
// interface itself; every other name is left to the engine.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_ui/app.hpp"

namespace zendral_ui::menus {

// None when the name is not an interface command; else its answer.
//   ui.sample   opens the sample drawing: {"index": its place among the open drawings}
std::optional<RunResult> run_ui_command(CadApp& app, std::string_view name,
                                        const nlohmann::json& args);

} // namespace zendral_ui::menus
