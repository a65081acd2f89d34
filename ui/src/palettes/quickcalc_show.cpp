// The calculator palette's body: the expression line, the actions, the pick
// buttons, and the History, Units Conversion and Variables sections. Every
// control works on the palette's record through its operations; the clicks
// that rewrite the expression line or the lists take effect after the rows
// that offer them are drawn.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "i18n/rtl.hpp"
#include "palette_detail.hpp"
#include "palettes/quickcalc.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::palettes::quickcalc {

using chrome::detail::col;
using chrome::detail::tr;

namespace {

// Width of the spacer that indents a row, and also the height of the spacer at the top of the
// panel.
constexpr float kGap = 6.0f;

// The spacer is an item of its own, so the spacing between items is added to it: with the 4 px
// that show() sets, the next control starts 6 + 4 = 10 px in.
void gap_x() {
    ImGui::Dummy(ImVec2(kGap, 0.0f));
    ImGui::SameLine();
}

void text_in(Color32 c, const std::string& text) {
    // Unformatted output matters here, because an expression or an error may hold a percent sign
    // that a format call would try to read.
    ImGui::PushStyleColor(ImGuiCol_Text, col(c));
    ImGui::TextUnformatted(i18n::shown(text).c_str());
    ImGui::PopStyleColor();
}

// A button under its translated text (or the text as it is), listed on the
// control channel under the English one.
bool button(std::string_view label, bool enabled, bool translate = true,
            std::string_view tooltip = {}, bool small = false) {
    // ImGui hides what follows "##" but hashes the whole string, so two buttons with the same
    // visible text and different English labels keep separate ids.
    const std::string shown =
        (translate ? tr(label) : std::string(label)) + "##qc-" + std::string(label);
    return detail::listed_button(label, shown, enabled, tooltip, small);
}

// Places the next button of a wrapping row beside the last while it fits,
// else on a new line after the row's gap.
void wrap_before(std::string_view label, bool first) {
    if (first) return;
    if (detail::fits_beside(label)) {
        ImGui::SameLine();
    } else {
        gap_x();
    }
}

// A clickable text shown exactly as it is, listed under that text.
bool clickable(const std::string& text, Color32 c, int id) {
    // The caller's id keeps two equal texts in one row apart, as in a history entry whose
    // expression and result are both 5.
    ImGui::PushID(id);
    ImGui::PushStyleColor(ImGuiCol_Text, col(c));
    const bool clicked = detail::text_button(text);
    ImGui::PopStyleColor();
    ImGui::PopID();
    control::record_last_item(text, "selectable", std::nullopt);
    return clicked;
}

// A point such as 3,4 turns into [3,4], so it re-enters the expression as one value; a text
// without a comma, such as 5, is returned unchanged.
std::string bracketed(const std::string& text) {
    return text.find(',') != std::string::npos ? "[" + text + "]" : text;
}

void expression_row(CadApp& app, State& s, float avail) {
    gap_x();
    // Of the 12 px taken off, 10 are the indent made by gap_x() and 2 stay free at the right; a
    // very narrow panel still gets a 40 px field.
    ImGui::SetNextItemWidth(std::max(avail - 12.0f, 40.0f));
    const std::string hint = tr("Expression");
    ImGui::InputTextWithHint("##qc-expr", i18n::shown(hint).c_str(), &s.expr);
    control::record_last_item("Expression", "field", std::nullopt);
    if (s.expr.empty()) control::record_last_hint(hint, i18n::shown(hint));
    // Tab, Escape and a click elsewhere end the edit too, so the key test is what singles out
    // Enter. Both calls look at the field just drawn, so no other item may be submitted in
    // between.
    if (ImGui::IsItemDeactivated() &&
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) {
        s.evaluate(app);
        // Enter evaluates and typing goes on in the same box.
        ImGui::SetKeyboardFocusHere(-1);
    }
}

void action_row(CadApp& app, State& s) {
    gap_x();
    if (button("=", true, false, "Evaluate")) s.evaluate(app);
    wrap_before("Clear", false);
    if (button("Clear", true)) {
        // The last value stays, so `ans` can still be used after clearing; history and variables
        // are kept as well.
        s.expr.clear();
        s.error.reset();
    }
    wrap_before("Paste to Command Line", false);
    // Taken after the two buttons above, which may rewrite the expression. It is a view, so the
    // expression must not change while it is in use; a blank line leaves it empty and disables the
    // button.
    const std::string_view text = zendral_base::utf8::trim(s.expr);
    if (button("Paste to Command Line", !text.empty())) {
        // A point [3,4] goes to the command line as 3,4.
        std::string_view line = text;
        while (!line.empty() && line.front() == '[') line.remove_prefix(1);
        while (!line.empty() && line.back() == ']') line.remove_suffix(1);
        (void)app.run_cmdline(std::string(line));
    }
}

void pick_row(CadApp& app, State& s) {
    gap_x();
    bool first = true;
    // These words serve both as button labels and as the mode handed to start_pick(), so a change
    // here has to be matched there.
    for (const char* mode : {"Point", "Distance", "Angle", "Intersection"}) {
        wrap_before(mode, first);
        first = false;
        // Checked per button: one that started a pick disables the rest.
        if (button(mode, !s.pick)) s.start_pick(app, mode);
    }
}

void history_section(State& s, const theme::Tokens& t) {
    // With "###" the id comes from the last part alone, so the section stays open or closed when
    // the interface language changes its title.
    const std::string header = tr("History") + "###qc-history";
    if (!ImGui::CollapsingHeader(i18n::shown(header).c_str(), ImGuiTreeNodeFlags_DefaultOpen))
        return;
    control::record_last_item("History", "header", std::nullopt);
    std::optional<std::string> chosen;
    const std::size_t n = s.history.size();
    for (std::size_t k = 0; k < std::min(n, kShownHistory); ++k) {
        // The list is stored oldest first and read from its end: with 25 entries, k = 0 shows
        // index 24 and k = 19 shows index 5. The names refer into the list, so it must not change
        // inside the loop.
        const auto& [expression, result] = s.history[n - 1 - k];
        ImGui::PushID(static_cast<int>(k));
        if (clickable(expression, t.text, 0)) chosen = expression;
        ImGui::SameLine();
        text_in(t.text_dim, "=");
        ImGui::SameLine();
        if (clickable(result, t.accent, 1)) chosen = bracketed(result);
        ImGui::PopID();
    }
    if (!s.history.empty() && button("Clear History", true, true, {}, true)) s.history.clear();
    // A history click replaces the expression line, unlike a variable or a converted value, which
    // is appended to it.
    if (chosen) s.expr = std::move(*chosen);
}

// A drop-down list of texts; the chosen position, also the current one.
std::optional<std::size_t> combo(const char* id, std::string_view label, const std::string& shown,
                                 const std::vector<std::string>& entries, std::size_t current) {
    // Holds a value just in the frame of the click; callers treat an empty answer as "leave the
    // choice alone".
    std::optional<std::size_t> chosen;
    ImGui::SetNextItemWidth(-1.0f);
    const bool open = ImGui::BeginCombo(id, i18n::shown(shown).c_str());
    control::record_last_item(label, "combo", std::nullopt);
    // EndCombo() may be called only when BeginCombo() returned true.
    if (!open) return chosen;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(i18n::shown(entries[i]).c_str(), i == current)) chosen = i;
        control::record_last_item(entries[i], "selectable", i == current);
        ImGui::PopID();
    }
    ImGui::EndCombo();
    return chosen;
}

// Fills the left cell and steps on to the right one, so the control the caller draws next lands
// beside its label.
void label_cell(const char* label) {
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(i18n::shown(tr(label)).c_str());
    control::record_last_text(label);
    ImGui::TableNextColumn();
}

void units_section(CadApp& app, State& s, const theme::Tokens& t) {
    const std::string header = tr("Units Conversion") + "###qc-units";
    if (!ImGui::CollapsingHeader(i18n::shown(header).c_str(), ImGuiTreeNodeFlags_DefaultOpen))
        return;
    control::record_last_item("Units Conversion", "header", std::nullopt);
    // A closed section returns before this point, so the unit lists are not asked for until the
    // section is first drawn open.
    const std::vector<UnitList> lists = s.units(app);
    static const UnitList kNone;
    // One index serves both the fixed category table and the fetched lists, so they must be in the
    // same order. A missing list falls back to the empty static one, which outlives this
    // reference, and the unit boxes are then empty.
    const UnitList& list = s.kind < lists.size() ? lists[s.kind] : kNone;
    std::vector<std::string> symbols;
    for (const auto& unit : list.units) symbols.push_back(unit.second);
    const auto symbol_at = [&](std::size_t i) { return i < symbols.size() ? symbols[i] : ""; };

    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(3.0f, 2.0f));
    // When the table does not open, EndTable() must not be called, but the pushed style still has
    // to be popped.
    if (!ImGui::BeginTable("qc-units-grid", 2,
                           ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings)) {
        ImGui::PopStyleVar();
        return;
    }
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);

    label_cell("Type");
    std::vector<std::string> kinds;
    for (const Category& c : kCategories) kinds.push_back(tr(c.label));
    const std::string kind_shown = s.kind < kinds.size() ? kinds[s.kind] : std::string();
    if (const auto k = combo("##qc-kind", "Type", kind_shown, kinds, s.kind)) {
        s.kind = *k;
        // Unit positions have a meaning only within one category, so they are reset with it, and a
        // result from the former category is dropped.
        s.default_pair();
        s.conv_text.clear();
    }
    label_cell("From");
    if (const auto f = combo("##qc-from", "From", symbol_at(s.from), symbols, s.from)) s.from = *f;
    label_cell("To");
    if (const auto f = combo("##qc-to", "To", symbol_at(s.to), symbols, s.to)) s.to = *f;
    label_cell("Value");
    ImGui::SetNextItemWidth(120.0f);
    // The hint shows the value that convert() uses for a blank field.
    ImGui::InputTextWithHint("##qc-value", "1", &s.conv_value);
    control::record_last_item("Value", "field", std::nullopt);

    ImGui::TableNextColumn();
    const bool convert = button("Convert", true);
    ImGui::TableNextColumn();
    bool take = false;
    if (!s.conv_text.empty()) take = clickable(s.conv_text, t.accent, 0);
    ImGui::EndTable();
    ImGui::PopStyleVar();

    // Both clicks wait until the table is closed and the style restored. A taken result is
    // appended: 2* followed by 25.4 gives 2*25.4.
    if (convert) s.convert(app);
    if (take) s.expr += s.conv_text;
}

void variables_section(CadApp& app, State& s, const theme::Tokens& t) {
    const std::string header = tr("Variables") + "###qc-vars";
    if (!ImGui::CollapsingHeader(i18n::shown(header).c_str(), ImGuiTreeNodeFlags_DefaultOpen))
        return;
    control::record_last_item("Variables", "header", std::nullopt);
    // Removal and appending wait for the end of the loop, since erasing inside it would invalidate
    // the references to the current row.
    std::optional<std::size_t> removed;
    std::optional<std::string> appended;
    for (std::size_t i = 0; i < s.vars.size(); ++i) {
        const auto& [name, value] = s.vars[i];
        ImGui::PushID(static_cast<int>(i));
        if (clickable(name, t.text, 0)) appended = name;
        ImGui::SameLine();
        text_in(t.text_dim, "= " + veredazuz::var_text(value.get()));
        ImGui::SameLine();
        // The bytes are the UTF-8 multiplication sign, used as a delete mark; the row's id tells
        // these identical buttons apart.
        if (button("\xC3\x97", true, false, "Delete", true)) removed = i;
        ImGui::PopID();
    }
    if (removed) s.vars.erase(s.vars.begin() + static_cast<std::ptrdiff_t>(*removed));
    if (appended) s.expr += *appended;

    ImGui::SetNextItemWidth(60.0f);
    const std::string name_hint = tr("Name");
    ImGui::InputTextWithHint("##qc-var-name", i18n::shown(name_hint).c_str(), &s.var_name);
    control::record_last_item("Name", "field", std::nullopt);
    if (s.var_name.empty()) control::record_last_hint(name_hint, i18n::shown(name_hint));
    ImGui::SameLine();
    ImGui::TextUnformatted("=");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(110.0f);
    const std::string expr_hint = tr("Expression");
    ImGui::InputTextWithHint("##qc-var-expr", i18n::shown(expr_hint).c_str(), &s.var_expr);
    control::record_last_item("Variable Expression", "field", std::nullopt);
    if (s.var_expr.empty()) control::record_last_hint(expr_hint, i18n::shown(expr_hint));
    ImGui::SameLine();
    // The rows above are already drawn, so a variable added here is listed from the next frame on.
    if (button("Add", true)) s.add_var(app);
}

} // namespace

void show(CadApp& app) {
    const theme::Tokens t = theme::Tokens::get();
    // The frame works on a copy and stores it back at its end.
    State s = current_mut();
    // Done before the rows, so a pick that has been answered shows in this frame's expression
    // line.
    s.finish_pick(app);

    ImGui::PushID("quickcalc");
    // The result can be ignored because EndChild() has to be called either way.
    ImGui::BeginChild("dock-quickcalc", ImVec2(0.0f, 0.0f), false);
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::Dummy(ImVec2(0.0f, kGap));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 4.0f));

    expression_row(app, s, avail);
    // Drawn after the expression row, so an error caused by Enter shows at once, while one caused
    // by the "=" button below shows a frame later.
    if (s.error) {
        gap_x();
        text_in(t.text_dim, *s.error);
        control::record_last_text(*s.error);
    }
    action_row(app, s);
    gap_x();
    text_in(t.text_dim, tr("Get from the Drawing"));
    control::record_last_text("Get from the Drawing");
    pick_row(app, s);
    ImGui::Separator();
    history_section(s, t);
    units_section(app, s, t);
    variables_section(app, s, t);

    ImGui::PopStyleVar();
    ImGui::EndChild();
    ImGui::PopID();
    // The whole record is overwritten, so the operations must work on the copy: a change made
    // directly to the stored record during the frame is lost. For the same reason show() must not
    // return early.
    current_mut() = std::move(s);
}

} // namespace zendral_ui::palettes::quickcalc
