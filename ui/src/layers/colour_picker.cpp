// The colour picker: a swatch-and-name button and the popup it opens, with
// the index palette as a grid of swatches and an RGB picker for true colours.
#include "layers/colour_picker.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../chrome/chrome_paint.hpp"
#include "chrome/icons.hpp"
#include "i18n/rtl.hpp"
#include "platform/clipboard.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::layers {

namespace {

using chrome::detail::col;
using chrome::detail::strength;
using chrome::detail::text_left;
using chrome::detail::tr;
using zendral_color::Color;
using zendral_color::Rgb;

constexpr float kButtonHeight = 20.0f;
constexpr float kPopupWidth = 300.0f;
constexpr float kTextSize = 12.5f;
constexpr float kGridCell = 11.0f;
constexpr float kStandardCell = 18.0f;
constexpr float kStandardGap = 2.0f;
constexpr float kGreysGap = 10.0f;
constexpr float kSectionGap = 6.0f;
constexpr float kChannelField = 60.0f;
// Marks a value not yet stored. It cannot clash with a real one, because tab numbers and packed
// colours are never negative.
constexpr int kNone = -1;
constexpr int kIndexTab = 0;
constexpr int kTrueTab = 1;

// ByLayer and ByBlock show as the colour of index 7.
Rgb picker_swatch(const Color& c) {
    const Color seven = Color::Index{7};
    return c.resolve(seven, seven);
}

ImU32 picker_rgb(Rgb c) {
    return IM_COL32(c.r, c.g, c.b, 255);
}

// The tab and the unapplied true colour of every picker live in the storage
// that lasts as long as the context, whichever window draws the picker.
ImGuiStorage* picker_store() {
    // When there is no shared storage, the current window's own is used, and the values are then
    // kept per window.
    if (ImGuiStorage* s = clipboard::storage()) return s;
    return ImGui::GetStateStorage();
}

// Red goes in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 255, 128, 0 packs to 0xFF8000.
// `picker_unpack` must use the same layout.
int picker_pack(Rgb c) {
    return (c.r << 16) | (c.g << 8) | c.b;
}

Rgb picker_unpack(int v) {
    return Rgb{static_cast<std::uint8_t>((v >> 16) & 0xFF),
               static_cast<std::uint8_t>((v >> 8) & 0xFF), static_cast<std::uint8_t>(v & 0xFF)};
}

// Replaces the first `{key}` in the translated text. A translation without that mark is returned
// as it is, without the value.
std::string picker_format(std::string_view english, std::string_view key, std::string_view value) {
    std::string text = tr(english);
    const std::string mark = "{" + std::string(key) + "}";
    if (const auto at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), value);
    return text;
}

// One swatch of the index palette, `size` points square; true when clicked.
bool picker_cell(std::uint8_t index, float size, const Color& current) {
    // Every cell uses the label "##cell", so the index is what keeps their ids apart. The grid
    // covers 10 to 249 and the lower row 1 to 9 and 250 to 255, so no index is drawn twice.
    ImGui::PushID(index);
    const bool clicked = ImGui::InvisibleButton("##cell", ImVec2(size, size));
    const bool hovered = ImGui::IsItemHovered();
    // Only an index colour can match; a true colour with the same RGB marks no cell.
    const bool is_current = current == Color(Color::Index{index});
    const std::string tip = picker_format("Index color: {index}", "index", std::to_string(index));
    icons::describe_control(tip, is_current, false);
    const ImVec2 a = ImGui::GetItemRectMin();
    const ImVec2 b = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The half-point inset on each side leaves a gap of one point between neighbouring swatches.
    dl->AddRectFilled(ImVec2(a.x + 0.5f, a.y + 0.5f), ImVec2(b.x - 0.5f, b.y - 0.5f),
                      picker_rgb(zendral_color::PALETTE[index]));
    // The toolkit strokes a rectangle half a point inside the corners it is
    // given, so these strokes lie wholly within the square.
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    // The current colour's thicker frame takes precedence over the hover frame.
    if (is_current)
        dl->AddRect(ImVec2(a.x + 0.5f, a.y + 0.5f), ImVec2(b.x - 0.5f, b.y - 0.5f), white, 0.0f, 0,
                    2.0f);
    else if (hovered)
        dl->AddRect(a, b, white, 0.0f, 0, 1.0f);
    if (hovered) ImGui::SetTooltip("%s", i18n::shown(tip).c_str());
    ImGui::PopID();
    return clicked;
}

// A tab of the picker: a selectable as wide as its label.
bool picker_tab(const char* english, bool selected) {
    const std::string label = tr(english);
    // An explicit width is needed because a selectable of width zero fills the rest of the row,
    // which would leave no room for the tab beside it.
    const float w = ImGui::CalcTextSize(label.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    // A selectable normally closes the popup it is in; the flag keeps the picker open while tabs
    // are switched.
    const bool clicked = ImGui::Selectable(i18n::shown(label).c_str(), selected,
                                           ImGuiSelectableFlags_DontClosePopups, ImVec2(w, 0.0f));
    control::record_last_item(label, "tab", selected);
    return clicked;
}

// Returns a colour only in the frame it is clicked. The zero spacing holds for the swatches alone;
// popping it brings back the spacing set by `color_palette` for the buttons below.
std::optional<Color> picker_index_tab(const Color& current, bool by_layer_block) {
    std::optional<Color> chosen;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 24; ++column) {
            if (column > 0) ImGui::SameLine(0.0f, 0.0f);
            const std::uint8_t index = grid_index(row, column);
            if (picker_cell(index, kGridCell, current)) chosen = Color::Index{index};
        }
    }
    ImGui::Dummy(ImVec2(0.0f, kSectionGap));
    // The nine fixed colours, then the six greys.
    for (int index = 1; index <= 9; ++index) {
        if (index > 1) ImGui::SameLine(0.0f, kStandardGap);
        if (picker_cell(static_cast<std::uint8_t>(index), kStandardCell, current))
            chosen = Color::Index{static_cast<std::uint8_t>(index)};
    }
    // The `SameLine` before 250 continues the row of the nine colours, with a gap of 2 + 10 = 12
    // points. The row is 15 × 18 + 38 = 308 points wide, more than `kPopupWidth`, so the popup has
    // to be able to grow.
    for (int index = 250; index <= 255; ++index) {
        ImGui::SameLine(0.0f, index == 250 ? kStandardGap + kGreysGap : kStandardGap);
        if (picker_cell(static_cast<std::uint8_t>(index), kStandardCell, current))
            chosen = Color::Index{static_cast<std::uint8_t>(index)};
    }
    ImGui::PopStyleVar();

    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + kSectionGap);
    if (by_layer_block) {
        const std::string by_layer = tr("ByLayer");
        if (ImGui::Button(i18n::shown(by_layer).c_str())) chosen = Color::ByLayer{};
        control::record_last_item(by_layer, "button", std::nullopt);
        ImGui::SameLine();
        const std::string by_block = tr("ByBlock");
        if (ImGui::Button(i18n::shown(by_block).c_str())) chosen = Color::ByBlock{};
        control::record_last_item(by_block, "button", std::nullopt);
    }
    const std::string shown = picker_format("Current: {color}", "color", tr(current.name()));
    ImGui::TextUnformatted(i18n::shown(shown).c_str());
    control::record_last_item(shown, "text", std::nullopt);
    return chosen;
}

// Edits a working colour kept in the storage under the picker's identity, and returns it only when
// the apply button is clicked.
std::optional<Color> picker_true_tab(ImGuiID identity, const Color& current) {
    ImGuiStorage* store = picker_store();
    const ImGuiID rgb_key = ImHashStr("rgb", 0, identity);
    // A held colour has precedence over `current`; without one the picker starts from the current
    // colour's swatch.
    const int held = store->GetInt(rgb_key, kNone);
    Rgb work = held >= 0 ? picker_unpack(held) : picker_swatch(current);

    float f[3] = {work.r / 255.0f, work.g / 255.0f, work.b / 255.0f};
    // The bytes are recomputed only after an edit, so an untouched colour goes through no float
    // conversion.
    if (ImGui::ColorPicker3("##true_color", f,
                            ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoInputs |
                                ImGuiColorEditFlags_NoOptions | ImGuiColorEditFlags_PickerHueBar)) {
        const auto byte = [](float v) {
            // Rounds rather than truncates, so a float that lands just under a whole byte value
            // does not lose a step; the clamp guards the narrowing to eight bits.
            return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
        };
        work = Rgb{byte(f[0]), byte(f[1]), byte(f[2])};
    }

    const std::uint8_t lo = 0;
    const std::uint8_t hi = 255;
    // `value` refers to a channel of `work`, so a drag changes the working colour directly, after
    // any edit by the picker above.
    const auto channel = [&](const char* letter, const char* id, std::uint8_t& value) {
        ImGui::TextUnformatted(letter);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(kChannelField);
        ImGui::DragScalar(id, ImGuiDataType_U8, &value, 1.0f, &lo, &hi, "%u",
                          ImGuiSliderFlags_AlwaysClamp);
        control::record_last_item(letter, "field", std::nullopt);
    };
    channel("R", "##r", work.r);
    ImGui::SameLine();
    channel("G", "##g", work.g);
    ImGui::SameLine();
    channel("B", "##b", work.b);
    // Stored in every frame, edited or not, so the working colour outlasts a switch of tab or a
    // closed popup.
    store->SetInt(rgb_key, picker_pack(work));

    const std::string apply = tr("Apply true color");
    std::optional<Color> chosen;
    // Has to follow the store above, which would otherwise overwrite the reset to `kNone`.
    if (ImGui::Button(i18n::shown(apply).c_str())) {
        chosen = Color::True{work};
        // The next opening starts again from the current colour.
        store->SetInt(rgb_key, kNone);
    }
    control::record_last_item(apply, "button", std::nullopt);
    return chosen;
}

} // namespace

// Each column holds ten consecutive indexes, with the even offsets in the upper five rows and the
// odd ones below. Row 7, column 2 gives 10 × 3 + 5 = 35. The clamps keep the result between 10 and
// 249, so it fits in a byte.
std::uint8_t grid_index(int row, int column) {
    static constexpr int kShade[10] = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9};
    return static_cast<std::uint8_t>(10 * (std::clamp(column, 0, 23) + 1) +
                                     kShade[std::clamp(row, 0, 9)]);
}

std::optional<Color> color_palette(std::uint32_t identity, const Color& current,
                                   bool by_layer_block) {
    ImGuiStorage* store = picker_store();
    // The identity seeds the hash, so each picker remembers a tab of its own.
    const ImGuiID tab_key = ImHashStr("tab", 0, identity);
    int tab = store->GetInt(tab_key, kNone);
    // With no valid tab stored, the kind of the current colour decides: a true colour opens the
    // RGB tab, anything else the index tab.
    if (tab != kIndexTab && tab != kTrueTab)
        tab = std::holds_alternative<Color::True>(current.value) ? kTrueTab : kIndexTab;

    if (picker_tab("Index Color", tab == kIndexTab)) tab = kIndexTab;
    ImGui::SameLine();
    // `tab` is updated before the contents are drawn, so a click shows the other tab's contents in
    // the same frame.
    if (picker_tab("True Color", tab == kTrueTab)) tab = kTrueTab;
    store->SetInt(tab_key, tab);
    ImGui::Separator();

    std::optional<Color> chosen;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 4.0f));
    if (tab == kIndexTab)
        chosen = picker_index_tab(current, by_layer_block);
    else
        chosen = picker_true_tab(identity, current);
    ImGui::PopStyleVar();
    return chosen;
}

// Returns a colour only in the frame one is chosen, which also closes the popup; the caller has to
// apply it, since `current` is only read.
std::optional<Color> color_button(std::string_view id, const Color& current, bool by_layer_block,
                                  float width) {
    const theme::Tokens t = theme::Tokens::get();
    // Both ends of the id are passed, so the view needs no terminating NUL.
    const ImGuiID identity = ImGui::GetID(id.data(), id.data() + id.size());
    // Keeps "##button" and "##picker" distinct when several pickers share a window.
    ImGui::PushID(static_cast<int>(identity));

    // ImGui does not accept an invisible button of zero width, so a cell with no room left still
    // gets one point.
    const float w = std::max(width, 1.0f);
    const bool clicked = ImGui::InvisibleButton("##button", ImVec2(w, kButtonHeight));
    const bool hovered = ImGui::IsItemHovered();
    const std::string name = tr(current.name());
    icons::describe_control(name, std::nullopt, false);
    const ImVec2 a = ImGui::GetItemRectMin();
    const ImVec2 b = ImGui::GetItemRectMax();
    const float cy = (a.y + b.y) / 2.0f;

    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (hovered) dl->AddRectFilled(a, b, col(strength(t.hover_bg, 0.5)), 2.0f);
    // The swatch is 12 points square and centred on the button's height. It ends 15 points from
    // the left edge, five before the name starts.
    const ImVec2 s0(a.x + 3.0f, cy - 6.0f);
    const ImVec2 s1(s0.x + 12.0f, s0.y + 12.0f);
    dl->AddRectFilled(s0, s1, picker_rgb(picker_swatch(current)), 1.0f);
    dl->AddRect(s0, s1, IM_COL32(0x19, 0x19, 0x19, 255), 1.0f, 0, 1.0f);
    text_left(dl, name, kTextSize, a.x + 20.0f, cy, col(t.text));

    chrome::detail::toggle_popup("##picker", clicked);
    // Applies to the next window begun, so it must come before `BeginPopup`; it puts the popup
    // directly below the button.
    ImGui::SetNextWindowPos(ImVec2(a.x, b.y));
    // At least the popup's width; wider when the standard row needs it, so
    // that its last greys are never cut off.
    ImGui::SetNextWindowSizeConstraints(ImVec2(kPopupWidth, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
    const bool open = ImGui::BeginPopup("##picker");
    chrome::detail::note_popup(open);
    std::optional<Color> chosen;
    if (open) {
        chosen = color_palette(identity, current, by_layer_block);
        if (chosen) ImGui::CloseCurrentPopup();
        // Called only when `BeginPopup` returned true, as ImGui requires.
        ImGui::EndPopup();
    }
    // Popped only after the popup, whose id was formed under this one.
    ImGui::PopID();
    return chosen;
}

} // namespace zendral_ui::layers
