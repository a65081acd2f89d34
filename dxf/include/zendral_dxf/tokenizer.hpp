// From file bytes to groups: the only entry from a DXF file into the DXF layer.
// Sections and records are cut from the group list afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_dxf/error.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_dxf {

// The first 22 bytes of a binary DXF file.
inline constexpr std::array<unsigned char, 22> kBinarySentinel = {
    0x41, 0x75, 0x74, 0x6F, 0x43, 0x41, 0x44, 0x20, 0x42, 0x69, 0x6E,
    0x61, 0x72, 0x79, 0x20, 0x44, 0x58, 0x46, 0x0D, 0x0A, 0x1A, 0x00};

using Tags = std::vector<Tag>;
using TagsResult = zendral_base::Result<Tags, DxfError>;

// The groups of a whole file, ASCII or binary (told apart by the sentinel).
// More groups than `limit` fails with TooLarge; for ASCII input the count is
// estimated from the line feeds before anything is decoded.
TagsResult parse_with_limit(std::string_view bytes, std::uint64_t limit);
// The groups of the decoded text of an ASCII file.
TagsResult parse_ascii_with_limit(std::string_view text, std::uint64_t limit);
// The groups of the bytes that follow the sentinel of a binary file.
TagsResult parse_binary_with_limit(std::string_view bytes, std::uint64_t limit);

// The sections of a group list (0/SECTION ... 0/ENDSEC); groups outside them
// are dropped.
std::vector<Section> sections(const std::vector<Tag>& tags);
// The records of a section body, each starting at a code-0 group; groups
// before the first one are dropped.
std::vector<Section> records(const std::vector<Tag>& tags);

} // namespace zendral_dxf
