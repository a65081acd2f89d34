#include "linetype.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zendral_render::linetype {

using zendral_geom::Vec2;

namespace {

// Below this a pattern has no length worth walking.
constexpr double kMinLength = 1e-12;
// Segments this short are passed over by the walk.
constexpr double kMinSegment = 1e-15;
// More stretches than this are never produced by `ranges`.
constexpr std::size_t kMaxRanges = 2000001;

double effective_scale(double scale) {
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

double pattern_length(const zendral_model::Linetype& lt, double s) {
    double sum = 0.0;
    for (const auto& e : lt.elements) sum += std::fabs(e.length);
    return s * sum;
}

} // namespace

std::vector<std::vector<Vec2>> apply(const std::vector<Vec2>& points,
                                     const zendral_model::Linetype& lt, double scale,
                                     double min_pattern) {
    std::vector<std::vector<Vec2>> whole{points};
    if (lt.elements.empty()) return whole;
    const double s = effective_scale(scale);
    const double pattern = pattern_length(lt, s);
    // `!(pattern > ...)` also sends a NaN pattern (a NaN element) to the solid line.
    if (min_pattern > pattern || points.size() < 2 || !(pattern > kMinLength)) return whole;
    double total = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) total += points[i - 1].dist(points[i]);
    if (total / pattern > kMaxRepeats) return whole;

    std::vector<double> el;
    el.reserve(lt.elements.size());
    for (const auto& e : lt.elements) el.push_back(e.length * s);
    const std::size_t n = el.size();

    std::vector<std::vector<Vec2>> out;
    std::vector<Vec2> dash;
    bool down = false;
    std::size_t cur = 0;
    double u = 0.0;
    // Makes element `cur` the current one: pen down (a dash starting at p)
    // for a dash, pen up for a gap or a dot met here.
    const auto enter = [&](Vec2 p) {
        down = el[cur] > 0.0;
        u = std::fabs(el[cur]);
        if (down) dash.assign(1, p);
    };

    if (el[0] == 0.0) {
        out.push_back({points[0]});
        cur = 1 % n;
    }
    enter(points[0]);

    long steps = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Vec2 a = points[i - 1];
        const Vec2 b = points[i];
        const double d = a.dist(b);
        if (d <= kMinSegment) continue;
        double t = 0.0;
        while (d - t > u) {
            t += u;
            const Vec2 p = a + (b - a) * t / d;
            if (down) {
                dash.push_back(p);
                out.push_back(std::move(dash));
                dash.clear();
            }
            cur = (cur + 1) % n;
            if (++steps > kMaxSteps) return whole;
            if (el[cur] == 0.0) {
                out.push_back({p});
                cur = (cur + 1) % n;
                if (++steps > kMaxSteps) return whole;
            }
            enter(p);
        }
        // The rest of the segment lies within the current element; a dash
        // keeps the corner so it bends with the line.
        if (down) dash.push_back(b);
        u -= d - t;
    }
    if (down && dash.size() >= 2) out.push_back(std::move(dash));
    return out;
}

std::optional<std::vector<std::pair<double, double>>>
ranges(double length, const zendral_model::Linetype& lt, double scale, double min_pattern) {
    const double s = effective_scale(scale);
    const double pattern = pattern_length(lt, s);
    if (length / pattern > kMaxRepeats) return std::nullopt;
    if (min_pattern > pattern) return std::nullopt;
    if (!std::isfinite(length) || !(length > 0.0)) return std::nullopt;
    // `!(pattern > ...)`: a NaN pattern would never reach the length below.
    if (!(pattern > kMinLength)) return std::nullopt;

    std::vector<std::pair<double, double>> out;
    double sum = 0.0;
    for (std::size_t i = 0;; i = (i + 1) % lt.elements.size()) {
        const double g = lt.elements[i].length * s;
        if (g >= 0.0) out.emplace_back(sum, std::min(sum + g, length));
        sum += std::fabs(g);
        if (sum >= length || out.size() >= kMaxRanges) break;
    }
    return out;
}

} // namespace zendral_render::linetype
