// ATTEDIT and -ATTEDIT: changing the attribute values that block references
// carry, for one reference (`attedit`) or for every attribute that three
// wildcard patterns pick (`-attedit`).
//
//   run(s, {{"handle", "2A"}, {"values", {{"part_no", "B-7"}}}});
//   // {"changed": 1}; tags match ignoring ASCII case
//   run_global(s, {{"find", "ab"}, {"replace", "x"}, {"block", "DOOR, WIN*"}});
//   // "abcab" becomes "xcx" in every matching attribute; {"changed": n}
//
//   -attedit
//   Edit attributes one at a time? [Yes/No] <Y>: N
//   Performing global editing of attribute values.
//   Edit only attributes visible on screen? [Yes/No] <Y>: N
//   (block name, tag and value patterns, each defaulting to *)
//   3 attributes selected.
//   Enter string to change: ab
//   Enter new string: x
//   2 attributes changed.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cmd/blocks/attedit.hpp"
#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/entity/common.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::blocks::attedit {

// --- ATTEDIT: one reference ---

// {handle | handles, values: {TAG: value}} → {changed, unknownTags?}. Only
// the first target is edited; every attribute (constant ones too) whose tag
// `value_for` finds in `values` takes that value and counts, even when it
// stays the same. Any other kind of object counts 0.
EngineResult<JsonValue> run(Session& session, const nlohmann::json& args);

// The typed ATTEDIT: pick a reference, then one value prompt per attribute
// that is not constant, applied together after the last answer.
class AtteditM final : public Interactive {
  public:
    // An attribute offered for editing: its place in the reference's list,
    // its tag and its value when the reference was chosen.
    struct Editable {
        std::size_t index = 0;
        std::string tag;
        std::string value;
    };

    std::optional<zendral_model::Handle> chosen;
    std::vector<Editable> editable;
    std::vector<std::string> entered; // one per answered prompt

    std::string name() const override { return "ATTEDIT"; }
    // A block reference already selected (PICKFIRST) is the one edited.
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

  private:
    EngineResult<Step> choose(Session& session, const std::vector<zendral_model::Handle>& picked);
    EngineResult<Step> apply(Session& session);
};

EngineResult<std::unique_ptr<Interactive>> attedit_spec(const Session& session);

// --- -ATTEDIT: many references ---

// The three wildcard patterns that pick attributes.
struct Specs {
    std::string block = "*";
    std::string tag = "*";
    std::string value = "*";
};

// One attribute: the reference holding it and its place in the list.
struct Match {
    zendral_model::Handle handle;
    std::size_t index = 0;

    friend bool operator==(const Match&, const Match&) = default;
};

// Whether one of the comma-separated, trimmed pieces of `spec` matches the
// whole candidate: a lone backslash matches only the empty text, any other
// piece is a `qselect::wildcard` pattern. An empty spec matches only "".
bool spec_matches(std::string_view spec, std::string_view candidate);

// The attributes of the given references (found in model space, then each
// layout; other handles skipped) that are not constant, are visible or
// `include_invisible` (or ATTMODE is 2), and whose reference's block name,
// tag and value match the patterns; in handle and attribute order.
EngineResult<std::vector<Match>> matching(const Session& session,
                                          std::span<const zendral_model::Handle> handles,
                                          const Specs& specs, bool include_invisible);

// Every object of the current space in store order; empty when the current
// layout does not exist.
EngineResult<std::vector<zendral_model::Handle>> all_in_space(const Session& session);

// The most bytes a value may grow to by a replacement.
inline constexpr std::size_t kMaxAttribValue = 65536;

// `value` with every occurrence of `find` (bytes, case counts, left to right,
// no overlaps) replaced; none when `find` is empty or absent from it, or
// when the result would be longer than kMaxAttribValue bytes.
std::optional<std::string> replaced(std::string_view value, std::string_view find,
                                    std::string_view replacement);

// Applies `replaced` to each match; the number of values that changed.
// A reference that no longer exists fails the whole run.
EngineResult<std::size_t> replace_all(Session& session, std::span<const Match> matches,
                                      std::string_view find, std::string_view replacement);

// A new own layer (by its stored name) or own colour for one attribute.
using OwnProp = std::variant<std::string, zendral_model::Color>;

// Sets one attribute's own layer or colour; nothing happens when the object
// is no longer a reference or has no attribute at that place.
EngineResult<void> set_props(Session& session, zendral_model::Handle handle, std::size_t index,
                             const OwnProp& prop);

// "Invalid option keyword."
EngineError invalid_keyword();

// {find, replace?, block?, tag?, value?, handles? | handle?} → {changed}: the
// global replacement over the matching attributes (invisible ones included)
// of the targets, or of every reference of the current space.
EngineResult<JsonValue> run_global(Session& session, const nlohmann::json& args);

// The typed -ATTEDIT: one attribute at a time (value, own layer, own colour)
// or a global string replacement.
class DashAtteditM final : public Interactive {
  public:
    enum State : int {
        OneAtATime = 0,
        VisibleOnly = 1,
        BlockSpec = 2,
        TagSpec = 3,
        ValueSpec = 4,
        SelectAttributes = 5,
        Option = 6,
        ValueMode = 7,
        NewValue = 8,
        NewLayer = 9,
        NewColor = 10,
        TrueColor = 11,
        ChangeFrom = 12,
        ChangeTo = 13,
    };

    Specs specs;
    machines::SelectPhase phase;
    std::vector<Match> matches;
    std::string change_from;  // the text to change, until used
    std::size_t position = 0; // the current match
    bool one_at_a_time = false;
    bool visible_only = false;
    State state = OneAtATime;

    std::string name() const override { return "-ATTEDIT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Keeps the matching attributes of `handles`, clears the selection and
    // echoes how many were found; Done when there are none.
    EngineResult<Step> chosen(Session& session, const std::vector<zendral_model::Handle>& handles);
    // Echoes "TAG = value" for the current match, when it still exists.
    void show_current(Session& session) const;

  private:
    EngineResult<Step> option(Session& session, const Input& in);
    EngineResult<Step> color(Session& session, const Input& in, bool true_only);
    EngineResult<Step> change_to(Session& session, const std::string& replacement);
    const Match* current() const;
};

EngineResult<std::unique_ptr<Interactive>> dash_attedit_spec(const Session& session);

} // namespace zendral_engine::cmd::blocks::attedit
