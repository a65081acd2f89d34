// The typed VPCLIP: choosing the viewport by a click, the selection or the
// active viewport, then clipping by a picked object, a polygon typed point
// by point, or deleting the clip; and its answers to input it cannot use.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/layout/vp_clip.hpp"
#include "vp_clip_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/basic.hpp"

namespace {

using zendral_engine::Input;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Viewport;
using VpcLines = std::vector<std::string>;

constexpr const char* kAskViewport = "VPCLIP Select viewport to clip:";
constexpr const char* kAskObject = "VPCLIP Select clipping object or [Polygonal] <Polygonal>:";
constexpr const char* kAskObjectOrDelete =
    "VPCLIP Select clipping object or [Polygonal/Delete] <Polygonal>:";

// Layout1 with the viewport 100 x 100 around (150, 100) at 1:50 and a square
// from (120, 80) to (160, 120) inside it, both straight on the sheet.
struct TypedClipSheet : zendral_engine::clip_test::ClipFixture {
    Handle target;
    Handle square;

    TypedClipSheet() {
        EXPECT_TRUE(s.execute("layout.set", {{"name", "Layout1"}}).ok());
        target = viewport();
        square = polyline(zendral_engine::clip_test::clip_square(120, 80, 160, 120));
        h.echoed();
    }

    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
    // The typed lines echoed since the last call, without the command's own name.
    VpcLines said() {
        VpcLines out;
        for (std::string& line : h.echoed())
            if (line.rfind("Command:", 0) != 0) out.push_back(std::move(line));
        return out;
    }
};

TEST(VpClipTyped, ModelTabEndsAtOnce) {
    zendral_engine::testing::Harness h;
    h.echoed();
    ASSERT_TRUE(h.type("vpclip"));
    const VpcLines lines = h.echoed();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "** Command not allowed in Model Tab ** (switch to a layout first)");
    EXPECT_EQ(h.prompt(), "Command:");
}

TEST(VpClipTyped, ClickTheViewportThenTheObject) {
    TypedClipSheet t;
    ASSERT_TRUE(t.h.type("vpclip"));
    EXPECT_EQ(t.h.prompt(), kAskViewport);
    ASSERT_TRUE(t.h.click({300, 300}));
    EXPECT_EQ(t.said(), VpcLines{"No viewport found there."});
    EXPECT_EQ(t.h.prompt(), kAskViewport);
    ASSERT_TRUE(t.h.click({190, 140}));
    EXPECT_EQ(t.h.prompt(), kAskObject);
    // Nothing under the point, then a word that is no option.
    ASSERT_TRUE(t.h.click({190, 140}));
    EXPECT_EQ(t.said(), VpcLines{"No object found."});
    ASSERT_TRUE(t.h.type("x"));
    EXPECT_EQ(t.said(), VpcLines{"Requires a point or option keyword."});
    EXPECT_EQ(t.h.prompt(), kAskObject);

    ASSERT_TRUE(t.h.click({140, 80}));
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.vp(t.target).clip, t.square);
    EXPECT_DOUBLE_EQ(t.vp(t.target).width, 40);
    EXPECT_DOUBLE_EQ(t.vp(t.target).viewHeight, 2000);
    EXPECT_EQ(t.undo_steps(), 1u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Clip Viewport");
}

TEST(VpClipTyped, ARefusedObjectAsksAgain) {
    TypedClipSheet t;
    const Handle arc = t.add(EntityKind{zendral_model::Arc{{150, 100, 0}, 5, 0, 1}});
    t.s.set_selection({t.target});
    ASSERT_TRUE(t.h.type("vpclip"));
    EXPECT_EQ(t.h.prompt(), kAskObject);
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{arc}}}));
    EXPECT_EQ(t.said(), VpcLines{"VPCLIP: the object must be a closed "
                                 "polyline, circle, ellipse or spline"});
    EXPECT_EQ(t.h.prompt(), kAskObject);
    // A selection of two objects is passed over.
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{arc, t.square}}}));
    EXPECT_FALSE(t.vp(t.target).clip);
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{t.square}}}));
    EXPECT_EQ(t.vp(t.target).clip, t.square);
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(VpClipTyped, ActiveViewportIsTheTargetAndPaperSpaceReturns) {
    TypedClipSheet t;
    t.s.docs[t.s.current].active_viewport = t.target;
    ASSERT_TRUE(t.h.type("vpclip"));
    EXPECT_EQ(t.h.prompt(), kAskObject);
    EXPECT_FALSE(t.s.docs[t.s.current].active_viewport);
    ASSERT_TRUE(t.h.click({160, 100}));
    EXPECT_EQ(t.vp(t.target).clip, t.square);
}

TEST(VpClipTyped, DeleteTheClip) {
    TypedClipSheet t;
    ASSERT_TRUE(t.s.execute("vpclip", {{"handle", t.target.hex()}, {"object", t.square.hex()}}));
    // Selecting the boundary chooses its viewport.
    t.s.set_selection({t.square});
    ASSERT_TRUE(t.h.type("vpclip"));
    EXPECT_EQ(t.h.prompt(), kAskObjectOrDelete);
    ASSERT_TRUE(t.h.type("d"));
    EXPECT_EQ(t.said(), VpcLines{"Clipping boundary deleted."});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_FALSE(t.vp(t.target).clip);
    EXPECT_EQ(t.h.drawing().entity(t.square), nullptr);
}

TEST(VpClipTyped, DeleteOnAnUnclippedViewportAsksForAViewport) {
    TypedClipSheet t;
    t.s.set_selection({t.target});
    ASSERT_TRUE(t.h.type("vpclip"));
    ASSERT_TRUE(t.h.type("d"));
    EXPECT_EQ(t.said(), VpcLines{"VPCLIP: the viewport is not clipped"});
    EXPECT_EQ(t.h.prompt(), kAskViewport);
    ASSERT_TRUE(t.h.enter());
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.undo_steps(), 0u);
}

TEST(VpClipTyped, PolygonTypedPointByPoint) {
    TypedClipSheet t;
    t.s.set_selection({t.target});
    zendral_model::make_mut(t.s.docs[t.s.current].drawing).header.set_str("CLAYER", "Frames");
    ASSERT_TRUE(t.h.type("vpclip"));
    ASSERT_TRUE(t.h.enter()); // the default: Polygonal
    EXPECT_EQ(t.h.prompt(), "VPCLIP Specify start point:");
    EXPECT_TRUE(t.s.preview({0, 0}).empty());
    ASSERT_TRUE(t.h.type("110,90"));
    ASSERT_TRUE(t.h.type("150,90"));
    const auto band = t.s.preview({150, 110});
    ASSERT_EQ(band.size(), 1u);
    EXPECT_EQ(band[0].common.layer, "Frames");
    ASSERT_TRUE(t.h.type("150,110"));
    const std::size_t before = t.sheet_size();
    ASSERT_TRUE(t.h.type("c"));
    EXPECT_EQ(t.h.prompt(), "Command:");
    ASSERT_EQ(t.sheet_size(), before + 1);
    const Viewport& vp = t.vp(t.target);
    ASSERT_TRUE(vp.clip);
    const auto& boundary = **t.h.drawing().entity(*vp.clip);
    EXPECT_EQ(boundary.common.layer, "Frames");
    EXPECT_EQ(boundary.kind.get<zendral_model::LwPolyline>()->vertices.size(), 3u);
    EXPECT_DOUBLE_EQ(vp.width, 40);
    EXPECT_DOUBLE_EQ(vp.height, 20);
    EXPECT_EQ(t.undo_steps(), 1u);
}

TEST(VpClipTyped, ARefusedPolygonLeavesNoPolyline) {
    TypedClipSheet t;
    t.s.set_selection({t.target});
    const auto drawing = t.s.docs[t.s.current].drawing;
    ASSERT_TRUE(t.h.type("vpclip"));
    ASSERT_TRUE(t.h.type("p"));
    ASSERT_TRUE(t.h.type("0,0"));
    ASSERT_TRUE(t.h.type("20000000,0"));
    ASSERT_TRUE(t.h.type("20000000,10"));
    t.h.echoed();
    ASSERT_TRUE(t.h.enter());
    EXPECT_EQ(t.said(), VpcLines{"VPCLIP: the viewport is too large"});
    EXPECT_EQ(t.h.prompt(), kAskViewport);
    EXPECT_EQ(t.s.docs[t.s.current].drawing, drawing);
    // Escape now ends the command with nothing to undo.
    t.h.escape();
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.undo_steps(), 0u);
    EXPECT_FALSE(t.vp(t.target).clip);
}

} // namespace
