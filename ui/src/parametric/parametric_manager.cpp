// The Parameters Manager window: the table read from `parameters` {} every
// frame, the search, the New User Parameter button, the expression fields and
// the Delete buttons, each change one `parameters` run after the window.
#include "parametric/parametric_manager.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "../palettes/palette_detail.hpp"
#include "dialogs/expr_field.hpp"
#include "i18n/rtl.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/parametric/parametric_annotation.hpp"

namespace zendral_ui::parametric {

namespace {

using chrome::detail::col;
using chrome::detail::tr;
using nlohmann::json;

constexpr float kSearchWidth = 170.0f;
constexpr float kMinColumn = 60.0f;
// The word "error" in a Value cell.
constexpr Color32 kErrorWord{255, 138, 106, 255};

// The window's own texts kept between frames, by key ("par_filter").
struct ManagerMemory {
    std::map<std::string, std::string, std::less<>> texts;
};

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A required text member.
const std::string* text_of(const json& row, const char* key) {
    const auto at = row.find(key);
    return at != row.end() && at->is_string() ? at->get_ptr<const std::string*>() : nullptr;
}

std::optional<Row> read_row(const json& row) {
    if (!row.is_object()) return std::nullopt;
    Row out;
    for (auto [key, field] :
         {std::pair{"name", &out.name}, std::pair{"expr", &out.expr}, std::pair{"kind", &out.kind},
          std::pair{"description", &out.description}}) {
        const std::string* text = text_of(row, key);
        if (text == nullptr) return std::nullopt;
        *field = *text;
    }
    if (const auto v = row.find("value"); v != row.end() && !v->is_null()) {
        if (!v->is_number()) return std::nullopt;
        out.value = v->get<double>();
    }
    if (const auto e = row.find("error"); e != row.end() && !e->is_null()) {
        if (!e->is_string()) return std::nullopt;
        out.error = e->get<std::string>();
    }
    return out;
}

// A label of its own id beside the widgets of the row, level with their
// text, listed on the control channel.
void label(std::string_view text) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    control::record_last_text(text);
}

// A header cell, kept at least the grid's narrowest column wide.
void header_cell(std::string_view english) {
    ImGui::TableNextColumn();
    const std::string shown = tr(english);
    ImGui::TextUnformatted(i18n::shown(shown).c_str());
    control::record_last_text(shown);
    const float w = ImGui::CalcTextSize(shown.c_str()).x;
    if (w < kMinColumn) {
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::Dummy(ImVec2(kMinColumn - w, 0.0f));
    }
}

void value_cell(const Row& row) {
    ImGui::TableNextColumn();
    if (row.value) {
        label(trim_num(4, *row.value));
    } else if (row.error) {
        const std::string word = tr("error");
        ImGui::AlignTextToFramePadding();
        ImGui::PushStyleColor(ImGuiCol_Text, col(kErrorWord));
        ImGui::TextUnformatted(i18n::shown(word).c_str());
        ImGui::PopStyleColor();
        control::record_last_text(word);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::shown(*row.error).c_str());
    } else {
        ImGui::TextUnformatted("");
    }
}

// A section title alone in its row: it may run past the first column, which
// keeps the width of the names.
void title_row(std::string_view english, Color32 colour) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float widest = window->DC.CursorMaxPos.x;
    // Clipped by the scroll area rather than by the column.
    const ImRect& area = ImGui::GetCurrentTable()->HostClipRect;
    ImGui::PushClipRect(area.Min, area.Max, false);
    const std::string shown = tr(english);
    ImGui::PushStyleColor(ImGuiCol_Text, col(colour));
    ImGui::TextUnformatted(i18n::shown(shown).c_str());
    ImGui::PopStyleColor();
    control::record_last_text(shown);
    ImGui::PopClipRect();
    window->DC.CursorMaxPos.x = widest;
}

// One grid row; the change it asks for, if any. `repeat` counts the rows of
// the same name drawn before it (unnamed dimensional constraints), so that
// each row's widgets keep identities of their own.
std::optional<json> grid_row(const Row& row, int repeat, Color32 secondary) {
    std::optional<json> action;
    ImGui::TableNextRow();
    ImGui::PushID(row.name.c_str(), row.name.c_str() + row.name.size());
    ImGui::PushID(repeat);

    ImGui::TableNextColumn();
    label(row.name);

    ImGui::TableNextColumn();
    if (auto edited = expr_field("par_expr" + row.name, row.expr))
        action = json{{"name", row.name}, {"expr", *edited}};
    control::record_last_item(row.name, "field", std::nullopt);

    value_cell(row);

    ImGui::TableNextColumn();
    const std::string type = row.kind == "user" ? tr("User") : tr(row.description);
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, col(secondary));
    ImGui::TextUnformatted(i18n::shown(type).c_str());
    ImGui::PopStyleColor();

    ImGui::TableNextColumn();
    if (row.kind == "user") {
        const std::string del = tr("Delete");
        if (ImGui::SmallButton(i18n::shown(del).c_str())) action = json{{"delete", row.name}};
        control::record_last_item(del, "button", std::nullopt);
    } else {
        ImGui::TextUnformatted("");
    }
    ImGui::PopID();
    ImGui::PopID();
    return action;
}

} // namespace

std::vector<Row> read_rows(const json& reply) {
    if (!reply.is_object()) return {};
    const auto list = reply.find("parameters");
    if (list == reply.end() || !list->is_array()) return {};
    std::vector<Row> rows;
    rows.reserve(list->size());
    for (const json& item : *list) {
        auto row = read_row(item);
        if (!row) return {};
        rows.push_back(std::move(*row));
    }
    return rows;
}

std::string new_user_name(const std::vector<Row>& rows) {
    // Names are few; walking again after each hit keeps the rule plain.
    for (unsigned long long n = 1;; ++n) {
        const std::string name = "user" + std::to_string(n);
        if (std::none_of(rows.begin(), rows.end(), [&](const Row& r) { return r.name == name; }))
            return name;
    }
}

bool listed(const Row& row, std::string_view search) {
    if (search.empty()) return true;
    return lower_ascii(row.name).find(lower_ascii(search)) != std::string::npos;
}

void parameters_dialog(CadApp& app, bool& open) {
    const theme::Tokens tokens = theme::Tokens::get();
    std::vector<Row> rows;
    if (auto listing = app.session.execute("parameters", json::object()))
        rows = read_rows(listing->get());

    auto& texts = palettes::detail::held<ManagerMemory>().texts;
    std::string search;
    if (const auto at = texts.find("par_filter"); at != texts.end()) search = at->second;

    std::optional<json> action;
    ImGui::SetNextWindowSize(ImVec2(560.0f, 300.0f), ImGuiCond_FirstUseEver);
    const std::string title = tr("Parameters Manager") + "###Parameters Manager";
    if (ImGui::Begin(i18n::shown(title).c_str(), &open, ImGuiWindowFlags_NoCollapse)) {
        const std::string create = tr("\xC6\x92x  New User Parameter");
        if (ImGui::Button(i18n::shown(create).c_str()))
            action = json{{"name", new_user_name(rows)}, {"expr", "1"}};
        control::record_last_item(create, "button", std::nullopt);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", i18n::shown(tr("Creates a user parameter")).c_str());
        ImGui::SameLine();
        ImGui::SetNextItemWidth(kSearchWidth);
        const std::string hint = tr("Search for parameter");
        ImGui::InputTextWithHint("##par_filter", i18n::shown(hint).c_str(), &search);
        control::record_last_item(hint, "field", std::nullopt);
        if (search.empty()) control::record_last_hint(hint, i18n::shown(hint));
        ImGui::Separator();

        const std::string lowered = lower_ascii(search);
        ImGui::BeginChild("par_scroll");
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6.0f, 2.0f));
        if (ImGui::BeginTable("par_grid", 5,
                              ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
            ImGui::TableNextRow();
            for (const char* head : {"Name", "Expression", "Value", "Type", ""}) header_cell(head);
            constexpr std::pair<const char*, const char*> kSections[] = {
                {"dimensional", "Dimensional Constraint Parameters"},
                {"user", "User Parameters"},
            };
            for (const auto& [kind, section] : kSections) {
                title_row(section, tokens.text_dim);
                std::map<std::string_view, int> seen;
                for (const Row& row : rows) {
                    if (row.kind != kind || !listed(row, lowered)) continue;
                    if (auto asked = grid_row(row, seen[row.name]++, tokens.text_dim))
                        action = std::move(asked);
                }
            }
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        ImGui::EndChild();
    }
    ImGui::End();
    texts["par_filter"] = search;

    // The reply is not read: the run echoes its message or its error, and
    // the next frame lists the table as the command left it.
    if (action) (void)app.run("parameters", *action);
}

} // namespace zendral_ui::parametric
