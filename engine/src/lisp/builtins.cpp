/*
 * Keeps one constant table that pairs Lisp names with special-form numbers or C++ functions, and
 * fills an environment from it. A bound SUBR points at its table row, so rows must stay where they
 * are for as long as an environment lives. callable turns what a program passes as a function into
 * a SUBR or USUBR; APPLY uses it and then returns a Flow that leaves the call itself to the
 * evaluator. The print functions build their text first and hand it to emit, which picks the
 * destination, charges the bytes and then appends.
 */
#include "lisp/builtins.hpp"

#include <array>

#include "lisp/catch.hpp"
#include "lisp/drawing/commands.hpp"
#include "lisp/drawing/selection.hpp"
#include "lisp/drawing/tables.hpp"
#include "lisp/drawing/units.hpp"
#include "lisp/geometry.hpp"
#include "lisp/higher_order.hpp"
#include "lisp/lists.hpp"
#include "lisp/load.hpp"
#include "lisp/numeric.hpp"
#include "lisp/strings.hpp"
#include "lisp/symbols.hpp"
#include "lisp/wcmatch.hpp"
#include "zendral_engine/lisp/drawing/entities.hpp"
#include "zendral_engine/lisp/files.hpp"
#include "zendral_engine/lisp/input.hpp"
#include "zendral_engine/lisp/print.hpp"

namespace zendral_engine::lisp {

namespace {

using zendral_base::fail;
using FlowResult = zendral_base::Result<Flow, LispError>;

// The number is what tells one special form from another, as both function pointers stay null.
// Names may share a number: DEFUN and DEFUN-Q are both 11, so a number can't be turned back into
// one name.
constexpr Builtin special(std::uint8_t number, std::string_view name) {
    return {kSpecialForm, number, name, nullptr, nullptr};
}
// A pure built-in gets its arguments and no Ctx, so it can't reach the environment or the session
// through its parameters. The 0 is only a filler: QUOTE has number 0 too, so the row's kind must
// be looked at before its number.
constexpr Builtin pure(std::string_view name, PureFn fn) {
    return {kPureBuiltin, 0, name, fn, nullptr};
}
// A context built-in takes the Ctx as well and returns a Flow, so it can give a finished value or
// ask the evaluator to carry on with something, as EVAL does. It owns its argument vector and may
// move values out of it.
constexpr Builtin context(std::string_view name, ContextFn fn) {
    return {kContextBuiltin, 0, name, nullptr, fn};
}

// The rows in table order: special forms, pure built-ins, context built-ins,
// then the drawing functions.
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

    pure("+", add),
    pure("-", sub),
    pure("*", mul),
    pure("/", div),
    pure("REM", rem),
    pure("1+", one_plus),
    pure("1-", one_minus),
    pure("ABS", abs_fn),
    pure("MIN", min_fn),
    pure("MAX", max_fn),
    pure("SQRT", sqrt_fn),
    pure("EXP", exp_fn),
    pure("LOG", log_fn),
    pure("SIN", sin_fn),
    pure("COS", cos_fn),
    pure("ATAN", atan_fn),
    pure("EXPT", expt),
    pure("FIX", fix),
    pure("FLOAT", float_fn),
    pure("GCD", gcd),
    pure("LOGAND", logand),
    pure("LOGIOR", logior),
    pure("LSH", lsh),
    pure("~", lognot),
    pure("=", num_eq),
    pure("/=", num_ne),
    pure("<", lt),
    pure(">", gt),
    pure("<=", le),
    pure(">=", ge),
    pure("ZEROP", zerop),
    pure("MINUSP", minusp),
    pure("NUMBERP", numberp),

    pure("ATOM", atom),
    pure("LISTP", listp),
    pure("VL-CONSP", consp),
    pure("NULL", null),
    pure("NOT", null),

    pure("TYPE", type),

    pure("EQ", eq_fn),
    pure("EQUAL", equal_fn),
    pure("CAR", car),
    pure("CDR", cdr),
    pure("CAAR", caar),
    pure("CADR", cadr),
    pure("CDAR", cdar),
    pure("CDDR", cddr),
    pure("CAAAR", caaar),
    pure("CAADR", caadr),
    pure("CADAR", cadar),
    pure("CADDR", caddr),
    pure("CDAAR", cdaar),
    pure("CDADR", cdadr),
    pure("CDDAR", cddar),
    pure("CDDDR", cdddr),
    pure("CADDDR", cadddr),
    pure("CDDDDR", cddddr),
    pure("CONS", cons),
    pure("LIST", list),
    pure("APPEND", append),
    pure("REVERSE", reverse),
    pure("LENGTH", length),
    pure("NTH", nth),
    pure("LAST", last),
    pure("MEMBER", member),
    pure("ASSOC", assoc),
    pure("SUBST", subst),
    pure("VL-POSITION", vl_position),
    pure("VL-REMOVE", vl_remove),
    pure("VL-LIST-LENGTH", vl_list_length),

    pure("ACAD_STRLSORT", acad_strlsort),

    pure("STRCAT", strcat_fn),
    pure("STRLEN", strlen_fn),
    pure("SUBSTR", substr),
    pure("STRCASE", strcase),
    pure("ITOA", itoa_fn),
    pure("ATOI", atoi_fn),
    pure("ATOF", atof_fn),
    pure("CHR", chr),
    pure("ASCII", ascii),

    pure("READ", read_fn),

    pure("WCMATCH", wcmatch),

    pure("VL-PRIN1-TO-STRING", vl_prin1_to_string),
    pure("VL-PRINC-TO-STRING", vl_princ_to_string),

    pure("VL-SYMBOL-NAME", vl_symbol_name),
    pure("VL-SYMBOLP", vl_symbolp),

    pure("VL-STRING-SEARCH", vl_string_search),
    pure("VL-STRING-SUBST", vl_string_subst),
    pure("VL-STRING-TRIM", vl_string_trim),
    pure("VL-STRING-LEFT-TRIM", vl_string_left_trim),
    pure("VL-STRING-RIGHT-TRIM", vl_string_right_trim),
    pure("VL-STRING-TRANSLATE", vl_string_translate),
    pure("VL-STRING->LIST", vl_string_to_list),
    pure("VL-LIST->STRING", vl_list_to_string),
    pure("VL-FILENAME-BASE", vl_filename_base),
    pure("VL-FILENAME-EXTENSION", vl_filename_extension),
    pure("VL-FILENAME-DIRECTORY", vl_filename_directory),

    pure("POLAR", polar),
    pure("DISTANCE", distance),
    pure("ANGLE", angle),
    pure("INTERS", inters),

    pure("FINDFILE", findfile),

    pure("VL-CATCH-ALL-ERROR-P", vl_catch_all_error_p),
    pure("VL-CATCH-ALL-ERROR-MESSAGE", vl_catch_all_error_message),

    pure("VL-LOAD-COM", vl_load_com),
    pure("GC", gc),
    pure("REDRAW", redraw),
    pure("VER", ver),

    context("PRINC", princ),
    context("PRIN1", prin1),
    context("PRINT", print),

    context("PROMPT", prompt),

    context("TERPRI", terpri),

    context("ALERT", alert),
    context("OPEN", open),
    context("CLOSE", close),
    context("READ-LINE", read_line),
    context("WRITE-LINE", write_line),

    context("APPLY", apply),

    context("MAPCAR", mapcar),

    context("EVAL", eval_fn),

    context("SET", set_fn),
    context("BOUNDP", boundp),
    context("VL-SYMBOL-VALUE", vl_symbol_value),

    context("VL-SORT", vl_sort),
    context("VL-REMOVE-IF", vl_remove_if),
    context("VL-REMOVE-IF-NOT", vl_remove_if_not),
    context("VL-MEMBER-IF", vl_member_if),
    context("VL-EVERY", vl_every),
    context("VL-SOME", vl_some),

    context("VL-CATCH-ALL-APPLY", vl_catch_all_apply),
    context("EXIT", exit),
    context("QUIT", exit),

    context("LOAD", load),
    context("AUTOLOAD", autoload),

    context("INITGET", initget),
    context("GETPOINT", getpoint),
    context("GETCORNER", getcorner),
    context("GETDIST", getdist),
    context("GETANGLE", getangle),
    context("GETORIENT", getorient),
    context("GETREAL", getreal),
    context("GETINT", getint),
    context("GETSTRING", getstring),
    context("GETKWORD", getkword),
    context("ENTSEL", entsel),
    context("NENTSEL", entsel),

    context("COMMAND", drawing::command),
    context("COMMAND-S", drawing::command),
    context("VL-CMDF", drawing::command),
    context("GETVAR", drawing::getvar),
    context("SETVAR", drawing::setvar),

    context("ENTGET", drawing::entget),
    context("ENTMAKE", drawing::entmake),
    context("ENTMOD", drawing::entmod),
    context("ENTDEL", drawing::entdel),
    context("ENTLAST", drawing::entlast),
    context("ENTNEXT", drawing::entnext),
    context("ENTUPD", drawing::entupd),
    context("HANDENT", drawing::handent),

    context("SSGET", drawing::ssget),
    context("SSADD", drawing::ssadd),
    context("SSDEL", drawing::ssdel),
    context("SSLENGTH", drawing::sslength),
    context("SSNAME", drawing::ssname),
    context("SSMEMB", drawing::ssmemb),
    context("SSSETFIRST", drawing::sssetfirst),
    context("SSGETFIRST", drawing::ssgetfirst),

    context("TBLSEARCH", drawing::tblsearch),
    context("TBLNEXT", drawing::tblnext),

    context("RTOS", drawing::rtos),
    context("ANGTOS", drawing::angtos),
    context("DISTOF", drawing::distof),
    context("ANGTOF", drawing::angtof),
    context("TRANS", drawing::trans),
};

// PRIN1, PRINC and PRINT: none, a value, or a value and a target.
FlowResult print_builtin(Ctx& ctx, std::vector<Value>& args, PrintStyle style) {
    // The count is checked before any text is made, so a call with three arguments prints nothing
    // at all.
    if (args.size() > 2) return fail(too_many());
    if (args.empty()) return flow_value(Value(Sym{std::make_shared<const std::string>()}));
    // Each printed value is already cut to 8 MiB; PRINT's line feed and space
    // go around the cut text.
    std::string text = print_output(style, args[0]);
    // A missing second argument becomes a null target. If emit refuses, the call ends here with
    // its error and the value is not returned.
    auto written = emit(*ctx.env, text, args.size() == 2 ? &args[1] : nullptr);
    if (!written) return fail(written.error());
    // The printed value is also the result, so a print call can be nested inside another
    // expression. The text was built from args[0] earlier and nothing reads it afterwards, so it
    // can be moved out.
    return flow_value(std::move(args[0]));
}

} // namespace

// The span refers to kTable itself, which has static storage, so it stays valid after the call and
// the rows must not be freed.
std::span<const Builtin> builtin_table() {
    return kTable;
}

// Scans from the first row and compares names exactly: "CAR" finds its row, "car" finds none. The
// pointer returned goes into the table, not to a copy.
const Builtin* find_builtin(std::string_view name) {
    for (const Builtin& row : kTable) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

void install(Env& env) {
    // The loop variable has to be a reference, since the Subr stores the row's address. With a
    // copy per round, the bindings would point at a loop variable that is gone.
    for (const Builtin& row : kTable) env.set(Sym::make(row.name), Value(Subr{&row}));
    env.set(Sym::make("T"), Value::sym("T"));
    env.set(Sym::make("PI"), Value::real(3.141592653589793));
    // The C++ literal is a single backslash character. COMMAND recognises a pause by comparing
    // text with its own kPauseToken, so the two strings must stay equal.
    env.set(Sym::make("PAUSE"), Value::str("\\"));
}

// Resolves one step and no further: a symbol bound to another symbol is refused, not followed.
// With F bound to the symbol CAR, the designator F gives "no function definition: F".
zendral_base::Result<Value, LispError> callable(const Env& env, const Value& designator) {
    switch (designator.kind()) {
    case Kind::Subr:
    case Kind::Usubr:
        return designator;
    case Kind::Sym: {
        const Sym& symbol = *designator.get<Sym>();
        // The binding is looked up in the environment and not in the table, so a name the program
        // has bound to its own function resolves to that function.
        Value bound = lookup(env, symbol);
        if (bound.kind() == Kind::Subr || bound.kind() == Kind::Usubr) return bound;
        return fail(LispError::catchable("no function definition: " + std::string(symbol.name())));
    }
    case Kind::List: {
        // The car is held in a local because head points into it and must stay valid through the
        // test below.
        const Value car = designator.car();
        const Sym* head = car.get<Sym>();
        // The function gets no name, and everything after LAMBDA is passed on: for (LAMBDA (x) (+
        // x 1)) that is ((x) (+ x 1)). The result is made anew at each call.
        if (head && head->name() == "LAMBDA") return make_func(std::nullopt, designator.cdr());
        break;
    }
    default:
        break;
    }
    // Reached by a list that does not start with the symbol LAMBDA and by the kinds the switch
    // leaves to its default, such as numbers, strings and nil. The offending value is written into
    // the message.
    return fail(LispError::catchable("bad function: " + to_text(designator, true)));
}

// Works in a fixed order: choose the destination string, charge for the text, append. Because the
// append comes last, a refused target or a failed charge leaves both the output and the file's
// pending text as they were.
zendral_base::Result<void, LispError> emit(Env& env, std::string_view text, const Value* target) {
    std::string* destination = &env.output;
    if (target && !target->is_nil()) {
        const File* file = target->get<File>();
        // A target that is not a FILE gets the end iterator, so it shares one refusal with an
        // unknown file number. The end test must stay first in the condition below, since an end
        // iterator can't be dereferenced.
        const auto it = file ? env.files.find(file->number) : env.files.end();
        if (it == env.files.end() || !it->second.writable)
            return fail(LispError::bad_arg("streamp", *target));
        // Text for a file is only collected in memory here; this function does no disk writing.
        destination = &it->second.pending;
    }
    // The charge counts bytes, not characters, so a letter that takes two bytes in UTF-8 costs 2.
    auto charged = charge_bytes(text.size());
    if (!charged) return charged;
    *destination += text;
    return {};
}

// The form travels back to the evaluator inside the Flow instead of being evaluated here, so EVAL
// adds no nested evaluator call of its own.
FlowResult eval_fn(Ctx&, std::vector<Value> args) {
    if (args.empty()) return fail(too_few());
    if (args.size() > 1) return fail(too_many());
    return Flow{flow::Eval{std::move(args[0])}};
}

// Checks run in the order count, function, list, so when both the function and the list are wrong
// the function is the one reported.
FlowResult apply(Ctx& ctx, std::vector<Value> args) {
    if (args.size() < 2) return fail(too_few());
    if (args.size() > 2) return fail(too_many());
    auto func = callable(*ctx.env, args[0]);
    if (!func) return fail(func.error());
    if (!args[1].is_list()) return fail(LispError::bad_arg("listp", args[1]));
    // The list is spread into separate arguments: (apply '+ '(1 2 3)) hands over the SUBR bound to
    // + with the three values 1, 2 and 3.
    return Flow{flow::Apply{std::move(*func), args[1].to_vec()}};
}

// PRIN1, PRINC and PRINT differ only in the PrintStyle they pass; argument count, target and
// result are settled in print_builtin.
FlowResult prin1(Ctx& ctx, std::vector<Value> args) {
    return print_builtin(ctx, args, PrintStyle::Prin1);
}
FlowResult princ(Ctx& ctx, std::vector<Value> args) {
    return print_builtin(ctx, args, PrintStyle::Princ);
}
FlowResult print(Ctx& ctx, std::vector<Value> args) {
    return print_builtin(ctx, args, PrintStyle::Print);
}

// The one optional argument is the target here, not a value to print as in PRINC. The result is
// nil.
FlowResult terpri(Ctx& ctx, std::vector<Value> args) {
    if (args.size() > 1) return fail(too_many());
    auto written = emit(*ctx.env, "\n", args.empty() ? nullptr : &args[0]);
    if (!written) return fail(written.error());
    return flow_value(Value());
}

} // namespace zendral_engine::lisp
