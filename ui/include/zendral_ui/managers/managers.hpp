// The manager windows host: the interface commands that open the style,
// plot and page-setup managers, the window of the open manager drawn once a
// frame, and the state those windows keep between frames.
//
//   if (auto r = managers::route(app, "lt", nullptr)) return *r; // opens "linetype"
//   managers::dialog(app, "linetype", open);                      // once per frame
//
// A manager never changes the drawing itself: it reads the drawing and may
// leave one `Request` per frame, which `dialog` runs through `CadApp::run`
// after the window, so each change is one command with its own undo step,
// echo and error report.
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "zendral_ui/app.hpp"
#include "zendral_ui/managers/manager_fields.hpp"

struct ImGuiContext;

namespace zendral_model {
struct PageSetup;
}

namespace zendral_ui::managers {

// Raised each time "plot" or "print" opens the Plot window: the Plot dialog
// starts from fresh settings when the value it stored differs.
inline std::atomic<std::uint32_t> PLOT_GEN{0};

// Opens the manager an interface command without arguments stands for
// ("lt" opens "linetype", "print" opens "plot"), replacing any open dialog.
// Ids are matched exactly; an unknown id, or any parameters but null, is
// declined, so a call with arguments reaches the engine command instead.
std::optional<RunResult> route(CadApp& app, std::string_view id, const nlohmann::json& params);

// The manager a command id opens, if any.
std::optional<std::string_view> manager_for(std::string_view id);

// Whether the name is one of the nine manager names.
bool is_manager(std::string_view name);

// Draws the window of the open manager `name` for one frame, bound to
// `open`, and runs the command it asked for. A name that is not a manager's
// clears `open` at once. Without a drawing every manager but Constraint
// Settings shows only `no_drawing`.
void dialog(CadApp& app, std::string_view name, bool& open);

// --- State kept between frames ---

// Ids of the toolkit's temporary memory, made from a fixed text or a pair.
std::uint32_t temp_id(std::string_view key);
std::uint32_t temp_id(std::string_view first, std::string_view second);

namespace detail {
// The slot of `id` in the context's memory (made empty on first use); the
// memory goes when the context shuts down.
std::any& temp_slot(ImGuiContext* context, std::uint32_t id);
const std::any* temp_find(ImGuiContext* context, std::uint32_t id);
} // namespace detail

// A copy of the value stored under the id, or nothing (also when a value of
// another type is stored there).
template <class T> std::optional<T> temp(ImGuiContext* context, std::uint32_t id) {
    const std::any* slot = detail::temp_find(context, id);
    if (slot == nullptr) return std::nullopt;
    if (const T* value = std::any_cast<T>(slot)) return *value;
    return std::nullopt;
}

template <class T> void set_temp(ImGuiContext* context, std::uint32_t id, T value) {
    detail::temp_slot(context, id) = std::move(value);
}

// --- The sheet picture of the Plot dialog ---

// Where `sheet_sketch` draws a page inside its 120-point square whose top
// left corner is `origin`: the sheet, the printable area (none when the
// margins leave nothing), and the size label ("215.9 × 279.4 mm").
struct SheetLayout {
    Box sheet;
    std::optional<Box> printable;
    std::string label;
};
SheetLayout sheet_layout(const zendral_model::PageSetup& page, float origin_x, float origin_y);

// Draws the sheet picture at the layout position, then its size label.
void sheet_sketch(const zendral_model::PageSetup& page);

} // namespace zendral_ui::managers
