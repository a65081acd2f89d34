// Multileaders read from DXF, in three stages, because the record names by
// handle things the reader meets at different times:
//
//   MLeader ml = dxf_mleader::read(groups);           // building the entity
//   Pending p = dxf_mleader::resolve(groups, ml,      // entity pass: text
//                   text_styles, block_records);      //   style and block names
//   dxf_mleader::apply(drawing, pending, styles);     // after OBJECTS: style
//                                                     //   names and attributes
//
// No stage fails: unreadable numbers count as 0, unknown handles keep the
// defaults, and what lies beyond the limits of one record is skipped.
//
// Public because the reader's state in dxf_read.hpp holds the multileaders
// waiting for their last stage; code outside io has no use of its own for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zendral_dxf/tag.hpp"
#include "zendral_io/dxf_handle_keyed.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/leader.hpp"

namespace zendral_io::dxf_mleader {

// What one record may hold; anything past these is skipped.
inline constexpr std::size_t kMaxRoots = 256;
inline constexpr std::size_t kMaxLines = 4096;       // over all leaders
inline constexpr std::size_t kMaxVertices = 100'000; // over all lines
inline constexpr std::size_t kMaxAttributes = 4096;

// A point given as three groups; present when its first coordinate was given.
struct OptPoint {
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> z;

    // The point, missing second and third coordinates as 0; none without x.
    std::optional<zendral_model::Vec3> get() const;
    friend bool operator==(const OptPoint&, const OptPoint&) = default;
};

// One LEADER of the context data.
struct Root {
    OptPoint connection;          // 10, 20, 30
    std::optional<double> dogleg; // 40
    std::vector<std::vector<zendral_model::Vec3>> lines;
    friend bool operator==(const Root&, const Root&) = default;
};

// What the groups of one record say, before interpretation. "Outside" is the
// record level, "context" the CONTEXT_DATA block.
struct Parsed {
    // outside
    std::optional<std::int64_t> leader_type;  // 170
    std::optional<double> dogleg_length;      // 41
    std::optional<double> arrow_size;         // 42
    std::optional<std::int64_t> content_type; // 172
    OptPoint content_scale;                   // 10, 20, 30
    std::optional<double> block_rotation;     // 43
    std::optional<std::string> style;         // 340
    std::optional<std::string> text_style;    // 343
    std::optional<std::string> block;         // 344
    std::optional<bool> dogleg_enabled;       // 291
    std::optional<bool> text_frame;           // 292
    // (attribute definition handle, value): 330 then 302
    std::vector<std::pair<std::string, std::string>> attributes;
    // context data
    OptPoint content_base;                          // 10, 20, 30
    std::optional<double> text_height;              // 41
    std::optional<double> context_arrow_size;       // 140
    OptPoint text_location;                         // 12, 22, 32
    OptPoint text_direction;                        // 13, 23, 33
    std::optional<double> text_rotation;            // 42
    std::optional<double> text_width;               // 43
    std::optional<double> line_spacing;             // 45
    std::optional<std::int64_t> line_spacing_style; // 170
    std::optional<std::int64_t> text_attachment;    // 171
    OptPoint block_location;                        // 15, 25, 35
    OptPoint block_scale;                           // 16, 26, 36
    std::optional<double> context_block_rotation;   // 46
    std::optional<std::string> text_contents;       // 304
    std::optional<std::string> context_text_style;  // 340
    std::optional<std::string> context_block;       // 341
    std::optional<bool> has_text;                   // 290
    std::optional<bool> has_block;                  // 296
    std::vector<Root> roots;                        // 302 "LEADER"
    // The text's background: 91, 141, 92, 291 and 292 of the context data,
    // as read, in file order (the last of a code counts).
    std::vector<zendral_model::RawTag> text_fill;
    // both levels: 173 / 95 outside (the first wins), 174 / 175 in context
    std::optional<std::int64_t> left_attachment;
    std::optional<std::int64_t> right_attachment;
};

// What `resolve` leaves for `apply`.
struct Pending {
    std::vector<std::pair<std::string, std::string>> attributes;
    std::optional<std::string> style; // MLEADERSTYLE handle
    friend bool operator==(const Pending&, const Pending&) = default;
};

// Handle text (trimmed, ASCII upper case) to a name.
using NameMap = std::unordered_map<std::string, std::string>;

// The group's text trimmed and upper-cased in ASCII; none when that is
// empty or "0".
std::optional<std::string> handle(const zendral_dxf::Tag& t);

// The groups of one record, from just after its "AcDbMLeader" marker (else
// after its last subclass marker, else from the start).
Parsed parse(std::span<const zendral_dxf::Tag> groups);

// The multileader of one record, with provisional names: the style and a
// text content's style "Standard", a block content's block name empty.
zendral_model::MLeader read(std::span<const zendral_dxf::Tag> groups);

// Puts in the text style name (through `text_styles`, STYLE handle to name)
// and the block name (through `blocks`, BLOCK_RECORD handle to name); a block
// content whose block is not found is removed. Returns what `apply` needs.
Pending resolve(std::span<const zendral_dxf::Tag> groups, zendral_model::MLeader& mleader,
                const NameMap& text_styles, const NamesByHandle& blocks);

// After OBJECTS: each pending multileader, in model space, a layout or a
// block definition, takes its style name through `styles` (MLEADERSTYLE
// handle to name) and its block content's attributes from the attribute
// definitions of the content block.
void apply(zendral_model::Drawing& drawing,
           const std::vector<std::pair<zendral_model::Handle, Pending>>& pending,
           const NameMap& styles);

} // namespace zendral_io::dxf_mleader
