// Lisp programs driving the session: COMMAND (also named COMMAND-S and
// VL-CMDF) hands its arguments to the command line one after another, as if
// the user gave them; GETVAR and SETVAR read and set system variables.
//
//   (command "line" '(0 0) '(10 0) "")   ; draws a line, "" is Enter
//   (command "line" pause "")            ; waits for the user's first point
//   (getvar "osmode")                    ; the variable as a Lisp value
//   (setvar "osmode" 3)                  ; 3, or an error when refused
#pragma once

#include <string>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/lisp/value.hpp"
#include "zendral_engine/session/prompt.hpp"

namespace zendral_engine::lisp::drawing {

using FlowResult = zendral_base::Result<Flow, LispError>;

// The text of a STR argument; anything else is a "stringp" argument error.
zendral_base::Result<std::string, LispError> string(const Value& value);

// Hands one input to the running command. Dropped when no command runs; an
// input the session refuses has its error echoed on the command line.
void feed(Session& session, Input input);

// COMMAND, COMMAND-S and VL-CMDF. With no arguments it cancels the running
// command. At a PAUSE token while a command runs, the run waits for the
// user's next input and then goes on with the remaining arguments.
FlowResult command(Ctx& ctx, std::vector<Value> args);
// (getvar name): the variable's value, nil for a name no variable has.
FlowResult getvar(Ctx& ctx, std::vector<Value> args);
// (setvar name value): the value argument itself once the session took it.
FlowResult setvar(Ctx& ctx, std::vector<Value> args);

} // namespace zendral_engine::lisp::drawing
