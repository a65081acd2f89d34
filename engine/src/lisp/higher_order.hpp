// The Lisp built-ins that call a Lisp function over list elements (MAPCAR,
// VL-EVERY, VL-SOME, VL-MEMBER-IF, VL-REMOVE-IF, VL-REMOVE-IF-NOT) and the two
// sorts (VL-SORT with a Lisp order, ACAD_STRLSORT case-insensitively).
//
// MAPCAR hands its calls to the evaluator, so the mapped function may wait for
// user input; the others call through Ctx::call_sync and so run each call to
// completion within the context's synchronous step budget. Results that are
// lists are new lists, except the tail VL-MEMBER-IF returns. On an error only
// the error comes back.
#pragma once

#include <span>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine::lisp {

// (acad_strlsort strings): the strings stably sorted by their full Unicode
// lower case, compared as UTF-8 bytes.
zendral_base::Result<Value, LispError> acad_strlsort(std::span<const Value> args);

// (mapcar f list ...): f on the cars of the lists until the shortest ends.
zendral_base::Result<Flow, LispError> mapcar(Ctx& ctx, std::vector<Value> args);
// (vl-sort list f): a merge sort in which a true (f b a) puts the right
// element b before the left element a; stable for a strict order. After a
// failing call no further call is made and that error is the result.
zendral_base::Result<Flow, LispError> vl_sort(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> vl_remove_if(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> vl_remove_if_not(Ctx& ctx, std::vector<Value> args);
// (vl-member-if f value): the tail from the first element f accepts.
zendral_base::Result<Flow, LispError> vl_member_if(Ctx& ctx, std::vector<Value> args);
// (vl-every f value ...) and (vl-some f value ...): f on the cars until the
// shortest list (an atom counting as empty) ends; T or the first true result.
zendral_base::Result<Flow, LispError> vl_every(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> vl_some(Ctx& ctx, std::vector<Value> args);

} // namespace zendral_engine::lisp
