#include "loom_ui/tabs.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "loom_ui/access.hpp"

namespace loom_ui::tabs {

namespace {

constexpr double kMaxTabLength = 1'000'000.0;
constexpr int kCapSteps = 32;

double sanitised(float w) {
    if (!std::isfinite(w)) return 0.0;
    return std::clamp(static_cast<double>(w), 0.0, kMaxTabLength);
}

double natural_width(std::span<const float> widths, std::size_t index) {
    return index < widths.size() ? sanitised(widths[index]) : 0.0;
}

// A tab's width under the common cap: never wider than it is, and never
// squeezed below the minimum unless it was narrower to begin with.
double capped_width(double w, double cap, double min_width) {
    return std::min(w, std::max(cap, std::min(w, min_width)));
}

double capped_sum(std::span<const float> widths, std::span<const std::size_t> indices, double cap,
                  double min_width) {
    double sum = 0.0;
    for (const std::size_t i : indices)
        sum += capped_width(natural_width(widths, i), cap, min_width);
    return sum;
}

std::vector<std::size_t> all_indices(std::size_t n) {
    std::vector<std::size_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = i;
    return out;
}

} // namespace

std::vector<std::pair<std::size_t, float>> squeeze(std::span<const float> widths,
                                                   std::span<const std::size_t> indices,
                                                   float available, float min_width) {
    const double a = sanitised(available);
    const double m = sanitised(min_width);
    double hi = m;
    double natural = 0.0;
    for (const std::size_t i : indices) {
        hi = std::max(hi, natural_width(widths, i));
        natural += natural_width(widths, i);
    }
    double cap = hi;
    if (natural > a) {
        double lo = m;
        for (int step = 0; step < kCapSteps; ++step) {
            const double mid = (hi - lo) * 0.5 + lo;
            if (capped_sum(widths, indices, mid, m) <= a)
                lo = mid;
            else
                hi = mid;
        }
        cap = lo;
    }

    std::vector<std::pair<std::size_t, float>> out;
    out.reserve(indices.size());
    double remainder = a;
    for (const std::size_t i : indices) {
        const double want = std::min(capped_width(natural_width(widths, i), cap, m), remainder);
        // Stored as 32-bit reals: one rounded up past what is left would let
        // the strip grow past the room it has.
        float given = static_cast<float>(want);
        if (static_cast<double>(given) > remainder) given = std::nextafter(given, 0.0f);
        out.emplace_back(i, given);
        remainder = std::max(0.0, remainder - static_cast<double>(given));
    }
    return out;
}

TabFit fit(std::span<const float> widths, std::size_t active, float available, float min_width,
           float overflow_width) {
    TabFit out;
    const std::size_t n = widths.size();
    if (n == 0) return out;
    const double a = sanitised(available);
    const double m = sanitised(min_width);

    double total = 0.0;
    double squeezed_total = 0.0;
    for (const float w : widths) {
        total += sanitised(w);
        squeezed_total += std::min(sanitised(w), m);
    }
    if (total <= a) {
        for (std::size_t i = 0; i < n; ++i)
            out.visible.emplace_back(i, static_cast<float>(sanitised(widths[i])));
        return out;
    }
    if (n == 1) {
        out.visible.emplace_back(0, static_cast<float>(a));
        return out;
    }
    if (squeezed_total <= a) {
        out.visible = squeeze(widths, all_indices(n), static_cast<float>(a), static_cast<float>(m));
        return out;
    }

    // Some tabs overflow. The active one stays, even when it alone is wider
    // than the room; the others follow in index order while their squeezed
    // widths fit, and a later, narrower tab may still fit after a wider one
    // did not.
    const double button = std::min(sanitised(overflow_width), a);
    const double budget = a - button;
    const std::size_t kept = std::min(active, n - 1);
    std::vector<bool> shown(n, false);
    shown[kept] = true;
    double used = std::min(sanitised(widths[kept]), m);
    for (std::size_t i = 0; i < n; ++i) {
        if (i == kept) continue;
        const double cost = std::min(sanitised(widths[i]), m);
        if (used + cost <= budget) {
            shown[i] = true;
            used += cost;
        }
    }
    std::vector<std::size_t> marked;
    for (std::size_t i = 0; i < n; ++i) (shown[i] ? marked : out.hidden).push_back(i);
    out.visible = squeeze(widths, marked, static_cast<float>(budget), static_cast<float>(m));
    out.overflow_width = static_cast<float>(button);
    return out;
}

namespace {

bool usable_tab_rect(const ScreenRect& r) {
    const float w = r.width();
    const float h = r.height();
    return std::isfinite(r.min_x) && std::isfinite(r.min_y) && std::isfinite(r.max_x) &&
           std::isfinite(r.max_y) && w > 0.0f && h > 0.0f && w <= kMaxTabLength &&
           h <= kMaxTabLength;
}

} // namespace

Response Tab::show_at(const ScreenRect& rect, const PaintTab& paint) const {
    Response out;
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->CurrentWindow == nullptr) return out;
    ImGuiWindow* window = g->CurrentWindow;
    const bool usable = usable_tab_rect(rect);
    const bool region_enabled = (g->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
    if (usable) out.rect = rect;
    out.enabled = usable && region_enabled;

    const ImRect bb(out.rect.min_x, out.rect.min_y, out.rect.max_x, out.rect.max_y);
    ImGuiItemFlags extra = 0;
    if (!usable) extra |= ImGuiItemFlags_Disabled;
    if (!usable || !sense.focusable)
        extra |= ImGuiItemFlags_NoNav | ImGuiItemFlags_NoNavDefaultFocus;
    // The toolkit drops a held or active widget whose identifier was not
    // used in a frame; the caller's identifier may come from anywhere.
    if (id != 0) ImGui::KeepAliveID(id);
    const bool present = ImGui::ItemAdd(bb, id, nullptr, extra);
    access::describe_last_item(label, "tab", selected);

    if (present && out.enabled && id != 0) {
        if (sense.click || sense.drag || sense.focusable) {
            ImGuiButtonFlags flags = ImGuiButtonFlags_MouseButtonLeft;
            if (!sense.focusable) flags |= ImGuiButtonFlags_NoNavFocus;
            bool held = false;
            const bool pressed = ImGui::ButtonBehavior(bb, id, &out.hovered, &held, flags);
            // Whether the press became a drag is kept between frames, so
            // that its first frame is known and its release is no click.
            ImGuiStorage* storage = window->DC.StateStorage;
            const ImGuiID drag_key = ImHashStr("##tab_drag", 0, id);
            const bool was_dragging = storage->GetBool(drag_key, false);
            out.dragged = sense.drag && held && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
            out.drag_started = out.dragged && !was_dragging;
            if (out.dragged != was_dragging) storage->SetBool(drag_key, out.dragged);
            out.clicked = sense.click && pressed && !was_dragging && !out.dragged;
        } else {
            out.hovered = ImGui::ItemHoverable(bb, id);
        }
        // The toolkit may still make an unfocusable item its window's
        // default focus when nothing else is there; such a tab ignores it.
        out.focused = sense.focusable && g->NavId == id && g->NavWindow == window;
    }
    if (!usable) return out;

    if (paint) paint(window->DrawList, out);

    // The outline shows only while keyboard focus is shown; after the pointer
    // took it the toolkit hides it until the keyboard moves again.
    if (out.focused && !g->NavDisableHighlight && rect.width() > 4.0f && rect.height() > 4.0f) {
        const float stroke = focus_stroke ? focus_stroke->width : 1.0f;
        const ImU32 colour = focus_stroke ? toolkit_colour(focus_stroke->color)
                                          : ImGui::GetColorU32(ImGuiCol_NavHighlight);
        const ImVec2 a(rect.min_x + 2.0f, rect.min_y + 2.0f);
        const ImVec2 b(rect.max_x - 2.0f, rect.max_y - 2.0f);
        if (std::isfinite(stroke) && stroke > 0.0f) {
            window->DrawList->PathRect(a, b);
            window->DrawList->PathStroke(colour, ImDrawFlags_Closed,
                                         std::min(stroke, 0.5f * std::min(b.x - a.x, b.y - a.y)));
        }
    }
    return out;
}

} // namespace loom_ui::tabs
