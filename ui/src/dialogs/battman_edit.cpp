// The Block Attribute Manager's editing section: one field per property of
// the selected definition, each committed change one `battman` edit.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "../chrome/names.hpp"
#include "dialogs/battman.hpp"
#include "memory.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::managers::battman {

namespace {

using nlohmann::json;

// The field id of one property of one definition of one block.
std::string field_id(std::string_view field, std::string_view block, std::string_view tag) {
    // The unit separator keeps the parts apart, so block "A" with tag "BC" and block "AB" with tag
    // "C" get different ids. text_field also cuts the id at the first separator to report only the
    // property's name.
    std::string id(field);
    id += '\x1f';
    id += block;
    id += '\x1f';
    id += tag;
    return id;
}

// Opens a new row, writes the label in the first column and leaves the cursor in the second, so
// the next widget lands beside its label. It must run between BeginTable and EndTable.
void label_cell(const char* text) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
    control::record_last_text(text);
    ImGui::TableNextColumn();
}

} // namespace

std::optional<std::string> text_field(std::string_view id, std::string_view current) {
    const ImGuiID memory = ImGui::GetID(id.data(), id.data() + id.size());
    // A kept buffer wins over `current`, because the caller passes the stored value again each
    // frame and would otherwise overwrite what is being typed.
    const std::string* kept = dialogs::memory::find<std::string>(memory);
    std::string text = kept ? *kept : std::string(current);

    // Every field uses the same "##te" label, so the pushed hash is what tells them apart.
    ImGui::PushID(static_cast<int>(memory));
    ImGui::SetNextItemWidth(180.0f);
    ImGui::InputText("##te", &text);
    ImGui::PopID();
    // The control channel lists the field under the property's name.
    control::record_last_item(id.substr(0, id.find('\x1f')), "field", std::nullopt);

    const bool focused =
        ImGui::IsItemActive() && ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
    if (focused) {
        dialogs::memory::put(memory, text);
    } else {
        dialogs::memory::forget(memory);
    }
    // `text` is a copy taken before the buffer was forgotten, so the typed text is still here in
    // the frame the field is left. Leaving it unchanged returns none and causes no edit.
    if (ImGui::IsItemDeactivated() && text != current) return text;
    return std::nullopt;
}

void edit_section(std::string_view block, const Row& row, std::string& selected,
                  const std::vector<std::string>& layers, bool apply,
                  std::optional<Request>& pending) {
    // A later send in the same frame replaces an earlier one. The definition is addressed by
    // `row.tag`, the tag it has before the edit, which also holds for a rename.
    const auto send = [&](std::string_view key, const json& value) {
        pending =
            Request{"battman", zendral_base::JsonBox(edit_args(block, row.tag, key, value, apply))};
    };

    ImGui::PushStyleColor(ImGuiCol_Text, chrome::detail::col_vec(theme::Tokens::get().text));
    const std::string heading = "Edit attribute " + selected;
    ImGui::TextUnformatted(heading.c_str());
    ImGui::PopStyleColor();
    control::record_last_text(heading);

    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 3.0f));
    if (ImGui::BeginTable("battman_edit", 2)) {
        label_cell("Tag");
        if (auto typed = text_field(field_id("battman_tag", block, row.tag), row.tag)) {
            send("newTag", *typed);
            // The selection moves before the command has run. It takes the normalised form, since
            // selected_tag looks for exactly equal tags: " num " becomes "NUM".
            selected = renamed_tag(*typed);
        }
        label_cell("Prompt");
        if (auto typed = text_field(field_id("battman_prompt", block, row.tag), row.prompt))
            send("prompt", *typed);
        label_cell("Default");
        if (auto typed = text_field(field_id("battman_default", block, row.tag), row.default_))
            send("default", *typed);

        label_cell("Mode");
        bool invisible = row.invisible;
        // The checkbox flips a local copy; the definition changes only when the command runs.
        if (ImGui::Checkbox("Invisible", &invisible)) send("invisible", invisible);
        control::record_last_item("Invisible", "checkbox", invisible);
        ImGui::SameLine();
        bool constant = row.constant;
        if (ImGui::Checkbox("Constant", &constant)) send("constant", constant);
        control::record_last_item("Constant", "checkbox", constant);

        label_cell("Height");
        // Texts are compared, not numbers, so another spelling of the same height is sent too. A
        // text that parse_height rejects is dropped, and the field shows the stored height again
        // in the next frame.
        if (auto typed =
                text_field(field_id("battman_height", block, row.tag), fmt_num(row.height)))
            if (auto h = parse_height(*typed)) send("height", *h);

        label_cell("Layer");
        if (names::begin_combo("##battman_layer", row.layer)) {
            for (const std::string& name : layers) {
                const bool marked = name == row.layer;
                // Picking the layer the definition already has sends nothing.
                if (names::selectable(name, marked) && !marked) send("layer", name);
                control::record_last_item(name, "item", marked);
            }
            names::end_combo();
        }
        control::record_last_item("battman_layer", "combo", std::nullopt);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

} // namespace zendral_ui::managers::battman
