// The command line's keys: editing the buffer, browsing the submitted lines,
// the options menu of the prompt's keywords, and handing a line over.
#include <nlohmann/json.hpp>

#include "same_handles.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/typed_line.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"

namespace zendral_ui::cmdline {

namespace utf8 = zendral_base::utf8;
using zendral_engine::Input;
using zendral_engine::Session;

namespace {

bool no_modifier(const Modifiers& m) {
    return m == Modifiers{};
}

// A prompt that takes a whole line of text, where a space is part of it.
bool text_only(const std::optional<zendral_engine::Prompt>& prompt) {
    return prompt && prompt->accept.text && !prompt->accept.point && !prompt->accept.number;
}

// Whether a typed blank ends the input: not in a text-only prompt, nor while
// a Lisp expression or a JSON object is being typed.
bool blank_submits(const CmdLine& line, bool text_only_prompt) {
    return !text_only_prompt && !zendral_engine::line_balance(line.buffer).holds_blank();
}

std::vector<std::string> prompt_keywords(const Session& s) {
    const auto prompt = s.current_prompt();
    return prompt ? prompt->keywords : std::vector<std::string>{};
}

void pop_code_point(std::string& text) {
    if (text.empty()) return;
    std::size_t pos = text.size() - 1;
    while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
    text.erase(pos);
}

void pick_highlighted(Env& env) {
    const dyninput::OptionsMenu& menu = *env.line.options;
    if (menu.index >= menu.keywords.size()) return;
    const std::string keyword = menu.keywords[menu.index];
    pick_option(env, keyword);
}

// Whether the options menu took the event.
bool options_step(Env& env, const InputEvent& event, bool text_only_prompt) {
    CmdLine& line = env.line;
    if (!line.options) return false;
    if (const auto* text = std::get_if<TextInput>(&event)) {
        if (text->text == " " && blank_submits(line, text_only_prompt)) {
            pick_highlighted(env);
            return true;
        }
        line.options.reset();
        return false;
    }
    const auto* key = std::get_if<KeyEvent>(&event);
    if (key == nullptr) return false;
    if (!key->pressed) return false;
    const std::size_t n = line.options->keywords.size();
    switch (key->key) {
    case Key::Up:
        if (!no_modifier(key->mods)) return false;
        if (n > 0) {
            const std::size_t i = line.options->index % n;
            line.options->index = ((i == 0 ? n : i) - 1) % n;
        }
        return true;
    case Key::Escape:
        line.options.reset();
        return true;
    case Key::Enter:
    case Key::KeypadEnter:
        pick_highlighted(env);
        return true;
    case Key::Down:
    case Key::Space:
        return false;
    default:
        line.options.reset();
        return false;
    }
}

void recall_older(CmdLine& line) {
    if (line.submitted.empty()) return;
    const std::size_t index =
        line.recall ? (*line.recall > 0 ? *line.recall - 1 : 0) : line.submitted.size() - 1;
    line.recall = index;
    line.buffer = line.submitted[index];
}

void recall_newer(CmdLine& line) {
    if (line.recall && *line.recall + 1 < line.submitted.size()) {
        line.recall = *line.recall + 1;
        line.buffer = line.submitted[*line.recall];
        return;
    }
    line.recall.reset();
    line.buffer.clear();
}

void key_down(Env& env) {
    CmdLine& line = env.line;
    const zendral_engine::Settings& settings = env.session.settings;
    if (line.options) {
        const std::size_t n = line.options->keywords.size();
        if (n > 0) {
            const std::size_t next = line.options->index % n + 1;
            line.options->index = next == n ? 0 : next;
        }
    } else if (settings.dynmode && settings.dynprompt && !line.recall) {
        if (!env.grip_hot) line.options = dyninput::OptionsMenu::open(prompt_keywords(env.session));
    } else if (line.recall) {
        recall_newer(line);
    }
}

// Backspace erases the selection only on macOS, for a single deliberate press
// on an empty buffer that was not emptied by this same run of Backspaces.
bool backspace_erases(const Env& env, const KeyEvent& key) {
    return env.mac && !key.repeat && !key.mods.alt && !key.mods.ctrl && !key.mods.super &&
           env.line.buffer.empty() && !env.session.selection_empty() && idle(env.session) &&
           !env.line.typed_since_selection;
}

// Enter submits, except on a Lisp expression or JSON object whose brackets or
// quotes are still open: the line goes on as a continuation, the line break
// a blank between its words (inside a string nothing is added, so that the
// string keeps what was typed). Escape clears it.
void enter(Env& env, bool text_only_prompt) {
    CmdLine& line = env.line;
    const zendral_engine::LineBalance balance = zendral_engine::line_balance(line.buffer);
    if (text_only_prompt || balance.complete()) {
        submit(env);
        return;
    }
    if (!balance.in_string && !line.buffer.ends_with(' ')) line.buffer += ' ';
}

void main_step(Env& env, const InputEvent& event, bool text_only_prompt) {
    CmdLine& line = env.line;
    if (const auto* text = std::get_if<TextInput>(&event)) {
        if (text->text == "\t") {
            tab(env);
        } else if (text->text == " " && blank_submits(line, text_only_prompt)) {
            submit(env, true);
        } else {
            line.buffer += text->text;
        }
        return;
    }
    const auto* key = std::get_if<KeyEvent>(&event);
    if (key == nullptr || !key->pressed) return;
    switch (key->key) {
    case Key::Down:
        if (no_modifier(key->mods)) key_down(env);
        break;
    case Key::Up:
        if (no_modifier(key->mods)) recall_older(line);
        break;
    case Key::Escape:
        line.buffer.clear();
        env.session.escape();
        break;
    case Key::Tab:
        tab(env);
        break;
    case Key::Backspace:
        if (backspace_erases(env, *key)) {
            if (env.run) env.run("erase.selection", nlohmann::json::object());
        } else {
            pop_code_point(line.buffer);
        }
        break;
    case Key::Enter:
    case Key::KeypadEnter:
        enter(env, text_only_prompt);
        break;
    case Key::Delete:
        if (line.buffer.empty() && idle(env.session) && env.run) {
            env.run("erase.selection", nlohmann::json::object());
        }
        break;
    default:
        break;
    }
}

} // namespace

void keyboard(Env& env, std::span<const InputEvent> events, bool toolkit_wants_keyboard) {
    if (toolkit_wants_keyboard) return;
    CmdLine& line = env.line;
    Session& s = env.session;

    // Compared where the drawing keeps it: a copy of a selection of every
    // object of a large drawing each frame would cost more than the frame.
    static const std::vector<zendral_model::Handle> kNone;
    const std::vector<zendral_model::Handle>& selection =
        s.has_document() ? s.docs[s.current].selection : kNone;
    if (!same_handles(selection, line.seen_selection)) {
        line.seen_selection = selection;
        line.typed_since_selection = false;
    }

    if (line.options) {
        const zendral_engine::Settings& settings = s.settings;
        if (!settings.dynmode || !settings.dynprompt || env.grip_hot ||
            line.options->keywords != prompt_keywords(s)) {
            line.options.reset();
        }
    }

    for (const InputEvent& event : events) {
        // Each event sees the prompt as the events before it left it.
        const bool text_only_prompt = text_only(s.current_prompt());
        if (options_step(env, event, text_only_prompt)) continue;
        main_step(env, event, text_only_prompt);
        if (!line.buffer.empty()) line.typed_since_selection = true;
    }
}

void submit(Env& env, bool at_blank) {
    CmdLine& line = env.line;
    Session& s = env.session;
    if (env.grip_submit && env.grip_submit()) return;
    if (const std::optional<DynFrame> frame = dyn_frame(env); frame && env.dyn.complete) {
        const Vec2 cursor = env.world_cursor.value_or(s.cursor);
        if (auto text = env.dyn.complete(line.buffer, *frame, cursor, s.last_point)) {
            line.buffer = std::move(*text);
        }
    }
    std::string text = std::move(line.buffer);
    line.buffer.clear();
    line.locked_second.reset();
    line.recall.reset();

    if (!utf8::trim(text).empty() && idle(s)) {
        if (line.submitted.size() >= kMaxSubmitted) {
            line.submitted.erase(
                line.submitted.begin(),
                line.submitted.begin() +
                    static_cast<std::ptrdiff_t>(line.submitted.size() - kMaxSubmitted + 1));
        }
        line.submitted.push_back(text);
    }
    if (env.note_input) env.note_input(text);

    if (!text.empty()) {
        if (at_blank && env.route_at_blank) {
            env.route_at_blank(text);
        } else if (env.route) {
            env.route(text);
        } else {
            send_line(s, text);
        }
        return;
    }
    if (idle(s) && env.holds_enter && env.holds_enter()) return;
    if (idle(s) && env.enter_idle) {
        env.enter_idle();
        return;
    }
    if (auto r = s.input(Input{Input::Enter{}}); !r) s.echo(r.error());
}

void pick_option(Env& env, std::string_view keyword) {
    env.line.options.reset();
    env.line.buffer.clear();
    Session& s = env.session;
    if (auto r = s.input(Input{Input::Keyword{std::string(keyword)}}); !r) {
        s.echo(r.error());
    }
}

} // namespace zendral_ui::cmdline
