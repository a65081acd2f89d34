#include "palettes/xrefs.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "docking/docking_command.hpp"
#include "i18n/rtl.hpp"
#include "palette_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/xref/xref.hpp"
#include "zendral_engine/session/aliases.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::xrefs {

using chrome::detail::col;
using chrome::detail::tr;
using nlohmann::json;
namespace fs = std::filesystem;
namespace engine_xref = zendral_engine::cmd::xref;

namespace {

constexpr float kIndent = 8.0f;
constexpr float kMinPathField = 60.0f;

// What the palette keeps between frames, per toolkit context: the rows with
// the document state they were built from, the selected name and the saved
// path being typed (with the reference it was typed for).
struct Held {
    bool built = false;
    std::uint64_t doc = 0;
    std::uint64_t revision = 0;
    const void* drawing = nullptr; // a replaced drawing counts as a change too
    std::vector<Row> rows;
    std::uint64_t builds = 0;
    std::optional<std::string> selected;
    std::optional<std::pair<std::string, std::string>> path_edit; // name, text
};

struct StartAction {
    std::string command;
};
struct RunAction {
    std::string command;
    json args;
};
// What a frame's clicks asked for; a later click replaces an earlier one.
using Pending = std::variant<std::monostate, StartAction, RunAction>;

RunAction xref_option(const char* option, const std::string& name) {
    return RunAction{"-xref", json{{"option", option}, {"names", name}}};
}

void advance_y(float by) {
    ImGui::Dummy(ImVec2(0.0f, by));
}

const std::vector<Row>& rows_for(Held& held, const zendral_engine::DocState& doc) {
    if (!held.built || held.doc != doc.id || held.revision != doc.revision ||
        held.drawing != doc.drawing.get()) {
        held.rows = rows(*doc.drawing);
        held.doc = doc.id;
        held.revision = doc.revision;
        held.drawing = doc.drawing.get();
        held.built = true;
        ++held.builds;
    }
    return held.rows;
}

// A plain button under its own text, listed on the control channel; a
// disabled one takes no clicks.
bool button(std::string_view label, bool enabled, std::string_view tooltip = {}) {
    const std::string shown = tr(label);
    return palettes::detail::listed_button(shown, shown + "##" + std::string(label), enabled,
                                           tooltip);
}

// Places the next button of a wrapping row: beside the last one while it
// fits, else on a new line at the row's indent.
void wrap_before(std::string_view label, bool first) {
    if (!first && palettes::detail::fits_beside(label)) ImGui::SameLine();
}

void text_in(Color32 c, const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, col(c));
    ImGui::TextUnformatted(i18n::shown(text).c_str());
    ImGui::PopStyleColor();
}

// A name as a selectable button of the grid, drawn exactly as it is (names
// may hold "##", which the toolkit would take as the start of an id).
bool name_button(const std::string& name, bool selected) {
    const ImVec2 size = ImGui::CalcTextSize(name.c_str(), nullptr, false);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::Selectable("##xref_name", selected, ImGuiSelectableFlags_None,
                                           ImVec2(std::max(size.x, 1.0f), 0.0f));
    control::record_last_item(name, "selectable", selected);
    ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), name.c_str(),
                                        name.c_str() + name.size());
    return clicked;
}

void grid(Held& held, const std::vector<Row>& list, const theme::Tokens& t) {
    ImGui::Indent(kIndent);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 2.0f));
    // The grid is as wide as its columns need, which the palette scrolls to:
    // a table no wider than the palette would cut its last column's texts,
    // the heading among them, where no scrolling shows them.
    constexpr const char* kHeadings[] = {"Reference Name", "Status", "Type", "Saved Path"};
    float needed = 0.0f;
    {
        float widest[4] = {};
        const auto fit = [&widest](int column, const std::string& text) {
            widest[column] = std::max(widest[column], ImGui::CalcTextSize(text.c_str()).x);
        };
        for (int c = 0; c < 4; ++c) fit(c, i18n::shown(tr(kHeadings[c])));
        for (const Row& row : list) {
            fit(0, row.name);
            fit(1, i18n::shown(tr(row.status)));
            fit(2, i18n::shown(tr(row.overlay ? "Overlay" : "Attach")));
            fit(3, row.saved_path);
        }
        // Each cell's padding on both sides, and a point of slack.
        for (const float w : widest) needed += w + 2.0f * 5.0f + 1.0f;
    }
    const float outer = needed > ImGui::GetContentRegionAvail().x ? needed : 0.0f;
    if (ImGui::BeginTable("xref-grid", 4,
                          ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit |
                              ImGuiTableFlags_NoSavedSettings,
                          ImVec2(outer, 0.0f))) {
        for (const char* heading : kHeadings) {
            ImGui::TableNextColumn();
            text_in(t.text_dim, tr(heading));
            control::record_last_text(tr(heading));
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Row& row = list[i];
            ImGui::PushID(static_cast<int>(i));
            ImGui::TableNextColumn();
            if (name_button(row.name, held.selected == row.name)) {
                held.selected = row.name;
                held.path_edit.reset();
            }
            ImGui::TableNextColumn();
            text_in(warns(row.status) ? t.warning : t.text, tr(row.status));
            control::record_last_text(tr(row.status));
            ImGui::TableNextColumn();
            const char* type = row.overlay ? "Overlay" : "Attach";
            text_in(t.text, tr(type));
            control::record_last_text(tr(type));
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(row.saved_path.c_str());
            if (ImGui::IsItemHovered()) {
                std::string tip = tr("References: {n}");
                if (const auto at = tip.find("{n}"); at != std::string::npos)
                    tip.replace(at, 3, std::to_string(row.references));
                ImGui::SetTooltip("%s", i18n::shown(tip).c_str());
            }
            if (!row.saved_path.empty()) control::record_last_text(row.saved_path);
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::Unindent(kIndent);
}

void actions(const Row& row, Pending& pending) {
    ImGui::Indent(kIndent);
    struct Action {
        const char* label;
        bool enabled;
        const char* tooltip;
        RunAction run;
    };
    const Action all[] = {
        {"Reload", true, "", xref_option("reload", row.name)},
        {"Unload", can_unload(row), "", xref_option("unload", row.name)},
        {"Detach", true, "", xref_option("detach", row.name)},
        {"Bind", can_bind(row), "Make it a block of this drawing; its layers become NAME$0$LAYER",
         xref_option("bind", row.name)},
        {"Insert", can_bind(row), "Make it a block of this drawing, keeping its layer names",
         RunAction{"-xref", json{{"option", "bind"}, {"names", row.name}, {"insert", true}}}},
        {"Open", can_open(row), "", RunAction{"xopen", json{{"name", row.name}}}},
    };
    bool first = true;
    for (const Action& a : all) {
        wrap_before(a.label, first);
        first = false;
        if (button(a.label, a.enabled, a.tooltip)) pending = a.run;
    }
    ImGui::Unindent(kIndent);
}

void type_row(const Row& row, Pending& pending) {
    ImGui::Indent(kIndent);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(i18n::shown(tr("Type")).c_str());
    control::record_last_text(tr("Type"));
    for (const bool overlay : {false, true}) {
        const char* label = overlay ? "Overlay" : "Attach";
        ImGui::SameLine();
        const std::string shown = tr(label) + "##type_" + label;
        const bool clicked = ImGui::RadioButton(i18n::shown(shown).c_str(), row.overlay == overlay);
        control::record_last_item(tr(label), "radio", row.overlay == overlay);
        // The radio that is already on does nothing.
        if (clicked && row.overlay != overlay)
            pending = RunAction{
                "-xref", json{{"option", "type"}, {"names", row.name}, {"overlay", overlay}}};
    }
    ImGui::Unindent(kIndent);
}

void path_row(Held& held, const Row& row, Pending& pending) {
    ImGui::Indent(kIndent);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(i18n::shown(tr("Saved Path")).c_str());
    control::record_last_text(tr("Saved Path"));
    ImGui::SameLine();

    // An edit typed for another reference (the selection moved after a
    // detach) is not this one's.
    if (held.path_edit && held.path_edit->first != row.name) held.path_edit.reset();
    std::string text = held.path_edit ? held.path_edit->second : row.saved_path;
    // Room for the Apply button beside the field, in the language shown.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float apply_room = ImGui::CalcTextSize(i18n::shown(tr("Apply")).c_str()).x +
                             style.FramePadding.x * 2.0f + style.ItemSpacing.x;
    ImGui::SetNextItemWidth(std::max(kMinPathField, ImGui::GetContentRegionAvail().x - apply_room));
    ImGui::InputText("##xref_saved_path", &text);
    control::record_last_item(tr("Saved Path"), "field", std::nullopt);
    const bool entered = ImGui::IsItemDeactivated() &&
                         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
    ImGui::SameLine();
    const std::string trimmed(zendral_base::utf8::trim(text));
    const bool differs = text != row.saved_path;
    const bool applied = button("Apply", !trimmed.empty() && differs);
    ImGui::Unindent(kIndent);

    if (applied || (entered && differs)) {
        pending =
            RunAction{"-xref", json{{"option", "path"}, {"names", row.name}, {"path", trimmed}}};
        held.path_edit.reset();
    } else if (differs) {
        held.path_edit = std::make_pair(row.name, std::move(text));
    } else {
        held.path_edit.reset();
    }
}

void run_pending(CadApp& app, Pending& pending) {
    if (auto* start = std::get_if<StartAction>(&pending)) {
        app.start(start->command);
    } else if (auto* run = std::get_if<RunAction>(&pending)) {
        // The run has put the error into the command history already.
        RunResult r = app.run(run->command, run->args);
        if (!r) app.set_status(r.error());
    }
}

// The docking workspace's "open", then, for a palette that was nowhere
// before, a move below the Layers panel when that is docked.
RunResult open_palette(CadApp& app) {
    using docking::Panel;
    const docking::Workspace& ws = app.ui_state.docking;
    const bool hidden = std::any_of(ws.hidden.begin(), ws.hidden.end(), [](const auto& h) {
        return h.first == Panel::ExternalReferences;
    });
    const bool was_absent = !ws.layout.contains(Panel::ExternalReferences) && !hidden;
    RunResult opened =
        docking::command(app, false, json{{"operation", "open"}, {"panel", "externalReferences"}});
    if (!opened || !was_absent || !app.ui_state.docking.layout.contains(Panel::Layers))
        return opened;
    RunResult moved = docking::command(app, false,
                                       json{{"operation", "move"},
                                            {"panel", "externalReferences"},
                                            {"target", "layers"},
                                            {"zone", "bottom"}});
    return moved ? std::move(moved) : std::move(opened);
}

std::optional<RunResult> attach_through_dialog(CadApp& app) {
    // A control request never waits on a dialog; it starts the command as
    // typed instead.
    if (!app.services.open_dialog || app.control_call) return std::nullopt;
    const std::optional<std::string> chosen = app.ask_open();
    // Cancelled: XATTACH ends there, without asking for the file again.
    if (!chosen) return RunResult(zendral_base::JsonBox(json(nullptr)));
    const std::string path = relative_to_host(app, *chosen);
    if (auto started = app.session.start("xattach"); !started)
        return RunResult(zendral_base::fail(started.error().text()));
    (void)app.run_cmdline(path);
    return RunResult(zendral_base::JsonBox(json(nullptr)));
}

} // namespace

std::vector<Row> rows(const zendral_model::Drawing& drawing) {
    std::vector<Row> out;
    for (const auto& [key, block] : drawing.blocks) {
        if (!block->path || block->name.find('|') != std::string::npos) continue;
        std::uint64_t count = engine_xref::reference_count(drawing.model, block->name);
        for (const zendral_model::Layout& layout : drawing.layouts)
            count += engine_xref::reference_count(layout.entities, block->name);
        for (const auto& [other_key, def] : drawing.blocks)
            if (def->name.find('|') == std::string::npos)
                count += engine_xref::reference_count(def->entities, block->name);
        out.push_back(Row{block->name, engine_xref::status_word(block->xrefStatus, count),
                          *block->path, count, block->overlay});
    }
    return out;
}

bool warns(std::string_view status) {
    return status == "Not Found" || status == "Unresolved";
}

bool can_bind(const Row& row) {
    return row.status == "Loaded" || row.status == "Unreferenced";
}

bool can_open(const Row& row) {
    return row.status != "Not Found";
}

bool can_unload(const Row& row) {
    return row.status != "Unloaded";
}

void section(CadApp& app) {
    const theme::Tokens t = theme::Tokens::get();
    Held& held = palettes::detail::held<Held>();
    const zendral_engine::Session& s = app.session;
    static const std::vector<Row> kNone;
    const bool front = s.has_document() && s.docs[s.current].drawing;
    // A copy: running a command below may rebuild the held rows.
    const std::vector<Row> list = front ? rows_for(held, s.docs[s.current]) : kNone;

    if (!held.selected || std::none_of(list.begin(), list.end(),
                                       [&](const Row& r) { return r.name == *held.selected; }))
        held.selected = list.empty() ? std::nullopt : std::optional<std::string>(list.front().name);

    ImGui::PushID("xrefs_section");
    Pending pending;
    advance_y(6.0f);
    ImGui::Indent(kIndent);
    if (button("Attach DWG...", true)) pending = StartAction{"xattach"};
    ImGui::SameLine();
    if (button("Reload All", !list.empty()))
        pending = RunAction{"-xref", json{{"option", "reload"}, {"names", "*"}}};
    ImGui::Unindent(kIndent);

    advance_y(6.0f);
    if (list.empty()) {
        ImGui::Indent(kIndent);
        const char* none = "No external references are attached.";
        text_in(t.text_dim, tr(none));
        control::record_last_text(tr(none));
        ImGui::Unindent(kIndent);
    } else {
        grid(held, list, t);
    }

    const auto chosen = std::find_if(list.begin(), list.end(),
                                     [&](const Row& r) { return held.selected == r.name; });
    if (chosen != list.end()) {
        advance_y(8.0f);
        ImGui::Separator();
        actions(*chosen, pending);
        advance_y(4.0f);
        type_row(*chosen, pending);
        advance_y(4.0f);
        path_row(held, *chosen, pending);
    }
    ImGui::PopID();
    run_pending(app, pending);
}

std::optional<RunResult> route(CadApp& app, std::string_view id, const json& args) {
    // A word longer than every name and alias resolves to itself, neither of
    // these two.
    if (!args.is_null() || id.size() > zendral_engine::longest_alias_word()) return std::nullopt;
    const std::string name = zendral_engine::resolve_alias(id);
    if (name == "xref") return open_palette(app);
    if (name == "xattach") return attach_through_dialog(app);
    return std::nullopt;
}

std::string relative_to_host(const CadApp& app, std::string_view path) {
    const zendral_engine::Session& s = app.session;
    if (!s.has_document() || !s.docs[s.current].path) return std::string(path);
    const fs::path folder = fs::path(*s.docs[s.current].path).parent_path();
    if (folder.empty()) return std::string(path);
    const fs::path given{std::string(path)};
    auto g = given.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++g) {
        // A trailing separator of the folder is an empty last component.
        if (f->empty() && std::next(f) == folder.end()) break;
        if (g == given.end() || *g != *f) return std::string(path);
    }
    fs::path rest;
    for (; g != given.end(); ++g) rest /= *g;
    if (rest.empty()) return std::string(path);
    return zendral_base::utf8::lossy(rest.generic_string());
}

std::uint64_t row_builds() {
    const Held* held = palettes::detail::held_if_any<Held>();
    return held == nullptr ? 0 : held->builds;
}

} // namespace zendral_ui::xrefs
