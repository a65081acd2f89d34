// The typed FILLET and CHAMFER: settings kept in the drawing's header, two
// picks per corner (or one pick per polyline), Multiple, and an Undo that
// steps back one corner at a time within the run.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "cmd/draw/curves.hpp"
#include "cmd/modify/fillet.hpp"
#include "cmd/modify/trim_mode.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

#include "fillet_detail.hpp"

namespace zendral_engine::cmd::modify {

using zendral_base::fail;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_geom::Vec2;

namespace {

// Runs the typed FILLET and CHAMFER as one state machine. An open value question takes the next
// input first, then an open option question, and only then does input count as a pick or keyword;
// prompt tests the same state in the same order, so the two must change together. Answers go
// straight into the drawing's header and are read back when a corner is made, so they outlast the
// run. A finished corner passes through `next`, which keeps the drawing from before it for Undo
// and decides whether the run goes on.
constexpr Accept kNumber{.number = true, .enter = true};
constexpr Accept kText{.text = true, .enter = true};
constexpr Accept kPoint{.point = true, .enter = true};

std::string four(double v) {
    return units::format_distance(v, 2, 4);
}

// Null when there is no document. The pointer leads into the current drawing, which an undo swaps
// for another, so callers read from it at once and do not keep it.
const zendral_model::Header* header(const Session& s) {
    auto state = s.state();
    return state ? &(*state)->drawing->header : nullptr;
}

double real(const Session& s, std::string_view name) {
    const zendral_model::Header* h = header(s);
    return h ? h->f64(name, 0.0) : 0.0;
}

// False also when the document or the variable is missing or the value is no integer, so a drawing
// without CHAMMODE is treated as being in distance mode.
bool int_is(const Session& s, std::string_view name, std::int64_t value) {
    const zendral_model::Header* h = header(s);
    if (!h) return false;
    const HVal* v = h->get(name);
    const auto n = v ? v->as_i64() : std::nullopt;
    return n && *n == value;
}

// Takes radians, as CHAMFERD is stored, and shows them in the drawing's own angle units and
// precision; both settings fall back to 0.
std::string angle_text(const Session& s, double radians) {
    const zendral_model::Header* h = header(s);
    return units::format_angle(radians, h ? h->i64("AUNITS", 0) : 0, h ? h->i64("AUPREC", 0) : 0);
}

// Changes the drawing itself, since the settings live in its header. That is why undo has to carry
// the header over by hand.
EngineResult<void> set(Session& s, std::string_view name, HVal value) {
    auto d = s.doc_mut();
    if (!d) return fail(d.error());
    (*d)->header.set(name, std::move(value));
    return {};
}

EngineResult<void> set_real(Session& s, std::string_view name, double v) {
    return set(s, name, HVal{HVal::Real{v}});
}

EngineResult<void> set_int(Session& s, std::string_view name, std::int64_t v) {
    return set(s, name, HVal{HVal::Int{v}});
}

// A typed value or keyword as option text: trimmed, ASCII letters lowered;
// Enter is the empty text. None for any other input.
std::optional<std::string> option_text(const Input& in) {
    const std::string* raw = nullptr;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) raw = &k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) raw = &t->text;
    // Enter passes with `raw` still null and so becomes the empty text, which the callers read as
    // "keep the current setting".
    if (!raw && !std::holds_alternative<Input::Enter>(in.v)) return std::nullopt;
    std::string out;
    if (raw) {
        const auto first = raw->find_first_not_of(" \t\r\n");
        const auto last = raw->find_last_not_of(" \t\r\n");
        // Text made of blanks alone has no first character to keep and ends up empty, the same as
        // Enter.
        if (first != std::string::npos) out = raw->substr(first, last - first + 1);
    }
    // The cast to unsigned char matters: std::tolower is undefined for a negative char, which a
    // non-ASCII byte can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

EngineError message(UserText said) {
    return EngineError::message(std::move(said));
}

} // namespace

// --- Prompts ---

Prompt FilletM::prompt(const Session& s) {
    // An open value question hides the others, as it does in `input`.
    switch (value_) {
    case Value::First:
        if (!chamfer_)
            return Prompt::make("Specify fillet radius", kNumber)
                .with_default(four(real(s, "FILLETRAD")));
        return Prompt::make("Specify first chamfer distance", kNumber)
            .with_default(four(real(s, "CHAMFERA")));
    case Value::Second:
        // The default offered is the first distance, not the stored second one, because Enter here
        // copies CHAMFERA: after a first distance of 3 the prompt offers 3.
        return Prompt::make("Specify second chamfer distance", kNumber)
            .with_default(four(real(s, "CHAMFERA")));
    case Value::None:
        break;
    }
    switch (option_) {
    case Option::TrimMode:
        return Prompt::make("Enter Trim mode option", kText)
            .kw({"Trim", "No trim"})
            .with_default(trim_mode(s) ? "Trim" : "No trim");
    case Option::TrimMethod:
        return Prompt::make("Enter trim method", kText)
            .kw({"Distance", "Angle"})
            .with_default(int_is(s, "CHAMMODE", 1) ? "Angle" : "Distance");
    case Option::ChamferLength:
        return Prompt::make("Specify chamfer length on the first line", kNumber)
            .with_default(four(real(s, "CHAMFERC")));
    case Option::ChamferAngle:
        return Prompt::make("Specify chamfer angle from the first line", kNumber)
            .with_default(angle_text(s, real(s, "CHAMFERD")));
    case Option::None:
        break;
    }
    // The Polyline option needs one pick and offers no keywords, so it is tested before the state
    // of the first pick.
    if (polyline_) return Prompt::make("Select 2D polyline", kPoint);
    if (!first_) {
        if (chamfer_)
            return Prompt::make("Select first line", kPoint)
                .kw({"Undo", "Polyline", "Distance", "Angle", "Trim", "mEthod", "Multiple"});
        return Prompt::make("Select first object", kPoint)
            .kw({"Undo", "Polyline", "Radius", "Trim", "Multiple"});
    }
    // Settings can still change between the two picks: answering such a question leaves `first_`
    // alone, and this prompt comes back afterwards.
    if (chamfer_)
        return Prompt::make("Select second line or shift-select to apply corner", kPoint)
            .kw({"Distance", "Angle", "Method"});
    return Prompt::make("Select second object or shift-select to apply corner", kPoint)
        .kw({"Radius"});
}

// --- Start ---

EngineResult<Step> FilletM::begin(Session& s) {
    // The selection shows the first pick during the run, so one left from before is cleared.
    s.set_selection({});
    if (!s.has_document()) return fail(EngineError::no_document());
    const std::string mode = trim_mode(s) ? "TRIM" : "NOTRIM";
    if (!chamfer_) {
        s.echo(UserText("Current settings: Mode = {mode}, Radius = {radius}",
                        {{"mode", mode}, {"radius", four(real(s, "FILLETRAD"))}}));
    } else if (int_is(s, "CHAMMODE", 1)) {
        s.echo(UserText("({mode} mode) Current chamfer Length = {length}, Angle = {angle}",
                        {{"mode", mode},
                         {"length", four(real(s, "CHAMFERC"))},
                         {"angle", angle_text(s, real(s, "CHAMFERD"))}}));
    } else {
        s.echo(UserText("({mode} mode) Current chamfer Dist1 = {dist1}, Dist2 = {dist2}",
                        {{"mode", mode},
                         {"dist1", four(real(s, "CHAMFERA"))},
                         {"dist2", four(real(s, "CHAMFERB"))}}));
    }
    return Step::Continue;
}

// --- Inputs ---

EngineResult<Step> FilletM::input(Session& s, Input in) {
    // The order of these tests decides what a typed word means: with a question open, it is an
    // answer and not a selection keyword.
    if (value_ != Value::None) return value_input(s, in);
    if (option_ != Option::None) return option_input(s, in);
    return select_input(s, in);
}

// Handles the fillet radius and both chamfer distances. A refused input returns before `value_`
// changes, so the same question is asked again.
EngineResult<Step> FilletM::value_input(Session& s, const Input& in) {
    const auto* text = std::get_if<Input::Text>(&in.v);
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    if (!text && !enter) return fail(message(UserText("Requires a non-negative distance.")));
    if (!s.has_document()) return fail(EngineError::no_document());

    std::optional<double> v;
    if (text) {
        v = units::parse_distance(text->text);
        // Zero is allowed; negative, infinite and unreadable values are not.
        if (!v || !std::isfinite(*v) || *v < 0.0) return fail(message(UserText("Requires a non-negative distance.")));
    }
    if (!chamfer_) {
        // Enter leaves `v` empty, so the stored radius stays and the question closes.
        if (v)
            if (auto r = set_real(s, "FILLETRAD", *v); !r) return fail(r.error());
        value_ = Value::None;
    } else if (value_ == Value::First) {
        if (v)
            if (auto r = set_real(s, "CHAMFERA", *v); !r) return fail(r.error());
        // The first distance leads straight to the second, also after Enter.
        value_ = Value::Second;
    } else {
        // Enter repeats the first distance: typing 3 and then Enter stores 3 in both CHAMFERA and
        // CHAMFERB, whatever CHAMFERB held before.
        const double d2 = v ? *v : real(s, "CHAMFERA");
        if (auto r = set_real(s, "CHAMFERB", d2); !r) return fail(r.error());
        value_ = Value::None;
    }
    return Step::Continue;
}

EngineResult<Step> FilletM::option_input(Session& s, const Input& in) {
    const Option option = option_;
    // The option's question stays until it gets an answer it takes.
    const UserText refusal =
        option == Option::ChamferLength  ? UserText("Requires a non-negative distance.")
        : option == Option::ChamferAngle ? UserText("Requires an angle from 0 to 180 degrees.")
                                         : UserText("Invalid option keyword.");
    const std::optional<std::string> text = option_text(in);
    if (!text) return fail(message(refusal));
    if (!s.has_document()) return fail(EngineError::no_document());
    // The question is closed before the answer is judged. Paths that need it open again must say
    // so, through `refused` or by setting the next option; the returns above leave it open.
    option_ = Option::None;
    const char first = text->empty() ? '\0' : (*text)[0];
    // Puts the question back, so that the user is asked again after the message.
    const auto refused = [&] {
        option_ = option;
        return fail(message(refusal));
    };

    switch (option) {
    case Option::TrimMode:
        if (text->empty()) return Step::Continue;
        // The question ends before the answer is judged: a word it does not
        // know goes back to the selection prompt with the message.
        if (first != 'n' && first != 't') return fail(message(UserText("Invalid option keyword.")));
        // Only the first letter counts: "n", "no trim" and "No trim" all store 0.
        if (auto r = set_int(s, "TRIMMODE", first == 'n' ? 0 : 1); !r) return fail(r.error());
        return Step::Continue;
    case Option::TrimMethod:
        if (text->empty()) return Step::Continue;
        // As with the trim mode the first letter decides, but an unknown word keeps this question
        // open.
        if (first != 'a' && first != 'd') return refused();
        if (auto r = set_int(s, "CHAMMODE", first == 'a' ? 1 : 0); !r) return fail(r.error());
        return Step::Continue;
    case Option::ChamferLength:
        if (!text->empty()) {
            const auto v = units::parse_distance(*text);
            if (!v || !std::isfinite(*v) || *v < 0.0) return refused();
            if (auto r = set_real(s, "CHAMFERC", *v); !r) return fail(r.error());
        }
        // Length and angle are asked as a pair, so the angle follows even when Enter kept the
        // stored length.
        option_ = Option::ChamferAngle;
        return Step::Continue;
    case Option::ChamferAngle: {
        if (text->empty()) return Step::Continue;
        // The text is read in the session's angle units, while the check and the stored value use
        // radians. The upper bound is excluded: 180 degrees, equal to kPi, is refused.
        const auto a = units::parse_units(*text, s.angle_settings().units);
        if (!a || !std::isfinite(a->radians) || a->radians < 0.0 || a->radians >= zendral_geom::kPi)
            return refused();
        if (auto r = set_real(s, "CHAMFERD", a->radians); !r) return fail(r.error());
        return Step::Continue;
    }
    // Not reached through `input`, which comes here only with a question open; the case completes
    // the switch.
    case Option::None:
        break;
    }
    return Step::Continue;
}

EngineResult<Step> FilletM::select_input(Session& s, const Input& in) {
    // Enter ends the run at either pick, also with a first object already chosen.
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return keyword(s, k->text);
    const auto* p = std::get_if<Input::Point>(&in.v);
    if (!p) return fail(EngineError::message(point_or_keyword_required()));
    const std::optional<Handle> hit = curves::pick_at(s, p->p);
    // A miss is reported but is no error: the state stays as it was, and a first pick still
    // counts.
    if (!hit) {
        s.echo(UserText("*Invalid selection*"));
        return Step::Continue;
    }
    return picked(s, *hit, p->p);
}

// Compares whole words, spelled exactly as the prompts list them. A word that matches none changes
// nothing, and the prompt is shown again.
EngineResult<Step> FilletM::keyword(Session& s, const std::string& word) {
    if (word == "Undo") return undo(s);
    if (word == "Trim") {
        option_ = Option::TrimMode;
    } else if (word == "Angle") {
        if (!chamfer_) return Step::Continue;
        // The mode switches before the length and angle are answered, so pressing Enter twice
        // still leaves the chamfer in angle mode with its stored values.
        if (auto r = set_int(s, "CHAMMODE", 1); !r) return fail(r.error());
        option_ = Option::ChamferLength;
    } else if (word == "Distance" || word == "Radius") {
        // Choosing distances also leaves angle mode. For a fillet only `value_` changes, and
        // Value::First then asks for the radius.
        if (chamfer_)
            if (auto r = set_int(s, "CHAMMODE", 0); !r) return fail(r.error());
        value_ = Value::First;
    } else if (word == "mEthod" || word == "Method") {
        // Both spellings are needed: the first prompt offers "mEthod", the second "Method".
        option_ = Option::TrimMethod;
    } else if (word == "Multiple") {
        // Nothing here turns this off again, so it holds until the run ends.
        multiple_ = true;
    } else if (word == "Polyline") {
        polyline_ = true;
    }
    return Step::Continue;
}

// A pick is the whole job in polyline mode, otherwise the first or the second half of a corner.
// Settings are read when the corner is made, so a radius changed after the first pick applies to
// it.
EngineResult<Step> FilletM::picked(Session& s, Handle hit, Vec2 at) {
    if (polyline_) {
        auto state = s.state();
        if (!state) return fail(state.error());
        // Taken before any edit, because this is the drawing that Undo brings back.
        DrawingPtr before = (*state)->drawing;
        std::optional<ChamferCut> cut;
        if (chamfer_) {
            auto c = chamfer_cut(s);
            if (!c) return fail(c.error());
            // value_input checks only what is typed in this run, so the cut built from stored
            // settings is checked again before use.
            if (auto ok = detail::non_negative(*c); !ok) return fail(ok.error());
            cut = *c;
        }
        auto n = detail::polyline_corners(s, hit, cut, real(s, "FILLETRAD"));
        // On failure `polyline_` stays set, so the next pick is again taken as a polyline.
        if (!n) return fail(n.error());
        if (chamfer_) {
            s.echo(UserText("{n} lines were chamfered", {{"n", std::to_string(*n)}}));
        } else {
            s.echo(UserText("{n} lines were filleted", {{"n", std::to_string(*n)}}));
        }
        return next(s, std::move(before)) ? Step::Done : Step::Continue;
    }
    if (!first_) {
        // The point is kept with the handle because the pick position matters as well: two
        // segments of one polyline share a handle and differ only in where they were picked. For
        // the same reason the second hit is not compared with the first.
        first_ = Pick{hit, at};
        s.set_selection({hit});
        return Step::Continue;
    }

    const double radius = real(s, "FILLETRAD");
    std::optional<ChamferCut> cut;
    if (chamfer_) {
        auto c = chamfer_cut(s);
        if (!c) return fail(c.error());
        if (auto ok = detail::non_negative(*c); !ok) return fail(ok.error());
        cut = *c;
    }
    auto state = s.state();
    if (!state) return fail(state.error());
    DrawingPtr before = (*state)->drawing;
    auto made = fillet_corner(s, first_->handle, hit, cut, trim_mode(s), first_->point, at, radius);
    // A pair that cannot be joined does not fail the input: the reason is echoed and the user
    // starts over with the first object. No snapshot is stored, so Undo steps only over corners
    // that were made.
    if (!made) {
        s.echo_text(made.error());
        first_.reset();
        s.set_selection({});
        return Step::Continue;
    }
    return next(s, std::move(before)) ? Step::Done : Step::Continue;
}

// Closes a finished corner or polyline and returns true when the run is over. With Multiple the
// run goes on, but Polyline has to be chosen again for each polyline.
bool FilletM::next(Session& s, DrawingPtr before) {
    undo_.push_back(std::move(before));
    first_.reset();
    polyline_ = false;
    s.set_selection({});
    return !multiple_;
}

// Takes back the latest corner of this run. Without Multiple the run ends at its first corner, so
// there is something to undo only when Multiple is on.
EngineResult<Step> FilletM::undo(Session& s) {
    if (undo_.empty()) {
        s.echo(UserText("Nothing to undo."));
    } else {
        DrawingPtr snapshot = std::move(undo_.back());
        undo_.pop_back();
        auto doc = s.state_mut();
        if (!doc) return fail(doc.error());
        // Settings changed since that corner (the radius, the trim mode...)
        // stay as they are now.
        zendral_model::Header now = (*doc)->drawing->header;
        (*doc)->drawing = std::move(snapshot);
        // Requested after the swap, so that the saved header goes into the restored drawing.
        // Example: a corner made with radius 2, the radius then set to 5, and Undo removes the
        // corner but leaves FILLETRAD at 5.
        auto d = s.doc_mut();
        if (!d) return fail(d.error());
        (*d)->header = std::move(now);
    }
    // A first pick belongs to the drawing just replaced, where its object may have had another
    // shape, so it is dropped.
    first_.reset();
    s.set_selection({});
    return Step::Continue;
}

// --- Starters ---

EngineResult<std::unique_ptr<Interactive>> start_fillet(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<FilletM>(false));
}

EngineResult<std::unique_ptr<Interactive>> start_chamfer(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<FilletM>(true));
}

} // namespace zendral_engine::cmd::modify
