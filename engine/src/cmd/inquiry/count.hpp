// Counting block references and look-alike objects: COUNT (the block totals
// of a scope, one block with the references that hold it, or the objects of
// the same kind and shape as a picked one), COUNTLIST (the same over every
// space by default) and COUNTTABLE (the block totals put into the drawing as
// a table). Only COUNTTABLE changes the drawing; COUNT may replace the
// selection when asked to highlight.
//
// Nested blocks are counted through one memo per tally: each (block, depth)
// pair is expanded once and its counts multiplied into every reference, so
// deep and wide nesting costs the distinct blocks, not the instances. A
// budget bounds the work on a pathological drawing; the counts are then a
// lower bound and the result says so.
//
//   run_count(s, json::object());                 // {"blocks":{"DOOR":2},...,"total":2}
//   run_count(s, {{"block", "door"}});            // {"block":"DOOR","count":2,"handles":[...]}
//   run_count(s, {{"object", "2A"}});             // {"count":4,"object":"Circle",...}
//   run_counttable(s, {{"at", {0, 0}}});          // {"handle":"1F4","message":...,"rows":1}
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/session/user_text.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/store.hpp"

namespace zendral_model {
struct Drawing;
struct Block;
} // namespace zendral_model

namespace zendral_engine::cmd::inquiry::count {

// Nesting is followed this many levels below a top-level reference.
inline constexpr std::uint32_t kMaxDepth = 15;
// Block references scanned inside definitions, plus the entries merged from
// their expansions, before the expansion gives up.
inline constexpr std::uint64_t kExpansionBudget = 5'000'000;
// The most handles a tally collects and the most look-alikes a shape match keeps.
inline constexpr std::size_t kMaxHandles = 100'000;

// Counts add and multiply without wrapping: past the largest 64-bit value
// they stay there.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b);
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b);

// Block name → count, in byte order of the names (upper case before lower).
using Counts = std::map<std::string, std::uint64_t>;

// Which objects are examined.
struct Scope {
    // Model space (no name), or the paper space of the layout with exactly
    // that name (nothing when no layout has it).
    struct Space {
        std::optional<std::string> layout;
    };
    // Model space, then every layout in layout order.
    struct All {};
    // The entities with these handles, in this order; missing ones skipped.
    struct Handles {
        std::vector<zendral_model::Handle> handles;
    };
    std::variant<Space, All, Handles> v;

    // The scope that the arguments name: `handles` or `handle` (the target
    // rule), else `space` ("current", "model", "all" or a layout name, any
    // ASCII case, trimmed), else all spaces when `all_by_default`, else the
    // space the user works in. Parameter errors name `cmd`.
    static EngineResult<Scope> parse(const Session& session, const nlohmann::json& args,
                                     std::string_view cmd, bool all_by_default);

    // A sentence about the scope, one whole template for each kind of scope
    // (the scope is never a word put into another sentence): `model`,
    // `layout` (with the layout's name as {layout}), `all` or `selection`,
    // with `values` in place.
    struct Said {
        UserText model, layout, all, selection;
    };
    UserText said(Said sentences, std::vector<UserText::Value> values = {}) const;

    // The examined objects in order, each with the label of its space
    // ("Model" or the layout's name).
    std::vector<std::pair<std::string, zendral_model::EntityPtr>>
    objects(const zendral_model::Drawing& drawing) const;
};

// The block references of a scope, counted by block name.
struct Tally {
    // Top-level references that match the name filter, at most kMaxHandles.
    std::vector<zendral_model::Handle> handles;
    Counts blocks;                        // every occurrence, top-level and nested
    Counts nested;                        // the part of `blocks` found inside other blocks
    std::map<std::string, Counts> spaces; // `blocks` split by the space of the top-level reference
    bool truncated = false;               // the nested expansion ran out of budget
};

// The nested-block expander of one tally.
struct Expander {
    explicit Expander(const zendral_model::Drawing& d) : drawing(d) {}

    const zendral_model::Drawing& drawing;
    // (block name with ASCII letters lowered, remaining depth) → the counts
    // of the blocks inside it down to that depth.
    struct KeyHash {
        std::size_t operator()(const std::pair<std::string, std::uint32_t>& k) const;
    };
    std::unordered_map<std::pair<std::string, std::uint32_t>, std::shared_ptr<const Counts>,
                       KeyHash>
        memo;
    std::uint64_t visited = 0; // budget spent, saturating
    bool truncated = false;    // set when the budget ran out

    // The blocks inside `name` (a definition's own name or a name no
    // definition has), counted `depth` levels down.
    std::shared_ptr<const Counts> expand(std::string_view name, std::uint32_t depth);

    // The definition a stored block name names (exact name first, then
    // ignoring ASCII case), remembered per name: a drawing with many blocks
    // pays the search once for each distinct name, not once per reference.
    const zendral_model::Block* lookup(std::string_view stored);

  private:
    std::unordered_map<std::string, const zendral_model::Block*> found_;
};

// Counts the block references of the scope: their blocks by the name of the
// definition they find (else the name they store) and, with `nested`, the
// blocks inside them. With a filter, the top-level references that are the
// block or hold it (ASCII case ignored) are collected in `handles`.
Tally tally(const zendral_model::Drawing& drawing, const Scope& scope, bool nested,
            const std::optional<std::string>& filter);

// COUNT of one block: {block, count, handles, message, nested, truncated}.
nlohmann::json count_block(Session& session, const zendral_model::Drawing& drawing,
                           const Scope& scope, bool nested, std::string_view name);

// "No block references in …", for each kind of scope.
Scope::Said no_block_references();

// COUNT of the objects like the one with the handle:
// {count, handles, message, object}; a block reference is counted as its
// block instead. Errors name `count`.
EngineResult<nlohmann::json> count_like(Session& session, const zendral_model::Drawing& drawing,
                                        const Scope& scope, bool nested,
                                        zendral_model::Handle handle);

// The text two alike objects share: the kind's JSON form, moved so that its
// first grip lies on the origin and rounded to six decimals. None for a kind
// without grips, with a first grip that is not finite, or whose form cannot
// be written.
std::optional<std::string> shape_key(const zendral_model::EntityKind& kind);

// Rounds every floating-point number of the value to six decimals (halves
// away from zero; −0 becomes 0, a non-finite result null), down to 64 levels
// below `depth`.
void round(nlohmann::json& value, int depth);

// Echoes the result's `message`, line by line (its templates in the
// interface's language); nothing when it has none.
void echo_lines(Session& session, const nlohmann::json& result);

// The shared runner: the block totals, one block (`block`), or the objects
// like one (`object`), in the scope of the arguments; `highlight` selects the
// handles of the result. Parameter errors name `cmd`.
EngineResult<nlohmann::json> run(Session& session, const nlohmann::json& args, std::string_view cmd,
                                 bool all_by_default);

// count {block?, object?, space?, handles?, nested?, highlight?}: current space by default.
EngineResult<JsonValue> run_count(Session& session, const nlohmann::json& args);
// countlist {space?, nested?}: all spaces by default.
EngineResult<JsonValue> run_countlist(Session& session, const nlohmann::json& args);
// counttable {at, space?, handles?, nested?} → {handle, message, rows}: the
// block totals as a table entity in the current space, one undo step.
EngineResult<JsonValue> run_counttable(Session& session, const nlohmann::json& args);

// The typed COUNT: Enter or List for the totals of the current space, Spaces
// for all spaces, one picked object for its block or its look-alikes (then
// selected), several for the totals among them.
class CountM final : public Interactive {
  public:
    std::string name() const override { return "COUNT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

// The typed COUNTTABLE: the insertion point of the table of the current space's counts.
class CountTableM final : public Interactive {
  public:
    std::string name() const override { return "COUNTTABLE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_count(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_counttable(const Session& session);

} // namespace zendral_engine::cmd::inquiry::count
