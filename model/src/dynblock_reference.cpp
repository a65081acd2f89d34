#include "zendral_model/dynblock_reference.hpp"

#include <algorithm>

#include "zendral_base/overloaded.hpp"

namespace zendral_model::dynblock::apply {

Val from_stored(const reference::Value& value) {
    return std::visit(zendral_base::Overloaded{
                          [](const reference::Text& t) { return Val{Val::Text{t.value}}; },
                          [](const reference::Point& p) { return Val{Val::Point{p.at}}; },
                          [](const reference::Points& p) { return Val{Val::Points{p.base, p.end}}; },
                      },
                      value);
}

std::optional<Val> current(const std::vector<Parameter>& parameters,
                           const std::map<std::int32_t, reference::Value>& stored,
                           std::int32_t node) {
    const auto p = std::find_if(parameters.begin(), parameters.end(),
                                [&](const Parameter& q) { return q.node == node; });
    if (p == parameters.end()) return std::nullopt;
    if (const auto v = stored.find(node); v != stored.end()) return from_stored(v->second);
    const auto points = [](const Vec3& base, const Vec3& end) -> std::optional<Val> {
        return Val{Val::Points{base, end}};
    };
    return std::visit(
        zendral_base::Overloaded{
            [&](const param::Linear& k) { return points(k.base, k.end); },
            [&](const param::Polar& k) { return points(k.base, k.end); },
            [&](const param::Xy& k) { return points(k.base, k.end); },
            [&](const param::Rotation& k) { return points(k.base, k.end); },
            [&](const param::Alignment& k) { return points(k.base, k.end); },
            [&](const param::Flip& k) { return points(k.base, k.end); },
            [](const param::Point& k) -> std::optional<Val> { return Val{Val::Point{k.at}}; },
            [](const param::Visibility& k) -> std::optional<Val> {
                return Val{Val::Text{k.states.empty() ? std::string() : k.states.front().name}};
            },
            [](const param::Lookup&) -> std::optional<Val> { return std::nullopt; },
            [](const param::BasePoint&) -> std::optional<Val> { return std::nullopt; },
            [](const param::Other&) -> std::optional<Val> { return std::nullopt; },
        },
        p->kind);
}

} // namespace zendral_model::dynblock::apply
