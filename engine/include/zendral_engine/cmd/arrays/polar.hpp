// ARRAYPOLAR: objects copied around a centre point, a number of items spread
// over a fill angle, optionally on several concentric rings and several
// levels, each copy turned with its angle or not. The typed machine and the
// JSON runner both build one polar `ArrayParams` and hand it to the shared
// creation (core.hpp), which makes one associative array or plain copies.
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
#include "zendral_engine/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/interactive.hpp"
#include "zendral_engine/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::array {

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

    std::string name() const override { return "ARRAYPOLAR"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // Takes a pick-first selection and goes to the centre prompt; otherwise
    // starts selecting.
    EngineResult<Step> begin(Session& session) override;
    // The copies the array would make, with the cursor as the centre while
    // the centre is still being asked for.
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
