/*
 * Holds the Lisp side of catch points; nothing is run under one here. vl_catch_all_apply checks
 * its arguments and returns a flow::Catch, which leaves the call to the evaluator. An error object
 * is an ordinary pair, and both the predicate and the message reader recognise it through
 * catch_all_message.
 */
#include "lisp/catch.hpp"

#include <string>
#include <utility>

#include "lisp/builtins.hpp"

namespace zendral_engine::lisp {

using zendral_base::fail;

Value catch_all_error(std::string_view message) {
    return Value::cons(Value::sym(kCatchAllTag), Value::str(std::string(message)));
}

std::optional<Value> catch_all_message(const Value& value) {
    // Other kinds answer none before car and cdr are touched. For a pair made by catch_all_error
    // the cdr is the message string itself, not a list holding it.
    if (value.kind() != Kind::List) return std::nullopt;
    const Value head = value.car();
    const Sym* tag = head.get<Sym>();
    if (!tag || tag->name() != kCatchAllTag) return std::nullopt;
    return value.cdr();
}

zendral_base::Result<Flow, LispError> vl_catch_all_apply(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    auto func = callable(*ctx.env, args[0]);
    if (!func) return fail(func.error());
    if (!args[1].is_list()) return fail(LispError::bad_arg("listp", args[1]));
    return Flow{flow::Catch{std::move(*func), args[1].to_vec()}};
}

zendral_base::Result<Value, LispError> vl_catch_all_error_p(std::span<const Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    return catch_all_message(args[0]) ? Value::sym("T") : Value();
}

zendral_base::Result<Value, LispError> vl_catch_all_error_message(std::span<const Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    auto message = catch_all_message(args[0]);
    if (!message) return fail(LispError::bad_arg("vl-catch-all-apply-error-p", args[0]));
    return std::move(*message);
}

zendral_base::Result<Flow, LispError> exit(Ctx&, std::vector<Value>) {
    return fail(LispError::fatal(std::string(kExitMessage)));
}

} // namespace zendral_engine::lisp
