// Test commands that prompt the way drawing commands do, so that menus and
// right-clicks can be tried during a command without the drawing families.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zendral_engine/session/session.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::rig {

using zendral_engine::EngineResult;
using zendral_engine::Input;
using zendral_engine::Interactive;
using zendral_engine::Prompt;
using zendral_engine::Session;
using zendral_engine::Step;

// Every input the test commands received, oldest first.
inline std::vector<Input>& received() {
    static std::vector<Input> inputs;
    return inputs;
}

// Asks for points with the keyword Undo until Enter; other keywords are
// refused with a message.
class KeywordPoints final : public Interactive {
  public:
    std::string name() const override { return "TKW"; }
    Prompt prompt(const Session&) override {
        return Prompt::make("Specify next point", {.point = true, .enter = true}).kw({"Undo"});
    }
    EngineResult<Step> input(Session&, Input in) override {
        if (const auto* k = std::get_if<Input::Keyword>(&in.v); k && k->text != "Undo")
            return zendral_base::fail(
                zendral_engine::EngineError::message("Invalid option keyword."));
        received().push_back(in);
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        return Step::Continue;
    }
};

// A selection prompt: "Select objects" until Enter.
class SelectObjects final : public Interactive {
  public:
    std::string name() const override { return "TSEL"; }
    Prompt prompt(const Session&) override {
        return Prompt::make("Select objects", {.point = true, .select = true, .enter = true});
    }
    EngineResult<Step> input(Session&, Input in) override {
        received().push_back(in);
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        return Step::Continue;
    }
};

template <class M>
EngineResult<std::unique_ptr<Interactive>> start_machine(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<M>());
}

template <class M>
zendral_engine::CommandSpec machine_row(std::string_view name) {
    zendral_engine::CommandSpec row;
    row.name = name;
    row.title = name;
    row.interactive = true;
    row.starter = &start_machine<M>;
    return row;
}

// Registers "tkw" and "tpoints" (both KeywordPoints) and "tsel".
inline void add_prompting_commands(Session& s) {
    received().clear();
    s.extra_commands.push_back(machine_row<KeywordPoints>("tkw"));
    s.extra_commands.push_back(machine_row<KeywordPoints>("tpoints"));
    s.extra_commands.push_back(machine_row<SelectObjects>("tsel"));
}

// An application with one new drawing and the test commands.
inline CadApp app_with_drawing() {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    add_prompting_commands(app.session);
    return app;
}

} // namespace zendral_ui::rig
