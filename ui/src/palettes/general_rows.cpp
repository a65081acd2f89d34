#include "zendral_ui/palettes/general_rows.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <charconv>
#include <map>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "i18n/rtl.hpp"
#include "layers/layer_cells.hpp"
#include "palette_detail.hpp"
#include "palettes/pick_menu.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_model/entity/common.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/palettes/properties.hpp"
#include "zendral_ui/palettes/property_rows.hpp"

namespace zendral_ui::palettes {

using chrome::detail::tr;
using nlohmann::json;
using zendral_base::JsonBox;

namespace {

constexpr int kMaxPercent = 90;

// The percentages being edited in the transparency menu, by the id text made
// from "prop_tr" and the handles: one per list of handles, wherever the menu
// opens.
struct PercentEdits {
    std::map<std::string, std::uint8_t> editing;
};

std::string joined(std::string_view head, const std::vector<std::string>& handles) {
    std::string out(head);
    for (const std::string& h : handles) {
        out += ':';
        out += h;
    }
    return out;
}

std::string transparency_id(const std::vector<std::string>& handles) {
    return joined("prop_tr", handles);
}

Color32 label_colour() {
    return theme::Tokens::get().text_dim;
}

// A menu button showing `caption`; open, the entries of `list` as plain
// buttons, one a line, each showing `shown(entry)`. The index of the entry
// clicked in this frame, which closes the menu.
template <class List, class Shown>
std::optional<std::size_t> choice_menu(std::string_view caption, const List& list, Shown shown) {
    std::optional<std::size_t> picked;
    if (!begin_menu_button(caption)) return picked;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& text = shown(list[i]);
        ImGui::PushID(static_cast<int>(i));
        if (detail::text_button(text)) {
            picked = i;
            ImGui::CloseCurrentPopup();
        }
        control::record_last_item(text, "menuitem", std::nullopt);
        ImGui::PopID();
    }
    end_menu_button();
    return picked;
}

// A row whose menu's choice becomes {handles, key: the choice's value}.
void menu_row(std::string_view label, std::string_view caption, std::string_view key,
              const std::vector<RowChoice>& choices, RowFrame& frame) {
    prop_row(label, label_colour(), [&] {
        const auto shown = [](const RowChoice& c) -> const std::string& { return c.shown; };
        if (const auto i = choice_menu(caption, choices, shown))
            frame.pending.arguments = row_arguments(frame.model.handles, key, choices[*i].value);
    });
}

// A committed text of a number row: a number becomes the key's value, any
// other text the frame's bad text.
void commit_number(std::string_view key, const std::string& typed, Pending& pending,
                   const std::vector<std::string>& handles) {
    if (const auto v = zendral_engine::units::parse_distance(typed))
        pending.arguments = row_arguments(handles, key, JsonBox(json(*v)));
    else
        pending.bad_text = typed;
}

// The "Percent" line of the open transparency menu: a drag field 0–90 that
// starts at the shown percentage (0 without one); a finished drag or typing
// sends the value when it differs from the shown one, or whenever there was
// none. The menu stays open.
void percent_line(const std::string& shown, RowFrame& frame) {
    auto& editing = detail::held<PercentEdits>().editing;
    const std::string id = transparency_id(frame.model.handles);
    const std::optional<std::uint8_t> start = percent_of(shown);
    const auto kept = editing.find(id);
    int value = kept != editing.end() ? kept->second : start.value_or(0);

    ImGui::TextUnformatted(i18n::shown(tr("Percent")).c_str());
    ImGui::SameLine();
    ImGui::SetNextItemWidth(90.0f);
    ImGui::DragInt("##percent", &value, 0.5f, 0, kMaxPercent, "%d", ImGuiSliderFlags_AlwaysClamp);
    control::record_last_item("Percent", "slider", std::nullopt);
    value = std::clamp(value, 0, kMaxPercent);
    const auto edited = static_cast<std::uint8_t>(value);

    const bool active = ImGui::IsItemActive();
    const bool typing = active && ImGui::TempInputIsActive(ImGui::GetItemID());
    if ((active && !typing) || (typing && !ImGui::GetIO().AppFocusLost)) editing[id] = edited;
    if (ImGui::IsItemDeactivated()) {
        if (!start || *start != edited)
            frame.pending.arguments =
                row_arguments(frame.model.handles, "transparency", JsonBox(json(value)));
        editing.erase(id);
    }
}

void transparency_row(const std::string& value, const std::string& caption, RowFrame& frame) {
    prop_row("Transparency", label_colour(), [&] {
        if (!begin_menu_button(caption)) return;
        for (const char* word : {"ByLayer", "ByBlock"}) {
            const std::string shown = tr(word);
            ImGui::PushID(word);
            if (detail::text_button(shown)) {
                frame.pending.arguments =
                    row_arguments(frame.model.handles, "transparency", JsonBox(json(word)));
                ImGui::CloseCurrentPopup();
            }
            control::record_last_item(shown, "menuitem", std::nullopt);
            ImGui::PopID();
        }
        ImGui::Separator();
        percent_line(value, frame);
        end_menu_button();
    });
}

} // namespace

GeneralTexts general_texts(const CommonValues& common) {
    const auto special = [](const std::string& t) {
        return t == "ByLayer" || t == "ByBlock" || t == kVaries ? tr(t) : t;
    };
    return {std::string(detail::kSwatch) + " " + tr(common.color),
            common.layer,
            special(common.linetype),
            common.ltscale,
            tr(common.lineweight),
            tr(common.transparency)};
}

std::vector<RowChoice> color_choices() {
    static constexpr std::pair<const char*, int> kColours[] = {
        {"ByLayer", 256}, {"ByBlock", 0}, {"Red", 1},   {"Yellow", 2},  {"Green", 3},   {"Cyan", 4},
        {"Blue", 5},      {"Magenta", 6}, {"White", 7}, {"Color 8", 8}, {"Color 9", 9},
    };
    std::vector<RowChoice> out;
    for (const auto& [name, number] : kColours) out.push_back({tr(name), JsonBox(json(number))});
    return out;
}

std::vector<RowChoice> linetype_choices(const std::vector<std::string>& linetypes) {
    std::vector<RowChoice> out = {{tr("ByLayer"), JsonBox(json("ByLayer"))},
                                  {tr("ByBlock"), JsonBox(json("ByBlock"))}};
    for (const std::string& name : linetypes)
        if (name != "ByLayer" && name != "ByBlock") out.push_back({name, JsonBox(json(name))});
    return out;
}

std::vector<RowChoice> lineweight_choices() {
    std::vector<RowChoice> out;
    for (const char* word : {"ByLayer", "ByBlock", "Default"})
        out.push_back({tr(word), JsonBox(json(word))});
    for (std::uint16_t mm100 : layers::kStandardLineweights)
        out.push_back({zendral_model::Lineweight::of_mm100(mm100).name(),
                       JsonBox(json(static_cast<double>(mm100) / 100.0))});
    return out;
}

std::optional<std::uint8_t> percent_of(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint8_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

JsonBox row_arguments(const std::vector<std::string>& handles, std::string_view key,
                      const JsonBox& value) {
    json args = json::object();
    args["handles"] = handles;
    args[std::string(key)] = value.get();
    return JsonBox(std::move(args));
}

std::optional<std::uint8_t> transparency_in_edit(const std::vector<std::string>& handles) {
    const PercentEdits* edits = detail::held_if_any<PercentEdits>();
    if (edits == nullptr) return std::nullopt;
    const auto at = edits->editing.find(transparency_id(handles));
    if (at == edits->editing.end()) return std::nullopt;
    return at->second;
}

void distance_row(std::string_view label, std::string_view key, std::string_view text,
                  Pending& pending, const std::vector<std::string>& handles) {
    prop_row(label, label_colour(), [&] {
        if (auto typed = edit_field(joined(key, handles), text))
            commit_number(key, *typed, pending, handles);
    });
}

void general_rows(RowFrame& frame) {
    const PaletteModel& m = frame.model;
    const GeneralTexts shown = general_texts(m.common);

    menu_row("Color", shown.color, "color", color_choices(), frame);

    prop_row("Layer", label_colour(), [&] {
        const auto as_written = [](const std::string& name) -> const std::string& { return name; };
        if (const auto i = choice_menu(shown.layer, m.layers, as_written))
            frame.pending.arguments =
                row_arguments(m.handles, "layer", JsonBox(json(m.layers[*i])));
    });

    menu_row("Linetype", shown.linetype, "linetype", linetype_choices(m.linetypes), frame);

    prop_row("Linetype scale", label_colour(), [&] {
        if (auto typed = edit_field(m.ltscale_key, shown.ltscale))
            commit_number("ltscale", *typed, frame.pending, m.handles);
    });

    menu_row("Lineweight", shown.lineweight, "lineweight", lineweight_choices(), frame);

    transparency_row(m.common.transparency, shown.transparency, frame);
}

} // namespace zendral_ui::palettes
