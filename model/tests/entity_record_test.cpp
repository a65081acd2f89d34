/*
 * Pins the value types that make up an entity record: text forms of handles, display names of
 * lineweights, transparencies and entity kinds, the defaults of Common, and how a whole Entity
 * copies and compares. The tests share no state and can run in any order. The longer ones walk a
 * table of cases and print the failing input or rely on the compared strings to identify it.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "zendral_model/entity.hpp"

namespace {

using namespace zendral_model;

// The accepted form is white space around an optional single plus and hex digits of either case.
// Anything else gives no value at all rather than the part read so far, so "1 A" is not 1.
// Overflow is judged by value, not by length: twenty digits with leading zeros still give 1.
TEST(Handle, ParsesHexText) {
    struct Case {
        std::string text;
        std::optional<std::uint64_t> value;
    };
    const Case cases[] = {
        {"1A", 26},
        {"1a", 26},
        {"  1A  ", 26},
        {"\n1A\xC2\xA0", 26}, // line break and no-break space are white space
        {"+ff", 255},
        {"0", 0},
        {"FFFFFFFFFFFFFFFF", UINT64_MAX},
        {"10000000000000000", std::nullopt}, // 17 digits: beyond 64 bits
        {"00000000000000000001", 1},         // leading zeros do not overflow
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"-1", std::nullopt},
        {"+-1", std::nullopt},
        {"0x1A", std::nullopt},
        {"1 A", std::nullopt},
        {"1_A", std::nullopt},
        {"G1", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto h = Handle::parse_hex(c.text);
        // Must be an ASSERT: it leaves the test on a mismatch, so the expected value below is
        // never dereferenced while empty.
        ASSERT_EQ(h.has_value(), c.value.has_value()) << "[" << c.text << "]";
        if (h) {
            EXPECT_EQ(h->value, *c.value) << c.text;
        }
    }
}

TEST(Handle, TextAndDebugForms) {
    // Upper case without padding or prefix: 255 is 15 * 16 + 15, hence "FF", while zero still
    // prints one digit.
    EXPECT_EQ(Handle{255}.hex(), "FF");
    EXPECT_EQ(Handle{4096}.hex(), "1000");
    EXPECT_EQ(Handle{0}.hex(), "0");
    EXPECT_EQ(Handle{UINT64_MAX}.hex(), "FFFFFFFFFFFFFFFF");
    // The debug form is decimal, unlike hex().
    EXPECT_EQ(Handle{42}.debug(), "Handle(42)");
    // Whatever hex() writes, parse_hex must read back to the same number.
    for (std::uint64_t v : {1ull, 0xABCull, 0x123456789ABCDEFull})
        EXPECT_EQ(Handle::parse_hex(Handle{v}.hex())->value, v);
}

TEST(Lineweight, DisplayNames) {
    // Hundredths of a millimetre with two decimals kept, so 5 needs a padding zero: "0.05", not
    // "0.5".
    EXPECT_EQ(Lineweight::of_mm100(25).name(), "0.25 mm");
    EXPECT_EQ(Lineweight::of_mm100(0).name(), "0.00 mm");
    EXPECT_EQ(Lineweight::of_mm100(5).name(), "0.05 mm");
    EXPECT_EQ(Lineweight::of_mm100(211).name(), "2.11 mm");
    EXPECT_EQ(Lineweight::of_mm100(65535).name(), "655.35 mm");
    EXPECT_EQ(Lineweight::default_weight().name(), "Default");
    EXPECT_EQ(Lineweight::of_mm100(25).debug(), "Mm100(25)");
    EXPECT_EQ(Lineweight::by_block().debug(), "ByBlock");
    EXPECT_EQ(Transparency::of_percent(0).name(), "0");
    EXPECT_EQ(Transparency::of_percent(90).name(), "90");
    EXPECT_EQ(Transparency::by_block().name(), "ByBlock");
}

// Name and tag are separate strings and neither follows from the other: Unknown shows as "Proxy"
// but is tagged "unknown".
TEST(EntityKind, DisplayNamesAndTags) {
    struct Case {
        EntityKind kind;
        const char* name;
        const char* tag;
    };
    const Case cases[] = {
        {{LwPolyline{}}, "Polyline", "lwPolyline"},
        {{XLine{}}, "Xline", "xLine"},
        {{Ray{}}, "Ray", "ray"},
        {{Attrib{}}, "Attribute Definition", "attDef"},
        {{Insert{}}, "Block Reference", "insert"},
        {{Solid{}}, "2D Solid", "solid"},
        {{Trace{}}, "Trace", "trace"},
        {{Face3d{}}, "3D Face", "face3d"},
        {{Image{}}, "Raster Image", "image"},
        {{MLeader{}}, "Multileader", "mLeader"},
        {{Unknown{}}, "Proxy", "unknown"},
        {{zendral_geom::Spline{}}, "Spline", "spline"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.kind.type_name(), c.name);
        EXPECT_STREQ(c.kind.tag(), c.tag);
    }
}

TEST(Common, DefaultRecord) {
    const Common c;
    EXPECT_EQ(c.layer, "0");
    EXPECT_EQ(c.color, Color(Color::ByLayer{}));
    EXPECT_EQ(c.linetype, "ByLayer");
    EXPECT_EQ(c.lineweight, Lineweight::by_layer());
    EXPECT_EQ(c.ltscale, 1.0);
    EXPECT_EQ(c.transparency, Transparency::by_layer());
    EXPECT_TRUE(c.visible);
    EXPECT_EQ(c.thickness, 0.0);
    EXPECT_EQ(c.extrusion, Vec3(0, 0, 1));
    EXPECT_EQ(c.plotStyle, "ByLayer");
    EXPECT_TRUE(c.annoScales.empty());
    EXPECT_TRUE(c.xdata.empty());
}

TEST(Entity, CopiesAreDeepAndEqualityIsNumeric) {
    Entity e{Handle{300}, Common{}, {Line{{0, 0, 0}, {1, 2, 0}}}};
    Entity copy = e;
    EXPECT_EQ(copy, e);
    // Growing the copy's list would show up in the original if the two shared storage.
    copy.common.xdata.push_back({1000, "ABC"});
    EXPECT_TRUE(e.common.xdata.empty());
    EXPECT_NE(copy, e);

    // The handle takes part in equality, so identical geometry under another handle differs.
    Entity other_handle = e;
    other_handle.handle = Handle{301};
    EXPECT_NE(other_handle, e);

    Entity nan{Handle{1}, Common{}, {Circle{{0, 0, 0}, std::nan("")}}};
    EXPECT_NE(nan, Entity(nan)); // a NaN equals nothing, not even its copy

    // Same point and direction in both, so only the kind can make them unequal.
    const EntityKind ray{Ray{{{0, 0, 0}, {1, 0, 0}}}};
    const EntityKind xline{XLine{{{0, 0, 0}, {1, 0, 0}}}};
    EXPECT_NE(ray, xline);
    EXPECT_EQ(ray, EntityKind(ray));

    const EntityKind solid{Solid{}};
    const EntityKind trace{Trace{}};
    EXPECT_NE(solid, trace);
}

} // namespace
