#include "zendral_engine/lisp/error.hpp"

#include "zendral_engine/lisp/print.hpp"
#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine::lisp {

LispError LispError::bad_arg(std::string_view name, const Value& value) {
    std::string message = "bad argument type: ";
    message += name;
    message += ": ";
    message += to_text(value, true);
    return catchable(std::move(message));
}

} // namespace zendral_engine::lisp
