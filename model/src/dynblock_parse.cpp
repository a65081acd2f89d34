/*
 * Reads numbers, points and handles from the text of raw groups, and cuts a record into sections
 * at its 100 groups. Cursor walks one section forwards: a hit moves it past the group found, so
 * codes must be asked for in the order they are stored. A missing group or an unreadable number
 * gives zero or empty text. All searches of one cursor draw on a single budget, and once that is
 * spent find() returns null.
 */
#include "dynblock_parse.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "zendral_base/utf8.hpp"

namespace zendral_model::dynblock::parse {

namespace utf8 = zendral_base::utf8;

std::optional<std::int32_t> i32(std::string_view text) {
    text = utf8::trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Text of any length cannot overflow the 64-bit value, because the loop stops at the first
        // result above 2147483648.
        value = value * 10 + (c - '0');
        // One past the largest magnitude is allowed for the negative end.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    // "2147483648" passes the loop and is refused here, while "-2147483648" is in range.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<double> real(std::string_view text) {
    text = utf8::trim(text);
    // from_chars takes no leading "+"; a sign after it would be a second one.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters as in "1.5x". The finite check is needed because
    // from_chars also reads "inf" and "nan".
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string shortest(double value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Names and spans are views into `groups`, so the sections must not outlive the tags or a change
// to them. Codes 5, 100, 10, 100 give three sections: an unnamed one with the 5, one with the 10,
// and an empty last one.
std::vector<Section> sections(std::span<const RawTag> groups) {
    std::vector<Section> out;
    std::string_view name;
    std::size_t start = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].code != 100) continue;
        out.push_back({name, groups.subspan(start, i - start)});
        name = groups[i].value;
        start = i + 1;
    }
    out.push_back({name, groups.subspan(start)});
    return out;
}

std::optional<std::span<const RawTag>> find_section(const std::vector<Section>& sections,
                                                    std::string_view name) {
    for (const Section& s : sections)
        if (utf8::ascii_iequal(s.name, name)) return s.groups;
    return std::nullopt;
}

namespace {
// Stops at the maximum, since a wrapped sum would fall below the budget and open the search again.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                              : a + b;
}
} // namespace

Cursor::Cursor(std::span<const RawTag> section) : groups(section) {
    const std::uint64_t n = section.size();
    // A section of 100 groups may spend 2624 visits. The comparison comes first so that the
    // product cannot overflow.
    budget = n > (std::numeric_limits<std::uint64_t>::max() - 1024) / 16
                 ? std::numeric_limits<std::uint64_t>::max()
                 : 16 * n + 1024;
}

const RawTag* Cursor::find(std::int32_t code) {
    if (spent >= budget) return nullptr;
    for (std::size_t i = position; i < groups.size(); ++i) {
        if (groups[i].code != code) continue;
        spent = saturating_add(spent, i - position + 1);
        position = i + 1;
        return &groups[i];
    }
    // A miss leaves `position` alone, so the next search still sees these groups. It costs at
    // least 1, so that repeated misses at the end of the section use up the budget too.
    const std::uint64_t left = groups.size() - std::min(position, groups.size());
    spent = saturating_add(spent, std::max<std::uint64_t>(left, 1));
    return nullptr;
}

std::int32_t Cursor::int_(std::int32_t code) {
    const RawTag* g = find(code);
    if (!g) return 0;
    return parse::i32(g->value).value_or(0);
}

double Cursor::real(std::int32_t code) {
    const RawTag* g = find(code);
    if (!g) return 0.0;
    return parse::real(g->value).value_or(0.0);
}

std::string_view Cursor::string(std::int32_t code) {
    const RawTag* g = find(code);
    return g ? std::string_view(g->value) : std::string_view();
}

std::vector<Handle> Cursor::handles(std::int32_t code, std::size_t n) {
    std::vector<Handle> out;
    for (std::size_t i = 0; i < n; ++i) {
        const RawTag* g = find(code);
        // Missing and unreadable handles are left out, so the result can be shorter than `n` and
        // its indices need not match those in the record.
        if (!g) continue;
        if (const auto h = Handle::parse_hex(g->value)) out.push_back(*h);
    }
    return out;
}

double Cursor::optional_z(std::int32_t code) {
    // Looks at the next group only. A search would run ahead and take the z of a later point when
    // this one has just x and y.
    if (position < groups.size() && groups[position].code == code) return real(code);
    return 0.0;
}

std::size_t Cursor::count(std::int32_t code) {
    const std::int32_t v = int_(code);
    // The stated count is capped by the groups left: 1000000 with 12 groups remaining gives 12,
    // which bounds the loops that use it.
    if (v <= 0 || spent >= budget) return 0;
    const std::size_t left = groups.size() - std::min(position, groups.size());
    return std::min<std::size_t>(static_cast<std::size_t>(v), left);
}

zendral_geom::Vec3 Cursor::point(std::int32_t x, std::int32_t y, std::int32_t z) {
    zendral_geom::Vec3 p;
    // Separate statements keep the reads in x, y, z order, which the forward-only cursor depends
    // on.
    p.x = real(x);
    p.y = real(y);
    p.z = optional_z(z);
    return p;
}

} // namespace zendral_model::dynblock::parse
