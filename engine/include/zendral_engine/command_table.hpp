// The command table: one row per command, built once on first use and read
// without locks afterwards. The command line, menus, palettes, scripts, Lisp
// and the control channel all find their commands here.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/json_box.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine {

using JsonValue = zendral_base::JsonBox;

// The lines of a command result's "message" member, when the result is an
// object whose "message" is a string: split at line feeds, a carriage return
// before one dropped. What the command line echoes of a result.
std::vector<std::string> message_lines(const nlohmann::json& reply);

// What the availability checks read of the session. The session implements
// it, so a check called with the session reads it through this view and the
// table needs nothing else of the session.
class SessionView {
  public:
    // Whether the current-drawing index lies within the open drawings.
    virtual bool has_document() const = 0;
    // Whether the current drawing's selection is empty (true without a drawing).
    virtual bool selection_empty() const = 0;

  protected:
    ~SessionView() = default;
};

// Nothing when the command may run now, else why it may not, as a message
// template: JSON callers read its English text (`disabledReason`), the
// command line shows it in the interface's language.
using EnabledCheck = std::optional<UserText> (*)(const SessionView&);
// Runs a command from a JSON argument value.
using Runner = EngineResult<JsonValue> (*)(Session&, const nlohmann::json&);
// Creates a command's state machine.
using Starter = EngineResult<std::unique_ptr<Interactive>> (*)(const Session&);

struct CommandSpec {
    std::string_view name;              // lower case; dotted for sub-commands
    std::string_view title;             // also the label of the command's undo step
    std::vector<std::string_view> menu; // menu path ending in the item label; empty: no menu place
    std::optional<std::string_view> shortcut; // "Ctrl+N", "Delete", "F8" ...
    std::vector<std::string_view> aliases;    // built-in aliases, lower case
    std::string_view params;                  // one-line description of the JSON arguments
    // Whether the command has a state machine. A row keeps this even while its
    // family is not built yet and `starter` is still empty.
    bool interactive = false;
    Starter starter = nullptr;
    EnabledCheck enabled = nullptr;
    Runner run = nullptr;
    bool undoable = false;    // a change to the drawing becomes one undo step
    bool transparent = false; // may start while another command runs ('name)

    // The row described for the interface and the control channel, as a JSON
    // object: id, label, menu, shortcut (null when none), aliases, params,
    // interactive, enabled and, only when disabled, disabledReason.
    JsonValue info(const SessionView& session) const;
};

// The whole table in table order; the first call builds it.
std::span<const CommandSpec> command_specs();

// The row whose name equals `name` with ASCII letters lowered; nothing is
// trimmed and aliases are not consulted.
const CommandSpec* find_command(std::string_view name);

// The word a user types to start the command, in ASCII upper case: the name
// itself; for a dotted sub-command the first built-in alias without a dot,
// else the part before the dot when that is a command of its own (CIRCLE for
// circle.2p, whose option the command asks for), else the dotted name. A name
// that is no row comes back in upper case.
std::string typed_word(std::string_view name);

// The availability checks of the engine root.
std::optional<UserText> has_doc(const SessionView& session);
std::optional<UserText> has_selection(const SessionView& session);
std::optional<UserText> always(const SessionView& session);

// The reason a command whose family is not built yet gives when it is run.
inline constexpr std::string_view kNotAvailableYet = "not available yet";

} // namespace zendral_engine
