// The DXF releases the system writes and recognises, in release order.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zendral_dxf {

struct Version {
    enum Release : std::uint8_t { R2000, R2004, R2007, R2010, R2013, R2018 };
    Release release;

    constexpr Version(Release r) : release(r) {}
    friend constexpr auto operator<=>(Version, Version) = default;

    // A release named by a user, a preference or a menu: an $ACADVER name
    // ("AC1032", any letter case) or a year with an optional leading R
    // ("2018", "R2013"); none for anything else.
    static std::optional<Version> parse(std::string_view text);
    // The release of a $ACADVER header value: one of the six names, or AC and
    // a number mapped to the nearest release ("AC1009" reads as 2000).
    static std::optional<Version> for_acadver(std::string_view acadver);

    // "AC1015" ... "AC1032".
    std::string_view acadver() const;
};

// The year text shown to users: "2000" ... "2018".
std::string_view to_string(Version version);

} // namespace zendral_dxf
