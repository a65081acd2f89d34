/*
 * Turns the raw groups of one DXF record into typed values such as array parameters, dimension
 * associations, marks and layer colours. The list readers start from our_list, which cuts one
 * application's groups out with xdata and then one braced list out of those with xdata_list. Both
 * return copies, and an empty vector for missing data, so a reader then runs over nothing and ends
 * with its empty result. No state is kept between calls, so they may come in any order. An entry
 * that does not fit is dropped without stopping the reading of later ones.
 */
#include "dxf/ext/read.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "zendral_base/utf8.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_io::dxf_ext {

using zendral_base::utf8::ascii_iequal;
using zendral_base::utf8::trim;
using zendral_model::Handle;
using zendral_dxf::Tag;
using zendral_geom::Vec3;

namespace {

// How much of a list the readers look at, and how many associations one
// dimension may hold.
constexpr std::size_t kArrayWindow = 4096;
constexpr std::size_t kMarksWindow = 4096;
constexpr std::size_t kColorsWindow = 8192;
constexpr std::size_t kMaxAssoc = 4096;

bool is_brace(const Tag& t, std::string_view brace) {
    return t.code == 1002 && trim(t.str()) == brace;
}

// The body of one of our named lists in a record.
std::vector<Tag> our_list(std::span<const Tag> tags, std::string_view name) {
    return xdata_list(xdata(tags, kApp), name);
}

// ---------------------------------------------------------------- marks

// Three groups 1010, 1020, 1030 from position k on, as a point.
std::optional<Vec3> point_at(const std::vector<Tag>& w, std::size_t k) {
    // The size is tested before any access, so k may lie past the end, as it does when a keyword
    // is the last group of the list.
    if (k + 2 >= w.size() || w[k].code != 1010 || w[k + 1].code != 1020 || w[k + 2].code != 1030)
        return std::nullopt;
    return Vec3{w[k].f64(), w[k + 1].f64(), w[k + 2].f64()};
}

bool code_at(const std::vector<Tag>& w, std::size_t k, std::int32_t code) {
    return k < w.size() && w[k].code == code;
}

// ---------------------------------------------------------------- associations

// The snap of an entry, with what its variant needs; none when something is
// missing.
std::optional<zendral_model::AssocSnap> snap_of(std::span<const Tag> entry,
                                              const std::vector<Handle>& handles) {
    using zendral_model::AssocSnap;
    // The pointer leads into the caller's groups and is null when the entry has no group of that
    // code.
    const auto find = [&](std::int32_t code) -> const Tag* {
        for (const Tag& t : entry)
            if (t.code == code) return &t;
        return nullptr;
    };
    const Tag* number = find(1070);
    if (!number) return std::nullopt;
    switch (number->value.as_i64()) {
    case 0:
        return AssocSnap{AssocSnap::Start{}};
    case 1:
        return AssocSnap{AssocSnap::End{}};
    case 2:
        return AssocSnap{AssocSnap::Mid{}};
    case 3:
        return AssocSnap{AssocSnap::Center{}};
    case 4:
        if (const Tag* a = find(1040)) return AssocSnap{AssocSnap::OnCircle{a->f64()}};
        return std::nullopt;
    case 5:
        // The first handle is the associated object itself, so the other object of an intersection
        // is the second: handles 2A and 3B with snap 5 give an association to 2A whose snap holds
        // 3B.
        if (handles.size() >= 2) return AssocSnap{AssocSnap::Intersection{handles[1]}};
        return std::nullopt;
    case 6:
        // The sign is tested before the cast to unsigned, where -1 would turn into the largest
        // 64-bit index.
        if (const Tag* i = find(1071); i && i->value.as_i64() >= 0)
            return AssocSnap{AssocSnap::Vertex{static_cast<std::uint64_t>(i->value.as_i64())}};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<zendral_model::DimAssoc> assoc_entry(std::span<const Tag> entry) {
    const auto name =
        std::find_if(entry.begin(), entry.end(), [](const Tag& t) { return t.code == 1000; });
    if (name == entry.end()) return std::nullopt;
    const std::string point{trim(name->str())};
    // The names of the definition points, letter case included.
    if (point != "defpt" && point != "p13" && point != "p14" && point != "p15" && point != "p16")
        return std::nullopt;
    std::vector<Handle> handles;
    for (const Tag& t : entry) {
        if (t.code != 1005) continue;
        if (auto h = Handle::parse_hex(t.str())) handles.push_back(*h);
    }
    if (handles.empty()) return std::nullopt;
    auto snap = snap_of(entry, handles);
    if (!snap) return std::nullopt;
    return zendral_model::DimAssoc{point, handles.front(), std::move(*snap)};
}

} // namespace

std::vector<Tag> xdata(std::span<const Tag> tags, std::string_view app) {
    std::size_t i = 0;
    // Only the first block of the application counts. From 1001 ACAD, 1000 a, 1001 ZENDRAL, 1000
    // b, 1070 1 the name ZENDRAL gives the last two groups.
    while (i < tags.size() && !(tags[i].code == 1001 && ascii_iequal(trim(tags[i].str()), app)))
        ++i;
    if (i == tags.size()) return {};
    std::size_t end = i + 1;
    while (end < tags.size() && tags[end].code != 1001) ++end;
    return {tags.begin() + static_cast<std::ptrdiff_t>(i + 1),
            tags.begin() + static_cast<std::ptrdiff_t>(end)};
}

std::vector<Tag> xdata_list(std::span<const Tag> groups, std::string_view name) {
    std::size_t i = 0;
    while (i < groups.size() &&
           !(groups[i].code == 1000 && ascii_iequal(trim(groups[i].str()), name)))
        ++i;
    // Covers a name that was not found, where i equals the size, as well as a name with nothing
    // after it. A first match without a brace ends the search; later groups of the same name are
    // not tried.
    if (i + 1 >= groups.size() || !is_brace(groups[i + 1], "{")) return {};
    const std::size_t begin = i + 2;
    std::size_t depth = 1;
    std::size_t end = begin;
    // Depth starts at 1 for the brace already passed and falls only on a closing one. In { a { b }
    // c } it goes 1, 2, 1, 0, so `end` stops on the last brace and leaves it out. Inner braces
    // stay in the result, because read_assoc needs them to tell its entries apart.
    for (; end < groups.size(); ++end) {
        if (is_brace(groups[end], "{")) {
            ++depth;
        } else if (is_brace(groups[end], "}") && --depth == 0) {
            break;
        }
    }
    return {groups.begin() + static_cast<std::ptrdiff_t>(begin),
            groups.begin() + static_cast<std::ptrdiff_t>(end)};
}

std::optional<std::string> owner(std::span<const Tag> tags) {
    bool in_pair = false;
    for (const Tag& t : tags) {
        if (t.code >= 1000) break;
        if (t.code == 102) {
            // Any 102 text without the leading brace closes the pair. With 102 {ACAD_REACTORS, 330
            // 1F, 102 }, 330 2A the handle 1F is passed over and 2A is the owner.
            in_pair = zendral_base::utf8::trim_start(t.str()).starts_with('{');
        } else if (t.code == 330 && !in_pair) {
            return t.str();
        }
    }
    return std::nullopt;
}

bool is_paper_view(std::span<const Tag> tags) {
    // Held in a local because `first` points into it.
    const std::vector<Tag> ours = xdata(tags, kApp);
    const auto first =
        std::find_if(ours.begin(), ours.end(), [](const Tag& t) { return t.code == 1000; });
    return first != ours.end() && ascii_iequal(trim(first->str()), "PAPERVIEW");
}

std::optional<zendral_model::ArrayParams> read_array(std::span<const Tag> tags) {
    const std::vector<Tag> list = our_list(tags, "ARRAY");
    std::string text;
    const std::size_t window = std::min(list.size(), kArrayWindow);
    // The pieces are joined with nothing between them, since the writer cuts the JSON text at a
    // size limit and not at its syntax.
    for (std::size_t k = 0; k < window; ++k)
        if (list[k].code == 1000) text += list[k].str();
    if (text.empty()) return std::nullopt;
    // Escaped backslashes were stored as \u005c, which the JSON reader turns
    // back into backslashes by itself.
    auto params = zendral_model::array_params_from_json_text(text);
    if (!params || !params->is_valid()) return std::nullopt;
    return std::move(*params);
}

std::vector<zendral_model::DimAssoc> read_assoc(std::span<const Tag> tags) {
    const std::vector<Tag> list = our_list(tags, "ASSOC");
    std::vector<zendral_model::DimAssoc> out;
    std::size_t k = 0;
    // The limit counts accepted entries; skipped ones do not use it up.
    while (k < list.size() && out.size() < kMaxAssoc) {
        if (!is_brace(list[k], "{")) {
            ++k;
            continue;
        }
        // The entry ends at the next brace group of any text.
        std::size_t end = k + 1;
        while (end < list.size() && list[end].code != 1002) ++end;
        // A view into `list` without the brace groups. The groups 1000 p13, 1005 2A, 1070 1 become
        // an association of p13 with the end of object 2A.
        const std::span<const Tag> entry{list.data() + k + 1, end - k - 1};
        if (auto a = assoc_entry(entry)) out.push_back(std::move(*a));
        k = end + 1;
    }
    return out;
}

zendral_model::DimMarks read_marks(std::span<const Tag> tags) {
    std::vector<Tag> w = our_list(tags, "MARKS");
    // Cutting the list itself, not just the loop, also keeps the look-ahead of point_at and
    // code_at inside the window.
    if (w.size() > kMarksWindow) w.resize(kMarksWindow);
    // Breaks add up in list order, while a repeated JOGGED, JOGLINE or INSPECT replaces the one
    // before it.
    zendral_model::DimMarks m;
    for (std::size_t k = 0; k < w.size(); ++k) {
        if (w[k].code != 1000) continue;
        // Keywords are matched exactly, as the writer spells them.
        const std::string word = w[k].str();
        if (word == "BREAK") {
            // Counted from the keyword, the point takes k + 1 to k + 3, the size k + 4 and the
            // flag k + 5. Point and size are required; a missing flag means off.
            const auto at = point_at(w, k + 1);
            if (!at || !code_at(w, k + 4, 1040)) continue;
            const double size = w[k + 4].f64();
            // Written as a negation so that a NaN size is rejected too.
            if (!(size > 0.0)) continue;
            const bool on = code_at(w, k + 5, 1070) && w[k + 5].value.as_i64() != 0;
            m.breaks.push_back({*at, size, on});
        } else if (word == "JOGGED") {
            const auto center = point_at(w, k + 1);
            // The second point follows directly on the three groups of the first.
            const auto jog = point_at(w, k + 4);
            if (center && jog) m.jogged = zendral_model::JoggedRadius{*center, *jog};
        } else if (word == "JOGLINE") {
            if (const auto p = point_at(w, k + 1)) m.jogLine = *p;
        } else if (word == "INSPECT") {
            if (!code_at(w, k + 1, 1070) || !code_at(w, k + 2, 1000) || !code_at(w, k + 3, 1000))
                continue;
            const std::int64_t shape = w[k + 1].value.as_i64();
            // Checked before the cast to eight bits, where 256 would pass as shape 0.
            if (shape < 0 || shape > 2) continue;
            m.inspect = zendral_model::Inspection{static_cast<std::uint8_t>(shape), w[k + 2].str(),
                                                w[k + 3].str()};
        }
    }
    return m;
}

std::optional<Vec3> read_arclen(std::span<const Tag> tags) {
    const std::vector<Tag> list = our_list(tags, "ARCLEN");
    const auto first = [&](std::int32_t code) -> const Tag* {
        for (const Tag& t : list)
            if (t.code == code) return &t;
        return nullptr;
    };
    // Unlike point_at, this takes the coordinates wherever they stand in the list, so other groups
    // may lie between them.
    const Tag* x = first(1010);
    const Tag* y = first(1020);
    if (!x || !y) return std::nullopt;
    const Tag* z = first(1030);
    return Vec3{x->f64(), y->f64(), z ? z->f64() : 0.0};
}

std::vector<std::pair<std::string, zendral_color::Color>>
read_layer_colors(std::span<const Tag> tags) {
    const std::vector<Tag> list = our_list(tags, "VPCOLORS");
    std::vector<std::string> texts;
    // Texts are gathered before they are paired, so groups of other codes in the list cannot shift
    // a name onto the wrong colour.
    const std::size_t window = std::min(list.size(), kColorsWindow);
    for (std::size_t k = 0; k < window; ++k)
        if (list[k].code == 1000) texts.push_back(list[k].str());
    std::vector<std::pair<std::string, zendral_color::Color>> out;
    // Testing k + 1 avoids subtracting from an unsigned size, which would wrap on an empty list. A
    // pair with an unreadable colour still advances k by two, so the later pairs stay aligned.
    for (std::size_t k = 0; k + 1 < texts.size(); k += 2) {
        if (auto c = zendral_color::Color::parse(texts[k + 1]))
            out.emplace_back(std::move(texts[k]), *c);
    }
    return out;
}

} // namespace zendral_io::dxf_ext
