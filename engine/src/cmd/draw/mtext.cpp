/*
 * Creates multiline text entities by two routes: one call with JSON arguments, or a typed command
 * that gathers its input step by step. The JSON route reads and checks its arguments first and
 * adds the entity last. The typed route keeps its progress in `first`, `opposite`, `asking` and
 * `lines`: a first corner, then an opposite corner or options, then lines of text until an empty
 * one. Prompting, input and preview each test that same state, so a new step has to be added to
 * them together. Both routes store paragraphs separated by \P and hand the finished entity to the
 * session.
 */
#include "cmd/draw/mtext.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/draw.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::draw {

// Turns each newline into the two characters \P, so "a\nb" grows from three bytes to four. The
// reserve is therefore only a starting size. Other bytes are copied unchanged, which keeps
// multi-byte UTF-8 characters whole.
std::string mtext_paragraph_breaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n') {
            out += "\\P";
        } else {
            out += c;
        }
    }
    return out;
}

using mtext_opts::MTextAsk;
using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;

namespace {

constexpr std::string_view kMTextCmd = "mtext";


// `justify` when it is a text (it must name an attachment), else `attach`
// when it is a whole number that is not negative (0 counts as 1, anything
// above 9 as 9), else 1.
EngineResult<std::uint8_t> mtext_attachment(const json& args) {
    // A text in `justify` settles the matter: an unknown code is an error and does not fall back
    // to `attach`.
    if (const auto code = str_param(args, "justify")) {
        if (const auto a = mtext_opts::attach_code(*code)) return *a;
        return fail(bad(kMTextCmd, "`justify` must be TL, TC, TR, ML, MC, MR, BL, BC or BR"));
    }
    const json* a = member(args, "attach");
    if (!a || !a->is_number_integer()) return std::uint8_t{1};
    // A negative number leaves this at 0, which the clamp raises to 1. So -3 gives 1 and 12 gives
    // 9.
    std::uint64_t v = 0;
    if (a->is_number_unsigned()) {
        v = a->get<std::uint64_t>();
    } else if (const std::int64_t s = a->get<std::int64_t>(); s >= 0) {
        v = static_cast<std::uint64_t>(s);
    }
    return static_cast<std::uint8_t>(std::clamp<std::uint64_t>(v, 1, 9));
}

} // namespace

EngineResult<JsonValue> run_mtext(Session& session, const json& args) {
    auto at = point_req(kMTextCmd, args, "at");
    if (!at) return fail(at.error());
    const auto text = str_param(args, "text");
    if (!text) return fail(bad(kMTextCmd, "`text` is required"));
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Drawing& drawing = *(*state)->drawing;

    const double height = f64_or(args, "height", drawing.header.f64("TEXTSIZE", 0.2));
    // Written as a negated test so that NaN is refused along with zero and negative heights. It
    // also covers the TEXTSIZE default taken from the header.
    if (!(height > 0.0)) return fail(bad(kMTextCmd, "height must be positive"));

    std::string style;
    if (const auto given = str_param(args, "style")) {
        const zendral_model::TextStyle* found = drawing.text_style(*given);
        if (!found) return fail(bad(kMTextCmd, "no text style \"" + std::string(*given) + "\""));
        // Takes the spelling of the style record, not that of the request. Only a style named in
        // the request is looked up; the header's TEXTSTYLE is used as it stands.
        style = found->name;
    } else {
        style = drawing.header.str("TEXTSTYLE", "Standard");
    }

    auto attach = mtext_attachment(args);
    if (!attach) return fail(attach.error());
    double width = f64_or(args, "width", 0.0);
    const double rotation = f64_or(args, "rotation", 0.0);

    // Newlines are converted before the paragraph options are applied, so json_paragraphs receives
    // text that already has its \P breaks.
    auto contents = mtext_opts::json_paragraphs(args, mtext_paragraph_breaks(*text), height);
    if (!contents) return fail(contents.error());
    const double line_spacing = f64_or(args, "lineSpacing", 1.0);
    const bool exact = bool_or(args, "lineSpacingExact", false);
    // A negative width counts as 0, the same as no width given. This has to precede json_columns,
    // which receives the width.
    width = std::max(width, 0.0);
    auto columns = mtext_opts::json_columns(args, height, width);
    if (!columns) return fail(columns.error());

    zendral_model::MText m;
    m.insert = {at->x, at->y, 0.0};
    m.height = height;
    m.width = width;
    m.attach = *attach;
    // The argument is in degrees and the entity holds radians: 90 is stored as about 1.5708.
    m.rotation = rotation * (zendral_geom::kPi / 180.0);
    m.style = std::move(style);
    m.contents = std::move(*contents);
    m.lineSpacing = line_spacing;
    m.lineSpacingExact = exact;
    m.columns = std::move(*columns);
    auto handle = session.add_entity(zendral_model::EntityKind{std::move(m)});
    if (!handle) return fail(handle.error());
    return added(*handle);
}

// --- The typed command ---

EngineResult<Step> MTextM::begin(Session& session) {
    // The options come first because the echo below, the prompts and the preview all read them.
    opts = mtext_opts::MTextOpts::make(session);
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::TextStyle* record = (*state)->drawing->text_style(opts.style);
    // A style name without a record in the drawing is reported as not annotative.
    const bool annotative = record && record->annotative;
    session.echo(UserText("Current text style:  \"{style}\"  Text height:  {height}  Annotative:  "
                          "{annotative}",
                          {{"style", opts.style},
                           {"height", units::format_distance(opts.height, 2, 4)},
                           {"annotative", annotative ? "Yes" : "No"}}));
    return Step::Continue;
}

// The tests follow the same order as in input: an open option question, the first corner, the
// opposite corner, then text. If the two differed, the user would be asked for one thing while
// another was being read.
Prompt MTextM::prompt(const Session&) {
    if (first && asking) return asking->prompt(opts, *first);
    if (!first) return Prompt::make("Specify first corner", {.point = true, .enter = true});
    if (!text_phase()) {
        Prompt p =
            Prompt::make("Specify opposite corner", {.point = true, .enter = true})
                .kw({"Height", "Justify", "Line spacing", "Rotation", "Style", "Width", "Columns"});
        p.base = first;
        return p;
    }
    constexpr Accept kLine{.text = true, .enter = true};
    if (!lines.empty())
        return Prompt::make("Enter next line of text (empty line to finish)", kLine);
    return Prompt::make("Enter text (use \\P for new paragraphs)", kLine);
}

// Handles one piece of input for the current step. Enter before the text step ends the command
// without adding anything. Input of the wrong kind returns an error and leaves the collected
// points and lines as they are, so the same step can be tried again.
EngineResult<Step> MTextM::input(Session& session, Input in) {
    if (first && asking) {
        // Read now because `asking` is overwritten with the answer below, possibly with nothing,
        // and the kind of question would be lost.
        const bool width = asking->kind == MTextAsk::Width;
        auto answer = asking->input(session, in, opts, *first);
        if (!answer) return fail(answer.error());
        // The answer is either a follow-up question or empty, which closes the question. On an
        // error this line isn't reached and `asking` stays set.
        asking = *answer;
        // Enter closes the question without a width.
        if (width && !asking && !std::holds_alternative<Input::Enter>(in.v)) width_answered = true;
        return Step::Continue;
    }
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    const auto* point = std::get_if<Input::Point>(&in.v);

    if (!first) {
        if (point) {
            first = point->p;
            return Step::Continue;
        }
        if (enter) return Step::Done;
        return fail(draw2::other(point_or_keyword_required()));
    }

    if (!text_phase()) {
        if (point) {
            opposite = point->p;
            return Step::Continue;
        }
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
            asking = MTextAsk::from_keyword(k->text);
            // An unknown keyword leaves `asking` empty, so the next input is again taken for the
            // opposite corner.
            if (!asking) return fail(draw2::other(UserText("Invalid option keyword.")));
            return Step::Continue;
        }
        if (enter) return Step::Done;
        return fail(draw2::other(point_or_keyword_required()));
    }

    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        // An empty text and a bare Enter both end the entry, so an empty line can't be stored as a
        // paragraph.
        if (t->text.empty()) return finish(session);
        lines.push_back(t->text);
        return Step::Continue;
    }
    if (enter) return finish(session);
    return fail(draw2::other(point_or_keyword_required()));
}

EngineResult<Step> MTextM::finish(Session& session) {
    // With no lines typed the command ends normally and adds no entity.
    if (lines.empty()) return Step::Done;
    std::string contents;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The break goes between lines only: "A" and "B" become A\PB, with none at either end.
        if (i > 0) contents += "\\P";
        contents += lines[i];
    }
    auto handle =
        session.add_entity(zendral_model::EntityKind{opts.mtext(opposite, *first, contents)});
    if (!handle) return fail(handle.error());
    return Step::Done;
}

// Draws the frame from the first corner to the cursor, turned by the text rotation. The diagonal
// is split into a part along the text direction `u` and a part across it, `v`. With rotation 0, a
// first corner at (1,1) and the cursor at (4,3), these are (3,0) and (0,2), giving corners (1,1),
// (4,1), (4,3) and (1,3). Nothing is shown while an option question is open or once text is being
// entered.
std::vector<zendral_model::Entity> MTextM::preview(const Session& session, Vec2 cursor) {
    if (!first || text_phase() || asking) return {};
    const Vec2 u{std::cos(opts.rotation), std::sin(opts.rotation)};
    const Vec2 v{-u.y, u.x};
    const Vec2 d = cursor - *first;
    const Vec2 along = u * (d.x * u.x + d.y * u.y);
    const Vec2 across = v * (d.x * v.x + d.y * v.y);
    zendral_model::LwPolyline frame;
    frame.closed = true;
    for (const Vec2 p : {*first, *first + along, *first + along + across, *first + across})
        frame.vertices.push_back(zendral_geom::PolyVertex::make(p));
    return {zendral_model::Entity{
        {}, session.current_common(), zendral_model::EntityKind{std::move(frame)}}};
}

// Available only while text is being entered. It is built by the same opts.mtext call as in finish
// but with empty contents, so both start from the same corners and options.
std::optional<zendral_model::MText> MTextM::editing_mtext() {
    if (!text_phase() || asking) return std::nullopt;
    return opts.mtext(opposite, *first, "");
}

EngineResult<std::unique_ptr<Interactive>> start_mtext(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<MTextM>());
}

} // namespace zendral_engine::cmd::draw
