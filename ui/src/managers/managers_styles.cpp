// The Text Style, Table Style and Multileader Style managers: one window
// that lists the styles of a kind, makes one current, creates one and edits
// the main properties of the selected one, each change a call of the style
// command of that kind.
#include "managers/manager_windows.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "../chrome/names.hpp"
#include "i18n/rtl.hpp"
#include "managers/window_fit.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/styles.hpp"
#include "zendral_model/table_style.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"
#include "zendral_ui/managers/managers.hpp"

namespace zendral_ui::managers {

namespace {

using nlohmann::json;
using zendral_base::utf8::ascii_iequal;

constexpr float kMinListWidth = 200.0f;
constexpr float kNewNameWidth = 120.0f;

// The first text is what style_kind looks up and styles_of branches on; the last is the header
// variable that current_style reads. A new kind also needs its own branch in styles_of, where
// whatever is not a text or table style is treated as a multileader style.
constexpr StyleKind kKinds[] = {
    {"textstyle", "Text Style", "style", "TEXTSTYLE"},
    {"tablestyle", "Table Style", "tablestyle", "CTABLESTYLE"},
    {"mleaderstyle", "Multileader Style", "mleaderstyle", "CMLEADERSTYLE"},
};

// The type held in a Field's value decides its widget in field_row: a number field here, a
// checkbox for check, a drop-down for ChoiceField.
Field number(std::string key, std::string label, double value) {
    return Field{std::move(key), std::move(label), NumberField{value}};
}
Field check(std::string key, std::string label, bool value) {
    return Field{std::move(key), std::move(label), CheckField{value}};
}

// Strips spaces, tabs and line ends from both ends and leaves those inside. A text of blanks only
// comes back empty, which keeps the New button disabled.
std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// The edit of one property: the style named, the key set, the current style
// left alone.
Request edit(std::string_view command, const std::string& style, const std::string& key,
             json value) {
    // Height 2.5 for a style "Notes" becomes {"name": "Notes", "height": 2.5, "current": false}.
    // The field's key is used as it is, so the keys set in text_style, table_style and
    // mleader_style are the command's argument names.
    return Request{std::string(command), zendral_base::JsonBox(json{
                                             {"name", style}, {key, std::move(value)},
                                             {"current", false}})};
}

// Draws one row of the property table, so it must be called between BeginTable and EndTable. It
// shows the value the drawing holds and writes pending only when the user changes it.
void field_row(std::string_view command, const Style& style, const Field& f,
               std::optional<Request>& pending) {
    // The fields carry their English labels; the window shows them in the
    // interface language.
    const std::string label(i18n::t(f.label));
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    if (const auto* n = std::get_if<NumberField>(&f.value)) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(i18n::shown(label).c_str());
        control::record_last_text(label);
        ImGui::TableNextColumn();
        // The style's name is part of the id, so a value being typed for one style is not carried
        // over to the next one selected. Zero is accepted, as a text height of 0 has a meaning;
        // negative values are dropped.
        if (auto v = num_field(IdSource(command, style.name, f.key), n->value); v && *v >= 0.0)
            pending = edit(command, style.name, f.key, *v);
    } else if (const auto* c = std::get_if<CheckField>(&f.value)) {
        // The checkbox brings its own label, so the first column stays empty and the box lines up
        // with the other fields.
        ImGui::TableNextColumn();
        // ImGui writes to this copy. The style itself is constant and shows the new state only
        // once the drawing has changed.
        bool ticked = c->value;
        ImGui::PushID(f.key.c_str());
        const bool toggled = ImGui::Checkbox(i18n::shown(label).c_str(), &ticked);
        control::record_last_item(label, "checkbox", ticked);
        ImGui::PopID();
        if (toggled && ticked != c->value) pending = edit(command, style.name, f.key, ticked);
    } else if (const auto* choice = std::get_if<ChoiceField>(&f.value)) {
        // The drop-down is listed under the label, so the label itself is not.
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(i18n::shown(label).c_str());
        ImGui::TableNextColumn();
        // Each drop-down is labelled "##choice", so the command and the key are pushed to tell
        // them apart.
        ImGui::PushID(std::string(command).c_str());
        ImGui::PushID(f.key.c_str());
        ImGui::SetNextItemWidth(names::face_width(choice->offered, choice->current));
        const bool opened = names::begin_combo("##choice", choice->current);
        // Recorded before the list is opened, as its entries would then be the last item.
        control::record_last_item(label, "combo", std::nullopt);
        if (opened) {
            for (std::size_t i = 0; i < choice->offered.size(); ++i) {
                const std::string& text = choice->offered[i];
                // The index keeps entries apart even if two have the same text.
                ImGui::PushID(static_cast<int>(i));
                const bool chosen = names::selectable(text, text == choice->current);
                control::record_last_item(text, "selectable", text == choice->current);
                ImGui::PopID();
                // Picking the entry that is already set sends nothing.
                if (chosen && text != choice->current)
                    pending = edit(command, style.name, f.key, text);
            }
            names::end_combo();
        }
        // One PopID for the key and one for the command, outside the opened block because both
        // were pushed whether or not the list opened.
        ImGui::PopID();
        ImGui::PopID();
    }
}

} // namespace

// The label is the English text that field_row translates; the key is never shown and goes into
// the request.
Style text_style(const zendral_model::TextStyle& s) {
    return Style{s.name,
                 {number("height", "Height (0 = ask)", s.height),
                  number("widthFactor", "Width factor", s.widthFactor),
                  check("backwards", "Backwards", s.backwards),
                  check("upsideDown", "Upside down", s.upsideDown)}};
}

Style table_style(const zendral_model::TableStyle& s) {
    return Style{s.name,
                 {number("textHeight", "Text height", s.textHeight),
                  number("margin", "Cell margin", s.margin), check("title", "Title row", s.title),
                  check("header", "Header row", s.header)}};
}

// The text style's choices are passed in, since a multileader style knows only the name of the one
// it uses. That name need not be among them; then no entry is marked.
Style mleader_style(const zendral_model::MLeaderStyle& s,
                    const std::vector<std::string>& text_styles) {
    return Style{s.name,
                 {number("arrowSize", "Arrowhead size", s.arrowSize),
                  number("textHeight", "Text height", s.textHeight),
                  number("landingGap", "Landing gap", s.landingGap),
                  number("dogleg", "Landing length", s.dogleg),
                  Field{"textStyle", "Text style", ChoiceField{s.textStyle, text_styles}}}};
}

// An unknown name gives nullopt, so the caller has to check before using the kind.
std::optional<StyleKind> style_kind(std::string_view manager) {
    for (const StyleKind& k : kKinds)
        if (k.manager == manager) return k;
    return std::nullopt;
}

std::vector<Style> styles_of(const zendral_model::Drawing& drawing, const StyleKind& kind) {
    std::vector<Style> out;
    if (kind.manager == "textstyle") {
        for (const auto& s : drawing.text_styles) out.push_back(text_style(s));
    } else if (kind.manager == "tablestyle") {
        for (const auto& s : drawing.table_styles) out.push_back(table_style(s));
    } else {
        // The names are gathered once and copied into every multileader style's choice field.
        std::vector<std::string> names;
        for (const auto& t : drawing.text_styles) names.push_back(t.name);
        for (const auto& s : drawing.mleader_styles) out.push_back(mleader_style(s, names));
    }
    // The result is never empty: a drawing without styles of this kind still lists "Standard",
    // with no properties to edit.
    if (out.empty()) out.push_back(Style{"Standard", {}});
    return out;
}

// The name comes straight from the header and is not checked against the drawing's styles, so it
// may differ from the listed one in case or be missing from the list.
std::string current_style(const zendral_model::Drawing& drawing, const StyleKind& kind) {
    return drawing.header.str(kind.current_var, "Standard");
}

// One window for all three kinds; the command keeps their ids, stored state and kept widths apart.
// The selection and the half-typed new name live in ImGui's storage between frames, everything
// else is passed in anew. Changes leave only through pending, which holds one request.
void style_manager(bool& open, std::string_view title, std::string_view command,
                   std::string_view current, const std::vector<Style>& styles,
                   std::optional<Request>& pending) {
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    const std::string cmd(command);
    const std::uint32_t sel_id = temp_id(cmd + "_sel");
    const std::uint32_t new_id = temp_id(cmd + "_new");
    // Exact matching finds the selected style; matching in any case guards new names, so "notes"
    // cannot be added beside "Notes".
    const auto listed = [&styles](std::string_view name, bool any_case) {
        return std::any_of(styles.begin(), styles.end(), [&](const Style& s) {
            return any_case ? ascii_iequal(s.name, name) : s.name == name;
        });
    };
    std::string selection = temp<std::string>(ctx, sel_id).value_or(std::string(current));
    // A selected style that was renamed or removed gives way to the current one.
    if (!listed(selection, false)) selection = std::string(current);
    std::string typed = temp<std::string>(ctx, new_id).value_or("");

    // The part after ### is the window's id, so its place and size survive a change of language.
    const std::string window = std::string(i18n::t(title)) + "###zd_mgr_" + cmd;
    const std::string fit_key = "zd_mgr_" + cmd;
    // Sets the size limits for the next window, so it has to come before Begin.
    fit_next_window(fit_key);
    if (ImGui::Begin(i18n::shown(window).c_str(), &open, ImGuiWindowFlags_NoSavedSettings)) {
        dim_label(i18n::format("Current style: {name}", {{"name", current}}));
        ImGui::Separator();
        // The list's side is as wide as its widest text; the properties'
        // side takes what its labels and fields measure, and the window is
        // kept wide enough for both.
        const std::string set_current(i18n::t("Set Current"));
        const std::string hint(i18n::t("New style name"));
        const std::string add(i18n::t("New"));
        const ImGuiStyle& look = ImGui::GetStyle();
        // The end pointer is passed because a string_view need not end in a null. The false has
        // text after ## measured too, as a style's name may contain it.
        const auto text_width = [](std::string_view t) {
            return ImGui::CalcTextSize(t.data(), t.data() + t.size(), false).x;
        };
        // The new name's field shows its hint whole, in every language.
        const float new_name_width = std::max(kNewNameWidth, text_width(i18n::shown(hint)) +
                                                                 look.FramePadding.x * 2.0f + 1.0f);
        // The widest of the least width, the heading, the Set Current button and the new name's
        // field with its button. With a frame padding of 4, a spacing of 8 and a "New" 21 wide,
        // the last is 120 + 8 + 21 + 8 = 157, so 200 stays.
        float side = std::max(
            {kMinListWidth, text_width(i18n::t("Styles")) + 1.0f,
             text_width(set_current) + look.FramePadding.x * 2.0f,
             new_name_width + look.ItemSpacing.x + text_width(add) + look.FramePadding.x * 2.0f});
        // A name also needs the list's padding on both sides and room for a scroll bar, counted
        // even while none is shown, so the width does not jump when one appears.
        for (const Style& s : styles)
            side = std::max(side, text_width(s.name) + 1.0f + look.WindowPadding.x * 2.0f +
                                      look.ScrollbarSize + look.ItemSpacing.x);
        side = std::ceil(side);

        // The group makes the left side a single item, so the SameLine after it places the
        // properties beside the whole of it.
        ImGui::BeginGroup();
        bold_label(i18n::t("Styles"));
        const float row = ImGui::GetTextLineHeightWithSpacing();
        // As tall as its rows up to 160, then it scrolls. With rows of 17 and a padding of 8,
        // three styles take 51 + 16 = 67 and nine, at 169, are cut to 160.
        const float height = std::min(
            160.0f, row * static_cast<float>(styles.size()) + look.WindowPadding.y * 2.0f);
        ImGui::PushID(cmd.c_str());
        ImGui::BeginChild("list", ImVec2(side, height), true);
        for (std::size_t i = 0; i < styles.size(); ++i) {
            const Style& s = styles[i];
            ImGui::PushID(static_cast<int>(i));
            // Two separate marks: the selected row is matched exactly, the current one in any
            // case.
            if (name_row("##style", s.name, s.name == selection, ascii_iequal(s.name, current)))
                selection = s.name;
            ImGui::PopID();
        }
        ImGui::EndChild();
        ImGui::PopID();
        // Carries no "current" key, while edits and new styles send it as false to leave the
        // current style alone.
        if (button(set_current, !ascii_iequal(selection, current)))
            pending = Request{cmd, zendral_base::JsonBox(json{{"name", selection}})};
        ImGui::SetNextItemWidth(new_name_width);
        ImGui::InputTextWithHint("##new_name", i18n::shown(hint).c_str(), &typed);
        // The field's own label is hidden behind ##, so it is listed under its hint.
        control::record_last_item(hint, "field", std::nullopt);
        if (typed.empty()) control::record_last_hint(hint, i18n::shown(hint));
        ImGui::SameLine();
        // The field keeps the text as typed; only the trimmed copy is checked and sent, so " Notes
        // " creates "Notes".
        const std::string name = trimmed(typed);
        if (button(add, !name.empty() && !listed(name, true))) {
            pending =
                Request{cmd, zendral_base::JsonBox(json{{"name", name}, {"current", false}})};
            // The new style is selected at once, before the drawing has it. If it is not listed in
            // the next frame, the check at the top goes back to the current style.
            selection = name;
            typed.clear();
        }
        ImGui::EndGroup();

        ImGui::SameLine(0.0f, look.ItemSpacing.x * 2.0f);
        ImGui::BeginGroup();
        bold_label(i18n::format("Properties of {name}", {{"name", selection}}));
        // The end is reached when the current name differs in case from the listed one or is
        // missing; the heading then stands without a table.
        const auto shown = std::find_if(styles.begin(), styles.end(),
                                        [&](const Style& s) { return s.name == selection; });
        ImGui::PushID(cmd.c_str());
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 3.0f));
        // The table takes its columns' width, not the room left to it, so the
        // group (and the window) measures the labels and fields whole.
        if (shown != styles.end() &&
            ImGui::BeginTable("props", 2,
                              ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX)) {
            for (const Field& f : shown->fields) field_row(cmd, *shown, f, pending);
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        ImGui::PopID();
        ImGui::EndGroup();
        // Measures what has been laid out so far, so it comes after both groups and before End.
        keep_window_fit(fit_key);
    }
    ImGui::End();
    // Both are stored on every frame, also when the window is collapsed, so neither the selection
    // nor a half-typed name is lost.
    set_temp(ctx, sel_id, selection);
    set_temp(ctx, new_id, typed);
}

} // namespace zendral_ui::managers
