// Dimension variables in DXF: the table that ties each dimension-style field
// to its variable, group code and value kind, the reading of one group into
// the field's JSON value, and the reading of a list of (code, value) pairs as
// DIMENSION overrides ("DSTYLE") and DIMSTYLE extras ("DIMVARS") carry them.
//
//   const HandleNames names{rx.text_style_names, rx.block_names, rx.linetype_names};
//   if (auto f = dim_field(tag.code))
//       if (auto v = decode(f->kind, tag, names)) fields[std::string(f->field)] = *v;
//   nlohmann::json overrides = read_dimvar_list(xdata_list(xdata(tags, "ACAD"), "DSTYLE"), names);
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zendral_dxf/tag.hpp"
#include "zendral_io/dxf_handle_keyed.hpp"
#include "zendral_model/entity/common.hpp"

namespace zendral_io::dxf_ext {

// How a variable's value is held: its JSON form in a dimension style and its
// form in a DXF group.
enum class DimVarKind : std::uint8_t {
    Real,       // number; a real
    Angle,      // number of degrees; a real in radians
    Integer,    // integer number; an integer
    Flag,       // true or false; integer 1 or 0
    Text,       // string; text
    Colour,     // a colour's JSON form; 0 by block, 1..255 palette index, 256 by layer
    Character,  // one-character string; the character's code point
    TextStyle,  // text style name; handle of the STYLE record
    ArrowBlock, // arrowhead block name, empty for the default; BLOCK_RECORD handle, "0" default
    Linetype,   // linetype name, empty for none; handle of the LTYPE record
};

struct DimVarRow {
    std::string_view field; // key of the DimStyle JSON form and of dimension overrides
    std::string_view var;   // the dimension variable of that field
    std::int32_t code;      // group code in DIMSTYLE records and pair lists
    DimVarKind kind;
};

// Every dimension variable that DXF carries by group code. The order is the
// order in which a DIMSTYLE record's variables are written.
inline constexpr std::array<DimVarRow, 67> kDimVarRows{{
    {"post", "DIMPOST", 3, DimVarKind::Text},
    {"altPost", "DIMAPOST", 4, DimVarKind::Text},
    {"scale", "DIMSCALE", 40, DimVarKind::Real},
    {"arrowSize", "DIMASZ", 41, DimVarKind::Real},
    {"extOffset", "DIMEXO", 42, DimVarKind::Real},
    {"baselineSpacing", "DIMDLI", 43, DimVarKind::Real},
    {"extExtend", "DIMEXE", 44, DimVarKind::Real},
    {"round", "DIMRND", 45, DimVarKind::Real},
    {"dimLineExtend", "DIMDLE", 46, DimVarKind::Real},
    {"tolPlus", "DIMTP", 47, DimVarKind::Real},
    {"tolMinus", "DIMTM", 48, DimVarKind::Real},
    {"textHeight", "DIMTXT", 140, DimVarKind::Real},
    {"centerMark", "DIMCEN", 141, DimVarKind::Real},
    {"tickSize", "DIMTSZ", 142, DimVarKind::Real},
    {"altFactor", "DIMALTF", 143, DimVarKind::Real},
    {"linearFactor", "DIMLFAC", 144, DimVarKind::Real},
    {"tolScale", "DIMTFAC", 146, DimVarKind::Real},
    {"textGap", "DIMGAP", 147, DimVarKind::Real},
    {"altRound", "DIMALTRND", 148, DimVarKind::Real},
    {"tolerance", "DIMTOL", 71, DimVarKind::Flag},
    {"limits", "DIMLIM", 72, DimVarKind::Flag},
    {"textInsideHorizontal", "DIMTIH", 73, DimVarKind::Flag},
    {"textOutsideHorizontal", "DIMTOH", 74, DimVarKind::Flag},
    {"suppressExt1", "DIMSE1", 75, DimVarKind::Flag},
    {"suppressExt2", "DIMSE2", 76, DimVarKind::Flag},
    {"textAbove", "DIMTAD", 77, DimVarKind::Integer},
    {"zeroSuppression", "DIMZIN", 78, DimVarKind::Integer},
    {"alt", "DIMALT", 170, DimVarKind::Flag},
    {"altDecimals", "DIMALTD", 171, DimVarKind::Integer},
    {"dimLineColor", "DIMCLRD", 176, DimVarKind::Colour},
    {"extLineColor", "DIMCLRE", 177, DimVarKind::Colour},
    {"textColor", "DIMCLRT", 178, DimVarKind::Colour},
    {"angularDecimals", "DIMADEC", 179, DimVarKind::Integer},
    {"decimals", "DIMDEC", 271, DimVarKind::Integer},
    {"tolDecimals", "DIMTDEC", 272, DimVarKind::Integer},
    {"altUnit", "DIMALTU", 273, DimVarKind::Integer},
    {"angularUnit", "DIMAUNIT", 275, DimVarKind::Integer},
    {"fractionFormat", "DIMFRAC", 276, DimVarKind::Integer},
    {"linearUnit", "DIMLUNIT", 277, DimVarKind::Integer},
    {"decimalSeparator", "DIMDSEP", 278, DimVarKind::Character},
    {"textJust", "DIMJUST", 280, DimVarKind::Integer},
    {"tolZeroSuppression", "DIMTZIN", 284, DimVarKind::Integer},
    {"altZeroSuppression", "DIMALTZ", 285, DimVarKind::Integer},
    {"textStyle", "DIMTXSTY", 340, DimVarKind::TextStyle},
    {"arrowBlock", "DIMBLK", 342, DimVarKind::ArrowBlock},
    {"arrowBlock1", "DIMBLK1", 343, DimVarKind::ArrowBlock},
    {"arrowBlock2", "DIMBLK2", 344, DimVarKind::ArrowBlock},
    {"fixedExtLength", "DIMFXL", 49, DimVarKind::Real},
    {"jogAngle", "DIMJOGANG", 50, DimVarKind::Angle},
    {"angularZeroSuppression", "DIMAZIN", 79, DimVarKind::Integer},
    {"arcSymbol", "DIMARCSYM", 90, DimVarKind::Integer},
    {"textVerticalPos", "DIMTVP", 145, DimVarKind::Real},
    {"forceLineInside", "DIMTOFL", 172, DimVarKind::Flag},
    {"textInside", "DIMTIX", 174, DimVarKind::Flag},
    {"suppressOutsideArrows", "DIMSOXD", 175, DimVarKind::Flag},
    {"textMove", "DIMTMOVE", 279, DimVarKind::Integer},
    {"suppressDim1", "DIMSD1", 281, DimVarKind::Flag},
    {"suppressDim2", "DIMSD2", 282, DimVarKind::Flag},
    {"tolJust", "DIMTOLJ", 283, DimVarKind::Integer},
    {"fit", "DIMATFIT", 289, DimVarKind::Integer},
    {"fixedExt", "DIMFXLON", 290, DimVarKind::Flag},
    {"leaderArrowBlock", "DIMLDRBLK", 341, DimVarKind::ArrowBlock},
    {"dimLinetype", "DIMLTYPE", 345, DimVarKind::Linetype},
    {"extLinetype1", "DIMLTEX1", 346, DimVarKind::Linetype},
    {"extLinetype2", "DIMLTEX2", 347, DimVarKind::Linetype},
    {"dimLineweight", "DIMLWD", 371, DimVarKind::Integer},
    {"extLineweight", "DIMLWE", 372, DimVarKind::Integer},
}};

// The field a group code carries and the kind of its value.
struct DimField {
    std::string_view field;
    DimVarKind kind;
    friend bool operator==(const DimField&, const DimField&) = default;
};

// The field of a DIMSTYLE group code; none for a code that carries no field.
std::optional<DimField> dim_field(std::int32_t code);

// Group codes of DIMSTYLE records for dimension variables that no field of a
// style holds, kept with the style as read (`DimStyle::kept`): the text fill
// and its colour (69, and the 70 after the record's flags), the decimals and
// zeros of alternate tolerances (274, 286) and the cursor placement of text
// (288).
bool kept_style_code(std::int32_t code);
// Of those, the ones that releases before 2007 have no group for: the text
// fill and its colour.
bool kept_style_code_since_2007(std::int32_t code);

using NameMap = std::unordered_map<std::string, std::string>;

// Record names by handle text (trimmed, ASCII upper case), as the reader
// collects them from the tables.
struct HandleNames {
    const NameMap& text_styles;
    const NamesByHandle& blocks; // block records
    const NameMap& linetypes;
};

// The JSON value of a field of the kind from one group; handles become names
// through the maps. None when the group gives no value: a colour outside 16
// bits, a code point that is no printable character, a handle that names no
// record.
std::optional<nlohmann::json> decode(DimVarKind kind, const zendral_dxf::Tag& group,
                                     const HandleNames& names);

// The fields of a pair list (the groups inside its braces): each 1070 group
// holds a variable's group code and the group after it the value. Looks at no
// more than 8192 groups. Unknown codes and values a dimension style cannot
// hold are passed over; a later pair for a field replaces an earlier one.
// Returns a JSON object from field key to the value as a style holds it.
nlohmann::json read_dimvar_list(const std::vector<zendral_dxf::Tag>& body,
                                const HandleNames& names);

// The pairs of a pair list for the variables no field holds (those of
// `kept_style_code`), as (variable code, value text) in the order of the
// list; a later pair for a code replaces an earlier one. A dimension keeps
// them with its overrides (`Dimension::keptOverrides`).
std::vector<zendral_model::RawTag> read_kept_dimvars(const std::vector<zendral_dxf::Tag>& body);

} // namespace zendral_io::dxf_ext
