// Scripted commands for the command-line and input tests: each is a row of
// `Session::extra_commands` whose machine shows a fixed list of prompts and
// records every input it is given.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::test {

// What one scripted command shows and what it was given.
struct ProbeScript {
    std::string name; // the machine's name, in capitals
    // One prompt per input; the last one is shown for every later input.
    std::vector<Prompt> prompts;
    // The command ends after this many inputs; without it only Enter ends it.
    std::optional<std::size_t> ends_after;
    std::vector<Input> inputs; // every input given, in order
    int begun = 0;
};

// The scripts by slot; each slot is one command row.
template <int Slot>
ProbeScript& script() {
    static ProbeScript s;
    return s;
}

class Probe final : public Interactive {
  public:
    explicit Probe(ProbeScript* script) : script_(script) {}

    std::string name() const override { return script_->name; }
    Prompt prompt(const Session&) override {
        const std::size_t last = script_->prompts.size() - 1;
        return script_->prompts[std::min(stage_, last)];
    }
    EngineResult<Step> begin(Session&) override {
        ++script_->begun;
        return Step::Continue;
    }
    EngineResult<Step> input(Session&, Input in) override {
        const bool enter = std::holds_alternative<Input::Enter>(in.v);
        const bool keyword = std::holds_alternative<Input::Keyword>(in.v);
        script_->inputs.push_back(std::move(in));
        if (script_->ends_after && script_->inputs.size() >= *script_->ends_after) {
            return Step::Done;
        }
        if (enter) return Step::Done;
        if (!keyword) ++stage_; // a keyword (Undo) keeps the prompt
        return Step::Continue;
    }

  private:
    ProbeScript* script_;
    std::size_t stage_ = 0;
};

template <int Slot>
EngineResult<std::unique_ptr<Interactive>> start_probe(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<Probe>(&script<Slot>()));
}

// A row that starts the scripted command of a slot. `name` must outlive the
// row (a literal).
template <int Slot>
CommandSpec probe_row(std::string_view name, std::string_view title, bool transparent = false) {
    CommandSpec spec;
    spec.name = name;
    spec.title = title;
    spec.interactive = true;
    spec.starter = &start_probe<Slot>;
    spec.enabled = &always;
    spec.undoable = true;
    spec.transparent = transparent;
    return spec;
}

// Resets the script of a slot.
template <int Slot>
void set_script(std::string name, std::vector<Prompt> prompts,
                std::optional<std::size_t> ends_after = std::nullopt) {
    script<Slot>() = ProbeScript{std::move(name), std::move(prompts), ends_after, {}, 0};
}

inline Input point(double x, double y) {
    return Input{Input::Point{{x, y}}};
}
inline Input text(std::string t) {
    return Input{Input::Text{std::move(t)}};
}
inline Input keyword(std::string k) {
    return Input{Input::Keyword{std::move(k)}};
}
inline Input enter() {
    return Input{Input::Enter{}};
}
inline Input selection(std::vector<zendral_model::Handle> h) {
    return Input{Input::Selection{std::move(h)}};
}

// The history lines echoed since `from`.
inline std::vector<std::string> since(const Session& s, std::size_t from) {
    return {s.history.begin() + static_cast<std::ptrdiff_t>(std::min(from, s.history.size())),
            s.history.end()};
}

} // namespace zendral_engine::test
