// Multiline text records: contents, placement, spacing and columns.

#include "dxf_mtext.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "dxf_entity_groups.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_io::dxf_read {

using zendral_model::MTextColumns;
using zendral_model::MTextColumnType;
using zendral_dxf::Value;

namespace {

// Most columns a record can give, and most column heights collected.
constexpr std::int64_t kMaxColumns = 1000;

// The parts of a record's groups that the rules look at. An attribute's
// embedded text, and whatever follows it, starts at the first 101. Column
// groups start at the first 75 before that point; what comes before the 75 is
// the text's own groups, where a 50 is the rotation rather than a column
// height.
struct Ranges {
    std::span<const Tag> before_embedded;
    std::span<const Tag> main;
    std::span<const Tag> columns; // empty without a 75
};

Ranges ranges(std::span<const Tag> groups) {
    const auto marker =
        std::find_if(groups.begin(), groups.end(), [](const Tag& t) { return t.code == 101; });
    const auto limit = static_cast<std::size_t>(marker - groups.begin());
    const std::span<const Tag> before = groups.first(limit);
    const auto col =
        std::find_if(before.begin(), before.end(), [](const Tag& t) { return t.code == 75; });
    const auto at = static_cast<std::size_t>(col - before.begin());
    return {before, before.first(at), before.subspan(at)};
}

double not_negative(double v) {
    return v < 0.0 ? 0.0 : v;
}

double finite_or_zero(double v) {
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

namespace mtext_dxf {

ColumnRead read_columns(std::span<const Tag> groups) {
    ColumnRead out;
    const Ranges r = ranges(groups);
    if (r.columns.empty()) return out;

    const T col{r.columns};
    const std::int64_t kind = col.i(75);
    if (kind != 1 && kind != 2) return out;

    MTextColumns c;
    c.type = kind == 2 ? MTextColumnType::dynamic : MTextColumnType::static_;

    std::vector<double> heights;
    for (const Tag& t : r.columns) {
        if (t.code != 50) continue;
        if (static_cast<std::int64_t>(heights.size()) == kMaxColumns) break;
        heights.push_back(not_negative(t.f64()));
    }

    const std::int64_t count = col.has(76) ? col.i(76) : static_cast<std::int64_t>(heights.size());
    c.count = static_cast<std::uint16_t>(std::clamp<std::int64_t>(count, 1, kMaxColumns));
    c.autoHeight = col.has(79) && col.i(79) != 0;

    // A dynamic layout without automatic height sizes each column on its own;
    // the tallest stands for them all. Otherwise every column has one height,
    // written as the first column height or as the defined height (46).
    const bool own_heights = c.type == MTextColumnType::dynamic && !c.autoHeight;
    if (own_heights) {
        c.height = heights.empty() ? 0.0 : *std::max_element(heights.begin(), heights.end());
        c.heights = std::move(heights);
    } else if (!heights.empty() && heights.front() > 0.0) {
        c.height = heights.front();
    } else {
        c.height = not_negative(T{r.before_embedded}.f(46));
    }

    c.gutter = not_negative(col.f(49));
    c.flowReversed = col.has(78) && col.i(78) != 0;
    out.width = not_negative(col.f(48));
    out.columns = std::move(c);
    return out;
}

std::string decode_contents(std::string_view raw) {
    if (raw.find('^') == std::string_view::npos) return std::string(raw);
    std::string out;
    out.reserve(raw.size());
    for (std::size_t k = 0; k < raw.size(); ++k) {
        const char ch = raw[k];
        if (ch != '^' || k + 1 == raw.size()) {
            out.push_back(ch);
            continue;
        }
        // Only the three escapes are known; any other caret is kept and the
        // character after it read on its own (it may start an escape).
        switch (raw[k + 1]) {
        case 'J':
            out.push_back('\n');
            ++k;
            break;
        case 'I':
            out.push_back('\t');
            ++k;
            break;
        case ' ':
            out.push_back('^');
            ++k;
            break;
        default:
            out.push_back('^');
            break;
        }
    }
    return out;
}

namespace {

bool is_control(char32_t cp) {
    return cp <= 31 || (cp >= 127 && cp <= 159);
}

} // namespace

std::string encode_contents(std::string_view contents) {
    namespace utf8 = zendral_base::utf8;
    bool plain = true;
    for (std::size_t pos = 0; pos < contents.size() && plain;) {
        const char32_t cp = utf8::decode(contents, pos);
        plain = cp != U'^' && !is_control(cp);
    }
    if (plain) return std::string(contents);

    std::string out;
    out.reserve(contents.size() + 8);
    for (std::size_t pos = 0; pos < contents.size();) {
        const std::size_t start = pos;
        const char32_t cp = utf8::decode(contents, pos);
        if (cp == U'\t') {
            out += "^I";
        } else if (cp == U'\n') {
            out += "^J";
        } else if (cp == U'^') {
            out += "^ ";
        } else if (!is_control(cp)) {
            // The bytes as they were: a malformed byte stays what it was
            // rather than turning into a replacement character.
            out.append(contents.substr(start, pos - start));
        }
    }
    return out;
}

std::vector<Tag> column_tags(const zendral_model::MText& mtext) {
    std::vector<Tag> out;
    if (!mtext.columns) return out;
    const MTextColumns& c = *mtext.columns;
    const bool own_heights = c.type == MTextColumnType::dynamic && !c.autoHeight;

    std::vector<double> heights;
    if (own_heights)
        heights = c.heights;
    else
        heights.assign(std::max<std::size_t>(c.count, 1), c.height);
    const auto written = static_cast<std::int64_t>(std::max<std::size_t>(heights.size(), 1));

    out.push_back({75, Value::Int{c.type == MTextColumnType::dynamic ? 2 : 1}});
    out.push_back({76, Value::Int{written}});
    out.push_back({78, Value::Int{c.flowReversed ? 1 : 0}});
    out.push_back({79, Value::Int{c.autoHeight ? 1 : 0}});
    out.push_back({48, Value::Real{finite_or_zero(mtext.width)}});
    out.push_back({49, Value::Real{finite_or_zero(c.gutter)}});
    for (const double h : heights) out.push_back({50, Value::Real{finite_or_zero(h)}});
    return out;
}

} // namespace mtext_dxf

zendral_model::MText mtext_from(std::span<const Tag> groups, double extrusion_z) {
    const T g{groups};
    const Ranges r = ranges(groups);
    zendral_model::MText m;

    // Long contents are split over any number of 3 groups ahead of the last
    // piece in the 1 group.
    std::string raw;
    for (const Tag& t : groups)
        if (t.code == 3) raw += t.str();
    if (const Tag* t = g.first(1)) raw += t->str();
    m.contents = mtext_dxf::decode_contents(raw);

    mtext_dxf::ColumnRead cols = mtext_dxf::read_columns(groups);

    // The direction vector (11, 21) wins over the angle in 50; a zero vector
    // says nothing. Only the text's own groups count: a 50 among the column
    // groups is a column height.
    const T main{r.main};
    const double dx = main.f(11);
    const double dy = main.f(21);
    if (main.has(11) && main.has(21) && !(dx == 0.0 && dy == 0.0))
        m.rotation = zendral_geom::norm_angle(std::atan2(dy, dx));
    else
        m.rotation = main.f(50) * kDegToRad;

    const std::int64_t attach = std::clamp<std::int64_t>(g.i(71, 1), 1, 9);
    m.attach = static_cast<std::uint8_t>(attach);

    // Seen from below, the text runs the other way round and its left and
    // right attachment change places; the insertion point stays as written.
    if (extrusion_z < 0.0) {
        m.rotation = zendral_geom::norm_angle(m.rotation + zendral_geom::kPi);
        const int column = (m.attach - 1) % 3;
        if (column != 1) m.attach = static_cast<std::uint8_t>(m.attach + (column == 0 ? 2 : -2));
    }

    m.insert = g.p(10);
    const double height = g.f(40, 0.2);
    m.height = height > 1e-9 ? height : 1e-9;

    const double width = g.f(41);
    if (width > 0.0)
        m.width = width;
    else if (cols.columns)
        m.width = cols.width;

    m.style = g.s(7, kDefaultStyle);
    m.lineSpacing = g.f(44, 1.0);
    m.lineSpacingExact = g.has(73) && g.i(73) == 2;
    m.columns = std::move(cols.columns);
    return m;
}

} // namespace zendral_io::dxf_read
