// SVG import: decoding (gzip, UTF-8), the XML walk, the document frame,
// lengths, numbers, transforms, layers and the basic shapes. Path data is
// read in path.cpp.

#include "zendral_io/svg_read.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#include <zlib.h>

#include "svg/import_parser.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_json.hpp"
#include "zendral_model/layer.hpp"
#include "zendral_model/space.hpp"

namespace zendral_io::svg_read {

using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::EntityKind;

namespace {

constexpr std::size_t kMaxInflated = 67'108'864;
constexpr double kPxMm = 25.4 / 96;
constexpr const char* kGzipDamaged = "this SVGZ file's gzip stream is damaged";

bool svgr_is_sep(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
}

// Texts are trimmed of Unicode white space, as everywhere else.
std::string_view svgr_trim(std::string_view s) {
    return zendral_base::utf8::trim(s);
}

// Whether a decimal text that lies beyond the range of a double is tiny
// rather than huge: the first non-zero digit, with the exponent applied,
// stands below the units place. The exponent saturates, so that any number of
// its digits is read.
bool svgr_underflows(std::string_view s) {
    std::size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
    long long place = 0; // decimal place of the first non-zero digit
    bool point = false, found = false;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            point = true;
            continue;
        }
        if (found) {
            if (!point) ++place;
        } else if (point) {
            --place;
            found = s[i] != '0';
        } else if (s[i] != '0') {
            found = true;
        }
    }
    if (!found) return true;
    long long exponent = 0;
    bool negative = false;
    if (i < s.size()) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            exponent = std::min(exponent * 10 + (s[i] - '0'), 1'000'000'000'000LL);
        }
    }
    return place + (negative ? -exponent : exponent) < 0;
}

// A decimal number that fills the whole text (one leading "+" allowed),
// finite. A value too small for a double reads as zero, as rounding gives it.
std::optional<double> svgr_parse_double(std::string_view s) {
    if (s.size() >= 2 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ptr != s.data() + s.size()) return std::nullopt;
    if (r.ec == std::errc::result_out_of_range && svgr_underflows(s)) {
        return s[0] == '-' ? -0.0 : 0.0;
    }
    if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The gzip member's inflated bytes (RFC 1952), its CRC-32 and length checked.
std::optional<std::string> svgr_gunzip(std::string_view in) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    if (in.size() < 4 || byte(2) != 8) return std::nullopt;
    const unsigned flags = byte(3);
    std::size_t pos = 10;
    if (flags & 4) {
        if (in.size() < 12) return std::nullopt;
        pos += 2 + (std::size_t{byte(10)} | std::size_t{byte(11)} << 8);
    }
    for (unsigned flag : {8u, 16u}) {
        if (!(flags & flag)) continue;
        if (pos >= in.size()) return std::nullopt;
        const void* zero = std::memchr(in.data() + pos, 0, in.size() - pos);
        if (!zero) return std::nullopt;
        pos = static_cast<std::size_t>(static_cast<const char*>(zero) - in.data()) + 1;
    }
    if (flags & 2) pos += 2;
    if (in.size() < 8 || pos > in.size() - 8) return std::nullopt;
    const std::string_view data = in.substr(pos, in.size() - 8 - pos);

    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    char buf[65536];
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
        if (out.size() > kMaxInflated) rc = Z_MEM_ERROR;
        // No progress with input left means the stream is cut short.
        if (rc == Z_BUF_ERROR) break;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    // The trailer must describe what was inflated: a file damaged after the
    // compressed data, or assembled from pieces, is refused.
    const std::string_view trailer = in.substr(in.size() - 8);
    const auto le32 = [&](std::size_t i) {
        return std::uint32_t{static_cast<unsigned char>(trailer[i])} |
               std::uint32_t{static_cast<unsigned char>(trailer[i + 1])} << 8 |
               std::uint32_t{static_cast<unsigned char>(trailer[i + 2])} << 16 |
               std::uint32_t{static_cast<unsigned char>(trailer[i + 3])} << 24;
    };
    const uLong crc =
        crc32(0L, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size()));
    if (le32(0) != static_cast<std::uint32_t>(crc) ||
        le32(4) != static_cast<std::uint32_t>(out.size())) {
        return std::nullopt;
    }
    return out;
}

bool svgr_skipped_name(std::string_view n) {
    static constexpr std::string_view kSkipped[] = {
        "defs",    "mask",     "text",     "desc",           "symbol",
        "marker",  "filter",   "style",    "image",          "title",
        "pattern", "clipPath", "metadata", "linearGradient", "radialGradient"};
    return std::find(std::begin(kSkipped), std::end(kSkipped), n) != std::end(kSkipped);
}

bool svgr_group_name(std::string_view n) {
    return n == "svg" || n == "g" || n == "a" || n == "switch";
}

double svgr_len(const pugi::xml_node& el, const char* name) {
    const auto v = attr(el, name);
    return v ? parse_length_mm(*v).value_or(0.0) : 0.0;
}

// The base transform of the outermost svg element: viewBox units to
// millimetres, y turned up, the viewBox's lower-left corner at the origin.
Affine svgr_frame(const pugi::xml_node& root) {
    std::vector<double> box;
    if (const auto vb = attr(root, "viewBox")) {
        Numbers n{*vb};
        while (auto v = n.next_num()) box.push_back(*v);
    }
    const bool valid = box.size() == 4 && std::isfinite(box[2]) && box[2] > 0 &&
                       std::isfinite(box[3]) && box[3] > 0;
    if (!valid) return Affine{kPxMm, 0, 0, -kPxMm, 0, 0};
    double s = kPxMm;
    const auto length = [&](const char* name) -> std::optional<double> {
        const auto v = attr(root, name);
        if (!v) return std::nullopt;
        const auto l = parse_length_mm(*v);
        if (!l || *l <= 0) return std::nullopt;
        return l;
    };
    if (const auto w = length("width")) {
        s = *w / box[2];
    } else if (const auto h = length("height")) {
        s = *h / box[3];
    }
    return Affine{s, 0, 0, -s, -s * box[0], s * (box[1] + box[3])};
}

} // namespace

std::optional<double> Numbers::next_num() {
    while (pos < text.size() && svgr_is_sep(text[pos])) ++pos;
    const std::size_t start = pos;
    std::size_t i = pos;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = false, dot = false, exp = false;
    while (i < text.size()) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            ++i;
        } else if (c == '.' && !dot && !exp) {
            dot = true;
            ++i;
        } else if ((c == 'e' || c == 'E') && digits && !exp) {
            exp = true;
            ++i;
            if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        } else {
            break;
        }
    }
    if (!digits) {
        pos = start;
        return std::nullopt;
    }
    pos = i;
    return svgr_parse_double(text.substr(start, i - start));
}

std::optional<double> parse_length_mm(std::string_view text) {
    text = svgr_trim(text);
    std::size_t n = 0;
    while (n < text.size() && std::strchr("0123456789+-.eE", text[n]) && text[n] != 0) ++n;
    const auto value = svgr_parse_double(svgr_trim(text.substr(0, n)));
    if (!value) return std::nullopt;
    const std::string_view unit = svgr_trim(text.substr(n));
    const double v = *value;
    if (unit.empty() || unit == "px" || unit == "mm") return v;
    if (unit == "cm") return v * 10;
    if (unit == "in") return v * 25.4;
    if (unit == "pt") return v * 25.4 / 72;
    if (unit == "pc") return v * 25.4 / 6;
    return v * kPxMm;
}

std::optional<Affine> parse_transform(std::string_view text) {
    text = svgr_trim(text);
    Affine total;
    while (!text.empty()) {
        const std::size_t open = text.find('(');
        if (open == std::string_view::npos) return std::nullopt;
        const std::size_t close = text.find(')', open);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view name = svgr_trim(text.substr(0, open));
        std::vector<double> a;
        Numbers n{text.substr(open + 1, close - open - 1)};
        while (auto v = n.next_num()) a.push_back(*v);
        const double rad = a.empty() ? 0.0 : a[0] * std::numbers::pi / 180;
        Affine m;
        if (name == "matrix" && a.size() == 6) {
            m = {a[0], a[1], a[2], a[3], a[4], a[5]};
        } else if (name == "translate" && (a.size() == 1 || a.size() == 2)) {
            m = {1, 0, 0, 1, a[0], a.size() == 2 ? a[1] : 0.0};
        } else if (name == "scale" && (a.size() == 1 || a.size() == 2)) {
            m = {a[0], 0, 0, a.size() == 2 ? a[1] : a[0], 0, 0};
        } else if (name == "rotate" && (a.size() == 1 || a.size() == 3)) {
            m = {std::cos(rad), std::sin(rad), -std::sin(rad), std::cos(rad), 0, 0};
            if (a.size() == 3) {
                m = Affine{1, 0, 0, 1, a[1], a[2]} * m * Affine{1, 0, 0, 1, -a[1], -a[2]};
            }
        } else if (name == "skewX" && a.size() == 1) {
            m = {1, 0, std::tan(rad), 1, 0, 0};
        } else if (name == "skewY" && a.size() == 1) {
            m = {1, std::tan(rad), 0, 1, 0, 0};
        } else {
            return std::nullopt;
        }
        total = total * m;
        text = text.substr(close + 1);
        while (!text.empty()) {
            std::size_t next = 0;
            const char32_t c = zendral_base::utf8::decode(text, next);
            if (c != ',' && !zendral_base::utf8::is_white_space(c)) break;
            text.remove_prefix(next);
        }
    }
    return total;
}

std::optional<std::string_view> attr(const pugi::xml_node& element, const char* name) {
    const pugi::xml_attribute a = element.attribute(name);
    if (!a) return std::nullopt;
    return std::string_view(a.value());
}

bool hidden(const pugi::xml_node& element) {
    if (const auto d = attr(element, "display"); d && *d == "none") return true;
    if (const auto s = attr(element, "style")) {
        std::string compact;
        for (char c : *s)
            if (c != ' ') compact += c;
        return compact.find("display:none") != std::string::npos;
    }
    return false;
}

void Parser::set_layer(std::string_view raw) {
    namespace utf8 = zendral_base::utf8;
    const std::string_view trimmed = utf8::trim(raw);
    std::string name;
    std::size_t pos = 0;
    for (int n = 0; n < 128 && pos < trimmed.size(); ++n) {
        const char32_t cp = utf8::decode(trimmed, pos);
        const bool keep = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
                          (cp >= '0' && cp <= '9') || cp == '$' || cp == '-' || cp == '_';
        name += keep ? static_cast<char>(cp) : '_';
    }
    const std::size_t first = name.find_first_not_of('_');
    name = first == std::string::npos ? std::string()
                                      : name.substr(first, name.find_last_not_of('_') - first + 1);
    if (name.empty()) name = "SVG";

    if (known.count(name)) {
        layer = name;
        return;
    }
    // Layer names are unique ignoring letter case: a name that differs from
    // an existing layer only in case, or names one of the drawing's own
    // layers, uses that layer rather than adding a second record.
    if (const auto* existing = drawing.layers.find(name)) {
        if (known.size() >= kMaxLayers) return;
        known.insert(name);
        layer = existing->name;
        return;
    }
    if (known.size() >= kMaxLayers) return;
    zendral_model::Layer record = zendral_model::Layer::make(name);
    record.color = zendral_color::Color::Index{next_colour};
    next_colour = next_colour >= 7 ? 1 : next_colour + 1;
    drawing.layers.push_back(std::move(record));
    known.insert(name);
    layer = name;
}

IoResult<void> Parser::add(EntityKind kind) {
    if (++count > kMaxElements) {
        return fail(
            IoError::message("SVG: more than " + std::to_string(kMaxElements) + " elements"));
    }
    // A shape that a transform or a run of relative steps carries beyond the
    // range of numbers has no place in a drawing: it is left out, as
    // degenerate shapes are.
    if (!zendral_model::is_finite(kind)) return {};
    zendral_model::Common common;
    common.layer = layer;
    auto added = drawing.add(zendral_model::Space::model(), std::move(common), std::move(kind));
    if (!added) return fail(IoError::message("SVG: " + added.error().message()));
    return {};
}

IoResult<void> Parser::line(const pugi::xml_node& el) {
    const Affine& t = stack.back();
    const Vec2 a = t.apply({svgr_len(el, "x1"), svgr_len(el, "y1")});
    const Vec2 b = t.apply({svgr_len(el, "x2"), svgr_len(el, "y2")});
    return add(EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}});
}

IoResult<void> Parser::rect(const pugi::xml_node& el) {
    const double x = svgr_len(el, "x"), y = svgr_len(el, "y");
    const double w = svgr_len(el, "width"), h = svgr_len(el, "height");
    if (!(w > 0 && h > 0)) return {};
    const Affine& t = stack.back();
    zendral_model::LwPolyline poly;
    poly.closed = true;
    for (Vec2 p : {Vec2{x, y}, Vec2{x + w, y}, Vec2{x + w, y + h}, Vec2{x, y + h}}) {
        poly.vertices.push_back(zendral_geom::PolyVertex::make(t.apply(p)));
    }
    return add(EntityKind{std::move(poly)});
}

IoResult<void> Parser::circle(const pugi::xml_node& el) {
    const double r = svgr_len(el, "r");
    if (!(r > 0)) return {};
    return add_rounded(svgr_len(el, "cx"), svgr_len(el, "cy"), r, r);
}

IoResult<void> Parser::ellipse(const pugi::xml_node& el) {
    const double rx = svgr_len(el, "rx"), ry = svgr_len(el, "ry");
    if (!(rx > 0 && ry > 0)) return {};
    return add_rounded(svgr_len(el, "cx"), svgr_len(el, "cy"), rx, ry);
}

IoResult<void> Parser::poly_points(const pugi::xml_node& el, bool closed) {
    zendral_model::LwPolyline poly;
    poly.closed = closed;
    if (const auto text = attr(el, "points")) {
        Numbers n{*text};
        const Affine& t = stack.back();
        while (poly.vertices.size() < kMaxPolyPoints) {
            const auto x = n.next_num();
            if (!x) break;
            const auto y = n.next_num();
            if (!y) break;
            poly.vertices.push_back(zendral_geom::PolyVertex::make(t.apply({*x, *y})));
        }
    }
    if (poly.vertices.size() < 2) return {};
    return add(EntityKind{std::move(poly)});
}

IoResult<void> Parser::add_rounded(double cx, double cy, double rx, double ry) {
    constexpr double kEps = 2.220446049250313e-16;
    const Affine& t = stack.back();
    const Vec2 p = t.apply({cx, cy});
    const Vec2 u = t.linear({rx, 0}), v = t.linear({0, ry});
    const double lu = std::hypot(u.x, u.y), lv = std::hypot(v.x, v.y);
    const double uv = u.x * v.x + u.y * v.y;
    if (std::isfinite(lu) && std::isfinite(lv) && std::abs(lu - lv) <= 1e-9 * (lu + lv) &&
        std::abs(uv) <= 1e-9 * lu * lv) {
        return add(EntityKind{zendral_model::Circle{{p.x, p.y, 0}, lu}});
    }
    const double pp = u.x * u.x + u.y * u.y, q = v.x * v.x + v.y * v.y, r = uv;
    const double f = pp + q;
    const double h = std::sqrt(std::max(f * f - 4 * (pp * q - r * r), 0.0));
    const double l1 = (f + h) / 2, l2 = (f - h) / 2;
    const double j = std::sqrt(std::max(l1, 0.0));
    if (!(j > kEps)) return {};
    Vec2 x{1, 0};
    if (std::abs(r) <= std::max(f, 1.0) * 1e-12) {
        x = q <= pp ? Vec2{1, 0} : Vec2{0, 1};
    } else {
        const double len = std::hypot(r, l1 - pp);
        if (!(len > kEps)) return {};
        x = {r / len, (l1 - pp) / len};
    }
    zendral_model::Ellipse e;
    e.center = {p.x, p.y, 0};
    e.major = {x.x * u.x + x.y * v.x, x.x * u.y + x.y * v.y, 0};
    e.ratio = std::clamp(std::sqrt(std::max(l2, 0.0)) / j, 1e-9, 1.0);
    e.start = 0;
    e.end = 2 * std::numbers::pi;
    return add(EntityKind{zendral_model::Boxed<zendral_model::Ellipse>{std::move(e)}});
}

IoResult<void> Parser::shape(const pugi::xml_node& el, std::string_view name) {
    if (name == "line") return line(el);
    if (name == "rect") return rect(el);
    if (name == "circle") return circle(el);
    if (name == "ellipse") return ellipse(el);
    if (name == "polyline") return poly_points(el, false);
    if (name == "polygon") return poly_points(el, true);
    if (name == "path") return path(el);
    return {};
}

IoResult<void> Parser::on_element(const pugi::xml_node& el) {
    const std::string_view name = el.name();
    if (svgr_skipped_name(name) || hidden(el)) return {};
    // A shape's own transform applies inside its group's, like a group's
    // does: drawing programs write moved and turned shapes this way, and
    // reading them without it puts them in the wrong place. It is held on
    // the stack only while the shape is read, so it never counts as a group.
    const auto t = attr(el, "transform");
    const auto own = t ? parse_transform(*t) : std::nullopt;
    if (!own) return shape(el, name);
    stack.push_back(stack.back() * *own);
    auto r = shape(el, name);
    stack.pop_back();
    return r;
}

namespace {

// An element with content: opens a group (or is skipped with its content, or
// is read as a shape) before its children are visited. False: do not visit
// the children.
IoResult<bool> svgr_start(Parser& p, const pugi::xml_node& el) {
    const std::string_view name = el.name();
    if (svgr_skipped_name(name) || hidden(el)) return false;
    if (!svgr_group_name(name)) {
        auto r = p.on_element(el);
        if (!r) return fail(r.error());
        return true;
    }
    if (name == "svg" && p.stack.size() == 1) p.stack[0] = svgr_frame(el);
    if (name == "g") {
        const auto mode = attr(el, "inkscape:groupmode");
        if (mode && *mode == "layer") {
            if (const auto label = attr(el, "inkscape:label")) {
                p.set_layer(*label);
            } else if (const auto id = attr(el, "id")) {
                p.set_layer(*id);
            }
        }
    }
    if (p.stack.size() >= kMaxGroupDepth) {
        return fail(IoError::message("SVG: more than " + std::to_string(kMaxGroupDepth) +
                                     " nested groups"));
    }
    const auto t = attr(el, "transform");
    const auto parsed = t ? parse_transform(*t) : std::nullopt;
    p.stack.push_back(parsed ? p.stack.back() * *parsed : p.stack.back());
    return true;
}

void svgr_end(Parser& p, const pugi::xml_node& el) {
    if (svgr_group_name(el.name()) && p.stack.size() >= 2) p.stack.pop_back();
}

// Whether an element without children was written self-closing ("<g/>")
// rather than as a start and an end tag ("<g></g>"). The tree does not keep
// the difference, so the tag is read again in the text: a group written with
// both tags opens, names its layer and counts against the nesting limit even
// with nothing inside it. The parsed text is the input byte for byte, so the
// element's offset holds there; quotes are only met around attribute values.
bool svgr_self_closing(std::string_view text, const pugi::xml_node& el) {
    const std::ptrdiff_t at = el.offset_debug();
    if (at < 0) return true;
    char quote = 0;
    for (std::size_t i = static_cast<std::size_t>(at); i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i > 0 && text[i - 1] == '/';
        }
    }
    return true;
}

IoResult<Drawing> svgr_walk(const pugi::xml_document& doc, std::string_view text) {
    Parser p;
    // Walked without recursion, so that deeply nested documents cannot
    // exhaust the stack.
    pugi::xml_node node = doc.first_child();
    while (node) {
        bool descend = false;
        if (node.type() == pugi::node_element) {
            const bool childless = !node.first_child();
            // Only for groups does an empty start and end differ from "<x/>".
            if (childless && (!svgr_group_name(node.name()) || svgr_self_closing(text, node))) {
                auto r = p.on_element(node);
                if (!r) return fail(r.error());
            } else {
                auto r = svgr_start(p, node);
                if (!r) return fail(r.error());
                descend = *r && !childless;
                if (*r && childless) svgr_end(p, node);
            }
        }
        if (descend) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            if (node.type() == pugi::node_element) svgr_end(p, node);
            if (node == doc) node = pugi::xml_node();
        }
        if (node) node = node.next_sibling();
    }
    return std::move(p.drawing);
}

} // namespace

IoResult<Drawing> read(std::string_view bytes) {
    std::string inflated;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
        static_cast<unsigned char>(bytes[1]) == 0x8B) {
        auto out = svgr_gunzip(bytes);
        if (!out) return fail(IoError::message(kGzipDamaged));
        inflated = std::move(*out);
        bytes = inflated;
    }
    if (!zendral_base::utf8::is_valid(bytes)) {
        return fail(IoError::message("SVG files must be UTF-8"));
    }
    // No DTD is read and no entity but XML's own and character references is
    // expanded: the document type declaration is skipped unparsed.
    pugi::xml_document doc;
    const unsigned options = pugi::parse_default & ~pugi::parse_doctype;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_utf8);
    if (!parsed) {
        return fail(IoError::message(std::string("SVG: ") + parsed.description() + " at byte " +
                                     std::to_string(parsed.offset)));
    }
    return svgr_walk(doc, bytes);
}

} // namespace zendral_io::svg_read
