// The chrome's right-click menus as data, and carrying out their ids.
#include "menus/shortcut_menus.hpp"

#include <charconv>
#include <limits>

#include <nlohmann/json.hpp>

#include "menus/shortcuts.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/app/ui_commands.hpp"

namespace zendral_ui::shortcut_menus {

namespace {

namespace utf8 = zendral_base::utf8;
using menus::Entry;
using menus::Item;

using menus::push;
using menus::push_section;

// Every entry whose id packs its target goes through here, so the label shown and the id that
// `choose` later unpacks are set together and need not resemble each other.
Entry fixed(std::string label, std::string id, bool enabled = true) {
    return menus::plain_item(std::move(label), std::move(id), enabled);
}

// Used where an action ends in an engine command: the entry is left out of the menu when the
// engine's table has no such name.
bool engine_has(std::string_view id) {
    return zendral_engine::find_command(id) != nullptr;
}

// Wider than `engine_has`: a command that only the interface's table lists counts as well, as
// `run` needs for ids such as "ui.dock".
bool known(std::string_view id) {
    return engine_has(id) || menus::find_ui_command(id) != nullptr;
}

// An unsigned decimal, optionally led by "+", that fits in 64 bits.
std::optional<std::uint64_t> parse_index(std::string_view text) {
    // `from_chars` takes no plus sign, so one is removed first: "+7" reads as 7, while "++7" still
    // fails on the second.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: `ec` catches text that starts with no digit and values beyond 64
    // bits, and the end pointer catches a tail, as in "3x", where the parse stops after 3 without
    // an error.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Takes the part of the id after "drawing:", an action and an index split at the first colon. A
// missing colon or an unreadable index drops the choice without a message.
void drawing_action(CadApp& app, const ClipboardSink& clipboard, std::string_view rest) {
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view action = rest.substr(0, colon);
    const auto index = parse_index(rest.substr(colon + 1));
    if (!index) return;
    zendral_engine::Session& s = app.session;
    const bool exists = *index < s.docs.size();
    if (action == "close") {
        app.request_close(*index);
    } else if (action == "closeothers") {
        if (!exists) return;
        app.request_close_others(static_cast<std::size_t>(*index));
    } else if (action == "copypath") {
        // The index is tested before the list is read, since the drawing may have been closed
        // after the id was made; a drawing without a path leaves the clipboard alone.
        if (exists && s.docs[*index].path && clipboard) clipboard(*s.docs[*index].path);
    } else {
        // Every other action is the name of a command to start on that drawing. With drawing 0
        // current, "drawing:qsave:2" switches to drawing 2 first and then starts "qsave"; with 2
        // already current no switch is run.
        if (*index != s.current)
            (void)app.run("document.switch", nlohmann::json{{"index", *index}});
        app.ui_state.startTab = false;
        app.cmdline.buffer.clear();
        app.start(action);
    }
}

// Splits at the first colon, so a layout name may hold colons itself: "rename:A:B" gives the
// action "rename" and the name "A:B".
void layout_action(CadApp& app, std::string_view rest) {
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view action = rest.substr(0, colon);
    const std::string name(rest.substr(colon + 1));
    zendral_engine::Session& s = app.session;
    if (action == "new") {
        // The name in the id is not used here: the command gets no arguments, and the layout to
        // make current is read from its reply. A reply without a text "name" leaves the current
        // layout as it is.
        auto made = app.run("layout.new", nlohmann::json::object());
        if (!made) return;
        const nlohmann::json& value = made->get();
        if (value.is_object() && value.contains("name") && value["name"].is_string())
            (void)app.run("layout.set", nlohmann::json{{"name", value["name"]}});
    } else if (action == "plot" || action == "pagesetup") {
        (void)app.run("layout.set", nlohmann::json{{"name", name}});
        app.cmdline.buffer.clear();
        app.start(action);
    } else if (action == "copy" || action == "delete" || action == "rename" ||
               action == "template") {
        // These actions drive the "layout" command as a user would: start it, answer with a
        // keyword, then enter the layout's name at the command line.
        app.cmdline.buffer.clear();
        app.start("layout");
        // If "layout" is not the running command after the start, the keyword would answer some
        // other command's prompt, so the action ends here.
        if (!s.running || s.running->name != "layout") return;
        std::string keyword(action);
        // Turns "rename" into "Rename". The arithmetic relies on a lowercase ASCII first letter,
        // which the four actions of this branch have.
        keyword[0] = static_cast<char>(keyword[0] - 'a' + 'A');
        // A refused keyword is echoed and the name is then not sent. "template" sends no name
        // either, so the command stays at whatever it asks next.
        if (auto r = s.input(zendral_engine::Input{zendral_engine::Input::Keyword{keyword}}); !r) {
            s.echo(r.error());
        } else if (action != "template") {
            (void)app.run_cmdline(name);
        }
    }
}

} // namespace

std::optional<Entry> item(const CadApp& app, std::string_view id,
                          std::optional<std::string> label) {
    // The engine's table is asked first, so an id that stands in both tables gets the engine's
    // item.
    if (engine_has(id)) return context_menu::item(app, id, std::move(label));
    const menus::UiCommand* row = menus::find_ui_command(id);
    if (row == nullptr) return std::nullopt;
    Item it;
    it.label = label ? std::move(*label) : std::string(row->label);
    it.command = std::string(id);
    it.shortcut = menus::shown_shortcut(row->shortcut);
    return Entry{std::move(it)};
}

// With the name "0" and frozen true, "layer.set" gets the id
// run:layer.set:{"frozen":true,"name":"0"}. The command itself must hold no colon, because
// `choose` cuts at the first one after "run:"; those inside the JSON do no harm.
std::optional<Entry> run(std::string label, std::string_view command, const nlohmann::json& args) {
    if (!known(command)) return std::nullopt;
    // nlohmann's objects keep their keys sorted, and dump() writes no spaces.
    return fixed(std::move(label), "run:" + std::string(command) + ":" + args.dump());
}

Sections layout_tab_entries(CadApp&, std::string_view layout) {
    // Packs the tab's own layout into each id, for example "layout:delete:Layout1", so the choice
    // acts on the tab that was clicked and not on the current layout.
    const auto tab = [&](std::string label, std::string_view action) {
        return fixed(std::move(label), "layout:" + std::string(action) + ":" + std::string(layout));
    };
    Sections out;
    std::vector<Entry> first;
    if (known("layout.new")) first.push_back(tab("New Layout", "new"));
    if (engine_has("layout")) {
        first.push_back(tab("From Template...", "template"));
        // The tab named "Model" gets no entries to delete, rename or copy it; the comparison is
        // exact, including case.
        if (layout != "Model") {
            first.push_back(tab("Delete Layout", "delete"));
            first.push_back(tab("Rename Layout", "rename"));
            first.push_back(tab("Copy Layout", "copy"));
        }
    }
    push_section(out, std::move(first));
    std::vector<Entry> print;
    if (engine_has("pagesetup")) print.push_back(tab("Page Setup Manager...", "pagesetup"));
    if (engine_has("plot")) print.push_back(tab("Print...", "plot"));
    push_section(out, std::move(print));
    return out;
}

// The index goes into the ids of the entries that concern this tab, which need not be the current
// drawing. "new", "ui.open" and "saveall" carry plain ids, as they do not depend on the tab.
Sections drawing_tab_entries(CadApp& app, std::size_t index) {
    const std::string i = std::to_string(index);
    const zendral_engine::Session& s = app.session;
    Sections out;
    std::vector<Entry> open;
    push(open, item(app, "new"));
    push(open, item(app, "ui.open"));
    push_section(out, std::move(open));

    std::vector<Entry> save;
    if (known("qsave")) save.push_back(fixed("Save", "drawing:qsave:" + i));
    if (known("ui.saveas")) save.push_back(fixed("Save As...", "drawing:ui.saveas:" + i));
    push(save, item(app, "saveall"));
    push_section(out, std::move(save));

    push_section(
        out, {fixed("Close", "drawing:close:" + i),
              fixed("Close All Other Drawings", "drawing:closeothers:" + i, s.docs.size() > 1)});
    // The range test comes first so that an index past the end gives a greyed entry instead of a
    // read outside the list.
    const bool has_path = index < s.docs.size() && s.docs[index].path.has_value();
    push_section(out, {fixed("Copy Full File Path", "drawing:copypath:" + i, has_path)});
    return out;
}

Sections layer_entries(CadApp& app, std::string_view layer) {
    const zendral_engine::Session& s = app.session;
    // The order matters: `docs[s.current]` may be read only once a document is known to exist.
    // Without a document, a drawing or a layer of this name the menu has no sections.
    if (!s.has_document() || !s.docs[s.current].drawing) return {};
    const zendral_model::Layer* found = s.docs[s.current].drawing->layer(layer);
    if (!found) return {};
    const nlohmann::json name = {{"name", std::string(layer)}};
    // Copies the name object and adds one flag to the copy, so the three flag entries do not pick
    // up each other's keys.
    const auto with = [&](const char* key, bool value) {
        nlohmann::json args = name;
        args[key] = value;
        return args;
    };
    Sections out;
    std::vector<Entry> current;
    push(current, run("Set Current", "layer.current", name));
    push_section(out, std::move(current));
    std::vector<Entry> flags;
    // Each entry offers the opposite of the layer's present state: a layer that is on, thawed and
    // locked shows "Turn Off Layer", "Freeze Layer" and "Unlock Layer".
    push(flags, found->on ? run("Turn Off Layer", "layer.set", with("on", false))
                          : run("Turn On Layer", "layer.set", with("on", true)));
    push(flags, found->frozen ? run("Thaw Layer", "layer.set", with("frozen", false))
                              : run("Freeze Layer", "layer.set", with("frozen", true)));
    push(flags, found->locked ? run("Unlock Layer", "layer.set", with("locked", false))
                              : run("Lock Layer", "layer.set", with("locked", true)));
    push_section(out, std::move(flags));
    std::vector<Entry> del;
    push(del, run("Delete Layer", "layer.delete", name));
    push_section(out, std::move(del));
    std::vector<Entry> dialog;
    push(dialog, item(app, "ui.dialog.layers"));
    push_section(out, std::move(dialog));
    return out;
}

Sections command_line_entries(CadApp& app) {
    const zendral_engine::Session& s = app.session;
    Sections out;
    std::vector<Entry> recent;
    for (const std::string& name : s.recent_commands(8)) {
        const auto* spec = zendral_engine::find_command(name);
        if (spec == nullptr) continue;
        // `enabled` returns a value when the command is refused in this session, so an empty
        // result, or no check at all, means it can be chosen.
        const bool enabled = spec->enabled == nullptr || !spec->enabled(s).has_value();
        // Just the caption is in capitals; the id stays the name as recorded, which `choose`
        // starts like any plain command.
        recent.push_back(fixed(utf8::ascii_upper(name), name, enabled));
    }
    std::vector<Entry> first;
    push(first, context_menu::sub("Recent Commands", std::move(recent)));
    push_section(out, std::move(first));

    std::vector<Entry> toggles;
    push(toggles, item(app, "dynmode"));
    push(toggles, item(app, "ui.toggle.history"));
    push_section(out, std::move(toggles));

    std::vector<Entry> lines;
    for (int n : {0, 1, 3, 5, 8, 12})
        push(lines, run(std::to_string(n), "ui.cmdline.lines", nlohmann::json{{"lines", n}}));
    std::vector<Entry> lines_section;
    push(lines_section, context_menu::sub("Lines of Command History", std::move(lines)));
    push_section(out, std::move(lines_section));

    std::vector<Entry> last{fixed("Copy History", "cmdline:copy", !s.history.empty())};
    push(last, item(app, "ui.cmdline.clear"));
    push_section(out, std::move(last));
    return out;
}

Sections properties_entries(CadApp& app) {
    Sections out;
    std::vector<Entry> select;
    for (std::string_view id : {"qselect", "selectall", "ai_deselect"}) push(select, item(app, id));
    push_section(out, std::move(select));
    std::vector<Entry> hide;
    push(hide, run("Hide Palette", "ui.dock",
                   nlohmann::json{{"operation", "close"}, {"panel", "properties"}}));
    push_section(out, std::move(hide));
    return out;
}

void choose(CadApp& app, const ClipboardSink& clipboard, std::string_view id) {
    // The shortest prefix, "run:", has four characters, so a shorter id such as "new" can be
    // nothing but a command name.
    if (id.size() < 4) {
        app.cmdline.buffer.clear();
        app.start(id);
    } else if (id.starts_with("run:")) {
        const std::string_view rest = id.substr(4);
        const std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos) return;
        // Parsing with exceptions off marks bad JSON as discarded, which is then passed on as null
        // arguments instead of throwing out of the frame.
        nlohmann::json args = nlohmann::json::parse(rest.substr(colon + 1), nullptr, false);
        if (args.is_discarded()) args = nullptr;
        // The run reports its own errors (the engine's are echoed once).
        (void)app.run(rest.substr(0, colon), args);
    } else if (id == "cmdline:copy") {
        std::string text;
        for (const std::string& line : app.session.history) {
            // The break goes before every line but the first. Comparing addresses keeps the one
            // after an empty first line: the history "", "a" gives a break and then "a".
            if (!text.empty() || &line != &app.session.history.front()) text += '\n';
            text += line;
        }
        if (clipboard) clipboard(std::move(text));
    } else if (id.size() >= 8 && id.starts_with("drawing:")) {
        drawing_action(app, clipboard, id.substr(8));
    } else if (id.size() >= 7 && id.starts_with("layout:")) {
        layout_action(app, id.substr(7));
    } else {
        app.cmdline.buffer.clear();
        app.start(id);
    }
}

} // namespace zendral_ui::shortcut_menus
