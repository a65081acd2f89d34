// Multiline text records: contents, placement, spacing and columns.

#include "dxf/mtext.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "dxf/ext/read.hpp"
#include "dxf/read/entity_groups.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_io::dxf_read {

using zendral_dxf::Value;
using zendral_model::MTextColumns;
using zendral_model::MTextColumnType;
using zendral_model::MTextFill;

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

std::vector<std::string> column_texts(const zendral_model::MText& mtext) {
    std::vector<std::string> out(1);
    const std::string_view text = mtext.contents;
    if (!mtext.columns) {
        out.back() = std::string(text);
        return out;
    }
    std::size_t depth = 0;
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth > 0) --depth;
        } else if (c == '\\' && i + 1 < text.size()) {
            // An escaped character or a code letter: never a brace.
            if (text[i + 1] == 'N' && depth == 0) {
                out.back().append(text.substr(from, i - from));
                out.emplace_back();
                from = i + 2;
            }
            ++i;
        }
    }
    out.back().append(text.substr(from));
    const MTextColumns& c = *mtext.columns;
    const std::size_t last = std::max<std::size_t>(c.count, 1);
    if (c.type == MTextColumnType::static_ && out.size() > last) {
        for (std::size_t k = last; k < out.size(); ++k) out[last - 1] += "\\P" + out[k];
        out.resize(last);
    }
    return out;
}

std::vector<Tag> column_set_xdata(const zendral_model::MText& mtext,
                                  std::span<const std::string> linked) {
    std::vector<Tag> out;
    if (!mtext.columns) return out;
    const MTextColumns& c = *mtext.columns;
    const bool own_heights = c.type == MTextColumnType::dynamic && !c.autoHeight;
    const auto text = [&](std::int32_t code, std::string_view v) {
        out.push_back({code, Value{Value::Str{std::string(v)}}});
    };
    const auto setting = [&](std::int64_t code, Value v, std::int32_t value_code) {
        out.push_back({1070, Value::Int{code}});
        out.push_back({value_code, std::move(v)});
    };
    text(1001, "ACAD");
    text(1000, "ACAD_MTEXT_COLUMN_INFO_BEGIN");
    setting(75, Value::Int{c.type == MTextColumnType::dynamic ? 2 : 1}, 1070);
    setting(79, Value::Int{c.autoHeight ? 1 : 0}, 1070);
    setting(76, Value::Int{std::max<std::int64_t>(c.count, 1)}, 1070);
    setting(78, Value::Int{c.flowReversed ? 1 : 0}, 1070);
    setting(48, Value::Real{finite_or_zero(mtext.width)}, 1040);
    setting(49, Value::Real{finite_or_zero(c.gutter)}, 1040);
    if (own_heights) {
        setting(50, Value::Int{static_cast<std::int64_t>(c.heights.size())}, 1070);
        for (const double h : c.heights) out.push_back({1040, Value::Real{finite_or_zero(h)}});
    }
    text(1000, "ACAD_MTEXT_COLUMN_INFO_END");
    text(1000, "ACAD_MTEXT_COLUMNS_BEGIN");
    setting(47, Value::Int{static_cast<std::int64_t>(linked.size()) + 1}, 1070);
    for (const std::string& h : linked) text(1005, h);
    text(1000, "ACAD_MTEXT_COLUMNS_END");
    if (!own_heights) {
        text(1000, "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN");
        setting(46, Value::Real{finite_or_zero(c.height)}, 1040);
        text(1000, "ACAD_MTEXT_DEFINED_HEIGHT_END");
    }
    return out;
}

std::optional<MTextFill> read_fill(std::span<const Tag> groups) {
    const T g{ranges(groups).before_embedded};
    const std::int64_t flags = g.i(90);
    if (flags <= 0 || flags > 0xFFFFFFFF) return std::nullopt;
    MTextFill f;
    f.flags = static_cast<std::uint32_t>(flags);
    if (const Tag* rgb = g.first(421)) {
        const auto v = static_cast<std::uint32_t>(rgb->value.as_i64()) & 0xFFFFFFu;
        f.color = zendral_model::Color::True{{static_cast<std::uint8_t>(v >> 16),
                                              static_cast<std::uint8_t>(v >> 8),
                                              static_cast<std::uint8_t>(v)}};
        f.colorName = g.s(431);
    } else if (g.has(63)) {
        const std::int64_t aci = g.i(63);
        if (aci == 0)
            f.color = zendral_model::Color::ByBlock{};
        else if (aci >= 1 && aci <= 255)
            f.color = zendral_model::Color::Index{static_cast<std::uint8_t>(aci)};
        else
            f.color = zendral_model::Color::ByLayer{};
    }
    const double scale = g.f(45, 1.5);
    f.scale = scale > 0.0 ? scale : 1.5;
    if (g.has(441)) f.transparency = g.i(441);
    return f;
}

std::vector<Tag> fill_tags(const zendral_model::MText& mtext) {
    std::vector<Tag> out;
    if (!mtext.fill) return out;
    const MTextFill& f = *mtext.fill;
    out.push_back({90, Value::Int{static_cast<std::int64_t>(f.flags)}});
    out.push_back({63, Value::Int{static_cast<std::int64_t>(f.color.to_aci())}});
    if (const auto* t = std::get_if<zendral_model::Color::True>(&f.color.value)) {
        const std::int64_t rgb =
            (std::int64_t{t->rgb.r} << 16) | (std::int64_t{t->rgb.g} << 8) | std::int64_t{t->rgb.b};
        out.push_back({421, Value::Int{rgb}});
        if (!f.colorName.empty()) out.push_back({431, Value{Value::Str{f.colorName}}});
    }
    out.push_back({45, Value::Real{finite_or_zero(f.scale)}});
    if (f.transparency) out.push_back({441, Value::Int{*f.transparency}});
    return out;
}

namespace {

// A real read as a count: whole, and within what any count here may be.
std::int64_t count_of(double v) {
    if (!(v > 0.0)) return 0;
    return static_cast<std::int64_t>(std::min(v, 1e6));
}

bool marker(const Tag& t, std::string_view name) {
    return t.code == 1000 && zendral_base::utf8::trim(t.str()) == name;
}

constexpr std::string_view kBordersBegin = "ACAD_MTEXT_TEXT_BORDERS_BEGIN";
constexpr std::string_view kBordersEnd = "ACAD_MTEXT_TEXT_BORDERS_END";
// A text's frame and the frames of its columns: a few polylines at most.
constexpr std::size_t kMaxBorders = 1000;

// The column settings as the extended data lists them: each a 1070 group
// with the setting's group code, then its value; the heights (code 50) as a
// count and that many reals.
struct XdataColumns {
    std::int64_t type = 0;
    std::optional<std::int64_t> count;
    bool auto_height = false;
    bool reversed = false;
    double width = 0.0;
    double gutter = 0.0;
    std::vector<double> heights;
    double defined_height = 0.0;
    std::optional<std::int64_t> linked_count;
    std::vector<std::string> linked;
};

std::optional<XdataColumns> xdata_columns(std::span<const Tag> acad) {
    XdataColumns x;
    bool info = false;
    std::size_t k = 0;
    auto next_value = [&](double& v) {
        if (k + 1 < acad.size() && acad[k + 1].code != 1000) v = acad[++k].f64();
    };
    for (; k < acad.size(); ++k) {
        const Tag& t = acad[k];
        if (marker(t, "ACAD_MTEXT_COLUMN_INFO_BEGIN")) {
            info = true;
            for (++k; k < acad.size() && !marker(acad[k], "ACAD_MTEXT_COLUMN_INFO_END"); ++k) {
                if (acad[k].code != 1070) continue;
                const std::int64_t code = acad[k].value.as_i64();
                double v = 0.0;
                if (code == 50) {
                    next_value(v);
                    const std::int64_t n = count_of(v);
                    for (std::int64_t h = 0;
                         h < n && k + 1 < acad.size() && acad[k + 1].code == 1040 &&
                         x.heights.size() < static_cast<std::size_t>(kMaxColumns);
                         ++h)
                        x.heights.push_back(not_negative(acad[++k].f64()));
                    continue;
                }
                next_value(v);
                switch (code) {
                case 75:
                    x.type = count_of(v);
                    break;
                case 76:
                    x.count = count_of(v);
                    break;
                case 78:
                    x.reversed = v != 0.0;
                    break;
                case 79:
                    x.auto_height = v != 0.0;
                    break;
                case 48:
                    x.width = not_negative(v);
                    break;
                case 49:
                    x.gutter = not_negative(v);
                    break;
                default:
                    break;
                }
            }
        } else if (marker(t, "ACAD_MTEXT_COLUMNS_BEGIN")) {
            for (++k; k < acad.size() && !marker(acad[k], "ACAD_MTEXT_COLUMNS_END"); ++k) {
                if (acad[k].code == 1005 && x.linked.size() < static_cast<std::size_t>(kMaxColumns))
                    x.linked.push_back(std::string(zendral_base::utf8::trim(acad[k].str())));
                if (acad[k].code == 1070 && acad[k].value.as_i64() == 47 && k + 1 < acad.size() &&
                    acad[k + 1].code == 1070)
                    x.linked_count = acad[++k].value.as_i64();
            }
        } else if (marker(t, "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN")) {
            for (++k; k < acad.size() && !marker(acad[k], "ACAD_MTEXT_DEFINED_HEIGHT_END"); ++k) {
                if (acad[k].code == 1070 && acad[k].value.as_i64() == 46) {
                    double v = 0.0;
                    next_value(v);
                    x.defined_height = not_negative(v);
                }
            }
        }
    }
    if (!info) return std::nullopt;
    return x;
}

// The settings common to both forms, as the model holds them.
MTextColumns settings(bool dynamic, std::int64_t count, bool auto_height, bool reversed,
                      double gutter, std::vector<double> heights, double defined_height) {
    MTextColumns c;
    c.type = dynamic ? MTextColumnType::dynamic : MTextColumnType::static_;
    c.count = static_cast<std::uint16_t>(std::clamp<std::int64_t>(count, 1, kMaxColumns));
    c.autoHeight = auto_height;
    c.flowReversed = reversed;
    c.gutter = gutter;
    // Dynamic columns of their own heights keep them all; the others share
    // the defined height.
    if (dynamic && !auto_height && !heights.empty()) {
        c.height = *std::max_element(heights.begin(), heights.end());
        c.heights = std::move(heights);
    } else if (defined_height > 0.0) {
        c.height = defined_height;
    } else if (!heights.empty()) {
        c.height = heights.front();
    }
    return c;
}

std::optional<ColumnSet> from_xdata(std::span<const Tag> groups) {
    const std::vector<Tag> acad = dxf_ext::xdata(groups, "ACAD");
    const std::optional<XdataColumns> x = xdata_columns(acad);
    if (!x || (x->type != 1 && x->type != 2)) return std::nullopt;
    std::int64_t count = x->count.value_or(x->linked_count.value_or(0));
    count = std::max<std::int64_t>(count, static_cast<std::int64_t>(x->linked.size()) + 1);
    if (count <= 1) return std::nullopt;
    ColumnSet set;
    set.columns = settings(x->type == 2, count, x->auto_height, x->reversed, x->gutter, x->heights,
                           x->defined_height);
    set.width = x->width;
    set.linked = x->linked;
    return set;
}

std::optional<ColumnSet> from_embedded(std::span<const Tag> groups) {
    const auto marker101 =
        std::find_if(groups.begin(), groups.end(), [](const Tag& t) { return t.code == 101; });
    if (marker101 == groups.end() || marker101 == groups.begin()) return std::nullopt;
    if (zendral_base::utf8::trim(marker101->str()) != "Embedded Object") return std::nullopt;
    auto end = std::find_if(marker101 + 1, groups.end(),
                            [](const Tag& t) { return t.code == 101 || t.code >= 1000; });
    const std::span<const Tag> tail(marker101 + 1, end);
    const T e{tail};
    const std::int64_t type = e.i(71);
    if (type != 1 && type != 2) return std::nullopt;
    const bool dynamic = type == 2;
    const bool auto_height = e.i(73) != 0;
    const double width = not_negative(e.f(44));
    const double gutter = not_negative(e.f(45));
    std::vector<double> heights;
    for (const double h : e.all_f(46)) {
        if (heights.size() == static_cast<std::size_t>(kMaxColumns)) break;
        heights.push_back(not_negative(h));
    }
    std::int64_t count = e.i(72);
    // Automatic dynamic columns give no count: it follows from the total
    // width that their columns and gutters fill.
    if (dynamic && auto_height && width + gutter > 0.0)
        count = count_of(std::round((not_negative(e.f(42)) + gutter) / (width + gutter)));
    if (count <= 1) return std::nullopt;
    double defined = not_negative(e.f(41));
    if (defined <= 0.0) defined = not_negative(T{ranges(groups).before_embedded}.f(46));
    ColumnSet set;
    set.columns =
        settings(dynamic, count, auto_height, e.i(74) != 0, gutter, std::move(heights), defined);
    set.width = width;
    return set;
}

// Drops a paragraph break that ends the text (a "\\P" whose backslash is not
// itself escaped), which a column break after it takes the place of.
void end_paragraph_break(std::string& text) {
    if (!text.ends_with("\\P")) return;
    std::size_t slashes = 0;
    for (std::size_t k = text.size() - 1; k > 0 && text[k - 1] == '\\'; --k) ++slashes;
    if (slashes % 2 == 1) text.resize(text.size() - 2);
}

bool is_mtext(const zendral_model::Entity& e) {
    return e.kind.get<zendral_model::MText>() != nullptr;
}

// The joins of one store; true when it changed.
bool join_in(
    zendral_model::EntityStore& store,
    const std::unordered_map<zendral_model::Handle, const std::vector<std::string>*>& links) {
    std::vector<zendral_model::Handle> heads;
    for (const zendral_model::EntityPtr& e : store)
        if (links.contains(e->handle) && is_mtext(*e)) heads.push_back(e->handle);
    bool changed = false;
    for (const zendral_model::Handle head : heads) {
        std::vector<const std::string*> texts;
        std::vector<zendral_model::Handle> gone;
        for (const std::string& hex : *links.at(head)) {
            const std::optional<zendral_model::Handle> h = zendral_model::Handle::parse_hex(hex);
            if (!h || *h == head || std::find(gone.begin(), gone.end(), *h) != gone.end()) continue;
            const zendral_model::EntityPtr* follow = store.get(*h);
            if (follow == nullptr || !is_mtext(**follow)) continue;
            texts.push_back(&(*follow)->kind.get<zendral_model::MText>()->contents);
            gone.push_back(*h);
        }
        if (gone.empty()) continue;
        store.modify(head, [&](zendral_model::Entity& e) {
            auto* m = e.kind.get<zendral_model::MText>();
            if (m == nullptr) return;
            // Each column goes on where the file broke it, whatever the
            // fonts at hand make of the lines: a column break between them.
            for (const std::string* text : texts) {
                end_paragraph_break(m->contents);
                m->contents += "\\N";
                m->contents += *text;
            }
        });
        for (const zendral_model::Handle h : gone) store.remove(h);
        changed = true;
    }
    return changed;
}

} // namespace

std::optional<ColumnSet> column_set(std::span<const Tag> groups) {
    if (std::optional<ColumnSet> set = from_xdata(groups)) return set;
    return from_embedded(groups);
}

std::vector<zendral_model::Handle> border_handles(std::span<const Tag> groups) {
    std::vector<zendral_model::Handle> out;
    const std::vector<Tag> acad = dxf_ext::xdata(groups, "ACAD");
    bool inside = false;
    for (const Tag& t : acad) {
        if (marker(t, kBordersBegin)) {
            inside = true;
        } else if (marker(t, kBordersEnd)) {
            inside = false;
        } else if (inside && t.code == 1005 && out.size() < kMaxBorders) {
            if (const auto h = zendral_model::Handle::parse_hex(zendral_base::utf8::trim(t.str())))
                out.push_back(*h);
        }
    }
    return out;
}

std::optional<std::vector<std::size_t>> xdata_kept_outside_columns(std::span<const Tag> block) {
    if (block.empty()) return std::nullopt;
    const bool borders = std::any_of(block.begin(), block.end(),
                                     [](const Tag& t) { return marker(t, kBordersBegin); });
    const std::optional<XdataColumns> x = xdata_columns(block.subspan(1));
    bool set = x && (x->type == 1 || x->type == 2);
    if (set) {
        const std::int64_t count =
            std::max<std::int64_t>(x->count.value_or(x->linked_count.value_or(0)),
                                   static_cast<std::int64_t>(x->linked.size()) + 1);
        set = count > 1;
    }
    if (!set && !borders) return std::nullopt;
    static constexpr std::pair<std::string_view, std::string_view> kSections[] = {
        {"ACAD_MTEXT_COLUMN_INFO_BEGIN", "ACAD_MTEXT_COLUMN_INFO_END"},
        {"ACAD_MTEXT_COLUMNS_BEGIN", "ACAD_MTEXT_COLUMNS_END"},
        {"ACAD_MTEXT_DEFINED_HEIGHT_BEGIN", "ACAD_MTEXT_DEFINED_HEIGHT_END"}};
    std::vector<std::size_t> kept;
    std::string_view closing;
    for (std::size_t k = 0; k < block.size(); ++k) {
        if (!closing.empty()) {
            if (marker(block[k], closing)) closing = {};
            continue;
        }
        bool opens = false;
        if (marker(block[k], kBordersBegin)) {
            closing = kBordersEnd;
            opens = true;
        }
        for (const auto& [begin, end] : kSections) {
            if (set && marker(block[k], begin)) {
                closing = end;
                opens = true;
            }
        }
        if (!opens) kept.push_back(k);
    }
    return kept;
}

void join_column_sets(
    zendral_model::Drawing& d,
    const std::vector<std::pair<zendral_model::Handle, std::vector<std::string>>>& links) {
    if (links.empty()) return;
    std::unordered_map<zendral_model::Handle, const std::vector<std::string>*> by_head;
    for (const auto& [head, linked] : links) by_head.emplace(head, &linked);
    join_in(d.model, by_head);
    for (zendral_model::Layout& layout : d.layouts) join_in(layout.entities, by_head);
    for (auto& [name, block] : d.blocks) {
        if (!block || std::none_of(block->entities.begin(), block->entities.end(),
                                   [&](const auto& e) { return by_head.contains(e->handle); }))
            continue;
        auto copy = std::make_shared<zendral_model::Block>(*block);
        if (join_in(copy->entities, by_head)) block = std::move(copy);
    }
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
    // Column sets of other programs give the column width apart from the
    // reference width, which there is no column's.
    if (!m.columns) {
        if (std::optional<mtext_dxf::ColumnSet> set = mtext_dxf::column_set(groups)) {
            m.columns = std::move(set->columns);
            if (set->width > 0.0) m.width = set->width;
        }
    }
    m.fill = mtext_dxf::read_fill(groups);
    return m;
}

zendral_model::MText mtext_on_plane(std::span<const Tag> groups, zendral_geom::Vec3 extrusion) {
    const bool tilted =
        zendral_model::plane_kind(extrusion) == zendral_model::PlaneKind::Tilted;
    zendral_model::MText m = mtext_from(groups, tilted ? 1.0 : extrusion.z);
    if (!tilted) return m;
    // The record gives the insertion point and the direction in world
    // coordinates; a tilted text is held, as a single-line one is, in the
    // object coordinates of its plane, its rotation that of the direction
    // within the plane.
    const zendral_geom::Mat4 o = zendral_geom::Mat4::ocs(extrusion);
    const zendral_geom::Vec3 ax{o.m[0], o.m[4], o.m[8]};
    const zendral_geom::Vec3 ay{o.m[1], o.m[5], o.m[9]};
    const zendral_geom::Vec3 an{o.m[2], o.m[6], o.m[10]};
    const zendral_geom::Vec3 p = m.insert;
    m.insert = {ax.dot(p), ay.dot(p), an.dot(p)};
    const T main{ranges(groups).main};
    const zendral_geom::Vec3 d{main.f(11), main.f(21), main.f(31)};
    const double dx = ax.dot(d);
    const double dy = ay.dot(d);
    if (main.has(11) && main.has(21) && std::isfinite(dx) && std::isfinite(dy) &&
        !(dx == 0.0 && dy == 0.0))
        m.rotation = zendral_geom::norm_angle(std::atan2(dy, dx));
    return m;
}

} // namespace zendral_io::dxf_read
