#include "zendral_model/header.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "zendral_base/json_number.hpp"
#include "zendral_base/json_string.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/make_mut.hpp"

namespace zendral_model {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The word forms of non-finite numbers, compared without regard to ASCII case.
std::optional<double> parse_word(std::string_view word) {
    const std::string lower = zendral_base::utf8::ascii_lower(word);
    if (lower == "inf" || lower == "infinity") return std::numeric_limits<double>::infinity();
    if (lower == "nan") return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
}

// Whether digits[.digits][(e|E)[sign]digits] with at least one mantissa digit
// makes up the whole text.
bool is_decimal_syntax(std::string_view s) {
    size_t i = 0;
    size_t mantissa_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++mantissa_digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++mantissa_digits;
    }
    if (mantissa_digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    return i == s.size();
}

// For a well-formed unsigned decimal text whose value lies outside the double
// range: true when it is too large, false when it is too small. The order of
// magnitude is the place of the first non-zero mantissa digit plus the exponent.
bool overflows(std::string_view s) {
    const size_t e = s.find_first_of("eE");
    const std::string_view mantissa = s.substr(0, e);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    long long place = 0;
    bool found = false;
    for (size_t i = 0; i < mantissa.size(); ++i) {
        if (mantissa[i] == '.' || mantissa[i] == '0') continue;
        place =
            i < point ? static_cast<long long>(point - i) - 1 : -static_cast<long long>(i - point);
        found = true;
        break;
    }
    if (!found) return false; // zero never overflows
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = s.substr(e + 1);
        const bool negative = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
        for (char c : digits) {
            exponent = exponent * 10 + (c - '0');
            if (exponent > 1'000'000'000) break; // far beyond any double
        }
        if (negative) exponent = -exponent;
    }
    return place + exponent > 0;
}

} // namespace

std::optional<double> parse_decimal_f64(std::string_view text) {
    bool negative = false;
    std::string_view s = text;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (!s.empty() && !is_digit(s[0]) && s[0] != '.') {
        auto w = parse_word(s);
        if (!w) return std::nullopt;
        return negative ? -*w : *w;
    }
    if (!is_decimal_syntax(s)) return std::nullopt;
    double value = 0.0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        value = overflows(s) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<std::int64_t> parse_decimal_i64(std::string_view text) {
    std::string_view s = text;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (!is_digit(c)) return std::nullopt;
    // Read the magnitude as unsigned so that the most negative value fits.
    std::uint64_t magnitude = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (res.ec != std::errc()) return std::nullopt;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > kMax + 1) return std::nullopt;
        if (magnitude == kMax + 1) return std::numeric_limits<std::int64_t>::min();
        return -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMax) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

std::optional<double> HVal::as_f64() const {
    if (const auto* i = std::get_if<Int>(&value)) return static_cast<double>(i->value);
    if (const auto* r = std::get_if<Real>(&value)) return r->value;
    if (const auto* s = std::get_if<Str>(&value))
        return parse_decimal_f64(zendral_base::utf8::trim(s->value));
    return std::nullopt;
}

std::optional<std::int64_t> HVal::as_i64() const {
    if (const auto* i = std::get_if<Int>(&value)) return i->value;
    if (const auto* r = std::get_if<Real>(&value)) {
        if (!std::isfinite(r->value)) return std::nullopt;
        const double rounded = std::round(r->value); // halves away from zero
        // 2^63 is exactly representable; everything at or beyond it saturates.
        constexpr double kLimit = 9223372036854775808.0;
        if (rounded >= kLimit) return std::numeric_limits<std::int64_t>::max();
        if (rounded <= -kLimit) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(rounded);
    }
    if (const auto* s = std::get_if<Str>(&value))
        return parse_decimal_i64(zendral_base::utf8::trim(s->value));
    return std::nullopt;
}

nlohmann::json to_json_value(const HVal& v) {
    if (const auto* i = std::get_if<HVal::Int>(&v.value)) return i->value;
    if (const auto* r = std::get_if<HVal::Real>(&v.value))
        return std::isfinite(r->value) ? nlohmann::json(r->value) : nlohmann::json(nullptr);
    if (const auto* s = std::get_if<HVal::Str>(&v.value)) return s->value;
    return zendral_geom::to_json_value(std::get<HVal::Point>(v.value).value);
}

void append_json(std::string& out, const HVal& v) {
    if (const auto* i = std::get_if<HVal::Int>(&v.value)) {
        out += std::to_string(i->value);
    } else if (const auto* r = std::get_if<HVal::Real>(&v.value)) {
        zendral_base::append_json_number(out, r->value);
    } else if (const auto* s = std::get_if<HVal::Str>(&v.value)) {
        zendral_base::append_json_string(out, s->value);
    } else {
        zendral_geom::append_json(out, std::get<HVal::Point>(v.value).value);
    }
}

std::string Header::normalize(std::string_view name) {
    const size_t start = name.find_first_not_of('$');
    std::string out(start == std::string_view::npos ? std::string_view{} : name.substr(start));
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

namespace {

// Whether the name is already in its normal form (no leading '$', no ASCII
// lower-case letter), so that a lookup needs no normalised copy.
bool is_normal(std::string_view name) {
    if (!name.empty() && name.front() == '$') return false;
    for (char c : name)
        if (c >= 'a' && c <= 'z') return false;
    return true;
}

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Whether storing `b` over `a` would change nothing that can be read back:
// reals compare by their bits, so -0 and 0 differ and a NaN matches itself.
bool identical(const HVal& a, const HVal& b) {
    if (a.value.index() != b.value.index()) return false;
    if (const auto* r = std::get_if<HVal::Real>(&a.value))
        return same_bits(r->value, std::get<HVal::Real>(b.value).value);
    if (const auto* p = std::get_if<HVal::Point>(&a.value)) {
        const auto& q = std::get<HVal::Point>(b.value).value;
        return same_bits(p->value.x, q.x) && same_bits(p->value.y, q.y) &&
               same_bits(p->value.z, q.z);
    }
    return a == b;
}

const Header::Vars& no_vars() {
    static const Header::Vars empty;
    return empty;
}

} // namespace

const Header::Vars& Header::vars() const {
    return vars_ ? *vars_ : no_vars();
}

bool operator==(const Header& a, const Header& b) {
    return a.vars_ == b.vars_ || a.vars() == b.vars();
}

const HVal* Header::get(std::string_view name) const {
    if (!vars_) return nullptr;
    const auto it = is_normal(name) ? vars_->find(name) : vars_->find(normalize(name));
    return it == vars_->end() ? nullptr : &it->second;
}

std::optional<HVal> Header::set(std::string_view name, HVal value) {
    std::string key = normalize(name);
    if (vars_) {
        // Setting a variable to the value it has changes nothing, so the map
        // another copy shares is not copied for it.
        const auto it = vars_->find(key);
        if (it != vars_->end() && identical(it->second, value)) return value;
    } else {
        vars_ = std::make_shared<Vars>();
    }
    Vars& vars = make_mut(vars_);
    auto [it, inserted] = vars.try_emplace(std::move(key), std::move(value));
    if (inserted) return std::nullopt;
    std::optional<HVal> previous = std::move(it->second);
    it->second = std::move(value);
    return previous;
}

void Header::set_str(std::string_view name, std::string_view text) {
    set(name, HVal::Str{std::string(text)});
}

bool Header::remove(std::string_view name) {
    if (!vars_) return false;
    const std::string key = normalize(name);
    if (!vars_->contains(key)) return false;
    make_mut(vars_).erase(key);
    return true;
}

std::string Header::str(std::string_view name, std::string_view fallback) const {
    if (const HVal* v = get(name))
        if (const auto* s = std::get_if<HVal::Str>(&v->value)) return s->value;
    return std::string(fallback);
}

double Header::f64(std::string_view name, double fallback) const {
    const HVal* v = get(name);
    if (!v) return fallback;
    const auto f = v->as_f64();
    return f && std::isfinite(*f) ? *f : fallback;
}

std::int64_t Header::i64(std::string_view name, std::int64_t fallback) const {
    const HVal* v = get(name);
    if (!v) return fallback;
    return v->as_i64().value_or(fallback);
}

namespace {

HVal text(const char* s) {
    return HVal::Str{s};
}
HVal integer(std::int64_t i) {
    return HVal::Int{i};
}
HVal real(double r) {
    return HVal::Real{r};
}
HVal point(double x, double y) {
    return HVal::Point{{x, y, 0.0}};
}

} // namespace

Header Header::common() {
    Header h;
    h.set("ACADVER", text("AC1032"));
    h.set("CLAYER", text("0"));
    h.set("CECOLOR", integer(256));
    h.set("CELTYPE", text("ByLayer"));
    h.set("CELWEIGHT", integer(-1));
    h.set("CELTSCALE", real(1.0));
    h.set("LTSCALE", real(1.0));
    h.set("PSLTSCALE", integer(1));
    h.set("TEXTSTYLE", text("Standard"));
    h.set("DIMSTYLE", text("Standard"));
    h.set("CMLEADERSTYLE", text("Standard"));
    h.set("CTABLESTYLE", text("Standard"));
    h.set("LUNITS", integer(2));
    h.set("LUPREC", integer(4));
    h.set("AUNITS", integer(0));
    h.set("AUPREC", integer(0));
    h.set("ANGBASE", real(0.0));
    h.set("ANGDIR", integer(0));
    h.set("PDMODE", integer(0));
    h.set("PDSIZE", real(0.0));
    h.set("FILLMODE", integer(1));
    h.set("MIRRTEXT", integer(0));
    h.set("ATTMODE", integer(1));
    h.set("THICKNESS", real(0.0));
    h.set("ELEVATION", real(0.0));
    h.set("LWDISPLAY", integer(0));
    h.set("INSBASE", point(0, 0));
    h.set("SNAPBASE", point(0, 0));
    h.set("SNAPANG", real(0.0));
    h.set("SNAPUNIT", point(0.5, 0.5));
    h.set("GRIDUNIT", point(0.5, 0.5));
    h.set("CANNOSCALE", text("1:1"));
    h.set("ANNOALLVISIBLE", integer(1));
    return h;
}

namespace {

Header make_metric() {
    Header h = Header::common();
    h.set("MEASUREMENT", integer(1));
    h.set("INSUNITS", integer(4));
    h.set("TEXTSIZE", real(2.5));
    h.set("DIMSCALE", real(1.0));
    h.set("FILLETRAD", real(0.0));
    h.set("LIMMIN", point(0, 0));
    h.set("LIMMAX", point(420, 297));
    return h;
}

Header make_imperial() {
    Header h = Header::common();
    h.set("MEASUREMENT", integer(0));
    h.set("INSUNITS", integer(1));
    h.set("TEXTSIZE", real(0.2));
    h.set("DIMSCALE", real(1.0));
    h.set("FILLETRAD", real(0.0));
    h.set("CHAMFERA", real(0.0));
    h.set("CHAMFERB", real(0.0));
    h.set("LIMMIN", point(0, 0));
    h.set("LIMMAX", point(12, 9));
    return h;
}

} // namespace

// Every new and every read drawing starts from one of the two: each is made
// once, and a drawing that changes a variable copies the shared map then.
Header Header::metric() {
    static const Header kMetric = make_metric();
    return kMetric;
}

Header Header::imperial() {
    static const Header kImperial = make_imperial();
    return kImperial;
}

} // namespace zendral_model
