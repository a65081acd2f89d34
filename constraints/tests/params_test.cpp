/*
 * Checks how a drawing's parameters and dimensional constraints are evaluated, listed in a table,
 * turned into JSON and formatted as text. The tests fill a Drawing by hand, build an expression
 * environment from it with env, and ask constraint_value for single results; parameter_table takes
 * the drawing directly. Names are shared between user parameters and constraints, so much of the
 * checking is about which definition wins and how an error names its source.
 */
#include "zendral_constraints/params.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "zendral_model/drawing.hpp"

namespace zendral_constraints {
namespace {

using zendral_model::Constraint;
using zendral_model::ConstraintKind;
using zendral_model::ConstraintType;
using zendral_model::DistAxis;
using zendral_model::Drawing;
using zendral_model::Parameter;

// Builds a constraint that carries an expression but refers to no geometry, which is enough here
// because only names and expressions are evaluated.
Constraint dim(std::uint32_t id, ConstraintType type, std::string name, std::string expr,
               DistAxis axis = DistAxis::aligned) {
    return Constraint{id, ConstraintKind{type, axis}, {}, std::move(name), std::move(expr)};
}

// Folds both outcomes into one string, so an evaluation that succeeds by mistake shows its number
// in the failed comparison.
std::string value_error(expr::Env& e, const Constraint& c) {
    const auto v = constraint_value(e, c);
    return v ? "value " + std::to_string(*v) : v.error().message();
}

TEST(DrawingEnv, ConstraintDefinitionsWinAndLaterNamesReplace) {
    Drawing d = Drawing::new_metric();
    d.parametric.parameters = {{"k", "1", ""}, {"gap", "4", ""}, {"gap", "5", ""}};
    d.constraints = {dim(1, ConstraintType::radius, "k", "2"),
                     // A geometric constraint defines nothing, even with a name.
                     Constraint{2, ConstraintKind{ConstraintType::fix}, {}, "gap", "100"},
                     dim(3, ConstraintType::distance, "d", "k * gap", DistAxis::vertical),
                     dim(4, ConstraintType::angular, "d", "k * gap + 1")};
    auto e = env(d);
    // The constraint's k = 2 beats the user's k = 1, and the second gap, 5, replaces 4. The fix
    // constraint's 100 is ignored.
    EXPECT_DOUBLE_EQ(*e.value("k"), 2);
    EXPECT_DOUBLE_EQ(*e.value("gap"), 5);
    // The later of two constraints named d holds the name for both.
    EXPECT_DOUBLE_EQ(*constraint_value(e, d.constraints[2]), 11);
    EXPECT_DOUBLE_EQ(*constraint_value(e, d.constraints[3]), 11);
    const auto rows = parameter_table(d);
    // Three dimensional constraints come first, then three user parameters, duplicates included;
    // the fix constraint has no row. The user's k is therefore row 3.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[3].name, "k");
    EXPECT_EQ(rows[3].value, 2.0); // the user parameter's own row shows the constraint's value
}

TEST(DrawingEnv, ConstraintErrorsCarryTheirLabel) {
    Drawing d = Drawing::new_metric();
    d.constraints = {dim(5, ConstraintType::diameter, "", "1 / 0"),
                     dim(6, ConstraintType::distance, "d2", "gap * 2"),
                     dim(7, ConstraintType::radius, "", "3 +")};
    auto e = env(d);
    // A constraint without a name is labelled with # and its id, so the user can still find it.
    EXPECT_EQ(value_error(e, d.constraints[0]), "parameter `#5`: division by zero");
    EXPECT_EQ(value_error(e, d.constraints[1]), "parameter `d2`: unknown parameter `gap`");
    EXPECT_EQ(value_error(e, d.constraints[2]), "parameter `#7`: syntax error: unexpected end");
    const auto err = constraint_value(e, d.constraints[1]);
    ASSERT_FALSE(err.ok());
    // The error also keeps the name as data, so callers need not parse the message.
    const auto* param = std::get_if<SolveError::Param>(&err.error().v);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->name, "d2");
    // An environment that does not define a constraint's name evaluates its
    // own expression instead.
    expr::Env other;
    EXPECT_DOUBLE_EQ(*constraint_value(other, dim(8, ConstraintType::radius, "r", "2 * 3")), 6);
}

TEST(ParameterTable, RowsInOrderWithValuesOrErrors) {
    Drawing d = Drawing::new_metric();
    EXPECT_TRUE(parameter_table(d).empty());

    d.parametric.parameters = {{"a", "b + 1", "first"}, {"b", "a * 2", ""}, {"p", "gap", "uses gap"},
                               {"w", "10", "width"}};
    // A parallel constraint has no value and gets no row. The ids 9, 3, 2 are out of order to show
    // that rows follow the drawing's order and are not sorted.
    d.constraints = {Constraint{1, ConstraintKind{ConstraintType::parallel}, {}, "", ""},
                     dim(9, ConstraintType::distance, "d1", "gap * 2", DistAxis::horizontal),
                     dim(3, ConstraintType::radius, "", "w / 4"),
                     dim(2, ConstraintType::distance, "z", "w", DistAxis::aligned)};
    const auto rows = parameter_table(d);
    ASSERT_EQ(rows.size(), 7u);
    // A failing row has an error and no value, and the other rows still evaluate, such as 10 / 4 =
    // 2.5. In the loop between a and b each row names itself. Constraint errors carry a label in
    // front, while p's unknown name is reported bare.
    const std::vector<ParamRow> want{
        {"d1", "gap * 2", {}, "parameter `d1`: unknown parameter `gap`", "dimensional", 9u, "HorizontalDistance"},
        {"", "w / 4", 2.5, {}, "dimensional", 3u, "Radius"},
        {"z", "w", 10.0, {}, "dimensional", 2u, "Aligned"},
        {"a", "b + 1", {}, "parameter `a` refers to itself", "user", {}, "first"},
        {"b", "a * 2", {}, "parameter `b` refers to itself", "user", {}, ""},
        {"p", "gap", {}, "unknown parameter `gap`", "user", {}, "uses gap"},
        {"w", "10", 10.0, {}, "user", {}, "width"},
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i], want[i]);
    }
}

TEST(ParameterTable, JsonForm) {
    const ParamRow dim_row{"d1", "25", 25.0, {}, "dimensional", 7u, "Aligned"};
    // Keys come out in alphabetical order, and absent values are written as null rather than
    // dropped, so each row has the same keys.
    EXPECT_EQ(to_json(dim_row).dump(),
              R"({"constraint":7,"description":"Aligned","error":null,"expr":"25","kind":"dimensional","name":"d1","value":25.0})");
    const ParamRow user_row{"g", "x", {}, "unknown parameter `x`", "user", {}, "a \"gap\""};
    EXPECT_EQ(to_json(std::vector<ParamRow>{user_row}).dump(),
              R"([{"constraint":null,"description":"a \"gap\"","error":"unknown parameter `x`","expr":"x","kind":"user","name":"g","value":null}])");
}

TEST(FormatValue, Table) {
    // Values are rounded to six decimals, then trailing zeros and a bare point are removed:
    // 49.99999999 becomes 50.000000 and then 50. The zeros of 100 must survive, a tiny negative
    // must not print as -0, and 1e20 must not use an exponent.
    const std::vector<std::pair<double, std::string>> cases{
        {25, "25"},          {12.5, "12.5"},      {1.0 / 3, "0.333333"}, {1234.5678901, "1234.56789"},
        {100, "100"},        {-0.0000001, "0"},   {-7.25, "-7.25"},      {49.99999999, "50"},
        {0.0000004, "0"},    {3, "3"},          {0, "0"},
        {-0.0, "0"},         {-2.0 / 3, "-0.666667"}, {1e20, "100000000000000000000"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(format_value(v), text) << v;
    // The largest double still fits and reads back as a number.
    const std::string big = format_value(1.7976931348623157e308);
    // 1.79e308 has 309 digits before the point, so a short fixed buffer would not hold it.
    EXPECT_EQ(big.size(), 309u);
    expr::Env e;
    // Formatted text can be used as an expression again, including the leading minus and the
    // decimal point.
    EXPECT_TRUE(e.eval(format_value(-1234.5)).ok());
}

} // namespace
} // namespace zendral_constraints
