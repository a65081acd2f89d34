// Reading back and comparing the arcs and circles the arc commands make.
#pragma once

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_model/entity.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/curve.hpp"

namespace zendral_engine::arc_test {

using zendral_geom::kPi;
using zendral_geom::Vec2;

// An expected arc: centre, radius, start and end angle (radians).
struct ArcShape {
    Vec2 center;
    double radius = 0.0;
    double start = 0.0;
    double end = 0.0;
};

inline std::string show(const ArcShape& a) {
    std::ostringstream out;
    out.precision(17);
    out << "centre (" << a.center.x << ", " << a.center.y << ") r " << a.radius << " from "
        << a.start << " to " << a.end;
    return out.str();
}

// Angles equal as directions: 0 and 2π are the same angle.
inline bool same_angle(double a, double b) {
    return std::fabs(std::remainder(a - b, 2.0 * kPi)) < 1e-9;
}

inline ::testing::AssertionResult same_arc(const ArcShape& actual, const ArcShape& expected) {
    const bool ok = std::fabs(actual.center.x - expected.center.x) < 1e-9 &&
                    std::fabs(actual.center.y - expected.center.y) < 1e-9 &&
                    std::fabs(actual.radius - expected.radius) < 1e-9 &&
                    same_angle(actual.start, expected.start) &&
                    same_angle(actual.end, expected.end);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << show(actual) << ", expected " << show(expected);
}

inline ArcShape shape_of(const zendral_geom::Arc& a) {
    return {a.center, a.radius, a.start, a.end};
}
inline ArcShape shape_of(const zendral_model::Arc& a) {
    return {a.center.xy(), a.radius, a.start, a.end};
}

// The entities of model space in drawing order.
inline std::vector<zendral_model::Entity> model(const testing::Harness& h) {
    std::vector<zendral_model::Entity> out;
    for (const zendral_model::EntityPtr& e : h.drawing().model.iter()) out.push_back(*e);
    return out;
}

// The entity a JSON run reported as added.
inline std::optional<zendral_model::Entity> added(const testing::Harness& h,
                                                const EngineResult<JsonValue>& result) {
    if (!result.ok()) return std::nullopt;
    const nlohmann::json& j = result->get();
    if (!j.is_object() || j.size() != 1 || !j.contains("handle") || !j["handle"].is_string())
        return std::nullopt;
    auto handle = zendral_model::Handle::parse_hex(j["handle"].get<std::string>());
    if (!handle) return std::nullopt;
    const zendral_model::EntityPtr* e = h.drawing().entity(*handle);
    if (!e) return std::nullopt;
    return **e;
}

inline void add_line(testing::Harness& h, Vec2 a, Vec2 b) {
    ASSERT_TRUE(h.session()
                    .add_entity(zendral_model::EntityKind{
                        zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}})
                    .ok());
}

} // namespace zendral_engine::arc_test
