// Selection sets from Lisp: SSGET fills a new set from the drawing (the
// user's selection, a pick, a window, a fence, a polygon, the previous or
// last selection, or everything), optionally narrowed by a filter list of
// DXF groups; the other functions read and change sets and exchange one with
// the user's selection.
//
// A set holds handles only, behind a lock shared by every copy of its value,
// so (ssadd e s) is seen through every variable bound to s. It is not tied to
// a drawing and may name entities deleted since.
//
//   (ssget "X" '((0 . "LINE")))                                  ; every line
//   (ssget "X" '((-4 . "<OR") (0 . "LINE") (0 . "ARC") (-4 . "OR>")))
//   (ssget "W" '(0 0) '(10 10) '((-4 . ">") (40 . 2.0)))         ; big circles in a window
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/lisp/env.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/lisp/value.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::lisp::drawing {

// Filter groups may nest this deep (a group opened at depth 0 holds nodes at
// depth 1); a node at this depth fails the parse.
inline constexpr std::uint32_t kFilterDepthLimit = 65;

// A parsed filter list: tests of one group code joined by the logical groups.
struct Filter {
    // True when a value of group `code` stands in relation `op` (upper case:
    // "=", "<", "!=", "&", "*", or "<,>,*" for the coordinates of a point)
    // to `value`; text values are matched as wildcard patterns.
    struct Test {
        std::string op;
        std::int32_t code = 0;
        Value value;
    };
    struct And {
        std::vector<Filter> nodes; // empty: true
    };
    struct Or {
        std::vector<Filter> nodes; // empty: false
    };
    struct Xor {
        std::vector<Filter> nodes; // true when exactly one is
    };
    struct Not {
        std::shared_ptr<const Filter> node; // never null
    };
    std::variant<Test, And, Or, Xor, Not> v;
};

// A copy of the set's handles, taken under its lock.
std::vector<zendral_model::Handle> items(const Pickset& set);

// A new set of the handles, numbered from the environment's counter.
Value new_set(Env& env, std::vector<zendral_model::Handle> handles);

// Parses one filter node at `position` of the filter list's elements and
// moves `position` past it: a group (code . value), a "-4" relational
// operator with the group after it, or a "<AND" ... "AND>" style group with
// its nodes.
zendral_base::Result<Filter, LispError>
parse_filter_item(std::span<const Value> elements, std::size_t& position, std::uint32_t depth);

// The group list the filters test: (0 . type name) and the entity's DXF
// groups as Lisp values, points merged into (code x y z) lists. Without a
// codec only (0 . type name) and (8 . layer name).
std::vector<Value> filter_group_list(const zendral_model::Drawing& drawing,
                                     const zendral_model::Entity& entity,
                                     const cmd::file::EntityCodec* codec);

// Whether the entity, seen through the process's entity codec, passes.
bool matches_filter(const zendral_model::Drawing& drawing, const zendral_model::Entity& entity,
                    const Filter& filter);
// Whether a group list passes.
bool eval_filter(const std::vector<Value>& groups, const Filter& filter);
// The relation `op` between the entity's number `a` and the filter's `b`.
bool compare(std::string_view op, double a, double b);

// The built-ins.
zendral_base::Result<Flow, LispError> ssget(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> ssadd(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> ssdel(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> sslength(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> ssname(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> ssmemb(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> sssetfirst(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> ssgetfirst(Ctx& ctx, std::vector<Value> args);

} // namespace zendral_engine::lisp::drawing
