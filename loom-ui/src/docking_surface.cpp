/*
 * Carries the dock surface's shared groundwork: values kept between frames, derived widget ids,
 * rectangle conversions, input helpers and text drawing, along with the default style, drag
 * cancelling and the clamping of floating rectangles. Kept values live in one process-wide table
 * with an entry per toolkit context. Storing a value or asking for the owned list creates that
 * entry, finding and erasing do not, and a shutdown hook removes it. The table has no lock, so its
 * users must stay on one thread.
 */
#include "loom_ui/docking_surface.hpp"

#include <cstdio>
#include <memory>
#include <unordered_map>

#include "loom_ui/docking_surface_impl.hpp"

namespace loom_ui::docking::surface {

namespace detail {

namespace {

// What the surface keeps between frames, one table per toolkit context. It
// lives as long as its context: a shutdown hook of the context drops it.
struct Memory {
    // Values of differing types share this table, so a reader must ask for the type that was
    // stored under the key.
    std::unordered_map<ImGuiID, std::any> values;
};

std::unordered_map<ImGuiContext*, std::unique_ptr<Memory>>& memories() {
    // Built on first use, so it does not depend on the initialisation order of other source files.
    static std::unordered_map<ImGuiContext*, std::unique_ptr<Memory>> all;
    return all;
}

void forget_context(ImGuiContext* context, ImGuiContextHook*) {
    // Without this, a later context allocated at the same address would inherit the old one's
    // values.
    memories().erase(context);
}

Memory* find_memory(ImGuiContext* context) {
    const auto it = memories().find(context);
    return it == memories().end() ? nullptr : it->second.get();
}

Memory& memory(ImGuiContext* context) {
    auto& all = memories();
    auto it = all.find(context);
    if (it == all.end()) {
        // The toolkit copies the hook, so a local is enough. It is added only along with a new
        // entry, hence once per context.
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_Shutdown;
        hook.Callback = forget_context;
        ImGui::AddContextHook(context, &hook);
        it = all.emplace(context, std::make_unique<Memory>()).first;
    }
    return *it->second;
}

float finite_or(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

Color32 colour_of(ImU32 c) {
    return Color32{static_cast<std::uint8_t>((c >> IM_COL32_R_SHIFT) & 0xFF),
                   static_cast<std::uint8_t>((c >> IM_COL32_G_SHIFT) & 0xFF),
                   static_cast<std::uint8_t>((c >> IM_COL32_B_SHIFT) & 0xFF),
                   static_cast<std::uint8_t>((c >> IM_COL32_A_SHIFT) & 0xFF)};
}

Color32 style_colour(ImGuiCol which) {
    return colour_of(ImGui::ColorConvertFloat4ToU32(ImGui::GetStyleColorVec4(which)));
}

ImFont* font_for(const DockStyle&) {
    // One proportional family is loaded; the style's size scales it.
    return ImGui::GetFont();
}

} // namespace

std::any* memory_find(ImGuiContext* context, ImGuiID key) {
    // The returned pointer lasts until the key is erased or the context shuts down. Setting the
    // key again replaces the content, so a typed pointer into the old value must not be kept
    // across that.
    Memory* m = find_memory(context);
    if (m == nullptr) return nullptr;
    const auto it = m->values.find(key);
    return it == m->values.end() ? nullptr : &it->second;
}

void memory_set(ImGuiContext* context, ImGuiID key, std::any value) {
    memory(context).values[key] = std::move(value);
}

void memory_erase(ImGuiContext* context, ImGuiID key) {
    if (Memory* m = find_memory(context)) m->values.erase(key);
}

std::vector<ImGuiID>* owned_list(ImGuiContext* context, ImGuiID id) {
    std::any& slot = memory(context).values[key_owned(id)];
    if (!slot.has_value()) slot = std::vector<ImGuiID>();
    // The cast gives null if the slot already holds another type; an empty slot was filled just
    // above.
    return std::any_cast<std::vector<ImGuiID>>(&slot);
}

ImGuiID derive(ImGuiID base, const char* text) {
    // The base seeds the hash, so the same text under two bases gives different ids. A size of 0
    // makes the hash read up to the terminating zero.
    return ImHashStr(text, 0, base);
}

ImGuiID derive_bytes(ImGuiID base, const char* text, const void* data, std::size_t size) {
    // The hashed text seeds the hash of the data, so equal bytes under different texts yield
    // different ids.
    return ImHashData(data, size, ImHashStr(text, 0, base));
}

ImGuiID derive_path(ImGuiID base, const char* text, const std::vector<bool>& path) {
    // The length goes in too, so that [] and [false] differ.
    std::vector<unsigned char> bytes;
    bytes.reserve(path.size() + sizeof(std::size_t));
    const std::size_t n = path.size();
    const auto* len = reinterpret_cast<const unsigned char*>(&n);
    bytes.insert(bytes.end(), len, len + sizeof n);
    // vector<bool> packs its bits and offers no byte pointer, so each step becomes a byte: [true,
    // false] is hashed as the length 2 followed by 1 and 0.
    for (const bool b : path) bytes.push_back(b ? 1 : 0);
    return derive_bytes(base, text, bytes.data(), bytes.size());
}

std::string floating_window_name(ImGuiID layer) {
    // The 16 characters of prefix, 8 hex digits and the terminator take 25 bytes. The toolkit
    // hides text after ## but still hashes it into the window's id; layer 42 ends in 0000002A.
    char name[32];
    std::snprintf(name, sizeof name, "##dock-floating-%08X", static_cast<unsigned>(layer));
    return name;
}

ImU32 col(Color32 c) {
    return toolkit_colour(c);
}

ScreenRect to_screen(const Rect& r) {
    // Position and size become corners: {10, 20, 100, 50} gives 10, 20, 110, 70.
    return {r[0], r[1], r[0] + r[2], r[1] + r[3]};
}

Rect to_layout(const ScreenRect& r) {
    return {r.min_x, r.min_y, r.width(), r.height()};
}

bool usable(const ScreenRect& r) {
    return targets::usable(r);
}

ScreenRect screen_rect() {
    // The work area leaves out room taken by main menu bars, which the full viewport would
    // include.
    const ImGuiViewport* v = ImGui::GetMainViewport();
    return {v->WorkPos.x, v->WorkPos.y, v->WorkPos.x + v->WorkSize.x, v->WorkPos.y + v->WorkSize.y};
}

bool usable_style(const DockStyle& style) {
    // Zero passes for the gap, the least extent and the separator; the tab height and font size
    // must also be above 0.
    auto size = [](float v) { return std::isfinite(v) && v >= 0.0f && v <= kMaxStyleValue; };
    return size(style.tab_height) && size(style.gap) && size(style.min_extent) &&
           size(style.separator.width) && style.tab_height > 0.0f && size(style.font.size) &&
           style.font.size > 0.0f;
}

PanelLimits sanitised(const PanelLimits& l) {
    // A bound that is not finite turns into the loosest one: 0 for a minimum, kMaxExtent for a
    // maximum.
    auto low = [](float v) { return std::clamp(finite_or(v, 0.0f), 0.0f, kMaxExtent); };
    auto high = [](float v) { return std::clamp(finite_or(v, kMaxExtent), 0.0f, kMaxExtent); };
    return {{low(l.min.width), low(l.min.height)}, {high(l.max.width), high(l.max.height)}};
}

bool key_pressed(ImGuiKey key) {
    const int index = ImGui::GetKeyIndex(key);
    // Without repeat, a held key counts only in the frame it goes down. A negative index means the
    // key is not mapped.
    return index >= 0 && ImGui::IsKeyPressed(index, false);
}

bool take_key_press(ImGuiKey key, bool repeat) {
    const int index = ImGui::GetKeyIndex(key);
    if (index < 0 || !ImGui::IsKeyPressed(index, repeat)) return false;
    // Readers later in the frame see the key held, not pressed; the next
    // frame counts on from here as for any held key.
    ImGui::GetIO().KeysDownDuration[index] = FLT_MIN;
    return true;
}

bool in_blocked(std::span<const ScreenRect> blocked, ScreenPoint p) {
    for (const ScreenRect& r : blocked)
        if (targets::inside(r, p)) return true;
    return false;
}

bool has_focus() {
    return GImGui != nullptr && GImGui->NavWindow != nullptr;
}

layout::resize::Moved show_over_children(const layout::resize::ResizeHandle& handle) {
    ImGuiContext* g = GImGui;
    if (g == nullptr || g->CurrentWindow == nullptr) return handle.show();
    ImGuiWindow* window = g->CurrentWindow;
    ImGuiWindow* hovered = g->HoveredWindow;
    // Only a child area of this window, nested however deep, counts as this
    // window: popups and other windows are roots of their own.
    const bool child = hovered != nullptr && hovered != window &&
                       hovered->RootWindow == window->RootWindow &&
                       ImGui::IsWindowChildOf(hovered, window, false);
    // Puts the hovered window back when the function ends, after the handle's result is computed
    // and also if show throws. Otherwise the child would lose its hover for the rest of the frame.
    struct Restore {
        ImGuiContext* g;
        ImGuiWindow* hovered;
        ~Restore() { g->HoveredWindow = hovered; }
    } restore{g, hovered};
    // The toolkit's hover test accepts an item only in the hovered window, so a handle lying under
    // a child area would not react without this swap.
    if (child) g->HoveredWindow = window;
    return handle.show();
}

Size2 text_size(const DockStyle& style, std::string_view text) {
    // FLT_MAX as the greatest width and 0 as the wrap width keep the text from being cut or
    // wrapped while it is measured.
    const ImVec2 s = font_for(style)->CalcTextSizeA(style.font.size, FLT_MAX, 0.0f, text.data(),
                                                    text.data() + text.size());
    return {s.x, s.y};
}

void draw_text_centred(ImDrawList* dl, const DockStyle& style, const ScreenRect& r,
                       std::string_view text, Color32 colour) {
    if (!usable(r) || text.empty()) return;
    const Size2 s = text_size(style, text);
    // Rounded down to whole points to keep glyphs sharp: text 33 wide in a strip from 10 to 110
    // starts at 43, not 43.5. Text wider than the strip starts left of it and is clipped on both
    // sides.
    const ImVec2 at(std::floor(r.min_x + (r.width() - s.width) * 0.5f),
                    std::floor(r.min_y + (r.height() - s.height) * 0.5f));
    const ImVec4 clip(r.min_x, r.min_y, r.max_x, r.max_y);
    dl->AddText(font_for(style), style.font.size, at, col(colour), text.data(),
                text.data() + text.size(), 0.0f, &clip);
}

} // namespace detail

DockStyle DockStyle::from_ui() {
    DockStyle s;
    const ImGuiStyle& st = ImGui::GetStyle();
    // A theme without window borders has size 0, which would leave the separator no width, so 1 is
    // used instead.
    s.separator = tabs::Stroke{st.WindowBorderSize > 0.0f ? st.WindowBorderSize : 1.0f,
                               detail::style_colour(ImGuiCol_Separator)};
    s.body_fill = detail::style_colour(ImGuiCol_WindowBg);
    s.header_fill = detail::style_colour(ImGuiCol_Tab);
    s.selected_fill = detail::style_colour(ImGuiCol_TabActive);
    s.text_color = detail::style_colour(ImGuiCol_Text);
    s.weak_text_color = detail::style_colour(ImGuiCol_TextDisabled);
    s.accent = detail::style_colour(ImGuiCol_SeparatorActive);
    return s;
}

void cancel_drag(ImGuiContext* context, std::uint32_t id) {
    if (context == nullptr) return;
    // The owned list must be read before it is erased below, as it tells whether the active widget
    // belongs to this surface. Another widget's press is left alone.
    if (const std::vector<ImGuiID>* owned =
            detail::stored<std::vector<ImGuiID>>(context, detail::key_owned(id))) {
        const ImGuiID active = context->ActiveId;
        if (active != 0 && std::find(owned->begin(), owned->end(), active) != owned->end()) {
            ImGuiContext* previous = ImGui::GetCurrentContext();
            // ClearActiveID works on the current context, which may differ from the given one, so
            // it is switched for the call and then put back.
            ImGui::SetCurrentContext(context);
            ImGui::ClearActiveID();
            ImGui::SetCurrentContext(previous);
        }
    }
    detail::memory_erase(context, detail::key_drag(id));
    detail::memory_erase(context, detail::key_group_drag(id));
    detail::memory_erase(context, detail::key_owned(id));
}

Rect clamp_float(const Rect& rect, const ScreenRect& bounds) {
    // With no usable bounds the rectangle comes back unchanged, including any values that are not
    // finite.
    if (!detail::usable(bounds)) return rect;
    const float w = std::clamp(detail::finite_or(rect[2], 1.0f), 1.0f, bounds.width());
    const float h = std::clamp(detail::finite_or(rect[3], 1.0f), 1.0f, bounds.height());
    // The position is limited after the size because its upper end depends on the width: in bounds
    // from 0 to 800, a width of 300 moves x from 700 back to 500.
    const float x =
        std::clamp(detail::finite_or(rect[0], bounds.min_x), bounds.min_x, bounds.max_x - w);
    const float y =
        std::clamp(detail::finite_or(rect[1], bounds.min_y), bounds.min_y, bounds.max_y - h);
    return {x, y, w, h};
}

} // namespace loom_ui::docking::surface
