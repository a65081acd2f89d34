#include "dxf/read/entity_groups.hpp"

#include <algorithm>
#include <utility>

namespace zendral_io::dxf_read {

const Tag* T::first(std::int32_t code) const {
    for (const Tag& t : groups)
        if (t.code == code) return &t;
    return nullptr;
}

double T::f(std::int32_t code, double missing) const {
    const Tag* t = first(code);
    return t ? t->f64() : missing;
}

std::int64_t T::i(std::int32_t code, std::int64_t missing) const {
    const Tag* t = first(code);
    return t ? t->value.as_i64() : missing;
}

std::string T::s(std::int32_t code, std::string missing) const {
    const Tag* t = first(code);
    return t ? t->str() : std::move(missing);
}

Vec3 T::p(std::int32_t code) const {
    return {f(code), f(code + 10), f(code + 20)};
}

std::vector<double> T::all_f(std::int32_t code) const {
    std::vector<double> out;
    for (const Tag& t : groups)
        if (t.code == code) out.push_back(t.f64());
    return out;
}

std::vector<Vec2> T::pts(std::int32_t code) const {
    const std::vector<double> xs = all_f(code);
    const std::vector<double> ys = all_f(code + 10);
    const std::size_t n = std::min(xs.size(), ys.size());
    std::vector<Vec2> out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) out.push_back({xs[k], ys[k]});
    return out;
}

std::optional<Vec2> T::plane_pt(std::int32_t code) const {
    if (!has(code)) return std::nullopt;
    return Vec2{f(code), f(code + 10)};
}

} // namespace zendral_io::dxf_read
