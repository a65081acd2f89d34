/*
 * Pins down how Lisp values behave: how they are built, read, printed, compared, counted and
 * freed. Most tests build a Value directly or read it from text with read_ok, then check it
 * through its printed form or with eq, atom_equal or equal_depth, which are progressively looser
 * or deeper comparisons. The last tests work on the running totals behind the values, the count of
 * live cells and the bytes of text charged. Those totals and their limits outlive a single test,
 * so counts are taken relative to a starting figure and a test that sets a limit holds a
 * LimitsGuard.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "zendral_engine/lisp/print.hpp"
#include "zendral_engine/lisp/read.hpp"
#include "zendral_engine/lisp/value.hpp"
#include "lisp_test_util.hpp"

namespace {

using namespace zendral_engine::lisp;

using lisp_test::read_ok;

// Expectations compare printed text, so a test that uses this depends on the printer as well as on
// the value it looks at.
std::string show(const Value& v) {
    return to_text(v, true);
}

// Makes one integer per number and one cell per integer, which the cell counts below rely on:
// ints({1, 2, 3}) adds three cells.
Value ints(std::initializer_list<int> values) {
    std::vector<Value> out;
    for (int n : values) out.push_back(Value::integer(n));
    return Value::list(std::move(out));
}

// A list nested `levels` deep in the car direction: L1 = (1), L2 = (L1), ...
Value nested(std::size_t levels) {
    // The innermost list is already level one, so the loop starts at 1 and wraps levels - 1 times:
    // nested(3) wraps (1) twice and gives (((1))).
    Value v = ints({1});
    for (std::size_t i = 1; i < levels; ++i) v = Value::list({v});
    return v;
}

// Restores the calling thread's limits whatever a test sets.
struct LimitsGuard {
    // The current limits are captured when the guard is constructed, so it has to be declared
    // before the test sets its own.
    std::uint64_t cells = cell_limit();
    TextBudget text = string_bytes();
    ~LimitsGuard() {
        // A destructor also runs when a failed ASSERT returns from the test early, so a tiny limit
        // cannot leak into the tests that follow.
        set_cell_limit(cells);
        set_string_bytes(text);
    }
};

TEST(LispValue, SymbolsUpperCaseAsciiOnly) {
    EXPECT_EQ(Sym::make("abc").name(), "ABC");
    // The bytes C3 A9 are the UTF-8 form of a small e with an acute accent. They have to come
    // through unchanged while the ASCII x before them is raised.
    EXPECT_EQ(Sym::make("x-\xC3\xA9").name(), "X-\xC3\xA9");
    EXPECT_EQ(Sym::make("Foo"), Sym::make("FOO"));
    EXPECT_TRUE(eq(Value::sym("Foo"), Value::sym("FOO")));
    // Equal text is not enough for eq: a symbol and a string are different kinds.
    EXPECT_FALSE(eq(Value::sym("FOO"), Value::str("FOO")));
    // Symbols that compare equal must hash alike, or a hashed container would miss CAR when asked
    // for car.
    EXPECT_EQ(std::hash<Sym>{}(Sym::make("car")), std::hash<Sym>{}(Sym::make("CAR")));
}

TEST(LispValue, KindNumbersFollowTheVariant) {
    // The Subr value below is given the address of this row, so the row is declared first and
    // outlives the table.
    const Builtin row{0, 0, "CAR"};
    // The order of the rows is part of the check. Nil has to be number 0, Int 1 and so on up to
    // Usubr at 10, so a new kind needs its row at the position of its number.
    const std::vector<std::pair<Value, Kind>> cases = {
        {Value(), Kind::Nil},
        {Value::integer(1), Kind::Int},
        {Value::real(1.0), Kind::Real},
        {Value::str("a"), Kind::Str},
        {Value::sym("a"), Kind::Sym},
        {ints({1}), Kind::List},
        {Value(Ename{{7}}), Kind::Ename},
        {Value(Pickset{std::make_shared<PicksetHandles>(), 1}), Kind::Pickset},
        {Value(File{1}), Kind::File},
        {Value(Subr{&row}), Kind::Subr},
        {Value(Usubr{std::make_shared<Func>()}), Kind::Usubr},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].first.kind(), cases[i].second);
        EXPECT_EQ(static_cast<std::size_t>(cases[i].second), i);
    }
}

TEST(LispValue, ListBuildingAndAccess) {
    EXPECT_TRUE(Value::list({}).is_nil());
    // With no items in front there is nothing to hang the tail on, so the result is the bare tail
    // and not a list.
    EXPECT_EQ(show(Value::list_with_tail({}, Value::integer(3))), "3");
    EXPECT_EQ(show(Value::list_with_tail({Value::integer(1), Value::integer(2)}, Value::integer(3))),
              "(1 2 . 3)");
    EXPECT_EQ(show(Value::point({1.0, 2.5, 3.0})), "(1.0 2.5 3.0)");
    // Taking car or cdr of something that is no list gives nil at this level instead of an error.
    for (const Value& atom : {Value(), Value::integer(5), Value::str("s")}) {
        EXPECT_TRUE(atom.car().is_nil());
        EXPECT_TRUE(atom.cdr().is_nil());
        EXPECT_TRUE(atom.to_vec().empty());
    }
    const Value l = ints({1, 2, 3});
    EXPECT_EQ(show(l.car()), "1");
    EXPECT_EQ(show(l.cdr()), "(2 3)");
    // car and cdr share cells rather than copying them.
    EXPECT_TRUE(eq(l.cdr(), l.cdr()));
}

TEST(LispValue, IterationStopsAtTheDottedTail) {
    const Value dotted = read_ok("(1 2 . 3)");
    // next() returns an empty optional at the end. After 1 and 2 the rest is the integer 3, which
    // is no cell, so the walk ends there, and asking once more keeps giving nothing.
    ListIter it = dotted.iter();
    EXPECT_EQ(show(*it.next()), "1");
    EXPECT_EQ(show(*it.next()), "2");
    EXPECT_FALSE(it.next().has_value());
    EXPECT_FALSE(it.next().has_value());
    // The dotted 3 is dropped without a sign, so code that must tell (1 2 . 3) from (1 2) has to
    // ask is_list as well.
    EXPECT_EQ(dotted.to_vec().size(), 2u);
    EXPECT_FALSE(dotted.is_list());
    EXPECT_TRUE(Value().is_list());
    // Only the list's own cdr chain decides. The dotted pair here is an element, and the outer
    // chain still ends in nil.
    EXPECT_TRUE(read_ok("(1 (2 . 3))").is_list());
    EXPECT_FALSE(Value::integer(7).is_list());
    EXPECT_TRUE(Value::integer(7).to_vec().empty());
    // Iterating leaves the list as it was.
    EXPECT_EQ(show(dotted), "(1 2 . 3)");
}

TEST(LispValue, AsPoint) {
    struct Case {
        const char* text;
        std::optional<zendral_geom::Vec3> point;
    };
    // A point is a proper list of two or three numbers, integers or reals mixed, and a missing
    // third number becomes 0. (1 2 . 3) is turned down although two numbers lead it, because its
    // chain does not end in nil. The largest 32-bit integer fits a double exactly, so exact
    // comparison holds for it.
    const Case cases[] = {
        {"(1 2)", zendral_geom::Vec3{1.0, 2.0, 0.0}},
        {"(1 2.5 3)", zendral_geom::Vec3{1.0, 2.5, 3.0}},
        {"(-1.5 0 2147483647)", zendral_geom::Vec3{-1.5, 0.0, 2147483647.0}},
        {"(1)", std::nullopt},
        {"(1 2 3 4)", std::nullopt},
        {"(1 . 2)", std::nullopt},
        {"(1 2 . 3)", std::nullopt},
        {"(\"1\" 2)", std::nullopt},
        {"(1 x)", std::nullopt},
        {"(1 2 nil)", std::nullopt},
        {"5", std::nullopt},
        {"nil", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(read_ok(c.text).as_point(), c.point) << c.text;
}

TEST(LispValue, Eq) {
    const Value list = ints({1, 2});
    const Value copy = list;
    // Lists are compared by identity: the same contents in separate cells are not eq, while a
    // copied Value refers to the same cells and is.
    EXPECT_FALSE(eq(ints({1, 2}), ints({1, 2})));
    EXPECT_TRUE(eq(list, copy));
    EXPECT_TRUE(eq(Value::str("abc"), Value::str("abc")));
    EXPECT_FALSE(eq(Value::str("abc"), Value::str("abd")));
    // Integers and reals are compared as numbers across the two kinds, with no tolerance, as the
    // next line shows.
    EXPECT_TRUE(eq(Value::integer(2), Value::real(2.0)));
    EXPECT_FALSE(eq(Value::real(2.0), Value::real(2.0000001)));
    EXPECT_TRUE(eq(Value(), Value()));
    EXPECT_FALSE(eq(Value(), ints({1})));

    // Both rows carry the same first two fields, so telling them apart has to rest on something
    // else.
    const Builtin car{0, 0, "CAR"};
    const Builtin cdr{0, 0, "CDR"};
    EXPECT_TRUE(eq(Value(Subr{&car}), Value(Subr{&car})));
    EXPECT_FALSE(eq(Value(Subr{&car}), Value(Subr{&cdr})));
    const auto f = std::make_shared<Func>();
    EXPECT_TRUE(eq(Value(Usubr{f}), Value(Usubr{f})));
    // The second function is just as empty as the first, so identity decides here and not the
    // contents.
    EXPECT_FALSE(eq(Value(Usubr{f}), Value(Usubr{std::make_shared<Func>()})));
    EXPECT_TRUE(eq(Value(Ename{{0x2A}}), Value(Ename{{0x2A}})));
    EXPECT_FALSE(eq(Value(Ename{{0x2A}}), Value(File{0x2A})));
    // Selection sets compare by number, not by their handle lists.
    EXPECT_TRUE(eq(Value(Pickset{std::make_shared<PicksetHandles>(), 3}),
                   Value(Pickset{std::make_shared<PicksetHandles>(), 3})));
}

TEST(LispValue, AtomEqual) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Every ordered comparison with a NaN is false, so no fuzz, however large, makes one equal to
    // anything, itself included.
    EXPECT_FALSE(atom_equal(Value::real(nan), Value::real(nan), 1e9));
    EXPECT_FALSE(atom_equal(Value::integer(1), Value::real(nan), 1e9));
    // Integers compare exactly whatever the fuzz.
    EXPECT_FALSE(atom_equal(Value::integer(1), Value::integer(2), 5.0));
    // The fuzz is inclusive: 1 and 1.5 differ by exactly 0.5, which passes at 0.5 and fails at
    // 0.4. Both numbers are exact in binary, so rounding does not blur the edge.
    EXPECT_TRUE(atom_equal(Value::integer(1), Value::real(1.5), 0.5));
    EXPECT_TRUE(atom_equal(Value::real(1.5), Value::integer(1), 0.5));
    EXPECT_FALSE(atom_equal(Value::real(1.5), Value::integer(1), 0.4));
    EXPECT_FALSE(atom_equal(Value::str("A"), Value::sym("A"), 0.0));
    EXPECT_FALSE(atom_equal(Value(), Value::integer(0), 0.0));
    const Value list = ints({1});
    // Even the very same list is refused, because this function answers for atoms only. Lists are
    // for equal_depth.
    EXPECT_FALSE(atom_equal(list, list, 0.0));
}

TEST(LispValue, EqualDepth) {
    struct Case {
        const char* a;
        const char* b;
        double fuzz;
        bool equal;
    };
    // The fuzz reaches numbers at any depth shown here: 3 and 3.0000001 differ by about 1e-7,
    // which is within 0.001 but not within 0. Shape and kind stay strict, so a dotted pair never
    // equals a proper list and the symbol A never equals the string "A".
    const Case cases[] = {
        {"(1 (2 3))", "(1 (2 3.0000001))", 0.001, true},
        {"(1 (2 3))", "(1 (2 3.0000001))", 0.0, false},
        {"1", "1", 0.0, true},
        {"1", "1", 100.0, true},
        {"(1 2)", "(1 2 3)", 0.0, false},
        {"(1 2 3)", "(1 2)", 0.0, false},
        {"(1 . 2)", "(1 . 2)", 0.0, true},
        {"(1 . 2)", "(1 2)", 0.0, false},
        {"(\"a\" b (c . 1.0))", "(\"a\" b (c . 1))", 0.0, true},
        {"(a)", "(\"A\")", 0.0, false},
        {"nil", "()", 0.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(equal_depth(read_ok(c.a), read_ok(c.b), 0, c.fuzz), c.equal) << c.a << " / " << c.b;

    // Only the car direction deepens: 2,000 levels compare, 2,001 never do.
    EXPECT_TRUE(equal_depth(nested(2000), nested(2000), 0, 0.0));
    EXPECT_FALSE(equal_depth(nested(2001), nested(2001), 0, 0.0));
    // Both arguments share their cells here, so a shortcut on identity would answer true. The
    // depth limit has to win over it.
    const Value same = nested(2001);
    EXPECT_FALSE(equal_depth(same, same, 0, 0.0));
    // A long list compares in a loop: compared by recursion, 600,000 cells
    // would need more than the 8 MB stack even at 16 bytes a cell (a return
    // address and a frame pointer), and a real frame is several times that.
    // The two lists are distinct cells, so nothing can take a short cut.
    std::vector<Value> items(600'000, Value::integer(4));
    const Value first = Value::list(items);
    EXPECT_TRUE(equal_depth(first, Value::list(std::move(items)), 0, 0.0));
}

TEST(LispValue, CellsAreCountedAndFreedWithoutRecursion) {
    // Cells may already be alive when the test starts, so each count is taken relative to this
    // one.
    const std::uint64_t before = live_cells();
    {
        const Value l = ints({1, 2, 3});
        EXPECT_EQ(live_cells(), before + 3);
        const Value copy = l;
        EXPECT_EQ(live_cells(), before + 3);
        // The cons adds one cell in front of the shared three, and that temporary is gone at the
        // end of the statement, so the count is back to three on the next line.
        EXPECT_EQ(show(Value::cons(Value::integer(0), l)), "(0 1 2 3)");
        EXPECT_EQ(live_cells(), before + 3);
    }
    EXPECT_EQ(live_cells(), before);

    // 600,000 cells along the cdr chain: freed by recursion, even a frame of
    // 16 bytes a cell (a return address and a frame pointer) would need more
    // than the 8 MB stack, and a real destructor's frames take several times
    // that.
    constexpr int kCells = 600'000;
    {
        Value l;
        // Each pass puts one cell in front, so the list ends up as (599999 ... 1 0). Only l holds
        // it, so leaving the block releases the whole chain at once.
        for (int i = 0; i < kCells; ++i) l = Value::cons(Value::integer(i), std::move(l));
        EXPECT_EQ(live_cells(), before + kCells);
    }
    EXPECT_EQ(live_cells(), before);

    // As many levels deep in the car direction.
    {
        Value deep;
        // Here the previous value goes into the car and the cdr stays nil, so a loop that follows
        // only the cdr chain would not cover it.
        for (int i = 0; i < kCells; ++i) deep = Value::cons(std::move(deep), Value());
        EXPECT_EQ(live_cells(), before + kCells);
    }
    EXPECT_EQ(live_cells(), before);

    // A shared tail outlives the list that was built on it.
    {
        Value tail = ints({1, 2});
        {
            // Passing tail by name keeps the outer variable as a second holder of its two cells.
            // With the new head that makes three cells, and two remain once head is gone.
            Value head = Value::cons(Value::integer(0), tail);
            EXPECT_EQ(live_cells(), before + 3);
        }
        EXPECT_EQ(live_cells(), before + 2);
        EXPECT_EQ(show(tail), "(1 2)");
    }
    EXPECT_EQ(live_cells(), before);
}

TEST(LispValue, FunctionBodiesFreeInTheSameLoop) {
    const std::uint64_t before = live_cells();
    {
        // Functions nested in each other's bodies, a long way down.
        Value v;
        for (int i = 0; i < 200'000; ++i) {
            auto f = std::make_shared<Func>();
            // Each pass adds one cell, whose car is the function made in the pass before. The
            // chain therefore runs from cell to function to body to cell, and freeing it without
            // deep recursion means following function bodies as well as lists.
            f->body = Value::list({std::move(v)});
            v = Value(Usubr{std::move(f)});
        }
        EXPECT_EQ(live_cells(), before + 200'000);
    }
    EXPECT_EQ(live_cells(), before);
}

TEST(LispValue, PicksetCopiesShareTheirHandles) {
    const Value set(Pickset{std::make_shared<PicksetHandles>(), 1});
    const Value copy = set;
    {
        // The reference is const, which is enough to lock the mutex but not to append, so the
        // write below goes through the shared pointer again. The inner block releases the lock
        // before the size is read.
        const auto& h = *copy.get<Pickset>()->handles;
        std::lock_guard lock(h.mutex);
        copy.get<Pickset>()->handles->handles.push_back({0x10});
    }
    EXPECT_EQ(set.get<Pickset>()->handles->handles.size(), 1u);
}

TEST(LispValue, CellLimit) {
    LimitsGuard guard;
    // The limit is set relative to the cells already alive, which leaves room for exactly ten
    // more.
    set_cell_limit(live_cells() + 10);
    EXPECT_FALSE(check_cells().has_value());
    {
        std::vector<Value> items(10, Value::integer(0));
        // Ten cells land exactly on the limit, which is still allowed.
        const Value at_limit = Value::list(items);
        EXPECT_FALSE(check_cells().has_value());
        // The eleventh cell is built without complaint. Going over the limit shows only when
        // check_cells is asked, so an evaluator has to ask it regularly.
        const Value one_more = Value::cons(Value(), Value());
        const auto err = check_cells();
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->message, "out of memory: too many list cells");
        EXPECT_TRUE(err->uncatchable);
    }
    // Freeing the cells brings the count back under the limit.
    EXPECT_FALSE(check_cells().has_value());
}

TEST(LispValue, TextBudget) {
    LimitsGuard guard;
    set_string_bytes({0, 100});
    EXPECT_TRUE(charge_bytes(60).ok());
    // 60 + 40 reaches the limit of 100 exactly, and that still passes.
    EXPECT_TRUE(charge_bytes(40).ok());
    EXPECT_EQ(string_bytes(), (TextBudget{100, 100}));
    const auto over = charge_bytes(1);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().message, "out of memory: the routine made too much text");
    EXPECT_TRUE(over.error().uncatchable);
    // The raised count stays, so the next charge fails too, even of nothing.
    EXPECT_EQ(string_bytes().used, 101u);
    EXPECT_FALSE(charge_bytes(0).ok());

    // The count holds at the largest value rather than wrapping to a small one.
    set_string_bytes({std::numeric_limits<std::uint64_t>::max() - 1,
                      std::numeric_limits<std::uint64_t>::max()});
    EXPECT_TRUE(charge_bytes(1).ok());
    // Wrapping would turn the largest value plus 5 into 4. The count stays at the top instead,
    // which equals the limit and so is not over it.
    EXPECT_TRUE(charge_bytes(5).ok());
    EXPECT_EQ(string_bytes().used, std::numeric_limits<std::uint64_t>::max());
}

TEST(LispValue, NewStringsAreBoundedAndCharged) {
    LimitsGuard guard;
    set_string_bytes({0, kDefaultTextLimit});
    // 8,388,608 bytes is 8 x 1024 x 1024, the longest string accepted. One byte more is refused
    // for its length, whatever is left of the budget.
    EXPECT_TRUE(charge_new_string(std::string(8'388'608, 'x')).ok());
    EXPECT_EQ(string_bytes().used, 8'388'608u);
    const auto long_one = charge_new_string(std::string(8'388'609, 'x'));
    ASSERT_FALSE(long_one.ok());
    EXPECT_EQ(long_one.error().message, "out of memory: string longer than 8388608 bytes");
    EXPECT_TRUE(long_one.error().uncatchable);
    // A refused string is not charged.
    EXPECT_EQ(string_bytes().used, 8'388'608u);

    // With a budget of 10 the first string uses up all of it, so the one-byte string fails on the
    // total and gets the budget's message, not the one about length.
    set_string_bytes({0, 10});
    EXPECT_TRUE(charge_new_string("0123456789").ok());
    EXPECT_EQ(charge_new_string("a").error().message, kTooMuchText);
}

} // namespace
