// The write helpers the object-editing commands share: a geometry replaced
// in place, and a new entity added to a chosen space.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/objectedit/edit_helpers.hpp"
#include "pedit_fixture.hpp"

namespace {

using namespace zendral_engine::pedit_test;
namespace m2 = zendral_engine::cmd::objectedit;

// Calls `set_kind` and `push_entity` straight on a session, with no command around them, and
// checks what they leave alone as well as what they change. The helper lists the handles of a
// space in stored order, which shows whether an entity kept its place or was added last. Replacing
// works on an existing handle, while adding takes the next free one and creates the layer if need
// be. Both are also tried with no document open.
std::vector<Handle> stack_order(const PeditSheet& t, const Space& space = Space::model()) {
    std::vector<Handle> out;
    for (const auto& e : *t.drawing().space(space)) out.push_back(e->handle);
    return out;
}

TEST(ObjectEditHelpers, SetKindKeepsEverythingButTheGeometry) {
    PeditSheet t;
    const Handle a =
        t.add(line_kind({0, 0}, {1, 0}), Space::model(), "Walls", zendral_model::Color::Index{3});
    const Handle b = t.line({5, 5}, {6, 6});
    const LwPolyline pl = pedit_points({{0, 0}, {1, 0}, {1, 1}});
    // The new geometry is of another kind, a polyline for a line, yet layer, colour and place must
    // survive.
    ASSERT_TRUE(m2::set_kind(t.s, a, EntityKind{pl}).ok());
    const auto* e = t.get(a);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, EntityKind{pl});
    EXPECT_EQ(e->common.layer, "Walls");
    EXPECT_EQ(e->common.color, zendral_model::Color{zendral_model::Color::Index{3}});
    EXPECT_EQ(stack_order(t), (std::vector<Handle>{a, b}));

    // In a layout too.
    const Handle p = t.line({0, 0}, {1, 0}, Space::paper("Layout1"));
    ASSERT_TRUE(m2::set_kind(t.s, p, line_kind({2, 2}, {3, 3})).ok());
    EXPECT_EQ(t.ends(p), (std::pair<Vec2, Vec2>{{2, 2}, {3, 3}}));

    // No object has this handle, so the call has to report an error.
    auto r = m2::set_kind(t.s, Handle{0xFFFF}, EntityKind{pl});
    EXPECT_FALSE(r.ok());
}

TEST(ObjectEditHelpers, PushEntityAddsOnTopWithTheNextHandle) {
    PeditSheet t;
    t.setup().ensure_layer("Walls");
    const Handle first = t.line({0, 0}, {1, 0});
    zendral_model::Common walls;
    walls.layer = "WALLS"; // another case: the layer there is taken
    zendral_model::Common fresh;
    fresh.layer = "New";
    // Counted after "Walls" was made. Of the two layers named below just "New" is added, as
    // "WALLS" finds the one there.
    const std::size_t layers = t.drawing().layers.size();

    auto a = m2::push_entity(t.s, Space::model(), walls, line_kind({1, 1}, {2, 2}));
    auto b = m2::push_entity(t.s, Space::model(), fresh, line_kind({3, 3}, {4, 4}));
    // Both results are checked before the lines below read the handles out of them.
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(b->value, a->value + 1);
    EXPECT_EQ(stack_order(t), (std::vector<Handle>{first, *a, *b}));
    EXPECT_EQ(t.drawing().layers.size(), layers + 1);
    EXPECT_NE(t.drawing().layer("New"), nullptr);

    auto p = m2::push_entity(t.s, Space::paper("Layout1"), fresh, line_kind({0, 0}, {1, 1}));
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(t.drawing().space_of(*p), Space::paper("Layout1"));

    // Layout names match exactly; a refusal spends no handle and makes no layer.
    const auto next = t.drawing().next_handle;
    zendral_model::Common other;
    other.layer = "Elsewhere";
    // Differs from "Layout1" in case only. Unlike layer names, that is enough to be refused.
    auto wrong = m2::push_entity(t.s, Space::paper("layout1"), other, line_kind({0, 0}, {1, 1}));
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().text(), "no such space");
    EXPECT_EQ(t.drawing().next_handle, next);
    EXPECT_EQ(t.drawing().layer("Elsewhere"), nullptr);
}

TEST(ObjectEditHelpers, WithoutADrawing) {
    zendral_engine::Session s = zendral_engine::Session::empty();
    auto a = m2::push_entity(s, Space::model(), {}, line_kind({0, 0}, {1, 1}));
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error().text(), "no active document");
    auto b = m2::set_kind(s, Handle{0x100}, line_kind({0, 0}, {1, 1}));
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error().text(), "no active document");
    // The sentence becomes the whole error text, with no prefix added.
    EXPECT_EQ(m2::other("A plain sentence.").text(), "A plain sentence.");
}

} // namespace
