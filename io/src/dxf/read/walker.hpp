// The walk over the entity records of an ENTITIES section or of one block
// body: each record through the per-kind reader, plus what needs more than
// one record (attributes after a block reference, a polyline with its
// vertices) or the read context (plot style names, referenced blocks,
// viewport frozen layers), and a handle for every entity.
//
//   std::uint64_t unread = 0;
//   auto pending = dxf_read::parse_entities(zendral_dxf::records(tags), d, rx, unread);
//
// Where each entity goes (model space, a layout, a block) is the caller's
// business; the walk only reports the owner handle and the paper-space flag.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io::dxf_read {

// One entity read from a record, not yet placed.
struct PendingEntity {
    std::optional<std::string> owner; // the owner handle text as written
    bool paper = false;               // group 67 is 1
    zendral_model::Entity entity;
    // A multileader's place in `Rx::mleader_waiting`.
    std::optional<std::size_t> mleader = {};
    // An entity before it in the same list has the same layer name, so
    // placement has ensured that layer already.
    bool layer_repeats = false;
    // The walk handed the entity its handle from the counter: its record
    // gives none that parses.
    bool numbered = false;
};

// The entities of a run of records, in record order. Raises the drawing's
// next-handle counter past every handle it keeps or hands out; records that
// cannot be read are added to `unread` (saturating). Handles are unique
// within the call. Never fails.
std::vector<PendingEntity> parse_entities(std::span<const zendral_dxf::Section> records,
                                          zendral_model::Drawing& d, Rx& rx, std::uint64_t& unread);

// The walk of `parse_entities` without its closing handle check: the
// entities are appended to `out`. A run of records may be walked in pieces
// with the same result as a whole, as long as no piece starts with a VERTEX,
// ATTRIB or SEQEND record (those belong to the record before them); the
// caller then makes the handles unique over the whole run.
void walk_entities(std::span<const zendral_dxf::Section> records, zendral_model::Drawing& d, Rx& rx,
                   std::uint64_t& unread, std::vector<PendingEntity>& out);

// What the walk changes besides the entities it gives: the next-handle
// counter, the drawing's notes and the read context. The walk looks names
// up in `names` (plot styles, text styles, blocks, linetypes, layers) and
// adds everything it learns to `rx`; the two are one context in a read in
// order. A piece of a section walked apart from the rest looks names up in
// the read's context and adds to a context of its own, joined afterwards.
struct WalkInto {
    std::uint64_t& next_handle;
    std::vector<std::string>& notes;
    const Rx& names;
    Rx& rx;
};
void walk_entities(std::span<const zendral_dxf::Section> records, const WalkInto& into,
                   std::uint64_t& unread, std::vector<PendingEntity>& out);

// Gives every entity whose handle is already in `seen` a new handle from the
// drawing's counter, and adds every handle it keeps or hands out to `seen`.
// The reader runs it over each section and block body in file order with one
// set, so a record that repeats a handle of an earlier one never takes the
// earlier entity's place. An entity for which no free handle is left (the
// counter at the top of the range) is removed; returns how many were.
std::uint64_t keep_handles_unique(std::vector<PendingEntity>& entities,
                                  std::unordered_set<zendral_model::Handle>& seen,
                                  zendral_model::Drawing& d);

// An ATTRIB record gathered after a block reference on the layer
// `base_layer`: the attribute, with its multiline text when it carries one,
// and its own layer (when it differs from the reference's in ASCII letter
// case), colour, linetype and lineweight.
zendral_model::Attrib attrib_record(std::span<const zendral_dxf::Tag> groups,
                                  std::string_view base_layer);

} // namespace zendral_io::dxf_read
