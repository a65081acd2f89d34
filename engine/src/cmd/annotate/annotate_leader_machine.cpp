// The typed MLEADER: its points in the order chosen, the leader text, the
// options menu and its prompts, the angle constraints and the preview.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <variant>

#include "cmd/annotate/annotate.hpp"
#include "cmd/annotate/annotate_leader.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::annotate {

using zendral_base::fail;
using zendral_geom::Vec2;
using LeaderType = mleader_content::LeaderType;

namespace {

// Runs the typed multileader command as a state machine. `input` sends each event to `main_input`
// while `sub` is Main and to `option_input` inside the options menu, and `prompt` asks for what
// that same state expects. `text_wanted` steers both the prompt and the reading of input, so the
// two must keep consulting it at the same stage. Changed settings go to the session through
// `save`, and `start_mleader` reads them back for the next run. `finish` and `preview` build the
// entity through the same steps, but only `finish` adds it to the drawing.
constexpr std::uint32_t kMLeaderMinPoints = 2;
constexpr std::uint32_t kMLeaderMaxPoints = 64;

constexpr Accept kMLeaderPointOrEnter{.point = true, .enter = true};
constexpr Accept kMLeaderKeywordsOnly{.enter = true};
constexpr Accept kMLeaderTextLine{.text = true, .enter = true};

Prompt mleader_keywords(std::string message, std::vector<std::string> keywords,
                        std::string fallback) {
    return Prompt::make(std::move(message), kMLeaderKeywordsOnly)
        .kw(std::move(keywords))
        .with_default(std::move(fallback));
}

// An unsigned integer from 2 to 64, with an optional leading "+".
std::optional<std::uint32_t> mleader_max_points(std::string_view typed) {
    // One plus sign is removed by hand because std::from_chars does not accept it. "+8" gives 8,
    // while "++8" still holds a sign and fails the digit test.
    std::string_view t = zendral_base::utf8::trim(typed);
    if (t.starts_with('+')) t.remove_prefix(1);
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t n = 0;
    // Only digits are left here, so the remaining failure is overflow: "99999999999" does not fit
    // 32 bits and is refused through `ec`.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    if (n < kMLeaderMinPoints || n > kMLeaderMaxPoints) return std::nullopt;
    return n;
}

} // namespace

// Text is asked for at most once: after any answer `text` holds a value, even an empty one, and
// this turns false. With content first the question comes right after the first point; in the
// other orders it waits until the points are complete.
bool MLeaderM::text_wanted() const {
    if (!content || content_block || text) return false;
    return complete || (order == MLeaderOrder::ContentFirst && points.size() == 1 &&
                        leader_type != LeaderType::None);
}

// Snaps the direction from the last point to the nearest multiple of the constraint angle and
// keeps the distance. With a first angle of 45 degrees, a last point (0,0) and p (10,1), the
// direction is about 5.7 degrees, k rounds to 0 and the result is about (10.05, 0). The first
// segment uses `first_angle`, the second `second_angle`, and later ones are free.
Vec2 MLeaderM::constrained(Vec2 p) const {
    if (points.empty() || points.size() > 2) return p;
    const Vec2 prev = points.back();
    const double c = points.size() == 1 ? first_angle : second_angle;
    const Vec2 d = p - prev;
    const double len = d.len();
    // The comparisons are negated so that NaN also ends up here. A zero distance has no direction,
    // and a zero angle means no constraint and would otherwise be a division by zero.
    if (!(len > 1e-12) || !(c > 1e-9) || !std::isfinite(c)) return p;
    const double k = std::round(normalize_angle(std::atan2(d.y, d.x)) / c);
    return prev + Vec2{std::cos(k * c), std::sin(k * c)} * len;
}

mleader_content::MLeaderContent MLeaderM::content_options() const {
    mleader_content::MLeaderContent out;
    out.leader_type = leader_type;
    // The block is passed on only while block content is switched on. The name itself stays in
    // `block` after a change to text or no content, so it can be offered again later.
    if (content && content_block) out.block = block;
    out.attach_center = attach_center;
    return out;
}

// Works on its own copy, because `points` must stay in the order picked: `prompt` and
// `constrained` take its last element as the latest pick. Picks L then A with landing first come
// back as A, L.
std::vector<Vec2> MLeaderM::arrow_to_landing(std::vector<Vec2> picked) const {
    // Landing first and content first pick from the landing towards the
    // arrowhead.
    if (order != MLeaderOrder::ArrowheadFirst) std::reverse(picked.begin(), picked.end());
    return picked;
}

// Copies the settings but neither the points nor the text. Since it runs at each change,
// cancelling the command later does not take the settings back. A new setting has to be added both
// here and in `start_mleader` to be remembered.
void MLeaderM::save(Session& session) const {
    MLeaderOptions& o = session.mleader_options;
    o.order = order;
    o.leader_type = leader_type;
    o.landing = landing;
    o.content = content;
    o.content_block = content_block;
    o.attach_center = attach_center;
    o.block = block;
    o.max_points = max_points;
    o.first_angle = first_angle;
    o.second_angle = second_angle;
}

Prompt MLeaderM::prompt(const Session&) {
    switch (sub) {
    case Sub::Main:
        break;
    case Sub::Menu:
        return mleader_keywords("Enter an option",
                                {"Leader type", "leader lAnding", "Content type", "Maxpoints",
                                 "First angle", "Second angle", "eXit options"},
                                "eXit options");
    case Sub::LeaderType:
        return mleader_keywords("Select a leader type", {"Straight", "sPline", "None"}, "Straight");
    case Sub::Landing:
        return mleader_keywords("Use landing", {"Yes", "No"}, "Yes");
    case Sub::ContentType:
        return mleader_keywords("Select a content type", {"Block", "Mtext", "None"}, "Mtext");
    case Sub::MaxPoints:
        // The number, angle and block name prompts take a raw line of text, which `option_input`
        // parses and checks itself.
        return Prompt::make("Enter the maximum points for leader line", kMLeaderTextLine);
    case Sub::FirstAngle:
        return Prompt::make("Enter first angle constraint", kMLeaderTextLine);
    case Sub::SecondAngle:
        return Prompt::make("Enter second angle constraint", kMLeaderTextLine);
    case Sub::BlockName:
        return Prompt::make("Enter block name", kMLeaderTextLine);
    case Sub::BlockAttach:
        return mleader_keywords("Specify block attachment", {"Center extents", "Insertion point"},
                                "Center extents");
    }

    // This must come before the point prompts: with content first, the text is due while one point
    // is already held, and the code below would ask for the next point instead.
    if (text_wanted()) return Prompt::make("Enter leader text", kMLeaderTextLine);
    if (points.empty()) {
        // Without a leader line a single location is all that is needed, so the choices of order
        // are not offered.
        if (leader_type == LeaderType::None) {
            return Prompt::make(content && content_block ? "Specify location of the block"
                                                         : "Specify location of the text",
                                kMLeaderPointOrEnter)
                .kw({"Options"})
                .with_default("Options");
        }
        switch (order) {
        case MLeaderOrder::ArrowheadFirst:
            return Prompt::make("Specify leader arrowhead location", kMLeaderPointOrEnter)
                .kw({"leader Landing first", "Content first", "Options"})
                .with_default("Options");
        case MLeaderOrder::LandingFirst:
            return Prompt::make("Specify leader landing location", kMLeaderPointOrEnter)
                .kw({"leader arrowHead first", "Content first", "Options"})
                .with_default("Options");
        case MLeaderOrder::ContentFirst:
            return Prompt::make("Specify location of the text", kMLeaderPointOrEnter)
                .kw({"leader arrowHead first", "leader Landing first", "Options"})
                .with_default("Options");
        }
    }
    // True when the next point reaches the limit. With `max_points` 3, one held point still gives
    // "Specify next point", and two held points name the end of the leader.
    const bool last = points.size() + 1 >= max_points;
    std::string message = "Specify next point";
    if (last) {
        // The last pick is the end opposite to where the order began: the landing after arrowhead
        // first, the arrowhead after the other two orders.
        message = order == MLeaderOrder::ArrowheadFirst ? "Specify leader landing location"
                                                        : "Specify leader arrowhead location";
    }
    Prompt p = Prompt::make(std::move(message), kMLeaderPointOrEnter);
    // There is a last point here, since each order returned its own prompt above while `points`
    // was empty.
    p.base = points.back();
    return p;
}

EngineResult<Step> MLeaderM::input(Session& session, Input in) {
    // Cancel is handled before the dispatch, so it ends the command from the options menu as well
    // as from the point prompts.
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    if (sub == Sub::Main) return main_input(session, in);
    return option_input(session, in);
}

EngineResult<Step> MLeaderM::main_input(Session& session, const Input& in) {
    if (text_wanted()) {
        const auto* typed = std::get_if<Input::Text>(&in.v);
        // Anything but typed text, such as Enter, is stored as an empty string. That still counts
        // as an answer, so the question is not repeated.
        text = typed ? typed->text : std::string();
        if (complete) return finish(session);
        // Content first: the text came after the first point, and the command goes on to pick the
        // rest of the leader.
        return Step::Continue;
    }
    if (const auto* point = std::get_if<Input::Point>(&in.v)) {
        // The constraint is measured from the points held before this one, so it is applied before
        // the new point is stored.
        points.push_back(constrained(point->p));
        // A leader type of None needs just its location, so the first point completes it whatever
        // `max_points` says.
        if (points.size() >= max_points || leader_type == LeaderType::None) complete = true;
        // When text is still due, the machine stays in Main with `complete` set, and the next
        // input is read as the text and finishes the command.
        if (complete && !text_wanted()) return finish(session);
        return Step::Continue;
    }
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        // The order and the options are chosen before the first point.
        if (!points.empty()) return Step::Continue;
        if (k->text == "Content first") {
            order = MLeaderOrder::ContentFirst;
        } else if (k->text == "leader arrowHead first") {
            order = MLeaderOrder::ArrowheadFirst;
        } else if (k->text == "leader Landing first") {
            order = MLeaderOrder::LandingFirst;
        } else {
            sub = Sub::Menu;
        }
        save(session);
        return Step::Continue;
    }
    if (std::holds_alternative<Input::Enter>(in.v)) {
        if (points.empty()) {
            sub = Sub::Menu;
            return Step::Continue;
        }
        // One point is no leader yet: Enter gives up.
        if (points.size() == 1) return Step::Cancelled;
        // Enter ends the leader before `max_points` is reached, once it has at least two points.
        complete = true;
        if (text_wanted()) return Step::Continue;
        return finish(session);
    }
    return Step::Continue;
}

EngineResult<Step> MLeaderM::option_input(Session& session, const Input& in) {
    const auto* k = std::get_if<Input::Keyword>(&in.v);
    const auto* typed = std::get_if<Input::Text>(&in.v);
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    // These are the states whose cases in the switch below read `k` without a check. The block
    // that follows returns whenever no keyword came in, so a new keyword state has to be listed
    // here too.
    const bool keyword_prompt = sub == Sub::Menu || sub == Sub::LeaderType || sub == Sub::Landing ||
                                sub == Sub::ContentType || sub == Sub::BlockAttach;
    if (keyword_prompt) {
        if (typed) {
            session.echo(UserText("Invalid option keyword."));
            return Step::Continue;
        }
        if (enter) {
            // Enter closes the menu, or goes from a submenu back to the menu with the setting left
            // as it was.
            sub = sub == Sub::Menu ? Sub::Main : Sub::Menu;
            return Step::Continue;
        }
        // Points are ignored at every option prompt.
        if (!k) return Step::Continue;
    } else if (enter && sub != Sub::BlockName) {
        sub = Sub::Menu;
        return Step::Continue;
    }

    switch (sub) {
    case Sub::Main:
        return Step::Continue;
    case Sub::Menu:
        if (k->text == "Leader type") {
            sub = Sub::LeaderType;
        } else if (k->text == "leader lAnding") {
            sub = Sub::Landing;
        } else if (k->text == "Content type") {
            sub = Sub::ContentType;
        } else if (k->text == "Maxpoints") {
            sub = Sub::MaxPoints;
        } else if (k->text == "First angle") {
            sub = Sub::FirstAngle;
        } else if (k->text == "Second angle") {
            sub = Sub::SecondAngle;
        } else {
            sub = Sub::Main;
        }
        // Moving between menus changes no setting, so this returns without reaching `save`.
        return Step::Continue;
    case Sub::LeaderType:
        if (k->text == "sPline") {
            leader_type = LeaderType::Spline;
        } else if (k->text == "None") {
            leader_type = LeaderType::None;
        } else {
            leader_type = LeaderType::Straight;
        }
        sub = Sub::Menu;
        break;
    case Sub::Landing:
        landing = k->text == "Yes";
        sub = Sub::Menu;
        break;
    case Sub::ContentType:
        if (k->text == "None") {
            content = false;
            sub = Sub::Menu;
        } else if (k->text == "Block") {
            // The content becomes a block once a name is given.
            content = true;
            // The switch ends in `save`, so a command cancelled at the name prompt leaves text as
            // the remembered content.
            content_block = false;
            sub = Sub::BlockName;
        } else {
            content = true;
            content_block = false;
            sub = Sub::Menu;
        }
        break;
    case Sub::BlockAttach:
        attach_center = k->text == "Center extents";
        sub = Sub::Menu;
        break;
    case Sub::MaxPoints: {
        if (!typed) return Step::Continue;
        const auto n = mleader_max_points(typed->text);
        if (!n) {
            session.echo(UserText("Requires an integer between 2 and 64."));
            return Step::Continue;
        }
        max_points = *n;
        sub = Sub::Menu;
        break;
    }
    case Sub::FirstAngle:
    case Sub::SecondAngle: {
        if (!typed) return Step::Continue;
        const auto a = units::parse_units(zendral_base::utf8::trim(typed->text),
                                          session.angle_settings().units);
        // The negated test refuses NaN along with negative angles. Zero is accepted and turns the
        // constraint off, as `constrained` ignores angles that small.
        if (!a || !(a->radians >= 0.0)) {
            session.echo(UserText("Requires a valid angle."));
            return Step::Continue;
        }
        (sub == Sub::FirstAngle ? first_angle : second_angle) = a->radians;
        sub = Sub::Menu;
        break;
    }
    case Sub::BlockName: {
        if (!typed && !enter) return Step::Continue;
        // Enter looks up the remembered name again, so it has to pass the same check as a typed
        // one. On failure the prompt stays and content remains text.
        auto found = mleader_content::block_name(session, typed ? typed->text : block);
        if (!found) {
            if (!typed)
                session.echo(UserText("Requires the name of a block defined in the drawing."));
            else
                session.echo_text(found.error());
            return Step::Continue;
        }
        block = std::move(*found);
        // Set only after a name was found, so block content chosen in this menu comes with a name
        // that passed the lookup.
        content_block = true;
        sub = Sub::BlockAttach;
        break;
    }
    }
    // Every change counts for the next run at once.
    save(session);
    return Step::Continue;
}

EngineResult<Step> MLeaderM::finish(Session& session) {
    // With neither a line nor content there is nothing to build, so the command ends before any
    // entity is made.
    if (leader_type == LeaderType::None && !content) {
        session.echo(UserText("A multileader needs a leader line or content; nothing was drawn."));
        return Step::Cancelled;
    }
    const std::vector<Vec2> ordered = arrow_to_landing(points);
    auto kind = mleader_kind(session, ordered, text.value_or(""), landing);
    if (!kind) return fail(EngineError::message(UserText("bad leader")));
    // Building the leader and applying its content also happen in `preview` on a const session.
    // The drawing is changed only by `add_entity`, so a failure up to there adds nothing.
    auto applied = mleader_content::apply(session, std::move(*kind), content_options());
    if (!applied) return fail(applied.error());
    auto added = session.add_entity(std::move(*applied));
    if (!added) return fail(added.error());
    return Step::Done;
}

std::vector<zendral_model::Entity> MLeaderM::preview(const Session& session, Vec2 cursor) {
    // Nothing is shown inside the menu, before the first point, or while the leader text is being
    // asked for, since the cursor places no point then.
    if (sub != Sub::Main || points.empty() || complete || text_wanted()) return {};
    std::vector<Vec2> held = points;
    // The cursor goes through the same constraint as a click, so the preview ends where the point
    // would land. It is added to a copy, and `points` is unchanged.
    held.push_back(constrained(cursor));
    auto kind =
        mleader_kind(session, arrow_to_landing(std::move(held)), text.value_or(""), landing);
    // A leader that cannot be built yet just shows no preview; the error is reported only by
    // `finish`.
    if (!kind) return {};
    auto applied = mleader_content::apply(session, std::move(*kind), content_options());
    if (!applied) return {};
    std::vector<zendral_model::Entity> out;
    out.push_back(zendral_model::Entity{{}, session.current_common(), std::move(*applied)});
    return out;
}

EngineResult<std::unique_ptr<Interactive>> start_mleader(const Session& session) {
    const MLeaderOptions& o = session.mleader_options;
    auto m = std::make_unique<MLeaderM>();
    m->block = o.block;
    // Brings a stored limit into the range the prompt enforces: 0 becomes 2 and 100 becomes 64.
    m->max_points = std::clamp(o.max_points, kMLeaderMinPoints, kMLeaderMaxPoints);
    m->first_angle = o.first_angle;
    m->second_angle = o.second_angle;
    m->landing = o.landing;
    m->content = o.content;
    m->attach_center = o.attach_center;
    m->order = o.order;
    m->leader_type = o.leader_type;
    // A remembered block that is gone from this drawing leaves text content.
    const zendral_model::Drawing* d = drawing_of(session);
    // Only this run's flag is cleared. The name was copied above and the session keeps its own
    // flag until the next `save` overwrites it.
    m->content_block = o.content_block && d != nullptr && d->block(o.block) != nullptr;
    return std::unique_ptr<Interactive>(std::move(m));
}

} // namespace zendral_engine::cmd::annotate
