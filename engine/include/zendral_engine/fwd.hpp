// Forward declarations of the engine's central types, for headers that only
// pass them along.
#pragma once

namespace zendral_engine {

class Session;     // the open drawings, the running command, the history
class Interactive; // a command's state machine
struct DocState;   // one open drawing with its undo stacks and views
struct Settings;   // the drafting settings
struct Prompt;     // what the running command asks for

} // namespace zendral_engine
