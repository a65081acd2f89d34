// The fields of an attribute record (ATTRIB after a block reference, ATTDEF
// on its own): the single-line part before the embedded multiline text and
// the multiline text itself.
#pragma once

#include <optional>
#include <span>
#include <utility>

#include "zendral_model/entity.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_read {

// The groups before and after the first group 101, the marker of an embedded
// multiline text; the marker itself belongs to neither. Without a marker the
// head is the whole record and the tail is empty.
std::pair<std::span<const zendral_dxf::Tag>, std::span<const zendral_dxf::Tag>>
split_embedded(std::span<const zendral_dxf::Tag> groups);

// The attribute fields read from the head of an attribute record: text, tag,
// invisible, modes, and for a definition also constant and prompt. `props`
// and `multiline` stay empty; the multiline text comes from the tail.
zendral_model::Attrib attrib_head(std::span<const zendral_dxf::Tag> head, bool definition);

// The multiline text of an attribute from the groups after the 101 marker,
// with the plain reading of its contents; none when there are no such groups.
// `extrusion_z` is the z of the record's extrusion as its common properties
// read it.
std::optional<zendral_model::MultilineAttrib> multiline_attrib(std::span<const zendral_dxf::Tag> tail,
                                                             double extrusion_z);

// Every attribute field a record gives: those of its head, and the multiline
// text of its tail, whose plain reading then stands as the single-line value.
// `props` stay empty.
zendral_model::Attrib attrib_fields(std::span<const zendral_dxf::Tag> groups, bool definition,
                                  double extrusion_z);

} // namespace zendral_io::dxf_read
