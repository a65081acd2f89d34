// STRETCH: the parts of objects inside crossing windows or polygons move by a
// displacement while the parts outside stay; objects picked one by one or
// crossed by a fence move whole.
//
// `stretch_entity` is the rule for one object: lines and lightweight
// polylines move the end points and vertices that lie in the areas, 2D solids
// and traces their corners, dimensions their definition points, arcs move
// whole when their centre is in, and every other kind moves whole when its
// first grip is in. `run_stretch` (JSON) and `StretchM` (typed) apply it.
//
//   run_stretch(s, {{"window", {{8, -1}, {12, 1}}}, {"delta", {5, 0}}});
//   // the line (0, 0)-(10, 0) becomes (0, 0)-(15, 0); {"stretched": 1}
//
//   stretch         Select objects: 12,1
//   Specify opposite corner: 8,-1          (right to left: crossing)
//   Select objects: <Enter>
//   Specify base point or [Displacement] <Displacement>: 0,0
//   Specify second point or <use first point as displacement>: 5,0
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/select/select_mode.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::modify {

// The most points a JSON fence or polygon may hold.
inline constexpr std::size_t kMaxStretchPoints = 10000;

// One crossing area: a window (borders included) or a polygon (even-odd
// rule; fewer than 3 points contain nothing).
struct StretchArea {
    struct Window {
        zendral_geom::Vec2 min;
        zendral_geom::Vec2 max;
        friend bool operator==(const Window&, const Window&) = default;
    };
    struct Polygon {
        std::vector<zendral_geom::Vec2> points;
        friend bool operator==(const Polygon&, const Polygon&) = default;
    };

    std::variant<Window, Polygon> v;

    // The window spanned by two opposite corners.
    static StretchArea window(zendral_geom::Vec2 a, zendral_geom::Vec2 b);
    static StretchArea polygon(std::vector<zendral_geom::Vec2> points);

    // A point with a NaN coordinate is inside nothing.
    bool contains(zendral_geom::Vec2 p) const;

    friend bool operator==(const StretchArea&, const StretchArea&) = default;
};

// Whether the point lies in at least one of the areas.
bool in_areas(std::span<const StretchArea> areas, zendral_geom::Vec2 p);

// Moves the points of `kind` that lie in the areas by `delta` (x and y only).
// A dimension loses its block name whatever moved. No layer checks, no errors.
void stretch_entity(zendral_model::EntityKind& kind, std::span<const StretchArea> areas,
                    zendral_geom::Vec2 delta);

// `stretch_entity` with the areas and the displacement where the entity is
// drawn: the points of a tilted plane that are seen inside move within the
// plane so that they are seen moved by `delta`. A plane seen edge on stays.
void stretch_drawn(zendral_model::Entity& e, std::span<const StretchArea> areas,
                   zendral_geom::Vec2 delta);

// {window: [[x,y],[x,y]] | polygon: [[x,y],...] | fence: [[x,y],...],
//  delta | from, to} → {stretched}: the objects changed. Objects on locked
// layers are left out. A run that fails changes nothing.
EngineResult<JsonValue> run_stretch(Session& session, const nlohmann::json& args);

// The typed STRETCH.
class StretchM final : public Interactive {
  public:
    enum class Phase { Selecting, BasePoint, Displacement, SecondPoint };

    // The first corner of a window being spanned at "Select objects".
    std::optional<zendral_geom::Vec2> first_corner;
    std::optional<zendral_geom::Vec2> base;
    // Selected objects in the order they came, without repeats.
    std::vector<zendral_model::Handle> selected;
    // Those of them that move whole: picked, given as handles or fenced.
    std::unordered_set<zendral_model::Handle> whole;
    // The windows and polygons the objects were selected with.
    std::vector<StretchArea> areas;
    // A selection mode in progress (window, crossing, fence, polygons, box).
    std::optional<select::SelectMode> mode;
    bool remove = false;
    Phase phase = Phase::Selecting;

    std::string name() const override { return "STRETCH"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // Clears the selection and says how to select.
    EngineResult<Step> begin(Session& session) override;
    // The selected objects (the first kMaxPreviewTargets) stretched towards
    // the cursor, or the fence, polygon or window being given.
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // Adds the handles to the selection, or takes them out in Remove mode;
    // echoes the count and makes them the drawing's selection.
    void add(Session& session, const std::vector<zendral_model::Handle>& handles, bool moves_whole);
    // Ends the selection mode in progress and adds what it selected.
    void finish_mode(Session& session, const select::SelectMode& done);
    // Moves the whole objects, stretches the others, clears the selection.
    // All or nothing: when one object fails the drawing stays as it was.
    EngineResult<void> apply(Session& session, zendral_geom::Vec2 delta);

  private:
    EngineResult<Step> select(Session& session, Input in);
    void select_word(Session& session, const std::string& word);
    std::optional<zendral_geom::Vec2> corner(const Session& session) const;
    void set_corner(Session& session, std::optional<zendral_geom::Vec2> corner);

    std::unordered_set<zendral_model::Handle> in_selection_;
};

EngineResult<std::unique_ptr<Interactive>> start_stretch(const Session& session);

} // namespace zendral_engine::cmd::modify
