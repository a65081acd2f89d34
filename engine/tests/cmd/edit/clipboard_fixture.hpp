// What the clipboard tests share: a session with drawings to copy from and
// paste into, and the line segment most of them copy.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::clip_test {

inline zendral_model::EntityKind seg(zendral_geom::Vec2 a, zendral_geom::Vec2 b) {
    return zendral_model::EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}};
}

struct ClipSheet : ::testing::Test {
    testing::Harness h;
    Session& s = h.session();

    // The current drawing, for setting up (unshared first) and for reading.
    zendral_model::Drawing& setup() { return zendral_model::make_mut(s.docs[s.current].drawing); }
    const zendral_model::Drawing& drawing() const { return *s.docs[s.current].drawing; }

    zendral_model::Handle add(zendral_model::EntityKind kind, std::string layer = "0",
                              const zendral_model::Space& space = zendral_model::Space::model()) {
        zendral_model::Common common;
        common.layer = std::move(layer);
        auto added = setup().add(space, common, std::move(kind));
        EXPECT_TRUE(added);
        return added ? *added : zendral_model::Handle{};
    }
};

} // namespace zendral_engine::clip_test
