// What the control methods share among their files: the parameter readers,
// the command-line output capture and the few places where they reach into
// parts of the application object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::control::detail {

using nlohmann::json;

// Each gives none unless `params` is an object holding the key with a value
// of the right kind.
std::optional<std::string> text_param(const json& params, const char* key);
std::optional<double> number_param(const json& params, const char* key);
std::optional<bool> flag_param(const json& params, const char* key);

// The text "path" as a file path: none when absent or not text; fails with
// "`path` must not contain a NUL character" (the system would end the name
// there and write another file).
zendral_base::Result<std::optional<std::string>, std::string> path_param(const json& params);
// The failure for a path whose file name does not end in ".png" (any case).
std::optional<std::string> not_png(const std::string& path);

// The history lines echoed since the session's echo count was `echoes`, as
// far as the history still holds them.
std::vector<std::string> output_since(const CadApp& app, std::uint64_t echoes);

// A Lisp program waits for input with a prompt.
bool lisp_waiting(const zendral_engine::Session& session);

// Where the canvas was last drawn and what it showed; none before the first
// time.
struct CanvasView {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
    zendral_geom::Vec2 center;
    double scale = 1.0; // screen points per drawing unit
};
std::optional<CanvasView> canvas_view(const CadApp& app);

// The command line's text typed but not entered, and whether its history
// panel is expanded.
std::string input_buffer(const CadApp& app);
void clear_input_buffer(CadApp& app);
bool history_expanded(const CadApp& app);

// The interface's own pointer methods.
// Each gives its result, or the failure text with nothing queued.
using Reply = zendral_base::Result<json, std::string>;
Reply pointer(CadApp& app, const json& params);
Reply move(CadApp& app, const json& params);
Reply click(CadApp& app, const json& params);
Reply drag(CadApp& app, const json& params);
Reply key(CadApp& app, const json& params);
Reply text(CadApp& app, const json& params);

// `ui.render`: the failure at once, or the reply once the picture is drawn
// off the interface thread.
ControlOutcome render(CadApp& app, const json& params);

} // namespace zendral_ui::control::detail
