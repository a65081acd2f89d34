// QDIM: a whole series of dimensions from a set of selected objects in one
// step. The planner collects the points and circles the objects offer, sorts,
// merges and spaces the points and builds the dimensions of one of six
// layouts; the runner adds them (associated with the geometry under their
// points) and the typed machine previews them while the cursor moves.
//
//   run(s, {{"handles", {"1A2", "1A3"}}, {"at", {5, 8}}, {"mode", "baseline"}});
//   // {"handles": ["1A7", "1A8"]}: one row per measured point, nearest first
//
//   qdim   Select geometry to dimension: (select, Enter)
//   Specify dimension line position or [Continuous/Staggered/Baseline/Ordinate/
//   Radius/Diameter/datumPoint/Edit/seTtings] <Continuous>: 5,8
//   2 dimension(s) created.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::annotate::qdim {

// The most objects one JSON run takes.
inline constexpr std::size_t kMaxObjects = 100000;
// Collected points beyond this fail the run (twice the distinct limit, so that
// shared end points still fit).
inline constexpr std::size_t kMaxCollected = 200000;
// The most distinct points, and the most circles, one plan uses.
inline constexpr std::size_t kMaxDistinct = 100000;
inline constexpr std::size_t kMaxCircles = 100000;
// Of an "add" or "remove" list only this many points are read.
inline constexpr std::size_t kMaxEditPoints = 100000;
// The preview stays interactive: no preview beyond these.
inline constexpr std::size_t kMaxPreviewObjects = 1000;
inline constexpr std::size_t kMaxPreviewPoints = 2000;

// The layout of one run, in the order of the prompt's keywords.
struct Mode {
    enum Value : std::uint8_t { Continuous, Staggered, Baseline, Ordinate, Radius, Diameter };

    Value value = Continuous;

    constexpr Mode() = default;
    constexpr Mode(Value v) : value(v) {}

    // The full word or its first letter, trimmed, ASCII letters in any case
    // (" B " is Baseline); none for anything else, the empty text included.
    static std::optional<Mode> parse(std::string_view text);
    // The prompt keyword: "Continuous" ... "Diameter".
    std::string_view keyword() const;
    // The argument word: "continuous" ... "diameter".
    std::string_view word() const;

    friend bool operator==(Mode, Mode) = default;
};

// Which way the linear dimensions (and ordinate leaders) run: fixed by the
// caller, or open and decided from the position.
enum class Orientation { Open, Horizontal, Vertical };

struct Circle {
    zendral_geom::Vec2 center;
    double radius = 0.0;
    friend bool operator==(const Circle&, const Circle&) = default;
};

// The dimension points and the circles (full circles and arc pieces) that a
// set of objects offers, in collection order.
struct Geometry {
    std::vector<zendral_geom::Vec2> points;
    std::vector<Circle> circles;
};

// The points and circles of the objects of the current drawing (model space,
// then each layout). Handles that name nothing are skipped; more than
// kMaxCollected points fail.
EngineResult<Geometry> geometry(const Session& session,
                                std::span<const zendral_model::Handle> handles);

// The index of the point nearest `p` within `tolerance` (the first of equal
// distances); none when no point lies that close.
std::optional<std::size_t> nearest(std::span<const zendral_geom::Vec2> points, zendral_geom::Vec2 p,
                                   double tolerance);

// The dimensions of one run, in the order they are to be added; not added,
// not associated. `at` is the (first) dimension line position; `datum` picks
// the base point (Baseline) or is the origin (Ordinate).
EngineResult<std::vector<zendral_model::EntityKind>>
plan(const Session& session, std::span<const zendral_geom::Vec2> points,
     std::span<const Circle> circles, zendral_geom::Vec2 at, Mode mode, Orientation orientation,
     std::optional<zendral_geom::Vec2> datum);

// {handles?, at, mode?, vertical?, datum?, add?, remove?, tolerance?} →
// {handles}: plans and adds the dimensions, all or nothing; the last one
// becomes the session's last dimension.
EngineResult<JsonValue> run(Session& session, const nlohmann::json& args);

// The typed QDIM: select, then pick the dimension line position, with the
// layout, datum and point edits as options on the way.
class QDimM final : public Interactive {
  public:
    enum class State { Position, Datum, EditRemove, EditAdd, Settings };

    std::optional<zendral_geom::Vec2> datum;
    machines::SelectPhase phase;
    std::vector<zendral_model::Handle> handles; // fixed when the phase ends
    std::vector<zendral_geom::Vec2> add_points;
    std::vector<zendral_geom::Vec2> remove_points;
    double tolerance = 1e-6;
    State state = State::Position;
    Mode mode;

    std::string name() const override { return "qdim"; }
    // Takes a pick-first selection as the objects and goes straight to the
    // position prompt.
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // The planned dimensions for a position at the cursor (none while
    // selecting, in the option prompts, or for too many objects or points).
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // The runner's arguments for a position at `at`.
    nlohmann::json params(zendral_geom::Vec2 at) const;
};

EngineResult<std::unique_ptr<Interactive>> start(const Session& session);

} // namespace zendral_engine::cmd::annotate::qdim
