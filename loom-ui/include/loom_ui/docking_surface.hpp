// The dock surface: the immediate-mode widget that draws a docking layout
// once per frame inside the toolkit's current window (splits, tab groups,
// stacks and floating windows) and turns clicks and drags into actions. It
// never changes the layout it is given; the caller applies the actions and
// passes the changed layout in the next frame.
//
//   surface::BodyContent<Panel> bodies{draw_body};
//   surface::DockArea<Panel> area{{}, ImHashStr("docking"), std::nullopt};
//   const surface::DockOutput<Panel> out = std::move(area).show_with_limits(
//       layout, style, label_of, permissions, limits_of, bodies);
//   for (const Action<Panel>& a : out.actions) apply(a);
//
// Between frames the surface keeps only three values per area, in memory
// that belongs to the toolkit context: the tab drag, the floating-window
// move and the identifiers of its interactive widgets.
//
// Generic over the panel type like the model: docking_surface_impl.hpp holds
// the definitions, which the code that shows a surface includes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "loom_ui/colour.hpp"
#include "loom_ui/docking_model.hpp"
#include "loom_ui/screen.hpp"
#include "loom_ui/tabs.hpp"

struct ImGuiContext;

namespace loom_ui::docking::surface {

// Style values and widget sizes above this are unusable.
inline constexpr float kMaxStyleValue = 4096.0f;
// The owned-interaction list records at most this many widgets.
inline constexpr std::size_t kMaxInteractions = 32768;

struct DockFont {
    enum class Family { Proportional, Monospace };
    Family family = Family::Proportional;
    float size = 12.0f;
};

struct DockStyle {
    DockFont font;
    std::string float_label = "Float panel";
    std::string close_label = "Close panel";
    std::string move_label = "Move to group";
    std::string panels_label = "Panels";
    std::string resize_label = "Resize panels";
    std::string resize_window_label = "Resize panel window";
    tabs::Stroke separator;
    float tab_height = 26.0f;
    float gap = 4.0f;
    float min_extent = 40.0f;
    Color32 body_fill;
    Color32 header_fill;
    Color32 selected_fill;
    Color32 text_color;
    Color32 weak_text_color;
    Color32 accent;
    // What the toolkit is handed to draw for a title or menu text of the
    // surface (a right-to-left interface reorders its words, say). The
    // widgets still describe themselves by the text itself, and their
    // identifiers do not depend on what is drawn. Empty: drawn as given.
    std::function<std::string(std::string_view)> drawn_text;

    // The defaults, with colours and the separator read from the current
    // context's style. Needs a current toolkit context.
    static DockStyle from_ui();
};

struct Size2 {
    float width = 0.0f;
    float height = 0.0f;
    friend bool operator==(const Size2&, const Size2&) = default;
};

// The size range of a panel or subtree, in points.
struct PanelLimits {
    Size2 min;
    Size2 max{kMaxExtent, kMaxExtent};
    friend bool operator==(const PanelLimits&, const PanelLimits&) = default;
};

// A label drawn in one colour.
struct DockText {
    std::string text;
    Color32 color;
};

// What the caller draws into the surface. Everything is drawn into the
// toolkit's current window; only `body` must be given.
template <class P>
struct DockContent {
    virtual ~DockContent() = default;
    // The panel's body, in a child area clipped to `rect`.
    virtual void body(const P& panel, const ScreenRect& rect) = 0;
    // The label of a tab, a stack header or a menu entry naming the panel.
    virtual DockText label(const P& panel, std::string_view text, const DockStyle& style,
                           Color32 color) {
        (void)panel;
        (void)style;
        return {std::string(text), color};
    }
    // A tab-menu entry; `text` is one of the style's texts.
    virtual DockText action_label(std::string_view text, const DockStyle& style, Color32 color) {
        (void)style;
        return {std::string(text), color};
    }
    // Entries put first into the panel's tab menu.
    virtual void panel_menu(const P& panel) { (void)panel; }
    // Room to keep at the right end of a tab strip; `start_x` is where the
    // tabs begin. Not finite counts as 0.
    virtual float group_header_width(std::span<const P> panels, const P& active, bool floating,
                                     float start_x) {
        (void)panels;
        (void)active;
        (void)floating;
        (void)start_x;
        return 0.0f;
    }
    // Draws into the child area that covers the kept room.
    virtual void group_header(const ScreenRect& rect, std::span<const P> panels, const P& active,
                              bool floating) {
        (void)rect;
        (void)panels;
        (void)active;
        (void)floating;
    }
};

// One closure that draws bodies; every other operation keeps its default.
template <class P>
struct BodyContent final : DockContent<P> {
    std::function<void(const P&, const ScreenRect&)> draw;
    explicit BodyContent(std::function<void(const P&, const ScreenRect&)> f) : draw(std::move(f)) {}
    void body(const P& panel, const ScreenRect& rect) override {
        if (draw) draw(panel, rect);
    }
};

// What one frame of the surface produced.
template <class P>
struct DockOutput {
    // In the order the user produced them.
    std::vector<Action<P>> actions;
    // A floating window whose move ended this frame: its first panel and
    // where the pointer was released.
    std::optional<std::pair<P, ScreenPoint>> dropped_window;
    std::optional<P> activated;
    // The first panel of the floating window being moved this frame.
    std::optional<P> moving;
    // Why nothing was drawn.
    std::optional<DockError> error;
};

// A tab drag in progress.
template <class P>
struct Drag {
    ScreenPoint origin;
    ScreenRect rect;    // the tab's group or stack entry when pressed
    ScreenPoint offset; // origin less the rectangle's corner, within its size
    P panel;
};

// A floating-window move in progress.
template <class P>
struct GroupDrag {
    Rect rect; // the window when the move began
    P panel;   // its first panel
};

template <class P>
struct DockArea {
    // Screen areas where a drag neither hovers nor drops.
    std::vector<ScreenRect> blocked;
    // The base of every identifier the surface derives.
    std::uint32_t id = 0;
    // Brings the floating window that holds this panel to the front and
    // gives the panel's tab keyboard focus.
    std::optional<P> raise;

    // Draws the layout into the current toolkit window's free space. The
    // three functions must answer the same for a panel within a frame.
    DockOutput<P> show_with_limits(const Layout<P>& layout, const DockStyle& style,
                                   const std::function<std::string(const P&)>& label,
                                   const std::function<Permissions(const P&)>& permissions,
                                   const std::function<PanelLimits(const P&)>& limits,
                                   DockContent<P>& content) &&;
};

// Ends any drag of the area without an action: forgets its tab drag, window
// move and widget list, and stops the toolkit's pointer drag when the
// dragged widget is one of the area's.
void cancel_drag(ImGuiContext* context, std::uint32_t id);

// The rectangle held inside the bounds (size at least 1 and at most the
// bounds'); unchanged when the bounds are unusable.
Rect clamp_float(const Rect& rect, const ScreenRect& bounds);

// Starts a tab drag of the panel from the toolkit's press origin, replacing
// any earlier one of the area; nothing when the origin is unknown or the
// rectangle unusable.
template <class P>
void begin_drag(ImGuiContext* context, std::uint32_t id, const P& panel, const ScreenRect& rect);

} // namespace loom_ui::docking::surface
