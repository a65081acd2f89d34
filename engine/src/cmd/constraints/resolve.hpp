// Keeping constraints true across ordinary editing: the session runs
// `after_command` after every command, between the groups and the
// associativity upkeep. It first infers exact relations for the objects the
// command drew or changed (when the drawing's inference setting is on), then
// drops the constraints whose objects are gone and, when some constraint no
// longer holds, solves the system again with the edited objects held, so the
// user's edit wins and the rest follows. Everything happens on copies that
// replace the document's drawing whole, before the command's undo step.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zendral_engine/fwd.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::constraints {

using DrawingPtr = std::shared_ptr<const zendral_model::Drawing>;

// Inference looks only at commands that drew or changed this many objects.
inline constexpr std::size_t kMaxInferObjects = 50;
// Neighbours collected for them, before the nearest parallel line.
inline constexpr std::size_t kMaxNeighbours = 150;
// Entities examined when looking for neighbours.
inline constexpr std::size_t kMaxNeighbourScan = 50'000;
// Characteristic points taken from one new object.
inline constexpr std::size_t kMaxPointsPerObject = 1000;
// Inferred constraints offered for adding.
inline constexpr std::size_t kMaxInferred = 200;

// `before`: the drawing the current document held when the command started
// (none without a document then); `run`: false for a command whose upkeep
// must not run (not undoable, or its runner failed). A message when the
// constraints could follow the edit only by shrinking a constrained object to
// nothing: the edit is then refused whole, and the document's drawing is left
// for the session to put back.
std::optional<std::string> after_command(Session& session, const DrawingPtr* before, bool run);

// Step one alone: the constraints inferred and added for the objects that
// changed between `before` and the current drawing. Echoes nothing.
void infer_after(Session& session, const zendral_model::Drawing& before);

} // namespace zendral_engine::cmd::constraints
