// LEADER and MLEADER by JSON, and the multileader payload both MLEADER paths
// build with the current multileader style.
#include "cmd/annotate/annotate_leader.hpp"

#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/leader.hpp"
#include "zendral_model/styles.hpp"

namespace zendral_engine::cmd::annotate {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::EntityKind;

namespace {

// The note of a leader when no dimension style gives a text height.
constexpr double kLeaderNoteHeight = 0.18;

Vec3 leader_flat(Vec2 p) {
    return {p.x, p.y, 0.0};
}

// The multileader style new multileaders take: the one CMLEADERSTYLE names,
// else the drawing's first, else the built-in values.
zendral_model::MLeaderStyle current_mleader_style(const zendral_model::Drawing& d) {
    // "Standard" stays the name to look up when the variable is missing or holds something other
    // than a string, so a style of that name is preferred to the drawing's first one.
    std::string wanted = "Standard";
    if (const auto* v = d.header.get("CMLEADERSTYLE"))
        if (const auto* text = std::get_if<zendral_model::HVal::Str>(&v->value))
            wanted = text->value;
    // Returned by value, so the caller can scale the sizes without changing the style stored in
    // the drawing.
    if (const auto* found = d.mleader_styles.find(wanted)) return *found;
    if (!d.mleader_styles.empty()) return d.mleader_styles.front();
    return zendral_model::MLeaderStyle{};
}

// DIMSCALE as a number; 1 when it is missing, unreadable or not finite.
double leader_dimscale(const zendral_model::Drawing& d) {
    const auto* v = d.header.get("DIMSCALE");
    if (v == nullptr) return 1.0;
    const auto value = v->as_f64();
    return value && std::isfinite(*value) ? *value : 1.0;
}

// Turns each line feed into \P, the paragraph break of MText, so a two-line "A" and "B" becomes
// `A\PB`. Everything else passes through unchanged, including formatting codes already in the
// text.
std::string leader_paragraphs(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\n') {
            out += "\\P";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

EngineResult<JsonValue> run_leader(Session& session, const json& args) {
    const auto points = points_param(args, "points");
    if (!points) return fail(bad("leader", "`points` is required"));
    if (points->size() < 2) return fail(bad("leader", "need 2+ points"));

    // Read once, so that the leader and the height of its note come from the same dimension style.
    const std::string dim_style = style(session);
    zendral_model::Leader leader;
    for (const Vec2 p : *points) leader.vertices.push_back(leader_flat(p));
    leader.style = dim_style;
    auto added = session.add_entity(
        EntityKind{zendral_model::Boxed<zendral_model::Leader>(std::move(leader))});
    if (!added) return fail(added.error());
    // The leader's handle goes in first and the note's is appended after it; callers tell the two
    // apart by position.
    json handles = json::array({added->hex()});

    if (const auto note = str_param(args, "text")) {
        const zendral_model::Drawing* d = drawing_of(session);
        const zendral_model::DimStyle* ds = d ? d->dim_style(dim_style) : nullptr;
        const double h = ds ? ds->textHeight : kLeaderNoteHeight;
        const Vec2 last = points->back();
        zendral_model::MText m;
        // Half a text height right of and above the last vertex: with a height of 0.18 and a last
        // point of (4, 3) the note goes to (4.09, 3.09).
        m.insert = {last.x + h / 2.0, last.y + h / 2.0, 0.0};
        m.height = h;
        m.width = 0.0;
        m.attach = 4;
        m.rotation = 0.0;
        m.style = "Standard";
        m.contents = std::string(*note);
        m.lineSpacing = 1.0;
        m.lineSpacingExact = false;
        auto text = session.add_entity(
            EntityKind{zendral_model::Boxed<zendral_model::MText>(std::move(m))});
        if (!text) return fail(text.error());
        handles.push_back(text->hex());
    }
    return JsonValue(json{{"handles", std::move(handles)}});
}

// Only builds the entity; adding it to the drawing is left to the caller, which can still change
// its content first.
std::optional<EntityKind> mleader_kind(const Session& session, std::span<const Vec2> points,
                                       std::string_view text, bool landing) {
    const zendral_model::Drawing* d = drawing_of(session);
    if (d == nullptr || points.empty()) return std::nullopt;

    zendral_model::MLeaderStyle st = current_mleader_style(*d);
    // An annotative style is scaled by the annotation scale when drawn, so
    // DIMSCALE must not scale it a second time.
    if (!st.annotative) {
        const double k = leader_dimscale(*d);
        st.arrowSize *= k;
        st.textHeight *= k;
        st.landingGap *= k;
        st.dogleg *= k;
    }

    const Vec2 land = points.back();
    // The text goes on the side away from the arrowhead. From (0, 0) to (4, 3) that is the right
    // (1); from (4, 3) to (0, 0) the left (-1). A vertical leader or a single point counts as
    // right.
    const double side = points.size() >= 2 && points.front().x > land.x ? -1.0 : 1.0;
    // Taken after the scaling above, so it is in final units. Zero without a landing, which also
    // pulls the text in to just the gap.
    const double landing_length = landing ? st.dogleg : 0.0;

    zendral_model::MLeader ml;
    std::vector<Vec3> leg;
    // The landing is kept apart from the leg: (0, 0), (4, 3) gives a leg of (0, 0) alone.
    // Comparing `i + 1` avoids unsigned wrap-around, and a single point leaves the leg empty.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) leg.push_back(leader_flat(points[i]));
    ml.leaders.push_back(std::move(leg));
    ml.landing = leader_flat(land);
    ml.dogleg = landing_length;
    ml.style = st.name;
    ml.arrowSize = st.arrowSize;
    ml.spline = false;
    if (!text.empty()) {
        zendral_model::MText m;
        m.contents = leader_paragraphs(text);
        m.style = st.textStyle;
        // With a gap of 0.09 and a landing length of 0.36 at (4, 3), the text starts at x 4.45 on
        // the right side or 3.55 on the left.
        m.insert = {land.x + side * (st.landingGap + landing_length), land.y, 0.0};
        m.height = st.textHeight;
        m.width = 0.0;
        m.rotation = 0.0;
        m.lineSpacing = 1.0;
        m.lineSpacingExact = false;
        // MText attachment 4 is middle left and 6 middle right, so the text grows away from the
        // landing on either side.
        m.attach = side > 0.0 ? 4 : 6;
        ml.text = std::move(m);
    }
    return EntityKind{zendral_model::Boxed<zendral_model::MLeader>(std::move(ml))};
}

EngineResult<JsonValue> run_mleader(Session& session, const json& args) {
    const auto points = points_param(args, "points");
    if (!points) return fail(bad("mleader", "`points` (arrow \u2026 landing) is required"));
    // Read before the points are counted, because the leader type decides whether one point is
    // enough.
    auto content = mleader_content::json_content(session, args);
    if (!content) return fail(content.error());
    const bool location_only =
        points->size() == 1 && content->leader_type == mleader_content::LeaderType::None;
    if (points->size() < 2 && !location_only)
        return fail(bad("mleader", "need an arrowhead and a landing point"));
    // Missing text becomes an empty string, which `mleader_kind` takes as no text at all.
    const std::string_view text = str_param(args, "text").value_or("");
    auto kind = mleader_kind(session, *points, text, true);
    if (!kind) return fail(bad("mleader", "bad points"));
    // Applied before the entity is added, so a failure here leaves the drawing without a half-made
    // multileader.
    auto applied = mleader_content::apply(session, std::move(*kind), *content);
    if (!applied) return fail(applied.error());
    auto added = session.add_entity(std::move(*applied));
    if (!added) return fail(added.error());
    return JsonValue(json{{"handle", added->hex()}});
}

} // namespace zendral_engine::cmd::annotate
