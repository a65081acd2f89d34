// The typed SPLINEDIT: prompts, the reading of each level's input, Undo inside
// the command and the preview. The machine changes the drawing only through
// `run_splinedit`, `join`, `set_kind` and, when a join is undone, by putting
// the absorbed objects back into their spaces.
#include "cmd/objectedit/splinedit_machine.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "cmd/objectedit/splinedit.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::objectedit::splinedit {

using zendral_base::fail;
using zendral_geom::Spline;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using Stage = SplineditM::Stage;

namespace {

// Each level's prompt names the inputs it asks for. Here only Enter is listed beside the keywords,
// for the menu levels where a picked point or a number means nothing.
constexpr Accept kEnterOnly{.enter = true};
constexpr Accept kPointOrEnter{.point = true, .enter = true};
constexpr Accept kNumberOrEnter{.number = true, .enter = true};

// Directions and moves this short count as none.
constexpr double kTiny = 1e-12;

// One input as the levels read it: Enter, a point, or a word (a typed text or
// a keyword, trimmed and with its ASCII letters lowered; any other input is
// the empty word). `typed` keeps a typed text as it came, for the levels that
// read numbers.
struct Read {
    // Levels test `kind` through the helpers below. Word is the starting value, so an input that
    // `read` does not know ends as an empty word, which the menu levels ignore instead of
    // refusing.
    enum class Kind { Enter, Point, Word };
    Kind kind = Kind::Word;
    Vec2 point{};
    std::string word;
    std::optional<std::string> typed;

    bool enter() const { return kind == Kind::Enter; }
    const Vec2* at() const { return kind == Kind::Point ? &point : nullptr; }
    // Matches the abbreviation or the full word exactly, never a prefix. Both must be given in
    // lower case, because `read` has lowered the input: "Elevate order" arrives as "elevate order"
    // and "E" as "e".
    bool is(std::string_view a, std::string_view b) const {
        return kind == Kind::Word && (word == a || word == b);
    }
    bool empty_word() const { return kind == Kind::Word && word.empty(); }
};

// Turns the input variant into one `Read`, so the levels need not know whether a word was typed or
// came as a keyword. Only typed text fills `typed`, so a keyword can never pass for a number.
Read read(const Input& in) {
    Read r;
    if (std::holds_alternative<Input::Enter>(in.v)) {
        r.kind = Read::Kind::Enter;
    } else if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        r.kind = Read::Kind::Point;
        r.point = p->p;
    } else if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        r.word = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(k->text));
    } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        // `trimmed` is only a view into the input's text, so the word and `typed` below are made
        // as strings of their own that outlive it.
        const std::string_view trimmed = zendral_base::utf8::trim(t->text);
        r.word = zendral_base::utf8::ascii_lower(trimmed);
        r.typed = std::string(trimmed);
    }
    return r;
}

// A typed number, read as distances are; none for anything else.
std::optional<double> number(const Read& r) {
    // Enter, points and keywords have no typed text and give none here. Callers that keep a
    // default on Enter therefore test `typed` first, to tell "nothing typed" from "typed but no
    // number".
    if (!r.typed) return std::nullopt;
    const std::optional<double> v = units::parse_distance(*r.typed);
    // An infinite or NaN result counts as no number. The range checks of the callers rely on this,
    // since a NaN would pass tests such as `*v < 0.0`.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// [x, y], a coordinate that is not finite written as null.
nlohmann::json point_json(Vec2 p) {
    const auto coordinate = [](double v) { return std::isfinite(v) ? nlohmann::json(v) : nullptr; };
    return nlohmann::json::array({coordinate(p.x), coordinate(p.y)});
}

std::string fixed4(double v) {
    char text[64];
    // 2.5 becomes "2.5000", and 0.00001 shows as "0.0000". `snprintf` cuts a huge value to the
    // buffer and still ends the text, so the output may be shortened but does not run past the 64
    // bytes.
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

// The prompt's keywords are written with their abbreviations in capitals.
std::vector<std::string> main_keywords(const Spline& s) {
    // An open spline offers Close and a closed one Open. Fit data is listed only when there are
    // fit points, though `main_level` still takes the word and answers with a message.
    std::vector<std::string> kw{s.closed ? "Open" : "Close", "Join"};
    if (!s.fit.empty()) kw.emplace_back("Fit data");
    for (const char* k : {"Edit vertex", "convert to Polyline", "Reverse", "Undo", "eXit"})
        kw.emplace_back(k);
    return kw;
}

// Close and Open are both taken whatever the prompt shows: the one not shown
// is still read as a word, so "c" on a closed spline closes rather than
// reaching "convert to Polyline" by its prefix.
Prompt with_unshown_pair(Prompt p, const Spline& s) {
    p.unshown = {s.closed ? "Close" : "Open"};
    return p;
}

// Tells whether `mark_` counts fit points or control points at a stage. `marks_at` and `preview`
// both rely on it, so a new stage that steps through fit points must be added here, or its mark
// would index the control points.
bool fit_stage(Stage stage) {
    return stage == Stage::FitAddPick || stage == Stage::FitAddPoint ||
           stage == Stage::FitDeletePick || stage == Stage::FitMove;
}

// Builds a line in the plane z = 0 with the session's current properties, for display only: it
// goes into the list `preview` returns and not into the drawing.
Entity preview_line(const Session& s, Vec2 a, Vec2 b) {
    return Entity{
        {}, s.current_common(), EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}}};
}

} // namespace

// --- The spline and its marks ---

const Spline* SplineditM::stored(const Session& session) const {
    // Looks the spline up afresh on each call. Null means that none is picked yet, there is no
    // document, the object is gone, or it is no longer a spline. The pointer leads into the
    // drawing's own geometry, so fetch it again after an edit instead of keeping it.
    if (!spline_) return nullptr;
    auto state = session.state();
    if (!state) return nullptr;
    const zendral_model::EntityPtr* e = (*state)->drawing->entity(*spline_);
    return e ? (*e)->kind.get<Spline>() : nullptr;
}

// Returns a copy, which stays usable after later edits, unlike the pointer from `stored`.
std::optional<Spline> SplineditM::spline(const Session& session) const {
    const Spline* s = stored(session);
    if (!s) return std::nullopt;
    return *s;
}

// SelectPoint has no marks of its own: it shows those of the level it will return to, held in
// `resume_`. That is fit points when it came from FitMove and control points otherwise.
std::vector<Vec2> SplineditM::marks_at(const Session& session, Stage stage) const {
    const Spline* s = stored(session);
    if (!s) return {};
    if (fit_stage(stage) || (stage == Stage::SelectPoint && resume_ == Stage::FitMove))
        return s->fit;
    // Only the distinct control points are offered. A periodic cubic with 8 stored control points
    // has 8 - 3 = 5 marks, the last 3 being repeats. The minimum keeps the iterator range inside
    // the control list.
    const std::size_t count = std::min(distinct(*s), s->control.size());
    return {s->control.begin(), s->control.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::vector<Vec2> SplineditM::marks(const Session& session) const {
    return marks_at(session, stage_);
}

// Handles the words shared by FitMove, VertexMove and Weight. False means the word is none of
// them, and the caller then reports an invalid keyword.
bool SplineditM::step_mark(const Session& session, std::string_view word) {
    // At least 1, so that the remainders below never divide by zero when there are no marks.
    const std::size_t count = std::max<std::size_t>(marks(session).size(), 1);
    if (word == "n" || word == "next") {
        // Wraps from the last mark to the first. The remainder also brings a mark left beyond the
        // end, as after an undo that shortened the list, back into range.
        mark_ = (mark_ + 1) % count;
    } else if (word == "p" || word == "previous") {
        // `count` is added before 1 is taken away because the index is unsigned. From mark 0 of 5
        // this gives (0 + 5 - 1) % 5 = 4, the last mark.
        mark_ = (mark_ + count - 1) % count;
    } else if (word == "s" || word == "select point") {
        // The present level must be noted before the stage changes, since it decides both which
        // points are offered and where the pick returns.
        resume_ = stage_;
        stage_ = Stage::SelectPoint;
    } else if (word == "x" || word == "exit") {
        // Exit climbs one level: FitMove belongs to the fit data menu, while VertexMove and Weight
        // belong to the vertex menu.
        stage_ = stage_ == Stage::FitMove ? Stage::FitData : Stage::EditVertex;
    } else {
        return false;
    }
    return true;
}

// --- Prompts ---

Prompt SplineditM::prompt(const Session& session) {
    const Spline* s = stored(session);
    if (!s) return Prompt::make("Select spline", kPointOrEnter);

    const std::vector<Vec2> points = marks(session);
    // A mark beyond the list gives no base point, so the prompt is still usable and only lacks its
    // anchor.
    const auto base_at = [&](std::size_t i) -> std::optional<Vec2> {
        if (i < points.size()) return points[i];
        return std::nullopt;
    };
    const auto with_base = [](Prompt p, std::optional<Vec2> base) {
        p.base = base;
        return p;
    };
    const std::vector<std::string> stepping{"Next", "Previous", "Select point", "eXit"};

    switch (stage_) {
    case Stage::Main:
        return with_unshown_pair(
            Prompt::make("Enter an option", kEnterOnly).kw(main_keywords(*s)).with_default("eXit"),
            *s);
    case Stage::Precision:
        return Prompt::make("Specify a precision", kNumberOrEnter).with_default("10");
    case Stage::FitData:
        // The capital letter in a keyword is its abbreviation, and `fit_level` must accept the
        // same one: toLerance answers to "l" because "t" is taken by Tangents.
        return with_unshown_pair(
            Prompt::make("Enter a fit data option", kEnterOnly)
                .kw({"Add", s->closed ? "Open" : "Close", "Delete", "Kink", "Move", "Purge",
                     "Tangents", "toLerance", "eXit"})
                .with_default("eXit"),
            *s);
    case Stage::FitAddPick:
    case Stage::FitDeletePick:
        return Prompt::make("Specify existing fit point <exit>", kPointOrEnter);
    case Stage::FitAddPoint:
        return with_base(
            Prompt::make("Specify new fit point <exit>", kPointOrEnter).kw({"After", "Before"}),
            base_at(mark_));
    case Stage::KinkPoint:
        return Prompt::make("Specify new point on spline <exit>", kPointOrEnter);
    case Stage::FitMove:
    case Stage::VertexMove:
        return with_base(
            Prompt::make("Specify new location", kPointOrEnter).kw(stepping).with_default("N"),
            base_at(mark_));
    case Stage::StartTangent:
        // The base is the end that the direction is measured from in `tangent_level`, so the
        // prompt's anchor agrees with the tangent that a pick produces.
        return with_base(
            Prompt::make("Specify start tangent", kPointOrEnter).kw({"System default"}),
            s->fit.empty() ? std::nullopt : std::optional<Vec2>(s->fit.front()));
    case Stage::EndTangent:
        return with_base(Prompt::make("Specify end tangent", kPointOrEnter).kw({"System default"}),
                         s->fit.empty() ? std::nullopt : std::optional<Vec2>(s->fit.back()));
    case Stage::FitTolerance:
        return Prompt::make("Enter fit tolerance", kNumberOrEnter)
            .with_default(fixed4(s->fit_opts.tolerance));
    case Stage::EditVertex:
        return Prompt::make("Enter a vertex editing option", kEnterOnly)
            .kw({"Add", "Delete", "Elevate order", "Move", "Weight", "eXit"})
            .with_default("eXit");
    case Stage::VertexDeletePick:
        return Prompt::make("Specify control point <exit>", kPointOrEnter);
    case Stage::Weight: {
        // A spline without a stored weight for this point counts as having weight 1 there, so the
        // prompt shows 1.0000.
        const double w = mark_ < s->weights.size() ? s->weights[mark_] : 1.0;
        return Prompt::filled("Enter new weight (current = {weight})", {{"weight", fixed4(w)}},
                              kNumberOrEnter)
            .kw(stepping)
            .with_default("N");
    }
    case Stage::VertexAddPoint:
        return Prompt::make("Specify a point on the spline <exit>", kPointOrEnter);
    case Stage::Order:
        // The order is the degree plus one: a cubic shows 4. Accepting the default with Enter
        // changes nothing.
        return Prompt::make("Enter new order", kNumberOrEnter)
            .with_default(std::to_string(s->degree + 1));
    case Stage::JoinSelect: {
        // The selection phase supplies the whole prompt, and only its message is replaced, so
        // whatever input it accepts stays in step with what `feed` reads.
        Prompt p = select_.prompt();
        p.message = "Select objects to join to the spline";
        return p;
    }
    case Stage::SelectPoint:
        return Prompt::make(resume_ == Stage::FitMove ? "Specify fit point"
                                                      : "Specify control point",
                            kPointOrEnter);
    }
    return Prompt::make("Enter an option", kEnterOnly);
}

// --- Edits ---

EngineResult<void> SplineditM::apply(Session& session, nlohmann::json args) {
    // Every edit except a join goes through here. One successful call adds exactly one entry to
    // `history_`, which is what one Undo takes back.
    if (!spline_) return fail(other(UserText("No spline.")));
    // The old geometry must be read before `run_splinedit` replaces it, or there would be nothing
    // to restore.
    auto before = curves::entity(session, *spline_);
    if (!before) return fail(before.error());
    if (args.is_object()) args["handle"] = spline_->hex();
    auto done = run_splinedit(session, args);
    // A failed edit returns before the history is touched. Otherwise the next Undo would use up a
    // step on a change that never happened.
    if (!done) return fail(done.error());
    history_.push_back(std::move(before->kind));
    return {};
}

// Applies an edit and leaves the stage as it is, so the same prompt comes again and the user can
// go on, for instance deleting several points in a row.
EngineResult<Step> SplineditM::apply_here(Session& session, nlohmann::json args) {
    if (auto done = apply(session, std::move(args)); !done) return fail(done.error());
    return Step::Continue;
}

EngineResult<Step> SplineditM::undo(Session& session) {
    stage_ = Stage::Main;
    // A join is on top when its recorded size equals the present history size. With a join
    // recorded at 3 and one later edit, the size is 4: the first Undo takes back that edit, and
    // the second finds 3 = 3 and puts the absorbed objects back.
    if (!joins_.empty() && joins_.back().history_size == history_.size()) {
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        for (auto& [space, entity] : joins_.back().consumed) {
            if (zendral_model::EntityStore* store = (*d)->space_mut(space)) store->push(entity);
        }
        joins_.pop_back();
    }
    // An empty history means the spline is as it was when picked. This is reported as a message,
    // not an error, and the command goes on.
    if (history_.empty()) {
        session.echo(UserText("All edits have been undone."));
        return Step::Continue;
    }
    EntityKind last = std::move(history_.back());
    history_.pop_back();
    // Restores the geometry directly instead of through `apply`, which would record the undo
    // itself as a new step.
    if (auto r = set_kind(session, *spline_, std::move(last)); !r) return fail(r.error());
    return Step::Continue;
}

// --- Inputs ---

EngineResult<Step> SplineditM::input(Session& session, Input in) {
    if (!spline_) return pick(session, in);
    // Checked once for all levels. They dereference `stored(session)` without a test of their own,
    // so they must be reached only through here.
    if (!stored(session)) return fail(other(UserText("The spline was erased.")));
    return level(session, in);
}

EngineResult<Step> SplineditM::pick(Session& session, const Input& in) {
    const Read r = read(in);
    // Nothing has been edited before a spline is picked, so Enter cancels the command here,
    // whereas at the main level it ends it normally.
    if (r.enter()) return Step::Cancelled;
    const Vec2* at = r.at();
    if (!at) return Step::Continue;
    const std::optional<Handle> hit = curves::pick_at(session, *at);
    if (!hit) return fail(other(UserText("*Invalid selection*")));
    auto e = curves::entity(session, *hit);
    if (!e) return fail(e.error());
    // `spline_` is set only after this test. A wrong pick therefore leaves the machine still
    // asking for a spline.
    if (!e->kind.get<Spline>()) return fail(other(UserText("Object selected is not a spline.")));
    spline_ = *hit;
    session.set_selection({*hit});
    stage_ = Stage::Main;
    return Step::Continue;
}

EngineResult<Step> SplineditM::level(Session& session, const Input& in) {
    switch (stage_) {
    case Stage::Main:
    case Stage::Precision:
        return main_level(session, in);
    case Stage::FitData:
    case Stage::FitAddPick:
    case Stage::FitAddPoint:
    case Stage::FitDeletePick:
    case Stage::KinkPoint:
    case Stage::FitMove:
    case Stage::FitTolerance:
        return fit_level(session, in);
    case Stage::StartTangent:
    case Stage::EndTangent:
        return tangent_level(session, in);
    case Stage::EditVertex:
    case Stage::VertexDeletePick:
    case Stage::VertexMove:
    case Stage::Weight:
    case Stage::VertexAddPoint:
    case Stage::Order:
        return vertex_level(session, in);
    case Stage::JoinSelect:
        return join_level(session, in);
    case Stage::SelectPoint: {
        const Read r = read(in);
        if (const Vec2* at = r.at()) {
            // A point chooses the nearest mark and goes back to the level that asked. Enter goes
            // back with the mark unchanged, and a word leaves the stage waiting for a point.
            stage_ = resume_;
            const std::vector<Vec2> points = marks(session);
            mark_ = nearest(points, *at).value_or(0);
        } else if (r.enter()) {
            stage_ = resume_;
        }
        return Step::Continue;
    }
    }
    return Step::Continue;
}

EngineResult<Step> SplineditM::main_level(Session& session, const Input& in) {
    const Read r = read(in);
    if (stage_ == Stage::Precision) {
        long precision = 10;
        // With nothing typed, as on Enter, the default of 10 stands. A typed 2.5 is taken as 3,
        // and since the range is tested before rounding, the result stays within 0 to 99.
        if (r.typed) {
            const std::optional<double> v = number(r);
            if (!v || *v < 0.0 || *v > 99.0)
                return fail(other(UserText("Requires an integer between 0 and 99.")));
            precision = std::lround(*v); // halves away from zero
        }
        if (auto done = apply(session, {{"option", "polyline"}, {"precision", precision}}); !done)
            return fail(done.error());
        // The object is now a polyline and `stored` would find no spline, so the command has to
        // end here instead of returning to the menu.
        session.set_selection({});
        return Step::Done;
    }

    // Leaving keeps all edits, as each one was written to the drawing when it was made.
    if (r.enter() || r.is("x", "exit")) {
        session.set_selection({});
        return Step::Done;
    }
    // A stray point or an unknown kind of input is ignored here, so only a real but wrong word
    // reaches the error at the end.
    if (r.empty_word() || r.kind != Read::Kind::Word) return Step::Continue;
    if (r.is("c", "close")) return apply_here(session, {{"option", "close"}});
    if (r.is("o", "open")) return apply_here(session, {{"option", "open"}});
    if (r.is("r", "reverse")) return apply_here(session, {{"option", "reverse"}});
    if (r.is("e", "edit vertex")) {
        mark_ = 0;
        stage_ = Stage::EditVertex;
        return Step::Continue;
    }
    if (r.is("f", "fit data")) {
        if (stored(session)->fit.empty()) {
            session.echo(UserText("The spline has no fit data."));
        } else {
            stage_ = Stage::FitData;
        }
        return Step::Continue;
    }
    if (r.is("j", "join")) {
        // Refused before any objects are asked for, so the user does not make a selection that
        // `join` would then reject.
        if (stored(session)->closed) {
            session.echo(UserText("Cannot join to a closed spline."));
        } else {
            // A fresh phase of its own: the spline, which is the selection
            // now, must not be taken as the objects to join.
            select_ = machines::SelectPhase{};
            stage_ = Stage::JoinSelect;
        }
        return Step::Continue;
    }
    if (r.is("p", "convert to polyline")) {
        stage_ = Stage::Precision;
        return Step::Continue;
    }
    if (r.is("u", "undo")) return undo(session);
    return fail(other(UserText("Invalid option keyword.")));
}

EngineResult<Step> SplineditM::fit_level(Session& session, const Input& in) {
    const Read r = read(in);
    // This refers to the spline as it stands in the drawing now. Do not read it after an `apply`,
    // which replaces that geometry; FitAddPoint calls `stored` again for this reason.
    const Spline& s = *stored(session);

    switch (stage_) {
    case Stage::FitData:
        if (r.enter() || r.is("x", "exit")) {
            stage_ = Stage::Main;
        } else if (r.empty_word() || r.kind != Read::Kind::Word) {
        } else if (r.is("a", "add")) {
            stage_ = Stage::FitAddPick;
        } else if (r.is("d", "delete")) {
            stage_ = Stage::FitDeletePick;
        } else if (r.is("k", "kink")) {
            stage_ = Stage::KinkPoint;
        } else if (r.is("l", "tolerance")) {
            stage_ = Stage::FitTolerance;
        } else if (r.is("m", "move")) {
            mark_ = 0;
            stage_ = Stage::FitMove;
        } else if (r.is("c", "close")) {
            return apply_here(session, {{"option", "close"}});
        } else if (r.is("o", "open")) {
            return apply_here(session, {{"option", "open"}});
        } else if (r.is("p", "purge")) {
            if (auto done = apply(session, {{"option", "purge"}}); !done) return fail(done.error());
            // Purge goes back to the main menu, whereas Close and Open above stay in the fit data
            // menu.
            stage_ = Stage::Main;
        } else if (r.is("t", "tangents")) {
            if (s.closed) {
                session.echo(UserText("A closed spline has no end tangents."));
            } else {
                stage_ = Stage::StartTangent;
            }
        } else {
            return fail(other(UserText("Invalid option keyword.")));
        }
        return Step::Continue;

    case Stage::FitAddPick:
    case Stage::FitDeletePick:
        if (const Vec2* at = r.at()) {
            // None comes back only for an empty list, since otherwise some point is always
            // nearest, however far away the pick was.
            const std::optional<std::size_t> i = nearest(s.fit, *at);
            if (!i) return fail(other(UserText("The spline has no fit data.")));
            if (stage_ == Stage::FitDeletePick)
                return apply_here(session, {{"option", "fitdelete"}, {"index", *i}});
            // The picked point becomes the neighbour of the one to be added. New points go after
            // it unless Before is chosen next.
            mark_ = *i;
            before_ = false;
            stage_ = Stage::FitAddPoint;
        } else if (r.enter()) {
            stage_ = Stage::FitData;
        }
        return Step::Continue;

    case Stage::FitAddPoint:
        if (const Vec2* at = r.at()) {
            const Vec2 p = *at;
            if (auto done = apply(session, {{"option", "fitadd"},
                                            {"index", mark_},
                                            {"to", point_json(p)},
                                            {"before", before_}});
                !done)
                return fail(done.error());
            // Further points go on from the one just added.
            if (const Spline* now = stored(session)) mark_ = nearest(now->fit, p).value_or(mark_);
            // Before holds for one point only. With fit points A, B and the mark on B, Before and
            // X give A, X, B with the mark on X, and the next point Y goes after it: A, X, Y, B.
            before_ = false;
        } else if (r.is("a", "after")) {
            before_ = false;
        } else if (r.is("b", "before")) {
            before_ = true;
        } else if (r.enter()) {
            stage_ = Stage::FitAddPick;
        }
        return Step::Continue;

    case Stage::KinkPoint:
        if (const Vec2* at = r.at()) return apply_here(session, {{"option", "kink"}, {"at", point_json(*at)}});
        if (r.enter()) stage_ = Stage::FitData;
        return Step::Continue;

    case Stage::FitMove:
        // The mark stays on the moved point, so another pick moves the same one again until the
        // user steps on.
        if (const Vec2* at = r.at())
            return apply_here(session, {{"option", "fitmove"}, {"index", mark_}, {"to", point_json(*at)}});
        if (r.enter()) {
            // Enter takes the prompt's default N and goes to the next point. It does not leave the
            // level; eXit does.
            step_mark(session, "n");
        } else if (!r.empty_word() && !step_mark(session, r.word)) {
            return fail(other(UserText("Invalid option keyword.")));
        }
        return Step::Continue;

    case Stage::FitTolerance:
        // Enter keeps the present tolerance without calling `apply`, so no undo step is spent.
        // Zero is accepted, and only negative or unreadable values are refused.
        if (r.typed) {
            const std::optional<double> v = number(r);
            if (!v || *v < 0.0)
                return fail(other(UserText("Requires a non-negative fit tolerance.")));
            if (auto done = apply(session, {{"option", "tolerance"}, {"tolerance", *v}}); !done)
                return fail(done.error());
        }
        stage_ = Stage::FitData;
        return Step::Continue;

    default:
        return Step::Continue;
    }
}

EngineResult<Step> SplineditM::tangent_level(Session& session, const Input& in) {
    const Read r = read(in);
    const Spline& s = *stored(session);
    const bool start = stage_ == Stage::StartTangent;
    Vec2 end{};
    // The direction runs from the spline's end point to the pick. With the last fit point at (4,
    // 2), a pick at (4, 5) gives (0, 3); its length does not matter, as `dir_param` makes it a
    // unit vector.
    if (!s.fit.empty()) end = start ? s.fit.front() : s.fit.back();

    // Left empty by Enter and by System default. It is then sent as null, which `dir_param` reads
    // as no direction given.
    std::optional<Vec2> direction;
    if (const Vec2* at = r.at()) {
        const Vec2 d = *at - end;
        // A pick on the end point itself has no direction. The stage does not change, so the same
        // tangent is asked for again.
        if (d.len() <= kTiny)
            return fail(other(UserText("The tangent needs a point away from the end point.")));
        direction = d;
    } else if (!r.enter() && !r.is("s", "system default")) {
        return Step::Continue;
    }

    if (start) {
        // The start direction is only remembered here. Both tangents are applied together after
        // the second prompt, so they make one fit and one undo step.
        start_tangent_ = direction;
        stage_ = Stage::EndTangent;
        return Step::Continue;
    }
    const auto as_json = [](const std::optional<Vec2>& d) -> nlohmann::json {
        return d ? point_json(*d) : nlohmann::json(nullptr);
    };
    if (auto done = apply(session, {{"option", "tangents"},
                                    {"start", as_json(start_tangent_)},
                                    {"end", as_json(direction)}});
        !done)
        return fail(done.error());
    stage_ = Stage::FitData;
    return Step::Continue;
}

EngineResult<Step> SplineditM::vertex_level(Session& session, const Input& in) {
    const Read r = read(in);
    const Spline& s = *stored(session);

    switch (stage_) {
    case Stage::EditVertex:
        if (r.enter() || r.is("x", "exit")) {
            stage_ = Stage::Main;
        } else if (r.empty_word() || r.kind != Read::Kind::Word) {
        } else if (r.is("a", "add")) {
            stage_ = Stage::VertexAddPoint;
        } else if (r.is("d", "delete")) {
            stage_ = Stage::VertexDeletePick;
        } else if (r.is("e", "elevate order")) {
            stage_ = Stage::Order;
        } else if (r.is("m", "move")) {
            mark_ = 0;
            stage_ = Stage::VertexMove;
        } else if (r.is("w", "weight")) {
            mark_ = 0;
            stage_ = Stage::Weight;
        } else {
            return fail(other(UserText("Invalid option keyword.")));
        }
        return Step::Continue;

    case Stage::VertexDeletePick:
        if (const Vec2* at = r.at()) {
            // Only distinct points can be picked, so a click on a closed spline's repeated point
            // gives the index of the first one. The size test keeps the span below from reaching
            // past the stored control points.
            const std::size_t count = distinct(s);
            std::optional<std::size_t> i;
            if (count <= s.control.size())
                i = nearest(std::span<const Vec2>(s.control.data(), count), *at);
            if (!i) return fail(other(UserText("The spline has no control points.")));
            return apply_here(session, {{"option", "vertexdelete"}, {"index", *i}});
        }
        if (r.enter()) stage_ = Stage::EditVertex;
        return Step::Continue;

    case Stage::VertexMove:
        if (const Vec2* at = r.at())
            return apply_here(session, {{"option", "vertexmove"}, {"index", mark_}, {"to", point_json(*at)}});
        if (r.enter()) {
            step_mark(session, "n");
        } else if (!r.empty_word() && !step_mark(session, r.word)) {
            return fail(other(UserText("Invalid option keyword.")));
        }
        return Step::Continue;

    case Stage::Weight:
        // The number is tried before the stepping words. A typed "n" does not read as a number and
        // falls through to `step_mark`, while "2" sets the weight and leaves the mark where it is.
        if (const std::optional<double> w = number(r)) {
            if (*w <= 0.0) return fail(other(UserText("Requires a positive weight.")));
            return apply_here(session, {{"option", "weight"}, {"index", mark_}, {"weight", *w}});
        }
        if (r.enter()) {
            step_mark(session, "n");
        } else if (r.kind == Read::Kind::Word && !r.word.empty() && !step_mark(session, r.word)) {
            return fail(other(UserText("Invalid option keyword.")));
        }
        return Step::Continue;

    case Stage::VertexAddPoint:
        if (const Vec2* at = r.at())
            return apply_here(session, {{"option", "vertexadd"}, {"at", point_json(*at)}});
        if (r.enter()) stage_ = Stage::EditVertex;
        return Step::Continue;

    case Stage::Order:
        if (r.typed) {
            const std::optional<double> v = number(r);
            // The bounds are tested before the cast to an unsigned size, which would be undefined
            // for a negative or very large value. 4 passes, 2.5 and 0 do not; whether the order
            // suits this spline is left to `elevate`.
            if (!v || *v != std::floor(*v) || *v < 1.0 || *v > 1000.0)
                return fail(other(UserText("Requires a whole number.")));
            if (auto done = apply(session,
                                  {{"option", "elevate"}, {"order", static_cast<std::size_t>(*v)}});
                !done)
                return fail(done.error());
        }
        stage_ = Stage::EditVertex;
        return Step::Continue;

    default:
        return Step::Continue;
    }
}

EngineResult<Step> SplineditM::join_level(Session& session, const Input& in) {
    const machines::SelectOutcome outcome = select_.feed(session, in);
    if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v)) return Step::Continue;
    // Set before the join is tried, so a cancelled selection and a failed join both end up at the
    // main menu.
    stage_ = Stage::Main;
    const auto* chosen = std::get_if<machines::SelectOutcome::Selected>(&outcome.v);
    if (!chosen) return Step::Continue;

    auto before = curves::entity(session, *spline_);
    if (!before) return fail(before.error());
    const Spline* s = before->kind.get<Spline>();
    // Calls `join` directly because Undo needs the absorbed objects themselves, and
    // `run_splinedit` reports only their number. The history entry that `apply` would make is
    // therefore added by hand below.
    auto consumed = join(session, *spline_, s && s->closed, chosen->handles);
    if (!consumed) return fail(consumed.error());
    history_.push_back(std::move(before->kind));
    session.echo(UserText("{n} object(s) joined into the spline",
                          {{"n", std::to_string(consumed->size())}}));
    // Must follow the push onto `history_`, as the recorded size counts this join's own entry.
    // After two edits the join is recorded as 3, the size `undo` will see when the join is the
    // latest step.
    joins_.push_back(Joined{history_.size(), std::move(*consumed)});
    session.set_selection({*spline_});
    return Step::Continue;
}

// --- Preview ---

std::vector<Entity> SplineditM::preview(const Session& session, Vec2 cursor) {
    // In these stages a pick places a point, so a line from the mark to the cursor is drawn.
    // Weight shows just the cross on its mark.
    const bool band =
        stage_ == Stage::FitAddPoint || stage_ == Stage::FitMove || stage_ == Stage::VertexMove;
    if (!band && stage_ != Stage::Weight) return {};
    const Spline* s = stored(session);
    if (!s) return {};
    // The mark indexes the fit points or the distinct control points; the
    // control points are read in place rather than copied.
    const std::size_t count =
        fit_stage(stage_) ? s->fit.size() : std::min(distinct(*s), s->control.size());
    // The mark may lie beyond the list after an edit that removed points; nothing is drawn then.
    if (mark_ >= count) return {};
    const Vec2 m = fit_stage(stage_) ? s->fit[mark_] : s->control[mark_];

    // The cross keeps its size on the screen at any zoom. At 0.5 drawing units per pixel, `size`
    // is 4 and the cross is 8 units, or 16 pixels, wide.
    const double size = 8.0 * session.pixel_size();
    std::vector<Entity> out;
    out.push_back(preview_line(session, m - Vec2{size, size}, m + Vec2{size, size}));
    out.push_back(preview_line(session, m + Vec2{-size, size}, m + Vec2{size, -size}));
    if (band) out.push_back(preview_line(session, m, cursor));
    // A cursor that is not finite is kept out of the curve fit. When the fit yields nothing, the
    // cross and the line are still shown.
    if (stage_ == Stage::FitMove && cursor.is_finite()) {
        if (std::optional<Spline> piece = fit_drag_curve(*s, mark_, cursor))
            out.push_back(Entity{{}, session.current_common(), EntityKind{std::move(*piece)}});
    }
    return out;
}

// --- The row ---

EngineResult<std::unique_ptr<Interactive>> start_splinedit(const Session&) {
    // The session is not looked at, so starting never fails for want of a document or a spline;
    // such errors come from the inputs that follow.
    return std::unique_ptr<Interactive>(std::make_unique<SplineditM>());
}

} // namespace zendral_engine::cmd::objectedit::splinedit
