// DIMBREAK: gaps in the lines of dimensions where other objects cross them,
// found automatically, placed by hand or removed, and the typed machine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_dimedit.hpp"
#include "cmd/annotate/annotate_dimedit_cmds.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/intersect.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_model/entity_ops.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_engine::cmd::annotate {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::DimBreak;
using zendral_model::Dimension;
using zendral_model::Handle;
using zendral_model::Prim;

namespace {

constexpr const char* kDimBreak = "dimbreak";
// The search compares every piece of every dimension line with every
// primitive: these bound the work and the marks one run can add.
constexpr std::size_t kMaxBreakCandidates = 20000;
constexpr std::size_t kMaxBreakPoints = 1000;
// Crossings closer than this count as one. Where a crossing object passes through the vertex
// shared by two pieces of a line, both pieces report the same spot, and only the first report is
// stored.
constexpr double kBreakSame = 1e-9;
// Parameter window along a dimension-line piece, widened for round-off.
constexpr double kBreakTMin = -1e-9;
// Both ends are fractions of the piece, so on a piece 100 units long the window reaches 1e-7 units
// past either end.
constexpr double kBreakTMax = 1.000000001;

// The crossing points found so far; false once the list is full.
struct BreakPoints {
    std::vector<Vec2> points;

    // The return value says whether the search may go on, not whether `q` was stored: a duplicate
    // or non-finite point is dropped and still gives true. The limit is tested first, so with 1000
    // points held even a duplicate gives false.
    bool add(Vec2 q) {
        if (points.size() >= kMaxBreakPoints) return false;
        // A NaN point would never test as near a stored one, so without this line every such point
        // would take up a place in the list.
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return true;
        for (Vec2 p : points)
            if (p.dist(q) < kBreakSame) return true;
        points.push_back(q);
        return true;
    }
};

// The crossings of the piece a–b with one primitive; false once full.
bool break_piece(BreakPoints& out, Vec2 a, Vec2 b, const Prim& prim) {
    if (const auto* seg = prim.get<Prim::Seg>()) {
        for (Vec2 q : zendral_geom::intersect::intersect_segments_ext(
                 zendral_geom::Segment::line(a, b), *seg, false))
            if (!out.add(q)) return false;
        return true;
    }
    // The hits are parametrised along a–b and the window keeps those on the piece. For the piece
    // (0,0)–(10,0) and a circle of radius 2 about (10,0), the hit at x = 8 has t = 0.8 and stays,
    // while the one at x = 12 has t = 1.2 and is dropped.
    if (const auto* circle = prim.get<Prim::Circle>()) {
        for (const auto& lp :
             zendral_geom::intersect::line_circle(zendral_geom::Line{a, b}, *circle))
            // A NaN parameter fails both tests.
            if (lp.t >= kBreakTMin && lp.t <= kBreakTMax && !out.add(lp.point)) return false;
        return true;
    }
    // Solves a + s·g = base + v·u with cross products. For the piece (0,0)–(10,0) and a ray from
    // (4,-3) with direction (0,1), c = 10, g = 4/10 = 0.4 and u = 30/10 = 3, which gives the point
    // (4,0).
    if (const auto* ray = prim.get<Prim::Ray>()) {
        const Vec2 s = b - a;
        const Vec2 v = ray->dir;
        const Vec2 D = ray->base - a;
        const double c = s.x * v.y - s.y * v.x;
        // The tolerance grows with both lengths, so it measures the angle and not the size. The
        // 1e-300 floor keeps it above zero: a piece or direction of zero length gives c = 0, which
        // then fails here and is never divided by. The negated test also turns away a NaN.
        if (!(std::fabs(c) >= std::max(s.len() * v.len(), 1e-300) * 1e-14)) return true; // parallel
        const double g = (D.x * v.y - D.y * v.x) / c;
        if (!(g >= kBreakTMin && g <= kBreakTMax)) return true;
        // Only a ray has a start, so only then must the parameter along `dir` be non-negative;
        // otherwise the line runs both ways. The small negative limit keeps a ray that starts
        // exactly on the piece.
        if (ray->is_ray && !((D.x * s.y - D.y * s.x) / c >= kBreakTMin)) return true;
        return out.add(a + s * g);
    }
    // Other kinds of primitive give no crossings; true, because the list is not full.
    return true;
}

// `crossings` over the primitives of many objects, leaving out those owned
// by `skip` (a dimension is not broken by itself).
std::vector<Vec2> break_crossings(const std::vector<std::vector<Vec2>>& polylines,
                                  const std::vector<Prim>& prims, const std::vector<Handle>* owners,
                                  Handle skip) {
    // Once the list is full the search ends and the points found so far are returned as a normal
    // result, so a very dense drawing gets the first 1000 crossings in the order of lines, pieces
    // and primitives.
    BreakPoints out;
    for (const std::vector<Vec2>& line : polylines) {
        // Written as `i + 1 < size` because `size() - 1` would wrap around for an empty line; a
        // line of one point has no piece either.
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            for (std::size_t k = 0; k < prims.size(); ++k) {
                // `owners` runs parallel to `prims`, one handle per primitive. A null `owners`
                // turns the skipping off.
                if (owners && (*owners)[k] == skip) continue;
                if (!break_piece(out, line[i], line[i + 1], prims[k])) return out.points;
            }
        }
    }
    return out.points;
}

// The default gap: 0.125 drawing units at DIMSCALE 1.
double default_break_size(const zendral_model::Drawing& d) {
    // A DIMSCALE of 2 gives a gap of 0.25. Zero, negative, NaN and values from 1e12 up fall back
    // to the plain 0.125.
    const double scale = d.header.f64("DIMSCALE", 1.0);
    return scale > 0.0 && scale < 1e12 ? 0.125 * scale : 0.125;
}

// Works in three passes: collect the primitives that may break a line, find the crossings of every
// dimension, then write the marks. Returns the sum of the counts that `edit_dims` reports.
EngineResult<std::size_t> auto_breaks(Session& session, const json& args,
                                      const std::vector<Handle>& dims, double size) {
    // Unset means that no list was given and the filter by kind below applies. Once set, it admits
    // only the handles it names.
    std::optional<std::unordered_set<Handle>> breakers;
    if (const json* objects = member(args, "objects"); objects && !objects->is_null()) {
        auto listed = targets(json{{"handles", *objects}}, {});
        if (!listed) return fail(listed.error());
        breakers.emplace(listed->begin(), listed->end());
    }
    const zendral_model::Drawing& d = *session.docs[session.current].drawing;
    const zendral_model::EntityStore* store = d.space(session.space());
    if (!store) return fail(bad(kDimBreak, "no current space"));

    // Every primitive of the candidates, each with the object it belongs to.
    std::vector<Prim> prims;
    // Must grow in step with `prims`, since `break_crossings` looks up the owner by the index of
    // the primitive.
    std::vector<Handle> owners;
    // Counts accepted objects, not primitives; objects turned away by the filters use up none of
    // the limit.
    std::size_t kept = 0;
    for (const zendral_model::EntityPtr& e : store->iter()) {
        if (kept >= kMaxBreakCandidates) break;
        if (breakers) {
            // A listed object is taken whatever its kind, so text or another dimension breaks a
            // line when it is named; the exclusion of those kinds holds only without a list.
            if (!breakers->contains(e->handle)) continue;
        } else if (e->kind.get<zendral_model::Text>() || e->kind.get<zendral_model::MText>() ||
                   e->kind.get<Dimension>()) {
            continue;
        }
        ++kept;
        for (const Prim& p : e->kind.prims()) {
            prims.push_back(p);
            owners.push_back(e->handle);
        }
    }

    // All crossings are found on the drawing as it stands, before any change.
    std::vector<std::pair<Handle, std::vector<Vec2>>> found;
    for (Handle h : dims) {
        const zendral_model::EntityPtr* e = d.entity(h);
        const Dimension* dim = e ? (*e)->kind.get<Dimension>() : nullptr;
        if (!dim) continue;
        // The layout is made from a copy without its break marks, so marks from an earlier run
        // have no effect on the lines searched. The stored dimension stays untouched in this pass.
        Dimension bare = *dim;
        bare.marks.breaks.clear();
        const zendral_render::dim::DimGeometry g = zendral_render::dim::dimension_in(d, bare);
        found.emplace_back(h, break_crossings(g.lines, prims, &owners, h));
    }

    std::size_t changed = 0;
    for (const auto& [h, points] : found) {
        auto done = edit_dims(session, {h}, [&, &pts = points](Dimension& dim) {
            // Only automatic marks are replaced, so repeated runs do not pile up and gaps placed
            // by hand survive. A dimension with 2 manual and 3 automatic marks and 4 crossings
            // ends with 6. With no crossings its old automatic marks still go.
            std::erase_if(dim.marks.breaks, [](const DimBreak& b) { return b.auto_; });
            for (Vec2 p : pts) dim.marks.breaks.push_back(DimBreak{{p.x, p.y, 0.0}, size, true});
            return true;
        });
        if (!done) return fail(done.error());
        changed += *done;
    }
    return changed;
}

} // namespace

// The form for callers without owners: the null list means that the empty handle passed as `skip`
// is never compared.
std::vector<Vec2> crossings(const std::vector<std::vector<Vec2>>& polylines,
                            const std::vector<Prim>& prims) {
    return break_crossings(polylines, prims, nullptr, Handle{});
}

// Shared by JSON callers and the typed machine, which builds the same arguments in
// `DimBreakM::run`. Without handles in `args` the session's selection is the fallback, and objects
// that are not dimensions are filtered out first.
EngineResult<JsonValue> run_dimbreak(Session& session, const json& args) {
    auto listed = targets(args, session.selection());
    if (!listed) return fail(listed.error());
    const std::vector<Handle> dims = dims_of(session, *listed);
    if (dims.empty()) return fail(bad(kDimBreak, "select dimensions"));

    std::string mode = "auto";
    if (auto m = str_param(args, "mode")) mode = zendral_base::utf8::ascii_lower(*m);
    if (!session.has_document()) return fail(EngineError::no_document());

    // Checked for every mode, although only auto uses it.
    auto given = size_param(kDimBreak, args, "size", false);
    if (!given) return fail(given.error());
    // `value_or` evaluates its argument even when a size was given, so the drawing is read either
    // way; the document check must stay ahead of this line.
    const double size = given->value_or(default_break_size(*session.docs[session.current].drawing));

    EngineResult<std::size_t> changed = std::size_t{0};
    if (mode == "remove") {
        // Removes manual and automatic marks alike. Returning false reports a dimension that had
        // none as unchanged.
        changed = edit_dims(session, dims, [](Dimension& d) {
            if (d.marks.breaks.empty()) return false;
            d.marks.breaks.clear();
            return true;
        });
    } else if (mode == "manual") {
        auto first = point_req(kDimBreak, args, "first");
        if (!first) return fail(first.error());
        auto second = point_req(kDimBreak, args, "second");
        if (!second) return fail(second.error());
        // The two points give both the width and the place of the gap: (2,0) and (5,0) make a gap
        // of 3 centred on (3.5,0). `size` plays no part here.
        const double gap = first->dist(*second);
        // Negated so that a NaN distance is refused along with equal points.
        if (!(gap > 1e-12)) return fail(bad(kDimBreak, "`first` and `second` must differ"));
        const Vec2 at = first->mid(*second);
        const DimBreak mark{{at.x, at.y, 0.0}, gap, false};
        // A manual gap belongs to one place, so only the first of the dimensions receives it.
        changed = edit_dims(session, {dims.front()}, [&](Dimension& d) {
            d.marks.breaks.push_back(mark);
            return true;
        });
    } else if (mode == "auto") {
        changed = auto_breaks(session, args, dims, size);
    } else {
        return fail(bad(kDimBreak, "unknown mode `" + mode + "` (auto, manual, remove)"));
    }
    if (!changed) return fail(changed.error());
    return JsonValue(json{{"changed", *changed}});
}

// --- The typed command ---

namespace {

constexpr Accept kBreakPick{.point = true, .select = true, .enter = true};
constexpr Accept kBreakPoint{.point = true, .enter = true};

// [x, y], a coordinate that is not finite written as null.
json break_point_json(Vec2 p) {
    const auto coord = [](double v) { return std::isfinite(v) ? json(v) : json(nullptr); };
    return json::array({coord(p.x), coord(p.y)});
}

} // namespace

// The tests follow the machine's states in the same order as `input`: a running selection, no
// dimension yet, manual points, then breaking objects. A new state has to be added to both.
Prompt DimBreakM::prompt(const Session&) {
    if (select_phase) return select_phase->prompt();
    if (dims.empty())
        return Prompt::make("Select dimension to add/remove break", kBreakPick).kw({"Multiple"});
    if (manual) {
        if (points.empty()) return Prompt::make("Specify first break point", kBreakPoint);
        Prompt p = Prompt::make("Specify second break point", kBreakPoint);
        p.base = points.front();
        return p;
    }
    Prompt p = Prompt::make("Select object to break dimension", kBreakPick);
    // After the first breaking object is picked, the keywords and the Auto default are no longer
    // offered; Enter then runs with the picked objects.
    if (!objects.empty()) return p;
    // A manual break goes to one dimension, so it is offered only for one.
    return std::move(p)
        .kw(dims.size() == 1 ? std::vector<std::string>{"Auto", "Manual", "Remove"}
                             : std::vector<std::string>{"Auto", "Remove"})
        .with_default("Auto");
}

EngineResult<Step> DimBreakM::run(const std::vector<Handle>& handles, Session& session, json args) {
    // Indexing a JSON array or number by a string key throws, so the handles are added only to an
    // object.
    if (args.is_object()) args["handles"] = handles_json(handles);
    auto result = run_dimbreak(session, args);
    if (!result) return fail(result.error());
    finish_changed(session, result->get());
    return Step::Done;
}

// Cancel is handled before any state. After that each state consumes the input itself and returns,
// so a keyword such as Auto has no effect until a dimension is chosen.
EngineResult<Step> DimBreakM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    const auto* keyword = std::get_if<Input::Keyword>(&in.v);
    const auto* selection = std::get_if<Input::Selection>(&in.v);

    if (select_phase) {
        auto chosen = machines::feed_phase(select_phase, session, in);
        if (!chosen) return Step::Continue;
        // An empty selection, or one without dimensions, ends the command with nothing changed.
        if (chosen->empty()) return Step::Done;
        dims = dims_of(session, *chosen);
        return dims.empty() ? Step::Done : Step::Continue;
    }

    if (dims.empty()) {
        if (keyword && keyword->text == "Multiple") {
            select_phase = machines::SelectPhase{};
            return Step::Continue;
        }
        if (selection) {
            // One pick may hold several objects: the first dimension only.
            const std::vector<Handle> found = dims_of(session, selection->handles);
            if (!found.empty()) {
                dims = {found.front()};
            } else if (!selection->handles.empty()) {
                // Shown only when something was picked; an empty pick just asks again.
                session.echo(UserText("Object selected is not a dimension."));
            }
            return Step::Continue;
        }
        return enter ? Step::Cancelled : Step::Continue;
    }

    if (manual) {
        if (const auto* p = std::get_if<Input::Point>(&in.v)) {
            if (points.empty()) {
                points.push_back(p->p);
                return Step::Continue;
            }
            return run(dims, session,
                       json{{"mode", "manual"},
                            {"first", break_point_json(points.front())},
                            {"second", break_point_json(p->p)}});
        }
        return enter ? Step::Cancelled : Step::Continue;
    }

    if (keyword) {
        if (keyword->text == "Auto") return run(dims, session, json{{"mode", "auto"}});
        if (keyword->text == "Remove") return run(dims, session, json{{"mode", "remove"}});
        if (keyword->text == "Manual") manual = true;
        return Step::Continue;
    }
    if (selection) {
        // The dimensions being broken are left out of the breaking objects, and an object picked
        // twice is listed once.
        for (Handle h : selection->handles) {
            if (std::find(dims.begin(), dims.end(), h) != dims.end()) continue;
            if (std::find(objects.begin(), objects.end(), h) != objects.end()) continue;
            objects.push_back(h);
        }
        return Step::Continue;
    }
    if (enter) {
        // Without picked objects the `objects` key is left out altogether, which makes
        // `auto_breaks` consider the whole current space instead of a list.
        json args{{"mode", "auto"}};
        if (!objects.empty()) args["objects"] = handles_json(objects);
        return run(dims, session, std::move(args));
    }
    return Step::Continue;
}

EngineResult<std::unique_ptr<Interactive>> start_dimbreak(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<DimBreakM>());
}

} // namespace zendral_engine::cmd::annotate
