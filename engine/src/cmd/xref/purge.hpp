// PURGE: removing named definitions that nothing refers to, and entities that
// draw nothing. The candidate search reads the drawing only; the purge
// commands delete what it offers, one kind at a time, so that each kind sees
// the drawing after the deletions of the kinds before it.
//
//   matching(d, Kind::Layers, "A*,B");  // unused layers named A... or B
//   degenerate(d, Kind::ZeroLength);    // handles of zero-length lines, ...
//   run(s, {{"type", "layers"}});       // {"blocks": 0, "layers": 2, ..., "message"}
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/user_text.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::purge {

enum class Kind : std::uint8_t {
    Blocks,
    DimStyles,
    Groups,
    Layers,
    Linetypes,
    MLeaderStyles,
    MLineStyles,
    TableStyles,
    TextStyles,
    ZeroLength,
    EmptyText,
    Unsupported, // keywords with nothing to purge
    All,         // the nine named kinds of kAllKinds
};

// The named kinds that All stands for, in an order that lets one pass free
// what a purged definition held: blocks before what their contents name,
// dimension and multileader styles before text styles, layers before
// linetypes.
inline constexpr std::array<Kind, 9> kAllKinds{
    Kind::Blocks,      Kind::Groups, Kind::DimStyles, Kind::MLeaderStyles, Kind::MLineStyles,
    Kind::TableStyles, Kind::Layers, Kind::Linetypes, Kind::TextStyles};

// The key that names the kind in results ("blocks", "zeroLength", "other").
std::string_view json_key(Kind kind);

// One purge keyword: its abbreviation is its capitals ("LTypes").
struct KeywordRow {
    std::string_view keyword;
    std::vector<std::string_view> aliases;
    Kind kind;
};
// The twenty keywords in prompt order.
std::span<const KeywordRow> keyword_rows();

// Only the ASCII letters and digits, lowered: "Zero-length geometry" gives
// "zerolengthgeometry".
std::string norm(std::string_view text);
// The first keyword row whose keyword or alias equals the text once both are
// normalised; none when no row does (abbreviations name nothing here).
const KeywordRow* row_of(std::string_view text);
std::optional<Kind> kind_of(std::string_view text);

// --- Candidates -----------------------------------------------------------

// The sweep stops after this many entities, the block walk after this many
// entries of its work list.
inline constexpr std::size_t kSweepBudget = 5'000'000;
inline constexpr std::size_t kWalkBudget = 100'000;
inline constexpr std::size_t kMostPatterns = 1000;

// The name patterns of a names text: split at ",", trimmed, empty pieces
// dropped, the first 1000 kept.
std::vector<std::string> patterns(std::string_view names);

// Every entity of model space, then of each layout, then of each block
// definition in block-map order, at most kSweepBudget of them. Gives false
// when it stopped at the bound with entities left unseen.
bool entities(const zendral_model::Drawing& drawing,
              const std::function<void(const zendral_model::Entity&)>& visit);

// The unused definitions of one named kind, in the order of the drawing's
// list, spelled as stored. Nothing for the other kinds. A drawing too large
// for the sweep or the block walk to see every reference gives nothing for
// the kinds whose use it could not establish, so a definition still referred
// to is never offered.
std::vector<std::string> candidates(const zendral_model::Drawing& drawing, Kind kind);

// The candidates that match at least one pattern of the names text; nothing
// for a blank names text.
std::vector<std::string> matching(const zendral_model::Drawing& drawing, Kind kind,
                                  std::string_view names);

// The zero-length geometry (ZeroLength) or the empty texts (EmptyText) of
// model space and the layouts, in store order; nothing for the other kinds.
std::vector<zendral_model::Handle> degenerate(const zendral_model::Drawing& drawing, Kind kind);

// --- Deleting and reporting ---------------------------------------------

struct Report {
    std::vector<UserText> lines;
    // JSON key to the names (handles in hexadecimal) that went; a key only
    // once something of its kind went.
    std::map<std::string, std::vector<std::string>> purged;

    // "Deleting layer \"{name}\"." (the kind's own sentence) and the name
    // under the kind's key.
    void add(Kind kind, std::string_view name);
    // "No unreferenced layers found.", "1 layer deleted." or
    // "{n} layers deleted.", in the kind's own sentences.
    void summary(Kind kind);
    std::size_t count(Kind kind) const;
};

// Deletes one candidate of a named kind from the current drawing. Layers and
// text styles go through "layer.delete" and "style.delete", whose refusal
// gives false. Fails only without a current document.
EngineResult<bool> purge_one(Session& session, Kind kind, std::string_view name);

// Purges one kind (All: each of kAllKinds in turn) whose names match the
// names text, recording each deletion and each kind's summary.
EngineResult<void> purge_kind(Session& session, Kind kind, std::string_view names, Report& report);

// PURGE {type?, names?} → {blocks, layers, linetypes, purged, message}.
EngineResult<JsonValue> run(Session& session, const nlohmann::json& args);
EngineResult<std::unique_ptr<Interactive>> start(const Session& session);

// The typed command: the kind, the names, whether to confirm each name, and
// then one question per candidate.
class PurgeM final : public Interactive {
  public:
    struct Type {};
    struct Names {
        Kind kind;
    };
    struct Verify {
        Kind kind;
        std::string names;
    };
    struct Confirm {
        Kind kind;
        std::deque<std::string> queue; // candidates still to ask about
        std::vector<Kind> rest;        // kinds still to go
        std::string names;
    };
    using Stage = std::variant<Type, Names, Verify, Confirm>;

    Report report;
    Stage stage = Type{};

    std::string name() const override { return "-PURGE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Goes through the kinds from the front: a kind without candidates only
    // reports its summary; the first with candidates is asked about.
    EngineResult<Step> next_confirm(Session& session, std::vector<Kind> kinds, std::string names);
    // Echoes the report, clears the selection and ends.
    Step finish(Session& session);
};

} // namespace zendral_engine::cmd::purge
