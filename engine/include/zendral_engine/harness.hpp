// A scripted session for tests: one new drawing, driven the way a user drives
// it (lines typed at the command line, Enter, Escape, clicks), with test
// commands of its own and a way to read back what was echoed.
//
//   zendral_engine::testing::Harness h;  // in full: gtest has its own `testing`
//   h.add_command(my_spec);                  // a row with a starter
//   h.type("mycmd");
//   h.click({0, 0});
//   h.enter();
//   h.echoed();                              // {"Command: MYCMD", ...}
//   h.prompt();                              // "Command:"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zendral_engine/session/session.hpp"

namespace zendral_engine::testing {

class Harness {
  public:
    // A session with one new metric (or imperial) drawing, made current.
    explicit Harness(bool metric = true);

    Session& session() { return session_; }
    const Session& session() const { return session_; }
    // The current drawing.
    const zendral_model::Drawing& drawing() const;

    // Adds a row that is found before the command table. The row's texts must
    // outlive the harness (string literals do).
    void add_command(CommandSpec spec);

    // A line typed at the command line and sent with Enter.
    EngineResult<void> type(std::string_view line);
    // Enter on an empty command line.
    EngineResult<void> enter();
    // Escape.
    void escape();
    // A click on the canvas at a drawing point, with no object snap.
    EngineResult<void> click(zendral_geom::Vec2 point);

    // The lines echoed to the history since the last call (or since the
    // harness was made); exact as long as the history has never grown past
    // kMaxHistory lines and dropped its oldest ones.
    std::vector<std::string> echoed();
    // The text in front of the command line's input field.
    std::string prompt() const;

  private:
    Session session_;
    std::size_t seen_ = 0; // history lines already handed out
};

} // namespace zendral_engine::testing
