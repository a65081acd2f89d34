#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "dxf/ext/arrow.hpp"
#include "dxf/ext/write.hpp"
#include "zendral_base/overloaded.hpp"

namespace zendral_io {
namespace {

using dxf_ext::DimVarKind;
using dxf_write::DimValue;
using nlohmann::json;
using zendral_render::dim::Arrowhead;

// "r <real>", "i <integer>", "t <text>", "h <handle>" or "none", so that a
// table of cases reads like the groups it stands for.
std::string show(const std::optional<DimValue>& v) {
    if (!v) return "none";
    return std::visit(zendral_base::Overloaded{
                          [](const DimValue::Real& r) {
                              char buf[40];
                              std::snprintf(buf, sizeof buf, "%.17g", r.value);
                              return "r " + std::string(buf);
                          },
                          [](const DimValue::Int& n) { return "i " + std::to_string(n.value); },
                          [](const DimValue::Text& t) { return "t " + t.value; },
                          [](const DimValue::HandleText& h) { return "h " + h.value; },
                      },
                      v->v);
}

// A context that knows one text style, one arrow block and one linetype.
dxf_write::Ctx known_records() {
    dxf_write::Ctx ctx;
    ctx.text_styles["NOTES"] = "1A";
    ctx.text_styles[" PADDED"] = "1B"; // a style whose name starts with a blank
    ctx.arrow_blocks["_DOT"] = "2B";
    ctx.linetypes["DASHED"] = "3C";
    return ctx;
}

json colour(const std::string& kind, json value = nullptr) {
    json c{{"kind", kind}};
    if (!value.is_null()) c["value"] = value;
    return c;
}

struct EncodeCase {
    DimVarKind kind;
    json value;
    std::string want;
};

TEST(DxfExtEncode, EveryKind) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<EncodeCase> cases = {
        // Reals: any finite number.
        {DimVarKind::Real, 2.5, "r 2.5"},
        {DimVarKind::Real, 3, "r 3"},
        {DimVarKind::Real, std::uint64_t{7}, "r 7"},
        {DimVarKind::Real, -0.125, "r -0.125"},
        {DimVarKind::Real, nan, "none"},
        {DimVarKind::Real, inf, "none"},
        {DimVarKind::Real, "2.5", "none"},
        {DimVarKind::Real, true, "none"},
        {DimVarKind::Real, nullptr, "none"},
        // Angles: degrees in, radians out.
        {DimVarKind::Angle, 45, "r 0.78539816339744828"},
        {DimVarKind::Angle, 30.0, "r 0.52359877559829882"},
        {DimVarKind::Angle, -90, "r -1.5707963267948966"},
        {DimVarKind::Angle, inf, "none"},
        {DimVarKind::Angle, "45", "none"},
        // Integers: whole JSON numbers of the signed 64-bit range only.
        {DimVarKind::Integer, 5, "i 5"},
        {DimVarKind::Integer, -3, "i -3"},
        {DimVarKind::Integer, 40000, "i 40000"}, // the 16-bit limit is the caller's
        {DimVarKind::Integer, std::numeric_limits<std::int64_t>::min(), "i -9223372036854775808"},
        {DimVarKind::Integer, std::uint64_t{9223372036854775807u}, "i 9223372036854775807"},
        {DimVarKind::Integer, std::uint64_t{9223372036854775808u}, "none"},
        {DimVarKind::Integer, 2.0, "none"},
        {DimVarKind::Integer, 2.5, "none"},
        {DimVarKind::Integer, json::parse("1e2"), "none"},
        {DimVarKind::Integer, true, "none"},
        {DimVarKind::Integer, "5", "none"},
        // Flags.
        {DimVarKind::Flag, true, "i 1"},
        {DimVarKind::Flag, false, "i 0"},
        {DimVarKind::Flag, 1, "none"},
        // Texts, the empty one included.
        {DimVarKind::Text, "mm", "t mm"},
        {DimVarKind::Text, "", "t "},
        {DimVarKind::Text, 3, "none"},
        // Colours as palette numbers.
        {DimVarKind::Colour, colour("byLayer"), "i 256"},
        {DimVarKind::Colour, colour("byBlock"), "i 0"},
        {DimVarKind::Colour, colour("index", 5), "i 5"},
        {DimVarKind::Colour, colour("true", {255, 0, 0}), "i 1"},
        // White is both index 7 and index 255: the lower one wins.
        {DimVarKind::Colour, colour("true", {255, 255, 255}), "i 7"},
        {DimVarKind::Colour, colour("true", {132, 132, 132}), "i 252"},
        {DimVarKind::Colour, json::array({"index", 3}), "i 3"},
        {DimVarKind::Colour, 5, "none"},
        {DimVarKind::Colour, colour("plaid"), "none"},
        // Separators: the first character's code, a full stop for nothing.
        {DimVarKind::Character, ",", "i 44"},
        {DimVarKind::Character, "", "i 46"},
        {DimVarKind::Character, "ab", "i 97"},
        {DimVarKind::Character, "\xC3\xA9", "i 233"},
        {DimVarKind::Character, 44, "none"},
        // Text styles: the name as given, only its case ignored.
        {DimVarKind::TextStyle, "Notes", "h 1A"},
        {DimVarKind::TextStyle, " Padded", "h 1B"},
        {DimVarKind::TextStyle, " Notes", "none"},
        {DimVarKind::TextStyle, "Missing", "none"},
        {DimVarKind::TextStyle, 1, "none"},
        // Arrow blocks: blank is the default arrowhead, handle "0".
        {DimVarKind::ArrowBlock, "", "h 0"},
        {DimVarKind::ArrowBlock, " \t", "h 0"},
        {DimVarKind::ArrowBlock, " _dot ", "h 2B"},
        {DimVarKind::ArrowBlock, "_Open", "none"},
        {DimVarKind::ArrowBlock, nullptr, "none"},
        // Linetypes: blank is no linetype and writes nothing.
        {DimVarKind::Linetype, "", "none"},
        {DimVarKind::Linetype, "  ", "none"},
        {DimVarKind::Linetype, "dashed ", "h 3C"},
        {DimVarKind::Linetype, "Hidden", "none"},
        {DimVarKind::Linetype, false, "none"},
    };
    const dxf_write::Ctx ctx = known_records();
    for (const auto& c : cases) {
        EXPECT_EQ(show(dxf_ext::encode(c.kind, c.value, ctx.encode())), c.want)
            << "kind " << int(c.kind) << ", value " << c.value.dump();
    }
}

TEST(DxfExtEncode, MissingLookupsFindNothing) {
    const dxf_write::EncodeLookups none;
    EXPECT_EQ(show(dxf_ext::encode(DimVarKind::TextStyle, "Standard", none)), "none");
    EXPECT_EQ(show(dxf_ext::encode(DimVarKind::ArrowBlock, "_Dot", none)), "none");
    EXPECT_EQ(show(dxf_ext::encode(DimVarKind::Linetype, "Dashed", none)), "none");
    // The default arrowhead needs no lookup.
    EXPECT_EQ(show(dxf_ext::encode(DimVarKind::ArrowBlock, "", none)), "h 0");
}

TEST(DxfExtEncode, LookupsGetTheNameUntouched) {
    std::vector<std::string> asked;
    const auto record = [&](std::string_view n) -> std::optional<std::string> {
        asked.emplace_back(n);
        return "AB";
    };
    const dxf_write::EncodeLookups lookups{record, record, record};
    EXPECT_EQ(show(dxf_ext::encode(DimVarKind::TextStyle, " Notes ", lookups)), "h AB");
    EXPECT_EQ(show(dxf_ext::encode(DimVarKind::ArrowBlock, " _Dot", lookups)), "h AB");
    EXPECT_EQ(show(dxf_ext::encode(DimVarKind::Linetype, "Dashed ", lookups)), "h AB");
    EXPECT_EQ(asked, (std::vector<std::string>{" Notes ", " _Dot", "Dashed "}));
}

struct CanonicalCase {
    std::string field;
    json value;
    std::optional<json> want;
};

TEST(DxfExtCanonical, ValuesInTheFormAStyleHoldsThem) {
    const std::vector<CanonicalCase> cases = {
        {"arrowSize", 0.25, json(0.25)},
        {"DIMASZ", " 0.25 ", json(0.25)},        // a variable name, a number in a text
        {"dimasz", 2, json(2.0)},                // any case; an integer as a real
        {"decimals", 2.6, json(3)},              // rounded into the integer field
        {"textInside", "on", json(true)},        // words for a flag
        {"dimLineColor", 5, colour("index", 5)}, // a colour from its number
        {"DIMCLRD", 256, colour("byLayer")},
        {"arrowBlock", "_Dot", json("_Dot")},
        {"post", 12, json("12")}, // a number where a text belongs
        {"jogAngle", 30, json(30.0)},
        {"dimLineweight", "ByLayer", json(-1)},
        {"textInside", json::array(), std::nullopt}, // wrong kind
        {"decimals", "many", std::nullopt},
        {"bogus", 1, std::nullopt},
        {"name", "Other", std::nullopt}, // the name is not an override
        {" DIMASZ", 0.25, std::nullopt}, // names are not trimmed
    };
    for (const auto& c : cases) {
        const auto got = dxf_ext::canonical(c.field, c.value);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.field << " " << c.value.dump();
        if (got) {
            EXPECT_EQ(got->dump(), c.want->dump()) << c.field << " " << c.value.dump();
        }
    }
}

struct ArrowCase {
    std::string name;
    std::optional<std::string> block;
    Arrowhead::Kind kind = Arrowhead::ClosedFilled;
};

TEST(DxfExtArrowBlockName, BlockNameAndKind) {
    const std::vector<ArrowCase> cases = {
        // A name spelled as a block name stays as written.
        {"_dot", "_dot", Arrowhead::Dot},
        {" _ClosedBlank\t", "_ClosedBlank", Arrowhead::ClosedBlank},
        {"_none", "_none", Arrowhead::None},
        {"_Filled", "_Filled", Arrowhead::ClosedFilled},
        {"_Open90", "_Open90", Arrowhead::Open90},
        // Any other spelling gives the standard name of its kind.
        {"DOT", "_Dot", Arrowhead::Dot},
        {"ClosedBlank", "_ClosedBlank", Arrowhead::ClosedBlank},
        {"closed-blank", "_ClosedBlank", Arrowhead::ClosedBlank},
        {"_Closed_Blank", "_ClosedBlank", Arrowhead::ClosedBlank},
        {"__Open90", "_Open90", Arrowhead::Open90},
        {"Right Angle", "_Open90", Arrowhead::Open90},
        {"Tick", "_ArchTick", Arrowhead::ArchTick},
        {"box", "_BoxBlank", Arrowhead::BoxBlank},
        {"Datum Triangle Filled", "_DatumFilled", Arrowhead::DatumFilled},
        {"none", "_None", Arrowhead::None},
        // The closed filled arrow only by its own names.
        {"filled", "_ClosedFilled", Arrowhead::ClosedFilled},
        {"Closed Filled", "_ClosedFilled", Arrowhead::ClosedFilled},
        {"_ClosedFilled", "_ClosedFilled", Arrowhead::ClosedFilled},
        {"MyArrow", std::nullopt},
        {"_MyArrow", std::nullopt},
        {"datum", std::nullopt},
        {"_", std::nullopt},
        {"", std::nullopt},
        {" \t ", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = dxf_ext::arrow_block_name(c.name);
        ASSERT_EQ(got.has_value(), c.block.has_value()) << "name \"" << c.name << "\"";
        if (!got) continue;
        EXPECT_EQ(got->block, *c.block) << "name \"" << c.name << "\"";
        EXPECT_EQ(got->kind.kind, c.kind) << "name \"" << c.name << "\"";
    }
}

} // namespace
} // namespace zendral_io
