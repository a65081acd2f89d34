// ARRAYRECT: objects copied in a grid of columns and rows, optionally on
// several levels and with an elevation added per row, as one associative
// array or as plain copies. The typed machine and the JSON runner both build
// one rectangular `ArrayParams` and hand it to the shared creation
// (core.hpp). At the machine's option prompt the grips of the array are
// shown: a grip picked and then a point given changes a count, a spacing or
// the base point (rect_grips below).
//
//   run_arrayrect(s, {{"handles", {"1A"}}, {"cols", 5}, {"rows", 2}, {"colSpacing", 10}});
//   // {"associative": true, "created": 9, "handle": "2F"}
//
//   arrayrect   Select objects: (pick)   Select objects:
//   Type = Rectangular  Associative = Yes
//   Select grip to edit array or [ASsociative/Base point/COUnt/...] <eXit>: cou
//   Enter the number of columns <4>: 6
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
#include "zendral_model/array.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::array {

// ---------------------------------------------------------------- grips

// The grips of a rectangular array being set up, in the order a pick
// prefers them when two stand on the same point.
enum class RectGrip {
    ColumnCount, // the last item of row 0
    RowCount,    // the last item of column 0
    BothCounts,  // the far corner item
    ColumnSpacing, // item (1, 0)
    RowSpacing,    // item (0, 1)
    Base,          // the base point, item (0, 0)
};

// What the grips are worked out from: the counts, the spacings and the base
// point of the grid (its columns run along +X, its rows along +Y).
struct RectLayout {
    std::uint64_t cols = 1;
    std::uint64_t rows = 1;
    double col_spacing = 0.0;
    double row_spacing = 0.0;
    zendral_geom::Vec2 base;
    friend bool operator==(const RectLayout&, const RectLayout&) = default;
};

struct RectGripAt {
    RectGrip grip;
    zendral_geom::Vec2 at;
    friend bool operator==(const RectGripAt&, const RectGripAt&) = default;
};

// The grips of the layout in RectGrip order; a grip that falls on a point an
// earlier one already holds (one column, say, puts the column-count grip on
// the base point) is left out, so each drawn grip is one grip.
std::vector<RectGripAt> rect_grips(const RectLayout& layout);

// The grip whose point lies within `tolerance` of `p` (the nearest; on equal
// distances the first in RectGrip order); none when no grip is that close.
std::optional<RectGrip> rect_grip_at(const RectLayout& layout, zendral_geom::Vec2 p,
                                     double tolerance);

// What the limit lets a count grow to: MAXARRAY over the other count times
// the levels times the objects (each at least 1), at least 1.
struct RectLimits {
    std::uint64_t levels = 1;
    std::uint64_t objects = 1;
    std::uint64_t maxarray = 100000;
};

// The layout with `grip` moved to `cursor`. A count grip sets its count from
// the cursor's offset from the base point along the count's axis: offset /
// spacing rounded, plus 1, at least 1, refused above the limit with the
// typed count's message; the corner sets both counts so. A spacing grip sets
// its spacing to that offset, which must be nonzero ("Requires a nonzero
// distance."). The base grip puts the base point at the cursor.
EngineResult<RectLayout> rect_grip_drag(const RectLayout& layout, RectGrip grip,
                                        zendral_geom::Vec2 cursor, const RectLimits& limits);

// ---------------------------------------------------------------- machine

// The typed ARRAYRECT. The ARRAY command's type choice makes one with the
// objects it selected (`objects` set, `selected` true) and calls `ready`
// itself instead of `begin`.
class RectM final : public Interactive {
  public:
    enum class At {
        Selecting,
        Options,
        Associative,
        BasePoint,
        CountColumns,
        CountRows,
        SpacingColumns,
        SpacingRows,
        UnitCell,
        Columns,
        ColumnSpacing,
        TotalColumns,
        Rows,
        RowSpacing,
        TotalRows,
        RowElevation,
        Levels,
        LevelSpacing,
        TotalLevels,
        Grip, // a grip picked at the option prompt, waiting for its point
    };

    std::optional<zendral_geom::Vec2> first_corner; // of the unit cell
    machines::SelectPhase select;
    bool selected = false; // until set every input goes to the selection phase
    std::vector<zendral_model::Handle> objects;
    std::uint64_t cols = 0;
    std::uint64_t rows = 0;
    std::uint64_t levels = 0;
    double col_spacing = 0.0;
    double row_spacing = 0.0;
    double level_spacing = 0.0;
    double row_elevation = 0.0;
    zendral_geom::Vec2 base;
    zendral_geom::Vec2 centroid;
    bool associative = false;
    At at = At::Selecting;
    RectGrip held = RectGrip::Base; // the grip being moved while `at` is Grip

    std::string name() const override { return "ARRAYRECT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // Takes a pick-first selection and goes on at once; otherwise starts
    // selecting.
    EngineResult<Step> begin(Session& session) override;
    // The copies the array would make and, at the option prompt, its grips;
    // while a grip is held, the array as the cursor would change it.
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // Once the objects are known: spacings from their size, base point at
    // their centre, 4 columns and 3 rows, the associative choice from the
    // drawing, and the "Type = Rectangular  Associative = ..." line.
    EngineResult<Step> ready(Session& session);
    // Checks the MAXARRAY limit and creates the array; on an error the
    // machine keeps its state.
    EngineResult<Step> finish(Session& session);

    // The parameters `finish` would create (source name "*").
    zendral_model::ArrayParams params() const;
    RectLayout layout() const;
    // The largest value a count may take with the others as they are.
    std::uint64_t max_cols(const Session& session) const;
    std::uint64_t max_rows(const Session& session) const;
    std::uint64_t max_levels(const Session& session) const;

  private:
    EngineResult<Step> options(Session& session, const Input& in);
    EngineResult<Step> grip_point(Session& session, const Input& in);
};

// {handles?, rows?, cols?, rowSpacing?, colSpacing?, levels?, levelSpacing?,
// rowElevation?, axisAngle?, base?, associative?} → what the shared creation
// returns.
EngineResult<JsonValue> run_arrayrect(Session& session, const nlohmann::json& args);

EngineResult<std::unique_ptr<Interactive>> start_arrayrect(const Session& session);

} // namespace zendral_engine::cmd::array
