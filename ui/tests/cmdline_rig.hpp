// A session with a scripted command and a command line wired to recorders,
// for the command-line tests that run without a window.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"

namespace zendral_ui::cmdline::test {

using zendral_engine::Input;
using zendral_engine::Prompt;

// What the scripted command "probe" shows and what it was given.
struct ProbeLog {
    Prompt prompt;
    std::vector<Input> inputs;
};

inline ProbeLog& probe_log() {
    static ProbeLog log;
    return log;
}

// Shows `probe_log().prompt`, records every input and ends on Enter.
class ProbeM final : public zendral_engine::Interactive {
  public:
    std::string name() const override { return "PROBE"; }
    Prompt prompt(const zendral_engine::Session&) override { return probe_log().prompt; }
    zendral_engine::EngineResult<zendral_engine::Step> input(zendral_engine::Session&,
                                                             Input in) override {
        const bool enter = std::holds_alternative<Input::Enter>(in.v);
        probe_log().inputs.push_back(std::move(in));
        return enter ? zendral_engine::Step::Done : zendral_engine::Step::Continue;
    }
};

inline zendral_engine::CommandSpec probe_row() {
    zendral_engine::CommandSpec spec;
    spec.name = "probe";
    spec.title = "Probe";
    spec.interactive = true;
    spec.starter = [](const zendral_engine::Session&)
        -> zendral_engine::EngineResult<std::unique_ptr<zendral_engine::Interactive>> {
        return std::unique_ptr<zendral_engine::Interactive>(std::make_unique<ProbeM>());
    };
    return spec;
}

inline InputEvent press(Key key, Modifiers mods = {}, bool repeat = false) {
    return KeyEvent{key, true, repeat, mods};
}
inline InputEvent release(Key key) {
    return KeyEvent{key, false, false, {}};
}
inline InputEvent text(std::string t) {
    return TextInput{std::move(t)};
}

// A session with one drawing and the probe command; the command line's
// routes record what they are given (`route` also sends lines to the session
// when `live` is set).
struct Rig {
    zendral_engine::Session session = zendral_engine::Session::empty();
    CmdLine line;
    std::vector<std::string> routed;
    std::vector<std::string> started;
    std::vector<std::pair<std::string, nlohmann::json>> ran;
    bool live = false;
    Env env{.session = session, .line = line};

    Rig() {
        session.new_drawing(false);
        session.extra_commands = {probe_row()};
        probe_log() = ProbeLog{};
        env.route = [this](std::string_view l) {
            routed.emplace_back(l);
            if (live) send_line(session, l);
        };
        env.start = [this](std::string_view id) { started.emplace_back(id); };
        env.run = [this](std::string_view id, const nlohmann::json& args) {
            ran.emplace_back(std::string(id), args);
        };
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Starts the probe with a prompt.
    void run_probe(Prompt prompt) {
        probe_log().prompt = std::move(prompt);
        auto r = session.start("probe");
        if (!r) throw std::runtime_error(r.error().text());
    }

    void keys(std::vector<InputEvent> events) { keyboard(env, events, false); }
};

} // namespace zendral_ui::cmdline::test
