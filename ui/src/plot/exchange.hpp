// Import, export, publish and plot preview from the interface. The engine's
// exchange commands take their files as JSON arguments; started without any
// (a menu, a toolbar button, a typed name) they come here, which asks for the
// file through the application's file dialogs and runs the command with the
// chosen path, or opens the Plot Preview window.
//
//   if (auto answer = exchange::route(app, "export")) return *answer; // asks, then exports
//   exchange::preview_plot(app, raster_plot_args, "Layout1 · ISO A3");   // from the Plot dialog
//   exchange::dialog(app, open);             // drawn by the dialog host for "preview"
//
// The preview on show and the Plot dialog's request are held per toolkit
// context ("zd_plot_preview" and "zd_plot_preview_from_plot") until the
// window closes, and dropped with the context.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/json_box.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::exchange {

// Raised by every request for a new preview; a held preview made for another
// value is stale.
inline std::atomic<std::uint32_t> PREVIEW_GEN{0};

// A preview the Plot dialog asks for: the caption above the image and the
// arguments of the raster `plot` that renders it.
struct FromPlot {
    std::string caption;
    zendral_base::JsonBox params;
};

// A GPU texture, deleted with its holder. Its name is 0 where no GL context
// is current (the image is then measured but not drawn).
class Texture {
  public:
    Texture() = default;
    // A linearly filtered texture of straight-alpha RGBA rows, top first.
    Texture(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height);
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture();
    std::uint32_t name() const { return name_; }

  private:
    std::uint32_t name_ = 0;
};

struct PreviewImage {
    Texture texture; // "plot-preview"
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string caption;
};

// The preview on show: the generation it was made for, and its image or the
// text of what went wrong.
struct Preview {
    std::uint32_t generation = 0;
    std::variant<std::string, PreviewImage> shown;
};

// --- Files ---

// The current drawing's file name without folder and extension ("bracket"
// for "/parts/bracket.dwg", ".hidden" for "/x/.hidden"), invalid UTF-8
// replaced; a drawing without a file goes by the name its tab shows
// ("Drawing1"); "Drawing" without a drawing or a usable name.
std::string drawing_name(const CadApp& app);

// The save dialog with `suggested` preset; each path the user confirms runs
// `command` {"path": path} through the application until one succeeds (a
// failure stays in the dialog). The result of that run; none when the user
// cancelled. Needs `app.services.save_dialog`.
std::optional<zendral_base::JsonBox> save_through_dialog(CadApp& app, std::string_view suggested,
                                                         std::string_view command);

// The interface command router's entry for "import", "imp", "export", "exp",
// "publish", "preview" and "pre" called without arguments while a drawing is
// open: the result of the command run, JSON null when nothing ran, or an
// error text. None for any other name.
std::optional<RunResult> route(CadApp& app, std::string_view name);

// --- The Plot Preview window ---

// Opens the window on the preview of a plot with these arguments.
void preview_plot(CadApp& app, const nlohmann::json& params, std::string caption);

// The Plot Preview window; clears `open` when it is to close.
void dialog(CadApp& app, bool& open);

// Closing the window by its buttons or by Escape: drops what is held; back to
// the Plot dialog when the preview came from it (the toolkit flag "plot_now"
// says whether to plot at once), else `print` starts the plot command.
void close(CadApp& app, bool print);

// The factor the window shows an image at: it fits into 760 x 540 points, and
// into the room the main window leaves for it, and is never enlarged.
float image_scale(std::uint32_t width, std::uint32_t height,
                  float room_width = std::numeric_limits<float>::max(),
                  float room_height = std::numeric_limits<float>::max());

// What the current toolkit context holds; null when nothing is.
const Preview* held_preview();
const FromPlot* held_request();

} // namespace zendral_ui::exchange
