// The Quick Select dialog: its window, the lists it builds from the stored
// `qselect.info` reply, and the `qselect` request that OK sends.
#include "palettes/quick_select.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "i18n/rtl.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/header.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::quick {

namespace {

using chrome::detail::col;
using chrome::detail::tr;
using nlohmann::json;
namespace utf8 = zendral_base::utf8;

// This word stands for all object types: qs_refresh_info sends it as a null `type`, and request
// leaves `type` out.
constexpr const char* kMultiple = "Multiple";
constexpr float kWidth = 380.0f;
constexpr float kEditorWidth = 220.0f;
constexpr float kValueWithMenu = 190.0f;
// With a frame margin of 4 on both sides this comes to 220, so the property list's frame is as
// wide as the combo boxes until a scrollbar widens it.
constexpr float kListWidth = 212.0f;
constexpr float kListMaxHeight = 150.0f;
constexpr float kMenuMaxHeight = 240.0f;
constexpr float kFrameMargin = 4.0f;
constexpr float kFrameRounding = 3.0f;

constexpr const char* kColourSuggestions[] = {"ByLayer", "ByBlock", "Red",     "Yellow", "Green",
                                              "Cyan",    "Blue",    "Magenta", "White"};

// --- What a toolkit context holds ("qselect_state") ---

std::map<const ImGuiContext*, QsState>& qs_memory() {
    // Keyed by context, so two toolkit contexts do not share choices. Adding an entry to a
    // std::map does not move the others, so a reference from held_state stays valid until its own
    // entry is erased.
    static std::map<const ImGuiContext*, QsState> held;
    return held;
}

// The code point in its full upper-case mapping ("ß" gives "SS").
std::string qs_upper(char32_t cp) {
    // Two UTF-16 units hold any code point: one unit up to U+FFFF, a surrogate pair above it.
    UChar src[2];
    int32_t n = 0;
    UBool error = false;
    U16_APPEND(src, n, 2, static_cast<UChar32>(cp), error);
    std::string out;
    // U16_APPEND sets the flag for a value above 0x10FFFF; such a value is handed on without case
    // mapping.
    if (error) {
        utf8::append(out, cp);
        return out;
    }
    UChar dest[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t len = u_strToUpper(dest, 8, src, n, "", &status);
    // A result of exactly 8 units leaves no room for a terminator, which ICU reports as a warning
    // and not as a failure. That is fine here, because the loop below goes by len.
    if (U_FAILURE(status) || len > 8) {
        utf8::append(out, cp);
        return out;
    }
    // U16_NEXT moves i on by one or two units itself, hence the loop header without an increment.
    for (int32_t i = 0; i < len;) {
        UChar32 c = 0;
        U16_NEXT(dest, i, len, c);
        utf8::append(out, static_cast<char32_t>(c));
    }
    return out;
}

// The shared drawing of the current document; none without one.
std::shared_ptr<const zendral_model::Drawing> qs_drawing(const CadApp& app) {
    const auto& s = app.session;
    // With no documents the size is 0, so this test also covers the case of nothing being open.
    if (s.current >= s.docs.size()) return nullptr;
    return s.docs[s.current].drawing;
}

// Two pointers that each do not order before the other share one owner. Two empty pointers pass as
// well, so "no drawing" matches a key that was stored with no drawing open.
bool qs_same_drawing(const std::weak_ptr<const zendral_model::Drawing>& held,
                     const std::shared_ptr<const zendral_model::Drawing>& now) {
    // By owner: an instance that went away is never taken for a new one.
    return !held.owner_before(now) && !now.owner_before(held);
}

// Before the first fetch there is no key, so the reply counts as stale. Afterwards all three parts
// must match the present choices.
bool qs_info_current(const QsState& st, const std::shared_ptr<const zendral_model::Drawing>& now) {
    return st.info_key && qs_same_drawing(st.info_key->drawing, now) &&
           st.info_key->apply_to_selection == st.apply_to_selection &&
           st.info_key->object_type == st.object_type;
}

// Runs at the start of each frame of the dialog and returns early while the key matches. A choice
// changed by a row further down is therefore fetched for on the next frame.
void qs_refresh_info(CadApp& app, QsState& st) {
    const auto now = qs_drawing(app);
    if (qs_info_current(st, now)) return;
    const json args = {
        {"applyTo", st.apply_to_selection ? "selection" : "drawing"},
        {"type", st.object_type == kMultiple ? json(nullptr) : json(st.object_type)}};
    // Straight to the session: a failure (no drawing open) is not reported.
    auto reply = app.session.execute("qselect.info", args);
    // A failure stores an empty box, from which type_list and property_list make empty lists.
    st.info_reply = reply ? zendral_base::JsonBox(reply->get()) : zendral_base::JsonBox();
    // The key is stored after a failure too. Without that, a failing request would be sent again
    // on every frame; now it waits until the drawing, Apply to or Object type changes.
    st.info_key = QsInfoKey{now, st.apply_to_selection, st.object_type};
}

std::string_view qs_operator_label(std::string_view sign) {
    for (const auto& [op, label] : kOperators)
        if (op == sign) return label;
    // A sign that is not in the table shows the first label, "= Equals"; the state itself is left
    // as it is.
    return kOperators[0].second;
}

// Fills the first column and leaves the cursor in the second, so the caller's next widget becomes
// the row's editor. It must run inside the grid's table. The padding call lines the text up with
// the framed widget beside it.
void qs_row_label(const char* english) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(i18n::shown(tr(english)).c_str());
    ImGui::TableNextColumn();
}

// A combo box of the grid, recorded under its row's label.
bool qs_begin_combo(const char* id, const char* row, const std::string& shown) {
    ImGui::SetNextItemWidth(kEditorWidth);
    // True means the list is open and the caller owes an EndCombo. On false EndCombo must not be
    // called, which is why the rows return at once.
    const bool listing = ImGui::BeginCombo(id, i18n::shown(shown).c_str());
    control::record_last_item(tr(row), "combo", std::nullopt);
    return listing;
}

// The record takes the label before i18n::shown has worked on it, and the selection as it was
// before this click. It must directly follow the Selectable, since it describes the last item.
bool qs_item(const std::string& label, bool selected) {
    const bool clicked = ImGui::Selectable(i18n::shown(label).c_str(), selected);
    control::record_last_item(label, "item", selected);
    return clicked;
}

void qs_apply_row(QsState& st, bool has_selection) {
    qs_row_label("Apply to:");
    if (!qs_begin_combo("##qs_apply", "Apply to:",
                        tr(st.apply_to_selection ? "Current selection" : "Entire drawing")))
        return;
    if (qs_item(tr("Entire drawing"), !st.apply_to_selection)) st.apply_to_selection = false;
    // Disabling blocks only a new click on the entry. A choice of the current selection made
    // earlier stays in the state when the selection becomes empty.
    ImGui::BeginDisabled(!has_selection);
    if (qs_item(tr("Current selection"), st.apply_to_selection)) st.apply_to_selection = true;
    ImGui::EndDisabled();
    ImGui::EndCombo();
}

// The choice is stored as the plain name while the list shows the translated name with its count:
// {"Line", 12} reads "Line (12)" and stores "Line". The counts thus play no part in the comparison
// or in the request.
void qs_type_row(QsState& st, const std::vector<std::pair<std::string, std::uint64_t>>& types) {
    qs_row_label("Object type:");
    if (!qs_begin_combo("##qs_type", "Object type:", tr(st.object_type))) return;
    if (qs_item(tr(kMultiple), st.object_type == kMultiple)) st.object_type = kMultiple;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const auto& [name, count] = types[i];
        // The index keeps the item IDs apart even if two entries have the same label.
        ImGui::PushID(static_cast<int>(i));
        if (qs_item(tr(name) + " (" + std::to_string(count) + ")", st.object_type == name))
            st.object_type = name;
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

void qs_properties_row(QsState& st, const std::vector<std::string>& properties) {
    qs_row_label("Properties:");
    const float row = ImGui::GetTextLineHeightWithSpacing();
    // n rows need n line heights but only n - 1 gaps, so one spacing comes off. With a line of 13
    // and a spacing of 4, 9 properties need 9 * 17 - 4 = 149 and fit into 150, while 10 need 166
    // and scroll. An empty list would give -4, so one line is the minimum.
    const float content =
        std::max(ImGui::GetTextLineHeight(),
                 row * static_cast<float>(properties.size()) - ImGui::GetStyle().ItemSpacing.y);
    const float height = std::min(content, kListMaxHeight);
    // The scrollbar's width is added outside the 212, so the names keep their room when the list
    // scrolls.
    const float width =
        kListWidth + (content > kListMaxHeight ? ImGui::GetStyle().ScrollbarSize : 0.0f);

    // The sunken frame behind the list, which the list's own area covers.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Color32 sunken = theme::Tokens::get().strip_bg;
    ImGui::GetWindowDrawList()->AddRectFilled(
        at, ImVec2(at.x + width + 2 * kFrameMargin, at.y + height + 2 * kFrameMargin), col(sunken),
        kFrameRounding);
    ImGui::SetCursorScreenPos(ImVec2(at.x + kFrameMargin, at.y + kFrameMargin));
    ImGui::BeginChild("##qs_properties", ImVec2(width, height), false);
    for (std::size_t i = 0; i < properties.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        // The raw key is compared and stored; pretty and tr shape only what is shown.
        if (qs_item(tr(pretty(properties[i])), properties[i] == st.property_key))
            st.property_key = properties[i];
        ImGui::PopID();
    }
    ImGui::EndChild();
    // The child was placed by hand inside the frame, so the cursor is set to the frame's lower
    // edge. The Dummy of zero height then makes the frame's full width and height count in the
    // table's layout.
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + height + 2 * kFrameMargin));
    ImGui::Dummy(ImVec2(width + 2 * kFrameMargin, 0.0f));
}

void qs_operator_row(QsState& st) {
    qs_row_label("Operator:");
    if (!qs_begin_combo("##qs_op", "Operator:", tr(qs_operator_label(st.operator_sign)))) return;
    for (const auto& [op, label] : kOperators)
        if (qs_item(tr(label), st.operator_sign == op)) st.operator_sign = op;
    ImGui::EndCombo();
}

void qs_value_row(QsState& st, const std::vector<std::string>& offered, bool translated) {
    qs_row_label("Value:");
    // The field gives up 30 points of its width when there are suggestions, to leave room for the
    // arrow button.
    ImGui::SetNextItemWidth(offered.empty() ? kEditorWidth : kValueWithMenu);
    ImGui::InputText("##qs_value", &st.value_text);
    control::record_last_item(tr("Value:"), "field", std::nullopt);
    if (offered.empty()) return;
    ImGui::SameLine();
    const char* arrow = "\xE2\x96\xBC"; // "▼"
    const bool clicked = ImGui::Button("\xE2\x96\xBC##qs_value_menu");
    // Recorded without the part after ##, which serves only as the button's ID.
    control::record_last_item(arrow, "button", std::nullopt);
    chrome::detail::toggle_popup("qs_value_menu", clicked);
    // Taken from the arrow button while it is still the last item, so the list opens at its lower
    // left corner.
    const ImVec2 below(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y);
    ImGui::SetNextWindowPos(below);
    const bool open = ImGui::BeginPopup("qs_value_menu");
    chrome::detail::note_popup(open);
    // EndPopup is due only after a BeginPopup that returned true; note_popup has been told of
    // either outcome by now.
    if (!open) return;
    std::vector<std::string> labels;
    float widest = 0.0f;
    for (const std::string& s : offered) {
        // Colour and type names go through tr, while layer and linetype names come from the
        // drawing and are shown as they are.
        labels.push_back(translated ? tr(s) : s);
        widest = std::max(widest, ImGui::CalcTextSize(labels.back().c_str()).x);
    }
    // The popup fits itself to this area, so the area's size is its own.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float row = ImGui::GetTextLineHeightWithSpacing();
    // Same sum as in qs_properties_row: with a line of 13 and a spacing of 4, the nine colours
    // need 149, and 15 layer names need 251, which is cut to 240 and gets a scrollbar.
    const float content = row * static_cast<float>(offered.size()) - style.ItemSpacing.y;
    const float height = std::min(kMenuMaxHeight, content);
    const float width = widest + 2.0f * style.FramePadding.x +
                        (content > kMenuMaxHeight ? style.ScrollbarSize : 0.0f);
    ImGui::BeginChild("##qs_suggestions", ImVec2(width, height), false);
    for (std::size_t i = 0; i < offered.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const std::string& label = labels[i];
        // The flag turns off the selectable's own closing of popups, so the explicit call below is
        // what closes the list.
        if (ImGui::Selectable(label.c_str(), false, ImGuiSelectableFlags_DontClosePopups)) {
            // Stores the offered value and not its translated label, so the request carries "Red"
            // in any display language.
            st.value_text = offered[i];
            ImGui::CloseCurrentPopup();
        }
        control::record_last_item(label, "item", std::nullopt);
        ImGui::PopID();
    }
    ImGui::EndChild();
    ImGui::EndPopup();
}

// Both radio buttons show the one flag exclude_from_new, so exactly one of them is on. The states
// are recorded after the click was handled and so already show the new choice. The append box is
// independent and keeps its tick while Exclude is chosen.
void qs_how_to_apply(QsState& st) {
    ImGui::Separator();
    ImGui::TextUnformatted(i18n::shown(tr("How to apply:")).c_str());
    const std::string include = tr("Include in new selection set");
    if (ImGui::RadioButton(i18n::shown(include).c_str(), !st.exclude_from_new))
        st.exclude_from_new = false;
    control::record_last_item(include, "radio", !st.exclude_from_new);
    const std::string exclude = tr("Exclude from new selection set");
    if (ImGui::RadioButton(i18n::shown(exclude).c_str(), st.exclude_from_new))
        st.exclude_from_new = true;
    control::record_last_item(exclude, "radio", st.exclude_from_new);
    const std::string append = tr("Append to current selection set");
    ImGui::Checkbox(i18n::shown(append).c_str(), &st.append_to_current);
    control::record_last_item(append, "checkbox", st.append_to_current);
    ImGui::Separator();
}

} // namespace

// --- Labels and lists ---

std::string pretty(std::string_view key) {
    std::string out;
    std::size_t pos = 0;
    bool first = true;
    while (pos < key.size()) {
        // decode moves pos past the character it read, which is what ends the loop.
        const char32_t cp = utf8::decode(key, pos);
        if (first) {
            out += qs_upper(cp);
            first = false;
            continue;
        }
        // Only characters with the Uppercase property get a space, so digits stay attached:
        // "textStyle2" becomes "Text Style2".
        if (u_isUUppercase(static_cast<UChar32>(cp))) out += ' ';
        utf8::append(out, cp);
    }
    return out;
}

json value_json(std::string_view text) {
    // Trimming comes first, so " 12.5 " is sent as the number 12.5 and not as text with spaces.
    const std::string_view trimmed = utf8::trim(text);
    if (const auto number = zendral_model::parse_decimal_f64(trimmed))
        return std::isfinite(*number) ? json(*number) : json(nullptr);
    return json(std::string(trimmed));
}

// Exclude outranks append: with both flags set the mode is "exclude". With neither set it is
// "new".
json request(const QsState& st) {
    json out = {{"applyTo", st.apply_to_selection ? "selection" : "drawing"},
                {"mode", st.exclude_from_new    ? "exclude"
                         : st.append_to_current ? "append"
                                                : "new"}};
    if (st.object_type != kMultiple) out["type"] = st.object_type;
    // A blank value means no property test, so such a request selects by type alone, or everything
    // in scope for "Multiple". The wildcard operator is tested even with a blank value.
    const bool tested = !utf8::trim(st.value_text).empty() || st.operator_sign == "*";
    if (!st.property_key.empty() && tested) {
        out["property"] = st.property_key;
        out["operator"] = st.operator_sign;
        out["value"] = value_json(st.value_text);
    }
    return out;
}

// Takes any JSON, including the null of a failed fetch, and keeps the reply's order. An entry
// without a string `type` is dropped, but one with a bad count is kept.
std::vector<std::pair<std::string, std::uint64_t>> type_list(const json& info) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    if (!info.is_object()) return out;
    const auto at = info.find("types");
    if (at == info.end() || !at->is_array()) return out;
    for (const json& e : *at) {
        if (!e.is_object()) continue;
        const auto type = e.find("type");
        if (type == e.end() || !type->is_string()) continue;
        const auto count = e.find("count");
        std::uint64_t n = 0;
        // The library keeps unsigned and signed integers as separate kinds, so both are read. A
        // count of -3 or 2.5 passes neither test and stays 0.
        if (count != e.end() && count->is_number_unsigned())
            n = count->get<std::uint64_t>();
        else if (count != e.end() && count->is_number_integer() && count->get<std::int64_t>() > 0)
            n = static_cast<std::uint64_t>(count->get<std::int64_t>());
        out.emplace_back(type->get<std::string>(), n);
    }
    return out;
}

std::vector<std::string> property_list(const json& info) {
    std::vector<std::string> out;
    if (!info.is_object()) return out;
    const auto at = info.find("properties");
    if (at == info.end() || !at->is_array()) return out;
    for (const json& e : *at)
        if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

std::vector<std::string>
suggestions(std::string_view property_key, const zendral_model::Drawing* drawing,
            const std::vector<std::pair<std::string, std::uint64_t>>& types) {
    std::vector<std::string> out;
    // Matches the raw key, not its label. An empty result makes qs_value_row draw a plain field
    // without the arrow button.
    if (property_key == "color") {
        out.assign(std::begin(kColourSuggestions), std::end(kColourSuggestions));
    } else if (property_key == "layer") {
        if (drawing != nullptr)
            for (const auto& layer : drawing->layers) out.push_back(layer.name);
    } else if (property_key == "linetype") {
        if (drawing != nullptr)
            for (const auto& linetype : drawing->linetypes) out.push_back(linetype.name);
    } else if (property_key == "type") {
        for (const auto& [name, count] : types) out.push_back(name);
    }
    return out;
}

QsState& held_state() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    // try_emplace makes a default state only when this context has none; otherwise the kept
    // choices come back untouched.
    auto [at, made] = qs_memory().try_emplace(context);
    if (made && context != nullptr) {
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_Shutdown;
        // Removes the entry when its context shuts down. Otherwise a later context at the same
        // address would inherit the old choices. The hook is added only when the entry is new, so
        // there is one per context.
        hook.Callback = [](ImGuiContext* ctx, ImGuiContextHook*) { qs_memory().erase(ctx); };
        ImGui::AddContextHook(context, &hook);
    }
    return at->second;
}

// --- The window ---

void qselect_dialog(CadApp& app, bool& open) {
    QsState& st = held_state();
    qs_refresh_info(app, st);
    const bool has_selection = !app.session.selection_empty();
    std::optional<json> to_run;
    bool close = false;

    // Both lists are copies made once per frame, so the rows can change the state while they walk
    // them.
    const auto types = type_list(st.info_reply.get());
    const auto properties = property_list(st.info_reply.get());

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot of 0.5 centres the window on the work area. The condition applies this only when
    // the window appears, so the user can move it afterwards.
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // Fixed width, the height fitted to the contents.
    ImGui::SetNextWindowSize(ImVec2(kWidth, 0.0f));
    // Only the part from ### on forms the window's ID, so a translated title does not make it
    // another window.
    const std::string title = tr("Quick Select") + "###Quick Select";
    if (ImGui::Begin(i18n::shown(title).c_str(), &open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 3.0f));
        if (ImGui::BeginTable("qs_grid", 2, ImGuiTableFlags_SizingFixedFit)) {
            qs_apply_row(st, has_selection);
            qs_type_row(st, types);
            qs_properties_row(st, properties);
            qs_operator_row(st);
            const auto drawing = qs_drawing(app);
            const bool translated = st.property_key == "color" || st.property_key == "type";
            qs_value_row(st, suggestions(st.property_key, drawing.get(), types), translated);
            ImGui::EndTable();
        }
        // Popped outside the table's branch, because the push happened whether or not BeginTable
        // returned true.
        ImGui::PopStyleVar();

        qs_how_to_apply(st);

        const std::string ok = tr("  OK  ");
        if (ImGui::Button(i18n::shown(ok).c_str())) {
            // Only noted here and run after End, so the command does not run in the middle of
            // building this window.
            to_run = request(st);
            close = true;
        }
        control::record_last_item(ok, "button", std::nullopt);
        ImGui::SameLine();
        const std::string cancel = tr("Cancel");
        if (ImGui::Button(i18n::shown(cancel).c_str())) close = true;
        control::record_last_item(cancel, "button", std::nullopt);
    }
    // End belongs to every Begin, also when Begin returned false for a collapsed or hidden window.
    ImGui::End();

    // The reply is not read: the run echoes its message or its error.
    if (to_run) (void)app.run("qselect", *to_run);
    // Begin may already have cleared `open` through the title bar, so it is only ever cleared here
    // and never set.
    if (close) open = false;
}

} // namespace zendral_ui::quick
