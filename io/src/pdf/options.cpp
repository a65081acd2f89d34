/*
 * Reads the plotting options of a PDF export from loosely typed JSON. As a rule, a member that is
 * missing, null, of the wrong type or out of range is dropped without an error. The small readers
 * give an empty optional for such a value, and `PdfOptions::from_json` assigns what is left.
 * `validate_plot_offset_json` does report an error, so it has to see the raw JSON, where a bad
 * offset is still visible.
 */
#include "zendral_io/pdf/options.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"

namespace zendral_io::pdf {

using nlohmann::json;
using zendral_geom::Bounds2;

namespace {

// The member of an object, or null when missing or null: for these options a
// null counts as a value of the wrong type.
const json* pdf_opt_member(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

// Nothing is converted: 1 or "true" gives none, so a caller can tell an unset option from one set
// to false.
std::optional<bool> pdf_opt_bool(const json& obj, const char* key) {
    const json* v = pdf_opt_member(obj, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

// Takes the value itself, not a key, so that array elements can be read with it too. Whether the
// number is finite is left to the callers.
std::optional<double> pdf_opt_number(const json* v) {
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<std::string> pdf_opt_string(const json& obj, const char* key) {
    const json* v = pdf_opt_member(obj, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// The text cut after its first `n` characters (code points, not bytes).
std::string pdf_first_chars(const std::string& text, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every byte that is not a continuation byte starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // For "aéb" and n = 2 the third start byte is at index 3, after the two bytes of "é",
            // so the result is "aé" and no character is split.
            if (count == n) return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

// An offset: exactly two finite numbers within ±100000 mm.
std::optional<std::array<double, 2>> pdf_offset_pair(const json& v) {
    if (!v.is_array() || v.size() != 2) return std::nullopt;
    std::array<double, 2> out{};
    for (std::size_t i = 0; i < 2; ++i) {
        auto n = pdf_opt_number(&v[i]);
        if (!n || !std::isfinite(*n) || std::fabs(*n) > kMaxOffsetMm) return std::nullopt;
        out[i] = *n;
    }
    return out;
}

std::optional<std::array<double, 4>> pdf_margins(const json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<double> numbers;
    // Elements that are not numbers are skipped, not refused, and a fifth is looked at to catch
    // one number too many: [5, "x", 5, 5, 5] passes, [1, 2, 3, 4, 5] does not.
    const std::size_t looked = std::min<std::size_t>(v.size(), 5);
    for (std::size_t i = 0; i < looked; ++i)
        if (v[i].is_number()) numbers.push_back(v[i].get<double>());
    if (numbers.size() != 4) return std::nullopt;
    std::array<double, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        const double m = numbers[i];
        if (!std::isfinite(m) || m < 0.0 || m > kMaxMarginMm) return std::nullopt;
        out[i] = m;
    }
    return out;
}

// A string is parsed as hexadecimal, while an integer is taken by its value. Negative numbers and
// floating-point ones, even 5.0, give none.
std::optional<zendral_model::Handle> pdf_link_handle(const json& v) {
    if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
        // At most 16 digits: a value padded with zeros beyond that is refused
        // even though it would fit.
        std::string_view t = zendral_base::utf8::trim(text);
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        if (t.size() > 16) return std::nullopt;
        return zendral_model::Handle::parse_hex(text);
    }
    // Has to come before the signed branch: is_number_integer() holds for unsigned values too, and
    // one above the signed 64-bit maximum would turn negative there and be refused.
    if (v.is_number_unsigned()) return zendral_model::Handle{v.get<std::uint64_t>()};
    if (v.is_number_integer()) {
        const std::int64_t n = v.get<std::int64_t>();
        if (n < 0) return std::nullopt;
        return zendral_model::Handle{static_cast<std::uint64_t>(n)};
    }
    return std::nullopt;
}

} // namespace

// The corners may come in any order: [[10, 20], [0, 5]] gives (0, 5) to (10, 20). Elements past
// the second are ignored, and a window without width or height is refused.
std::optional<Bounds2> window(const json* value) {
    if (!value || !value->is_array() || value->size() < 2) return std::nullopt;
    double c[4];
    for (std::size_t i = 0; i < 2; ++i) {
        const json& corner = (*value)[i];
        if (!corner.is_array() || corner.size() < 2) return std::nullopt;
        for (std::size_t k = 0; k < 2; ++k) {
            auto n = pdf_opt_number(&corner[k]);
            if (!n || !std::isfinite(*n)) return std::nullopt;
            c[i * 2 + k] = *n;
        }
    }
    Bounds2 b{{std::min(c[0], c[2]), std::min(c[1], c[3])},
              {std::max(c[0], c[2]), std::max(c[1], c[3])}};
    if (!(b.width() > 0.0) || !(b.height() > 0.0)) return std::nullopt;
    return b;
}

std::vector<Link> links_json(const json& value) {
    std::vector<Link> out;
    if (!value.is_array()) return out;
    // The limit counts the elements looked at, so entries skipped below use it up as well.
    const std::size_t looked = std::min(value.size(), kMaxLinks);
    for (std::size_t i = 0; i < looked; ++i) {
        const json& e = value[i];
        if (!e.is_object()) continue;
        auto h = e.find("handle");
        auto u = e.find("url");
        if (h == e.end() || u == e.end() || !u->is_string()) continue;
        auto handle = pdf_link_handle(*h);
        if (!handle) continue;
        std::string_view url = zendral_base::utf8::trim(u->get_ref<const std::string&>());
        if (url.empty()) continue;
        out.emplace_back(*handle, std::string(url));
    }
    return out;
}

zendral_base::Result<void, IoError> validate_plot_offset_json(const json& options) {
    if (!options.is_object()) return {};
    auto it = options.find("offset");
    if (it == options.end()) return {};
    // A null offset is an error here, whereas `from_json` takes it as unset.
    if (pdf_offset_pair(*it)) return {};
    return zendral_base::fail(IoError::message(
        "plot offset must contain exactly two finite values from -100000 to 100000 mm"));
}

PdfOptions PdfOptions::from_json(const json& o) {
    PdfOptions r;
    if (!o.is_object()) return r;

    auto w = pdf_opt_number(pdf_opt_member(o, "width"));
    auto h = pdf_opt_number(pdf_opt_member(o, "height"));
    if (w && h && std::isfinite(*w) && std::isfinite(*h) && *w > 0.0 && *h > 0.0)
        r.size = std::array<double, 2>{*w, *h};
    // Any string other than "geometry" sets this to false; a value that is no string leaves the
    // default.
    if (auto t = pdf_opt_string(o, "text")) r.text_as_geometry = zendral_base::utf8::ascii_iequal(*t, "geometry");
    if (auto v = pdf_opt_bool(o, "layers")) r.layers = *v;
    if (auto v = pdf_opt_bool(o, "offLayers")) r.off_layers = *v;
    if (const json* v = pdf_opt_member(o, "links")) r.links = links_json(*v);
    if (auto v = pdf_opt_string(o, "plotStyleTable"))
        r.plot_style_table = pdf_first_chars(*v, kMaxPlotStyleChars);
    r.paper = pdf_opt_string(o, "paper");
    r.landscape = pdf_opt_bool(o, "landscape");
    r.fit = pdf_opt_bool(o, "fit");
    if (auto s = pdf_opt_number(pdf_opt_member(o, "scale")); s && std::isfinite(*s) && *s > 0.0)
        r.scale = *s;
    r.center = pdf_opt_bool(o, "center");
    if (const json* v = pdf_opt_member(o, "offset")) r.offset = pdf_offset_pair(*v);
    r.lineweights = pdf_opt_bool(o, "lineweights");
    if (auto v = pdf_opt_bool(o, "compress")) r.compress = *v;
    if (auto v = pdf_opt_string(o, "title")) r.title = std::move(*v);
    // Qualified because inside this member function a plain `window` would name the data member.
    r.window = pdf::window(pdf_opt_member(o, "window"));
    if (const json* v = pdf_opt_member(o, "margins")) r.margins = pdf_margins(*v);
    if (auto v = pdf_opt_bool(o, "hyperlinks")) r.hyperlinks = *v;
    r.plot_transparency = pdf_opt_bool(o, "plotTransparency");
    return r;
}

} // namespace zendral_io::pdf
