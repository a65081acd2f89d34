/*
 * Checks the argument count first, then the kind, and returns a Lisp error before any binding
 * changes. The functions taking a span answer with a plain value; those taking the context own
 * their argument vector and wrap the answer in a Flow through one helper. Where a single symbol is
 * required, a common checker returns a pointer into the caller's arguments, which must outlive its
 * use.
 */
#include "lisp/symbols.hpp"

#include <string>

#include "zendral_engine/lisp/env.hpp"
#include "zendral_engine/lisp/read.hpp"

namespace zendral_engine::lisp {

namespace {

using zendral_base::fail;
using SymResult = zendral_base::Result<Value, LispError>;
using SymFlow = zendral_base::Result<Flow, LispError>;

// Nil has no name here because type answers it before asking. The views refer to string literals,
// so they stay valid for the whole run.
std::string_view sym_kind_name(Kind kind) {
    switch (kind) {
    case Kind::Nil:
        return {};
    case Kind::Int:
        return "INT";
    case Kind::Real:
        return "REAL";
    case Kind::Str:
        return "STR";
    case Kind::Sym:
        return "SYM";
    case Kind::List:
        return "LIST";
    case Kind::Ename:
        return "ENAME";
    case Kind::Pickset:
        return "PICKSET";
    case Kind::File:
        return "FILE";
    case Kind::Subr:
        return "SUBR";
    case Kind::Usubr:
        return "USUBR";
    }
    return {};
}

// The one symbol argument of BOUNDP, VL-SYMBOL-NAME and VL-SYMBOL-VALUE.
zendral_base::Result<const Sym*, LispError> sym_single(std::span<const Value> args) {
    // Has to come before args[0] is read, since the span may be empty.
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    const Sym* symbol = args[0].get<Sym>();
    if (!symbol) return fail(LispError::bad_arg("symbolp", args[0]));
    return symbol;
}

SymFlow sym_flow(Value value) {
    return flow_value(std::move(value));
}

} // namespace

SymResult type(std::span<const Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    if (args[0].is_nil()) return Value();
    return Value::sym(sym_kind_name(args[0].kind()));
}

SymResult read_fn(std::span<const Value> args) {
    // No argument counts as nil, so only a second one is an error.
    if (args.size() > 1) return fail(too_many());
    if (args.empty() || args[0].is_nil()) return Value();
    const Str* text = args[0].get<Str>();
    if (!text) return fail(LispError::bad_arg("stringp", args[0]));
    return read_one(text->view());
}

// A symbol with a null text pointer gives a new empty string, so the string value never carries a
// null pointer.
SymResult vl_symbol_name(std::span<const Value> args) {
    auto symbol = sym_single(args);
    if (!symbol) return fail(symbol.error());
    // The name's text is shared, not copied.
    return Value::str((*symbol)->text ? (*symbol)->text : std::make_shared<const std::string>());
}

SymResult vl_symbolp(std::span<const Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    return args[0].kind() == Kind::Sym ? Value::sym("T") : Value();
}

SymResult vl_load_com(std::span<const Value>) {
    return Value();
}
SymResult gc(std::span<const Value>) {
    return Value();
}
SymResult redraw(std::span<const Value>) {
    return Value();
}

SymResult ver(std::span<const Value>) {
    return Value::str(std::string(kVersionText));
}

SymFlow set_fn(Ctx& ctx, std::vector<Value> args) {
    if (auto count = arity(args.size(), 2, 2)) return fail(*count);
    const Sym* symbol = args[0].get<Sym>();
    if (!symbol) return fail(LispError::bad_arg("symbolp", args[0]));
    // Binding comes before the move below; the other way round, the environment could receive an
    // emptied value.
    ctx.env->set(*symbol, args[1]);
    return sym_flow(std::move(args[1]));
}

SymFlow boundp(Ctx& ctx, std::vector<Value> args) {
    auto symbol = sym_single(args);
    if (!symbol) return fail(symbol.error());
    // Asks only whether the table has an entry and does not fetch the value.
    return sym_flow(ctx.env->globals.contains(**symbol) ? Value::sym("T") : Value());
}

SymFlow vl_symbol_value(Ctx& ctx, std::vector<Value> args) {
    auto symbol = sym_single(args);
    if (!symbol) return fail(symbol.error());
    return sym_flow(lookup(*ctx.env, **symbol));
}

} // namespace zendral_engine::lisp
