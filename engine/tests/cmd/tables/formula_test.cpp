// The cell formula language: names, tokens, the grammar and its limits,
// evaluation over a small grid, cell texts read as numbers and the rewriting
// of references for inserted and deleted rows and columns.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "zendral_engine/cmd/tables/formula.hpp"

namespace {

namespace formula = zendral_engine::formula;
using formula::Change;
using formula::FormulaError;
using formula::FormulaResult;
using zendral_model::Table;

// A rows × cols grid with the named cells' texts set.
Table formula_grid(std::size_t rows, std::size_t cols,
                   const std::vector<std::pair<std::string, std::string>>& texts = {}) {
    Table t;
    // The size lists, not `cells`, set the bounds that references are checked against, so they
    // must agree with the grid: on 3 × 3, Z1 is a #REF.
    t.rowHeights.assign(rows, 1.0);
    t.colWidths.assign(cols, 1.0);
    t.cells.assign(rows, std::vector<zendral_model::TableCell>(cols));
    for (const auto& [name, text] : texts) {
        const auto rc = formula::parse_cell_name(name);
        EXPECT_TRUE(rc) << name;
        // A failed EXPECT does not stop the function, and ASSERT cannot be used in one that
        // returns a value, so the empty optional has to be guarded here. A valid name outside the
        // grid makes `at` throw.
        if (rc) t.cells.at(rc->first).at(rc->second).text = text;
    }
    return t;
}

// Parse errors and evaluation errors come back in the same result type, so one table of cases can
// expect either. The values start without any results, which suits grids that hold only texts; a
// formula cell would read as #CYCLE.
FormulaResult formula_evaluate(const Table& t, const std::string& text) {
    auto e = formula::parse(text);
    if (!e) return e.error();
    return formula::Values(t).eval(*e);
}

// Turns both kinds of result into text, for one comparison and readable failures. std::to_string
// writes six decimals, so 3.14 becomes "3.140000" and differences far below a millionth do not
// count.
std::string formula_shown(const FormulaResult& r) {
    if (const auto* e = std::get_if<FormulaError>(&r)) return formula::error_text(*e);
    return std::to_string(std::get<double>(r));
}

TEST(FormulaNames, ColumnLettersCellNamesAndTheirLimits) {
    // Indexes are zero-based and the letters have no zero digit: Z is 25, AA follows as 26, and
    // ZZZ is 26 + 676 + 17576 - 1 = 18277. Three letters are the most that can be read.
    const std::pair<const char*, std::optional<std::uint32_t>> cols[] = {
        {"A", 0},
        {"z", 25},
        {"AA", 26},
        {"AZ", 51},
        {"ZZ", 701},
        {"AAA", 702},
        {"ZZZ", 18277},
        {"", std::nullopt},
        {"ABCD", std::nullopt},
        {"A1", std::nullopt},
    };
    for (const auto& [text, want] : cols) EXPECT_EQ(formula::col_index(text), want) << text;

    using RC = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
    // Pairs are row first, then column, both zero-based: $B$3 is {2, 1}. Dollar signs, case, outer
    // blanks and leading zeros make no difference, while row 0 and rows of more than seven digits
    // are refused.
    const std::pair<const char*, RC> names[] = {
        {"A1", RC({0, 0})},          {"$B$3", RC({2, 1})},
        {"B$3", RC({2, 1})},         {"b3", RC({2, 1})},
        {" $c$12 ", RC({11, 2})},    {"A01", RC({0, 0})},
        {"AA10", RC({9, 26})},       {"A9999999", RC({9999998, 0})},
        {"A12345678", std::nullopt}, {"A0", std::nullopt},
        {"ABCD1", std::nullopt},     {"A1B", std::nullopt},
        {"1A", std::nullopt},        {"A", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, want] : names) EXPECT_EQ(formula::parse_cell_name(text), want) << text;

    // Takes row, then column, the order parse_cell_name returns.
    EXPECT_EQ(formula::cell_name(0, 0), "A1");
    EXPECT_EQ(formula::cell_name(9, 26), "AA10");
    EXPECT_EQ(formula::cell_name(0, 702), "AAA1");
    EXPECT_EQ(formula::cell_name(4, 18277), "ZZZ5");
    EXPECT_EQ(formula::cell_name(0, 18278), "AAAA1"); // no upper bound when writing
}

TEST(FormulaTokens, KindsSpansAndWhatFailsToTokenize) {
    const auto t = formula::tokens("Sum($a$1 : b2) ^ 1.5e3 #ref");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->size(), 9u);
    using K = formula::Token::Kind;
    EXPECT_EQ((*t)[0].kind, K::Name);
    // Spans are half-open offsets into the text: "Sum" is 0 to 3, and "$a$1" is 4 to 8 with its
    // dollar signs included. Rewriting references in place depends on such exact spans.
    EXPECT_EQ((*t)[0].end, 3u);
    EXPECT_EQ((*t)[2].kind, K::Cell);
    EXPECT_EQ((*t)[2].start, 4u);
    EXPECT_EQ((*t)[2].end, 8u);
    EXPECT_EQ((*t)[4].kind, K::Cell);
    EXPECT_EQ((*t)[4].row, 1u);
    EXPECT_EQ((*t)[4].col, 1u);
    EXPECT_EQ((*t)[7].kind, K::Number);
    EXPECT_EQ((*t)[7].number, 1500.0);
    EXPECT_EQ((*t)[8].kind, K::BadRef);
    EXPECT_EQ((*t)[8].end - (*t)[8].start, 4u);

    // "1e" is a number and the name "e"; "2e+" stops before the "e" too.
    const auto e = formula::tokens("1e");
    ASSERT_TRUE(e);
    ASSERT_EQ(e->size(), 2u);
    // Tokenizing succeeds here; it is the parser that refuses a number followed by a name, so
    // "=1e" is a Syntax error in the evaluation cases.
    EXPECT_EQ((*e)[1].kind, K::Name);

    // The leading "=" is not part of the token language, so "=1" fails. "#REF" is a token but
    // "#REF!" is not, and "1e400" fails because it does not fit a double.
    for (const char* bad : {"1.2.3", ".", "#REF!", "A1B", "x_1", "a\nb", "1&2", "5%", "=1",
                            "\xc3\xa9", "$", "#re", "1e400"})
        EXPECT_FALSE(formula::tokens(bad)) << bad;
}

// One formula, the texts it reads and the number or error it must give. Empty texts leave the
// whole grid blank.
struct FormulaEvalCase {
    const char* formula;
    std::vector<std::pair<std::string, std::string>> texts; // on a 3 × 3 grid
    FormulaResult want;
};

// The cases fix the precedence: a sign binds tighter than "^", so -2^2 is (-2)^2 = 4, and "^"
// groups to the right, so 2^3^2 is 2^9 = 512. Halves round away from zero, giving -3 for -2.5.
TEST(FormulaEval, ExpressionsOverAThreeByThreeGrid) {
    // A blank cell counts as 0 in arithmetic but is skipped by functions over a range, and so is
    // text: avg of 2, "x" and 4 is 6 / 2 = 3. Read singly in arithmetic, "x" is a Value error.
    // Corners may come in any order, so B3:A2 covers A2:B3 and leaves out the 100 in C3.
    const FormulaEvalCase cases[] = {
        {"=1+2*3", {}, 7.0},
        {"=(1+2)*3", {}, 9.0},
        {"=2^3^2", {}, 512.0},
        {"=-2^2", {}, 4.0},
        {"=2^-1", {}, 0.5},
        {"=--3", {}, 3.0},
        {"=10/4", {}, 2.5},
        {"=10-4-3", {}, 3.0},
        {"=2*3/4", {}, 1.5},
        {"  =1", {}, 1.0},
        {"1+1", {}, 2.0}, // the "=" is optional when reading
        {"= sum (A1:A3)", {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}}, 6.0},
        {"=SUM(A1:A3", {}, FormulaError::Syntax},
        {"=SUM()", {}, FormulaError::Syntax},
        {"=abs(1,2)", {}, FormulaError::Syntax},
        {"=abs(-2.5)", {}, 2.5},
        {"=round(3.14159, 2)", {}, 3.14},
        {"=round(1234, -2)", {}, 1200.0},
        {"=round(2.5)", {}, 3.0},
        {"=round(-2.5)", {}, -3.0},
        {"=round(1.25; 1.5)", {}, 1.25}, // 1.5 digits round to 2
        {"=round(1,2,3)", {}, FormulaError::Syntax},
        {"=A1:A3", {{"A1", "1"}, {"A2", "2"}, {"A3", "4"}}, 7.0},
        {"=sum(B3:A2)", {{"A2", "1"}, {"B3", "2"}, {"C3", "100"}}, 3.0},
        {"=1/0", {}, FormulaError::DivZero},
        {"=1/(2-2)", {}, FormulaError::DivZero},
        {"=avg(A1)", {}, FormulaError::DivZero},
        {"=average(A1:A3)", {{"A1", "2"}, {"A2", "x"}, {"A3", "4"}}, 3.0},
        {"=count(A1:A3)", {{"A1", "x"}, {"A3", "5"}}, 1.0},
        {"=count(A1:A3, 7, B1)", {{"A1", "1"}}, 2.0},
        {"=sum(A1:A3)", {{"A1", "x"}, {"A2", "y"}}, 0.0},
        {"=min(A1:A3)", {{"A1", "3"}, {"A2", "-2"}, {"A3", "7"}}, -2.0},
        {"=max(A1:A3, 9)", {{"A1", "3"}}, 9.0},
        {"=max(A1:A3)", {}, 0.0},
        {"=A1+1", {{"A1", "x"}}, FormulaError::Value},
        {"=A1+1", {}, 1.0},
        {"=A1+1", {{"A1", "   "}}, 1.0},
        {"=A1*2", {{"A1", "50%"}}, 1.0},
        {"=A1", {{"A1", "1,000"}}, 1000.0},
        {"=Z1", {}, FormulaError::Ref},
        {"=sum(A1:Z1)", {}, FormulaError::Ref},
        {"=#ref+1", {}, FormulaError::Ref},
        {"=A1:#REF", {}, FormulaError::Ref},
        {"=A1:", {}, FormulaError::Syntax},
        {"=A1:3", {}, FormulaError::Syntax},
        {"=A1B", {}, FormulaError::Syntax},
        {"=x_1", {}, FormulaError::Syntax},
        {"=A0", {}, FormulaError::Syntax},
        {"=1e", {}, FormulaError::Syntax},
        {"=", {}, FormulaError::Syntax},
        {"=1+", {}, FormulaError::Syntax},
        {"=1 2", {}, FormulaError::Syntax},
        {"=*2", {}, FormulaError::Syntax},
        {"=foo(1)", {}, FormulaError::Syntax},
        {"=sum 1", {}, FormulaError::Syntax},
        {"=sum(1 2)", {}, FormulaError::Syntax},
        {"=(-8)^(1/3)", {}, FormulaError::Value},
        {"=10^400", {}, FormulaError::Value},
        {"=10^300*10^300/10^300", {}, FormulaError::Value}, // final value not finite
        {"=0^-1", {}, FormulaError::Value},
        {"=1/0+A1", {{"A1", "x"}}, FormulaError::DivZero}, // the first error wins
        {"=A1+1/0", {{"A1", "x"}}, FormulaError::Value},
    };
    for (const auto& c : cases) {
        // A new grid for each case, so no text carries over from the one before.
        const Table t = formula_grid(3, 3, c.texts);
        EXPECT_EQ(formula_shown(formula_evaluate(t, c.formula)), formula_shown(c.want))
            << c.formula;
    }
}

TEST(FormulaEval, CellsReadFormulaResultsNotTheirTexts) {
    // The text 99 plays a stale result: no check below may see it once the cell has a formula.
    Table t = formula_grid(2, 2, {{"A1", "99"}});
    t.cells[0][0].formula = "=5";
    formula::Values v(t);
    // A formula cell without a result yet is part of a cycle.
    EXPECT_EQ(formula_shown(v.cell(0, 0)), "#CYCLE");
    // Results are handed in from outside, so whoever evaluates must store a cell's result before
    // evaluating the formulas that read it.
    v.set_result(0, 0, 5.0);
    EXPECT_EQ(formula_shown(v.cell(0, 0)), formula_shown(5.0));
    // Replaces the 5. An error is stored like any other result and passes through the sum,
    // although blank cells in the same range are skipped.
    v.set_result(0, 0, FormulaError::DivZero);
    auto e = formula::parse("=sum(A1:B2)");
    ASSERT_TRUE(e);
    EXPECT_EQ(formula_shown(v.eval(*e)), "#DIV/0");
    // A cell past its row's end is blank; past the column widths it is a Ref.
    t.cells[1].resize(1);
    // NaN is how a blank cell is told apart from a cell holding 0. Row 1 is now one cell long, yet
    // column 1 still lies within the two column widths.
    EXPECT_TRUE(std::isnan(std::get<double>(formula::Values(t).cell(1, 1))));
    EXPECT_EQ(formula_shown(formula::Values(t).cell(0, 2)), "#REF");
}

TEST(FormulaEval, ResultsOfAGridTooLargeForTheFlatIndex) {
    // Five million column widths over three short rows: the results go to
    // the hash map, with the same answers.
    Table t = formula_grid(3, 2);
    // Only the width list grows, to 3 × 5,000,000 = 15 million positions, while the rows keep two
    // cells each.
    t.colWidths.assign(5'000'000, 1.0);
    t.cells[0][1].formula = "=1";
    formula::Values v(t);
    EXPECT_EQ(formula_shown(v.cell(0, 1)), "#CYCLE");
    v.set_result(0, 1, 3.0);
    // The last position inside the bounds, where no cell is stored. The result must still be kept
    // apart from the one at (0, 1).
    v.set_result(2, 4'999'999, 4.0);
    EXPECT_EQ(formula_shown(v.cell(0, 1)), formula_shown(3.0));
    ASSERT_NE(v.result(2, 4'999'999), nullptr);
    EXPECT_EQ(formula_shown(*v.result(2, 4'999'999)), formula_shown(4.0));
    // Null means that no result was stored, which differs from a stored error.
    EXPECT_EQ(v.result(1, 1), nullptr);
    // Row 3 and column 5,000,000 are each one past the end, so the bounds hold for the hash map as
    // well.
    EXPECT_EQ(formula_shown(v.cell(3, 0)), "#REF");
    EXPECT_EQ(formula_shown(v.cell(0, 5'000'000)), "#REF");
}

TEST(FormulaLimits, LengthNestingSignsAndArguments) {
    // Only parses, so an empty optional means the text is accepted, not that it evaluates to a
    // number.
    const auto error_of = [](const std::string& text) -> std::optional<FormulaError> {
        auto e = formula::parse(text);
        if (e) return std::nullopt;
        return e.error();
    };
    const auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // 1024 characters after the "=" read; 1025 do not.
    const std::string body1024 = "11" + repeat("+1", 511);
    // "11" and 511 times "+1" make 2 + 1022 characters. One more "1" turns the last term into 11,
    // which is still good grammar, so only the length can cause the Limit.
    ASSERT_EQ(body1024.size(), 1024u);
    EXPECT_EQ(error_of("=" + body1024), std::nullopt);
    EXPECT_EQ(error_of("=" + body1024 + "1"), FormulaError::Limit);
    // Characters, not bytes: 600 two-byte letters are no formula, but not too long.
    std::string accents;
    for (int k = 0; k < 600; ++k) accents += "\xc3\xa9";
    // 600 letters take 1200 bytes, so a limit counted in bytes would give Limit here instead of
    // Syntax.
    EXPECT_EQ(error_of("=" + accents), FormulaError::Syntax);
    EXPECT_EQ(error_of("=" + accents + accents), FormulaError::Limit);

    // Plain parentheses may nest 31 deep. A call uses the allowance up twice as fast, so 15 nested
    // abs calls pass and 16 do not.
    EXPECT_EQ(error_of("=" + repeat("(", 31) + "1" + repeat(")", 31)), std::nullopt);
    EXPECT_EQ(error_of("=" + repeat("(", 32) + "1" + repeat(")", 32)), FormulaError::Limit);
    EXPECT_EQ(error_of("=" + repeat("abs(", 15) + "1" + repeat(")", 15)), std::nullopt);
    EXPECT_EQ(error_of("=" + repeat("abs(", 16) + "1" + repeat(")", 16)), FormulaError::Limit);
    // Signs in a row have a limit of their own, 32, although they need no closing character.
    EXPECT_EQ(error_of("=" + repeat("-", 32) + "1"), std::nullopt);
    EXPECT_EQ(error_of("=" + repeat("-", 33) + "1"), FormulaError::Limit);
    // The first 1 plus 255 more make 256 arguments, the most allowed.
    EXPECT_EQ(error_of("=sum(1" + repeat(",1", 255) + ")"), std::nullopt);
    EXPECT_EQ(error_of("=sum(1" + repeat(",1", 256) + ")"), FormulaError::Limit);

    // A body far beyond the limit is refused before it is read.
    EXPECT_EQ(error_of("=" + repeat("(", 200000)), FormulaError::Limit);
    const Table t = formula_grid(1, 1);
    EXPECT_EQ(formula_shown(formula_evaluate(t, "=" + repeat("(", 31) + "2" + repeat(")", 31))),
              formula_shown(2.0));
    // Accepted depth must also evaluate correctly: 32 minus signs cancel out to 2, and 31 leave
    // -2.
    EXPECT_EQ(formula_shown(formula_evaluate(t, "=" + repeat("-", 32) + "2")), formula_shown(2.0));
    EXPECT_EQ(formula_shown(formula_evaluate(t, "=" + repeat("-", 31) + "2")), formula_shown(-2.0));
}

TEST(FormulaRefs, RectanglesInTreeOrderAndTheRangeCap) {
    // Each Rect is first row, first column, last row, last column, zero-based, so B2:C3 is {1, 1,
    // 2, 2}. Single cells, and ranges of one cell such as E5:E5, give a rectangle with equal
    // corners. Signs and operators add nothing.
    auto e = formula::parse("=A1+sum(B2:C3, -D4^E5:E5)");
    ASSERT_TRUE(e);
    std::vector<formula::Rect> out;
    EXPECT_TRUE(formula::refs(*e, out));
    EXPECT_EQ(out,
              (std::vector<formula::Rect>{{0, 0, 0, 0}, {1, 1, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}}));

    // 100,000 cells are a range; one more row is too many, and the walk stops.
    auto ok = formula::parse("=sum(A1:CV1000)");
    ASSERT_TRUE(ok);
    // Emptied before each walk so that only its own rectangles are counted.
    out.clear();
    EXPECT_TRUE(formula::refs(*ok, out));
    auto big = formula::parse("=sum(A1:CV1001)+B1");
    ASSERT_TRUE(big);
    out.clear();
    EXPECT_FALSE(formula::refs(*big, out));
    // Columns A to CV are 100, so 1001 rows make 100,100 cells. The single entry shows that B1,
    // which comes after the range, was never reached.
    EXPECT_EQ(out.size(), 1u);
    // The largest range the names allow does not overflow its count.
    auto huge = formula::parse("=A1:ZZZ9999999");
    ASSERT_TRUE(huge);
    out.clear();
    // 18,278 columns by 9,999,999 rows is about 183 billion cells, more than 32 bits hold. A count
    // that wrapped could fall under the cap and let the range through.
    EXPECT_FALSE(formula::refs(*huge, out));
    // On a 2 × 2 grid the range is outside the bounds as well as over the cap, and the result is
    // #REF, not #LIMIT.
    EXPECT_EQ(formula_shown(formula_evaluate(formula_grid(2, 2), "=sum(A1:CV1001)")), "#REF");
}

TEST(FormulaNumbers, CellTextsReadAsNumbers) {
    // Group commas, inner blanks and a trailing percent sign are accepted: "12 %" is 12 / 100.
    // Spellings that C's number parsing would take, such as "inf", "nan" and "0x10", stay text.
    // The last two cases set the length limit at 64 characters.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"1,234.5", 1234.5},
        {"12 %", 0.12},
        {"50%", 0.5},
        {"-3e2", -300.0},
        {"1 000", 1000.0},
        {" +7 ", 7.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"x", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e400", std::nullopt},
        {"+-1", std::nullopt},
        {"%", std::nullopt},
        {"0x10", std::nullopt},
        {"1.2.3", std::nullopt},
        {std::string(64, '1'), 1.1111111111111111e63},
        {std::string(65, '1'), std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        const auto got = formula::number_of(text);
        // Fatal on purpose: the values are dereferenced below, so both must be present or both
        // absent.
        ASSERT_EQ(got.has_value(), want.has_value()) << text;
        if (want) {
            // Allows a few units in the last place, since a scaled value such as 12 / 100 need not
            // match the literal bit for bit.
            EXPECT_DOUBLE_EQ(*got, *want) << text;
        }
    }
}

TEST(FormulaShift, ReferencesFollowInsertedAndDeletedRowsAndColumns) {
    // `index` is the zero-based row or column that is deleted, or the position the new one takes.
    struct Case {
        const char* text;
        Change change;
        std::uint32_t index;
        const char* want;
    };
    // Deleting either end row of a range shrinks it: without row 5 (index 4), A2:A5 becomes A2:A4.
    // Inserting at index 1 moves the whole range, at index 2 only its end. A moved reference is
    // written in capitals without dollar signs, while one that stays put keeps its spelling, as
    // $B$2 does for a column inserted at 5. A deleted single cell becomes #REF.
    const Case cases[] = {
        {"=SUM(A2:A5)", Change::RowDeleted, 4, "=SUM(A2:A4)"},
        {"=SUM(A2:A5)", Change::RowDeleted, 1, "=SUM(A2:A4)"},
        {"=SUM(A2:A5)", Change::RowDeleted, 0, "=SUM(A1:A4)"},
        {"=SUM(A2:A5)", Change::RowDeleted, 7, "=SUM(A2:A5)"},
        {"=SUM(A2:A5)", Change::RowInserted, 1, "=SUM(A3:A6)"},
        {"=SUM(A2:A5)", Change::RowInserted, 2, "=SUM(A2:A6)"},
        {"=A3*2", Change::RowDeleted, 2, "=#REF*2"},
        {"=A1:A1", Change::RowDeleted, 0, "=A1:#REF"},
        {"=$B$2", Change::ColInserted, 0, "=C2"},
        {"=$B$2", Change::ColInserted, 5, "=$B$2"},
        {"=$B$2 + b3", Change::ColDeleted, 0, "=A2 + A3"},
        {"=$B$2 + b3", Change::ColDeleted, 1, "=#REF + #REF"},
        {"=sum( $a$1 ; Z9 )", Change::RowInserted, 0, "=sum( A2 ; Z10 )"},
        {"  =A1  ", Change::RowInserted, 0, "=A2"},
        {"A1+B1", Change::ColInserted, 1, "A1+C1"},
        {"=AZ1", Change::ColInserted, 0, "=BA1"},
        {"=A1!", Change::RowInserted, 0, "=A1!"}, // does not tokenize: unchanged
        {"=#REF+A2", Change::RowDeleted, 0, "=#REF+A1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formula::shift_refs(c.text, c.change, c.index), c.want)
            << c.text << " change " << static_cast<int>(c.change) << " at " << c.index;

    // A text far longer than any formula is rewritten all the same.
    std::string many = "=A1";
    std::string moved = "=A2";
    // Builds 300,003 characters, which parse would refuse with Limit, so the rewriting cannot
    // depend on the text being an acceptable formula.
    for (int k = 0; k < 100'000; ++k) {
        many += "+A1";
        moved += "+A2";
    }
    EXPECT_EQ(formula::shift_refs(many, Change::RowInserted, 0), moved);
}

} // namespace
