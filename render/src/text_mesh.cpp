#include "text_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>

#include "fill.hpp"
#include "zendral_fonts/glyph.hpp"
#include "zendral_geom/bounds.hpp"

namespace zendral_render::text {

namespace {

using Contours = std::vector<std::vector<Vec2>>;

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
// Distance measurements one simplification may spend.
constexpr std::size_t kSimplifyBudget = 1'000'000;

std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
    return b > kU64Max - a ? kU64Max : a + b;
}

std::uint64_t mul_sat(std::uint64_t a, std::uint64_t b) {
    return a != 0 && b > kU64Max / a ? kU64Max : a * b;
}

bool positive(double v) {
    return std::isfinite(v) && v > 0.0;
}

// Distance of p from the segment a–b, the projection kept on the segment.
double segment_distance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    const double len2 = d.x * d.x + d.y * d.y;
    if (len2 == 0.0) return std::hypot(p.x - a.x, p.y - a.y);
    const double t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2, 0.0, 1.0);
    const Vec2 q = a + t * d;
    return std::hypot(p.x - q.x, p.y - q.y);
}

// Outlines too large or too wild to mesh.
bool unmeshable(const Contours& contours) {
    std::size_t points = 0;
    for (const auto& c : contours) {
        points += c.size();
        if (points > kMaxPoints) return true;
        for (const Vec2 p : c) {
            if (!p.is_finite() || std::abs(p.x) > kMaxCoordinate || std::abs(p.y) > kMaxCoordinate)
                return true;
        }
    }
    return false;
}

Contours contours_for(const Contours& outline, Detail detail) {
    switch (detail.kind) {
    case Detail::Kind::Full:
        return outline;
    case Detail::Kind::Level: {
        const double tolerance = std::ldexp(1.0, detail.level);
        Contours out;
        out.reserve(outline.size());
        for (const auto& c : outline) out.push_back(simplify(c, tolerance));
        return out;
    }
    case Detail::Kind::Box: {
        zendral_geom::Bounds2 box;
        for (const auto& c : outline)
            for (const Vec2 p : c) box.add(p);
        if (box.is_empty()) return {};
        return {{{box.min.x, box.min.y},
                 {box.max.x, box.min.y},
                 {box.max.x, box.max.y},
                 {box.min.x, box.max.y},
                 {box.min.x, box.min.y}}};
    }
    }
    return outline;
}

// The even-odd fill of the contours, at the 32-bit float precision of the
// GPU vertex format.
std::vector<Vec2> triangulate(const Contours& contours) {
    Contours rings;
    rings.reserve(contours.size());
    for (const auto& c : contours) {
        if (c.size() <= 2) continue;
        std::vector<Vec2> ring;
        ring.reserve(c.size());
        for (const Vec2 p : c)
            ring.push_back({static_cast<double>(static_cast<float>(p.x)),
                            static_cast<double>(static_cast<float>(p.y))});
        rings.push_back(std::move(ring));
    }
    return fill::triangulate_evenodd(rings);
}

} // namespace

Detail detail_for(const std::array<double, 4>& m, double size) {
    const double j = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2] + m[3] * m[3]);
    if (!positive(size) || !positive(j)) return Detail::full();
    if (1000.0 * j <= 2.0 * size) return Detail::box();
    const double k = 0.25 * size / j;
    if (!std::isfinite(k) || k < 0.0625) return Detail::full();
    const double level = std::clamp(std::floor(std::log2(k)), double{kMinLevel}, double{kMaxLevel});
    return Detail::at(static_cast<std::int16_t>(level));
}

std::uint64_t estimate(const Mesh& mesh) {
    std::uint64_t points = 0;
    for (const auto& c : *mesh.contours) points = add_sat(points, c.size());
    points = add_sat(points, mesh.vertices.size());
    std::uint64_t bytes = mul_sat(16, points);
    bytes = add_sat(bytes, mul_sat(24, mesh.contours->size()));
    return add_sat(bytes, 96);
}

// ---------------------------------------------------------------- cache

std::size_t Cache::Hash::operator()(const Key& k) const {
    std::size_t h = std::hash<const void*>{}(k.bytes);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(k.length);
    mix(k.face_index);
    mix(k.glyph_id);
    mix(static_cast<std::size_t>(k.detail.kind));
    mix(static_cast<std::size_t>(static_cast<std::uint16_t>(k.detail.level)));
    return h;
}

MeshPtr Cache::find(const Key& key) const {
    std::shared_lock guard(lock_);
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second.mesh;
}

void Cache::store(const Key& key, Entry entry, std::uint64_t estimate) {
    std::unique_lock guard(lock_);
    if (map_.size() >= kMaxEntries || add_sat(total_, estimate) > kMaxBytes) {
        map_.clear();
        total_ = 0;
    }
    if (map_.try_emplace(key, std::move(entry)).second) total_ = add_sat(total_, estimate);
}

std::size_t Cache::size() const {
    std::shared_lock guard(lock_);
    return map_.size();
}

std::uint64_t Cache::total() const {
    std::shared_lock guard(lock_);
    return total_;
}

Cache& cache() {
    static Cache c;
    return c;
}

// ---------------------------------------------------------------- meshes

std::optional<Mesh> build(const Contours& outline, Detail detail) {
    if (unmeshable(outline)) return std::nullopt;
    Mesh out;
    auto contours = std::make_shared<const Contours>(contours_for(outline, detail));
    out.vertices = triangulate(*contours);
    for (const Vec2 v : out.vertices) out.bounds.add(v);
    out.contours = std::move(contours);
    return out;
}

MeshPtr mesh(const zendral_fonts::TextGlyph& glyph, const std::array<double, 4>& m, double size) {
    const Detail detail = detail_for(m, size);
    const Key key{glyph.font.get(), glyph.font ? glyph.font->size() : 0, glyph.face_index,
                  glyph.glyph_id, detail};
    if (MeshPtr hit = cache().find(key)) return hit;

    const zendral_fonts::Face face{glyph.font, glyph.face_index};
    const zendral_fonts::GlyphPtr outline =
        zendral_fonts::ttf::outline(face, zendral_fonts::GlyphKey::GlyphId{glyph.glyph_id});
    std::optional<Mesh> made = build(*outline->contours, detail);
    if (!made) return std::make_shared<const Mesh>();
    auto built = std::make_shared<const Mesh>(std::move(*made));

    const std::uint64_t bytes = estimate(*built);
    if (bytes > Cache::kMaxBytes) return built;
    cache().store(key, Entry{glyph.font, glyph.face_index, built}, bytes);
    return built;
}

std::vector<Vec2> simplify(const std::vector<Vec2>& contour, double tolerance) {
    if (contour.size() <= 4) return contour;
    std::vector<Vec2> ring = contour;
    if (!(ring.back() == ring.front())) ring.push_back(ring.front());

    std::vector<bool> keep(ring.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, ring.size() - 1}};
    std::size_t budget = kSimplifyBudget;
    while (!ranges.empty()) {
        const auto [i, j] = ranges.back();
        ranges.pop_back();
        double worst = tolerance;
        std::size_t at = 0;
        for (std::size_t k = i + 1; k < j; ++k) {
            if (budget == 0) return contour;
            --budget;
            const double d = segment_distance(ring[k], ring[i], ring[j]);
            if (d > worst) worst = d, at = k;
        }
        if (at == 0) continue;
        keep[at] = true;
        ranges.push_back({i, at});
        ranges.push_back({at, j});
    }

    std::vector<Vec2> out;
    for (std::size_t k = 0; k < ring.size(); ++k)
        if (keep[k]) out.push_back(ring[k]);
    if (out.size() <= 3) return contour;
    return out;
}

} // namespace zendral_render::text
