/*
 * Feeds small in-memory group lists to the DXF reader and checks the header variables and the
 * handle counter of the Drawing that comes back. Sections are built from code and text pairs,
 * joined where their order matters, and the header is then queried by variable name. Where a
 * variable is missing or unusable, the imperial default is the expected value. The counter tests
 * show how handles in records, the header's seed and a stored seed combine into next_handle.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../../io_test_util.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io {
namespace {

using test::Groups;
using test::join;
using test::read_groups;
using test::section;
using zendral_model::Drawing;
using zendral_model::HVal;

struct HeaderCase {
    const char* what;
    Groups body;                // the HEADER section body
    const char* name;           // variable looked up
    std::optional<HVal> expect; // none: the imperial default stays
};

// The value is copied out because the local header is gone after the return. A name without a
// default gives nullopt, and the table test then expects the variable to be absent.
std::optional<HVal> imperial(const char* name) {
    const auto header = zendral_model::Header::imperial();
    const HVal* v = header.get(name);
    return v ? std::optional<HVal>(*v) : std::nullopt;
}

// A single value group gives a scalar typed by its code: 70 and 290 an Int, 40 and a lone 10 a
// Real, 1, 5 and 8 a Str. Two or three groups led by 10 give a point by position, a missing third
// being 0. No groups, or four, leave the default in place.
TEST(DxfReadHeader, VariablesByTheirGroups) {
    // Some variables have their own rules. SNAPUNIT finds x and y by code in any order and rejects
    // a y of 0; GRIDUNIT takes 0 but not -1. DIMJOGANG goes from radians to degrees, rounded to
    // nine decimals, so 1.0 gives 57.295779513. DIMDSEP turns character code 44 into a comma and
    // refuses control code 10.
    const HeaderCase cases[] = {
        {"text", {{9, "$ACADVER"}, {1, "AC1027"}}, "ACADVER", HVal::Str{"AC1027"}},
        {"integer", {{9, "$INSUNITS"}, {70, "4"}}, "INSUNITS", HVal::Int{4}},
        {"boolean", {{9, "$XCLIPFRAME"}, {290, "1"}}, "XCLIPFRAME", HVal::Int{1}},
        {"real", {{9, "$TEXTSIZE"}, {40, "2.5"}}, "TEXTSIZE", HVal::Real{2.5}},
        {"unreadable real reads 0", {{9, "$TEXTSIZE"}, {40, "abc"}}, "TEXTSIZE", HVal::Real{0.0}},
        {"handle text", {{9, "$HANDSEED"}, {5, "2A0"}}, "HANDSEED", HVal::Str{"2A0"}},
        {"doubled dollar", {{9, "$$INSUNITS"}, {70, "6"}}, "INSUNITS", HVal::Int{6}},
        {"lower case name", {{9, "$clayer"}, {8, "Walls"}}, "CLAYER", HVal::Str{"Walls"}},
        {"empty name", {{9, ""}, {1, "x"}}, "", HVal::Str{"x"}},
        {"point of three",
         {{9, "$INSBASE"}, {10, "1"}, {20, "2"}, {30, "3"}},
         "INSBASE",
         HVal::Point{{1, 2, 3}}},
        {"point of two",
         {{9, "$EXTMIN"}, {10, "1.5"}, {20, "-2"}},
         "EXTMIN",
         HVal::Point{{1.5, -2, 0}}},
        {"point, later codes not checked",
         {{9, "$EXTMAX"}, {10, "1"}, {40, "2"}, {70, "3"}},
         "EXTMAX",
         HVal::Point{{1, 2, 3}}},
        {"four groups are left out",
         {{9, "$LIMMAX"}, {10, "1"}, {20, "2"}, {30, "3"}, {40, "4"}},
         "LIMMAX",
         imperial("LIMMAX")},
        {"two groups not led by 10",
         {{9, "$LIMMAX"}, {20, "1"}, {10, "2"}},
         "LIMMAX",
         imperial("LIMMAX")},
        {"no value groups", {{9, "$TEXTSIZE"}}, "TEXTSIZE", imperial("TEXTSIZE")},
        {"a lone 10 is a real", {{9, "$ODD"}, {10, "4"}}, "ODD", HVal::Real{4.0}},
        {"later value wins",
         {{9, "$TEXTSIZE"}, {40, "1"}, {9, "$TEXTSIZE"}, {40, "3"}},
         "TEXTSIZE",
         HVal::Real{3.0}},
        {"groups before the first variable",
         {{1, "stray"}, {9, "$A"}, {70, "1"}},
         "A",
         HVal::Int{1}},
        {"snap unit",
         {{9, "$SNAPUNIT"}, {10, "0.5"}, {20, "0.25"}},
         "SNAPUNIT",
         HVal::Point{{0.5, 0.25, 0}}},
        {"snap unit of zero",
         {{9, "$SNAPUNIT"}, {10, "0.5"}, {20, "0"}},
         "SNAPUNIT",
         imperial("SNAPUNIT")},
        {"grid unit of zero",
         {{9, "$GRIDUNIT"}, {10, "0.5"}, {20, "0"}},
         "GRIDUNIT",
         HVal::Point{{0.5, 0, 0}}},
        {"grid unit below zero",
         {{9, "$GRIDUNIT"}, {10, "-1"}, {20, "1"}},
         "GRIDUNIT",
         imperial("GRIDUNIT")},
        {"snap unit without y", {{9, "$SNAPUNIT"}, {10, "0.5"}}, "SNAPUNIT", imperial("SNAPUNIT")},
        {"snap unit groups in any order",
         {{9, "$SNAPUNIT"}, {20, "2"}, {40, "9"}, {10, "3"}},
         "SNAPUNIT",
         HVal::Point{{3, 2, 0}}},
        {"jog angle in degrees",
         {{9, "$DIMJOGANG"}, {40, "0.7853981633974483"}},
         "DIMJOGANG",
         HVal::Real{45.0}},
        {"jog angle rounded",
         {{9, "$DIMJOGANG"}, {40, "1.0"}},
         "DIMJOGANG",
         HVal::Real{57.295779513}},
        {"decimal separator code", {{9, "$DIMDSEP"}, {70, "44"}}, "DIMDSEP", HVal::Str{","}},
        {"decimal separator control code",
         {{9, "$DIMDSEP"}, {70, "10"}},
         "DIMDSEP",
         imperial("DIMDSEP")},
        {"decimal separator as text", {{9, "$DIMDSEP"}, {1, ";"}}, "DIMDSEP", HVal::Str{";"}},
    };
    for (const auto& c : cases) {
        const Drawing d = read_groups(section("HEADER", c.body));
        const HVal* got = d.header.get(c.name);
        if (c.expect) {
            ASSERT_NE(got, nullptr) << c.what;
            EXPECT_EQ(*got, *c.expect) << c.what;
        } else {
            EXPECT_EQ(got, nullptr) << c.what;
        }
    }
}

// 1e999 is beyond the largest double, about 1.8e308. The test asks that a Real is kept, not which
// number it holds.
TEST(DxfReadHeader, NonFiniteRealsAreKept) {
    const Drawing d = read_groups(section("HEADER", {{9, "$X"}, {40, "1e999"}}));
    // The tokenizer stores the group's number as it reads; the header keeps it.
    const HVal* got = d.header.get("X");
    ASSERT_NE(got, nullptr);
    ASSERT_TRUE(std::holds_alternative<HVal::Real>(got->value));
}

TEST(DxfReadHeader, SeveralSectionsReadInOrder) {
    const Drawing d =
        read_groups(join({section("HEADER", {{9, "$A"}, {70, "1"}, {9, "$B"}, {70, "1"}}),
                          section("HEADER", {{9, "$B"}, {70, "2"}})}));
    // A survives the second section while B goes from 1 to 2, so sections add to one header. The
    // fallback of -1 below differs from the expected 0, which tells a stored default from a
    // missing variable.
    EXPECT_EQ(d.header.i64("A", 0), 1);
    EXPECT_EQ(d.header.i64("B", 0), 2);
    // Variables the file does not give keep the imperial defaults.
    EXPECT_EQ(d.header.i64("MEASUREMENT", -1), 0);
}

TEST(DxfReadHandles, CounterLiesPastEveryHandle) {
    const Drawing d = read_groups(join({
        section("TABLES",
                {{0, "LAYER"}, {5, "2a0"}, {2, "A"}, {0, "LAYER"}, {105, " 1F "}, {2, "B"}}),
        section("CLASSES", {{0, "CLASS"}, {5, "zz"}}),
    }));
    // The largest handle, 2a0, gives 0x2A0 + 1; the smaller 1F under code 105 and the unreadable
    // zz change nothing.
    EXPECT_EQ(d.next_handle, 0x2A1u);
}

TEST(DxfReadHandles, HeaderSeedRaisesButNeverLowers) {
    const Groups tables = section("TABLES", {{0, "LAYER"}, {5, "2A0"}, {2, "A"}});
    // The table's 2A0 alone would give 0x2A1, and the larger of that and the seed wins: 5000 lifts
    // the counter, while 10, 0 and text that is not hexadecimal do not.
    auto counter = [&](const std::string& seed) {
        return read_groups(join({section("HEADER", {{9, "$HANDSEED"}, {5, seed}}), tables}))
            .next_handle;
    };
    EXPECT_EQ(counter("5000"), 0x5000u);
    EXPECT_EQ(counter("10"), 0x2A1u);
    EXPECT_EQ(counter("0"), 0x2A1u);
    EXPECT_EQ(counter("not hex"), 0x2A1u);
    // A seed given as a number is no handle text.
    EXPECT_EQ(read_groups(join({section("HEADER", {{9, "$HANDSEED"}, {70, "30000"}}), tables}))
                  .next_handle,
              0x2A1u);
}

// The header's seed names the next free handle; it is no handle in use.
TEST(DxfReadHandles, HeaderSeedIsNotScannedAsAHandle) {
    // Counted as a used handle, 400 would push the counter to 0x401.
    const Drawing d = read_groups(section("HEADER", {{9, "$HANDSEED"}, {5, "400"}}));
    EXPECT_EQ(d.next_handle, 0x400u);
}

// One past the largest 64-bit value would wrap to 0 and restart the numbering, so the counter
// stops at the maximum.
TEST(DxfReadHandles, LargestHandleStaysAtTheTop) {
    const Drawing d =
        read_groups(section("TABLES", {{0, "LAYER"}, {5, "FFFFFFFFFFFFFFFF"}, {2, "A"}}));
    EXPECT_EQ(d.next_handle, 0xFFFFFFFFFFFFFFFFu);
}

// The stored seed comes first; the header's seed stands in when it does not
// parse. Handles already counted are never given up.
TEST(DxfReadHandles, StoredSeedBeforeHeaderSeed) {
    // A null seed is an absent one, and start is the count already reached. A stored 100 parses,
    // so the header's 5000 is not consulted, and 0x100 is below 0x300, which therefore stays.
    struct Case {
        const char* stored;
        const char* header_seed;
        std::uint64_t start;
        std::uint64_t expect;
    } cases[] = {
        {"9000", "5000", 0x300, 0x9000}, {" 9000 ", nullptr, 0x300, 0x9000},
        {"junk", "5000", 0x300, 0x5000}, {nullptr, "5000", 0x300, 0x5000},
        {"100", "5000", 0x300, 0x300},   {"", nullptr, 0x300, 0x300},
    };
    for (const auto& c : cases) {
        Drawing d = Drawing::bare();
        d.next_handle = c.start;
        if (c.header_seed) d.header.set("HANDSEED", HVal::Str{c.header_seed});
        // A string_view must not be built from a null pointer, hence the explicit nullopt; the
        // failure message guards its null likewise.
        dxf_read::apply_handle_seed(d, c.stored ? std::optional<std::string_view>(c.stored)
                                                : std::nullopt);
        EXPECT_EQ(d.next_handle, c.expect) << (c.stored ? c.stored : "(none)");
    }
}

} // namespace
} // namespace zendral_io
