// The Lisp view of single entities of the current drawing: the group list (an
// association list of DXF group codes and values) in both directions, the
// ascending order of the drawing's entity handles, and the built-ins ENTGET,
// ENTMAKE, ENTMOD, ENTDEL, ENTUPD, ENTNEXT, ENTLAST and HANDENT.
//
// Entities become DXF groups and back through the process-wide entity codec;
// this module only turns groups into Lisp values and back and adds the Lisp
// conventions: the name group -1, the type group 0, the space group 410 and
// the default layer. Only entities of model space and of the layouts are
// reachable; block contents are not.
//
//   (setq e (entlast))
//   (entget e)   ; ((-1 . <Entity name: 100>) (0 . "LINE") (5 . "100") ...)
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_engine/lisp/env.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/lisp/value.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::lisp::drawing {

// Whether a group code starts a point (its y and z follow at code + 10 and
// code + 20): 10 to 18, 110 to 112, 210 and 1010 to 1013.
bool is_point_code(std::int32_t code);

// One Lisp group per DXF group, in order, except that a point's x, y and z
// groups merge into one (code x y z) or (code x y) list of REALs. Integers
// saturate to 32 bits, booleans become 0 or 1, binary data a string.
std::vector<Value> groups_to_list(std::span<const zendral_dxf::Tag> groups);

// What a group list makes: the upper-case type name and the entity's parts as
// the codec built them.
struct ListEntity {
    std::string type;
    zendral_model::Common common;
    zendral_model::EntityKind kind;
};
// Reads a group list into a new entity. The groups -1, 5, 102, 330, 360 and
// 410 are skipped; without a layer group the entity goes on the layer CLAYER
// names ("0" when it names none). Fails naming the first group that is no
// group, when there is no type, when the codec is missing, and when the
// codec makes no entity of the type from the groups.
zendral_base::Result<ListEntity, LispError> entity_from_list(const Session& session,
                                                            const Value& list);

// Every entity handle of model space and of every layout of the current
// drawing, ascending; empty without a current drawing. The list is kept in
// the environment and given again while the drawing has not changed.
std::shared_ptr<const std::vector<zendral_model::Handle>> handles_in_order(const Session& session,
                                                                           Env& env);

// The built-ins. Each checks its argument count first; what cannot be done
// (no current drawing, an unknown entity, a refused list) gives nil.
zendral_base::Result<Flow, LispError> entget(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> entmake(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> entmod(Ctx& ctx, std::vector<Value> args);
// Deletes an entity, or puts back one it deleted. An entity of a layout that
// no longer exists stays deleted, kept for a later call, and a line in the
// Lisp output says so.
zendral_base::Result<Flow, LispError> entdel(Ctx& ctx, std::vector<Value> args);
// Counts a change of the current drawing when the entity is in it.
zendral_base::Result<Flow, LispError> entupd(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> entnext(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> entlast(Ctx& ctx, std::vector<Value> args);
zendral_base::Result<Flow, LispError> handent(Ctx& ctx, std::vector<Value> args);

} // namespace zendral_engine::lisp::drawing
