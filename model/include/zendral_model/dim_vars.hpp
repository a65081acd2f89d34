// Dimension variables: the header variables named after single dimension-style
// settings (DIMSCALE, DIMASZ, ...), the fixed table that pairs each with its
// style field, and the two operations that keep the header and the current
// dimension style in step.
//
//   json overrides = dim_overrides(drawing.header, drawing.dim_styles); // for a new dimension
//   sync_dim_vars(drawing.header, drawing.dim_styles);  // after DIMSTYLE changed
#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <vector>

#include "zendral_model/dim_style.hpp"
#include "zendral_model/header.hpp"

namespace zendral_model {

struct DimVar {
    std::string_view var;   // header variable, upper case
    std::string_view field; // key of the DimStyle JSON form
};

// Every DimStyle field but `name` and `annotative` has exactly one variable.
// Rows are processed in this order.
inline constexpr std::array<DimVar, 67> kDimVars{{
    {"DIMSCALE", "scale"},
    {"DIMASZ", "arrowSize"},
    {"DIMEXO", "extOffset"},
    {"DIMEXE", "extExtend"},
    {"DIMTXT", "textHeight"},
    {"DIMGAP", "textGap"},
    {"DIMDEC", "decimals"},
    {"DIMADEC", "angularDecimals"},
    {"DIMLFAC", "linearFactor"},
    {"DIMTAD", "textAbove"},
    {"DIMTIH", "textInsideHorizontal"},
    {"DIMTOH", "textOutsideHorizontal"},
    {"DIMBLK", "arrowBlock"},
    {"DIMBLK1", "arrowBlock1"},
    {"DIMBLK2", "arrowBlock2"},
    {"DIMTSZ", "tickSize"},
    {"DIMCLRD", "dimLineColor"},
    {"DIMCLRE", "extLineColor"},
    {"DIMCLRT", "textColor"},
    {"DIMTXSTY", "textStyle"},
    {"DIMPOST", "post"},
    {"DIMCEN", "centerMark"},
    {"DIMZIN", "zeroSuppression"},
    {"DIMLUNIT", "linearUnit"},
    {"DIMTOL", "tolerance"},
    {"DIMTP", "tolPlus"},
    {"DIMTM", "tolMinus"},
    {"DIMDLI", "baselineSpacing"},
    {"DIMDLE", "dimLineExtend"},
    {"DIMJUST", "textJust"},
    {"DIMRND", "round"},
    {"DIMDSEP", "decimalSeparator"},
    {"DIMFRAC", "fractionFormat"},
    {"DIMLIM", "limits"},
    {"DIMTDEC", "tolDecimals"},
    {"DIMTFAC", "tolScale"},
    {"DIMTZIN", "tolZeroSuppression"},
    {"DIMALT", "alt"},
    {"DIMALTF", "altFactor"},
    {"DIMALTD", "altDecimals"},
    {"DIMAPOST", "altPost"},
    {"DIMALTRND", "altRound"},
    {"DIMALTU", "altUnit"},
    {"DIMALTZ", "altZeroSuppression"},
    {"DIMAUNIT", "angularUnit"},
    {"DIMSE1", "suppressExt1"},
    {"DIMSE2", "suppressExt2"},
    {"DIMSD1", "suppressDim1"},
    {"DIMSD2", "suppressDim2"},
    {"DIMATFIT", "fit"},
    {"DIMTIX", "textInside"},
    {"DIMSOXD", "suppressOutsideArrows"},
    {"DIMTOFL", "forceLineInside"},
    {"DIMTMOVE", "textMove"},
    {"DIMTVP", "textVerticalPos"},
    {"DIMTOLJ", "tolJust"},
    {"DIMAZIN", "angularZeroSuppression"},
    {"DIMARCSYM", "arcSymbol"},
    {"DIMLDRBLK", "leaderArrowBlock"},
    {"DIMLTYPE", "dimLinetype"},
    {"DIMLTEX1", "extLinetype1"},
    {"DIMLTEX2", "extLinetype2"},
    {"DIMLWD", "dimLineweight"},
    {"DIMLWE", "extLineweight"},
    {"DIMFXLON", "fixedExt"},
    {"DIMFXL", "fixedExtLength"},
    {"DIMJOGANG", "jogAngle"},
}};

// The fields that name other records (a text style, arrow blocks, linetypes):
// two texts that differ only in ASCII case are the same setting.
bool is_dim_name_field(std::string_view field);

// The current dimension style: the first style whose name equals the DIMSTYLE
// text ("Standard" when DIMSTYLE is missing or not a text) ignoring ASCII
// case; null when none does.
const DimStyle* current_dim_style(const Header& header, const std::vector<DimStyle>& styles);

// The settings in which the header's dimension variables differ from the
// current style, as a JSON object from field key to the value as the style
// would store it, keys in byte order. Empty when nothing differs or there is no
// current style. A new dimension takes this as its overrides.
nlohmann::json dim_overrides(const Header& header, const std::vector<DimStyle>& styles);

// Copies the current style's settings into the dimension variables the header
// already holds, each keeping its alternative; a variable whose alternative
// cannot hold the setting (a point, a colour in an integer...) is removed.
// Never adds a variable; does nothing without a current style.
void sync_dim_vars(Header& header, const std::vector<DimStyle>& styles);

} // namespace zendral_model
