// ARRAYPATH: objects copied at equal distances along a path curve (line, arc,
// circle, polyline, ellipse or spline), each copy turned with the path's
// direction or not. The copies are ordinary objects; a path array is never
// associative. The objects stay where they are and count as the first item;
// the path's start point is the array's base point.
//
//   arraypath(s, {a}, line_0_0_to_100_0, std::nullopt, std::nullopt, true);
//   // 5 copies of a, moved by 20, 40, 60, 80 and 100 along the line
//   run_arraypath(s, {{"handles", {"1A"}}, {"path", "2B"}, {"spacing", 30}});
//   // {"handles": ["3C", "3D", "3E"]}
//
//   arraypath   Select objects: (pick)   Select objects:
//   Select path curve: (pick the path)
//   Enter number of items along path <6>: 7
//   Type = Path  Associative = No (7 items)
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::modify {
struct Stayed;
}

namespace zendral_engine::cmd::array {

// Copies `objects` (the path itself left out) along `path`. A positive finite
// `spacing` places items that far apart up to the path's end; otherwise
// `count` items (6 when neither is given, 0 counting as 1) share the length,
// both ends taken on an open path, the start not repeated on a closed one.
// `align` turns each copy by the change of the path's direction since its
// start. Gives the new copies' handles in creation order; the records kept
// as read that cannot follow a placement are not copied and go to `stayed`
// when given.
EngineResult<std::vector<zendral_model::Handle>>
arraypath(Session& session, const std::vector<zendral_model::Handle>& objects,
          zendral_model::Handle path, std::optional<std::uint64_t> count,
          std::optional<double> spacing, bool align,
          std::vector<modify::Stayed>* stayed = nullptr);

// {handles?, path, count? | spacing?, align?} → {"handles": [hex...]}.
EngineResult<JsonValue> run_arraypath(Session& session, const nlohmann::json& args);

// The typed ARRAYPATH: objects, then the path curve, then the item count.
class PathArrayM final : public Interactive {
  public:
    // A machine whose selection is done with `objects`, asking for the path
    // next (the ARRAY command's hand-over).
    static std::unique_ptr<PathArrayM> with_objects(std::vector<zendral_model::Handle> objects);

    std::optional<zendral_model::Handle> path; // absent until a curve is picked
    machines::SelectPhase select;
    std::vector<zendral_model::Handle> objects;

    std::string name() const override { return "ARRAYPATH"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // Takes a pick-first selection and asks for the path; otherwise starts
    // selecting.
    EngineResult<Step> begin(Session& session) override;
};

EngineResult<std::unique_ptr<Interactive>> start_arraypath(const Session& session);

} // namespace zendral_engine::cmd::array
