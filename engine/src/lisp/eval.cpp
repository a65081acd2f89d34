#include "zendral_engine/lisp/eval.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "lisp/catch.hpp"
#include "zendral_engine/lisp/print.hpp"

namespace zendral_engine::lisp {

namespace {

using zendral_base::fail;
using StepError = std::optional<LispError>;

constexpr std::size_t kSpareArgVectors = 16;
constexpr std::size_t kSpareArgRoom = 64;

LispError bad_function(const Value& f) {
    return LispError::catchable("bad function: " + to_text(f, true));
}

Value t_symbol() {
    return Value::sym("T");
}

// Forms are read through their cells in place: car() and cdr() hand out
// copies, each a reference-count change and a variant copy, on every step.
const Cons* cell_of(const Value& v) {
    const List* list = v.get<List>();
    return list ? list->cell.get() : nullptr;
}
const Value& nil_value() {
    static const Value nil;
    return nil;
}
// The car (cdr) of a LIST, nil for every other kind, as a reference that
// lives as long as the cell does.
const Value& car_of(const Value& v) {
    const Cons* cell = cell_of(v);
    return cell ? cell->car : nil_value();
}
const Value& cdr_of(const Value& v) {
    const Cons* cell = cell_of(v);
    return cell ? cell->cdr : nil_value();
}

bool is_lambda_list(const Value& x) {
    const Value car = x.car();
    const Sym* head = car.get<Sym>();
    return x.kind() == Kind::List && head && head->name() == "LAMBDA";
}

// A string a built-in has just made (no other value shares its text) is
// bounded and charged to the text budget.
StepError check_fresh(const Value& v) {
    const Str* s = v.get<Str>();
    if (!s || !s->text || s->text.use_count() != 1) return std::nullopt;
    auto charged = charge_new_string(s->view());
    if (!charged) return charged.error();
    return std::nullopt;
}

// The steps of one machine; the functions named after the special forms
// continue them from the frames that serve them.
struct Stepper {
    Machine& m;
    Ctx& ctx;

    Env& env() { return *ctx.env; }
    // The next state is built in place: the value is moved (or copied) once,
    // with no temporary state or parameter to move from and destroy. What is
    // passed never aliases the state being replaced: every step takes its
    // input out of the state before it sets the next one, so the references
    // are to locals, frames or list cells that outlive the call.
    void give(Value&& v) { m.state.emplace<state::Return>(std::move(v)); }
    void give(const Value& v) { m.state.emplace<state::Return>(v); }
    void eval(Value&& form) { m.state.emplace<state::Eval>(std::move(form)); }
    void eval(const Value& form) { m.state.emplace<state::Eval>(form); }
    void apply(std::vector<Value> args, Value func) {
        m.state.emplace<state::Apply>(std::move(args), std::move(func));
    }
    template <class F>
    void push(F f) {
        m.frames.emplace_back(std::move(f));
    }

    // `body` may be a member of a frame, which the push can move: only its
    // cell, which stays where it is, is read after the push.
    void progn(const Value& body, Value fallback) {
        const List* list = body.get<List>();
        if (!list) return give(std::move(fallback));
        const Cons& cell = *list->cell;
        if (!cell.cdr.is_nil()) push(frame::Progn{cell.cdr});
        eval(cell.car);
    }

    // `pairs` is never a member of a frame: the push below cannot move it.
    StepError setq(const Value& pairs, Value last) {
        const Cons* pair = cell_of(pairs);
        if (!pair) {
            give(std::move(last));
            return std::nullopt;
        }
        const Sym* symbol = pair->car.get<Sym>();
        if (!symbol) return LispError::bad_arg("symbolp", pair->car);
        const Cons* rest = cell_of(pair->cdr);
        if (!rest) return too_few();
        push(frame::Setq{*symbol, rest->cdr});
        eval(rest->car);
        return std::nullopt;
    }

    // `clauses` and `forms` below are read only through their cells, which
    // stay where they are when a push moves the frames.
    void cond(const Value& clauses) {
        const Cons* cell = cell_of(clauses);
        if (!cell) return give(Value());
        const Value& clause = cell->car;
        push(frame::Cond{cdr_of(clause), cell->cdr});
        eval(car_of(clause));
    }

    void and_or(const Value& forms, bool is_and) {
        const Cons* cell = cell_of(forms);
        if (!cell) return give(is_and ? t_symbol() : Value());
        if (is_and)
            push(frame::And{cell->cdr});
        else
            push(frame::Or{cell->cdr});
        eval(cell->car);
    }

    void repeat(Value body, std::int64_t remaining, Value last) {
        if (remaining < 1 || body.is_nil()) return give(std::move(last));
        Value b = body;
        push(frame::RepeatLoop{std::move(body), remaining - 1});
        progn(b, Value());
    }

    void foreach (const Sym& variable, Value body, const Value& rest, std::optional<Value> saved,
                  Value last) {
        if (rest.kind() != Kind::List) {
            env().set(variable, saved ? std::move(*saved) : Value());
            return give(std::move(last));
        }
        env().set(variable, rest.car());
        Value b = body;
        push(frame::ForeachLoop{rest.cdr(), std::move(body), std::move(saved), variable});
        progn(b, Value());
    }

    StepError special(std::uint8_t number, const Value& args) {
        switch (number) {
        case 0: // QUOTE
            give(car_of(args));
            return std::nullopt;
        case 1: { // FUNCTION
            Value x = args.car();
            if (!is_lambda_list(x)) {
                give(std::move(x));
                return std::nullopt;
            }
            auto f = make_func(std::nullopt, x.cdr());
            if (!f) return f.error();
            give(std::move(*f));
            return std::nullopt;
        }
        case 2: // SETQ
            if (args.is_nil()) return too_few();
            return setq(args, Value());
        case 3: { // IF
            // Test, then and an optional else; the tail of a dotted list
            // counts for nothing.
            const Cons* test = cell_of(args);
            const Cons* then = test ? cell_of(test->cdr) : nullptr;
            if (!then) return too_few();
            const Cons* other = cell_of(then->cdr);
            if (other && cell_of(other->cdr)) return too_many();
            push(frame::If{then->car, other ? other->car : Value()});
            eval(test->car);
            return std::nullopt;
        }
        case 4: // COND
            cond(args);
            return std::nullopt;
        case 5: // WHILE
            push(frame::WhileTest{car_of(args), cdr_of(args), Value()});
            eval(car_of(args));
            return std::nullopt;
        case 6: // REPEAT
            push(frame::RepeatCount{cdr_of(args)});
            eval(car_of(args));
            return std::nullopt;
        case 7: { // FOREACH
            Value name = args.car();
            const Sym* variable = name.get<Sym>();
            if (!variable) return LispError::bad_arg("symbolp", name);
            Value rest = args.cdr();
            push(frame::ForeachList{*variable, rest.cdr()});
            eval(rest.car());
            return std::nullopt;
        }
        case 8: // PROGN
            progn(args, Value());
            return std::nullopt;
        case 9:  // AND
        case 10: // OR
            and_or(args, number == 9);
            return std::nullopt;
        case 11: { // DEFUN, DEFUN-Q
            Value name = args.car();
            const Sym* symbol = name.get<Sym>();
            if (!symbol) return LispError::bad_arg("symbolp", name);
            auto f = make_func(*symbol, args.cdr());
            if (!f) return f.error();
            env().set(*symbol, std::move(*f));
            give(std::move(name));
            return std::nullopt;
        }
        case 12: { // LAMBDA
            auto f = make_func(std::nullopt, args);
            if (!f) return f.error();
            give(std::move(*f));
            return std::nullopt;
        }
        default:
            return LispError::fatal("unknown special form");
        }
    }

    std::vector<Value> take_args() {
        if (m.spare_args.empty()) return {};
        std::vector<Value> args = std::move(m.spare_args.back());
        m.spare_args.pop_back();
        return args;
    }
    // Keeps the vector's room for a later call. A few suffice, as only calls
    // whose arguments are still being evaluated hold one; a vector grown by a
    // call with very many arguments is let go rather than kept.
    void recycle_args(std::vector<Value>& args) {
        if (args.capacity() == 0 || args.capacity() > kSpareArgRoom ||
            m.spare_args.size() >= kSpareArgVectors)
            return;
        args.clear();
        m.spare_args.push_back(std::move(args));
    }

    StepError apply_form(const Value& f, const Value& args) {
        if (const Subr* subr = f.get<Subr>(); subr && subr->row->kind == kSpecialForm)
            return special(subr->row->number, args);
        if (f.kind() != Kind::Subr && f.kind() != Kind::Usubr) return bad_function(f);
        if (const Cons* cell = cell_of(args)) {
            // Built in place: this frame is pushed for nearly every call.
            m.frames.emplace_back(std::in_place_type<frame::Args>, take_args(), f, cell->cdr);
            eval(cell->car);
        } else {
            apply({}, f);
        }
        return std::nullopt;
    }

    StepError step() {
        if (auto* r = std::get_if<state::Return>(&m.state)) return step_return(std::move(r->value));
        if (auto* e = std::get_if<state::Eval>(&m.state)) return step_eval(std::move(e->form));
        return step_apply(std::move(std::get<state::Apply>(m.state)));
    }

    StepError step_eval(Value form) {
        if (const Sym* symbol = form.get<Sym>()) {
            give(lookup(env(), *symbol));
            return std::nullopt;
        }
        const List* list = form.get<List>();
        if (!list) {
            give(std::move(form));
            return std::nullopt;
        }
        // `form` holds the cell for the whole step, so its parts are read in
        // place rather than copied.
        const Value& head = list->cell->car;
        const Value& args = list->cell->cdr;
        if (const Sym* symbol = head.get<Sym>()) {
            // The function is read in its binding rather than copied out of
            // it: apply_form copies it into the call's frame, or reads a
            // special form's number, before anything can change the binding
            // (as DEFUN does). No binding holds nil.
            const auto found = env().globals.find(*symbol);
            if (found == env().globals.end())
                return LispError::catchable("no function definition: " +
                                            std::string(symbol->name()));
            return apply_form(found->second, args);
        }
        if (head.kind() == Kind::List) {
            push(frame::Head{args});
            eval(head);
            return std::nullopt;
        }
        return apply_form(head, args);
    }

    StepError carry_out(Flow flow) {
        if (auto* f = std::get_if<flow::Value>(&flow.v)) {
            if (auto e = check_fresh(f->value)) return e;
            give(std::move(f->value));
        } else if (auto* f = std::get_if<flow::Apply>(&flow.v)) {
            apply(std::move(f->args), std::move(f->func));
        } else if (auto* f = std::get_if<flow::Eval>(&flow.v)) {
            eval(std::move(f->form));
        } else if (auto* f = std::get_if<flow::Forms>(&flow.v)) {
            std::reverse(f->forms.begin(), f->forms.end());
            push(frame::Forms{std::move(f->forms)});
            give(Value());
        } else if (auto* f = std::get_if<flow::Map>(&flow.v)) {
            map_next(std::move(f->func), std::move(f->lists), {});
        } else if (auto* f = std::get_if<flow::Catch>(&flow.v)) {
            push(frame::Catch{});
            apply(std::move(f->args), std::move(f->func));
        } else if (auto* f = std::get_if<flow::Wait>(&flow.v)) {
            m.need = f->need;
            give(Value());
        } else if (auto* f = std::get_if<flow::Park>(&flow.v)) {
            push(frame::Resume{std::move(f->func), std::move(f->args)});
            m.need = f->need;
            give(Value());
        }
        return std::nullopt;
    }

    // Applies the function to the cars of the lists while every list has one;
    // then the results are the call's value.
    void map_next(Value func, std::vector<Value> lists, std::vector<Value> results) {
        const bool all = std::all_of(lists.begin(), lists.end(),
                                     [](const Value& l) { return l.kind() == Kind::List; });
        if (!all) return give(results.empty() ? Value() : Value::list(std::move(results)));
        std::vector<Value> cars;
        cars.reserve(lists.size());
        for (const Value& l : lists) cars.push_back(l.car());
        Value f = func;
        push(frame::Map{std::move(lists), std::move(results), std::move(func)});
        apply(std::move(cars), std::move(f));
    }

    StepError step_apply(state::Apply a) {
        if (const Subr* subr = a.func.get<Subr>()) {
            const Builtin& row = *subr->row;
            if (row.kind == kPureBuiltin && row.pure) {
                auto r = row.pure(a.args);
                recycle_args(a.args);
                if (!r) return r.error();
                if (auto e = check_fresh(*r)) return e;
                give(std::move(*r));
                return std::nullopt;
            }
            if (row.kind == kContextBuiltin && row.context) {
                auto r = row.context(ctx, std::move(a.args));
                if (!r) return r.error();
                return carry_out(std::move(*r));
            }
            return LispError::catchable("bad function: " + std::string(row.name));
        }
        const Usubr* user = a.func.get<Usubr>();
        if (!user) return bad_function(a.func);
        const Func& f = *user->func;
        if (a.args.size() < f.params.size()) return too_few();
        if (a.args.size() > f.params.size()) return too_many();
        frame::Bindings bindings;
        // A vector kept from an earlier call, so that a call does not
        // allocate one every time.
        if (!m.spare_bindings.empty()) {
            bindings.saved = std::move(m.spare_bindings.back());
            m.spare_bindings.pop_back();
        }
        bindings.saved.reserve(f.params.size() + f.locals.size());
        for (std::size_t i = 0; i < f.params.size(); ++i) {
            bindings.saved.push_back(save_binding(env(), f.params[i]));
            env().set(f.params[i], std::move(a.args[i]));
        }
        for (const Sym& local : f.locals) {
            bindings.saved.push_back(save_binding(env(), local));
            env().set(local, Value());
        }
        recycle_args(a.args);
        Value body = f.body;
        push(std::move(bindings));
        progn(body, Value());
        return std::nullopt;
    }

    // The frames met on nearly every step go on in place at the top of the
    // stack instead of being moved off and pushed back.
    bool continue_in_place(Value& v) {
        Frame& top = m.frames.back();
        if (auto* f = std::get_if<frame::Args>(&top)) {
            f->done.push_back(std::move(v));
            if (const List* rest = f->rest.get<List>()) {
                Value form = rest->cell->car;
                f->rest = Value(rest->cell->cdr);
                eval(std::move(form));
            } else {
                apply(std::move(f->done), std::move(f->func));
                m.frames.pop_back();
            }
            return true;
        }
        if (auto* f = std::get_if<frame::RepeatLoop>(&top)) {
            if (f->remaining < 1 || f->body.is_nil()) {
                give(std::move(v));
                m.frames.pop_back();
                return true;
            }
            --f->remaining;
            progn(f->body, Value());
            return true;
        }
        if (auto* f = std::get_if<frame::WhileTest>(&top)) {
            if (v.is_nil()) {
                give(std::move(f->last));
                m.frames.pop_back();
                return true;
            }
            Value body = f->body;
            top = frame::WhileBody{std::move(f->test), std::move(f->body)};
            progn(body, Value());
            return true;
        }
        if (auto* f = std::get_if<frame::WhileBody>(&top)) {
            Value test = f->test;
            top = frame::WhileTest{std::move(f->test), std::move(f->body), std::move(v)};
            eval(std::move(test));
            return true;
        }
        if (auto* f = std::get_if<frame::Progn>(&top)) {
            Value forms = std::move(f->forms);
            if (forms.kind() != Kind::List) {
                m.frames.pop_back();
                give(Value());
                return true;
            }
            const Cons& cell = *forms.get<List>()->cell;
            if (cell.cdr.is_nil())
                m.frames.pop_back();
            else
                f->forms = cell.cdr;
            eval(cell.car);
            return true;
        }
        return false;
    }

    // SETQ goes on with its next pair in the frame it already has: a loop
    // body that assigns does so on nearly every step.
    StepError setq_in_place(frame::Setq& f, Value v) {
        env().set(f.symbol, v);
        if (f.pairs.kind() != Kind::List) {
            m.frames.pop_back();
            give(std::move(v));
            return std::nullopt;
        }
        // An error leaves the frame for unwind, which drops it: a SETQ frame
        // saved no binding.
        const Cons& pair = *f.pairs.get<List>()->cell;
        const Sym* symbol = pair.car.get<Sym>();
        if (!symbol) return LispError::bad_arg("symbolp", pair.car);
        const List* rest = pair.cdr.get<List>();
        if (!rest) return too_few();
        Value form = rest->cell->car;
        f.symbol = *symbol;
        f.pairs = Value(rest->cell->cdr);
        eval(std::move(form));
        return std::nullopt;
    }

    StepError step_return(Value v) {
        if (auto* f = std::get_if<frame::Setq>(&m.frames.back()))
            return setq_in_place(*f, std::move(v));
        // Args, Progn, REPEAT and WHILE frames are all handled there.
        if (continue_in_place(v)) return std::nullopt;
        Frame top = std::move(m.frames.back());
        m.frames.pop_back();
        if (auto* f = std::get_if<frame::Head>(&top)) {
            return apply_form(v, f->args);
        } else if (auto* f = std::get_if<frame::If>(&top)) {
            eval(v.is_nil() ? std::move(f->else_form) : std::move(f->then_form));
        } else if (auto* f = std::get_if<frame::Cond>(&top)) {
            if (v.is_nil())
                cond(f->clauses);
            else if (f->body.is_nil())
                give(std::move(v));
            else
                progn(f->body, Value());
        } else if (auto* f = std::get_if<frame::And>(&top)) {
            if (v.is_nil())
                give(Value());
            else
                and_or(f->forms, true);
        } else if (auto* f = std::get_if<frame::Or>(&top)) {
            if (!v.is_nil())
                give(t_symbol());
            else
                and_or(f->forms, false);
        } else if (auto* f = std::get_if<frame::RepeatCount>(&top)) {
            const Int* count = v.get<Int>();
            if (!count) return LispError::bad_arg("fixnump", v);
            repeat(std::move(f->body), count->value, Value());
        } else if (auto* f = std::get_if<frame::ForeachList>(&top)) {
            if (!v.is_list()) return LispError::bad_arg("listp", v);
            std::optional<Value> saved = save_binding(env(), f->variable).second;
            foreach (f->variable, std::move(f->body), v, std::move(saved), Value())
                ;
        } else if (auto* f = std::get_if<frame::ForeachLoop>(&top)) {
            foreach (f->variable, std::move(f->body), f->rest, std::move(f->saved), std::move(v))
                ;
        } else if (auto* f = std::get_if<frame::Bindings>(&top)) {
            restore(env(), f->saved);
            if (f->saved.capacity() > 0 && f->saved.capacity() <= kSpareArgRoom &&
                m.spare_bindings.size() < kSpareArgVectors)
                m.spare_bindings.push_back(std::move(f->saved));
            give(std::move(v));
        } else if (auto* f = std::get_if<frame::Map>(&top)) {
            f->results.push_back(std::move(v));
            for (Value& l : f->lists) l = l.cdr();
            map_next(std::move(f->func), std::move(f->lists), std::move(f->results));
        } else if (auto* f = std::get_if<frame::Forms>(&top)) {
            if (f->forms.empty()) return give(std::move(v)), std::nullopt;
            Value next = std::move(f->forms.back());
            f->forms.pop_back();
            push(std::move(*f));
            eval(std::move(next));
        } else if (std::holds_alternative<frame::Catch>(top)) {
            give(std::move(v));
        } else if (auto* f = std::get_if<frame::Resume>(&top)) {
            apply(std::move(f->args), std::move(f->func));
        }
        return std::nullopt;
    }
};

} // namespace

Machine Machine::forms(std::vector<Value> forms) {
    std::reverse(forms.begin(), forms.end());
    Machine m;
    m.frames.emplace_back(frame::Forms{std::move(forms)});
    return m;
}

Machine Machine::call(Value func, std::vector<Value> args) {
    Machine m;
    m.state = state::Apply{std::move(args), std::move(func)};
    return m;
}

namespace {

std::uint64_t add_steps(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max()
                                                            : a + b;
}

} // namespace

Outcome Machine::run(Ctx& ctx, std::uint64_t budget) {
    steps_used = 0;
    if (budget == 0) return outcome::Parked{need::Slice{}};
    Stepper stepper{*this, ctx};
    // Work counted outside any step (a value built for the program before
    // it ran) is no step of this run.
    (void)take_work();
    std::uint64_t& steps = steps_used;
    for (;;) {
        // Synchronous calls of this step take at most what is left: at the
        // session's depth a fresh budget per step, deeper the rest of the
        // budget of the call this machine runs for.
        ctx.sync_left = ctx.depth == 0 ? ctx.sync_budget : budget - std::min(budget, steps);
        // The step takes what it needs out of the state and sets the next
        // state itself (an error leaves that to unwind), so the state is not
        // swapped out and reset on every step.
        if (auto* r = std::get_if<state::Return>(&state); r && frames.empty())
            return outcome::Done{std::exchange(r->value, Value())};
        // Initialised from the step's result rather than assigned to.
        StepError error = stepper.step();
        // The cell count is compared here and the error made only when it
        // is over: check_cells would build and copy an empty error each step.
        if (!error && live_cells() > cell_limit()) error = check_cells();
        if (!error && frames.size() > kFrameLimit)
            error = LispError::catchable(std::string(kStackLimit));
        if (error) {
            need.reset();
            if (auto failed = unwind(*ctx.env, *error)) return std::move(*failed);
        }
        steps = add_steps(steps, 1 + take_work());
        if (need) {
            Need taken = *need;
            need.reset();
            return outcome::Parked{taken};
        }
        if (steps >= budget) return outcome::Parked{need::Slice{}};
    }
}

std::optional<Outcome> Machine::unwind(Env& env, const LispError& error) {
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (auto* f = std::get_if<frame::ForeachLoop>(&top)) {
            env.set(f->variable, f->saved ? std::move(*f->saved) : Value());
        } else if (auto* f = std::get_if<frame::Bindings>(&top)) {
            restore(env, f->saved);
        } else if (std::holds_alternative<frame::Catch>(top) && !error.uncatchable) {
            frames.pop_back();
            state = state::Return{catch_all_error(error.message)};
            return std::nullopt;
        }
        frames.pop_back();
    }
    state = state::Return{};
    return outcome::Failed{error};
}

void Machine::abandon(Env& env) {
    need.reset();
    (void)unwind(env, LispError::fatal(""));
}

zendral_base::Result<Value, LispError> Ctx::call_sync(const Value& func, std::vector<Value> args) {
    if (depth >= kSyncDepthLimit) return fail(LispError::catchable(std::string(kStackLimit)));
    if (const Subr* subr = func.get<Subr>();
        subr && subr->row->kind == kPureBuiltin && subr->row->pure) {
        auto r = subr->row->pure(args);
        if (!r) return r;
        if (auto e = check_fresh(*r)) return fail(*e);
        return r;
    }
    Machine nested = Machine::call(func, std::move(args));
    Ctx inner{session, env, depth + 1, sync_budget};
    // The work of the calling step so far is kept aside while the nested
    // machine counts its own, then both go back to the calling step.
    const std::uint64_t before = take_work();
    Outcome out = nested.run(inner, sync_left);
    sync_left -= std::min(sync_left, nested.steps_used);
    charge_work(add_steps(before, nested.steps_used));
    if (auto* done = std::get_if<outcome::Done>(&out)) return std::move(done->value);
    if (auto* failed = std::get_if<outcome::Failed>(&out)) return fail(std::move(failed->error));
    const bool out_of_steps =
        std::holds_alternative<need::Slice>(std::get<outcome::Parked>(out).need);
    nested.abandon(*env);
    if (out_of_steps) return fail(LispError::fatal(steps_stopped_message(sync_budget)));
    return fail(LispError::catchable(std::string(kNoInputHere)));
}

zendral_base::Result<Value, LispError> make_func(std::optional<Sym> name, const Value& definition) {
    Value params = definition.car();
    if (!params.is_list()) return fail(LispError::bad_arg("listp", params));
    auto f = std::make_shared<Func>();
    bool in_locals = false;
    ListIter it = params.iter();
    while (auto p = it.next()) {
        const Sym* symbol = p->get<Sym>();
        if (!symbol) return fail(LispError::bad_arg("symbolp", *p));
        if (symbol->name() == "/") {
            in_locals = true;
            continue;
        }
        (in_locals ? f->locals : f->params).push_back(*symbol);
    }
    f->body = definition.cdr();
    f->name = std::move(name);
    return Value(Usubr{std::move(f)});
}

std::string steps_stopped_message(std::uint64_t steps) {
    return "routine stopped after " + std::to_string(steps) + " steps";
}

} // namespace zendral_engine::lisp
