#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "zendral_render/dim_arrowhead.hpp"

namespace zendral_render::dim {
namespace {

struct ParseCase {
    std::string_view name;
    Arrowhead::Kind kind;
};

TEST(DimArrowhead, ParseNormalisesTheName) {
    const ParseCase cases[] = {
        // Every spelling of the catalogue.
        {"closedfilled", Arrowhead::ClosedFilled},
        {"filled", Arrowhead::ClosedFilled},
        {"closedblank", Arrowhead::ClosedBlank},
        {"blank", Arrowhead::ClosedBlank},
        {"closed", Arrowhead::Closed},
        {"dot", Arrowhead::Dot},
        {"dotsmall", Arrowhead::DotSmall},
        {"dotblank", Arrowhead::DotBlank},
        {"oblique", Arrowhead::Oblique},
        {"archtick", Arrowhead::ArchTick},
        {"architecturaltick", Arrowhead::ArchTick},
        {"tick", Arrowhead::ArchTick},
        {"open", Arrowhead::Open},
        {"open90", Arrowhead::Open90},
        {"rightangle", Arrowhead::Open90},
        {"open30", Arrowhead::Open30},
        {"origin", Arrowhead::Origin},
        {"originindicator", Arrowhead::Origin},
        {"origin2", Arrowhead::Origin2},
        {"originindicator2", Arrowhead::Origin2},
        {"small", Arrowhead::Small},
        {"boxfilled", Arrowhead::BoxFilled},
        {"boxblank", Arrowhead::BoxBlank},
        {"box", Arrowhead::BoxBlank},
        {"datumfilled", Arrowhead::DatumFilled},
        {"datumtrianglefilled", Arrowhead::DatumFilled},
        {"datumblank", Arrowhead::DatumBlank},
        {"datumtriangle", Arrowhead::DatumBlank},
        {"integral", Arrowhead::Integral},
        {"none", Arrowhead::None},
        // Underscores, case, punctuation and white space around the name.
        {"_ClosedBlank", Arrowhead::ClosedBlank},
        {"ClosedBlank", Arrowhead::ClosedBlank},
        {"  closed-blank\t", Arrowhead::ClosedBlank},
        {"_DATUMTRIANGLE", Arrowhead::DatumBlank},
        {" __Open90 ", Arrowhead::Open90},
        {"RightAngle", Arrowhead::Open90},
        {"Tick", Arrowhead::ArchTick},
        {"Origin 2", Arrowhead::Origin2},
        {"\xC2\xA0_Dot\xE2\x80\x83", Arrowhead::Dot}, // Unicode white space
        {"_None", Arrowhead::None},
        // Unknown names and the empty name fall back to the closed filled arrow.
        {"datum", Arrowhead::ClosedFilled},
        {"", Arrowhead::ClosedFilled},
        {"   ", Arrowhead::ClosedFilled},
        {"___", Arrowhead::ClosedFilled},
        {"MyArrow", Arrowhead::ClosedFilled},
        {"open 9 0 x", Arrowhead::ClosedFilled},
        // Only leading underscores are dropped before the letters are kept;
        // inner ones go with the other punctuation.
        {"_Open_30", Arrowhead::Open30},
        // Non-ASCII letters are not letters of a name.
        {"d\xC3\xB6t", Arrowhead::ClosedFilled},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Arrowhead::parse(c.name).kind, c.kind) << "name \"" << c.name << "\"";
    }
}

TEST(DimArrowhead, EveryKindHasItsStandardBlockName) {
    const std::string_view want[Arrowhead::kCount] = {
        "_ClosedFilled", "_ClosedBlank", "_Closed",     "_Dot",      "_DotSmall",
        "_DotBlank",     "_Oblique",     "_ArchTick",   "_Open",     "_Open90",
        "_Open30",       "_Origin",      "_Origin2",    "_Small",    "_BoxFilled",
        "_BoxBlank",     "_DatumFilled", "_DatumBlank", "_Integral", "_None",
    };
    for (std::uint8_t code = 0; code < Arrowhead::kCount; ++code) {
        const Arrowhead a{static_cast<Arrowhead::Kind>(code)};
        EXPECT_EQ(a.block_name(), want[code]) << "code " << int(code);
        // The standard name reads back as its own kind.
        EXPECT_EQ(Arrowhead::parse(a.block_name()), a) << "code " << int(code);
    }
    EXPECT_EQ((Arrowhead{static_cast<Arrowhead::Kind>(200)}.block_name()), "_None");
}

} // namespace
} // namespace zendral_render::dim
