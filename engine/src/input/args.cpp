#include "zendral_engine/input/args.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "zendral_base/disk_file.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/input/units.hpp"

namespace zendral_engine {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Handle;
using zendral_geom::Vec2;

const json* member(const json& args, std::string_view key) {
    if (!args.is_object()) return nullptr;
    const auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

namespace {

// Any JSON number as a double, when finite.
std::optional<double> finite_number(const json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<double> finite_number(const json* v) {
    return v ? finite_number(*v) : std::nullopt;
}

std::string quoted(std::string_view key) {
    std::string out = "`";
    out += key;
    out += '`';
    return out;
}

// Compact JSON text of a value for an error message. Strings built in memory
// may hold invalid UTF-8; those bytes are shown as U+FFFD rather than failing.
std::string compact(const json& v) {
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string not_a_handle(std::string_view key, const json& v) {
    return quoted(key) + ": " + compact(v) +
           " is not an object handle (a hex string such as \"1A2\")";
}

std::string megabytes(std::size_t limit) {
    return std::to_string(limit / (1024 * 1024));
}

} // namespace

std::optional<Handle> handle_value(const json& v) {
    if (v.is_string()) return Handle::parse_hex(v.get_ref<const std::string&>());
    if (v.is_number_unsigned()) return Handle{v.get<std::uint64_t>()};
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i >= 0) return Handle{static_cast<std::uint64_t>(i)};
    }
    return std::nullopt;
}

EngineError bad(std::string_view cmd, std::string_view message) {
    return EngineError::invalid_params(std::string(cmd), std::string(message));
}

EngineError bad(std::string_view cmd, UserText message) {
    return EngineError::invalid_params(std::string(cmd), std::move(message));
}

double f64_or(const json& args, std::string_view key, double fallback) {
    return finite_number(member(args, key)).value_or(fallback);
}

bool bool_or(const json& args, std::string_view key, bool fallback) {
    const json* v = member(args, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

std::optional<std::string_view> str_param(const json& args, std::string_view key) {
    const json* v = member(args, key);
    if (!v || !v->is_string()) return std::nullopt;
    return std::string_view(v->get_ref<const std::string&>());
}

EngineResult<std::optional<std::string_view>> path_param(std::string_view cmd, const json& args,
                                                         std::string_view key) {
    const std::optional<std::string_view> text = str_param(args, key);
    if (text && text->find('\0') != std::string_view::npos)
        return fail(bad(cmd, quoted(key) + " must not contain a NUL character"));
    return text;
}

EngineResult<double> f64_req(std::string_view cmd, const json& args, std::string_view key) {
    if (const auto d = finite_number(member(args, key))) return *d;
    return fail(bad(cmd, quoted(key) + " (number) is required"));
}

EngineResult<std::optional<double>> size_param(std::string_view cmd, const json& args,
                                               std::string_view key, bool zero_allowed) {
    const json* v = member(args, key);
    if (!v || v->is_null()) return std::optional<double>{};
    if (const auto d = finite_number(*v)) {
        if (*d > 0.0 || (zero_allowed && *d == 0.0)) return std::optional<double>{*d};
    }
    return fail(
        bad(cmd, quoted(key) + " must be " + (zero_allowed ? "zero or positive" : "positive")));
}

std::optional<Vec2> point_value(const json& value) {
    if (value.is_string()) {
        // JSON arguments carry no drawing context: relative and polar text is
        // read against the origin, in the angle settings of a bare drawing.
        return parse_point_with(value.get_ref<const std::string&>(), units::AngleSettings{},
                                Vec2{0.0, 0.0});
    }
    if (value.is_array()) {
        if (value.size() < 2) return std::nullopt;
        const auto x = finite_number(value[0]);
        const auto y = finite_number(value[1]);
        if (!x || !y) return std::nullopt;
        return Vec2{*x, *y};
    }
    if (value.is_object()) {
        const auto x = finite_number(member(value, "x"));
        const auto y = finite_number(member(value, "y"));
        if (!x || !y) return std::nullopt;
        return Vec2{*x, *y};
    }
    return std::nullopt;
}

std::optional<Vec2> point_param(const json& args, std::string_view key) {
    const json* v = member(args, key);
    return v ? point_value(*v) : std::nullopt;
}

EngineResult<Vec2> point_req(std::string_view cmd, const json& args, std::string_view key) {
    if (const auto p = point_param(args, key)) return *p;
    return fail(bad(cmd, quoted(key) + " ([x, y]) is required"));
}

std::optional<std::vector<Vec2>> points_param(const json& args, std::string_view key) {
    const json* v = member(args, key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<Vec2> points;
    points.reserve(v->size());
    for (const json& element : *v) {
        const auto p = point_value(element);
        if (!p) return std::nullopt;
        points.push_back(*p);
    }
    return points;
}

std::vector<Vec2> distinct_points(std::span<const Vec2> points) {
    std::vector<Vec2> out;
    out.reserve(points.size());
    for (const Vec2 p : points) {
        if (out.empty() || out.back().dist(p) > 1e-12) out.push_back(p);
    }
    return out;
}

EngineResult<std::vector<Handle>> targets(const json& args, std::span<const Handle> selection) {
    if (const json* list = member(args, "handles"); list && !list->is_null()) {
        if (!list->is_array()) {
            return fail(EngineError::message("`handles` must be an array of object handles, got " +
                                             compact(*list)));
        }
        std::vector<Handle> handles;
        handles.reserve(list->size());
        for (const json& element : *list) {
            const auto h = handle_value(element);
            if (!h) return fail(EngineError::message(not_a_handle("handles", element)));
            handles.push_back(*h);
        }
        return handles;
    }
    if (const json* one = member(args, "handle"); one && !one->is_null()) {
        const auto h = handle_value(*one);
        if (!h) return fail(EngineError::message(not_a_handle("handle", *one)));
        return std::vector<Handle>{*h};
    }
    return std::vector<Handle>(selection.begin(), selection.end());
}

EngineResult<std::optional<SupportText>> support_text(std::string_view cmd, const json& args,
                                                      std::string_view path_key,
                                                      std::string_view text_key) {
    if (!args.is_object()) return std::optional<SupportText>{};
    if (const auto text = str_param(args, text_key)) {
        if (text->size() > kSupportTextLimit) {
            return fail(bad(cmd, quoted(text_key) + " is larger than " +
                                     megabytes(kSupportTextLimit) + " MB"));
        }
        return std::optional<SupportText>{SupportText{std::string(*text), "the given text"}};
    }
    const json* path = member(args, path_key);
    if (!path || path->is_null()) return std::optional<SupportText>{};
    if (!path->is_string()) return fail(bad(cmd, quoted(path_key) + " must be a file path"));
    const auto& name = path->get_ref<const std::string&>();
    auto bytes = zendral_base::disk::read_regular_file(name, kSupportTextLimit);
    if (!bytes) {
        if (bytes.error().fault == zendral_base::disk::ReadFault::too_large)
            return fail(bad(cmd, name + ": larger than " + megabytes(kSupportTextLimit) + " MB"));
        return fail(bad(cmd, name + ": " + bytes.error().text));
    }
    return std::optional<SupportText>{SupportText{zendral_base::utf8::lossy(*bytes), name}};
}

} // namespace zendral_engine
