// The frame's docking area: the workspace of the interface state drawn
// through the dock surface, with each panel's body, and the surface's actions
// carried back through the docking command.
#include <imgui.h>
#include <imgui_internal.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "../chrome/chrome_paint.hpp"
#include "docking/docking_command.hpp"
#include "i18n/rtl.hpp"
#include "loom_ui/docking_json.hpp"
#include "loom_ui/docking_surface_impl.hpp"
#include "menus/shortcut_menus.hpp"
#include "palettes/layer_panel.hpp"
#include "palettes/quickcalc.hpp"
#include "palettes/tool_palettes.hpp"
#include "palettes/xrefs.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/palettes/properties.hpp"

namespace zendral_ui::docking {

namespace {

namespace surface = loom_ui::docking::surface;
using loom_ui::ScreenRect;
using surface::DockStyle;
using surface::PanelLimits;

std::string_view title_of(Panel panel) {
    switch (panel) {
    case Panel::Canvas:
        return "Drawing";
    case Panel::ToolSets:
        return "Tool Sets";
    case Panel::VeredAzuz:
        return "VeredAzuz";
    case Panel::Layers:
        return "Layers";
    case Panel::Properties:
        return "Properties";
    case Panel::ExternalReferences:
        return "External References";
    }
    return "";
}

PanelLimits limits_of(Panel panel) {
    const PanelSizeRange r = panel_limits(panel);
    return PanelLimits{{r.min_width, r.min_height}, {r.max_width, r.max_height}};
}

DockStyle dock_style(const theme::Tokens& t) {
    DockStyle s = DockStyle::from_ui();
    s.font.size = 12.5f;
    s.min_extent = 96.0f;
    s.separator = loom_ui::tabs::Stroke{1.0f, t.border};
    s.body_fill = t.panel_bg;
    s.header_fill = t.strip_bg;
    s.selected_fill = t.selected_bg;
    s.text_color = t.text;
    s.weak_text_color = t.text_dim;
    s.accent = t.accent;
    // Titles reach the toolkit in the order they read; the control channel
    // lists them as written.
    s.drawn_text = [](std::string_view text) { return i18n::shown(text); };
    return s;
}

// Whether the canvas has yet to show the active drawing: no list of it (or
// of its stand-in) is installed.
bool picture_pending(const CadApp& app) {
    const zendral_engine::Session& s = app.session;
    if (!s.has_document()) return false;
    const canvas::CanvasState& c = app.canvas;
    return !c.main_list || c.list_key.doc != s.docs[s.current].id;
}

// The most frames in a row that leave the palettes for later: a canvas
// that never gets its picture (no room for it, say) never keeps them away.
constexpr std::uint32_t kMostPaletteWaits = 3;

void body(CadApp& app, Frame& frame, const theme::Tokens& t, Panel panel, const ScreenRect& rect,
          bool palettes_wait) {
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // Until a drawing coming on screen is shown, the palettes' bodies are
    // left to the frames after it: the first picture waits for nothing
    // but the canvas. The panels' frames and titles are drawn as ever.
    if (palettes_wait && panel != Panel::Canvas) return;
    switch (panel) {
    case Panel::Canvas:
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(rect.min_x, rect.min_y),
                                                  ImVec2(rect.max_x, rect.max_y),
                                                  chrome::detail::col(t.model_bg));
        // The canvas pans and zooms itself; what it draws past its edge (the
        // command line's popups, say) must not make its panel scroll.
        if (avail.x > 0.0f && avail.y > 0.0f) {
            ImGui::BeginChild("dock-canvas", avail, false,
                              ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                  ImGuiWindowFlags_NoBackground);
            canvas::show(app, frame);
            ImGui::EndChild();
        }
        return;
    case Panel::ToolSets:
        palettes::toolsets(app);
        return;
    case Panel::VeredAzuz:
        palettes::quickcalc::show(app);
        return;
    case Panel::Layers:
        if (avail.x > 0.0f && avail.y > 0.0f) {
            ImGui::BeginChild("dock-layers", avail, false);
            palettes::layers_section(app);
            ImGui::EndChild();
        }
        return;
    case Panel::Properties:
        shortcut_menus::palette(
            app, "dock-properties", avail.x, avail.y,
            [&app] { palettes::properties_section(app, palettes::RowSets{}); },
            shortcut_menus::properties_entries);
        return;
    case Panel::ExternalReferences:
        if (avail.x > 0.0f && avail.y > 0.0f) {
            ImGui::BeginChild("dock-xrefs", avail, false, ImGuiWindowFlags_HorizontalScrollbar);
            xrefs::section(app);
            ImGui::EndChild();
        }
        return;
    }
}

// The workspace brought in line with the visibility flags; a failure leaves
// it as far as it got.
Workspace synced(Workspace ws, const UiState& s) {
    (void)sync(ws, s.showToolsets, s.showPalettes);
    return ws;
}

} // namespace

void show(CadApp& app, Frame& frame) {
    const theme::Tokens tokens = theme::Tokens::get();
    UiState& state = app.ui_state;

    // A stored arrangement that cannot be used never blocks the window: the
    // default one takes its place, and the status line says so once.
    Workspace given = state.docking;
    std::optional<std::string> fault = Workspace::validate(given);
    if (!fault)
        if (auto r = sync(given, state.showToolsets, state.showPalettes); !r) fault = r.error();
    if (fault) {
        app.set_status("Panel layout could not be restored: " + *fault);
        given = synced(Workspace::defaults(), state);
    }
    state.docking = given;

    const bool pending = picture_pending(app);
    const bool palettes_wait = pending && app.palette_waits < kMostPaletteWaits;
    app.palette_waits = pending ? std::min(app.palette_waits + 1, kMostPaletteWaits) : 0;

    const std::uint32_t area_id = ImHashStr("zendral-docking");
    surface::BodyContent<Panel> bodies([&](const Panel& p, const ScreenRect& r) {
        body(app, frame, tokens, p, r, palettes_wait);
    });
    surface::DockArea<Panel> area{{}, area_id, std::nullopt};
    surface::DockOutput<Panel> out = std::move(area).show_with_limits(
        given.layout, dock_style(tokens),
        [](const Panel& p) { return chrome::detail::tr(title_of(p)); }, permissions, limits_of,
        bodies);

    // A panel body may have changed the arrangement while it drew (opening
    // another palette, say); the surface's actions were made for the old one.
    Workspace fresh = synced(state.docking, state);
    if (!(fresh == given)) {
        surface::cancel_drag(ImGui::GetCurrentContext(), area_id);
        out.actions.clear();
    }
    publish_visibility(app, fresh);
    state.docking = std::move(fresh);
    // The palettes come in the next frame once the picture is there; while
    // its first list is built, the regen thread's wake brings that frame.
    if (palettes_wait && (!picture_pending(app) || !app.canvas.rebuild_job)) {
        frame.request_repaint();
    }

    for (const Action<Panel>& action : out.actions) {
        auto done = command(app, false, nlohmann::json{{"action", to_json(action)}});
        if (!done) app.set_status("Panel move was not applied: " + done.error());
    }
}

} // namespace zendral_ui::docking
