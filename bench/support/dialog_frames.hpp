// The interface benchmarks' toolkit context without a window, the pointer
// off it, and one frame of the open dialogs drawn in it.
#pragma once

#include <imgui.h>

#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/dialogs/dialog_host.hpp"

#include "../../ui/tests/headless_context.hpp"

namespace zendral_bench {

struct Headless : zendral_ui::test::HeadlessContext {
    explicit Headless(ImVec2 display = ImVec2(1400, 900)) : HeadlessContext(display) {
        ImGui::GetIO().MousePos = ImVec2(-100, -100);
    }
};

// One frame in which only the dialogs the application has open are drawn.
inline void window_frame(zendral_ui::CadApp& app) {
    ImGui::NewFrame();
    zendral_ui::control::begin_frame();
    zendral_ui::dialogs::show(app);
    ImGui::Render();
}

} // namespace zendral_bench
