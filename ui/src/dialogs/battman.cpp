// The Block Attribute Manager's lists and its window.
#include "dialogs/battman.hpp"

#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "../chrome/names.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/blocks/attribs.hpp"
#include "zendral_engine/cmd/blocks/battman.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/managers/managers.hpp"

namespace zendral_ui::managers::battman {

namespace {

namespace utf8 = zendral_base::utf8;
using nlohmann::json;
using zendral_model::Drawing;

// Empty when nothing is stored under the id, which lets chosen_block and selected_tag tell a first
// use from a stored value.
std::optional<std::string> temp_text(std::string_view id) {
    return managers::temp<std::string>(ImGui::GetCurrentContext(), temp_id(id));
}

void set_temp_text(std::string_view id, std::string value) {
    managers::set_temp(ImGui::GetCurrentContext(), temp_id(id), std::move(value));
}

// The text is recorded right after it is drawn, since the registry takes its rectangle from the
// toolkit's last item. The text need not end in a null, as its end is passed too.
void weak(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, chrome::detail::col_vec(theme::Tokens::get().text_dim));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    control::record_last_text(text);
}

void strong(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, chrome::detail::col_vec(theme::Tokens::get().text));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    control::record_last_text(text);
}

// A disabled button is still drawn and recorded, so it is listed as not enabled, and the result is
// false for it. The button stays the last item, which the tooltip test after Sync depends on.
bool button(const char* label, bool enabled) {
    if (!enabled) ImGui::BeginDisabled();
    const bool clicked = ImGui::Button(label);
    control::record_last_item(label, "button", std::nullopt);
    if (!enabled) ImGui::EndDisabled();
    return clicked && enabled;
}

} // namespace

// Leaves out anonymous blocks, names starting with * and blocks without attribute definitions.
// Sorting by the upper-case key puts "door" between "Chair" and "Window", where plain byte order
// would put it last. Names with equal keys keep the drawing's order.
std::vector<std::string> block_list(const Drawing& drawing) {
    std::vector<std::pair<std::string, std::string>> keyed; // (key, name)
    for (const auto& [key, block] : drawing.blocks) {
        if (block->anonymous || block->name.starts_with('*')) continue;
        if (zendral_engine::cmd::blocks::battman::defs(*block).empty()) continue;
        keyed.emplace_back(utf8::ascii_upper(block->name), block->name);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& [key, name] : keyed) out.push_back(std::move(name));
    return out;
}

// Rows keep the order of the block's definitions, which dialog relies on when it decides whether a
// row can move up or down. An unknown block gives no rows.
std::vector<Row> rows(const Drawing& drawing, std::string_view block) {
    std::vector<Row> out;
    const auto* found = drawing.block(block);
    if (found == nullptr) return out;
    for (const auto& d : zendral_engine::cmd::blocks::battman::defs(**found)) {
        out.push_back(Row{d.attrib.tag, d.attrib.prompt, d.attrib.text.value, d.layer,
                          d.attrib.text.height, d.attrib.invisible, d.attrib.constant});
    }
    return out;
}

std::vector<std::string> layer_list(const Drawing& drawing) {
    std::vector<std::string> out;
    for (const zendral_model::Layer& layer : drawing.layers.records()) out.push_back(layer.name);
    return out;
}

std::size_t count_references(const Drawing& drawing, std::string_view block) {
    return zendral_engine::cmd::blocks::attribs::reference_count(drawing, block);
}

// A row that is both invisible and constant gives "IC"; one that is neither gives an empty string.
std::string modes(const Row& row) {
    return std::string(row.invisible ? "I" : "") + (row.constant ? "C" : "");
}

// A stored name can outlive its block, so it counts only while it is in the list, compared with
// case. Otherwise the first block is taken, or an empty string when there are none.
std::string chosen_block(const std::vector<std::string>& blocks,
                         const std::optional<std::string>& stored) {
    if (stored && std::find(blocks.begin(), blocks.end(), *stored) != blocks.end()) return *stored;
    return blocks.empty() ? std::string() : blocks.front();
}

// Falls back like chosen_block: once the stored tag is gone, after a removal for example, the
// first row is selected. Empty only when there are no rows.
std::optional<std::string> selected_tag(const std::vector<Row>& rows,
                                        const std::optional<std::string>& stored) {
    if (stored &&
        std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.tag == *stored; }))
        return stored;
    if (rows.empty()) return std::nullopt;
    return rows.front().tag;
}

// An empty tag is left out of the arguments, as for Sync, which concerns the whole block: {"name":
// "DOOR", "action": "sync", "sync": true}.
json action_args(std::string_view block, std::string_view action, std::string_view tag, bool sync) {
    json args{{"name", block}, {"action", action}};
    if (!tag.empty()) args["tag"] = tag;
    args["sync"] = sync;
    return args;
}

// The value goes in under the caller's key after the fixed members, so a key of "name", "action"
// or "tag" would overwrite one of them, and "sync" would itself be overwritten by the flag.
json edit_args(std::string_view block, std::string_view tag, std::string_view key,
               const json& value, bool sync) {
    json args{{"name", block}, {"action", "edit"}, {"tag", tag}};
    args[std::string(key)] = value;
    args["sync"] = sync;
    return args;
}

// Takes a finite height above zero and nothing else: "2.5" gives 2.5, while "2.5mm", "0" and "-1"
// give none. The number format does not follow the locale, so "2,5" is refused as well.
std::optional<double> parse_height(std::string_view text) {
    const std::string_view t = utf8::trim(text);
    if (t.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole text has to be used up; from_chars alone would accept "2.5mm" and stop at the
    // first m.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    // from_chars also reads "inf" and "nan", which must not become a height.
    if (!std::isfinite(value) || value <= 0.0) return std::nullopt;
    return value;
}

// " door_no " becomes "DOOR_NO"; a blank entry becomes an empty string, which the caller has to
// expect.
std::string renamed_tag(std::string_view typed) {
    return utf8::ascii_upper(utf8::trim(typed));
}

// An unset flag comes back empty and not as false, so dialog can start with its checkbox ticked.
std::optional<bool> temp(std::string_view id) {
    return managers::temp<bool>(ImGui::GetCurrentContext(), temp_id(id));
}

void set_temp(std::string_view id, bool value) {
    managers::set_temp(ImGui::GetCurrentContext(), temp_id(id), value);
}

// Lists are rebuilt from the drawing on each call, and only the block, the tag and the checkbox
// are kept between frames. The drawing is read as const: a button click leaves a Request in
// pending for the caller to carry out, and pending is untouched when none is clicked.
void dialog(CadApp& app, bool& open, std::optional<Request>& pending) {
    // The host shows its own notice while no drawing is open.
    if (!app.session.has_document()) return;
    const Drawing& drawing = *app.session.docs[app.session.current].drawing;
    const std::vector<std::string> blocks = block_list(drawing);
    std::string block = chosen_block(blocks, temp_text("battman_block"));
    std::vector<Row> shown = rows(drawing, block);
    std::optional<std::string> selected = selected_tag(shown, temp_text("battman_sel"));
    bool apply = temp("battman_apply").value_or(true);

    // Equal minimum and maximum widths fix the width at 460, while the height follows the content.
    ImGui::SetNextWindowSizeConstraints(ImVec2(460.0f, 0.0f), ImVec2(460.0f, FLT_MAX));
    if (ImGui::Begin("Block Attribute Manager###zd_mgr_battman", &open,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings)) {
        if (blocks.empty()) {
            ImGui::TextUnformatted("This drawing has no blocks with attributes.");
            control::record_last_text("This drawing has no blocks with attributes.");
        } else {
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted("Block:");
            control::record_last_text("Block:");
            ImGui::SameLine();
            ImGui::SetNextItemWidth(180.0f);
            if (names::begin_combo("##battman_blocks", block)) {
                for (const std::string& name : blocks) {
                    const bool marked = name == block;
                    if (names::selectable(name, marked) && name != block) {
                        block = name;
                        // The old tag belongs to the previous block, so no row is marked in this
                        // frame. It stays stored, though: the next frame selects it again if the
                        // new block has the same tag, and the first row if not.
                        selected.reset();
                    }
                    control::record_last_item(name, "item", marked);
                }
                names::end_combo();
            }
            control::record_last_item("battman_blocks", "combo", std::nullopt);
            // A new block's rows from this frame on.
            shown = rows(drawing, block);
            ImGui::SameLine();
            weak("Found in drawing: " + std::to_string(count_references(drawing, block)));
            ImGui::Separator();

            const float list_height = std::min(
                180.0f,
                ImGui::GetFrameHeightWithSpacing() * static_cast<float>(shown.size() + 1) + 8.0f);
            ImGui::BeginChild("battman_list", ImVec2(0.0f, list_height), false);
            // Pushed before BeginTable, which reads the cell padding, and popped outside its
            // condition because the push happens whether or not the table is drawn.
            ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8.0f, 2.0f));
            if (ImGui::BeginTable("battman_grid", 4, ImGuiTableFlags_RowBg)) {
                ImGui::TableNextRow();
                for (const char* head : {"Tag", "Prompt", "Default", "Modes"}) {
                    ImGui::TableNextColumn();
                    strong(head);
                }
                for (std::size_t i = 0; i < shown.size(); ++i) {
                    const Row& r = shown[i];
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    // The row index goes into the id, so two rows with the same tag do not clash.
                    ImGui::PushID(static_cast<int>(i));
                    const bool marked = selected && *selected == r.tag;
                    if (names::selectable(r.tag, marked))
                        selected = r.tag;
                    // Records the mark the row was drawn with; a click shows in the list from the
                    // next frame.
                    control::record_last_item(r.tag, "item", marked);
                    ImGui::PopID();
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(r.prompt.c_str());
                    control::record_last_text(r.prompt);
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(r.default_.c_str());
                    control::record_last_text(r.default_);
                    ImGui::TableNextColumn();
                    weak(modes(r));
                }
                ImGui::EndTable();
            }
            ImGui::PopStyleVar();
            ImGui::EndChild();

            // The selected definition's place in the list, by exact tag.
            std::optional<std::size_t> at;
            // The first match wins: with tags A, B, B and B selected, both B rows are marked but
            // the buttons act on index 1. Without a selection this stays empty and Move Up, Move
            // Down and Remove are disabled.
            for (std::size_t i = 0; selected && i < shown.size() && !at; ++i)
                if (shown[i].tag == *selected) at = i;
            const std::string tag = at ? shown[*at].tag : std::string();
            // Uses the block chosen in this frame. A later request in the same frame replaces an
            // earlier one.
            const auto ask = [&](std::string_view action, std::string_view which, bool sync) {
                pending = Request{"battman",
                                  zendral_base::JsonBox(action_args(block, action, which, sync))};
            };
            // Sync passes no tag and forces the flag to true, whatever the checkbox below says.
            if (button("Sync", true)) ask("sync", "", true);
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("Bring every reference in line with these definitions");
            ImGui::SameLine();
            // The ends of the list block a move: of three rows, index 0 cannot go up and index 2
            // cannot go down. The selection is kept by tag, so it follows the row once it has
            // moved.
            if (button("Move Up", at && *at > 0)) ask("up", tag, apply);
            ImGui::SameLine();
            if (button("Move Down", at && *at + 1 < shown.size())) ask("down", tag, apply);
            ImGui::SameLine();
            if (button("Remove", at.has_value())) ask("remove", tag, apply);
            ImGui::Separator();

            if (at && selected) {
                const std::vector<std::string> layers = layer_list(drawing);
                edit_section(block, shown[*at], *selected, layers, apply, pending);
            }
            ImGui::Separator();
            // Drawn after the buttons, so a change here counts for requests made from the next
            // frame on. The state recorded below is the one after the click.
            ImGui::Checkbox("Apply changes to existing references", &apply);
            control::record_last_item("Apply changes to existing references", "checkbox", apply);
        }
    }
    ImGui::End();

    // Written even when the window is collapsed, and with any fallback already applied, so a block
    // that has gone is replaced in the store too.
    set_temp_text("battman_block", block);
    // Without a selection the earlier tag is left in place, and selected_tag checks it against the
    // rows in the next frame.
    if (selected) set_temp_text("battman_sel", *selected);
    set_temp("battman_apply", apply);
}

} // namespace zendral_ui::managers::battman
