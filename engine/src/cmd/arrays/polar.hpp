// ARRAYPOLAR: objects copied around a centre point, a number of items spread
// over a fill angle, optionally on several concentric rings and several
// levels, each copy turned with its angle or not. The typed machine and the
// JSON runner both build one polar `ArrayParams` and hand it to the shared
// creation (core.hpp), which makes one associative array or plain copies.
// At the machine's option prompt the array's grips are shown: a grip picked
// and then a point given changes the item count, the fill angle, the ring
// count or the base point (PolarM::grips and PolarM::moved).
//
//   run_arraypolar(s, {{"handles", {"1A"}}, {"center", {0, 0}}, {"count", 8}});
//   // {"associative": true, "created": 7, "handle": "2F"}
//
//   arraypolar   Select objects: (pick)   Select objects:
//   Type = Polar  Associative = Yes
//   Specify center point of array or [Base point/Axis of rotation]: 0,0
//   Select grip to edit array or [ASsociative/Base point/Items/...] <eXit>: i
//   Enter number of items in array <6>: 8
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
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::array {

// ---------------------------------------------------------------- grips

// The grips of a polar array being set up, in the order a pick prefers them
// when two stand on the same point.
enum class PolarGrip {
    Items,     // the last item of the first ring
    FillAngle, // on the first ring, halfway through the fill angle
    Rows,      // the first item of the last ring
    Base,      // the base point, where the objects stand
};

struct PolarGripAt {
    PolarGrip grip;
    zendral_geom::Vec2 at;
    friend bool operator==(const PolarGripAt&, const PolarGripAt&) = default;
};

// The typed ARRAYPOLAR. The ARRAY command's type choice makes one with the
// objects it selected (`objects` set, `selected` true) and calls `ready`
// itself instead of `begin`.
class PolarM final : public Interactive {
  public:
    // Where the dialogue stands.
    enum class At {
        Selecting,
        Center,
        BaseFromCenter,
        Options,
        Associative,
        BaseFromOptions,
        Items,
        AngleBetween,
        FillAngle,
        RotateItems,
        Rows,
        RowSpacing,
        TotalRows,
        RowElevation,
        Levels,
        LevelSpacing,
        TotalLevels,
        Grip, // a grip picked at the option prompt, waiting for its point
    };

    std::optional<zendral_geom::Vec2> base; // none: the default of base_point
    machines::SelectPhase select;
    bool selected = false; // until set every input goes to the selection phase
    std::vector<zendral_model::Handle> objects;
    zendral_geom::Vec2 center{0.0, 0.0};
    std::uint64_t items = 6;
    double fill = 360.0; // degrees, positive counter-clockwise
    std::uint64_t rows = 1;
    double row_spacing = 1.0;
    double row_elevation = 0.0;
    std::uint64_t levels = 1;
    double level_spacing = 1.0;
    bool associative = true;
    bool rotate = true;
    At at = At::Center;
    PolarGrip held = PolarGrip::Base; // the grip being moved while `at` is Grip

    std::string name() const override { return "ARRAYPOLAR"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // Takes a pick-first selection and goes to the centre prompt; otherwise
    // starts selecting.
    EngineResult<Step> begin(Session& session) override;
    // The copies the array would make, with the cursor as the centre while
    // the centre is still being asked for; at the option prompt the grips
    // too, and while a grip is held the array as the cursor would change it.
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // Once the objects are known: the centre prompt next, the associative
    // choice from the drawing, ring and level spacings from the objects'
    // size, and the "Type = Polar  Associative = ..." line.
    void ready(Session& session);
    // Checks the MAXARRAY limit and creates the array; on an error the
    // machine keeps its state.
    EngineResult<Step> finish(Session& session);
    // The explicit base point, else the centre of the first object's box,
    // else `center`.
    zendral_geom::Vec2 base_point(const Session& session, zendral_geom::Vec2 center) const;
    // The grips in PolarGrip order, in drawing coordinates; a grip on the
    // point of an earlier one (one ring puts the ring grip on the base point)
    // is left out, so each drawn grip is one grip.
    std::vector<PolarGripAt> grips(const Session& session) const;
    // The machine with `grip` moved to `p`. Items: the count that reaches
    // the point's turn about the centre (from the ray through the base point,
    // in the fill's sense) at the angle between, which is kept (the fill
    // follows). Fill angle: twice that turn, so the grip stays under the
    // point. Rows: the rings that reach the point's distance from the centre
    // at the ring spacing. Base: the base point at `p`. Counts above what
    // MAXARRAY allows and fills beyond a full turn are refused with the
    // messages of the typed values.
    EngineResult<PolarM> moved(const Session& session, PolarGrip grip,
                               zendral_geom::Vec2 p) const;
    // A picked point's distance from `from`, or a typed distance; Enter keeps
    // `current`; none for any other input.
    static EngineResult<std::optional<double>> distance(const Session& session, const Input& in,
                                                        zendral_geom::Vec2 from, double current);
};

// {handles?, center, count?, angle?, rotate?, rows?, rowSpacing?,
// rowElevation?, levels?, levelSpacing?, base?, associative?} → what the
// shared creation returns.
EngineResult<JsonValue> run_arraypolar(Session& session, const nlohmann::json& args);

EngineResult<std::unique_ptr<Interactive>> start_arraypolar(const Session& session);

} // namespace zendral_engine::cmd::array
