// The Lisp list built-ins: taking lists apart (CAR, CDR and their
// combinations), building them (CONS, LIST, APPEND, REVERSE, SUBST,
// VL-REMOVE), measuring and searching them (LENGTH, NTH, LAST, MEMBER, ASSOC,
// VL-POSITION, VL-LIST-LENGTH) and the kind and equality predicates (ATOM,
// LISTP, VL-CONSP, NULL/NOT, EQ, EQUAL).
//
// All are pure built-ins. None changes a list: results that are parts of an
// argument share its cells, every derived list is made of new cells. Walking
// is a loop along the cdr chain; only EQUAL recurses, along car nesting.
#pragma once

#include <span>
#include <string_view>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine::lisp {

using ValueResult = zendral_base::Result<Value, LispError>;

// One argument taken apart along a path of the letters a (car) and d (cdr),
// applied from the last letter to the first: "ad" is CADR. Nil stays nil; any
// other atom met on the way fails naming that atom ("consp").
ValueResult cxr(std::span<const Value> args, std::string_view path);

ValueResult car(std::span<const Value> args);
ValueResult cdr(std::span<const Value> args);
ValueResult caar(std::span<const Value> args);
ValueResult cadr(std::span<const Value> args);
ValueResult cdar(std::span<const Value> args);
ValueResult cddr(std::span<const Value> args);
ValueResult caaar(std::span<const Value> args);
ValueResult caadr(std::span<const Value> args);
ValueResult cadar(std::span<const Value> args);
ValueResult caddr(std::span<const Value> args);
ValueResult cdaar(std::span<const Value> args);
ValueResult cdadr(std::span<const Value> args);
ValueResult cddar(std::span<const Value> args);
ValueResult cdddr(std::span<const Value> args);
ValueResult cadddr(std::span<const Value> args);
ValueResult cddddr(std::span<const Value> args);

// (cons a b): a new cell, whatever the kinds.
ValueResult cons(std::span<const Value> args);
// (list ...): a new proper list of the arguments.
ValueResult list(std::span<const Value> args);
// (append list ...): a new list of all elements; every argument, the last
// included, must be a proper list and is copied.
ValueResult append(std::span<const Value> args);
ValueResult reverse(std::span<const Value> args);
// Elements of a proper list, capped at the largest INT.
ValueResult length(std::span<const Value> args);
// (nth index value): the element at index (INT), nil past the end, for a
// negative index or for an atom.
ValueResult nth(std::span<const Value> args);
// The last element of a proper list (not its last cell).
ValueResult last(std::span<const Value> args);
// (member item value): the tail starting at the first element EQUAL to item.
ValueResult member(std::span<const Value> args);
// (assoc key value): the first element that is a list whose car is EQUAL to
// key; elements that are atoms are skipped.
ValueResult assoc(std::span<const Value> args);
// (subst new old value): top-level elements EQUAL to old replaced in a new
// list; an atom or dotted list is replaced as a whole or kept.
ValueResult subst(std::span<const Value> args);
ValueResult vl_position(std::span<const Value> args);
ValueResult vl_remove(std::span<const Value> args);
// Elements of a proper list; nil for dotted lists and other atoms.
ValueResult vl_list_length(std::span<const Value> args);

ValueResult atom(std::span<const Value> args);
ValueResult listp(std::span<const Value> args);
ValueResult consp(std::span<const Value> args);
// NULL and NOT.
ValueResult null(std::span<const Value> args);
ValueResult eq_fn(std::span<const Value> args);
// (equal a b [fuzz]): structural equality, reals within the fuzz.
ValueResult equal_fn(std::span<const Value> args);

} // namespace zendral_engine::lisp
