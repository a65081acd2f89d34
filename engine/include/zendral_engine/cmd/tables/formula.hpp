// The cell formula language of tables and their recalculation.
//
// A formula is text that begins with "=", stored in a cell's `formula`; the
// cell's `text` shows its computed result, written by recalc.
//
//   formula::parse("=Sum(A2:A5)*2");          // a Chain over a Call and a Number
//   formula::cell_name(9, 26);                 // "AA10"
//   formula::parse_cell_name("$c$12");         // (11, 2)
//   formula::shift_refs("=SUM(A2:A5)", formula::Change::RowDeleted, 4);  // "=SUM(A2:A4)"
//   formula::recalc(table, style);             // every formula cell's text, true when one changed
//
// Everything here is a pure function of the formula text and the table; no
// failure throws: a formula that cannot be computed gives a FormulaError,
// which its cell shows. The limits below bound the parser's and evaluator's
// recursion and the work of one formula and of one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_model/entity/table.hpp"
#include "zendral_model/table_style.hpp"

namespace zendral_engine::formula {

inline constexpr std::size_t kMaxBodyChars = 1024;       // after the leading "="
inline constexpr std::size_t kMaxDepth = 32;             // open nesting levels
inline constexpr std::size_t kMaxSigns = 32;             // signs in a row before an operand
inline constexpr std::size_t kMaxArgs = 256;             // arguments of one call
inline constexpr std::uint64_t kMaxRangeCells = 100'000; // cells of one range
inline constexpr std::size_t kMaxFormulaCells = 20'000;  // formula cells of one table
inline constexpr std::uint64_t kMaxVisits = 4'000'000;   // referenced cells of one run

enum class FormulaError : std::uint8_t {
    Syntax = 0,
    Ref = 1,
    Cycle = 2,
    DivZero = 3,
    Value = 4,
    Limit = 5
};

// "#SYNTAX", "#REF", "#CYCLE", "#DIV/0", "#VALUE", "#LIMIT".
const char* error_text(FormulaError error);

// The result of a formula: a number or an error.
using FormulaResult = std::variant<double, FormulaError>;

enum class Function : std::uint8_t { Sum, Average, Count, Min, Max, Abs, Round };

// --- Cell names ---

// Column letters (1 to 3, either case) to a zero-based column: "A" 0, "AA" 26,
// "ZZZ" 18277.
std::optional<std::uint32_t> col_index(std::string_view letters);
// (row, col) of a name such as "B3", "$b$3" or " aa10 "; "$" anywhere is
// ignored; 1 to 7 row digits with a value of at least 1.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_cell_name(std::string_view text);
// Upper-case letters and the one-based row: (9, 26) is "AA10".
std::string cell_name(std::uint64_t row, std::uint64_t col);

// --- Tokens ---

struct Token {
    enum class Kind : std::uint8_t { Number, Cell, Name, BadRef, Op };
    Kind kind = Kind::Op;
    double number = 0.0;   // Number
    std::uint32_t row = 0; // Cell
    std::uint32_t col = 0; // Cell
    char op = 0;           // Op: one of ( ) * + , - / : ; ^
    std::size_t start = 0; // byte offsets in the body, end exclusive
    std::size_t end = 0;
};

// The tokens of a formula body (the text after its "="); none when a
// character or word cannot start a token.
std::optional<std::vector<Token>> tokens(std::string_view body);

// --- Expressions ---

struct Expr;

struct NumberExpr {
    double value = 0.0;
};
struct CellExpr {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
};
// First corner ≤ last corner in each coordinate.
struct RangeExpr {
    std::uint32_t row0 = 0;
    std::uint32_t col0 = 0;
    std::uint32_t row1 = 0;
    std::uint32_t col1 = 0;
    // Number of cells; never overflows.
    std::uint64_t cells() const;
};
// A reference invalidated by a deleted row or column.
struct BadRefExpr {};
struct NegateExpr {
    std::unique_ptr<Expr> operand;
};
struct ChainStep;
// One precedence level: + and -, or * and /.
struct ChainExpr {
    std::unique_ptr<Expr> first;
    // A vector of a type completed later is allowed; a std::pair of one is
    // not (its members are instantiated at once), hence ChainStep.
    std::vector<ChainStep> rest;
};
// Two or more operands joined by ^, evaluated from the right.
struct PowerExpr {
    std::vector<Expr> operands;
};
struct CallExpr {
    Function function = Function::Sum;
    std::vector<Expr> args;
};

struct Expr {
    std::variant<NumberExpr, CellExpr, RangeExpr, BadRefExpr, NegateExpr, ChainExpr, PowerExpr,
                 CallExpr>
        v;
};

// The operator before an operand of a chain and that operand.
struct ChainStep {
    char op = 0;
    Expr operand;
};

// The whole reading of a stored formula: trimmed, one leading "=" dropped.
// Syntax, or Limit for a body over 1024 characters, nesting over 32 levels,
// over 32 signs in a row or a 257th argument.
zendral_base::Result<Expr, FormulaError> parse(std::string_view text);

// A rectangle of cells, both corners included.
struct Rect {
    std::uint32_t row0 = 0;
    std::uint32_t col0 = 0;
    std::uint32_t row1 = 0;
    std::uint32_t col1 = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Appends every referenced rectangle in tree order (a cell as its own
// rectangle); false as soon as a range covers more than 100,000 cells.
bool refs(const Expr& expr, std::vector<Rect>& out);

// --- Evaluation ---

// A cell text read as a number: trimmed, at most 64 bytes, an optional
// trailing "%" (times 0.01), spaces and commas removed, an optional sign and
// exponent. "1,234.5" 1234.5, "12 %" 0.12; none for text and non-finite values.
std::optional<double> number_of(std::string_view text);

// A map from the cells of a rows × cols grid to numbers: a flat array while
// the grid has at most kMaxFlatCells cells (every table an edit leaves), a
// hash map beyond. The array is made on the first `set`.
class CellSlots {
  public:
    static constexpr std::size_t kMaxFlatCells = 1'000'000;

    CellSlots(std::size_t rows, std::size_t cols);
    void set(std::uint32_t row, std::uint32_t col, std::uint32_t value);
    std::optional<std::uint32_t> get(std::uint32_t row, std::uint32_t col) const;

  private:
    std::size_t rows_ = 0;
    std::size_t cols_ = 0;
    std::vector<std::uint32_t> flat_; // value + 1; 0 for none
    std::unordered_map<std::uint64_t, std::uint32_t> sparse_;
};

// The evaluation context of one table's recalculation.
struct Values {
    const zendral_model::Table& table;
    std::size_t rows = 0; // min(row heights, cell rows)
    std::size_t cols = 0; // column widths

    explicit Values(const zendral_model::Table& t);

    // The results of the formula cells evaluated so far.
    void set_result(std::uint32_t row, std::uint32_t col, FormulaResult result);
    const FormulaResult* result(std::uint32_t row, std::uint32_t col) const;

    FormulaResult eval(const Expr& expr) const;
    // A number, NaN for a blank or text cell (or one past its row's end), or
    // an error: Ref outside rows × cols, a formula cell by its result, Cycle
    // for a formula cell without one yet.
    FormulaResult cell(std::uint32_t row, std::uint32_t col) const;
    // Sum, Average, Count, Min and Max over their arguments; blank and text
    // cells of cell and range arguments are skipped.
    FormulaResult aggregate(Function function, const std::vector<Expr>& args) const;

  private:
    CellSlots slots_;
    std::vector<FormulaResult> results_;
};

// --- Rewriting references ---

// The structural change a formula follows.
enum class Change : std::uint8_t {
    RowInserted = 0,
    RowDeleted = 1,
    ColInserted = 2,
    ColDeleted = 3
};

// The formula rewritten for a row or column inserted or deleted at `index`:
// moved references written anew, a deleted single reference as "#REF", every
// other character kept. A text that does not tokenize comes back unchanged.
std::string shift_refs(std::string_view text, Change change, std::uint32_t index);

// --- Recalculation ---

// The effective cell style name of a cell: its own style, else its row's,
// else "Title", "Header" or "Data" by position.
std::string effective_style_name(const zendral_model::Table& table, std::size_t row,
                                 std::size_t col);

// Evaluates every formula cell of the table in dependency order and writes
// its result, formatted by the cell's effective cell style of `style`, into
// its text. Cells on or behind a reference cycle show "#CYCLE". True when a
// cell text changed; cells without a formula are never written.
bool recalc(zendral_model::Table& table, const zendral_model::TableStyle& style);

} // namespace zendral_engine::formula
