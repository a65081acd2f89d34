// The typed TOLERANCE: one row asked for part by part, then the location of
// the frame, which follows the cursor while it is asked for.
#include <string>
#include <utility>
#include <variant>

#include "cmd/annotate/tolerance.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity/tolerance.hpp"

namespace zendral_engine::cmd::tolerance {

using zendral_base::fail;
using zendral_model::GdtSymbol;
namespace utf8 = zendral_base::utf8;

namespace {

// The characteristics in symbol order, each written with its abbreviation in
// capitals, then the row without one.
const std::vector<std::string>& tolm_keywords() {
    // Built once and handed out by reference. The capitals keep the shortened forms apart:
    // COncentricity, CYlindricity and CIrcularity share a first letter and need two, while
    // Flatness and Runout manage with one.
    static const std::vector<std::string> words{
        "POsition",   "COncentricity", "SYmmetry", "PArallelism", "PErpendicularity",
        "ANgularity", "CYlindricity",  "Flatness", "CIrcularity", "STraightness",
        "SUrface",    "LIne",          "Runout",   "TOtal",       "None"};
    return words;
}

// Used for the tolerance and datum answers, where blank and "none" mean the same. The
// characteristic prompt tests "none" by itself, because Enter there keeps the default instead of
// clearing it.
bool tolm_is_none(std::string_view text) {
    return text.empty() || utf8::ascii_iequal(text, "none");
}

// Both the preview and the stored frame come from here, so what follows the cursor is what gets
// added. The frame lies at z = 0 and runs along +X.
zendral_model::EntityKind tolm_frame(zendral_geom::Vec2 at, const std::string& style,
                                     std::string text) {
    zendral_model::Tolerance t;
    t.insert = {at.x, at.y, 0.0};
    t.dir = {1.0, 0.0, 0.0};
    t.style = style;
    t.text = std::move(text);
    return zendral_model::EntityKind{zendral_model::Boxed<zendral_model::Tolerance>(std::move(t))};
}

} // namespace

Prompt ToleranceM::prompt(const Session&) {
    constexpr Accept kWordOrEnter{.text = true, .enter = true};
    switch (stage) {
    case kSymbol:
        return Prompt::make("Enter geometric characteristic", kWordOrEnter)
            .kw(tolm_keywords())
            .with_default("Position");
    case kTol1:
        return Prompt::make("Enter first tolerance value", kWordOrEnter).with_default("none");
    case kTol2:
        return Prompt::make("Enter second tolerance value", kWordOrEnter).with_default("none");
    case kLocation:
        return Prompt::make("Enter tolerance location", {.point = true, .enter = true});
    default:
        // The three datum stages share this branch; stage 4 gives 4 - 3 + 1, so the prompt asks
        // for datum 2.
        return Prompt::filled("Enter datum reference {n}",
                              {{"n", std::to_string(stage - kDatum1 + 1)}}, kWordOrEnter)
            .with_default("none");
    }
}

// Composed afresh from `line` on each call, so the emptiness check, the preview and the stored
// frame cannot differ.
std::string ToleranceM::text() const {
    zendral_model::GdtFrame frame;
    frame.lines.push_back(line);
    return zendral_model::gdt::compose_frame(frame);
}

Step ToleranceM::at_location(Session& session) {
    stage = kLocation;
    // Reached, for example, by answering None and then pressing Enter at both tolerances and the
    // first datum.
    if (frame_is_empty(text())) {
        session.echo(UserText("The feature control frame is empty."));
        return Step::Cancelled;
    }
    return Step::Continue;
}

EngineResult<Step> ToleranceM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;

    // Only a point places the frame. Enter gives up without adding anything, and other input
    // leaves the location prompt standing.
    if (stage == kLocation) {
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Cancelled;
        const auto* point = std::get_if<Input::Point>(&in.v);
        if (!point) return Step::Continue;
        auto added = session.add_entity(tolm_frame(point->p, style, text()));
        if (!added) return fail(added.error());
        return Step::Done;
    }

    // A keyword is read like the same word typed; Enter like an empty answer
    // except at the first prompt, where it keeps the default.
    std::optional<std::string> typed;
    // From here on an unset `typed` means Enter and nothing else. Trimming makes an answer of
    // blanks count as empty.
    if (const auto* k = std::get_if<Input::Keyword>(&in.v))
        typed = std::string(utf8::trim(k->text));
    else if (const auto* t = std::get_if<Input::Text>(&in.v))
        typed = std::string(utf8::trim(t->text));
    else if (!std::holds_alternative<Input::Enter>(in.v))
        return Step::Continue; // points and selections answer nothing here

    switch (stage) {
    case kSymbol:
        // Enter takes neither branch, so the symbol keeps the value `line` was initialised with,
        // position.
        if (typed && utf8::ascii_iequal(*typed, "none")) {
            line.symbol.reset();
        } else if (typed) {
            const std::optional<GdtSymbol> s = GdtSymbol::parse(*typed);
            // Relies on the symbol order: the characteristics come before `diameter`, and
            // everything from it on is refused. The stage is not advanced, so the same question is
            // asked again.
            if (!s || s->value >= GdtSymbol::diameter) {
                session.echo(UserText("Requires a geometric characteristic or None."));
                return Step::Continue;
            }
            line.symbol = *s;
        }
        stage = kTol1;
        return Step::Continue;
    case kTol1:
    case kTol2: {
        // One branch serves both tolerances by binding the cell that belongs to the stage. The
        // increment relies on the stage values being consecutive: kTol1 leads to kTol2, and kTol2
        // to kDatum1.
        std::optional<zendral_model::GdtTol>& cell = stage == kTol1 ? line.tol1 : line.tol2;
        if (!typed || tolm_is_none(*typed))
            cell.reset();
        else
            cell = parse_tol(*typed);
        ++stage;
        return Step::Continue;
    }
    default:
        // The first empty datum closes the row: A and then Enter gives one datum and skips the
        // third question.
        if (!typed || tolm_is_none(*typed)) return at_location(session);
        line.datums.push_back(parse_datum(*typed));
        // After the third datum there is nothing left to ask, so its answer leads straight to the
        // location.
        if (stage == kDatum3) return at_location(session);
        ++stage;
        return Step::Continue;
    }
}

std::vector<zendral_model::Entity> ToleranceM::preview(const Session& session,
                                                       zendral_geom::Vec2 cursor) {
    // Before the location prompt the cursor has no meaning for the frame, so nothing is drawn.
    if (stage != kLocation) return {};
    return {zendral_model::Entity{{}, session.current_common(), tolm_frame(cursor, style, text())}};
}

// The dimension style name is read once, at the start, and serves both preview and result.
EngineResult<std::unique_ptr<Interactive>> start_tolerance(const Session& session) {
    return std::unique_ptr<Interactive>(std::make_unique<ToleranceM>(current_dimstyle(session)));
}

} // namespace zendral_engine::cmd::tolerance
