// LIST: the listing of one object, the JSON runner and the typed machine.
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/inquiry/report.hpp"
#include "inquiry_detail.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity_json.hpp"

namespace zendral_engine::cmd::inquiry {

using nlohmann::json;
using zendral_model::KindId;

namespace {

// The upper-case type name a listing starts with.
std::string type_name(const zendral_model::EntityKind& kind) {
    // There is no default case, which lets a compiler that checks enum switches point out a kind
    // added later without a name.
    switch (kind.id()) {
    case KindId::Line:
        return "LINE";
    case KindId::Point:
        return "POINT";
    case KindId::Circle:
        return "CIRCLE";
    case KindId::Arc:
        return "ARC";
    case KindId::Ellipse:
        return "ELLIPSE";
    case KindId::LwPolyline:
        return "LWPOLYLINE";
    // A polygon mesh is read from, and written as, a POLYLINE record too.
    case KindId::Polyline3d:
    case KindId::PolyMesh:
        return "POLYLINE";
    case KindId::Spline:
        return "SPLINE";
    case KindId::Helix:
        return "HELIX";
    case KindId::Ray:
        return "RAY";
    case KindId::XLine:
        return "XLINE";
    case KindId::Text:
        return "TEXT";
    case KindId::MText:
        return "MTEXT";
    case KindId::AttDef:
        return "ATTDEF";
    case KindId::Insert:
        return "INSERT";
    case KindId::Dimension:
        return "DIMENSION";
    case KindId::MLine:
        return "MLINE";
    case KindId::Leader:
        return "LEADER";
    case KindId::MLeader:
        return "MULTILEADER";
    case KindId::Hatch:
        return "HATCH";
    case KindId::Solid:
        return "SOLID";
    case KindId::Trace:
        return "TRACE";
    case KindId::Face3d:
        return "3DFACE";
    case KindId::Region:
        return "REGION";
    case KindId::Viewport:
        return "VIEWPORT";
    case KindId::Image:
        return "IMAGE";
    case KindId::Wipeout:
        return "WIPEOUT";
    case KindId::Table:
        return "ACAD_TABLE";
    case KindId::Tolerance:
        return "TOLERANCE";
    case KindId::Unknown:
        // An unknown entity goes by the type name it carries. Reading it without a null check
        // relies on the id having just been tested.
        return kind.get<zendral_model::Unknown>()->dxf_type;
    }
    // Reached only for an id outside the cases above; the listing then starts with an empty name.
    return {};
}

// The most characters one run of LIST produces, every listing together: a
// polyline of about a million vertices. A larger listing is refused rather
// than built, so that a hostile drawing or handle list cannot exhaust memory.
constexpr std::size_t kMaxListing = std::size_t{64} << 20;

std::string too_long_text() {
    return "the listing is longer than " + std::to_string(kMaxListing) + " characters";
}

// Builds a listing line by line, at most `limit` characters of it.
struct Lines {
    // Once a line has been refused, `over` stays set and later lines are ignored, even short ones
    // that would fit. The text therefore never has a gap in the middle, and the caller need test
    // `over` only once, at the end.
    const Session& session;
    std::size_t limit;
    std::string text;
    bool over = false;

    void line(std::size_t indent, std::string_view body) {
        if (over) return;
        // The 1 stands for the line break and is counted for the first line too, which has none.
        // With a limit of 20 and an indent of 10, a first line of 9 characters fits and one of 10
        // does not.
        if (text.size() + 1 + indent + body.size() > limit) {
            over = true;
            return;
        }
        if (!text.empty()) text += '\n';
        text.append(indent, ' ');
        text += body;
    }
    // Numbers and angles go through the session's formats, so the same object can read differently
    // in two sessions.
    std::string d(double v) const { return fmt_d(session, v); }
    std::string a(double v) const { return fmt_a(session, v); }
    // The model's points are flat here, so Z is printed as a zero in the session's format to fill
    // out the usual triple.
    std::string xyz(double x, double y) const {
        return "X=" + d(x) + "  Y=" + d(y) + "  Z=" + d(0.0);
    }
};

// Writes the part of a listing that depends on the kind. Kinds without a branch of their own are
// printed as the JSON of their geometry, so a new kind is listable before it gets a layout here.
void body(Lines& out, const zendral_model::EntityKind& kind) {
    if (const auto* l = kind.get<zendral_model::Line>()) {
        out.line(14, "from point, " + out.xyz(l->a.x, l->a.y));
        out.line(16, "to point, " + out.xyz(l->b.x, l->b.y));
        const double dx = l->b.x - l->a.x;
        const double dy = l->b.y - l->a.y;
        // Length and angle both come from the difference of the end points: from (1, 1) to (4, 5)
        // the steps are 3 and 4, and the length is 5.
        out.line(10, "Length = " + out.d(std::hypot(dx, dy)) +
                         ",  Angle in XY Plane = " + out.a(xy_angle(dx, dy)));
    } else if (const auto* c = kind.get<zendral_model::Circle>()) {
        out.line(12, "center point, " + out.xyz(c->center.x, c->center.y));
        out.line(12, "radius " + out.d(c->radius));
        out.line(5, "circumference " + out.d(2.0 * std::numbers::pi * c->radius));
        out.line(13, "area " + out.d(std::numbers::pi * c->radius * c->radius));
    } else if (const auto* arc = kind.get<zendral_model::Arc>()) {
        out.line(12, "center point, " + out.xyz(arc->center.x, arc->center.y));
        out.line(12, "radius " + out.d(arc->radius));
        out.line(12, "start angle " + out.a(arc->start));
        out.line(14, "end angle " + out.a(arc->end));
    } else if (const auto* pl = kind.get<zendral_model::LwPolyline>()) {
        const zendral_geom::Polyline path{pl->vertices, pl->closed};
        out.line(12, pl->closed ? "Closed" : "Open");
        out.line(4, "Constant width    " + out.d(pl->const_width));
        if (pl->closed) {
            // A polyline's area can carry a sign for its direction of travel; the listing shows
            // the size alone.
            out.line(13, "area   " + out.d(std::abs(path.area())));
            out.line(8, "perimeter   " + out.d(path.len()));
        } else {
            out.line(11, "length   " + out.d(path.len()));
        }
        for (const zendral_geom::PolyVertex& v : pl->vertices) {
            // Further lines would be ignored anyway, but stopping here saves formatting the
            // coordinates of every remaining vertex.
            if (out.over) break;
            out.line(10, "at point  " + out.xyz(v.p.x, v.p.y));
        }
    } else if (const auto* t = kind.get<zendral_model::Text>()) {
        out.line(12, "Style = \"" + t->style + "\"");
        out.line(7, "start point, X=" + out.d(t->insert.x) + "  Y=" + out.d(t->insert.y));
        out.line(10, "height " + out.d(t->height));
        out.line(11, "text " + t->value);
        out.line(8, "rotation angle " + out.a(t->rotation));
    } else {
        // A table that its kept block draws says so before its data.
        if (const auto* table = kind.get<zendral_model::Table>(); table && table->keptBlock)
            out.line(10, "its cells could not be read; it is drawn from its block \"" +
                             table->keptBlock->block + "\"");
        std::string geometry;
        zendral_model::append_json(geometry, kind);
        // The geometry goes in as a single line, so it is either kept whole or refused whole.
        out.line(10, geometry);
    }
}

// The listing of one object in at most `limit` characters; none when it
// takes more. Empty without a drawing or when no store holds the handle.
std::optional<std::string> listing(const Session& session, zendral_model::Handle handle,
                                   std::size_t limit) {
    // Two results must be kept apart: an empty string means there was nothing to list, while no
    // value means that the listing did not fit.
    auto st = session.state();
    if (!st) return std::string();
    const std::optional<detail::Found> found = detail::find_entity(*(*st)->drawing, handle);
    if (!found) return std::string();
    const zendral_model::Entity& e = *found->entity;
    Lines out{session, limit, {}, false};
    out.line(18, type_name(e.kind) + "     Layer: \"" + e.common.layer + "\"");
    out.line(28, found->paper ? "Space: Paper space" : "Space: Model space");
    out.line(19, "Handle = " + e.handle.hex());
    body(out, e.kind);
    // The lines that did fit are dropped as well, so a caller never gets part of a listing.
    if (out.over) return std::nullopt;
    // A member of a local is not moved by itself on return; without the move a long listing would
    // be copied.
    return std::move(out.text);
}

// Echoes each listing; one past what a run may list stops it with a line
// saying so.
void echo_listings(Session& session, const std::vector<zendral_model::Handle>& handles) {
    // One allowance for the whole run, not one for each object: a first listing of 1,000
    // characters leaves 67,107,864 of the 67,108,864.
    std::size_t left = kMaxListing;
    for (zendral_model::Handle h : handles) {
        const std::optional<std::string> text = listing(session, h, left);
        if (!text) {
            session.echo(UserText("*Listing stopped*: the listing is longer than {n} characters.",
                                  {{"n", std::to_string(kMaxListing)}}));
            // What has been echoed so far stays on screen; the remaining handles are not looked
            // at.
            return;
        }
        // Cannot drop below zero, since a listing that is returned is never longer than the
        // allowance it was given.
        left -= text->size();
        echo_lines(session, *text);
    }
}

} // namespace

// Gives an empty string both when the handle is not found and when the listing is too long, so a
// caller cannot tell the two apart.
std::string list_text(const Session& session, zendral_model::Handle handle) {
    return listing(session, handle, kMaxListing).value_or(std::string());
}

// Joins the listings into one message with a blank line between them. Unlike the echoing form, it
// is all or nothing: one listing too many fails the whole call and no partial message is returned.
EngineResult<JsonValue> run_list(Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return zendral_base::fail(handles.error());
    std::string message;
    for (std::size_t i = 0; i < handles->size(); ++i) {
        if (i > 0) message += "\n\n";
        // Measured after the separator is added, so that the blank lines count towards the maximum
        // too.
        const std::size_t used = message.size();
        const std::optional<std::string> text =
            used > kMaxListing ? std::nullopt : listing(session, (*handles)[i], kMaxListing - used);
        if (!text) return zendral_base::fail(bad("list", too_long_text()));
        message += *text;
    }
    json out = json::object();
    out["message"] = std::move(message);
    return JsonValue(std::move(out));
}

// --- ListM ---

EngineResult<Step> ListM::begin(Session& session) {
    // When the selection phase is finished as soon as it begins, the objects are listed at once
    // and no prompt is shown. Otherwise the phase is kept for input() to carry on with.
    machines::SelectPhase start = machines::SelectPhase::begin(session);
    if (start.done) {
        echo_listings(session, start.picked);
        return Step::Done;
    }
    phase = std::move(start);
    return Step::Continue;
}

Prompt ListM::prompt(const Session&) {
    // Before begin() has stored a phase, the prompt comes from a fresh one, so asking early is
    // harmless.
    return phase ? phase->prompt() : machines::SelectPhase{}.prompt();
}

EngineResult<Step> ListM::input(Session& session, Input input) {
    // Makes sure there is a phase to feed, even if input arrives without begin() having stored
    // one.
    if (!phase) phase = machines::SelectPhase{};
    const std::optional<std::vector<zendral_model::Handle>> chosen =
        machines::feed_phase(phase, session, input);
    // No value means the selection is still going on. A finished selection gives its handles, and
    // the listing ends the command.
    if (!chosen) return Step::Continue;
    echo_listings(session, *chosen);
    return Step::Done;
}

// Only creates the machine; the selection is not looked at until begin() runs.
EngineResult<std::unique_ptr<Interactive>> start_list(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<ListM>());
}

} // namespace zendral_engine::cmd::inquiry
