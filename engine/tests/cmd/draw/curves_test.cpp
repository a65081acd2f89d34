// The helpers that commands working on existing entities share.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace zendral_engine;
using zendral_model::Handle;
using zendral_model::Space;
namespace curves = zendral_engine::cmd::curves;
using json = nlohmann::json;

// Checks the helpers that lead from an argument or a picked point to an entity: reading a handle
// from JSON, fetching the entity, asking whether it is locked and picking at a position. Most
// tests share a fixture that adds lines directly to the current drawing instead of running
// commands. The answers depend on state the tests set by hand, namely the layer list, the
// reference edit, the zoom frame, PICKBOX and the canvas size, so the order of those settings and
// the calls matters.
TEST(CurvesHandleValue, ReadsHexTextAndWholeNumbersOnly) {
    struct Case {
        json value;
        std::optional<std::uint64_t> expected;
    };
    // Text is read as hexadecimal, so 1A is 1 × 16 + 10 = 26, while a JSON number keeps its own
    // value. 26.0 and 1e2 are parsed as floating-point numbers and refused, although their values
    // are whole.
    const Case cases[] = {
        {"1a", 26},
        {"  1A ", 26},
        {"+1A", 26},
        {"-1A", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"xyz", std::nullopt},
        {26, 26},
        {json::parse("26"), 26},
        {json::parse("26.0"), std::nullopt},
        {-1, std::nullopt},
        {json::parse("1e2"), std::nullopt},
        {"1FFFFFFFFFFFFFFFF", std::nullopt}, // 65 bits
        {"00000000000000000001A", 26},       // leading zeros past 16 digits
        {nullptr, std::nullopt},
        {true, std::nullopt},
        {json::array({26}), std::nullopt},
        {json::object({{"h", 26}}), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto h = curves::handle_value(c.value);
        if (c.expected) {
            ASSERT_TRUE(h) << c.value.dump();
            EXPECT_EQ(h->value, *c.expected) << c.value.dump();
        } else {
            EXPECT_FALSE(h) << c.value.dump();
        }
    }
}

struct CurvesSession : ::testing::Test {
    // Declared before `s`, which is bound to the session inside it; members are initialised in the
    // order of their declaration.
    zendral_engine::testing::Harness h;
    Session& s = h.session();

    zendral_model::Drawing& drawing() { return make_mut(s.docs[s.current].drawing); }
    Handle add_line(const Space& space, std::string layer, double y) {
        zendral_model::Common common;
        common.layer = std::move(layer);
        auto added = drawing().add(
            space, common, zendral_model::EntityKind{zendral_model::Line{{0, y, 0}, {10, y, 0}}});
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
        // form. A failed add is recorded and the test goes on with a default handle.
        EXPECT_TRUE(added);
        return added ? *added : Handle{};
    }
};

TEST_F(CurvesSession, EntityIsACopyFoundInModelSpaceOrALayout) {
    const Handle model = add_line(Space::model(), "0", 0);
    const Handle paper = add_line(Space::paper("Layout1"), "0", 5);

    auto e = curves::entity(s, paper);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->handle, paper);
    ASSERT_TRUE(e->kind.get<zendral_model::Line>());
    EXPECT_EQ(e->kind.get<zendral_model::Line>()->a.y, 5.0);

    // Changing the copy leaves the drawing alone.
    auto copy = curves::entity(s, model);
    ASSERT_TRUE(copy);
    copy->common.layer = "Other";
    EXPECT_EQ((*s.docs[s.current].drawing->entity(model))->common.layer, "0");

    auto missing = curves::entity(s, Handle{0xFFFFF});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "no such object");
}

// Only entity has an error to give. The other two answer with an empty pick and "not locked", so
// their callers cannot tell a missing document from an ordinary no.
TEST(CurvesNoDrawing, EntityFailsAndTheOthersAnswerNothing) {
    Session s = Session::empty();
    auto e = curves::entity(s, Handle{1});
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().text(), "no active document");
    EXPECT_FALSE(curves::pick_at(s, {0, 0}));
    EXPECT_FALSE(curves::is_locked(s, Handle{1}));
}

TEST_F(CurvesSession, LockedByLayerIgnoringCaseAndOutsideAReferenceEdit) {
    zendral_model::Layer walls;
    walls.name = "WALLS";
    walls.locked = true;
    drawing().layers.push_back(walls);
    const Handle on_locked = add_line(Space::model(), "walls", 0);
    const Handle on_missing_layer = add_line(Space::model(), "0", 5);
    // WALLS was appended at the back, so erasing the front entry leaves it listed.
    drawing().layers.erase(drawing().layers.begin()); // layer "0" no longer listed
    EXPECT_TRUE(curves::is_locked(s, on_locked));
    EXPECT_FALSE(curves::is_locked(s, on_missing_layer));

    // During a reference edit only its working objects may change; with an
    // empty working set everything is locked, even handles nobody holds.
    drawing().refedit = zendral_model::RefEdit{};
    EXPECT_TRUE(curves::is_locked(s, on_missing_layer));
    EXPECT_TRUE(curves::is_locked(s, Handle{0xABCDEF}));
    drawing().refedit->working.push_back({std::nullopt, on_missing_layer});
    EXPECT_FALSE(curves::is_locked(s, on_missing_layer));
    EXPECT_TRUE(curves::is_locked(s, on_locked)); // its layer still decides first
}

// The line runs along y = 0 from x = 0 to 10 and the picks are at x = 5, so the y of a pick is its
// distance from the line. Raising both pixel counts to at least 1 avoids an aperture of zero and a
// division by zero.
TEST_F(CurvesSession, PickUsesAtLeastOnePixelOfPickBoxAndCanvas) {
    const Handle line = add_line(Space::model(), "0", 0);
    // A view 100 units high: with PICKBOX 0 and no canvas height the aperture is
    // 1.5 × 100 × 1 = 150 units.
    s.docs[s.current].set_zoom_frame(View{{5, 0}, 100});
    s.settings.pickbox = 0;
    s.canvas_size = {1200, 0};
    EXPECT_EQ(curves::pick_at(s, {5, 149}), line);
    EXPECT_FALSE(curves::pick_at(s, {5, 151}));

    // An 800-pixel canvas with PICKBOX 4: 4 × 100/800 × 1.5 = 0.75 units.
    s.settings.pickbox = 4;
    s.canvas_size = {1200, 800};
    EXPECT_EQ(curves::pick_at(s, {5, 0.7}), line);
    EXPECT_FALSE(curves::pick_at(s, {5, 0.8}));
}

} // namespace
