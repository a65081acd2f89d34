// The parts of an attribute record (ATTRIB after a block reference, ATTDEF
// on its own) that do not depend on its embedded multiline text.
#pragma once

#include <span>
#include <utility>

#include "zendral_doc/entity.hpp"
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
zendral_doc::Attrib attrib_head(std::span<const zendral_dxf::Tag> head, bool definition);

} // namespace zendral_io::dxf_read
