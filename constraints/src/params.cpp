#include "zendral_constraints/params.hpp"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <string_view>

#include "zendral_model/drawing.hpp"

namespace zendral_constraints {

using zendral_base::fail;
using zendral_model::Constraint;
using zendral_model::ConstraintType;

namespace {

// The last four kinds carry a name and an expression.
bool dimensional(const Constraint& c) {
    return c.kind.type >= ConstraintType::distance;
}

} // namespace

expr::Env env(const zendral_model::Drawing& drawing) {
    expr::Env e;
    for (const auto& p : drawing.parametric.parameters) e.insert(p.name, p.expr);
    for (const auto& c : drawing.constraints)
        if (dimensional(c) && !c.name.empty()) e.insert(c.name, c.expr);
    return e;
}

zendral_base::Result<double, SolveError> constraint_value(expr::Env& environment, const Constraint& constraint) {
    const std::string label = constraint.name.empty() ? "#" + std::to_string(constraint.id) : constraint.name;
    // A named constraint is evaluated through its name, so that its value is
    // computed once and shared with every expression that uses the name.
    // A name defined by a later constraint stands for that one's expression.
    auto value = !constraint.name.empty() && environment.defines(constraint.name)
                     ? environment.value(constraint.name)
                     : environment.eval(constraint.expr);
    if (!value) return fail(SolveError{SolveError::Param{label, value.error().message()}});
    return *value;
}

std::vector<ParamRow> parameter_table(const zendral_model::Drawing& drawing) {
    expr::Env environment = env(drawing);
    std::vector<ParamRow> rows;
    for (const auto& c : drawing.constraints) {
        if (!dimensional(c)) continue;
        ParamRow row{c.name, c.expr, {}, {}, "dimensional", c.id, std::string(c.kind.name())};
        auto value = constraint_value(environment, c);
        if (value)
            row.value = *value;
        else
            row.error = value.error().message();
        rows.push_back(std::move(row));
    }
    for (const auto& p : drawing.parametric.parameters) {
        ParamRow row{p.name, p.expr, {}, {}, "user", {}, p.description};
        auto value = environment.value(p.name);
        if (value)
            row.value = *value;
        else
            row.error = value.error().message();
        rows.push_back(std::move(row));
    }
    return rows;
}

nlohmann::json to_json(const ParamRow& row) {
    nlohmann::json j = nlohmann::json::object();
    j["constraint"] = row.constraint ? nlohmann::json(*row.constraint) : nlohmann::json(nullptr);
    j["description"] = row.description;
    j["error"] = row.error ? nlohmann::json(*row.error) : nlohmann::json(nullptr);
    j["expr"] = row.expr;
    j["kind"] = row.kind;
    j["name"] = row.name;
    j["value"] = row.value ? nlohmann::json(*row.value) : nlohmann::json(nullptr);
    return j;
}

nlohmann::json to_json(const std::vector<ParamRow>& rows) {
    nlohmann::json j = nlohmann::json::array();
    for (const auto& row : rows) j.push_back(to_json(row));
    return j;
}

std::string format_value(double value) {
    // Wide enough for the largest finite double in fixed notation.
    std::array<char, 400> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 6);
    if (ec != std::errc{}) return "0";
    std::string_view text(buf.data(), static_cast<std::size_t>(end - buf.data()));
    // Non-finite values have no decimals to drop; their text does not read
    // back as a number, so a caller that stores it gets a visible error.
    if (text.find('.') != std::string_view::npos) {
        while (!text.empty() && text.back() == '0') text.remove_suffix(1);
        while (!text.empty() && text.back() == '.') text.remove_suffix(1);
    }
    if (text.empty() || text == "-0") return "0";
    return std::string(text);
}

} // namespace zendral_constraints
