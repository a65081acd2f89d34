// The Page Setup Manager and the Plot window. Neither changes the drawing by
// itself: the Page Setup Manager sends each edit of a layout's page setup to
// `pagesetup`, and the Plot window works on a private copy of the page that
// it plots through `plot` (or shows through the Plot Preview window), and
// stores back only through "Apply to Layout", again with `pagesetup`.
//
//   managers::plot_dialog(app, open);      // each frame while "plot" is open
//   managers::plot_window_resume(app);     // each frame: back from "Window <"
#pragma once

#include <optional>

#include "parametric/constraint_settings.hpp"

namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::managers {

// The Page Setup Manager for one frame; its request, if any.
std::optional<Request> pagesetup_window(CadApp& app, bool& open);
// The Plot window for one frame; a plot or preview it asks for is started
// here, an "Apply to Layout" comes back as the request.
std::optional<Request> plot_window(CadApp& app, bool& open);

// The two windows for one frame, their request run through the application.
void pagesetup_dialog(CadApp& app, bool& open);
void plot_dialog(CadApp& app, bool& open);

// Once the `plotwindow` pick that "Window <" started has ended: the picked
// corners (if any) go into the stored plot state, and the Plot window opens
// again on it.
void plot_window_resume(CadApp& app);

} // namespace zendral_ui::managers
