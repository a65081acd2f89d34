#include "menus/shortcuts.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "platform/clipboard.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::menus {

namespace {

constexpr Shortcut cmd(Key key, std::string_view command, bool shift = false) {
    return Shortcut{key, true, shift, false, command};
}
constexpr Shortcut plain(Key key, std::string_view command) {
    return Shortcut{key, false, false, false, command};
}

// Each Shift row stands before its plain twin, which would take the press too.
// Copy, cut and paste (Cmd with C, X or V) have no rows: the window reports
// them as events of their own, which `clipboard::shortcut_commands` reads.
constexpr std::array<Shortcut, 27> kTable{{
    cmd(Key::A, "pickstyle", true),
    cmd(Key::Z, "redo", true),
    cmd(Key::Z, "u"),
    cmd(Key::Y, "redo"),
    cmd(Key::N, "new"),
    cmd(Key::O, "ui.open"),
    cmd(Key::W, "close"),
    cmd(Key::Q, "ui.quit"),
    cmd(Key::S, "ui.saveas", true),
    cmd(Key::S, "qsave"),
    cmd(Key::P, "plot"),
    cmd(Key::A, "selectall"),
    cmd(Key::Num1, "ui.panel.properties"),
    cmd(Key::Num3, "ui.toggle.toolsets"),
    cmd(Key::Num8, "ui.panel.veredazuz"),
    cmd(Key::Num9, "ui.toggle.cmdline"),
    plain(Key::F1, "ui.dialog.commands"),
    plain(Key::F2, "ui.toggle.history"),
    plain(Key::F3, "osnap"),
    plain(Key::F5, "isoplane"),
    cmd(Key::E, "isoplane"),
    plain(Key::F7, "grid"),
    plain(Key::F8, "ortho"),
    plain(Key::F9, "snap"),
    plain(Key::F10, "polar"),
    plain(Key::F11, "otrack"),
    plain(Key::F12, "dynmode"),
}};

bool matches(const Shortcut& row, const KeyEvent& key, bool mac) {
    if (!key.pressed || key.key != row.key) return false;
    const bool command_held = mac ? key.mods.super : key.mods.ctrl;
    if (row.cmd && !command_held) return false;
    if (!row.cmd && (key.mods.ctrl || key.mods.super)) return false;
    if (row.shift && !key.mods.shift) return false;
    if (row.alt && !key.mods.alt) return false;
    return true;
}

// Commands that run at once with empty arguments rather than prompting.
bool runs_at_once(std::string_view command) {
    static constexpr std::array<std::string_view, 8> kToggles{
        "grid", "snap", "osnap", "ortho", "polar", "otrack", "dynmode", "pickstyle"};
    return command.starts_with("ui.") ||
           std::find(kToggles.begin(), kToggles.end(), command) != kToggles.end();
}

void echo_message(CadApp& app, const nlohmann::json& reply) {
    for (std::string& line : message_lines(reply)) app.session.echo(std::move(line));
}

} // namespace

std::span<const Shortcut> shortcut_table() {
    return kTable;
}

std::vector<std::string> take_shortcuts(std::vector<InputEvent>& events, bool mac) {
    std::vector<std::string> commands;
    for (const Shortcut& row : kTable) {
        const auto taken = std::remove_if(events.begin(), events.end(), [&](const InputEvent& e) {
            const auto* key = std::get_if<KeyEvent>(&e);
            return key != nullptr && matches(row, *key, mac);
        });
        if (taken == events.end()) continue;
        events.erase(taken, events.end());
        if (std::find(commands.begin(), commands.end(), row.command) == commands.end())
            commands.emplace_back(row.command);
    }
    return commands;
}

void run_shortcut(CadApp& app, std::string_view command) {
    const nlohmann::json empty = nlohmann::json::object();
    if (runs_at_once(command)) {
        auto reply = app.session.execute(command, empty);
        if (reply) {
            echo_message(app, reply->get());
        } else {
            // Not an engine command (an interface one) or refused: the
            // application's route offers it to the interface and reports
            // what fails.
            (void)app.run(command, empty);
        }
        return;
    }
    if (command == "isoplane") {
        if (auto reply = app.session.execute(command, empty)) echo_message(app, reply->get());
        return;
    }
    app.cmdline.buffer.clear();
    app.start(command);
}

void shortcuts(CadApp& app, Frame& frame) {
    clipboard::mirror(app, frame);
    const bool toolkit = ImGui::GetCurrentContext() != nullptr;
    if (toolkit && ImGui::GetIO().WantTextInput) return;
    // The command line reads the keys itself rather than through a text
    // field of the toolkit; while it holds typed text the user is typing
    // there, and the keys are the command line's.
    if (!app.cmdline.buffer.empty()) return;
    if (app.closing || app.replace_asked) return;
    std::vector<std::string> commands = clipboard::shortcut_commands(app, frame);
    for (std::string& c : take_shortcuts(frame.input.events, apple_keys()))
        if (std::find(commands.begin(), commands.end(), c) == commands.end())
            commands.push_back(std::move(c));
    for (const std::string& c : commands) run_shortcut(app, c);
}

bool apple_keys() {
    if (ImGui::GetCurrentContext() != nullptr) return ImGui::GetIO().ConfigMacOSXBehaviors;
#ifdef __APPLE__
    return true;
#else
    return false;
#endif
}

std::string shortcut_label(std::string_view text, bool apple) {
    const auto replace_all = [](std::string s, std::string_view what, std::string_view with) {
        for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) {
            s.replace(at, what.size(), with);
            at += with.size();
        }
        return s;
    };
    // The interface's rows name the shortcut modifier "Cmd", the engine's
    // "Ctrl"; both mean the one modifier that shortcuts use here.
    std::string label = replace_all(std::string(text), "Cmd+", "Ctrl+");
    if (!apple) return label;
    std::string out;
    if (label.find("Shift+") != std::string::npos) out += "\u21e7";
    if (label.find("Ctrl+") != std::string::npos) out += "\u2318";
    out += replace_all(replace_all(std::move(label), "Ctrl+", ""), "Shift+", "");
    return out;
}

std::string shortcut_label(std::string_view text) {
    return shortcut_label(text, apple_keys());
}

std::optional<std::string> shown_shortcut(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    return shortcut_label(*text);
}

} // namespace zendral_ui::menus
