/*
 * Checks the writer state that hands out entity handles and collects DXF tags, and the name
 * lookups of the context beside it. A W carries a handle counter, a set of taken handles and a
 * growing tag list, so the order of calls decides both the handle numbers and the tag sequence.
 * Each test builds its own state, calls the writers and compares the handles, the lookup results
 * or the whole tag list with literal values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dxf/write/state.hpp"
#include "dxf_test_util.hpp"

namespace zendral_io {
namespace {

using dxf_write::Ctx;
using dxf_write::DimValue;
using dxf_write::W;
using zendral_dxf::Tag;
using zendral_dxf::Value;

using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;

constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

// The start is the larger of the counter and 0x100, plus 0x1000, held at the 64-bit maximum. So 0
// and 256 both give 0x1100, 257 gives 0x1101, and kTop - 10 would overflow and gives kTop.
TEST(DxfWriteState, FirstHandleIsPastWhatTheDrawingMayHandOut) {
    const struct {
        std::uint64_t counter;
        std::uint64_t first;
    } cases[] = {
        {0, 0x1100},      {256, 0x1100},     {257, 0x1101},
        {0x2000, 0x3000}, {kTop - 10, kTop}, {kTop, kTop},
    };
    for (const auto& c : cases) EXPECT_EQ(W::starting_at(c.counter).next, c.first) << c.counter;
}

TEST(DxfWriteState, AllocationRisesAndStaysAtTheTop) {
    W w = W::starting_at(0x2000);
    EXPECT_EQ(w.allocate_hex(), "3000");
    EXPECT_EQ(w.allocate_hex(), "3001");
    EXPECT_EQ(w.next, 0x3002u);

    // Adding the 0x1000 (4096) gap leaves next at kTop - 1, so two calls reach the limit and the
    // third shows it repeating. Handles are therefore no longer unique once the top is reached.
    W top = W::starting_at(kTop - 4097);
    EXPECT_EQ(top.allocate(), kTop - 1);
    EXPECT_EQ(top.allocate(), kTop);
    EXPECT_EQ(top.allocate(), kTop); // never wraps to small handles
    EXPECT_EQ(top.next, kTop);
}

// Numbered among the drawing's own handles, the writer passes over each.
TEST(DxfWriteState, AllocationPassesOverTakenHandles) {
    W w;
    w.next = 0x100;
    // 0x50 lies below next and has no effect; the others force single and double skips.
    w.taken = {0x50, 0x101, 0x102, 0x104, 0x200};
    EXPECT_EQ(w.allocate(), 0x100u);
    // next_free only looks ahead: the allocate after it returns the same 0x103.
    EXPECT_EQ(w.next_free(), 0x103u);
    EXPECT_EQ(w.allocate(), 0x103u);
    EXPECT_EQ(w.allocate(), 0x105u);
    EXPECT_EQ(w.next_free(), 0x106u);
    w.next = 0x1FF;
    EXPECT_EQ(w.allocate(), 0x1FFu);
    EXPECT_EQ(w.next_free(), 0x201u) << "the next free handle is held by no entity";
    EXPECT_EQ(w.allocate(), 0x201u);

    // A run of handles starts after the last taken one it would hold.
    W run;
    run.next = 0x100;
    run.taken = {0x102, 0x105, 0x10A};
    EXPECT_EQ(run.allocate_run(2), 0x100u);
    // The skipped 0x103 and 0x104 are not handed out later; the counter moves on to 0x109.
    EXPECT_EQ(run.allocate_run(3), 0x106u); // 103..105 would hold 105
    EXPECT_EQ(run.allocate(), 0x109u);
    EXPECT_EQ(run.allocate(), 0x10Bu);
}

TEST(DxfWriteState, GroupWriters) {
    W w;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    w.s(8, "Walls");
    w.f(40, 2.5);
    // Non-finite numbers are written as 0.0, in single values and in point coordinates alike.
    w.f(40, nan);
    w.f(41, -inf);
    w.i(70, 6);
    // A point spreads over codes 10 apart: base 10 gives 10, 20 and 30, while p2 with base 11
    // stops at 21.
    w.p(10, {1, 2, inf});
    w.p2(11, 3, 4);
    w.group("ACAD_REACTORS", 330, {"1F", "2A"});
    // A group without handles still writes its opening and closing 102 tags.
    w.group("ACAD_XDICTIONARY", 360, {});
    const std::vector<Tag> want{
        S(8, "Walls"),
        R(40, 2.5),
        R(40, 0.0),
        R(41, 0.0),
        I(70, 6),
        R(10, 1),
        R(20, 2),
        R(30, 0.0),
        R(11, 3),
        R(21, 4),
        S(102, "{ACAD_REACTORS"),
        S(330, "1F"),
        S(330, "2A"),
        S(102, "}"),
        S(102, "{ACAD_XDICTIONARY"),
        S(102, "}"),
    };
    EXPECT_EQ(w.tags, want);
}

// The flag picks the form. A style record keeps the code passed in, here 41, while extended data
// ignores it and takes the code from the value's type: 1040, 1070, 1000 or 1005. A handle of "0"
// is left out of the record but kept in extended data, so the two forms can differ in tag count.
TEST(DxfWriteState, DimensionValuesInStyleRecordsAndExtendedData) {
    const struct {
        DimValue value;
        std::vector<Tag> record; // at the style code 41
        std::vector<Tag> xdata;
    } cases[] = {
        {{DimValue::Real{0.18}}, {R(41, 0.18)}, {R(1040, 0.18)}},
        {{DimValue::Real{std::nan("")}}, {R(41, 0.0)}, {R(1040, 0.0)}},
        {{DimValue::Int{3}}, {I(41, 3)}, {I(1070, 3)}},
        {{DimValue::Text{"mm"}}, {S(41, "mm")}, {S(1000, "mm")}},
        {{DimValue::Text{""}}, {}, {S(1000, "")}},
        {{DimValue::HandleText{"1A"}}, {S(41, "1A")}, {S(1005, "1A")}},
        {{DimValue::HandleText{"0"}}, {}, {S(1005, "0")}},
    };
    for (const auto& c : cases) {
        W record;
        record.dimval(41, c.value, false);
        EXPECT_EQ(record.tags, c.record);
        W xdata;
        xdata.dimval(41, c.value, true);
        EXPECT_EQ(xdata.tags, c.xdata);
    }
}

TEST(DxfWriteState, TableAndRecordHeads) {
    W w = W::starting_at(0);
    // Each head allocates its own handle, so the table must come first: its returned handle
    // becomes the owner (330) of both records.
    const std::string table = dxf_write::table_head(w, "LAYER", 2);
    const std::string layer = dxf_write::record_head(w, "LAYER", table, "AcDbLayerTableRecord");
    // DIMSTYLE carries its own handle under code 105, where LAYER uses 5.
    const std::string style =
        dxf_write::record_head(w, "DIMSTYLE", table, "AcDbDimStyleTableRecord");
    EXPECT_EQ(table, "1100");
    EXPECT_EQ(layer, "1101");
    EXPECT_EQ(style, "1102");
    const std::vector<Tag> want{
        S(0, "TABLE"),
        S(2, "LAYER"),
        S(5, "1100"),
        S(330, "0"),
        S(100, "AcDbSymbolTable"),
        I(70, 2),
        S(0, "LAYER"),
        S(5, "1101"),
        S(330, "1100"),
        S(100, "AcDbSymbolTableRecord"),
        S(100, "AcDbLayerTableRecord"),
        S(0, "DIMSTYLE"),
        S(105, "1102"),
        S(330, "1100"),
        S(100, "AcDbSymbolTableRecord"),
        S(100, "AcDbDimStyleTableRecord"),
    };
    EXPECT_EQ(w.tags, want);
}

TEST(DxfWriteState, ContextLookups) {
    // An empty list has no first entry to fall back on, so the result is the null handle "0".
    EXPECT_EQ(Ctx::named({}, "Standard"), "0");
    const std::vector<std::pair<std::string, std::string>> styles{{"Standard", "A1"},
                                                                  {"Metric", "A2"}};
    EXPECT_EQ(Ctx::named(styles, "METRIC"), "A2");
    EXPECT_EQ(Ctx::named(styles, "Other"), "A1"); // the first entry stands in

    Ctx ctx;
    ctx.text_styles = {{"ROMANS", "B1"}};
    ctx.arrow_blocks = {{"_DOT", "C1"}};
    ctx.linetypes = {{"DASHED", "D1"}};
    // Unlike named, these lookups report a miss as nullopt, so the caller must handle it.
    EXPECT_EQ(ctx.style("romans"), "B1");
    EXPECT_EQ(ctx.style(" romans"), std::nullopt); // text styles are not trimmed
    // Arrow block and linetype names lose surrounding blanks and ignore case before the lookup.
    EXPECT_EQ(ctx.arrow_block(" _Dot "), "C1");
    EXPECT_EQ(ctx.linetype("\tdashed"), "D1");
    EXPECT_EQ(ctx.linetype("Hidden"), std::nullopt);
    EXPECT_EQ(ctx.version, zendral_dxf::Version::R2018);
}

} // namespace
} // namespace zendral_io
