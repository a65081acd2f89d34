/*
 * Draws the building blocks of property palettes with Dear ImGui: label rows, value boxes, section
 * headers and text fields that report a change once focus leaves them. A row puts its label in a
 * thread-local pointer while its body runs, and the boxes and fields drawn inside register
 * themselves with the control channel under that label. Text being typed and custom block
 * properties are held between frames in per-context stores. Custom properties come from a session
 * command whose JSON reply is turned into display text, then cached by document, revision and
 * handle.
 */
#include "zendral_ui/palettes/property_rows.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "chrome/icons.hpp"
#include "i18n/rtl.hpp"
#include "palette_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::palettes {

using chrome::detail::col;
using chrome::detail::text_width;
using chrome::detail::tr;
using nlohmann::json;

namespace {

constexpr float kRowFont = 12.5f;
constexpr float kTitleFont = 14.0f;

// The label of the row whose body is being drawn; its controls are listed
// under it.
thread_local const std::string* g_row_label = nullptr;

// The typed texts of the focused edit fields, by field id.
struct EditBuffers {
    std::map<ImGuiID, std::string> typed;
};

// Custom properties by (document, revision, reference).
struct CustomCache {
    // A stored nullopt is a real answer too: the reference has no custom properties for this
    // revision, or the command failed.
    std::map<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>,
             std::optional<DynamicProperties>>
        entries;
};

// The precision is clamped to 0 through 8, so 2.5 with precision 4 gives "2.5000" and a precision
// of 12 acts as 8. std::to_chars writes no terminator, so the string is built from the pointer
// range.
std::string fixed(double value, std::int64_t precision) {
    char buf[64];
    const int p = static_cast<int>(std::clamp<std::int64_t>(precision, 0, 8));
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, p);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

// A property value as text: a string as it is, a number with the drawing's
// precision; none for anything else.
std::optional<std::string> value_text(const json& v, std::int64_t precision) {
    if (v.is_string()) return v.get<std::string>();
    // Tested before the general number case, because is_number() is true for integers too. The
    // JSON integer 3 stays "3", while 3.0 with precision 4 becomes "3.0000".
    if (v.is_number_integer()) return v.dump();
    if (v.is_number() && std::isfinite(v.get<double>())) return fixed(v.get<double>(), precision);
    return std::nullopt;
}

} // namespace

// Registers a bare rectangle as an ImGui item, so that hover tests and control::record_last_item
// can refer to it. A clipped rectangle returns false but still takes up its layout space, as
// ItemSize runs first.
bool detail::band(std::string_view label, const canvas::Rect& r) {
    const ImRect bb(r.min_x, r.min_y, r.max_x, r.max_y);
    ImGui::ItemSize(bb);
    const std::string id = std::string(label) + "##band";
    if (!ImGui::ItemAdd(bb, ImGui::GetID(id.c_str()))) return false;
    return ImGui::IsItemHovered();
}

// Inside prop_row this is the row's translated label; outside any row it is the text the caller
// passes.
std::string_view detail::listed_label(std::string_view own) {
    return g_row_label != nullptr ? std::string_view(*g_row_label) : own;
}

void prop_row(std::string_view label, Color32 label_color, const std::function<void()>& body) {
    const std::string shown = i18n::shown(tr(label));
    ImFont* font = ImGui::GetFont();
    ImVec2 size =
        font->CalcTextSizeA(kRowFont, 1e9f, 0.0f, shown.data(), shown.data() + shown.size());
    // A label wider than its cell (a long translation) is set smaller so
    // that it shows whole inside the cell, rather than starting past the
    // palette's left edge; the cell keeps its width, so the values of all
    // rows stay in one column.
    float font_size = kRowFont;
    // Leaves a 6 point gap between the label's right edge and the value column.
    constexpr float kRoom = kLabelCellWidth - 6.0f;
    if (size.x > kRoom) {
        // A label twice as wide as the room gets font size 6.25. It is measured again afterwards,
        // because the right alignment below needs the width at the new size.
        font_size = kRowFont * kRoom / size.x;
        size =
            font->CalcTextSizeA(font_size, 1e9f, 0.0f, shown.data(), shown.data() + shown.size());
    }
    const float height = std::max(kRowMinHeight, size.y);
    // Read before Dummy, which moves the cursor. Dummy reserves the cell, and the text is then
    // painted over it through the draw list without affecting layout.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(kLabelCellWidth, height));
    ImGui::GetWindowDrawList()->AddText(
        font, font_size,
        ImVec2(at.x + kLabelCellWidth - 6.0f - size.x, at.y + (height - size.y) / 2.0f),
        col(label_color), shown.data(), shown.data() + shown.size());
    ImGui::SameLine();

    // The row's controls are listed by the label the row shows, in the
    // interface language; the toolkit's ids keep the English one.
    const std::string own(label);
    const std::string listed = tr(label);
    // The outer label is put back after the body, so rows may nest. The pointer refers to a local
    // string and is valid only while body() runs; nothing may keep it longer.
    const std::string* outer = g_row_label;
    g_row_label = &listed;
    ImGui::PushID(own.c_str());
    body();
    ImGui::PopID();
    g_row_label = outer;
}

Response value_box(std::string_view text, bool arrow, bool active) {
    return value_box(text, arrow, active, ImGui::GetContentRegionAvail().x - 10.0f);
}

Response value_box(std::string_view text, bool arrow, bool active, float width) {
    Response out;
    const theme::Tokens t = theme::Tokens::get();
    // A width that is infinite, NaN, zero or negative becomes 1, since InvisibleButton asserts on
    // a zero size and reads a negative one as an offset from the right edge.
    const float w = std::max(1.0f, std::isfinite(width) ? width : 1.0f);
    // Every box uses this same id, so two boxes in one window need different id scopes, such as
    // the one prop_row pushes.
    out.clicked = ImGui::InvisibleButton("##value_box", ImVec2(w, kValueBoxHeight));
    out.hovered = ImGui::IsItemHovered();
    const ImVec2 lo = ImGui::GetItemRectMin();
    const ImVec2 hi = ImGui::GetItemRectMax();
    out.rect = {lo.x, lo.y, hi.x, hi.y};

    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (active) {
        dl->AddRectFilled(lo, hi, col(t.control_bg), 2.0f);
    } else {
        dl->AddRectFilled(lo, hi, col(t.panel_bg), 2.0f);
        dl->AddRect(lo, hi, col(t.control_bg), 2.0f, 0, 1.0f);
    }
    const float cy = (lo.y + hi.y) / 2.0f;
    chrome::detail::text_left(dl, text, kRowFont, lo.x + 6.0f, cy,
                              col(active ? t.text : t.text_muted));
    if (arrow) {
        const float cx = hi.x - 10.0f;
        icons::paint(dl, {cx - 5.5f, cy - 5.5f, cx + 5.5f, cy + 5.5f}, icons::Icon::ChevronDown,
                     false);
    }
    control::record_last_item(detail::listed_label(text), arrow ? "combo" : "text", std::nullopt);
    return out;
}

void read_only(std::string_view text) {
    // The text goes through "%s" so that a percent sign in a translation is not read as a format.
    if (value_box(tr(text), false, false).hovered)
        ImGui::SetTooltip("%s", i18n::shown(tr("Read-only")).c_str());
}

void unavailable(std::string_view text) {
    if (value_box(tr(text), false, false).hovered)
        ImGui::SetTooltip("%s", i18n::shown(tr("Not available yet")).c_str());
}

namespace {

// The field itself, inside the id scope already pushed for it.
std::optional<std::string> field_in_scope(std::string_view current) {
    auto& typed = detail::held<EditBuffers>().typed;
    const ImGuiID memory = ImGui::GetID("##typed");

    std::string buffer;
    // The typed text is taken out of the store and put back below only while the field is active.
    // This carries earlier keystrokes into the frame where focus leaves, when they are compared
    // with current.
    if (auto at = typed.find(memory); at != typed.end()) {
        buffer = std::move(at->second);
        typed.erase(at);
    } else {
        buffer = std::string(current);
    }

    // 20 points high, whatever the font.
    const float pad = std::max(0.0f, (kValueBoxHeight - ImGui::GetFontSize()) / 2.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, pad));
    ImGui::SetNextItemWidth(std::max(1.0f, ImGui::GetContentRegionAvail().x - 10.0f));
    ImGui::InputText("##te", &buffer);
    ImGui::PopStyleVar();
    control::record_last_item(detail::listed_label(current), "field", std::nullopt);
    // Both queries refer to the last item, so no other widget may come between them and InputText.
    const bool focused = ImGui::IsItemActive();
    const bool let_go = ImGui::IsItemDeactivated();
    ImGui::PopID();

    if (focused) typed[memory] = buffer;
    if (let_go && buffer != current) return buffer;
    return std::nullopt;
}

} // namespace

std::optional<std::string> edit_field(std::string_view id, std::string_view current) {
    const std::string key(id);
    ImGui::PushID(key.c_str());
    return field_in_scope(current);
}

std::optional<std::string> edit_field(const FieldKey& key, std::string_view current) {
    // The id PushID(key.text) would push: the text hashed with the id on top
    // of the window's stack as seed.
    const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
    // The cached hash holds only for the parent id it was made under. The same key drawn in
    // another scope, or in another window, is hashed again.
    const ImGuiID seed = window->IDStack.back();
    if (!key.hashed || key.seed != seed) {
        key.id = ImHashStr(key.text.data(), key.text.size(), seed);
        key.seed = seed;
        key.hashed = true;
        ++key.hashes;
    }
    // Pushes the finished id as it is, where PushID would hash it once more with the parent.
    ImGui::PushOverrideID(key.id);
    return field_in_scope(current);
}

void report_bad(CadApp& app, const std::optional<std::string>& bad_text) {
    if (!bad_text) return;
    // The placeholder is searched for, so a translation may put it anywhere; 6 is the length of
    // "{text}". A translation without it is echoed unchanged.
    std::string message = tr("Not a number or distance: {text}");
    const std::string text(zendral_base::utf8::trim(*bad_text));
    if (const auto at = message.find("{text}"); at != std::string::npos)
        message.replace(at, 6, text);
    app.session.echo(std::move(message));
}

Response section_header(std::string_view title) {
    Response out;
    const theme::Tokens t = theme::Tokens::get();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    out.rect = {at.x, at.y, at.x + w, at.y + kSectionHeaderHeight};
    // The band must be the last item when record_last_item runs below; the title is only painted.
    out.hovered = detail::band(title, out.rect);
    chrome::detail::text_left(ImGui::GetWindowDrawList(), tr(title), kTitleFont, at.x + 10.0f,
                              at.y + kSectionHeaderHeight / 2.0f, col(t.text));
    control::record_last_item(tr(title), "heading", std::nullopt);
    return out;
}

// No value means the reply names no block definition. A definition without a property list gives a
// result with an empty list instead.
std::optional<DynamicProperties> read_dynamic_properties(const json& reply,
                                                         std::int64_t precision) {
    if (!reply.is_object()) return std::nullopt;
    const auto def = reply.find("definition");
    if (def == reply.end() || !def->is_string()) return std::nullopt;
    DynamicProperties out;
    out.block = def->get<std::string>();
    const auto list = reply.find("properties");
    if (list == reply.end() || !list->is_array()) return out;
    for (const json& p : *list) {
        if (!p.is_object()) continue;
        const auto name = p.find("name");
        if (name == p.end() || !name->is_string()) continue;
        CustomProperty prop;
        prop.name = name->get<std::string>();
        // A value that is neither text nor a finite number, such as a boolean or null, shows as an
        // empty string; a choice of that sort is left out.
        if (const auto v = p.find("value"); v != p.end())
            prop.value = value_text(*v, precision).value_or("");
        if (const auto c = p.find("choices"); c != p.end() && c->is_array())
            for (const json& choice : *c)
                if (auto text = value_text(choice, precision)) prop.choices.push_back(*text);
        if (const auto e = p.find("editable"); e != p.end() && e->is_boolean())
            prop.editable = e->get<bool>();
        out.properties.push_back(std::move(prop));
    }
    return out;
}

std::optional<DynamicProperties> custom_properties(CadApp& app, zendral_model::Handle handle) {
    const auto state = app.session.state();
    if (!state) return std::nullopt;
    const zendral_engine::DocState& doc = **state;
    auto& entries = detail::held<CustomCache>().entries;
    // The revision is part of the key, so an edit to the document makes the next lookup miss and
    // ask again.
    const auto key = std::make_tuple(doc.id, doc.revision, handle.value);
    if (const auto at = entries.find(key); at != entries.end()) return at->second;

    // Older states of this document are not asked for again.
    std::erase_if(entries, [&](const auto& e) {
        return std::get<0>(e.first) == doc.id && std::get<1>(e.first) != doc.revision;
    });
    const std::int64_t precision = doc.drawing->header.i64("LUPREC", 4);
    std::optional<DynamicProperties> found;
    if (auto reply = app.session.execute("blocks.reference", json{{"handle", handle.hex()}}))
        found = read_dynamic_properties(reply->get(), precision);
    // Failures are stored as well, so a reference without custom properties does not run the
    // command in every frame.
    entries.emplace(key, found);
    return found;
}

} // namespace zendral_ui::palettes
