/*
 * Turns release names into a Version and back, through one table of releases that the conversions
 * share. Version::parse takes user-style names strictly, while for_acadver takes any AC number and
 * rounds it into the range of a listed release. Both trim first and give none for what they can't
 * read.
 */
#include "zendral_dxf/version.hpp"

#include <array>
#include <charconv>

#include "zendral_base/utf8.hpp"

namespace zendral_dxf {

namespace {

struct ReleaseNames {
    Version::Release release;
    std::string_view acadver;
    std::string_view year;
};

// acadver() and to_string() index this table by the release value, so the rows must stay in
// enumerator order, counted from zero.
constexpr std::array<ReleaseNames, 6> kReleases = {{
    {Version::R2000, "AC1015", "2000"},
    {Version::R2004, "AC1018", "2004"},
    {Version::R2007, "AC1021", "2007"},
    {Version::R2010, "AC1024", "2010"},
    {Version::R2013, "AC1027", "2013"},
    {Version::R2018, "AC1032", "2018"},
}};

std::optional<Version> by_acadver_name(std::string_view name) {
    for (const auto& r : kReleases)
        if (zendral_base::utf8::ascii_iequal(name, r.acadver)) return Version(r.release);
    return std::nullopt;
}

} // namespace

std::optional<Version> Version::parse(std::string_view text) {
    text = zendral_base::utf8::trim(text);
    if (text.empty()) return std::nullopt;
    // Six characters can only be an AC name: a year has four, or five with its R.
    if (text.size() == 6) return by_acadver_name(text);
    if (text[0] == 'R' || text[0] == 'r') text.remove_prefix(1);
    if (text.size() != 4) return std::nullopt;
    for (const auto& r : kReleases)
        if (text == r.year) return Version(r.release);
    return std::nullopt;
}

std::optional<Version> Version::for_acadver(std::string_view acadver) {
    acadver = zendral_base::utf8::trim(acadver);
    if (const auto named = by_acadver_name(acadver)) return named;
    if (acadver.size() < 3 || (acadver[0] != 'A' && acadver[0] != 'a') ||
        (acadver[1] != 'C' && acadver[1] != 'c'))
        return std::nullopt;
    const std::string_view digits = acadver.substr(2);
    for (const char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint32_t n = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // A number past 32 bits fails here and gives none rather than the newest release.
    if (ec != std::errc{} || ptr != digits.data() + digits.size()) return std::nullopt;
    // Each bound is one less than the next listed number, so AC1019 reads as R2004 and AC1033 as
    // R2018.
    if (n <= 1017) return Version(R2000);
    if (n <= 1020) return Version(R2004);
    if (n <= 1023) return Version(R2007);
    if (n <= 1026) return Version(R2010);
    if (n <= 1031) return Version(R2013);
    return Version(R2018);
}

std::string_view Version::acadver() const {
    return kReleases[release].acadver;
}

std::string_view to_string(Version version) {
    return kReleases[version.release].year;
}

} // namespace zendral_dxf
