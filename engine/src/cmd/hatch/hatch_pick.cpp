// HATCHPICK: the internal points, boundary objects, pattern origin or hatch
// that the Hatch and Gradient dialog asks the user to pick. The picks go to
// the session's `hatch_picks` for the dialog to take when it comes back; the
// drawing is never changed.
#include "cmd/hatch/hatch_pick.hpp"

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/hatch/hatch.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::hatch::pick {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Handle;
using zendral_model::HatchLoop;

// Goes into each argument error that run_hatchpick builds, so the caller sees which command
// refused.
constexpr std::string_view kPickCommand = "hatchpick";

// The shortest text that reads back to the same number: 1 for 1.0.
std::string pick_number_text(double v) {
    // The shortest form of a double takes at most 24 characters, so 64 bytes always suffice and
    // the error code of `r` needs no test. No terminating zero is written, which is why the string
    // is built from the range up to `r.ptr`.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Null when the session has no state to give. run_hatchpick turns that into the no-document error,
// while the typed picks treat it as a selection in which nothing qualifies.
const zendral_model::Drawing* pick_drawing(const Session& session) {
    auto state = session.state();
    return state ? (*state)->drawing.get() : nullptr;
}

// Whether the handle names an object anywhere in the drawing that can bound
// a hatch by itself.
bool names_closed_object(const zendral_model::Drawing& d, Handle h) {
    // A handle that names nothing gives null here and counts as not closed, so callers need no
    // separate lookup first.
    const zendral_model::EntityPtr* e = d.entity(h);
    return e != nullptr && closed_loop((*e)->kind).has_value();
}

bool names_hatch(const zendral_model::Drawing& d, Handle h) {
    const zendral_model::EntityPtr* e = d.entity(h);
    return e != nullptr && (*e)->kind.get<zendral_model::Hatch>() != nullptr;
}

json pick_points_json(const std::vector<Vec2>& points) {
    json out = json::array();
    for (const Vec2 p : points) out.push_back(json::array({p.x, p.y}));
    return out;
}

json pick_handles_json(const std::vector<Handle>& handles) {
    json out = json::array();
    for (const Handle h : handles) out.push_back(h.hex());
    return out;
}

// One pick of the typed machine, with the loops found for it (kept for the
// preview).
struct PointPick {
    Vec2 point;
    std::vector<HatchLoop> loops;
};
// One selection makes one entry however many objects it holds. After selecting five closed objects
// at once, Undo drops all five together, although pick_count counted them as five.
struct ObjectPick {
    std::vector<Handle> handles;
    std::vector<HatchLoop> loops;
};
using Pick = std::variant<PointPick, ObjectPick>;

// The typed form of the command, a small state machine. While `mode` is empty the input goes to
// choose; after that it stays in one mode. Points and objects gather in `picks` until Enter,
// whereas the origin and hatch modes end at the first input they can use. The session's
// `hatch_picks` is written only as a mode finishes, so a cancelled run leaves the earlier picks in
// place.
class HatchPickM final : public Interactive {
  public:
    // Holds entries of one kind only, because `mode` cannot change once chosen and the origin and
    // hatch modes never append here. The order is the order of picking, which Undo relies on.
    std::vector<Pick> picks;
    std::optional<HatchPickKind> mode; // none while asking what to pick

    std::string name() const override { return "HATCHPICK"; }

    Prompt prompt(const Session&) override {
        if (!mode) {
            // The capital letters are the short answers that choose accepts, so R stands for the
            // origin because O is taken by the objects. A keyword added here needs its own test
            // there.
            return Prompt::make("Enter what to pick", {.text = true, .enter = true})
                .kw({"Points", "Objects", "oRigin", "Hatch"});
        }
        switch (*mode) {
        case HatchPickKind::Points:
            return Prompt::make("Pick internal point", {.point = true, .enter = true}).kw({"Undo"});
        case HatchPickKind::Objects:
            return Prompt::make("Select objects", {.point = true, .select = true, .enter = true})
                .kw({"Undo"});
        case HatchPickKind::Origin:
            return Prompt::make("Specify the pattern origin", {.point = true, .enter = true});
        case HatchPickKind::Hatch:
            return Prompt::make("Select hatch object",
                                {.point = true, .select = true, .enter = true});
        }
        return Prompt::make("Enter what to pick", {.text = true, .enter = true});
    }

    EngineResult<Step> input(Session& session, Input in) override {
        // Cancel is tested before the mode, so it works at each prompt and discards whatever
        // `picks` holds.
        if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
        if (!mode) return choose(in);
        switch (*mode) {
        case HatchPickKind::Points:
        case HatchPickKind::Objects:
            return collect(session, in);
        case HatchPickKind::Origin:
            return origin(session, in);
        case HatchPickKind::Hatch:
            return hatches(session, in);
        }
        return Step::Continue;
    }

    // Shows the loops of all picks as one hatch with the session's settings, as no arguments are
    // passed. The cursor position is ignored, so the picture changes only when `picks` does. The
    // entity is just returned, not added to the drawing.
    std::vector<zendral_model::Entity> preview(const Session& session, Vec2) override {
        std::vector<HatchLoop> loops;
        for (const Pick& p : picks) {
            // The return type is spelled out to keep this a reference; a deduced one would copy
            // every loop list before the insert copies it again.
            const std::vector<HatchLoop>& of = std::visit(
                [](const auto& pick) -> const std::vector<HatchLoop>& { return pick.loops; }, p);
            loops.insert(loops.end(), of.begin(), of.end());
        }
        if (loops.empty()) return {};
        const HatchSettings settings = HatchSettings::from(session, json(nullptr), false);
        std::vector<zendral_model::Entity> out;
        out.push_back(zendral_model::Entity{
            {}, session.current_common(), HatchSettings::hatch(settings, std::move(loops))});
        return out;
    }

  private:
    // Point picks count one each, object picks one per object.
    std::size_t pick_count() const {
        // This is the number held against kMaxPicks. Two point picks give 2, and one object pick
        // with three handles gives 3, so `picks.size()` would be too low for objects.
        std::size_t n = 0;
        for (const Pick& p : picks) {
            if (const auto* o = std::get_if<ObjectPick>(&p)) {
                n += o->handles.size();
            } else {
                ++n;
            }
        }
        return n;
    }

    static bool is_undo(const Input& in) {
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return k->text == "Undo";
        if (const auto* t = std::get_if<Input::Text>(&in.v)) return t->text == "Undo";
        return false;
    }

    EngineResult<Step> choose(const Input& in) {
        // Enter without a choice ends the command as cancelled, unlike Enter in the later modes,
        // which ends it as done.
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Cancelled;
        std::string_view word;
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
            word = k->text;
        } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
            word = t->text;
        } else {
            return Step::Continue;
        }
        // Case and surrounding blanks do not matter: " R " becomes "r" and selects the origin. A
        // word that matches none of the tests leaves `mode` empty, so the same question is asked
        // again.
        const std::string w = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(word));
        if (w == "p" || w == "points") mode = HatchPickKind::Points;
        if (w == "o" || w == "objects") mode = HatchPickKind::Objects;
        if (w == "r" || w == "origin") mode = HatchPickKind::Origin;
        if (w == "h" || w == "hatch") mode = HatchPickKind::Hatch;
        return Step::Continue;
    }

    // Runs only once `mode` is set, since it is dereferenced without a test.
    EngineResult<Step> collect(Session& session, const Input& in) {
        if (std::holds_alternative<Input::Enter>(in.v)) {
            // Enter stores the result even when nothing was picked: the kind is then set with both
            // lists empty, and this replaces earlier picks.
            HatchPicks stored;
            stored.kind = *mode;
            for (const Pick& p : picks) {
                if (const auto* pp = std::get_if<PointPick>(&p)) {
                    stored.points.push_back(pp->point);
                } else {
                    const auto& handles = std::get<ObjectPick>(p).handles;
                    stored.handles.insert(stored.handles.end(), handles.begin(), handles.end());
                }
            }
            session.hatch_picks = std::move(stored);
            return Step::Done;
        }
        if (is_undo(in)) {
            if (picks.empty()) {
                session.echo(UserText("Nothing to undo."));
            } else {
                picks.pop_back();
            }
            return Step::Continue;
        }
        // Input that does not fit the mode, such as a selection while points are asked for, falls
        // through and the prompt simply repeats.
        if (*mode == HatchPickKind::Points) {
            if (const auto* p = std::get_if<Input::Point>(&in.v)) return pick_point(session, p->p);
        } else if (const auto* s = std::get_if<Input::Selection>(&in.v)) {
            return pick_objects(session, s->handles);
        }
        return Step::Continue;
    }

    EngineResult<Step> pick_point(Session& session, Vec2 at) {
        // Tested before the boundary search, so a full list costs no search. The pick that would
        // exceed the limit is refused and the ones already made stay.
        if (pick_count() > kMaxPicks - 1) {
            session.echo(UserText("At most {n} picks.", {{"n", std::to_string(kMaxPicks)}}));
            return Step::Continue;
        }
        auto loops = loops_at(session, at);
        // A point without a boundary is reported and the command goes on, so one bad click does
        // not lose the earlier picks.
        if (!loops) {
            session.echo(loops.error());
            return Step::Continue;
        }
        session.echo(UserText("Analyzing the selected data... {n} loop(s)",
                              {{"n", std::to_string(loops->size())}}));
        // Comes after the message because the move empties `loops`, whose size the message reads.
        picks.push_back(PointPick{at, std::move(*loops)});
        return Step::Continue;
    }

    EngineResult<Step> pick_objects(Session& session, const std::vector<Handle>& selected) {
        const std::size_t count = pick_count();
        // The comparison guards the unsigned subtraction, which would otherwise wrap to a huge
        // number. With two places left and five closed objects selected, the first two are taken.
        const std::size_t room = count >= kMaxPicks ? 0 : kMaxPicks - count;
        const zendral_model::Drawing* d = pick_drawing(session);
        std::vector<Handle> taken;
        for (const Handle h : selected) {
            if (taken.size() < room && d != nullptr && names_closed_object(*d, h))
                taken.push_back(h);
        }
        const std::size_t not_taken = selected.size() - taken.size();
        if (!taken.empty()) {
            auto loops = loops_from_handles(session, taken);
            if (!loops) return fail(loops.error());
            // `taken` is copied rather than moved, as its size is still needed for the messages
            // below.
            picks.push_back(ObjectPick{taken, std::move(*loops)});
        }
        if (not_taken > 0) {
            session.echo(UserText("{n} found, {open} not closed",
                                  {{"n", std::to_string(taken.size())}, {"open", std::to_string(not_taken)}}));
        } else {
            session.echo(UserText("{n} found", {{"n", std::to_string(taken.size())}}));
        }
        return Step::Continue;
    }

    static EngineResult<Step> origin(Session& session, const Input& in) {
        // Enter without a point is a normal end, and it leaves `hatch_picks` as it was.
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        const auto* p = std::get_if<Input::Point>(&in.v);
        if (p == nullptr) return Step::Continue;
        session.hatch_picks = HatchPicks{p->p, {}, {}, HatchPickKind::Origin};
        return Step::Done;
    }

    static EngineResult<Step> hatches(Session& session, const Input& in) {
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        const auto* s = std::get_if<Input::Selection>(&in.v);
        if (s == nullptr) return Step::Continue;
        const zendral_model::Drawing* d = pick_drawing(session);
        std::vector<Handle> kept;
        for (const Handle h : s->handles) {
            // Objects other than hatches are skipped without a message. Three objects with one
            // hatch among them give one handle and end the command; only a selection with no hatch
            // at all asks again.
            if (kept.size() < kMaxPicks && d != nullptr && names_hatch(*d, h)) kept.push_back(h);
        }
        if (kept.empty()) {
            session.echo(UserText("No hatch selected."));
            return Step::Continue;
        }
        session.hatch_picks = HatchPicks{std::nullopt, {}, std::move(kept), HatchPickKind::Hatch};
        return Step::Done;
    }
};

} // namespace

// The JSON form, which takes points, handles or both. It is stricter than the typed form: one bad
// point or object fails the whole call. The session is written only after all checks have passed,
// so a failed call keeps the earlier picks.
EngineResult<JsonValue> run_hatchpick(Session& session, const json& args) {
    const json* points_arg = member(args, "points");
    const json* handles_arg = member(args, "handles");
    const bool has_points = points_arg != nullptr && !points_arg->is_null();
    const bool has_handles = handles_arg != nullptr && !handles_arg->is_null();
    if (!has_points && !has_handles)
        return fail(bad(kPickCommand, "give internal `points` or boundary `handles`"));

    std::vector<Vec2> points;
    if (has_points) {
        std::optional<std::vector<Vec2>> read = points_param(args, "points");
        if (!read) return fail(bad(kPickCommand, "`points` is an array of [x, y]"));
        if (read->size() > kMaxPicks)
            return fail(bad(kPickCommand, UserText("at most {most} points",
                                                   {{"most", std::to_string(kMaxPicks)}})));
        // Without this test a missing document would be reported as a missing boundary, because
        // the loop below gives that message for any failure of loops_at. An empty list needs no
        // document.
        if (!read->empty() && !session.has_document()) return fail(EngineError::no_document());
        for (const Vec2 p : *read) {
            // Only whether a boundary is there matters; the dialog looks for
            // the loops again when it makes the hatch.
            if (!loops_at(session, p)) {
                return fail(
                    bad(kPickCommand, UserText("no closed boundary around [{x}, {y}]",
                                               {{"x", std::string(pick_number_text(p.x))},
                                                {"y", std::string(pick_number_text(p.y))}})));
            }
        }
        points = std::move(*read);
    }

    std::vector<Handle> handles;
    HatchPickKind kind = HatchPickKind::Points;
    if (has_handles) {
        auto read = targets(args, session.selection());
        if (!read) return fail(read.error());
        if (read->size() > kMaxPicks)
            return fail(bad(kPickCommand, UserText("at most {most} objects",
                                                   {{"most", std::to_string(kMaxPicks)}})));
        const zendral_model::Drawing* d = pick_drawing(session);
        if (d == nullptr) return fail(EngineError::no_document());
        for (const Handle h : *read) {
            if (!names_closed_object(*d, h))
                return fail(bad(kPickCommand, UserText("{handle} is not a closed object",
                                                       {{"handle", std::string(h.hex())}})));
        }
        handles = std::move(*read);
        // Points decide the kind when both lists are given, and the handles are stored beside
        // them. An empty `points` list together with handles gives Objects.
        if (points.empty()) kind = HatchPickKind::Objects;
    }

    // Built before the next line moves both lists away; in the other order the reply would show
    // them empty.
    json result{{"points", pick_points_json(points)}, {"handles", pick_handles_json(handles)}};
    session.hatch_picks = HatchPicks{std::nullopt, std::move(points), std::move(handles), kind};
    return JsonValue(std::move(result));
}

// The machine starts without a mode, so its first prompt asks what to pick. No document is
// required at this stage.
EngineResult<std::unique_ptr<Interactive>> start_hatchpick(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<HatchPickM>());
}

} // namespace zendral_engine::cmd::hatch::pick
