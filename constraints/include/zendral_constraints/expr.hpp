// Parameter expressions: small arithmetic formulas over numbers, the constant
// pi and names, such as `d1 * 2 + offset`.
//
//   auto tree = expr::parse("w / 2 + 1");       // Expr or ExprError
//   expr::Env env;
//   env.insert("w", "10");
//   env.eval("w / 2 + 1");                       // 6
//
// Grammar, loosest first: sum = product {(+|-) product}; product = unary
// {(*|/) unary}; unary = (+|-) unary | primary; primary = ( sum ) | number |
// name. Operators associate to the left; signs bind tighter than operators.
// Texts are limited to 1024 bytes and nesting to 64 levels, so no input can
// exhaust the stack. Nothing here knows of drawings.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zendral_base/result.hpp"

namespace zendral_constraints {

struct ExprError {
    enum class Kind { Syntax, UnknownParameter, SelfReference, DivisionByZero, TooComplex, NotFinite };
    Kind kind = Kind::Syntax;
    // The syntax problem for Syntax, the name for UnknownParameter and
    // SelfReference; empty otherwise.
    std::string text;

    // The sentence shown to the user, e.g. "syntax error: missing `)`".
    std::string message() const;

    friend bool operator==(const ExprError&, const ExprError&) = default;
};

namespace expr {

inline constexpr std::size_t max_text_bytes = 1024;
inline constexpr int max_depth = 64;           // open sums and unary signs
inline constexpr std::size_t max_chain = 64;   // names evaluated inside one another
inline constexpr std::size_t max_name_bytes = 64;

struct Expr;

struct Num {
    double value = 0;
};
struct Var {
    std::string name; // case kept
};
struct Neg {
    std::unique_ptr<Expr> arg;
};
struct Bin {
    char op = '+'; // '+', '-', '*' or '/'
    std::unique_ptr<Expr> lhs;
    std::unique_ptr<Expr> rhs;
};

struct Expr {
    std::variant<Num, Var, Neg, Bin> node;
};

// The parse state: the text, read byte by byte, the byte offset reached and
// the nesting depth.
struct Parser {
    std::string_view text;
    std::size_t pos = 0;
    int depth = 0;
};

template <class T>
using ExprResult = zendral_base::Result<T, ExprError>;

// Fails with Syntax or TooComplex.
ExprResult<Expr> parse(std::string_view text);

// Appends every name the tree refers to that `out` does not hold yet, in
// order of first appearance; names compare exactly.
void names(const Expr& tree, std::vector<std::string>& out);

// Whether the text may name a user parameter or a dimensional constraint:
// an ASCII identifier of at most 64 bytes that is not pi in any case.
bool valid_name(std::string_view text);

using Lookup = std::function<ExprResult<double>(const std::string&)>;

// Evaluates depth first, left before right; the first error wins. Every
// node's value must be finite, and a division by zero fails.
ExprResult<double> eval_with(const Expr& tree, const Lookup& lookup);

// Named definitions (name → expression text) with a cache of the values
// computed since the definitions last changed.
class Env {
  public:
    // Adds or replaces a definition and empties the cache; the text is
    // parsed only when the name is evaluated.
    void insert(const std::string& name, std::string text);

    bool defines(const std::string& name) const { return defs_.count(name) != 0; }

    ExprResult<double> value(const std::string& name);
    // Evaluates a free expression text; its names are looked up here.
    ExprResult<double> eval(std::string_view text);

    // The lookup step of value() and eval(): `stack` holds the names being
    // evaluated, to catch self-reference and runaway chains.
    ExprResult<double> value_inner(const std::string& name, std::vector<std::string>& stack);

  private:
    std::map<std::string, std::string> defs_;
    std::map<std::string, double> cache_;
};

} // namespace expr
} // namespace zendral_constraints
