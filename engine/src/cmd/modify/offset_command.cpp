// OFFSET from JSON and typed: the copy added beside its source, the settings
// kept in the header, the distance given or taken through a point, Multiple
// and an Undo that steps back one copy at a time within the run.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/modify/offset.hpp"
#include "tilted_plane.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::modify {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_geom::Vec2;

namespace {


std::string four(double v) {
    return units::format_distance(v, 2, 4);
}

// Null when the session has no state, so a caller tests the pointer or has already found an entity
// through it. The drawing stays the session's own: the pointer is for reading at once, not for
// keeping across a change such as add_offset or undo.
const zendral_model::Drawing* drawing(const Session& s) {
    auto state = s.state();
    return state ? (*state)->drawing.get() : nullptr;
}

// OFFSETDIST; −1 (Through) when missing or unreadable.
double offset_dist(const Session& s) {
    const zendral_model::Drawing* d = drawing(s);
    return d ? d->header.f64("OFFSETDIST", -1.0) : -1.0;
}

// A variable that is missing or does not read as an integer counts as off, and any integer other
// than 0 as on.
bool flag(const zendral_model::Header& h, std::string_view name) {
    const HVal* v = h.get(name);
    const auto n = v ? v->as_i64() : std::nullopt;
    return n && *n != 0;
}

// The entity of model space or a layout, copied.
std::optional<Entity> find(const Session& s, Handle h) {
    const zendral_model::Drawing* d = drawing(s);
    if (!d) return std::nullopt;
    const zendral_model::EntityPtr* e = d->entity(h);
    // The copy matters because the callers go on using the source while the drawing changes: with
    // erase on, add_offset removes the entity, and offset_at still reads its handle afterwards for
    // the undo entry.
    return e ? std::optional<Entity>(**e) : std::nullopt;
}

// The distance from the point to the nearest piece of the entity's outline.
double through_distance(const zendral_model::Drawing& d, const Entity& e, Vec2 p) {
    // Stays infinite when the outline yields no segment with a usable distance.
    double best = std::numeric_limits<double>::infinity();
    for (const std::vector<Vec2>& run : select::hit_polylines(d, e, 1e-4)) {
        // Written as i + 1 < size, not i < size - 1, because the size is unsigned: for an empty
        // run the subtraction would wrap to a huge number. Runs of no points or one point give no
        // segment.
        for (std::size_t i = 0; i + 1 < run.size(); ++i) {
            const Vec2 a = run[i], b = run[i + 1];
            const Vec2 ab = b - a;
            const double len2 = ab.dot(ab);
            // The foot is the point of the segment nearest to p. For a = (0, 0), b = (10, 0) and p
            // = (5, 3) the ratio is 50 / 100, the foot (5, 0) and the distance 3. For p = (14, 3)
            // the ratio 1.4 is clamped to 1, so the foot is the end (10, 0) and the distance 5. A
            // segment no longer than about 1e-9 counts as its start point, which avoids a division
            // by zero.
            const Vec2 foot =
                len2 <= 1e-18 ? a : a + ab * std::clamp((p - a).dot(ab) / len2, 0.0, 1.0);
            const double dist = p.dist(foot);
            // A distance that is not a number is passed over, so one bad point does not spoil the
            // result of the other segments.
            if (!std::isnan(dist)) best = std::min(best, dist);
        }
    }
    return best;
}

} // namespace

// --- Shared ---

std::pair<bool, bool> offset_options(const Session& session) {
    const zendral_model::Drawing* d = drawing(session);
    if (!d) return {false, false};
    return {flag(d->header, "OFFSETERASE"), flag(d->header, "OFFSETLAYER")};
}

EngineResult<Handle> add_offset(Session& session, const Entity& source,
                                zendral_model::EntityKind kind, bool current_layer, bool erase) {
    auto dm = session.doc_mut();
    if (!dm) return fail(dm.error());
    zendral_model::Drawing& d = **dm;
    // The copy is drawn where the user works, wherever its source lies.
    const zendral_model::Space where = session.space();
    zendral_model::EntityStore* store = d.space_mut(where);
    if (!store)
        return fail(EngineError::message(UserText("no such space {space}", {{"space", where.debug()}})));
    // Taken after the space is known to exist, so that failure uses up no handle.
    const std::optional<Handle> h = d.take_handle();
    if (!h) return fail(EngineError::message(UserText("no handle is left for a new entity")));

    // Copied whole, so the copy keeps all the source's common properties; at most the layer is
    // replaced below.
    zendral_model::Common common = source.common;
    if (current_layer) {
        const HVal* clayer = d.header.get("CLAYER");
        const auto* text = clayer ? std::get_if<HVal::Str>(&clayer->value) : nullptr;
        // Layer "0" stands in when CLAYER is missing or is not a string.
        common.layer = text ? text->value : "0";
    }
    store->push(Entity{*h, std::move(common), std::move(kind)});

    if (erase) {
        // The lock is looked up on the source's own layer, not on the one the copy went to. A
        // locked source stays without an error, and the copy is still made. A layer name the
        // drawing does not know counts as unlocked.
        const zendral_model::Layer* layer = d.layer(source.common.layer);
        if (!(layer && layer->locked)) d.remove_entity(source.handle);
    }
    return *h;
}

// Offsets one object, the first target; further targets are ignored. Every argument is checked
// before add_offset is called, so a bad one leaves the drawing unchanged.
EngineResult<JsonValue> run_offset(Session& session, const json& args) {
    auto targets = zendral_engine::targets(args, session.selection());
    if (!targets) return fail(targets.error());
    if (targets->empty()) return fail(bad("offset", "`handle` is required"));
    auto distance = f64_req("offset", args, "distance");
    if (!distance) return fail(distance.error());
    auto side = point_req("offset", args, "side");
    if (!side) return fail(side.error());
    if (!session.has_document()) return fail(EngineError::no_document());

    const std::optional<Entity> source = find(session, targets->front());
    if (!source) return fail(bad("offset", "no such object"));
    if (in_tilted_plane(*source)) return fail(tilted_plane_error());
    // The sign of the distance is dropped, because the side point alone picks the direction: -2
    // and 2 give the same copy.
    auto kind = offset_kind(source->kind, std::abs(*distance), *side);
    if (!kind) return fail(bad("offset", "cannot offset that object"));

    bool current = false;
    if (auto layer = str_param(args, "layer")) {
        // Lowered by hand for A to Z, so "Current" and "CURRENT" are accepted whatever the locale.
        std::string lowered(*layer);
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (lowered != "source" && lowered != "current")
            return fail(bad("offset", R"(`layer` is "source" or "current")"));
        current = lowered == "current";
    }
    // Options come from the arguments here, not from OFFSETERASE and OFFSETLAYER: without them the
    // source stays and the copy keeps its layer.
    auto h = add_offset(session, *source, std::move(*kind), current, bool_or(args, "erase", false));
    if (!h) return fail(h.error());
    return JsonValue(json{{"handle", h->hex()}});
}

// --- The machine ---

EngineResult<Step> OffsetM::begin(Session& s) {
    // Starts with nothing selected, since from here on the selection mirrors picked_ through
    // select_picked.
    s.set_selection({});
    const auto [erase, current] = offset_options(s);
    s.echo(UserText("Current settings: Erase source={erase}  Layer={layer}  OFFSETGAPTYPE=0",
                    {{"erase", erase ? "Yes" : "No"}, {"layer", current ? "Current" : "Source"}}));
    return Step::Continue;
}

// Tests the state in the same order as input: the option phases, then the distance, then the
// object. The two must stay in step, or the user would be asked for one thing while the answer is
// read as another.
Prompt OffsetM::prompt(const Session& s) {
    constexpr Accept kPoint{.point = true, .enter = true};
    constexpr Accept kText{.text = true, .enter = true};
    const auto [erase, current] = offset_options(s);
    switch (phase_) {
    case Phase::EraseOption:
        return Prompt::make("Erase source object after offsetting?", kText)
            .kw({"Yes", "No"})
            .with_default(erase ? "Yes" : "No");
    case Phase::LayerOption:
        return Prompt::make("Enter layer option for offset objects", kText)
            .kw({"Current", "Source"})
            .with_default(current ? "Current" : "Source");
    case Phase::Main:
        break;
    }
    if (!distance_ && !through_) {
        if (first_point_) {
            Prompt p = Prompt::make("Specify second point", kPoint);
            p.base = first_point_;
            return p;
        }
        const double dist = offset_dist(s);
        return Prompt::make("Specify offset distance",
                            {.point = true, .number = true, .enter = true})
            .kw({"Through", "Erase", "Layer"})
            .with_default(dist >= 0.0 ? four(dist) : "Through");
    }
    if (!picked_)
        return Prompt::make("Select object to offset", kPoint)
            .kw({"Exit", "Undo"})
            .with_default("Exit");
    // A distance wins over Through when both are set, as it does in offset_at.
    std::string message =
        through_ && !distance_ ? "Specify through point" : "Specify point on side to offset";
    if (multiple_)
        return Prompt::make(std::move(message), kPoint)
            .kw({"Exit", "Undo"})
            .with_default("next object");
    return Prompt::make(std::move(message), kPoint)
        .kw({"Exit", "Multiple", "Undo"})
        .with_default("Exit");
}

EngineResult<void> OffsetM::set_distance(Session& s, double distance) {
    // The test for finite numbers is needed beside the comparison: NaN <= 0.0 is false, so NaN
    // would pass the second test alone.
    if (!std::isfinite(distance) || distance <= 0.0)
        return fail(EngineError::message(UserText("Requires a positive distance.")));
    auto d = s.doc_mut();
    if (!d) return fail(d.error());
    (*d)->header.set("OFFSETDIST", HVal{HVal::Real{distance}});
    // Set after the header is written, so a failure to get the drawing leaves the run's distance
    // as it was. Clearing the first point also ends the measuring line, which preview draws for as
    // long as that point is set.
    distance_ = distance;
    first_point_.reset();
    return {};
}

EngineResult<Step> OffsetM::input(Session& s, Input in) {
    if (phase_ != Phase::Main) return option_input(s, in);
    // Nothing clears distance_ or through_ once set, so a run passes the distance stage once and
    // then stays with objects.
    if (!distance_ && !through_) return distance_input(s, in);
    return object_input(s, in);
}

EngineResult<Step> OffsetM::distance_input(Session& s, const Input& in) {
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        if (!p->p.is_finite()) return fail(EngineError::message(UserText("Invalid point.")));
        // Two points measure the distance: (0, 0) and then (3, 4) give 5. Giving the same point
        // twice yields 0, which set_distance refuses; the first point is kept, so another second
        // point can follow.
        if (!first_point_) {
            first_point_ = p->p;
            return Step::Continue;
        }
        if (auto r = set_distance(s, first_point_->dist(p->p)); !r) return fail(r.error());
        return Step::Continue;
    }
    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        const auto v = units::parse_distance(t->text);
        if (!v || !std::isfinite(*v) || *v <= 0.0) return fail(EngineError::message(UserText("Requires a positive distance.")));
        if (auto r = set_distance(s, *v); !r) return fail(r.error());
        return Step::Continue;
    }
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        if (k->text == "Through") {
            through_ = true;
            // Without this, preview would go on drawing the measuring line instead of the offset
            // copy.
            first_point_.reset();
        } else if (k->text == "Erase") {
            phase_ = Phase::EraseOption;
        } else if (k->text == "Layer") {
            phase_ = Phase::LayerOption;
        } else {
            return fail(EngineError::message(UserText("Requires a positive distance.")));
        }
        return Step::Continue;
    }
    // Enter takes the stored setting, even after a first point: an OFFSETDIST of 2.5 becomes the
    // distance, while -1 switches to Through.
    if (std::holds_alternative<Input::Enter>(in.v)) {
        first_point_.reset();
        const double dist = offset_dist(s);
        if (dist > 0.0)
            distance_ = dist;
        else
            through_ = true;
        return Step::Continue;
    }
    return fail(EngineError::message(UserText("Requires a positive distance.")));
}

EngineResult<Step> OffsetM::option_input(Session& s, const Input& in) {
    const std::string* raw = nullptr;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) raw = &k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) raw = &t->text;
    // Enter keeps the setting shown as the default and writes nothing to the header; blank text
    // below does the same.
    if (!raw) {
        if (!std::holds_alternative<Input::Enter>(in.v))
            return fail(EngineError::message(UserText("Invalid option keyword.")));
        phase_ = Phase::Main;
        return Step::Continue;
    }
    const auto first = raw->find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        phase_ = Phase::Main;
        return Step::Continue;
    }
    // The first letter decides, in either case: " Yes" and "y" both switch erasing on. The cast to
    // unsigned char is needed because tolower is undefined for negative values other than EOF.
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>((*raw)[first])));
    const bool erase = phase_ == Phase::EraseOption;
    const char on = erase ? 'y' : 'c';
    const char off = erase ? 'n' : 's';
    // The phase is left as it is on an error, so the same question is asked again.
    if (c != on && c != off) return fail(EngineError::message(UserText("Invalid option keyword.")));
    auto d = s.doc_mut();
    if (!d) return fail(d.error());
    (*d)->header.set(erase ? "OFFSETERASE" : "OFFSETLAYER", HVal{HVal::Int{c == on ? 1 : 0}});
    phase_ = Phase::Main;
    return Step::Continue;
}

EngineResult<Step> OffsetM::object_input(Session& s, const Input& in) {
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        // The same kind of input has two meanings: with an object picked the point gives the side
        // or the through point, otherwise it picks the object.
        if (picked_) {
            if (auto r = offset_at(s, p->p); !r) return fail(r.error());
            return Step::Continue;
        }
        picked_ = curves::pick_at(s, p->p);
        if (!picked_) s.echo(UserText("*Invalid selection*"));
        // An object in a tilted plane is dropped with a message instead of an error, so the
        // command goes on and asks for another.
        if (const std::optional<Entity> e = picked_ ? find(s, *picked_) : std::nullopt;
            e && in_tilted_plane(*e)) {
            picked_.reset();
            s.echo(tilted_plane_text());
        }
        select_picked(s);
        return Step::Continue;
    }
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        if (k->text == "Exit") {
            s.set_selection({});
            return Step::Done;
        }
        if (k->text == "Multiple") {
            multiple_ = true;
        } else if (k->text == "Undo") {
            undo(s);
        } else {
            return fail(EngineError::message(point_or_keyword_required()));
        }
        return Step::Continue;
    }
    if (std::holds_alternative<Input::Enter>(in.v)) {
        // In Multiple, Enter leaves the current object but not the command. Multiple is switched
        // off too, and must be asked for again with the next object; a further Enter then ends the
        // command.
        if (multiple_ && picked_) {
            multiple_ = false;
            picked_.reset();
            s.set_selection({});
            return Step::Continue;
        }
        s.set_selection({});
        return Step::Done;
    }
    return fail(EngineError::message(point_or_keyword_required()));
}

EngineResult<void> OffsetM::offset_at(Session& s, Vec2 at) {
    const std::optional<Entity> source = picked_ ? find(s, *picked_) : std::nullopt;
    if (source) {
        // A found source proves that the session has a drawing, so the pointers here and below can
        // be followed. In Through the distance is measured anew for each point: for the line (0,
        // 0)-(10, 0) and the point (5, 3) it is 3, and the copy runs through that point.
        const double dist = distance_ ? *distance_ : through_distance(*drawing(s), *source, at);
        if (auto kind = offset_kind(source->kind, dist, at)) {
            // Must be taken before add_offset changes the drawing, as undo puts this very drawing
            // back.
            DrawingPtr before = (*s.state())->drawing;
            const auto [erase, current] = offset_options(s);
            auto h = add_offset(s, *source, std::move(*kind), current, erase);
            if (!h) return fail(h.error());
            // Recorded after the copy has succeeded, so Undo has no entry for a failed one.
            undo_.push_back({std::move(before), source->handle});
            // Multiple goes on from the new copy: with a distance of 2 and points on the same side
            // of a line, the copies lie 2, 4 and 6 from the first source.
            if (multiple_) picked_ = *h;
        } else {
            s.echo(UserText("Cannot offset that object."));
        }
    }
    if (!multiple_) picked_.reset();
    select_picked(s);
    return {};
}

void OffsetM::undo(Session& s) {
    if (undo_.empty()) {
        s.echo(UserText("Nothing to undo."));
        return;
    }
    // Entries are taken last first, because each holds the whole drawing as it was before its
    // copy. Putting it back removes the copy and also returns a source that was erased.
    Done last = std::move(undo_.back());
    undo_.pop_back();
    auto doc = s.state_mut();
    if (!doc) return;
    // Settings changed since that copy (the distance, the options) stay.
    zendral_model::Header now = (*doc)->drawing->header;
    (*doc)->drawing = std::move(last.before);
    // The header was copied before the drawing was replaced and goes back on top of the older one;
    // otherwise undo would revert the settings too.
    if (auto d = s.doc_mut()) (*d)->header = std::move(now);
    // In Multiple the run steps back along its chain: after A gave B and B gave C, Undo removes C
    // and picks B again, which the restored drawing holds.
    if (multiple_)
        picked_ = last.source;
    else
        picked_.reset();
    select_picked(s);
}

void OffsetM::select_picked(Session& s) {
    s.set_selection(picked_ ? std::vector<Handle>{*picked_} : std::vector<Handle>{});
}

// Builds loose entities to show and leaves the drawing alone. The measuring line comes first while
// a first point is set; after that the copy the cursor would give, or nothing when no object is
// picked or it has no offset there.
std::vector<Entity> OffsetM::preview(const Session& s, Vec2 cursor) {
    if (first_point_ && cursor.is_finite()) {
        Entity e;
        e.common = s.current_common();
        e.kind = {
            zendral_model::Line{{first_point_->x, first_point_->y, 0.0}, {cursor.x, cursor.y, 0.0}}};
        return {e};
    }
    const std::optional<Entity> source = picked_ ? find(s, *picked_) : std::nullopt;
    if (!source) return {};
    const double dist =
        distance_ ? *distance_ : select::entity_distance(*drawing(s), *source, cursor, 0.001);
    auto kind = offset_kind(source->kind, dist, cursor);
    if (!kind) return {};
    Entity e;
    e.common = source->common;
    e.kind = std::move(*kind);
    return {e};
}

// The session is not read here; the settings are first looked at in begin.
EngineResult<std::unique_ptr<Interactive>> start_offset(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<OffsetM>());
}

} // namespace zendral_engine::cmd::modify
