// The formula language's evaluating side: cell texts read as numbers, the
// references of an expression, and evaluation over the cells of one table.
// The evaluator recurses over the tree; the parser's depth limit bounds it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/tables/formula.hpp"

namespace zendral_engine::formula {

namespace {

namespace utf8 = zendral_base::utf8;

using zendral_model::Table;

// In a result from cell, NaN marks a blank or text cell and is no error. eval turns it into 0 or
// #VALUE and aggregate skips it, so a computed number must not be NaN or it would pass for an
// empty cell.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kMaxNumberText = 64;

// Null when the result holds a number. Callers test this before std::get<double>, which would
// throw on a result that holds an error.
const FormulaError* error_of(const FormulaResult& r) {
    return std::get_if<FormulaError>(&r);
}

// A value result, or Value when it is not finite.
FormulaResult finite(double v) {
    if (!std::isfinite(v)) return FormulaError::Value;
    return v;
}

} // namespace

// Tidies the text, then demands that from_chars read all of it, so "12 mm" gives none. " 1,250 % "
// is trimmed, loses its percent sign and comma, reads as 1250 and is scaled to 12.5.
std::optional<double> number_of(std::string_view text) {
    std::string_view s = utf8::trim(text);
    if (s.empty() || s.size() > kMaxNumberText) return std::nullopt;
    double scale = 1.0;
    if (s.back() == '%') {
        s.remove_suffix(1);
        s = utf8::trim(s);
        scale = 0.01;
    }
    // Spaces and commas are dropped wherever they stand, so "1,234" and "1 234" both read as 1234.
    std::string digits;
    for (const char c : s)
        if (c != ' ' && c != ',') digits.push_back(c);
    std::string_view d(digits);
    // from_chars takes a minus sign but no plus sign.
    if (!d.empty() && d.front() == '+') {
        d.remove_prefix(1);
        // Without this check "+-5" would lose its plus sign and read as -5.
        if (!d.empty() && (d.front() == '-' || d.front() == '+')) return std::nullopt;
    }
    if (d.empty()) return std::nullopt;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(d.data(), d.data() + d.size(), value);
    if (ec != std::errc() || ptr != d.data() + d.size()) return std::nullopt;
    value *= scale;
    // from_chars also accepts words such as "inf" and "nan". They must not count as numbers: a NaN
    // from here would look like a blank cell to the callers.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// Walks the tree and appends one rectangle per cell or range, with both corners inclusive; B2
// gives {1, 1, 1, 1}. Duplicates are kept and nothing is checked against a table's size. On false
// the walk stops early, so out then holds only part of the references.
bool refs(const Expr& expr, std::vector<Rect>& out) {
    return std::visit(zendral_base::Overloaded{
                          [&](const NumberExpr&) { return true; },
                          [&](const BadRefExpr&) { return true; },
                          [&](const CellExpr& c) {
                              out.push_back({c.row, c.col, c.row, c.col});
                              return true;
                          },
                          [&](const RangeExpr& r) {
                              out.push_back({r.row0, r.col0, r.row1, r.col1});
                              // The rectangle is already in out when an oversized range ends the
                              // walk.
                              return r.cells() <= kMaxRangeCells;
                          },
                          [&](const NegateExpr& n) { return refs(*n.operand, out); },
                          [&](const ChainExpr& c) {
                              if (!refs(*c.first, out)) return false;
                              for (const auto& [op, e] : c.rest)
                                  if (!refs(e, out)) return false;
                              return true;
                          },
                          [&](const PowerExpr& p) {
                              for (const auto& e : p.operands)
                                  if (!refs(e, out)) return false;
                              return true;
                          },
                          [&](const CallExpr& c) {
                              for (const auto& e : c.args)
                                  if (!refs(e, out)) return false;
                              return true;
                          },
                      },
                      expr.v);
}

CellSlots::CellSlots(std::size_t rows, std::size_t cols) : rows_(rows), cols_(cols) {}

// Positions outside the grid are ignored. The choice between the flat array and the sparse map
// depends only on the grid's size, so one object stays with one of the two for all its cells.
void CellSlots::set(std::uint32_t row, std::uint32_t col, std::uint32_t value) {
    if (row >= rows_ || col >= cols_) return;
    // rows × cols may overflow only when it is far beyond the flat limit.
    const bool flat =
        rows_ <= kMaxFlatCells && cols_ <= kMaxFlatCells && rows_ * cols_ <= kMaxFlatCells;
    if (flat) {
        // The array is allocated by the first stored value; a table without stored results costs
        // nothing.
        if (flat_.empty()) flat_.assign(rows_ * cols_, 0);
        // Values are stored one higher because 0 marks an empty slot: value 0 is kept as 1, and
        // get subtracts the 1 again.
        flat_[row * cols_ + col] = value + 1;
    } else {
        // The row fills the upper 32 bits and the column the lower 32, so no two cells share a
        // key.
        sparse_[(std::uint64_t{row} << 32) | col] = value;
    }
}

std::optional<std::uint32_t> CellSlots::get(std::uint32_t row, std::uint32_t col) const {
    if (row >= rows_ || col >= cols_) return std::nullopt;
    // A non-empty flat array shows that set chose it. Before the first set both stores are empty
    // and the answer is none.
    if (!flat_.empty()) {
        const std::uint32_t v = flat_[row * cols_ + col];
        if (v == 0) return std::nullopt;
        return v - 1;
    }
    if (sparse_.empty()) return std::nullopt;
    const auto it = sparse_.find((std::uint64_t{row} << 32) | col);
    if (it == sparse_.end()) return std::nullopt;
    return it->second;
}

// A row counts only when it has both a height and a cell list, so indexing table.cells below rows
// is valid. slots_ is built from the members rows and cols, which must therefore be declared
// before it.
Values::Values(const Table& t)
    : table(t), rows(std::min(t.rowHeights.size(), t.cells.size())), cols(t.colWidths.size()),
      slots_(rows, cols) {}

// Stores the result of a formula cell, where cell finds it when other formulas refer to it. A
// second result for the same cell replaces the first in its slot instead of adding another.
void Values::set_result(std::uint32_t row, std::uint32_t col, FormulaResult result) {
    if (const auto slot = slots_.get(row, col)) {
        results_[*slot] = result;
        return;
    }
    // This must come before the push: slots_ would ignore the position, and the result would stay
    // in results_ with nothing pointing to it.
    if (row >= rows || col >= cols) return;
    // The slot number is the size before the push, which is the index the new result gets.
    slots_.set(row, col, static_cast<std::uint32_t>(results_.size()));
    results_.push_back(result);
}

// Null when no result was set for the cell. cell copies the value at once and does not hold the
// pointer across a later set_result.
const FormulaResult* Values::result(std::uint32_t row, std::uint32_t col) const {
    const auto slot = slots_.get(row, col);
    return slot ? &results_[*slot] : nullptr;
}

FormulaResult Values::cell(std::uint32_t row, std::uint32_t col) const {
    if (row >= rows || col >= cols) return FormulaError::Ref;
    const auto& cells = table.cells[row];
    // A row's cell list may be shorter than the column count; the cells it lacks read as blank.
    if (col >= cells.size()) return kNaN;
    const auto& c = cells[col];
    // A formula cell is read by its computed result, never by its text; the
    // results hold formula cells only.
    if (c.formula) {
        const FormulaResult* r = result(row, col);
        // No result yet means that the formula was not computed before its reader. Callers must
        // therefore set results in order of dependency, and the cells of a loop, which have no
        // such order, end up here.
        if (r == nullptr) return FormulaError::Cycle;
        return *r;
    }
    const auto n = number_of(c.text);
    return n ? *n : kNaN;
}

// Computes a tree to one number or the first error met. Errors are passed up unchanged, so =A1+1
// shows #DIV/0 when A1 does.
FormulaResult Values::eval(const Expr& expr) const {
    return std::visit(zendral_base::Overloaded{
                          [&](const NumberExpr& n) -> FormulaResult { return n.value; },
                          [&](const BadRefExpr&) -> FormulaResult { return FormulaError::Ref; },
                          [&](const CellExpr& c) -> FormulaResult {
                              const FormulaResult r = cell(c.row, c.col);
                              if (error_of(r)) return r;
                              const double v = std::get<double>(r);
                              if (!std::isnan(v)) return v;
                              // NaN covers both blank and text cells, so the text decides: with A1
                              // blank, A1+1 is 1; with "abc" in A1 it is #VALUE. The row's length
                              // is checked first because the cell may be lacking.
                              const bool exists =
                                  c.row < table.cells.size() && c.col < table.cells[c.row].size();
                              if (exists && !utf8::trim(table.cells[c.row][c.col].text).empty())
                                  return FormulaError::Value;
                              return 0.0;
                          },
                          [&](const RangeExpr&) -> FormulaResult {
                              // A range as an operand is its sum.
                              std::vector<Expr> one;
                              // Expr can only be moved, since its nodes own their children through
                              // unique_ptr; an initializer list would have to copy it.
                              one.push_back(Expr{std::get<RangeExpr>(expr.v)});
                              return aggregate(Function::Sum, one);
                          },
                          [&](const NegateExpr& n) -> FormulaResult {
                              const FormulaResult r = eval(*n.operand);
                              if (error_of(r)) return r;
                              return -std::get<double>(r);
                          },
                          [&](const ChainExpr& c) -> FormulaResult {
                              FormulaResult r = eval(*c.first);
                              if (error_of(r)) return r;
                              double v = std::get<double>(r);
                              // Steps apply from left to right, so 10-4-3 is (10-4)-3 = 3. The
                              // parser puts + and - in one chain and * and / in another, which
                              // keeps precedence out of this loop.
                              for (const auto& [op, e] : c.rest) {
                                  const FormulaResult o = eval(e);
                                  if (error_of(o)) return o;
                                  const double x = std::get<double>(o);
                                  switch (op) {
                                  case '+':
                                      v += x;
                                      break;
                                  case '-':
                                      v -= x;
                                      break;
                                  case '*':
                                      v *= x;
                                      break;
                                  default:
                                      // Also catches negative zero, which compares equal to 0.0.
                                      if (x == 0.0) return FormulaError::DivZero;
                                      v /= x;
                                      break;
                                  }
                              }
                              // One check at the end is enough: the operands are finite, so a
                              // value that has overflowed cannot become finite again. 1e308*10/10
                              // gives #VALUE.
                              return finite(v);
                          },
                          [&](const PowerExpr& p) -> FormulaResult {
                              // Powers group from the right, so the last operand is the starting
                              // value. The parser builds this node with at least two operands.
                              FormulaResult r = eval(p.operands.back());
                              if (error_of(r)) return r;
                              double v = std::get<double>(r);
                              // i drops before the body runs, so the first pass takes the last
                              // operand but one. For 2^3^2, v starts at 2, becomes 3^2 = 9 and
                              // then 2^9 = 512.
                              for (std::size_t i = p.operands.size() - 1; i-- > 0;) {
                                  const FormulaResult o = eval(p.operands[i]);
                                  if (error_of(o)) return o;
                                  v = std::pow(std::get<double>(o), v);
                                  // A negative base with a fractional exponent has no real power.
                                  if (std::isnan(v)) return FormulaError::Value;
                              }
                              return finite(v);
                          },
                          [&](const CallExpr& c) -> FormulaResult {
                              switch (c.function) {
                              case Function::Abs: {
                                  // front() relies on the parser, which refuses ABS and ROUND
                                  // without an argument.
                                  const FormulaResult r = eval(c.args.front());
                                  if (error_of(r)) return r;
                                  return std::fabs(std::get<double>(r));
                              }
                              case Function::Round: {
                                  const FormulaResult x = eval(c.args.front());
                                  if (error_of(x)) return x;
                                  double digits = 0.0;
                                  if (c.args.size() > 1) {
                                      const FormulaResult d = eval(c.args[1]);
                                      if (error_of(d)) return d;
                                      digits = std::get<double>(d);
                                      if (std::isnan(digits)) return FormulaError::Value;
                                      // The digit count is itself rounded and kept within -8 to 8,
                                      // which bounds the power of ten below.
                                      digits = std::clamp(std::round(digits), -8.0, 8.0);
                                  }
                                  // Negative digits round to the left of the decimal point:
                                  // ROUND(1234, -2) has g = 0.01, so 12.34 rounds to 12 and gives
                                  // 1200. Halves go away from zero, so ROUND(-2.5) is -3.
                                  const double g = std::pow(10.0, digits);
                                  return finite(std::round(std::get<double>(x) * g) / g);
                              }
                              default:
                                  return aggregate(c.function, c.args);
                              }
                          },
                      },
                      expr.v);
}

// Gathers the numbers of all arguments first, then folds them. A plain cell or range argument is
// read through cell, which lets text be skipped; other arguments go through eval, where text is an
// error. With "abc" in A1, SUM(A1) is 0 but SUM(A1+0) is #VALUE.
FormulaResult Values::aggregate(Function function, const std::vector<Expr>& args) const {
    // Only the numbers are kept; skipped blank and text cells count for nothing.
    std::vector<double> numbers;
    numbers.reserve(args.size());
    // Answers an error only when the cell holds one, which ends the whole aggregate, COUNT
    // included.
    const auto collect_cell = [&](std::uint32_t r, std::uint32_t c) -> std::optional<FormulaError> {
        const FormulaResult v = cell(r, c);
        if (const auto* e = error_of(v)) return *e;
        const double x = std::get<double>(v);
        if (!std::isnan(x)) numbers.push_back(x);
        return std::nullopt;
    };
    for (const Expr& arg : args) {
        if (const auto* c = std::get_if<CellExpr>(&arg.v)) {
            if (auto e = collect_cell(c->row, c->col)) return *e;
        } else if (const auto* r = std::get_if<RangeExpr>(&arg.v)) {
            // Checked before any cell is read, so a range reaching past the table is #REF as a
            // whole and is not cut down to fit.
            if (r->row1 >= rows || r->col1 >= cols) return FormulaError::Ref;
            if (r->cells() > kMaxRangeCells) return FormulaError::Limit;
            for (std::uint32_t row = r->row0; row <= r->row1; ++row)
                for (std::uint32_t col = r->col0; col <= r->col1; ++col)
                    if (auto e = collect_cell(row, col)) return *e;
        } else {
            const FormulaResult v = eval(arg);
            if (error_of(v)) return v;
            numbers.push_back(std::get<double>(v));
        }
    }
    double out = 0.0;
    switch (function) {
    case Function::Sum:
        for (const double x : numbers) out += x;
        break;
    case Function::Average:
        // No numbers would mean dividing by zero. Blanks do not enter the divisor either: 4, blank
        // and 8 average to 12 / 2 = 6.
        if (numbers.empty()) return FormulaError::DivZero;
        for (const double x : numbers) out += x;
        out /= static_cast<double>(numbers.size());
        break;
    case Function::Count:
        out = static_cast<double>(numbers.size());
        break;
    case Function::Min:
        // With no numbers the answer stays 0; min_element would return the end iterator, which
        // must not be dereferenced.
        if (!numbers.empty()) out = *std::min_element(numbers.begin(), numbers.end());
        break;
    case Function::Max:
        if (!numbers.empty()) out = *std::max_element(numbers.begin(), numbers.end());
        break;
    case Function::Abs:
    case Function::Round:
        break; // evaluated by eval, never aggregated
    }
    return finite(out);
}

} // namespace zendral_engine::formula
