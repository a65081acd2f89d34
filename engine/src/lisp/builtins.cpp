#include "zendral_engine/lisp/builtins.hpp"

#include <array>

#include "zendral_engine/lisp/drawing/entities.hpp"
#include "zendral_engine/lisp/print.hpp"

namespace zendral_engine::lisp {

namespace {

using zendral_base::fail;
using FlowResult = zendral_base::Result<Flow, LispError>;

constexpr Builtin special(std::uint8_t number, std::string_view name) {
    return {kSpecialForm, number, name, nullptr, nullptr};
}
constexpr Builtin pure(std::string_view name, PureFn fn) {
    return {kPureBuiltin, 0, name, fn, nullptr};
}
constexpr Builtin context(std::string_view name, ContextFn fn) {
    return {kContextBuiltin, 0, name, nullptr, fn};
}

// The rows in table order: special forms, pure built-ins, context built-ins,
// then the drawing functions. Each function group fills its own slots.
const std::array kTable = {
    special(0, "QUOTE"),
    special(1, "FUNCTION"),
    special(2, "SETQ"),
    special(3, "IF"),
    special(4, "COND"),
    special(5, "WHILE"),
    special(6, "REPEAT"),
    special(7, "FOREACH"),
    special(8, "PROGN"),
    special(9, "AND"),
    special(10, "OR"),
    special(11, "DEFUN"),
    special(11, "DEFUN-Q"),
    special(12, "LAMBDA"),

    // slot: + - * / REM ... NUMBERP

    // slot: ATOM LISTP VL-CONSP NULL NOT

    // slot: TYPE

    // slot: EQ EQUAL CAR ... VL-LIST-LENGTH

    // slot: ACAD_STRLSORT

    // slot: STRCAT STRLEN SUBSTR STRCASE ITOA ATOI ATOF CHR ASCII

    // slot: READ

    // slot: WCMATCH

    pure("VL-PRIN1-TO-STRING", vl_prin1_to_string),
    pure("VL-PRINC-TO-STRING", vl_princ_to_string),

    // slot: VL-SYMBOL-NAME VL-SYMBOLP

    // slot: VL-STRING-SEARCH ... VL-FILENAME-DIRECTORY

    // slot: POLAR DISTANCE ANGLE INTERS

    // slot: FINDFILE

    // slot: VL-CATCH-ALL-ERROR-P VL-CATCH-ALL-ERROR-MESSAGE

    // slot: VL-LOAD-COM GC REDRAW VER

    context("PRINC", princ),
    context("PRIN1", prin1),
    context("PRINT", print),

    // slot: PROMPT

    context("TERPRI", terpri),

    // slot: ALERT OPEN CLOSE READ-LINE WRITE-LINE

    context("APPLY", apply),

    // slot: MAPCAR

    context("EVAL", eval_fn),

    // slot: SET BOUNDP VL-SYMBOL-VALUE

    // slot: VL-SORT VL-REMOVE-IF VL-REMOVE-IF-NOT VL-MEMBER-IF VL-EVERY VL-SOME

    // slot: VL-CATCH-ALL-APPLY EXIT QUIT

    // slot: LOAD AUTOLOAD

    // slot: INITGET GETPOINT ... ENTSEL NENTSEL

    // slot: COMMAND COMMAND-S VL-CMDF GETVAR SETVAR

    context("ENTGET", drawing::entget),
    context("ENTMAKE", drawing::entmake),
    context("ENTMOD", drawing::entmod),
    context("ENTDEL", drawing::entdel),
    context("ENTLAST", drawing::entlast),
    context("ENTNEXT", drawing::entnext),
    context("ENTUPD", drawing::entupd),
    context("HANDENT", drawing::handent),

    // slot: SSGET SSADD SSDEL SSLENGTH SSNAME SSMEMB SSSETFIRST SSGETFIRST

    // slot: TBLSEARCH TBLNEXT

    // slot: RTOS ANGTOS DISTOF ANGTOF TRANS
};


// PRIN1, PRINC and PRINT: none, a value, or a value and a target.
FlowResult print_builtin(Ctx& ctx, std::vector<Value>& args, PrintStyle style) {
    if (args.size() > 2) return fail(too_many());
    if (args.empty()) return Flow{flow::Value{Value(Sym{std::make_shared<const std::string>()})}};
    // Each printed value is already cut to 8 MiB; PRINT's line feed and space
    // go around the cut text.
    std::string text = print_output(style, args[0]);
    auto written = emit(*ctx.env, text, args.size() == 2 ? &args[1] : nullptr);
    if (!written) return fail(written.error());
    return Flow{flow::Value{std::move(args[0])}};
}

} // namespace

std::span<const Builtin> builtin_table() {
    return kTable;
}

const Builtin* find_builtin(std::string_view name) {
    for (const Builtin& row : kTable) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

void install(Env& env) {
    for (const Builtin& row : kTable) env.set(Sym::make(row.name), Value(Subr{&row}));
    env.set(Sym::make("T"), Value::sym("T"));
    env.set(Sym::make("PI"), Value::real(3.141592653589793));
    env.set(Sym::make("PAUSE"), Value::str("\\"));
}

zendral_base::Result<Value, LispError> callable(const Env& env, const Value& designator) {
    switch (designator.kind()) {
    case Kind::Subr:
    case Kind::Usubr:
        return designator;
    case Kind::Sym: {
        const Sym& symbol = *designator.get<Sym>();
        Value bound = lookup(env, symbol);
        if (bound.kind() == Kind::Subr || bound.kind() == Kind::Usubr) return bound;
        return fail(LispError::catchable("no function definition: " + std::string(symbol.name())));
    }
    case Kind::List: {
        const Value car = designator.car();
        const Sym* head = car.get<Sym>();
        if (head && head->name() == "LAMBDA") return make_func(std::nullopt, designator.cdr());
        break;
    }
    default:
        break;
    }
    return fail(LispError::catchable("bad function: " + to_text(designator, true)));
}

zendral_base::Result<void, LispError> emit(Env& env, std::string_view text, const Value* target) {
    if (target && !target->is_nil()) return fail(LispError::bad_arg("streamp", *target));
    auto charged = charge_bytes(text.size());
    if (!charged) return charged;
    env.output += text;
    return {};
}

FlowResult eval_fn(Ctx&, std::vector<Value> args) {
    if (args.empty()) return fail(too_few());
    if (args.size() > 1) return fail(too_many());
    return Flow{flow::Eval{std::move(args[0])}};
}

FlowResult apply(Ctx& ctx, std::vector<Value> args) {
    if (args.size() < 2) return fail(too_few());
    if (args.size() > 2) return fail(too_many());
    auto func = callable(*ctx.env, args[0]);
    if (!func) return fail(func.error());
    if (!args[1].is_list()) return fail(LispError::bad_arg("listp", args[1]));
    return Flow{flow::Apply{std::move(*func), args[1].to_vec()}};
}

FlowResult prin1(Ctx& ctx, std::vector<Value> args) {
    return print_builtin(ctx, args, PrintStyle::Prin1);
}
FlowResult princ(Ctx& ctx, std::vector<Value> args) {
    return print_builtin(ctx, args, PrintStyle::Princ);
}
FlowResult print(Ctx& ctx, std::vector<Value> args) {
    return print_builtin(ctx, args, PrintStyle::Print);
}

FlowResult terpri(Ctx& ctx, std::vector<Value> args) {
    if (args.size() > 1) return fail(too_many());
    auto written = emit(*ctx.env, "\n", args.empty() ? nullptr : &args[0]);
    if (!written) return fail(written.error());
    return Flow{flow::Value{Value()}};
}

} // namespace zendral_engine::lisp
