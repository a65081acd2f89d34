// The user's profile of system variables: object snap, tracking, grid and
// snap, dynamic input, selection and grips. OPTIONS reads and changes them as
// one JSON object, all or none, and can put a subset back to its defaults;
// `profile` and `restore` let the application keep the object between runs.
// Every value goes through sysvars::get and sysvars::set, so conversions,
// ranges and refusals are exactly SETVAR's.
//
//   run_options(session, {{"PICKBOX", 7}});     // {..., "PICKBOX": 7.0, ...}
//   run_options(session, {{"reset", true}});    // the defaults below
//   restore(session, stored);                   // never fails
#pragma once

#include <array>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::options {

// The profile variables in the order they are listed.
inline constexpr std::array<std::string_view, 38> PROFILE_VARS = {
    "OSMODE",           "AUTOSNAP",      "POLARMODE",         "POLARANG",
    "POLARADDANG",      "ORTHOMODE",     "SNAPMODE",          "SNAPUNIT",
    "GRIDMODE",         "GRIDUNIT",      "GRIDMAJOR",         "DYNMODE",
    "DYNPIFORMAT",      "DYNPICOORDS",   "DYNPROMPT",         "DYNDIGRIP",
    "DYNDIVIS",         "OSNAPHATCH",    "LWDISPLAY",         "QPMODE",
    "SELECTIONEFFECT",  "SELECTIONPREVIEW", "PREVIEWEFFECT",  "PREVIEWFILTER",
    "GRIPS",            "GRIPOBJLIMIT",  "SELECTIONAREA",     "WINDOWAREACOLOR",
    "CROSSINGAREACOLOR", "SELECTIONAREAOPACITY", "PICKSTYLE", "PICKBOX",
    "APERTURE",         "GRIPSIZE",      "CURSORSIZE",        "PICKFIRST",
    "PICKADD",          "MAXARRAY",
};

// Whether the name, trimmed, is one of PROFILE_VARS in any ASCII case.
bool is_profile_var(std::string_view name);

// Every profile variable that sysvars::get answers, by its upper-case name,
// valued in the get form. Never fails.
nlohmann::json profile(const Session& session);

// Sets the profile variables the object's members name, in byte order of
// the names; on any refusal every setting is put back as it was.
EngineResult<void> apply(Session& session, const nlohmann::json& value);

// Sets what it can of a stored profile object and skips the rest: names
// that are no profile variable and values the setter refuses. Looks at the
// first 256 members only. Never fails, reports nothing.
void restore(Session& session, const nlohmann::json& value);

// OPTIONS: null gives the profile with a "message"; an object may hold
// `reset` (true puts the defaults back first) and profile variables to set.
// Answers the profile as it is afterwards.
EngineResult<JsonValue> run_options(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::options
