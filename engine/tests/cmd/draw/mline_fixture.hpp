// Shared pieces of the multiline edit tests: multilines added to a session
// and read back, and breaks written as (element, start, end).
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/draw/mline.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::mline_fixture {

using zendral_geom::Vec2;
using zendral_model::Handle;
using zendral_model::MLine;
using zendral_model::MLineCut;
using zendral_model::MLineJust;
using zendral_model::MLineStyle;

// A style with one element per offset, in the order given.
inline MLineStyle style_of(std::vector<double> offsets) {
    MLineStyle s;
    s.elements.clear();
    for (double o : offsets) s.elements.push_back({o});
    return s;
}

// A multiline on the picked points, justified on its centre line, scale 1.
inline MLine band(std::vector<Vec2> points, bool closed = false,
                  std::vector<double> offsets = {0.5, -0.5}) {
    return MLine::make(style_of(std::move(offsets)), points, closed, MLineJust::zero, 1.0);
}

inline Handle add(Session& s, const MLine& m) {
    auto h = s.add_entity(zendral_model::EntityKind{zendral_model::Boxed<MLine>(m)});
    EXPECT_TRUE(h.ok());
    return h.ok() ? *h : Handle{};
}

// The multiline under the handle now (an empty payload when there is none).
inline MLine read(const Session& s, Handle h) {
    auto m = cmd::mline::mline_of(s, h);
    return m.ok() ? *m : MLine{};
}

inline std::vector<Vec2> points_of(const MLine& m) {
    std::vector<Vec2> out;
    for (const auto& v : m.vertices) out.push_back(v.p.xy());
    return out;
}

// The vertices lie within 1e-9 of the expected points.
inline ::testing::AssertionResult same_points(const std::vector<Vec2>& got,
                                              const std::vector<Vec2>& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " vertices, want " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].dist(want[i]) > 1e-9)
            return ::testing::AssertionFailure()
                   << "vertex " << i << " at (" << got[i].x << ", " << got[i].y << "), want ("
                   << want[i].x << ", " << want[i].y << ")";
    }
    return ::testing::AssertionSuccess();
}

// The breaks agree within 1e-9, in order.
inline ::testing::AssertionResult same_cuts(const std::vector<MLineCut>& got,
                                            const std::vector<MLineCut>& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " cuts, want " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i) {
        const MLineCut& g = got[i];
        const MLineCut& w = want[i];
        if (g.element != w.element || std::abs(g.start - w.start) > 1e-9 ||
            std::abs(g.end - w.end) > 1e-9)
            return ::testing::AssertionFailure()
                   << "cut " << i << " is (" << g.element << ", " << g.start << ", " << g.end
                   << "), want (" << w.element << ", " << w.start << ", " << w.end << ")";
    }
    return ::testing::AssertionSuccess();
}

} // namespace zendral_engine::mline_fixture
