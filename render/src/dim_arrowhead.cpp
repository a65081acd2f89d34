#include "zendral_render/dim_arrowhead.hpp"

#include <array>
#include <string>
#include <utility>

#include "zendral_base/utf8.hpp"

namespace zendral_render::dim {

namespace {

constexpr std::array<std::string_view, Arrowhead::kCount> kBlockNames{
    "_ClosedFilled", "_ClosedBlank", "_Closed",     "_Dot",      "_DotSmall",
    "_DotBlank",     "_Oblique",     "_ArchTick",   "_Open",     "_Open90",
    "_Open30",       "_Origin",      "_Origin2",    "_Small",    "_BoxFilled",
    "_BoxBlank",     "_DatumFilled", "_DatumBlank", "_Integral", "_None",
};

// Every spelling a name may take once normalised, with its kind.
constexpr std::array<std::pair<std::string_view, Arrowhead::Kind>, 30> kSpellings{{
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
}};

bool ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

Arrowhead Arrowhead::parse(std::string_view name) {
    std::string_view rest = zendral_base::utf8::trim(name);
    while (!rest.empty() && rest.front() == '_') rest.remove_prefix(1);
    std::string key;
    for (char c : rest)
        if (ascii_alnum(c)) key += c;
    key = zendral_base::utf8::ascii_lower(key);
    for (const auto& [spelling, kind] : kSpellings)
        if (spelling == key) return Arrowhead{kind};
    return Arrowhead{ClosedFilled};
}

std::string_view Arrowhead::block_name() const {
    const auto code = static_cast<std::uint8_t>(kind);
    return code < kCount ? kBlockNames[code] : kBlockNames[None];
}

} // namespace zendral_render::dim
