#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "zendral_io/dxf_write.hpp"

namespace zendral_io {
namespace {

using dxf_write::Ctx;
using dxf_write::DimValue;
using dxf_write::W;
using zendral_dxf::Tag;
using zendral_dxf::Value;

Tag str(int code, std::string v) {
    return Tag{code, Value{Value::Str{std::move(v)}}};
}
Tag real(int code, double v) {
    return Tag{code, Value{Value::Real{v}}};
}
Tag integer(int code, std::int64_t v) {
    return Tag{code, Value{Value::Int{v}}};
}

constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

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

    W top = W::starting_at(kTop - 4097);
    EXPECT_EQ(top.allocate(), kTop - 1);
    EXPECT_EQ(top.allocate(), kTop);
    EXPECT_EQ(top.allocate(), kTop); // never wraps to small handles
    EXPECT_EQ(top.next, kTop);
}

TEST(DxfWriteState, GroupWriters) {
    W w;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    w.s(8, "Walls");
    w.f(40, 2.5);
    w.f(40, nan);
    w.f(41, -inf);
    w.i(70, 6);
    w.p(10, {1, 2, inf});
    w.p2(11, 3, 4);
    w.group("ACAD_REACTORS", 330, {"1F", "2A"});
    w.group("ACAD_XDICTIONARY", 360, {});
    const std::vector<Tag> want{
        str(8, "Walls"),
        real(40, 2.5),
        real(40, 0.0),
        real(41, 0.0),
        integer(70, 6),
        real(10, 1),
        real(20, 2),
        real(30, 0.0),
        real(11, 3),
        real(21, 4),
        str(102, "{ACAD_REACTORS"),
        str(330, "1F"),
        str(330, "2A"),
        str(102, "}"),
        str(102, "{ACAD_XDICTIONARY"),
        str(102, "}"),
    };
    EXPECT_EQ(w.tags, want);
}

TEST(DxfWriteState, DimensionValuesInStyleRecordsAndExtendedData) {
    const struct {
        DimValue value;
        std::vector<Tag> record; // at the style code 41
        std::vector<Tag> xdata;
    } cases[] = {
        {{DimValue::Real{0.18}}, {real(41, 0.18)}, {real(1040, 0.18)}},
        {{DimValue::Real{std::nan("")}}, {real(41, 0.0)}, {real(1040, 0.0)}},
        {{DimValue::Int{3}}, {integer(41, 3)}, {integer(1070, 3)}},
        {{DimValue::Text{"mm"}}, {str(41, "mm")}, {str(1000, "mm")}},
        {{DimValue::Text{""}}, {}, {str(1000, "")}},
        {{DimValue::HandleText{"1A"}}, {str(41, "1A")}, {str(1005, "1A")}},
        {{DimValue::HandleText{"0"}}, {}, {str(1005, "0")}},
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
    const std::string table = dxf_write::table_head(w, "LAYER", 2);
    const std::string layer = dxf_write::record_head(w, "LAYER", table, "AcDbLayerTableRecord");
    const std::string style =
        dxf_write::record_head(w, "DIMSTYLE", table, "AcDbDimStyleTableRecord");
    EXPECT_EQ(table, "1100");
    EXPECT_EQ(layer, "1101");
    EXPECT_EQ(style, "1102");
    const std::vector<Tag> want{
        str(0, "TABLE"),
        str(2, "LAYER"),
        str(5, "1100"),
        str(330, "0"),
        str(100, "AcDbSymbolTable"),
        integer(70, 2),
        str(0, "LAYER"),
        str(5, "1101"),
        str(330, "1100"),
        str(100, "AcDbSymbolTableRecord"),
        str(100, "AcDbLayerTableRecord"),
        str(0, "DIMSTYLE"),
        str(105, "1102"),
        str(330, "1100"),
        str(100, "AcDbSymbolTableRecord"),
        str(100, "AcDbDimStyleTableRecord"),
    };
    EXPECT_EQ(w.tags, want);
}

TEST(DxfWriteState, ContextLookups) {
    EXPECT_EQ(Ctx::named({}, "Standard"), "0");
    const std::vector<std::pair<std::string, std::string>> styles{{"Standard", "A1"},
                                                                  {"Metric", "A2"}};
    EXPECT_EQ(Ctx::named(styles, "METRIC"), "A2");
    EXPECT_EQ(Ctx::named(styles, "Other"), "A1"); // the first entry stands in

    Ctx ctx;
    ctx.text_styles = {{"ROMANS", "B1"}};
    ctx.arrow_blocks = {{"_DOT", "C1"}};
    ctx.linetypes = {{"DASHED", "D1"}};
    EXPECT_EQ(ctx.style("romans"), "B1");
    EXPECT_EQ(ctx.style(" romans"), std::nullopt); // text styles are not trimmed
    EXPECT_EQ(ctx.arrow_block(" _Dot "), "C1");
    EXPECT_EQ(ctx.linetype("\tdashed"), "D1");
    EXPECT_EQ(ctx.linetype("Hidden"), std::nullopt);
    EXPECT_EQ(ctx.version, zendral_dxf::Version::R2018);
}

} // namespace
} // namespace zendral_io
