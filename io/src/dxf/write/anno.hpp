// The records that tell other programs an entity is annotative, and at which
// scales: the "AcadAnnotative" mark of its record (written by the entity
// writer), its extension dictionary naming a context data manager, the
// manager's dictionary of scales, and one context data record per scale,
// each pointing at the SCALE object of the file's scale list and holding the
// entity's geometry at that scale.
//
//   plan_anno(prep, w, ctx);            // at the end of preparation
//   ... entities ...
//   write_anno_objects(w, drawing, ctx); // in OBJECTS
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "dxf/write/prepare.hpp"
#include "dxf/write/state.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::dxf_write {

// The context data record type of an entity's kind and the class it belongs
// to; empty for the kinds whose records the writer does not make
// (dimensions, leaders and hatches carry the mark and the dictionaries only).
std::pair<std::string_view, std::string_view> context_record_class(const zendral_model::Entity& e);

// Gives every annotative entity of the spaces and of the blocks written as
// themselves whose kind carries annotation scales its records' handles in
// `ctx.anno_objects`, and its extension dictionary in `w.xdictionaries` (an
// associative dimension keeps the one of its associativity object), after
// every other handle of the preparation. Context data records are planned
// from release 2007 on, one for each of the entity's scales that the file's
// scale list holds (names compared trimmed, ASCII case ignored), each scale
// once. A multileader before 2007 goes out as other records and is left out.
void plan_anno(const Prep& prep, W& w, Ctx& ctx);

// The groups of one context data record after its subclass markers and
// scale pointer: the entity's geometry at the scale's factor, as its own
// record would give it at that size.
std::vector<zendral_dxf::Tag> context_body(const zendral_model::Drawing& drawing,
                                           const zendral_model::Entity& e, double factor,
                                           const Ctx& ctx);

// The planned records of `ctx.anno_objects`, by entity handle: the
// extension dictionary (unless it is an associativity object's, which names
// the manager itself), the manager, the dictionary of scales ("*A1", "*A2",
// ... in the order of the entity's scales) and the context data records, the
// first one the default.
void write_anno_objects(W& w, const zendral_model::Drawing& drawing, const Ctx& ctx);

// The context data record types the plan uses, in type order, each with its
// class name, for the CLASSES section.
std::vector<std::pair<std::string_view, std::string_view>> anno_classes(const Ctx& ctx);

} // namespace zendral_io::dxf_write
