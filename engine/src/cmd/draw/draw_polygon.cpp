// POLYGON and DONUT: a regular polygon and a filled ring, each one closed
// lightweight polyline.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/draw.hpp"
#include "cmd/draw/draw_shapes.hpp"
#include "cmd/draw/shapes.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::draw {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::HVal;
using zendral_model::LwPolyline;

namespace {

// Builds closed polylines from a JSON request or a typed dialogue and adds them to the session's
// drawing. The JSON entry points read their arguments in one pass, while the interactive classes
// fill optional members answer by answer. The first empty member decides both which question is
// shown and how the next input is read, so prompt and input must test the members in the same
// order. Both routes and the previews share the geometry helpers. Remembered answers outlive a
// command: side count and ring diameters in the drawing header, the inscribed or circumscribed
// choice in the session.
constexpr std::string_view kPolygon = "polygon";
constexpr std::string_view kDonut = "donut";
constexpr std::int64_t kDefaultSides = 4;
constexpr double kDefaultInside = 0.5;
constexpr double kDefaultOutside = 1.0;

// Serves the refusals of the typed DONUT as well as those of POLYGON.
EngineError polygon_message(UserText said) {
    return EngineError::message(std::move(said));
}

EntityKind closed_outline(std::vector<PolyVertex> vertices) {
    LwPolyline pl;
    pl.vertices = std::move(vertices);
    pl.closed = true;
    return EntityKind{std::move(pl)};
}

// Clamps while the value is still signed, so that a negative header value becomes the minimum
// instead of wrapping to a huge size: -1 gives 3 and 5000 gives 1024.
std::size_t bounded_sides(std::int64_t n) {
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(n, static_cast<std::int64_t>(kMinPolygonSides),
                                 static_cast<std::int64_t>(kMaxPolygonSides)));
}

// The point that places a polygon of radius `r` about `c` with its bottom edge
// horizontal: a vertex half a step right of straight down when inscribed, the
// middle of the bottom edge when circumscribed.
Vec2 upright_point(Vec2 c, double r, std::size_t sides, bool inscribed) {
    // The clamp also keeps the divisor below from being zero.
    const double n = static_cast<double>(bounded_sides(static_cast<std::int64_t>(sides)));
    // With 4 sides, radius 10 and centre (0, 0), the inscribed angle is -90 + 45 = -45 degrees,
    // which puts a corner at about (7.07, -7.07). Circumscribed, the angle stays -90 degrees and
    // the edge middle is (0, -10).
    const double t = -zendral_geom::kPi / 2.0 + (inscribed ? zendral_geom::kPi / n : 0.0);
    return Vec2::polar(c, r, t);
}

// A typed side count: an unsigned decimal integer, optionally led by "+".
std::optional<std::size_t> typed_sides(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    // Only one sign is dropped, and a lone "+" leaves an empty text that the next test refuses.
    // "+6" gives 6, while "-6", "6.0" and "++6" give nothing.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t n = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    // A digit string too long for 64 bits sets r.ec, so it is refused like any other count out of
    // range.
    if (r.ec != std::errc() || n < kMinPolygonSides || n > kMaxPolygonSides) return std::nullopt;
    return static_cast<std::size_t>(n);
}

// `sides` of the JSON form: 4 when absent or null, else an integer 3..1024.
EngineResult<std::size_t> json_sides(const json& args) {
    const json* v = member(args, "sides");
    if (v == nullptr || v->is_null()) return static_cast<std::size_t>(kDefaultSides);
    std::optional<std::uint64_t> n;
    if (v->is_number_unsigned()) {
        // The library keeps signed and unsigned integers apart. Parsed text yields unsigned for 6,
        // but a value built from a C++ int is signed, hence the second branch. A float such as 6.0
        // matches neither and is refused.
        n = v->get<std::uint64_t>();
    } else if (v->is_number_integer() && v->get<std::int64_t>() >= 0) {
        n = static_cast<std::uint64_t>(v->get<std::int64_t>());
    }
    if (!n || *n < kMinPolygonSides || *n > kMaxPolygonSides)
        return fail(bad(kPolygon, "sides must be 3..1024"));
    return static_cast<std::size_t>(*n);
}

// Wraps the outline in an entity with the session's current common properties but adds nothing to
// the drawing. No kind gives an empty list.
std::vector<Entity> as_preview(const Session& session, std::optional<EntityKind> kind) {
    std::vector<Entity> out;
    if (kind) out.push_back(Entity{{}, session.current_common(), std::move(*kind)});
    return out;
}

// The donut for centre `c`: a circle of the mean radius drawn as two half
// circles, as wide as the ring.
EntityKind donut_kind(Vec2 c, double inside, double outside) {
    // The sign of a diameter is dropped here, so callers may pass typed values unchanged.
    const double di = std::fabs(inside);
    const double d_o = std::fabs(outside);
    // Half of the mean diameter. For 0.5 and 1.0, u is 0.375 and the width below is 0.25, so the
    // ring covers radii 0.25 to 0.5.
    const double u = (di + d_o) / 4.0;
    LwPolyline pl;
    // A bulge is the tangent of a quarter of the arc's angle, so 1.0 is a half circle. The first
    // arc runs from the left point to the right one, and the closing piece brings the second back.
    pl.vertices = {PolyVertex{{c.x - u, c.y}, 1.0, 0.0, 0.0},
                   PolyVertex{{c.x + u, c.y}, 1.0, 0.0, 0.0}};
    pl.closed = true;
    // The absolute difference makes the order of the diameters irrelevant: 2 and 1 draw the same
    // ring as 1 and 2.
    pl.const_width = std::fabs(d_o - di) / 2.0;
    return EntityKind{std::move(pl)};
}

// Reads a remembered diameter for the prompt and for Enter alike, so the value offered is the
// value taken. A session without a readable state yields the fallback instead of an error.
double donut_header(const Session& session, std::string_view name, double fallback) {
    auto state = session.state();
    if (!state) return fallback;
    return (*state)->drawing->header.f64(name, fallback);
}

// The shortest decimal text that reads back to the same number ("0.5", "1").
std::string shortest_text(double v) {
    // The shortest round-trip form of a double needs at most 24 characters, so the conversion fits
    // and its error code is not looked at.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

// --- POLYGON ---

EngineResult<JsonValue> run_polygon(Session& session, const json& args) {
    auto sides = json_sides(args);
    if (!sides) return fail(sides.error());

    std::vector<PolyVertex> vertices;
    // An edge wins over centre and radius, which are then not read at all, and neither are
    // `inscribed` and `angle`.
    if (auto edge = points_param(args, "edge")) {
        if (edge->size() < 2) return fail(bad(kPolygon, "edge needs 2 points"));
        // Two coinciding endpoints give the edge no direction, so there is nothing to turn the
        // polygon by.
        if ((*edge)[0].dist((*edge)[1]) <= 1e-12)
            return fail(bad(kPolygon, "edge endpoints must differ"));
        vertices = polygon_from_edge(*sides, (*edge)[0], (*edge)[1]);
    } else {
        auto center = point_req(kPolygon, args, "center");
        if (!center) return fail(center.error());
        // The result has two layers: the outer one carries an error, the inner one is empty when
        // no radius was given. Both must be tested before the double dereference below.
        auto radius = size_param(kPolygon, args, "radius", false);
        if (!radius) return fail(radius.error());
        if (!*radius) return fail(bad(kPolygon, "`radius` (number) is required"));
        const bool inscribed = bool_or(args, "inscribed", true);
        Vec2 point = upright_point(*center, **radius, *sides, inscribed);
        const json* angle = member(args, "angle");
        // `angle` is in degrees from the centre and replaces the upright placement: 90 puts the
        // placing point straight above the centre. A value that is not a finite number is ignored,
        // not refused.
        if (angle != nullptr && angle->is_number() && std::isfinite(angle->get<double>())) {
            point =
                Vec2::polar(*center, **radius, angle->get<double>() * zendral_geom::kPi / 180.0);
        }
        vertices = polygon_vertices(*center, point, *sides, inscribed);
    }
    auto handle = session.add_entity(closed_outline(std::move(vertices)));
    if (!handle) return fail(handle.error());
    return added(*handle);
}

Prompt PolygonM::prompt(const Session& session) {
    if (!sides) {
        std::int64_t remembered = kDefaultSides;
        if (auto state = session.state())
            remembered = (*state)->drawing->header.i64("POLYSIDES", kDefaultSides);
        return Prompt::make("Enter number of sides", {.number = true, .enter = true})
            .with_default(std::to_string(remembered));
    }
    // Tested before the centre, because the centre stays empty for the whole of edge mode.
    if (edge_mode) {
        Prompt p = Prompt::make(edge_points.empty() ? "Specify first endpoint of edge"
                                                    : "Specify second endpoint of edge",
                                {.point = true, .enter = true});
        if (!edge_points.empty()) p.base = edge_points.front();
        return p;
    }
    if (!center) {
        return Prompt::make("Specify center of polygon", {.point = true, .enter = true})
            .kw({"Edge"});
    }
    if (!inscribed) {
        return Prompt::make("Enter an option", {.text = true, .enter = true})
            .kw({"Inscribed in circle", "Circumscribed about circle"})
            .with_default(session.polygon_circumscribed ? "C" : "I");
    }
    Prompt p =
        Prompt::make("Specify radius of circle", {.point = true, .number = true, .enter = true});
    p.base = center;
    return p;
}

EngineResult<Step> PolygonM::take_sides(Session& session, const Input& in) {
    std::size_t n = 0;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        const auto typed = typed_sides(t->text);
        if (!typed) return fail(polygon_message(UserText("Requires an integer between 3 and 1024.")));
        n = *typed;
    } else if (std::holds_alternative<Input::Enter>(in.v)) {
        auto state = session.state();
        if (!state) return fail(state.error());
        // Enter takes the remembered count, forced into the permitted range since the header may
        // hold any integer. The clamped count is then written back below.
        n = bounded_sides((*state)->drawing->header.i64("POLYSIDES", kDefaultSides));
    } else {
        return Step::Continue;
    }
    sides = n;
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->header.set("POLYSIDES", HVal::Int{static_cast<std::int64_t>(n)});
    return Step::Continue;
}

// Needs `sides`, `center` and `inscribed` to be set; input comes here only once they are. A picked
// point fixes both size and rotation, whereas a typed radius fixes only the size and leaves the
// polygon upright.
EngineResult<Step> PolygonM::take_radius(Session& session, const Input& in) {
    const Vec2 c = *center;
    Vec2 point;
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        if (p->p.dist(c) <= 1e-12) return fail(polygon_message(UserText("Value must be positive and nonzero.")));
        point = p->p;
    } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        const auto r = units::parse_distance(t->text);
        if (!r) return fail(polygon_message(UserText("Requires numeric distance or point.")));
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values; infinity needs the second test.
        if (!(*r > 0.0) || !std::isfinite(*r)) return fail(polygon_message(UserText("Value must be positive and nonzero.")));
        point = upright_point(c, *r, *sides, *inscribed);
    } else {
        return Step::Continue;
    }
    auto handle =
        session.add_entity(closed_outline(polygon_vertices(c, point, *sides, *inscribed)));
    if (!handle) return fail(handle.error());
    return Step::Done;
}

EngineResult<Step> PolygonM::input(Session& session, Input in) {
    if (!sides) return take_sides(session, in);

    if (edge_mode) {
        const auto* p = std::get_if<Input::Point>(&in.v);
        if (p == nullptr) return Step::Continue;
        // The first endpoint is kept after this refusal, so only the second one is asked for
        // again.
        if (!edge_points.empty() && edge_points.front().dist(p->p) <= 1e-12)
            return fail(polygon_message(UserText("Edge endpoints must differ.")));
        edge_points.push_back(p->p);
        if (edge_points.size() < 2) return Step::Continue;
        auto handle = session.add_entity(
            closed_outline(polygon_from_edge(*sides, edge_points[0], edge_points[1])));
        if (!handle) {
            // Takes the second endpoint back so that the list holds one point again and the prompt
            // repeats its question. Left in place, a new pick would become a third point, while
            // the polygon would still be built from the first two.
            edge_points.pop_back();
            return fail(handle.error());
        }
        return Step::Done;
    }

    if (!center) {
        if (const auto* p = std::get_if<Input::Point>(&in.v)) {
            center = p->p;
        } else if (std::holds_alternative<Input::Keyword>(in.v)) {
            edge_mode = true; // Edge is the only keyword here
        }
        return Step::Continue;
    }

    if (!inscribed) {
        bool choice = true;
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
            // The keyword text is one of the two offered by prompt, which differ in their first
            // letter.
            choice = k->text.starts_with('I');
        } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
            // Anything not starting with "c" counts as inscribed, blank too.
            std::string_view typed = t->text;
            while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.front())))
                typed.remove_prefix(1);
            choice = typed.empty() || (typed.front() != 'c' && typed.front() != 'C');
        } else if (std::holds_alternative<Input::Enter>(in.v)) {
            choice = !session.polygon_circumscribed;
        } else {
            return Step::Continue;
        }
        inscribed = choice;
        // Stored as soon as the choice is made, before any polygon exists, so the next POLYGON in
        // this session offers it even if this one is abandoned.
        session.polygon_circumscribed = !choice;
        return Step::Continue;
    }

    return take_radius(session, in);
}

std::vector<Entity> PolygonM::preview(const Session& session, Vec2 cursor) {
    const std::size_t n = sides.value_or(static_cast<std::size_t>(kDefaultSides));
    // Something is drawn only when a single point is still open: the second endpoint here, or the
    // radius point below. The earlier questions show nothing.
    if (edge_mode && edge_points.size() == 1)
        return as_preview(session, closed_outline(polygon_from_edge(n, edge_points[0], cursor)));
    if (center && inscribed)
        return as_preview(session,
                          closed_outline(polygon_vertices(*center, cursor, n, *inscribed)));
    return {};
}

EngineResult<std::unique_ptr<Interactive>> start_polygon(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<PolygonM>());
}

// --- DONUT ---

EngineResult<JsonValue> run_donut(Session& session, const json& args) {
    auto center = point_req(kDonut, args, "center");
    if (!center) return fail(center.error());
    auto inside = size_param(kDonut, args, "inside", true);
    if (!inside) return fail(inside.error());
    auto outside = size_param(kDonut, args, "outside", false);
    if (!outside) return fail(outside.error());
    const double di = inside->value_or(kDefaultInside);
    const double d_o = outside->value_or(kDefaultOutside);
    // The defaults take part in this test: `inside` 2 without `outside` compares 2 with 1 and is
    // refused. Equal diameters pass and give a ring of zero width.
    if (d_o < di) return fail(bad(kDonut, "`inside` must not be larger than `outside`"));
    auto handle = session.add_entity(donut_kind(*center, di, d_o));
    if (!handle) return fail(handle.error());
    return added(*handle);
}

Prompt DonutM::prompt(const Session& session) {
    constexpr Accept kDiameter{.number = true, .enter = true};
    if (!inside) {
        return Prompt::make("Specify inside diameter of donut", kDiameter)
            .with_default(shortest_text(donut_header(session, "DONUTID", kDefaultInside)));
    }
    if (!outside) {
        return Prompt::make("Specify outside diameter of donut", kDiameter)
            .with_default(shortest_text(donut_header(session, "DONUTOD", kDefaultOutside)));
    }
    return Prompt::make("Specify center of donut", {.point = true, .enter = true});
}

EngineResult<Step> DonutM::input(Session& session, Input in) {
    // The two diameters share this branch. The inside one is asked first, so while it is empty the
    // answer belongs to it, and only afterwards to the outside one.
    if (!inside || !outside) {
        const bool asking_inside = !inside;
        std::optional<double> value;
        if (const auto* t = std::get_if<Input::Text>(&in.v)) {
            value = units::parse_distance(t->text);
            if (!value) return fail(polygon_message(UserText("Requires a distance.")));
        } else if (std::holds_alternative<Input::Enter>(in.v)) {
            value = asking_inside ? donut_header(session, "DONUTID", kDefaultInside)
                                  : donut_header(session, "DONUTOD", kDefaultOutside);
        } else {
            return Step::Continue;
        }
        (asking_inside ? inside : outside) = value;
        return Step::Continue;
    }

    // Enter is the way out of the placing loop. Until then each picked point adds another donut
    // with the same diameters, because the end of this method returns Continue, not Done.
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    const auto* p = std::get_if<Input::Point>(&in.v);
    if (p == nullptr) return Step::Continue;
    auto handle = session.add_entity(donut_kind(p->p, *inside, *outside));
    if (!handle) return fail(handle.error());
    // The diameters are remembered only after a donut was added, so a run that ends without
    // placing one leaves the header as it was.
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    // The values as typed, a negative one included: the next run offers them.
    (*drawing)->header.set("DONUTID", HVal::Real{*inside});
    (*drawing)->header.set("DONUTOD", HVal::Real{*outside});
    return Step::Continue;
}

std::vector<Entity> DonutM::preview(const Session& session, Vec2 cursor) {
    // The outline follows the cursor as its centre once both diameters are known.
    if (!inside || !outside) return {};
    return as_preview(session, donut_kind(cursor, *inside, *outside));
}

EngineResult<std::unique_ptr<Interactive>> start_donut(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<DonutM>());
}

} // namespace zendral_engine::cmd::draw
