// The viewport lock and scale controls of a layout's status bar.
#include "canvas/vpscale.hpp"

#include <imgui.h>

#include <array>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "../chrome/names.hpp"
#include "i18n/rtl.hpp"
#include "zendral_model/space.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::vpscale {

using namespace chrome::detail;
using nlohmann::json;
using zendral_model::Handle;
using zendral_model::Viewport;
using canvas::Rect;

namespace {

// Common scales first; the architectural and engineering ones follow for a
// drawing in inches. Their ratios are paper inches over model inches.
constexpr std::array<Scale, 43> kScales{{
    {"1:1", 1.0},
    {"1:2", 0.5},
    {"1:4", 0.25},
    {"1:5", 0.2},
    {"1:8", 0.125},
    {"1:10", 0.1},
    {"1:16", 0.0625},
    {"1:20", 0.05},
    {"1:30", 1.0 / 30.0},
    {"1:40", 0.025},
    {"1:50", 0.02},
    {"1:100", 0.01},
    {"1:200", 0.005},
    {"1:500", 0.002},
    {"1:1000", 0.001},
    {"2:1", 2.0},
    {"4:1", 4.0},
    {"8:1", 8.0},
    {"10:1", 10.0},
    {"100:1", 100.0},
    {"1/128\" = 1'-0\"", 1.0 / 1536.0},
    {"1/64\" = 1'-0\"", 1.0 / 768.0},
    {"1/32\" = 1'-0\"", 1.0 / 384.0},
    {"1/16\" = 1'-0\"", 1.0 / 192.0},
    {"3/32\" = 1'-0\"", 1.0 / 128.0},
    {"1/8\" = 1'-0\"", 1.0 / 96.0},
    {"3/16\" = 1'-0\"", 1.0 / 64.0},
    {"1/4\" = 1'-0\"", 1.0 / 48.0},
    {"3/8\" = 1'-0\"", 1.0 / 32.0},
    {"1/2\" = 1'-0\"", 1.0 / 24.0},
    {"3/4\" = 1'-0\"", 1.0 / 16.0},
    {"1\" = 1'-0\"", 1.0 / 12.0},
    {"1-1/2\" = 1'-0\"", 1.0 / 8.0},
    {"3\" = 1'-0\"", 1.0 / 4.0},
    {"6\" = 1'-0\"", 1.0 / 2.0},
    {"1'-0\" = 1'-0\"", 1.0},
    {"1\" = 10'-0\"", 1.0 / 120.0},
    {"1\" = 20'-0\"", 1.0 / 240.0},
    {"1\" = 30'-0\"", 1.0 / 360.0},
    {"1\" = 40'-0\"", 1.0 / 480.0},
    {"1\" = 50'-0\"", 1.0 / 600.0},
    {"1\" = 60'-0\"", 1.0 / 720.0},
    {"1\" = 100'-0\"", 1.0 / 1200.0},
}};
// The length of the leading part of the table that a metric drawing gets, ending at "100:1". A
// common scale added to the table must be added before this boundary and counted here, or the
// metric list would lose its last entry or gain an architectural one.
constexpr std::size_t kCommonScales = 20;

// Rounded to three decimals, halves away from zero; at magnitudes where
// thousandths no longer exist the value is already whole.
double thousandths(double v) {
    // 33.33333 becomes 33333.33, is rounded to 33333 and comes back as 33.333. Above about 1.8e305
    // the product overflows to infinity, and the value is then returned as it came.
    const double scaled = v * 1000.0;
    return std::isfinite(scaled) ? std::round(scaled) / 1000.0 : v;
}

// Whole numbers without a decimal point, others in their shortest form.
std::string number(double v) {
    // Fixed notation writes out every digit, and the largest double has 309 of them before the
    // point, so 400 characters suffice and the error code of `to_chars` is not looked at.
    std::array<char, 400> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
    return std::string(buf.data(), r.ptr);
}

// The viewport entity of the current layout with that handle.
std::optional<Viewport> layout_viewport(const zendral_engine::DocState& doc, Handle h) {
    if (!doc.drawing || !doc.layout) return std::nullopt;
    const zendral_model::EntityStore* store =
        doc.drawing->space(zendral_model::Space::paper(*doc.layout));
    if (store == nullptr) return std::nullopt;
    const zendral_model::EntityPtr* e = store->get(h);
    if (e == nullptr || !*e) return std::nullopt;
    const Viewport* vp = (*e)->kind.get<Viewport>();
    // Hands out a copy, so the result stays valid when a later command changes or removes the
    // entity in the store.
    return vp ? std::optional<Viewport>(*vp) : std::nullopt;
}

// Runs `viewport.set`; the canvas draws the viewport anew in the next frame
// whatever the outcome, and a failure shows in the status line.
void set(CadApp& app, const json& args) {
    const RunResult r = app.run("viewport.set", args);
    canvas::viewport_view_set(app.canvas);
    if (!r) app.set_status(r.error());
}

} // namespace

std::optional<std::pair<Handle, Viewport>> target(const CadApp& app) {
    const zendral_engine::Session& session = app.session;
    if (!session.has_document()) return std::nullopt;
    const zendral_engine::DocState& doc = session.docs[session.current];
    if (!doc.layout) return std::nullopt;
    // The active viewport wins over the selection and is not tested for id 1. If its handle no
    // longer names a viewport of this layout, the search goes on with the selection instead of
    // giving up.
    if (doc.active_viewport) {
        if (auto vp = layout_viewport(doc, *doc.active_viewport))
            return std::pair{*doc.active_viewport, std::move(*vp)};
    }
    // With several entities selected there is no single viewport to act on, so the controls stay
    // hidden even if just one of them is a viewport.
    if (doc.selection.size() != 1) return std::nullopt;
    auto vp = layout_viewport(doc, doc.selection.front());
    if (!vp || vp->id == 1) return std::nullopt;
    return std::pair{doc.selection.front(), std::move(*vp)};
}

bool metric(const CadApp& app) {
    const zendral_engine::Session& session = app.session;
    if (!session.has_document() || !session.docs[session.current].drawing) return false;
    return session.docs[session.current].drawing->header.i64("MEASUREMENT", 0) == 1;
}

double current_scale(const Viewport& vp) {
    // A viewport 5 high that shows 250 model units gives 0.02, which is 1:50. The comparison is
    // also false for NaN, so that case yields 0 too and `label` turns it into "?".
    return vp.viewHeight > 0.0 ? vp.height / vp.viewHeight : 0.0;
}

std::span<const Scale> scales(bool metric) {
    // The span points into the static table, so it never dangles, and both lists begin with the
    // same entries.
    return std::span<const Scale>(kScales).first(metric ? kCommonScales : kScales.size());
}

std::string label(bool metric, double ratio) {
    // The negated comparison catches NaN as well as zero and negative ratios, so the division
    // below never sees 0.
    if (!std::isfinite(ratio) || !(ratio > 0.0)) return "?";
    for (const Scale& s : scales(metric)) {
        // The tolerance grows with the ratio, so tiny scales are told apart as well as large ones.
        // Where two names share a ratio the earlier one is shown: 0.5 reads "1:2" and not the 6
        // inch scale. A ratio of 1/12 reads "1:12" in a metric drawing, since the architectural
        // names are not searched there.
        if (std::abs(s.ratio - ratio) <= 1e-6 * ratio) return std::string(s.name);
    }
    if (ratio >= 1.0) return number(thousandths(ratio)) + ":1";
    const double n = thousandths(1.0 / ratio);
    // A ratio so small that its inverse overflows has no readable scale.
    if (!std::isfinite(n)) return "?";
    return "1:" + number(n);
}

json lock_args(Handle h, bool locked) {
    json j = json::object();
    j["handle"] = h.hex();
    j["locked"] = locked;
    return j;
}

json scale_args(Handle h, double ratio) {
    json j = json::object();
    j["handle"] = h.hex();
    // JSON has no number for infinity or NaN, so such a ratio is sent as an explicit null.
    if (std::isfinite(ratio)) {
        j["scale"] = ratio;
    } else {
        j["scale"] = nullptr;
    }
    return j;
}

icons::Icon padlock(bool locked) {
    return locked ? icons::Icon::Locked : icons::Icon::Unlocked;
}

float status(CadApp& app, float right, float cy) {
    // Holds copies of the handle and the viewport for the whole call, so what is drawn and what is
    // sent at the end come from the same state.
    const auto found = target(app);
    if (!found) return right;
    const auto& [handle, vp] = *found;
    const theme::Tokens t = theme::Tokens::get();
    const bool is_metric = metric(app);
    const double scale = current_scale(vp);
    ImDrawList* dl = ImGui::GetWindowDrawList();

    // The padlock.
    bool lock_clicked = false;
    {
        const Rect r{right - 20, cy - 9, right - 2, cy + 9};
        // `IsItemHovered` asks about the item submitted last, so the hover test must stay ahead of
        // the next widget.
        lock_clicked = hit_area("vp_lock", r);
        const std::string tip = tr(vp.locked ? "Unlock viewport" : "Lock viewport");
        icons::describe_control(tip, std::nullopt, false);
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s", i18n::shown(tip).c_str());
            dl->AddRectFilled(iv(r.min_x, r.min_y), iv(r.max_x, r.max_y),
                              col(strength(t.hover_bg, 0.5)), 3.0f);
        }
        icons::paint(dl, Rect{r.min_x + 2, r.min_y + 2, r.max_x - 2, r.max_y - 2},
                     padlock(vp.locked), false);
    }

    // The scale button.
    constexpr float kSize = 11.5f;
    const std::string text = label(is_metric, scale);
    const float w = text_width(text, kSize);
    // Laid out from the right: with `right` at 500 and text 30 wide, the padlock spans 480 to 498
    // and this button 424 to 476. The 22 extra points leave room for the margin and the chevron.
    const Rect r{right - 24 - (w + 22), cy - 9, right - 24, cy + 9};
    std::optional<double> chosen;
    // The popup's id is hashed with the id stack, so opening it and `BeginPopup` must both happen
    // inside this scope.
    ImGui::PushID("vp_scale");
    const bool clicked = hit_area("##button", r);
    const std::string tip = tr(vp.locked ? "Viewport is locked" : "Viewport scale");
    icons::describe_control(tr("Viewport scale"), std::nullopt, false);
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) ImGui::SetTooltip("%s", i18n::shown(tip).c_str());
    dl->AddRectFilled(iv(r.min_x, r.min_y), iv(r.max_x, r.max_y),
                      col(hovered ? t.hover_bg : strength(t.control_bg, 0.5)), 3.0f);
    text_left(dl, text, kSize, r.min_x + 6, cy, col(vp.locked ? t.text_dim : t.text));
    const ImU32 chevron = col(t.text_dim);
    const float c = (r.min_y + r.max_y) / 2.0f;
    dl->AddLine(iv(r.max_x - 12, c - 1.5f), iv(r.max_x - 9, c + 1.5f), chevron, 1.2f);
    dl->AddLine(iv(r.max_x - 9, c + 1.5f), iv(r.max_x - 6, c - 1.5f), chevron, 1.2f);
    // A locked viewport keeps its scale: its button opens nothing.
    if (!vp.locked) {
        toggle_popup("popup", clicked);
        ImGui::SetNextWindowSize(ImVec2(150, 0));
        const bool open = ImGui::BeginPopup("popup");
        note_popup(open);
        if (open) {
            const std::span<const Scale> list = scales(is_metric);
            const float row = ImGui::GetTextLineHeightWithSpacing();
            // The list is as tall as its rows up to 360 points, then scrolls. With rows of 17
            // points the 20 common scales need 344 and fit, while all 43 would need 735 and are
            // cut to 360.
            const float h = std::min(360.0f, row * static_cast<float>(list.size()) + 4);
            ImGui::BeginChild("##scales", ImVec2(0, h));
            for (std::size_t i = 0; i < list.size(); ++i) {
                ImGui::PushID(static_cast<int>(i));
                const std::string name(list[i].name);
                // The same relative tolerance as in `label`, but tested for each row, so two rows
                // of equal ratio are both marked. A scale of 0 marks none, because no ratio in the
                // table is 0.
                const bool selected = std::abs(list[i].ratio - scale) <= 1e-6 * std::abs(scale);
                if (names::selectable(name, selected)) {
                    chosen = list[i].ratio;
                    ImGui::CloseCurrentPopup();
                }
                control::record_last_item(name, "item", selected);
                ImGui::PopID();
            }
            // `EndChild` is due whatever `BeginChild` returned, whereas `EndPopup` may be called
            // only when the popup is open.
            ImGui::EndChild();
            ImGui::EndPopup();
        }
    }
    ImGui::PopID();

    // The commands wait until the popup and the id scope are closed, so a change to the document
    // cannot disturb the widgets halfway through the frame.
    if (lock_clicked) set(app, lock_args(handle, !vp.locked));
    if (chosen) set(app, scale_args(handle, *chosen));
    return r.min_x;
}

} // namespace zendral_ui::vpscale
