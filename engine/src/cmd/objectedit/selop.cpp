/*
 * Reverses the direction of objects, flattens them to z = 0, or moves them between model and paper
 * space. Each operation is one shared function with two ways in: a runner that takes JSON
 * arguments and returns a count, and the SelOp machine, which gathers a selection, calls the same
 * function and echoes the count as a message. The shared functions pass over locked objects and
 * those they cannot handle, so the count may be lower than the number of handles given. The
 * prompted form clears the selection after a successful run, and a failed run asks for the objects
 * again.
 */
#include "cmd/objectedit/selop.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::objectedit {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Mat3;
using zendral_geom::PolyVertex;
using zendral_geom::Spline;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::EntityPtr;
using zendral_model::EntityStore;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::Vec3;
using zendral_model::Viewport;

namespace {

void selop_flat(Vec3& p) {
    p.z = 0.0;
}

// The alignment point is a second, optional position and has to come down with the insertion
// point, or the text would keep a height.
void selop_flat_text(zendral_model::Text& t) {
    selop_flat(t.insert);
    if (t.alignPt) selop_flat(*t.alignPt);
}

// A multiline attribute holds a nested text with its own insertion point besides the plain one, so
// both are flattened.
void selop_flat_attrib(zendral_model::Attrib& a) {
    selop_flat_text(a.text);
    if (a.multiline) selop_flat(a.multiline->mtext.insert);
}

// A plan direction of unit length, or nothing for a direction along z.
Vec3 selop_plan_dir(Vec3 dir) {
    // The length is measured in plan only, so the result is a unit vector again after z is
    // dropped: (3, 4, 12) has a plan length of 5 and becomes (0.6, 0.8, 0).
    const double len = std::hypot(dir.x, dir.y);
    if (!(len > 1e-9)) return {0.0, 0.0, 0.0};
    return {dir.x / len, dir.y / len, 0.0};
}

// The reversed geometry of the kinds that have a direction; none otherwise.
std::optional<EntityKind> selop_reversed(const EntityKind& kind) {
    if (const auto* l = kind.get<zendral_model::Line>()) {
        return EntityKind{zendral_model::Line{l->b, l->a}};
    }
    if (const auto* pl = kind.get<zendral_model::LwPolyline>())
        return EntityKind{curves::reverse_polyline(*pl)};
    if (const auto* p3 = kind.get<zendral_model::Polyline3d>()) {
        // Works on a copy, so that what the polyline holds besides its points, such as the closed
        // flag, is carried over.
        zendral_model::Polyline3d r = *p3;
        std::reverse(r.points.begin(), r.points.end());
        return EntityKind{std::move(r)};
    }
    if (const auto* sp = kind.get<Spline>()) {
        return EntityKind{zendral_model::Boxed<Spline>(sp->reversed())};
    }
    // Tells reverse to pass over the object without counting it or reporting an error.
    return std::nullopt;
}

std::string selop_space_word(const Space& space) {
    return space.is_model() ? "MODEL" : "PAPER";
}

EngineResult<std::vector<Handle>> selop_targets(const Session& session, const json& args) {
    const std::vector<Handle> selection = session.selection();
    return targets(args, selection);
}

} // namespace

// Returns how many objects were in fact turned round; unknown, locked and directionless ones are
// skipped. Each object is finished, its ties included, before the next is begun.
EngineResult<std::size_t> reverse(Session& session, std::span<const Handle> handles) {
    std::size_t count = 0;
    for (Handle h : handles) {
        if (curves::is_locked(session, h)) continue;
        auto e = curves::entity(session, h);
        if (!e) continue;
        std::optional<EntityKind> reversed = selop_reversed(e->kind);
        if (!reversed) continue;
        // The geometry has to be replaced first: the renumbering below is worked out from the
        // drawing as it now stands and from e, which was read before the change.
        if (auto set = set_kind(session, h, std::move(*reversed)); !set) return fail(set.error());
        // Every point stays where it was under a new number: what is tied to
        // the ends (a dimension) follows them there rather than swapping.
        auto state = session.state();
        if (!state) return fail(state.error());
        const assoc::Renumbering moved =
            assoc::renumbering_onto(*(*state)->drawing, h, e->kind, std::span<const Handle>(&h, 1));
        if (auto r = renumber(session, {&moved, 1}); !r) return fail(r.error());
        ++count;
    }
    return count;
}

// Changes the geometry in place, one branch for each kind. Most kinds only lose their heights, but
// a 3D polyline and a helix are replaced by another kind. A kind without a branch is left as it
// is, so a new kind with heights needs its own.
void flatten_kind(EntityKind& kind) {
    using namespace zendral_model;
    if (auto* l = kind.get<Line>()) {
        selop_flat(l->a);
        selop_flat(l->b);
    } else if (auto* p = kind.get<Point>()) {
        selop_flat(p->p);
    } else if (auto* c = kind.get<Circle>()) {
        selop_flat(c->center);
    } else if (auto* a = kind.get<Arc>()) {
        selop_flat(a->center);
    } else if (auto* el = kind.get<Ellipse>()) {
        // The axis keeps its length as stored: only its z goes.
        selop_flat(el->center);
        selop_flat(el->major);
    } else if (auto* pl = kind.get<LwPolyline>()) {
        // The vertices are two-dimensional and share one height, so clearing the elevation is
        // enough.
        pl->elevation = 0.0;
    } else if (auto* p3 = kind.get<Polyline3d>()) {
        LwPolyline flat;
        flat.vertices.reserve(p3->points.size());
        for (const Vec3& q : p3->points) flat.vertices.push_back(PolyVertex::make({q.x, q.y}));
        flat.closed = p3->closed;
        // The assignment destroys the 3D polyline that p3 points into, so its points and closed
        // flag are read beforehand. Points (0, 0, 5) and (4, 3, 9) become vertices (0, 0) and (4,
        // 3).
        kind = EntityKind{std::move(flat)};
    } else if (auto* hx = kind.get<Helix>()) {
        // Taken out before the assignment for the same reason: hx is no longer valid once kind
        // holds the spline.
        Spline plan = hx->spline3().first;
        kind = EntityKind{Boxed<Spline>(std::move(plan))};
    } else if (auto* ray = kind.get<Ray>()) {
        selop_flat(ray->base);
        ray->dir = selop_plan_dir(ray->dir);
    } else if (auto* xl = kind.get<XLine>()) {
        selop_flat(xl->base);
        xl->dir = selop_plan_dir(xl->dir);
    } else if (auto* t = kind.get<Text>()) {
        selop_flat_text(*t);
    } else if (auto* mt = kind.get<MText>()) {
        selop_flat(mt->insert);
    } else if (auto* ad = kind.get<Attrib>()) {
        selop_flat_attrib(*ad);
    } else if (auto* ins = kind.get<Insert>()) {
        selop_flat(ins->insert);
        for (Attrib& at : ins->attribs) selop_flat_attrib(at);
    } else if (auto* d = kind.get<Dimension>()) {
        for (Vec3* q : {&d->defpt, &d->textMid, &d->p13, &d->p14, &d->p15, &d->p16}) selop_flat(*q);
        // The points have changed, so the dimension lets go of the block that belonged to its
        // former geometry.
        d->block.reset();
    } else if (auto* ml = kind.get<MLine>()) {
        for (MLineVertex& v : ml->vertices) selop_flat(v.p);
    } else if (auto* ld = kind.get<Leader>()) {
        for (Vec3& v : ld->vertices) selop_flat(v);
    } else if (auto* mld = kind.get<MLeader>()) {
        for (auto& leader : mld->leaders)
            for (Vec3& v : leader) selop_flat(v);
        selop_flat(mld->landing);
        if (mld->block) selop_flat(mld->block->insert);
    } else if (auto* ha = kind.get<Hatch>()) {
        ha->elevation = 0.0;
    } else if (auto* so = kind.get<Solid>()) {
        for (Vec3& q : so->corners) selop_flat(q);
    } else if (auto* tr = kind.get<Trace>()) {
        for (Vec3& q : tr->corners) selop_flat(q);
    } else if (auto* f = kind.get<Face3d>()) {
        for (Vec3& q : f->corners) selop_flat(q);
    } else if (auto* im = kind.get<Image>()) {
        selop_flat(im->insert);
        // u and v are directions rather than positions, so a tilted image is shortened in plan: u
        // = (3, 0, 4) becomes (3, 0, 0).
        selop_flat(im->u);
        selop_flat(im->v);
    } else if (auto* tb = kind.get<Table>()) {
        selop_flat(tb->insert);
    } else if (auto* tol = kind.get<Tolerance>()) {
        selop_flat(tol->insert);
        selop_flat(tol->dir);
    }
    // Splines, regions, viewports, wipeouts, meshes and proxies lie in the
    // plane already or keep what they are.
}

// Counts each object it has processed, even one that was flat already. Locked objects and handles
// that are in no space are skipped.
EngineResult<std::size_t> flatten(Session& session, std::span<const Handle> handles) {
    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    std::size_t count = 0;
    for (Handle h : handles) {
        if (curves::is_locked(session, h)) continue;
        Drawing& drawing = **d;
        if (!drawing.space_of(h)) continue;
        // Thickness is cleared with the geometry, since it would still give a flat object an
        // extent in height.
        auto changed = drawing.modify_entity(h, [](Entity& e) {
            flatten_kind(e.kind);
            e.common.thickness = 0.0;
        });
        if (!changed) return fail(EngineError(changed.error()));
        ++count;
    }
    return count;
}

// Finds the first viewport that can serve for a scale. By the DWG convention id 1 is the sheet's
// own view and not a window onto the model, and heights near zero would spoil the ratio. The
// pointer leads into the store, so copy the viewport before the store changes.
const Viewport* viewport_of(const EntityStore& store) {
    for (const EntityPtr& e : store) {
        const auto* vp = e->kind.get<Viewport>();
        if (vp != nullptr && vp->height > 1e-12 && vp->viewHeight > 1e-12 && vp->id != 1) return vp;
    }
    return nullptr;
}

// Maps the centre of the view onto the centre of the viewport, scaled by paper height over model
// height. With heights 100 and 200, s is 0.5; with centre (50, 40) and view centre (10, 20) the
// offsets are 45 and 30, so the model point (10, 20) lands on (50, 40). The other direction is the
// exact inverse.
Mat3 chspace_mapping(const Viewport& vp, bool to_paper) {
    const double s = vp.height / vp.viewHeight;
    const Vec2 centre{vp.center.x, vp.center.y};
    if (to_paper) {
        return Mat3{
            {s, 0.0, 0.0, s, centre.x - s * vp.viewCenter.x, centre.y - s * vp.viewCenter.y}};
    }
    const double s2 = s * s;
    // s * s is the determinant of the paper mapping. When it is not finite or is practically zero
    // there is no usable inverse, so the coordinates are left unchanged.
    if (!std::isfinite(s2) || std::abs(s2) < 1e-300) return Mat3::identity();
    return Mat3{{1.0 / s, 0.0, 0.0, 1.0 / s, vp.viewCenter.x - centre.x / s,
                 vp.viewCenter.y - centre.y / s}};
}

// Moves objects out of the current space. From model space the target is a layout; from a layout
// it is always model space, and "to" is not consulted.
EngineResult<ChspaceOutcome> chspace(Session& session, std::span<const Handle> handles,
                                     std::optional<std::string> to,
                                     std::optional<Handle> viewport) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& now = *(*state)->drawing;
    const Space from = session.space();

    Space target = Space::model();
    if (from.is_model()) {
        std::string name;
        // No name, or "model" in any letter case, cannot name a target when starting from model
        // space, so the first layout in tab order is taken.
        if (to && !zendral_base::utf8::ascii_iequal(*to, "model")) {
            name = *to;
        } else {
            if (now.layouts.empty()) return fail(other(UserText("No layout to move objects to.")));
            // Sorted as a copy, so the order of the layouts in the drawing is not disturbed.
            std::vector<zendral_model::Layout> ordered = now.layouts;
            zendral_model::sort_by_tab_order(ordered);
            name = ordered.front().name;
        }
        const zendral_model::Layout* layout = now.layout(name);
        if (layout == nullptr) return fail(other("Layout \"" + name + "\" not found."));
        target = Space::paper(layout->name);
    }
    const bool to_paper = from.is_model();

    // The viewport given by handle, else the first one of the layout involved.
    std::optional<Viewport> chosen;
    if (viewport) {
        // A handle that is unknown or belongs to another kind of object is no error: chosen stays
        // empty and the search below takes over. The viewport is copied, because the drawing is
        // changed further down.
        if (const EntityPtr* e = now.entity(*viewport)) {
            if (const auto* vp = (*e)->kind.get<Viewport>()) chosen = *vp;
        }
    }
    if (!chosen) {
        const Space& sheet = to_paper ? target : from;
        if (const EntityStore* store = now.space(sheet)) {
            if (const Viewport* vp = viewport_of(*store)) chosen = *vp;
        }
    }
    // Without a viewport there is no scale to go by, so objects change space with their
    // coordinates as they are.
    const Mat3 map = chosen ? chspace_mapping(*chosen, to_paper) : Mat3::identity();

    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    std::size_t moved = 0;
    for (Handle h : handles) {
        if (curves::is_locked(session, h)) continue;
        Drawing& drawing = **d;
        const std::optional<Space> where = drawing.space_of(h);
        // Only objects of the current space take part, since the mapping was worked out for
        // leaving that one.
        if (!where || *where != from) continue;
        const EntityPtr* held = drawing.entity(h);
        if (held == nullptr || (*held)->kind.get<Viewport>() != nullptr) continue;
        // The copy must be made before the removal, as held points at the entry that is about to
        // go.
        Entity copy = **held;
        copy.kind.transform(map);
        drawing.remove_entity(h);
        EntityStore* store = drawing.space_mut(target);
        if (store == nullptr) return fail(other(UserText("no such space")));
        store->push(std::move(copy));
        ++moved;
    }
    // The objects that were selected may now lie in the other space, so the selection is dropped.
    session.set_selection({});
    return ChspaceOutcome{from, target, moved};
}

EngineResult<JsonValue> run_reverse(Session& session, const json& args) {
    auto handles = selop_targets(session, args);
    if (!handles) return fail(handles.error());
    auto count = reverse(session, *handles);
    if (!count) return fail(count.error());
    return JsonValue(json{{"reversed", *count}});
}

EngineResult<JsonValue> run_flatten(Session& session, const json& args) {
    auto handles = selop_targets(session, args);
    if (!handles) return fail(handles.error());
    auto count = flatten(session, *handles);
    if (!count) return fail(count.error());
    return JsonValue(json{{"flattened", *count}});
}

EngineResult<JsonValue> run_chspace(Session& session, const json& args) {
    auto handles = selop_targets(session, args);
    if (!handles) return fail(handles.error());
    std::optional<std::string> to;
    if (auto name = str_param(args, "to")) to = std::string(*name);
    std::optional<Handle> viewport;
    if (const json* v = member(args, "viewport")) viewport = handle_value(*v);
    auto outcome = chspace(session, *handles, std::move(to), viewport);
    if (!outcome) return fail(outcome.error());
    // Model space has no layout name, so the pointer is null there and the reply says "model".
    const std::string* layout = outcome->to.layout();
    return JsonValue(json{{"moved", outcome->moved}, {"to", layout ? *layout : "model"}});
}

std::string SelOp::name() const {
    switch (mode) {
    case SelOpMode::Reverse:
        return "REVERSE";
    case SelOpMode::ChangeSpace:
        return "CHSPACE";
    case SelOpMode::Flatten:
        return "FLATTEN";
    }
    // Reached only if mode holds a value outside the enumeration; it gives the function a result
    // on every path.
    return "REVERSE";
}

Prompt SelOp::prompt(const Session&) {
    return phase.prompt();
}

// Objects selected beforehand can complete the selection phase at once; the command then runs
// without asking.
EngineResult<Step> SelOp::begin(Session& session) {
    phase = machines::SelectPhase::begin(session);
    if (!phase.done) return Step::Continue;
    const std::vector<Handle> picked = phase.picked;
    return act(session, picked);
}

// Feeds the reply to the selection phase, which either wants more, ends empty and cancels the
// command, or delivers the handles to act on.
EngineResult<Step> SelOp::input(Session& session, Input in) {
    machines::SelectOutcome outcome = phase.feed(session, in);
    if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v)) return Step::Continue;
    if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Cancelled;
    const std::vector<Handle> picked =
        std::get<machines::SelectOutcome::Selected>(outcome.v).handles;
    auto acted = act(session, picked);
    // A refused set is asked for afresh.
    if (!acted) phase = machines::SelectPhase{};
    return acted;
}

// A failure returns before the message and before the selection is cleared, so input can start the
// selection over. Success ends the command.
EngineResult<Step> SelOp::act(Session& session, const std::vector<Handle>& handles) {
    std::string line;
    switch (mode) {
    case SelOpMode::Reverse: {
        auto n = reverse(session, handles);
        if (!n) return fail(n.error());
        line = std::to_string(*n) + " object(s) direction has been reversed.";
        break;
    }
    case SelOpMode::ChangeSpace: {
        // The prompted form asks for neither a layout nor a viewport, so chspace picks both by its
        // defaults.
        auto outcome = chspace(session, handles, std::nullopt, std::nullopt);
        if (!outcome) return fail(outcome.error());
        line = std::to_string(outcome->moved) + " object(s) changed from " +
               selop_space_word(outcome->from) + " space to " + selop_space_word(outcome->to) +
               " space.";
        break;
    }
    case SelOpMode::Flatten: {
        auto n = flatten(session, handles);
        if (!n) return fail(n.error());
        line = std::to_string(*n) + " object(s) flattened.";
        break;
    }
    }
    session.echo(std::move(line));
    session.set_selection({});
    return Step::Done;
}

// The three starters differ only in the mode they pass; begin does the first work once the session
// runs the machine.
EngineResult<std::unique_ptr<Interactive>> start_reverse(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<SelOp>(SelOpMode::Reverse));
}

EngineResult<std::unique_ptr<Interactive>> start_chspace(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<SelOp>(SelOpMode::ChangeSpace));
}

EngineResult<std::unique_ptr<Interactive>> start_flatten(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<SelOp>(SelOpMode::Flatten));
}

} // namespace zendral_engine::cmd::objectedit
