// What every array command shares: making an array from objects and its
// parameters (associative, or plain copies), the placements of the copies,
// the capped preview, the nesting check, the explosion of an associative
// array, and the readers of the typed answers the array machines take.
//
//   zendral_model::ArrayParams p{.source = "*", .kind = zendral_model::RectArray{4, 3, 10, 5}};
//   auto made = array::create(session, handles, p, /*associative=*/true, {0, 0});
//   // {"associative": true, "created": 11 × handles, "handle": "2A0"}
//   auto n = array::count(input, 4, session.settings.maxarray);
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/array.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/store.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::units {
struct AngleSettings;
}

namespace zendral_engine::cmd::array {

// The most source objects a preview copies, and the most geometries it
// yields, however many items the array has.
inline constexpr std::size_t kPreviewCap = 2000;

// Nesting depths are capped here; the value also marks a block whose depth
// is being worked out, so a block that refers to itself counts as too deep.
inline constexpr std::uint64_t kNestCap = 17;
// The depth from which `create` refuses to make an associative array.
inline constexpr std::uint64_t kNestRefused = 15;

// The nesting memo: an upper-cased block name (ASCII letters folded) to its
// depth. Made empty for each check.
using NestMemo = std::map<std::string, std::uint64_t>;

// Whether a new array is associative unless the command is told: the
// drawing's ARRAYASSOCIATIVITY, where 0 means plain copies and a missing
// value or any other integer means associative.
bool associative_default(const zendral_model::Drawing& drawing);

// A new handle of the drawing (`Drawing::take_handle`: the counter's, or one
// of the free ranges once the counter is at its top); the largest value
// only when every other handle is held.
zendral_model::Handle take_handle(zendral_model::Drawing& drawing);

// a × b, the largest 64-bit value when the product overflows: the counts of
// the array commands multiply items by objects without wrapping.
std::uint64_t saturating_times(std::uint64_t a, std::uint64_t b);

// The product of the kind's two counts and the levels, saturating at the
// largest 64-bit value: how many items the parameters stand for.
std::uint64_t total_items(const zendral_model::ArrayParams& params);

// Makes the array of `handles` that `params` describe, `base` being the
// point of the objects that becomes each item's origin; the source name of
// `params` is a placeholder and is replaced. Associative: the objects (those
// not on locked layers) move into an anonymous source block, an anonymous
// array block holds one reference per item, and one reference to it is
// added to the current space: {"associative": true, "created": (items − 1)
// × objects, "handle": "…"}. Plain: level 0's items other than the objects'
// own are copied: {"created": copies made} (more than one level is echoed as
// not possible). A failure leaves the drawing as it was. MAXARRAY is the
// caller's to check.
EngineResult<JsonValue> create(Session& session, std::span<const zendral_model::Handle> handles,
                               zendral_model::ArrayParams params, bool associative,
                               zendral_geom::Vec2 base);

// The associative branch of `create`.
EngineResult<JsonValue> make_assoc(Session& session,
                                   std::span<const zendral_model::Handle> handles,
                                   zendral_model::ArrayParams params, zendral_geom::Vec2 base);

// The placements that copy the objects to each item of level 0 other than
// (0, 0): a turn by the item's rotation about `base`, then a move by the
// item's offset. Elevations are not used.
std::vector<zendral_geom::Mat3> item_mats(std::span<const zendral_model::ArrayItem> items,
                                          zendral_geom::Vec2 base);

// Geometry to draw while an array is being set up: the first kPreviewCap
// objects found, copied by each placement in turn, at most kPreviewCap
// geometries in all. Empty without a drawing.
std::vector<zendral_model::EntityKind> preview_copies(const Session& session,
                                                      std::span<const zendral_model::Handle> handles,
                                                      std::span<const zendral_geom::Mat3> mats);

// An entity of a block as `reference` places it with the placement `m`: the
// same handle, the geometry transformed, and layer "0", ByBlock colour,
// linetype ("ByBlock" in any letter case) and lineweight taken from the
// reference.
zendral_model::Entity placed(const zendral_model::Entity& entity,
                             const zendral_model::Entity& reference, const zendral_geom::Mat3& m);

// How deeply the entities nest block references (a reference to a block of
// plain entities has depth 1), capped at kNestCap; `depth` is the level the
// entities stand at (0 for the objects themselves).
std::uint64_t nesting(const zendral_model::Drawing& drawing,
                      std::span<const zendral_model::Entity> entities, NestMemo& memo,
                      std::uint64_t depth);
// As above for the entities of a store (a block's contents).
std::uint64_t nesting(const zendral_model::Drawing& drawing,
                      const zendral_model::EntityStore& entities, NestMemo& memo,
                      std::uint64_t depth);

// The entities a reference to an associative array explodes into: every item
// of the source block expanded into the source objects, a replaced item (or
// any other entity of the array block) kept as the placed entity. Layer "0"
// and ByBlock values of an item take the reference's, those of the source
// objects the item's. None when the entity is not a reference to a usable
// associative array.
std::optional<std::vector<zendral_model::Entity>>
explode_array(const zendral_model::Drawing& drawing, const zendral_model::Entity& entity);

// ---------------------------------------------------------------- answers
//
// Each reader gives none for an input it does not take: the machine then
// stays at its step and prompts again without a message.

// A typed count: a whole number from 1 to `maximum` (" 7 " and "7.0" read
// as 7); Enter keeps `current` whatever its size. Other text fails with
// "Requires an integer between 1 and {maximum} (MAXARRAY limits the size of
// the array).".
EngineResult<std::optional<std::uint64_t>> count(const Input& input, std::uint64_t current,
                                                 std::uint64_t maximum);

// A typed angle in the drawing's angle units, given back in degrees; Enter
// keeps `current` (degrees). Text that is no angle fails with "Requires a
// valid angle in degrees.".
EngineResult<std::optional<double>> angle(const Input& input,
                                          const units::AngleSettings& settings, double current);

enum class YesNo { Yes, No, Invalid };

// A keyword or text starting with "y" or "n" (any case, after trimming);
// Enter keeps `current`; anything else is invalid.
YesNo yes_no(const Input& input, bool current);

// The text as a plain message, shown as it stands.
EngineError other(std::string text);
EngineError other(UserText said);

// The refusal of an array of more objects than MAXARRAY allows: "The array
// would create 120000 objects; the limit is 100000 (MAXARRAY). ...".
EngineError too_many_objects(std::uint64_t made, std::uint64_t limit);
// The refusal of a count above `most`, the largest MAXARRAY leaves.
EngineError count_refused(std::uint64_t most);
// The message at an array's option prompt for a point that is on no grip.
EngineError pick_a_grip();

} // namespace zendral_engine::cmd::array
