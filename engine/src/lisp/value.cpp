/*
 * Builds, walks, compares and frees Lisp values, and keeps the counters that bound an evaluation.
 * Cells are held by reference-counted pointers, and the destructors hand nested contents to an
 * explicit work stack, so that freeing a long list does not recurse. The live-cell count spans all
 * threads, while the cell limit, text budget and work total belong to each thread. Making a cell
 * never fails on the limit: a caller learns of it from check_cells, and collects the work done
 * through take_work.
 */
#include "zendral_engine/lisp/value.hpp"

#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace zendral_engine::lisp {

namespace {

// Relaxed order is enough because no other data is published through this count.
std::atomic<std::uint64_t> g_live_cells{0};
thread_local std::uint64_t t_cell_limit = kDefaultCellLimit;
thread_local TextBudget t_text_budget;
thread_local std::uint64_t t_work = 0;

// Saturates instead of wrapping: with 5 units of room, adding 10 leaves the counter at its
// maximum.
void add_work(std::uint64_t units) {
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - t_work;
    t_work = units > room ? std::numeric_limits<std::uint64_t>::max() : t_work + units;
}

void count_cell_freed() {
    ++t_work; // a free is work too, and never near the counter's end
    std::uint64_t now = g_live_cells.load(std::memory_order_relaxed);
    // Stops at zero, where a plain subtraction would wrap to a huge count and make check_cells
    // fail. A failed exchange reloads now, so each retry tests the current count.
    while (now > 0 &&
           !g_live_cells.compare_exchange_weak(now, now - 1, std::memory_order_relaxed)) {
    }
}

// Values that may hold the last reference to a cell or a function go on the
// work stack; everything else is released where it stands.
void take_out(Value& slot, std::vector<Value>& work) {
    if (slot.kind() == Kind::List || slot.kind() == Kind::Usubr)
        work.push_back(std::move(slot));
    // Sets nil explicitly, because the destructors test the slot's kind afterwards and a
    // moved-from value need not read as nil.
    slot = Value();
}

// Frees what the work stack holds without recursing: a cell or function that
// only the popped value refers to is emptied first, so that its own
// destructor finds nothing left to free.
void drain(std::vector<Value>& work) {
    while (!work.empty()) {
        Value top = std::move(work.back());
        work.pop_back();
        // Along a cdr chain the next cell is taken over here instead of going
        // through the work stack, so a long list is freed a cell a turn with
        // no push and pop for each.
        while (const List* list = top.get<List>()) {
            // Another owner still needs this cell, so it is left intact and top merely drops its
            // own reference.
            if (list->cell.use_count() != 1) break;
            // use_count gives no ordering; the fence makes what former owners did to the cell
            // visible before it is taken apart.
            std::atomic_thread_fence(std::memory_order_acquire);
            // The cell is made mutable by its maker (make_shared of a
            // non-const Cons); only the last owner takes it apart.
            Cons& cell = const_cast<Cons&>(*list->cell);
            take_out(cell.car, work);
            // Held in a local because assigning to top releases the cell that contains this cdr.
            Value next = std::move(cell.cdr);
            cell.cdr = Value();
            // Frees the emptied cell, which finds nothing left to free.
            top = std::move(next);
        }
        // Sees whatever ended the chain, so a function in a dotted cdr is handled as well as one
        // popped from the stack.
        if (const Usubr* usubr = top.get<Usubr>()) {
            if (usubr->func.use_count() == 1) {
                std::atomic_thread_fence(std::memory_order_acquire);
                Func& func = const_cast<Func&>(*usubr->func);
                take_out(func.body, work);
            }
        }
        // `top` goes out of scope here and frees the emptied function.
    }
}

bool is_number(const Value& v) {
    return v.kind() == Kind::Int || v.kind() == Kind::Real;
}

// Requires is_number(v); for another kind the Real pointer would be null.
double number_of(const Value& v) {
    if (const Int* i = v.get<Int>()) return static_cast<double>(i->value);
    return v.get<Real>()->value;
}

} // namespace

// Only ASCII letters change, so the bytes of multi-byte UTF-8 characters pass through untouched.
Sym Sym::make(std::string_view name) {
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return Sym{std::make_shared<const std::string>(std::move(upper))};
}

Cons::Cons(Value car_value, Value cdr_value) : car(std::move(car_value)), cdr(std::move(cdr_value)) {
    g_live_cells.fetch_add(1, std::memory_order_relaxed);
    ++t_work;
}

Cons::~Cons() {
    count_cell_freed();
    // Cells holding only atoms, and those drain has emptied, leave here; this is what keeps
    // destruction from nesting.
    if (car.kind() != Kind::List && car.kind() != Kind::Usubr && cdr.kind() != Kind::List &&
        cdr.kind() != Kind::Usubr)
        return;
    std::vector<Value> work;
    take_out(car, work);
    take_out(cdr, work);
    drain(work);
}

Func::~Func() {
    if (body.kind() != Kind::List && body.kind() != Kind::Usubr) return;
    std::vector<Value> work;
    take_out(body, work);
    drain(work);
}

Value Value::str(std::string text) {
    return str(std::make_shared<const std::string>(std::move(text)));
}

Value Value::cons(Value car, Value cdr) {
    return {List{std::make_shared<Cons>(std::move(car), std::move(cdr))}};
}

Value Value::list(std::vector<Value> values) {
    return list_with_tail(std::move(values), Value());
}

// Builds from the back so each new cell can take the finished rest as its cdr: values 1, 2 with
// tail 3 make (2 . 3), then (1 2 . 3). With no values the tail itself is returned.
Value Value::list_with_tail(std::vector<Value> values, Value tail) {
    Value out = std::move(tail);
    for (auto it = values.rbegin(); it != values.rend(); ++it) out = cons(std::move(*it), std::move(out));
    return out;
}

Value Value::point(const std::vector<double>& coordinates) {
    std::vector<Value> values;
    values.reserve(coordinates.size());
    for (double c : coordinates) values.push_back(real(c));
    return list(std::move(values));
}

Value Value::car() const {
    if (const List* l = get<List>()) return l->cell->car;
    return {};
}

Value Value::cdr() const {
    if (const List* l = get<List>()) return l->cell->cdr;
    return {};
}

ListIter Value::iter() const {
    return ListIter(*this);
}

// A dotted tail is not delivered: (1 2 . 3) gives 1, 2 and then the end. The remainder is then set
// to nil, so further calls also report the end.
std::optional<Value> ListIter::next() {
    const List* l = rest_.get<List>();
    if (!l) {
        rest_ = Value();
        return std::nullopt;
    }
    ++t_work;
    Value item = l->cell->car;
    // Copy the cdr before the remainder lets go of the cell that holds it.
    Value rest = l->cell->cdr;
    rest_ = std::move(rest);
    return item;
}

std::vector<Value> Value::to_vec() const {
    std::vector<Value> out;
    ListIter it = iter();
    while (auto item = it.next()) out.push_back(std::move(*item));
    return out;
}

// Walks to the last cdr, so the cost grows with length and is charged as work. Nil is a list; (1 .
// 2) is not.
bool Value::is_list() const {
    const Value* at = this;
    std::uint64_t walked = 0;
    while (const List* l = at->get<List>()) {
        at = &l->cell->cdr;
        ++walked;
    }
    add_work(walked);
    return at->is_nil();
}

// Accepts a proper list of two or three numbers; (1 2) becomes 1, 2, 0, while nil, one number or
// four give nothing.
std::optional<zendral_geom::Vec3> Value::as_point() const {
    if (!is_list()) return std::nullopt;
    double xyz[3] = {0.0, 0.0, 0.0};
    int count = 0;
    const Value* at = this;
    while (const List* l = at->get<List>()) {
        // Testing the count first keeps the write below inside the three-element array.
        if (count == 3 || !is_number(l->cell->car)) return std::nullopt;
        xyz[count++] = number_of(l->cell->car);
        at = &l->cell->cdr;
    }
    if (count < 2) return std::nullopt;
    return zendral_geom::Vec3{xyz[0], xyz[1], xyz[2]};
}

// Strings compare by content, lists by cell identity, so two separately built (1 2) lists differ.
// Other kinds go to atom_equal without tolerance, which makes 1 and 1.0 equal.
bool eq(const Value& a, const Value& b) {
    if (a.kind() == b.kind()) {
        switch (a.kind()) {
        case Kind::Str: {
            const Str& sa = *a.get<Str>();
            const Str& sb = *b.get<Str>();
            return sa.text == sb.text || sa.view() == sb.view();
        }
        case Kind::List:
            return a.get<List>()->cell == b.get<List>()->cell;
        default:
            break;
        }
    }
    return atom_equal(a, b, 0.0);
}

bool atom_equal(const Value& a, const Value& b, double fuzz) {
    if (is_number(a) && is_number(b)) {
        // Two integers ignore fuzz: with fuzz 1, 1 and 2 differ, yet 1 and 2.0 match.
        if (a.kind() == Kind::Int && b.kind() == Kind::Int)
            return a.get<Int>()->value == b.get<Int>()->value;
        const double x = number_of(a);
        const double y = number_of(b);
        if (std::isnan(x) || std::isnan(y)) return false;
        return std::fabs(x - y) <= fuzz;
    }
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Kind::Nil:
        return true;
    case Kind::Str:
        return a.get<Str>()->view() == b.get<Str>()->view();
    case Kind::Sym:
        return *a.get<Sym>() == *b.get<Sym>();
    case Kind::Ename:
        return a.get<Ename>()->handle == b.get<Ename>()->handle;
    case Kind::Pickset:
        return a.get<Pickset>()->number == b.get<Pickset>()->number;
    case Kind::File:
        return a.get<File>()->number == b.get<File>()->number;
    case Kind::Subr:
        return a.get<Subr>()->row == b.get<Subr>()->row;
    case Kind::Usubr:
        return a.get<Usubr>()->func == b.get<Usubr>()->func;
    // Lists never match here, even the same cell; eq and equal_depth deal with them before
    // calling.
    case Kind::List:
    case Kind::Int:
    case Kind::Real:
        return false;
    }
    return false;
}

// Recurses into cars and loops along cdrs, so depth measures nesting, not length. Structures
// nested past the bound compare as unequal, which protects the native stack.
bool equal_depth(const Value& a, const Value& b, std::uint32_t depth, double fuzz) {
    if (depth > 2000) return false;
    const Value* x = &a;
    const Value* y = &b;
    while (true) {
        const List* lx = x->get<List>();
        const List* ly = y->get<List>();
        // Also settles unequal lengths: (1 2) against (1 2 3) ends with nil against a cell, which
        // is false.
        if (!lx || !ly) return atom_equal(*x, *y, fuzz);
        ++t_work;
        if (!equal_depth(lx->cell->car, ly->cell->car, depth + 1, fuzz)) return false;
        x = &lx->cell->cdr;
        y = &ly->cell->cdr;
    }
}

std::uint64_t live_cells() {
    return g_live_cells.load(std::memory_order_relaxed);
}

std::uint64_t cell_limit() {
    return t_cell_limit;
}

void set_cell_limit(std::uint64_t limit) {
    t_cell_limit = limit;
}

std::optional<LispError> check_cells() {
    // Reaching the limit exactly is still allowed.
    if (live_cells() > t_cell_limit) return LispError::fatal(std::string(kTooManyCells));
    return std::nullopt;
}

TextBudget string_bytes() {
    return t_text_budget;
}

// Replaces the limit and the used count together, so a budget read earlier with string_bytes can
// be put back whole.
void set_string_bytes(TextBudget budget) {
    t_text_budget = budget;
}

zendral_base::Result<void, LispError> charge_bytes(std::uint64_t n) {
    add_work(text_work(n));
    TextBudget& b = t_text_budget;
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - b.used;
    // Recorded before the test, so after a failure the budget stays exceeded and later charges
    // fail too until it is replaced. With limit 10 and 8 used, 2 more pass and 3 fail.
    b.used = n > room ? std::numeric_limits<std::uint64_t>::max() : b.used + n;
    if (b.used > b.limit) return zendral_base::fail(LispError::fatal(std::string(kTooMuchText)));
    return {};
}

zendral_base::Result<void, LispError> charge_new_string(std::string_view text) {
    // An overlong string is refused before anything is charged to the budget or the work counter.
    if (text.size() > kMaxStringBytes)
        return zendral_base::fail(LispError::fatal(std::string(kStringTooLong)));
    return charge_bytes(text.size());
}

void charge_work(std::uint64_t units) {
    add_work(units);
}

// Resets the calling thread's counter, so each call reports only the work since the last one.
std::uint64_t take_work() {
    return std::exchange(t_work, 0);
}

} // namespace zendral_engine::lisp
