#include "zendral_engine/input/pointmod.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <utility>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/services.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/snap/snap.hpp"
#include "zendral_engine/snap/snap_iso.hpp"

namespace zendral_engine::pointmod {

namespace utf8 = zendral_base::utf8;
using zendral_geom::Vec2;
using Kind = PointModifier::Kind;

namespace {

struct OverrideRow {
    std::array<std::string_view, 2> words;
    std::uint32_t bits;
};

// Tried in this order, so that a short prefix names the first kind it fits.
constexpr std::array<OverrideRow, 15> kOverrides = {{
    {{"endpoint", ""}, snap::kEndpoint},
    {{"midpoint", ""}, snap::kMidpoint},
    {{"center", "centre"}, snap::kCenter},
    {{"gcenter", "gcentre"}, snap::kGeometricCenter},
    {{"node", ""}, snap::kNode},
    {{"quadrant", ""}, snap::kQuadrant},
    {{"intersection", ""}, snap::kIntersection},
    {{"apparent", "appint"}, snap::kApparentIntersection},
    {{"extension", ""}, snap::kExtension},
    {{"insertion", ""}, snap::kInsertion},
    {{"perpendicular", ""}, snap::kPerpendicular},
    {{"tangent", ""}, snap::kTangent},
    {{"nearest", ""}, snap::kNearest},
    {{"parallel", ""}, snap::kParallel},
    {{"none", ""}, 0},
}};

// The kinds in the order the candidate list walks them.
constexpr std::array<std::uint32_t, 14> kCandidateKinds = {
    snap::kEndpoint,
    snap::kMidpoint,
    snap::kCenter,
    snap::kGeometricCenter,
    snap::kNode,
    snap::kQuadrant,
    snap::kIntersection,
    snap::kExtension,
    snap::kInsertion,
    snap::kPerpendicular,
    snap::kTangent,
    snap::kNearest,
    snap::kApparentIntersection,
    snap::kParallel,
};

// The orthogonal step from the last tracking point: the cursor's coordinate
// along the axis it leans to, the tracking point's across it.
Vec2 track_from(Vec2 last, Vec2 p) {
    return std::abs(p.x - last.x) >= std::abs(p.y - last.y) ? Vec2{p.x, last.y} : Vec2{last.x, p.y};
}

// A snap override at p: the hit goes on to the other modifiers or, with none
// left, to the command; no hit drops the point.
EngineResult<void> snap_override(Session& s, std::uint32_t kind, Vec2& p, bool& done) {
    done = true;
    auto doc = s.state();
    if (!doc) return zendral_base::fail(doc.error());
    const std::optional<Prompt> prompt = s.current_prompt();
    const std::uint32_t mode = kind | (s.settings.osnaphatch ? snap::kHatches : 0u);
    // The world size of APERTURE pixels in the current view.
    const double aperture = std::max(s.settings.aperture, 1.0) *
                            ((*doc)->view().height / std::max(s.canvas_size.y, 1.0));
    std::optional<SnapHit> hit =
        snap::osnap(*(*doc)->drawing, s.space(), mode, prompt ? prompt->base : std::nullopt,
                    prompt ? prompt->deferred_snap : false, p.x, p.y, aperture);
    if (!hit) {
        s.echo(UserText("No {snap} found for specified point.",
                         {{"snap", std::string(snap::kind_name(kind))}}));
        return {};
    }
    if (!s.point_mods.empty()) {
        p = hit->point;
        done = false;
        return {};
    }
    Input in = hit->deferred ? Input{*hit->deferred} : Input{Input::Point{hit->point}};
    std::optional<SnapHit> saved = std::exchange(s.input_snap, std::move(hit));
    EngineResult<void> result = s.input(std::move(in));
    s.input_snap = std::move(saved);
    return result;
}

} // namespace

std::optional<Axes> Axes::parse(std::string_view text) {
    const std::string t = utf8::ascii_lower(text);
    if (t == ".x") return Axes{true, false, false};
    if (t == ".y") return Axes{false, true, false};
    if (t == ".z") return Axes{false, false, true};
    if (t == ".xy") return Axes{true, true, false};
    if (t == ".xz") return Axes{true, false, true};
    if (t == ".yz") return Axes{false, true, true};
    return std::nullopt;
}

std::string Axes::name() const {
    return "." + letters(true);
}

std::string Axes::letters(bool wanted) const {
    std::string out;
    if (x == wanted) out += 'X';
    if (y == wanted) out += 'Y';
    if (z == wanted) out += 'Z';
    return out;
}

std::string_view bare(std::string_view text) {
    text = utf8::trim(text);
    return text.substr(std::min(text.find_first_not_of("_'"), text.size()));
}

std::optional<std::uint32_t> parse_snap(std::string_view text) {
    const std::string t = utf8::ascii_lower(bare(text));
    if (t.size() < 3) return std::nullopt;
    for (const OverrideRow& row : kOverrides) {
        for (std::string_view word : row.words)
            if (!word.empty() && word.starts_with(t)) return row.bits;
    }
    return std::nullopt;
}

std::optional<PointModifier> parse_modifier(std::string_view word) {
    const std::string w = utf8::ascii_lower(bare(word));
    PointModifier m;
    if (w == "fro" || w == "from") {
        m.kind = Kind::From;
    } else if (w == "m2p" || w == "mtp") {
        m.kind = Kind::Mid;
    } else if (auto axes = Axes::parse(w)) {
        m.kind = Kind::Filter;
        m.axes = *axes;
    } else if (auto bits = parse_snap(w)) {
        m.kind = Kind::Snap;
        m.snap = *bits;
    } else if (w == "tt") {
        m.kind = Kind::TemporaryTrack;
    } else if (w == "tk" ||
               (w.size() >= 3 && w.size() <= 8 && std::string_view("tracking").starts_with(w))) {
        m.kind = Kind::Tracking;
    } else {
        return std::nullopt;
    }
    return m;
}

std::vector<SnapHit> snap_candidates(const zendral_model::Drawing& drawing,
                                     const zendral_model::Space& space, std::uint32_t mode,
                                     std::optional<Vec2> base, bool allow_deferred, Vec2 cursor,
                                     double aperture) {
    if (mode == 0 || mode == snap::kHatches || (mode & snap::kOff) != 0) return {};
    const std::uint32_t hatches = mode & snap::kHatches;
    std::vector<SnapHit> each;
    for (const std::uint32_t kind : kCandidateKinds) {
        if ((mode & kind) == 0) continue;
        if (auto hit = snap::osnap(drawing, space, kind | hatches, base, allow_deferred, cursor.x,
                                   cursor.y, aperture))
            each.push_back(std::move(*hit));
    }
    std::stable_sort(each.begin(), each.end(), [&](const SnapHit& a, const SnapHit& b) {
        return std::strong_order(a.point.dist(cursor), b.point.dist(cursor)) < 0;
    });

    std::vector<SnapHit> out;
    if (auto best =
            snap::osnap(drawing, space, mode, base, allow_deferred, cursor.x, cursor.y, aperture))
        out.push_back(std::move(*best));
    const double tolerance = aperture * 1e-6;
    const bool dedupe = tolerance == 0.0 || (std::isfinite(tolerance) && tolerance > 0.0);
    for (SnapHit& hit : each) {
        const bool repeat = dedupe && std::any_of(out.begin(), out.end(), [&](const SnapHit& o) {
                                return o.kind == hit.kind && o.point.dist(hit.point) <= tolerance;
                            });
        if (!repeat) out.push_back(std::move(hit));
    }
    return out;
}

EngineResult<void> modifier_point(Session& s, Vec2 p) {
    if (!p.is_finite()) {
        s.echo(UserText("Invalid point."));
        return {};
    }
    while (!s.point_mods.empty()) {
        PointModifier m = std::move(s.point_mods.back());
        s.point_mods.pop_back();
        switch (m.kind) {
        case Kind::From:
            if (!m.first) {
                // Relative coordinates of the offset measure from the base.
                m.first = p;
                s.point_mods.push_back(std::move(m));
                s.last_point = p;
                return {};
            }
            break;
        case Kind::Mid:
            if (!m.first) {
                m.first = p;
                s.point_mods.push_back(std::move(m));
                s.last_point = p;
                return {};
            }
            p = (p + *m.first) / 2.0;
            break;
        case Kind::Filter:
            if (!m.first) {
                m.first = p;
                s.point_mods.push_back(std::move(m));
                return {};
            }
            if (m.axes.x) p.x = m.first->x;
            if (m.axes.y) p.y = m.first->y;
            break;
        case Kind::AngleOverride: {
            const Vec2 o = m.first.value_or(s.last_point);
            p = o + m.direction * (p - o).dot(m.direction);
            break;
        }
        case Kind::Snap:
            if (m.snap != 0) {
                bool done = false;
                EngineResult<void> r = snap_override(s, m.snap, p, done);
                if (done) return r;
            }
            break;
        case Kind::TemporaryTrack:
            s.tracker.acquire_temporary(p);
            s.last_point = p;
            return {};
        case Kind::Tracking: {
            const Vec2 next = m.first ? track_from(*m.first, p) : p;
            m.first = next;
            s.point_mods.push_back(std::move(m));
            s.last_point = next;
            return {};
        }
        }
    }
    return s.feed(Input{Input::Point{p}});
}

void install(DraftingAids& aids) {
    aids.parse_modifier = parse_modifier;
    aids.modifier_point = modifier_point;
    aids.constrain = [](const Session& s, Vec2 base, Vec2 point) {
        return snap::iso::constrain(s.settings, base, point);
    };
}

} // namespace zendral_engine::pointmod
