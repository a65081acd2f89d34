// FIND: searching the texts of the space the user works in for a piece of
// text (the values of texts and attributes, multiline text contents as
// stored, dimension texts, multileader texts and table cells). Without a
// replacement the entities that hold it become the selection; with one,
// every occurrence is rewritten, as one undo step.
//
// Occurrences are plain substrings, never patterns, found from left to
// right without overlapping; the search is linear in the text whatever it
// holds.
//
//   replace_in("Door, doors and DOOR", "door", "gate", false, false);
//   // {"gate, gates and gate", 3}
//   run_find(s, {{"find", "door"}, {"replace", "gate"}});
//   // {"matches":[{"count":3,"handle":"1F4","type":"Text"}],
//   //  "message":"3 replacement(s) in 1 object(s)","total":3}
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::utility {

struct Replaced {
    std::string text;        // the string with every accepted occurrence replaced
    std::uint64_t count = 0; // the accepted occurrences
    friend bool operator==(const Replaced&, const Replaced&) = default;
};

// Counts the occurrences of `find` in `text` and replaces each with
// `replacement`. Without `match_case` both are compared lower-cased by full
// Unicode case mapping; with `whole_word` an occurrence touching a letter or
// digit (ASCII or Unicode) on either side is passed over. An empty `find`
// finds nothing.
Replaced replace_in(std::string_view text, std::string_view find, std::string_view replacement,
                    bool match_case, bool whole_word);

// The most that one FIND may make the texts it rewrites grow by, in bytes,
// all of them together.
inline constexpr std::uint64_t kMaxGrowth = 64ull * 1024 * 1024;

// find {find, replace?, matchCase?, wholeWord?} → {matches, message, total}.
EngineResult<JsonValue> run_find(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::utility
