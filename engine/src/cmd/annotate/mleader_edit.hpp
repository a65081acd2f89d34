// Editing multileaders after they are drawn: adding and removing leaders,
// aligning several contents on a line and collecting block contents under
// one multileader. These are the small routines all of those share.
//
//   nearest_leader(ml, {4, 1});   // the leader whose path passes nearest
//   segment_dir(ml);              // unit direction of the first leader's
//                                 // last segment, into the landing
//   kw_is(" re ", "Remove leaders");   // true: a beginning of the word
//
// Leader editing by JSON and typed:
//
//   run_edit(s, {{"handle", "1A"}, {"points", {{0, 5}}}});          // {"added": 1}
//   run_edit(s, {{"handle", "1A"}, {"mode", "remove"}, {"index", 0}}); // {"removed": 1}
//
//   mleaderedit   Select a multileader: (pick)
//   Specify leader arrowhead location or [Remove leaders]: 0,5
//   Specify leader arrowhead location or [Remove leaders]: (Enter)
//   1 leader(s) added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity/leader.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::mleader_edit {

// The number of the leader whose path (its points, then the landing) passes
// nearest to `q`; a tie keeps the lower number. None when no leader has a
// path of two or more distinct-enough points.
std::optional<std::size_t> nearest_leader(const zendral_model::MLeader& ml, zendral_geom::Vec2 q);

// The unit direction from the last point of the first leader to the landing.
// None without a first leader point or when the two lie within 1e-12; the
// zero vector for lengths up to 1e-9.
std::optional<zendral_geom::Vec2> segment_dir(const zendral_model::MLeader& ml);

// A copy of the multileader with this handle in the current drawing (model
// space first, then the layouts); none for anything else.
std::optional<zendral_model::MLeader> get_mleader(const Session& session,
                                                  zendral_model::Handle handle);

// Whether typed text picks an option word: the trimmed text is not empty and
// begins the word, ASCII letter case ignored.
bool kw_is(std::string_view typed, std::string_view word);

// --- Adding and removing leaders ---

// The most points one run of the leader editing commands takes.
inline constexpr std::size_t kMaxEditPoints = 10000;

// Appends one leader per arrowhead, each the single point (x, y, 0) running
// straight to the existing landing. Fails, changing nothing, when the handle
// names no multileader of the current drawing or its layer is locked.
EngineResult<void> add_leaders(Session& session, zendral_model::Handle handle,
                               std::span<const zendral_geom::Vec2> arrowheads);

// Removes the leaders with these numbers (counted before anything is
// removed; repeats count once). Fails, changing nothing, as add_leaders does
// and for a number at or past the leader count.
EngineResult<void> remove_leaders(Session& session, zendral_model::Handle handle,
                                  std::span<const std::size_t> numbers);

// {handle, mode?: add|remove, points?, index?} → {"added": n} or
// {"removed": n}. With remove, points pick the leaders nearest to them.
EngineResult<JsonValue> run_edit(Session& session, const nlohmann::json& args);

// A copy of the arguments (an empty object when they are none) with "mode"
// set to `mode`, replacing any given.
nlohmann::json with_mode(const nlohmann::json& args, std::string_view mode);

// run_edit with the mode fixed to "add" or to "remove".
EngineResult<JsonValue> run_edit_add(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_edit_remove(Session& session, const nlohmann::json& args);

// The typed leader editing: one multileader is picked, then every point adds
// a leader there (or removes the leader nearest to it) at once, until Enter
// echoes the count. A switchable machine changes mode by keyword.
class EditM final : public Interactive {
  public:
    EditM(bool remove_mode, bool fixed_mode);

    std::optional<zendral_model::Handle> handle; // the multileader, once chosen
    machines::SelectPhase pick;                  // single-object selection
    std::uint64_t count = 0;                     // leaders added or removed so far
    bool remove = false;                         // points remove leaders
    bool fixed = false;                          // no keyword switches the mode

    std::string name() const override { return "MLEADEREDIT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

  private:
    EngineResult<Step> choose(Session& session, const Input& input);
    EngineResult<Step> remove_at(Session& session, zendral_geom::Vec2 p);
};

// The starters of "mleaderedit" (add, switchable), "mleaderedit.add" and
// "mleaderedit.remove" (both fixed).
EngineResult<std::unique_ptr<Interactive>> start_edit(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_edit_add(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_edit_remove(const Session& session);

} // namespace zendral_engine::cmd::mleader_edit
