// The linetype commands: loading linetypes into the drawing from the
// built-in library or from a linetype file (.lin), and setting the current
// linetype (CELTYPE).
//
//   run_linetype(session, {{"load", "hidden"}, {"current", "HIDDEN"}});
//   run_linetype(session, {{"file", "/x/my.lin"}, {"load", "DASH*,CENTER"}});
//   // {"added": [...], "alreadyLoaded": [...], "library": [...],
//   //  "loaded": [{"description", "name"}...], "reloaded": [...], "warnings": [...]}
//
// Linetype names are compared ignoring ASCII case. A command that fails
// leaves the drawing as it was.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/session/user_text.hpp"
#include "zendral_model/styles.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::props {

// LINETYPE and -LINETYPE from JSON: {current?, load?, file? | text?,
// reload?}. With `file` or `text` the linetypes come from that file
// (linfile::run); else `load` names one built-in linetype, or "*" for all.
EngineResult<JsonValue> run_linetype(Session& session, const nlohmann::json& args);

namespace linfile {

// What one load from a linetype file did.
struct Loaded {
    std::vector<std::string> added;          // appended to the table
    std::vector<std::string> reloaded;       // stored names whose definition was replaced
    std::vector<std::string> already_loaded; // stored names left as they were
    // The file's warnings, then the load's own: the command line echoes
    // each in the interface's language, JSON callers read its English text.
    std::vector<UserText> warnings;
};

// Loads the linetypes of a file or text chosen by `load` (comma-separated
// names with wildcards; all when absent), then applies `current`.
EngineResult<JsonValue> run(Session& session, const nlohmann::json& args);

// The linetypes of the file text whose names match one of the
// comma-separated wildcard patterns, in file order; the reserved names
// (Continuous, ByLayer, ByBlock) are dropped with a warning.
std::vector<zendral_model::Linetype> read(std::string_view text, std::string_view pattern,
                                          Loaded& report);

// Enters one linetype: appended when the table lacks the name, else its
// description and elements replace the stored ones with `reload` and are
// left alone without. Warns once when an embedded text names a text style
// the drawing lacks.
void put(zendral_model::Drawing& drawing, const zendral_model::Linetype& linetype, bool reload,
         Loaded& report);

} // namespace linfile

// The typed -LINETYPE: ?, Load (names, then a file or the built-in library,
// then a reload question per linetype already there), Set.
class DashLinetype final : public Interactive {
  public:
    enum class At { Option, Names, File, Reload, Set };
    At at = At::Option;
    std::string names;                            // what was typed at the names prompt
    std::vector<zendral_model::Linetype> pending; // already in the drawing; asked last first

    std::string name() const override { return "-LINETYPE"; }
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Echoes "Loaded linetypes:" and one line per linetype of the drawing.
    static void list(Session& session);

  private:
    EngineResult<Step> from_file(Session& session, const std::string& path);
    EngineResult<Step> from_library(Session& session);
    EngineResult<Step> answer_reload(Session& session, const std::string& text);
};

EngineResult<std::unique_ptr<Interactive>> start_dash_linetype(const Session& session);

} // namespace zendral_engine::cmd::props
