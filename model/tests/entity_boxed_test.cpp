// Large payloads live in a box inside the kind variant; an entity still
// behaves as a plain value: deep copies, cheap moves, equality of payloads.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "zendral_model/entity.hpp"

namespace {

using namespace zendral_model;
using zendral_geom::Mat3;

// One non-empty payload of every boxed kind: each moves under a translation.
std::vector<EntityKind> boxed_kinds() {
    zendral_geom::Spline spline;
    spline.degree = 1;
    spline.knots = {0, 0, 1, 1};
    spline.control = {{0, 0}, {1, 1}};
    Text text;
    text.value = "A";
    MText mtext;
    mtext.contents = "B";
    Attrib attrib;
    attrib.tag = "TAG";
    Insert insert;
    insert.block = "B1";
    Dimension dim;
    dim.text = "<>";
    MLeader mleader;
    mleader.leaders = {{{0, 0, 0}, {1, 1, 0}}};
    Hatch hatch;
    hatch.pattern = "ANSI31";
    Viewport viewport;
    viewport.width = 10;
    Image image;
    image.size = {4, 3};
    Table table;
    table.colWidths = {2, 3};
    return {{spline},
            {text},
            {mtext},
            {attrib},
            {insert},
            {dim},
            {MLine::make(MLineStyle{}, {{0, 0}, {5, 0}}, false, MLineJust::top, 1.0)},
            {mleader},
            {hatch},
            {viewport},
            {image},
            {table}};
}

TEST(EntityBoxed, SmallRecordWithLargePayloadsBoxed) {
    // The bound that keeps a drawing of many lines small: a line no longer
    // pays for the largest payload.
    EXPECT_LE(sizeof(Entity), 344u);
    EXPECT_LT(sizeof(EntityKind), sizeof(Dimension));
    EXPECT_LT(sizeof(EntityKind), sizeof(Attrib));
}

TEST(EntityBoxed, CopiesOfEveryBoxedKindAreDeep) {
    for (const EntityKind& kind : boxed_kinds()) {
        SCOPED_TRACE(kind.tag());
        const Entity original{Handle{7}, Common{}, kind};
        const Entity pristine = original;
        Entity copy = original;
        EXPECT_EQ(copy, original);

        copy.kind.transform(Mat3::translate({10, 0}));
        EXPECT_NE(copy, original) << "the translation changed nothing";
        EXPECT_EQ(original, pristine) << "changing the copy changed the original";
        EXPECT_EQ(copy.kind.id(), original.kind.id());

        // Assigning copies too: the target owns its own payload afterwards.
        Entity assigned{Handle{8}, Common{}, {Line{}}};
        assigned = original;
        EXPECT_EQ(assigned, original);
        assigned.kind.transform(Mat3::translate({0, 5}));
        EXPECT_EQ(original, pristine);
    }
}

TEST(EntityBoxed, MovesHandTheSamePayloadOver) {
    Dimension dim;
    dim.text = "moved";
    Entity source{Handle{1}, Common{}, {dim}};
    const Dimension* payload = source.kind.get<Dimension>();
    ASSERT_NE(payload, nullptr);

    Entity target = std::move(source);
    EXPECT_EQ(target.kind.get<Dimension>(), payload); // no copy was made
    EXPECT_EQ(target.kind.get<Dimension>()->text, "moved");

    Entity assigned;
    assigned = std::move(target);
    EXPECT_EQ(assigned.kind.get<Dimension>(), payload);
}

TEST(EntityBoxed, MovedFromEntityStaysUsable) {
    Text text;
    text.value = "A";
    EntityKind source{text};
    EntityKind target = std::move(source);

    // The moved-from box is empty: no payload, equal only to another empty
    // one, copyable and assignable again.
    EXPECT_EQ(source.get<Text>(), nullptr);
    EXPECT_NE(source, target);
    const EntityKind copy_of_empty = source;
    EXPECT_EQ(copy_of_empty, source);
    EXPECT_EQ(copy_of_empty.get<Text>(), nullptr);

    source = target;
    ASSERT_NE(source.get<Text>(), nullptr);
    EXPECT_EQ(source.get<Text>()->value, "A");
    EXPECT_EQ(source, target);

    const EntityKind refilled = std::move(source);
    EXPECT_EQ(refilled, target);
    source.v = Text{};
    ASSERT_NE(source.get<Text>(), nullptr);
    EXPECT_EQ(source.get<Text>()->value, "");
}

TEST(EntityBoxed, EqualityComparesPayloadsNotBoxes) {
    Text a;
    a.value = "same";
    const EntityKind one{a};
    const EntityKind two{a}; // a separate allocation
    EXPECT_NE(one.get<Text>(), two.get<Text>());
    EXPECT_EQ(one, two);

    Text b = a;
    b.value = "other";
    EXPECT_NE(one, EntityKind{b});

    // A text and an attribute definition are different kinds whatever they hold.
    EXPECT_NE(one, EntityKind{Attrib{}});
    EXPECT_NE(EntityKind{Text{}}, EntityKind{MText{}});

    // Equality is the payload's: a NaN equals nothing, not even its copy.
    Text nan = a;
    nan.height = std::nan("");
    const EntityKind with_nan{nan};
    EXPECT_NE(with_nan, EntityKind(with_nan));
}

TEST(EntityBoxed, SelfAssignmentKeepsThePayload) {
    Insert ins;
    ins.block = "B";
    Entity e{Handle{2}, Common{}, {ins}};
    const Entity& same = e;
    e = same;
    ASSERT_NE(e.kind.get<Insert>(), nullptr);
    EXPECT_EQ(e.kind.get<Insert>()->block, "B");
}

TEST(EntityBoxed, GetFindsBoxedAndInlinePayloads) {
    EntityKind dim{Dimension{}};
    EntityKind line{Line{{0, 0, 0}, {1, 0, 0}}};
    const EntityKind& cdim = dim;

    ASSERT_NE(dim.get<Dimension>(), nullptr);
    EXPECT_EQ(dim.get<Line>(), nullptr);
    EXPECT_EQ(dim.get<Text>(), nullptr);
    EXPECT_EQ(cdim.get<Dimension>(), dim.get<Dimension>());
    ASSERT_NE(line.get<Line>(), nullptr);
    EXPECT_EQ(line.get<Dimension>(), nullptr);

    // Writes through get land in the entity.
    dim.get<Dimension>()->text = "12";
    EXPECT_EQ(cdim.get<Dimension>()->text, "12");

    // Assigning a payload of another kind switches the kind.
    line.v = Text{};
    EXPECT_EQ(line.id(), KindId::Text);
    EXPECT_EQ(line.get<Line>(), nullptr);
    ASSERT_NE(line.get<Text>(), nullptr);
}

TEST(EntityBoxed, VisitHandsOverThePayload) {
    Text text;
    text.value = "A";
    EntityKind kind{text};
    // The visitor sees the payload type, never the box.
    const auto name = [](const auto& payload) -> std::string {
        using P = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<P, Text>) return "text " + payload.value;
        if constexpr (std::is_same_v<P, Line>) return "line";
        return "other";
    };
    EXPECT_EQ(kind.visit(name), "text A");
    EXPECT_EQ(std::as_const(kind).visit(name), "text A");
    EXPECT_EQ(EntityKind{Line{}}.visit(name), "line");

    kind.visit([](auto& payload) {
        if constexpr (std::is_same_v<std::decay_t<decltype(payload)>, Text>) payload.value = "B";
    });
    EXPECT_EQ(kind.get<Text>()->value, "B");
}

} // namespace
