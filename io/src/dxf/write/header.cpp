// HEADER and CLASSES sections.

#include "dxf/write/header.hpp"

#include "dxf/write/anno.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "dxf/ext/dimvars.hpp"
#include "dxf/ext/write.hpp"
#include "dxf/kept/records.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_dxf/codepage.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/dim_vars.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/space.hpp"

namespace zendral_io::dxf_write {

using zendral_model::HVal;
using zendral_dxf::Version;

namespace {

// Codes -3 and -2 stand for a 3D and a 2D point at 10, 20 (, 30).
constexpr std::int32_t kPoint3 = -3;
constexpr std::int32_t kPoint2 = -2;

struct HeaderVar {
    std::string_view name;
    std::int32_t code;
};

constexpr std::array<HeaderVar, 41> kHeaderVars{{
    {"INSBASE", kPoint3},  {"LIMMIN", kPoint2}, {"LIMMAX", kPoint2}, {"SNAPUNIT", kPoint2},
    {"GRIDUNIT", kPoint2}, {"ORTHOMODE", 70},   {"FILLMODE", 70},    {"MIRRTEXT", 70},
    {"LTSCALE", 40},       {"ATTMODE", 70},     {"TEXTSIZE", 40},    {"TRACEWID", 40},
    {"CMLSTYLE", 2},       {"CMLJUST", 70},     {"CMLSCALE", 40},    {"TEXTSTYLE", 7},
    {"CLAYER", 8},         {"CELTYPE", 6},      {"CECOLOR", 62},     {"CELTSCALE", 40},
    {"DIMSCALE", 40},      {"DIMSTYLE", 2},     {"LUNITS", 70},      {"LUPREC", 70},
    {"AUNITS", 70},        {"AUPREC", 70},      {"ELEVATION", 40},   {"THICKNESS", 40},
    {"FILLETRAD", 40},     {"CHAMFERA", 40},    {"CHAMFERB", 40},    {"ANGBASE", 50},
    {"ANGDIR", 70},        {"PDMODE", 70},      {"PDSIZE", 40},      {"PLINEWID", 40},
    {"CELWEIGHT", 370},    {"LWDISPLAY", 290},  {"INSUNITS", 70},    {"MEASUREMENT", 70},
    {"PSLTSCALE", 70},
}};

// The variables written in places of their own, which the reader also takes
// apart from the others: the release and the code page lead the section, the
// extents follow them and the handle seed closes it.
constexpr std::array<std::string_view, 5> kWrittenApart{"ACADVER", "DWGCODEPAGE", "EXTMIN",
                                                        "EXTMAX", "HANDSEED"};

// The variables off the fixed list whose groups other readers know: every
// dimension variable, and the names, flags and handles that a group of the
// value's own kind would not carry (a text style name in 7, a material in
// 347, an on/off flag in 290). Sorted by name.
constexpr HeaderVar kKnownVars[] = {
    {"CAMERADISPLAY", 290},
    {"CEPSNTYPE", 380},
    {"CMATERIAL", 347},
    {"CMLEADERSTYLE", 2},
    {"CSHADOW", 280},
    {"CTABLESTYLE", 2},
    {"DGNFRAME", 280},
    {"DIMADEC", 70},
    {"DIMALT", 70},
    {"DIMALTD", 70},
    {"DIMALTF", 40},
    {"DIMALTRND", 40},
    {"DIMALTU", 70},
    {"DIMALTZ", 70},
    {"DIMAPOST", 1},
    {"DIMARCSYM", 70},
    {"DIMASSOC", 280},
    {"DIMASZ", 40},
    {"DIMATFIT", 70},
    {"DIMAUNIT", 70},
    {"DIMAZIN", 70},
    {"DIMBLK", 1},
    {"DIMBLK1", 1},
    {"DIMBLK2", 1},
    {"DIMCEN", 40},
    {"DIMCLRD", 70},
    {"DIMCLRE", 70},
    {"DIMCLRT", 70},
    {"DIMDEC", 70},
    {"DIMDLE", 40},
    {"DIMDLI", 40},
    {"DIMDSEP", 70},
    {"DIMEXE", 40},
    {"DIMEXO", 40},
    {"DIMFRAC", 70},
    {"DIMFXL", 40},
    {"DIMFXLON", 70},
    {"DIMGAP", 40},
    {"DIMJOGANG", 40},
    {"DIMJUST", 70},
    {"DIMLDRBLK", 1},
    {"DIMLFAC", 40},
    {"DIMLIM", 70},
    {"DIMLTEX1", 6},
    {"DIMLTEX2", 6},
    {"DIMLTYPE", 6},
    {"DIMLUNIT", 70},
    {"DIMLWD", 70},
    {"DIMLWE", 70},
    {"DIMPOST", 1},
    {"DIMRND", 40},
    {"DIMSD1", 70},
    {"DIMSD2", 70},
    {"DIMSE1", 70},
    {"DIMSE2", 70},
    {"DIMSOXD", 70},
    {"DIMTAD", 70},
    {"DIMTDEC", 70},
    {"DIMTFAC", 40},
    {"DIMTIH", 70},
    {"DIMTIX", 70},
    {"DIMTM", 40},
    {"DIMTMOVE", 70},
    {"DIMTOFL", 70},
    {"DIMTOH", 70},
    {"DIMTOL", 70},
    {"DIMTOLJ", 70},
    {"DIMTP", 40},
    {"DIMTSZ", 40},
    {"DIMTVP", 40},
    {"DIMTXSTY", 7},
    {"DIMTXT", 40},
    {"DIMTZIN", 70},
    {"DIMZIN", 70},
    {"DRAGVS", 349},
    {"DWFFRAME", 280},
    {"ENDCAPS", 280},
    {"EXTNAMES", 290},
    {"FINGERPRINTGUID", 2},
    {"HALOGAP", 280},
    {"HIDETEXT", 280},
    {"INDEXCTL", 280},
    {"INTERFERECOLOR", 62},
    {"INTERFEREOBJVS", 345},
    {"INTERFEREVPVS", 346},
    {"INTERSECTIONDISPLAY", 280},
    {"JOINSTYLE", 280},
    {"LIGHTGLYPHDISPLAY", 280},
    {"LOFTNORMALS", 280},
    {"OBSLTYPE", 280},
    {"OLESTARTUP", 290},
    {"PLIMMAX", kPoint2},
    {"PLIMMIN", kPoint2},
    {"PSTYLEMODE", 290},
    {"PUCSBASE", 2},
    {"PUCSNAME", 2},
    {"PUCSORTHOREF", 2},
    {"REALWORLDSCALE", 290},
    {"REQUIREDVERSIONS", 160},
    {"SHOWHIST", 280},
    {"SNAPANG", 50},
    {"SOLIDHIST", 280},
    {"SORTENTS", 280},
    {"TILEMODELIGHTSYNCH", 280},
    {"UCSBASE", 2},
    {"UCSNAME", 2},
    {"UCSORTHOREF", 2},
    {"VERSIONGUID", 2},
    {"XCLIPFRAME", 280},
    {"XEDIT", 290},
};

static_assert(std::is_sorted(std::begin(kKnownVars), std::end(kKnownVars),
                             [](const HeaderVar& a, const HeaderVar& b) {
                                 return a.name < b.name;
                             }));

constexpr double kDegPerRad = 57.29577951308232;

const HeaderVar* known_var(std::string_view name) {
    const auto* end = std::end(kKnownVars);
    const auto* it =
        std::lower_bound(std::begin(kKnownVars), end, name,
                         [](const HeaderVar& v, std::string_view n) { return v.name < n; });
    return it != end && it->name == name ? it : nullptr;
}

bool on_fixed_list(std::string_view name) {
    return std::any_of(kHeaderVars.begin(), kHeaderVars.end(),
                       [&](const HeaderVar& v) { return v.name == name; });
}

enum class Slot { Point, Real, Int, Text };

Slot slot_of(std::int32_t code) {
    if (code == kPoint3 || code == kPoint2) return Slot::Point;
    switch (zendral_dxf::kind_of(code)) {
    case zendral_dxf::ValueKind::Real:
        return Slot::Real;
    case zendral_dxf::ValueKind::Int16:
    case zendral_dxf::ValueKind::Int32:
    case zendral_dxf::ValueKind::Int64:
    case zendral_dxf::ValueKind::Bool:
        return Slot::Int;
    default:
        return Slot::Text;
    }
}

// A real truncated toward zero; none when it is not finite. Magnitudes beyond
// the 64-bit range saturate instead of overflowing the conversion.
std::optional<std::int64_t> truncated(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (v >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (v < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(v));
}

// SNAPUNIT must be positive and GRIDUNIT not negative in both axes; anything
// else falls back to the common half-unit spacing.
zendral_geom::Vec3 spacing(std::string_view name, const zendral_geom::Vec3& p) {
    const bool finite = std::isfinite(p.x) && std::isfinite(p.y);
    const bool ok =
        name == "SNAPUNIT" ? finite && p.x > 0 && p.y > 0 : finite && p.x >= 0 && p.y >= 0;
    return ok ? p : zendral_geom::Vec3{0.5, 0.5, 0.0};
}

// The character code a one-character decimal separator is written as, the
// way the reader takes it back; none for any other text.
std::optional<std::int64_t> separator_code(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t at = 0;
    const char32_t c = zendral_base::utf8::decode(text, at);
    if (at != text.size() || c == zendral_base::utf8::kReplacement) return std::nullopt;
    if (c < 32 || (c >= 127 && c <= 159) || c > 0x7FFF) return std::nullopt;
    return static_cast<std::int64_t>(c);
}

// The variable at the code its row gives, the value converted to the kind of
// that code (an integer widened for a real code, a real truncated for an
// integer code, a numeric text read); a value the code cannot take writes
// nothing.
void write_var(W& w, const HeaderVar& var, const HVal& value) {
    const std::string label = "$" + std::string(var.name);
    const Slot slot = slot_of(var.code);
    // The file holds the jog angle in radians; the model holds degrees.
    const double unit = var.name == "DIMJOGANG" ? 1.0 / kDegPerRad : 1.0;
    std::visit(zendral_base::Overloaded{
                   [&](const HVal::Point& p) {
                       if (slot != Slot::Point) return;
                       zendral_geom::Vec3 v = p.value;
                       if (var.name == "SNAPUNIT" || var.name == "GRIDUNIT")
                           v = spacing(var.name, v);
                       w.s(9, label);
                       if (var.code == kPoint3) {
                           w.p(10, v);
                       } else {
                           w.p2(10, v.x, v.y);
                       }
                   },
                   [&](const HVal::Int& i) {
                       if (slot == Slot::Real) {
                           w.s(9, label);
                           w.f(var.code, static_cast<double>(i.value) * unit);
                       } else if (slot == Slot::Int) {
                           w.s(9, label);
                           w.i(var.code, i.value);
                       }
                   },
                   [&](const HVal::Real& r) {
                       if (slot == Slot::Real) {
                           w.s(9, label);
                           w.f(var.code, r.value * unit);
                       } else if (slot == Slot::Int) {
                           const auto n = truncated(r.value);
                           if (!n) return;
                           w.s(9, label);
                           w.i(var.code, *n);
                       }
                   },
                   [&](const HVal::Str& t) {
                       const std::string_view trimmed = zendral_base::utf8::trim(t.value);
                       if (var.name == "DIMDSEP") {
                           // The separator itself, as its character code; a
                           // text that is no single character stays text.
                           w.s(9, label);
                           if (const auto c = separator_code(t.value))
                               w.i(var.code, *c);
                           else
                               w.s(1, t.value);
                       } else if (slot == Slot::Real) {
                           const auto v = zendral_model::parse_decimal_f64(trimmed);
                           if (!v) return;
                           w.s(9, label);
                           w.f(var.code, *v * unit);
                       } else if (slot == Slot::Int) {
                           const auto v = zendral_model::parse_decimal_i64(trimmed);
                           if (!v) return;
                           w.s(9, label);
                           w.i(var.code, *v);
                       } else if (slot == Slot::Text) {
                           w.s(9, label);
                           w.s(var.code, t.value);
                       }
                   },
               },
               value.value);
}

// A variable nobody else knows, at the group its value's kind takes: a point
// at 10, 20, 30; an integer at the smallest integer group that holds it (a
// binary file keeps 70 in 16 bits and 90 in 32); a real at 40; a text at 1.
void write_own_kind(W& w, std::string_view name, const HVal& value) {
    w.s(9, "$" + std::string(name));
    std::visit(zendral_base::Overloaded{
                   [&](const HVal::Point& p) { w.p(10, p.value); },
                   [&](const HVal::Int& i) {
                       const auto fits = [&](auto limits) {
                           return i.value >= decltype(limits)::min() &&
                                  i.value <= decltype(limits)::max();
                       };
                       if (fits(std::numeric_limits<std::int16_t>{}))
                           w.i(70, i.value);
                       else if (fits(std::numeric_limits<std::int32_t>{}))
                           w.i(90, i.value);
                       else
                           w.i(160, i.value);
                   },
                   [&](const HVal::Real& r) { w.f(40, r.value); },
                   [&](const HVal::Str& t) { w.s(1, t.value); },
               },
               value.value);
}

// One setting of a dimension style as the header variable holds it: names
// and texts as text, colours as their palette number, flags as 0 or 1, the
// jog angle in degrees as the model keeps it. None for a value the variable
// cannot take.
std::optional<HVal> style_var(const dxf_ext::DimVarRow& row, const nlohmann::json& value) {
    using dxf_ext::DimVarKind;
    switch (row.kind) {
    case DimVarKind::Angle:
        if (!value.is_number()) return std::nullopt;
        return HVal::Real{value.get<double>()};
    case DimVarKind::Text:
    case DimVarKind::Character:
    case DimVarKind::TextStyle:
    case DimVarKind::ArrowBlock:
    case DimVarKind::Linetype:
        if (!value.is_string()) return std::nullopt;
        return HVal::Str{value.get<std::string>()};
    case DimVarKind::Real:
    case DimVarKind::Integer:
    case DimVarKind::Flag:
    case DimVarKind::Colour:
        break;
    }
    const auto encoded = dxf_ext::encode(row.kind, value, {});
    if (!encoded) return std::nullopt;
    if (const auto* r = std::get_if<DimValue::Real>(&encoded->v)) return HVal::Real{r->value};
    if (const auto* i = std::get_if<DimValue::Int>(&encoded->v)) return HVal::Int{i->value};
    return std::nullopt;
}

} // namespace

std::vector<std::pair<std::string_view, HVal>> style_dim_vars(const zendral_model::Drawing& d) {
    std::vector<std::pair<std::string_view, HVal>> out;
    const zendral_model::DimStyle* style = zendral_model::current_dim_style(d.header, d.dim_styles);
    if (style == nullptr) return out;
    const nlohmann::json fields = zendral_model::to_json_value(*style);
    for (const dxf_ext::DimVarRow& row : dxf_ext::kDimVarRows) {
        if (d.header.get(row.var) != nullptr) continue;
        const auto it = fields.find(row.field);
        if (it == fields.end()) continue;
        std::optional<HVal> value = style_var(row, *it);
        if (!value) continue;
        // The style's record names its text style and linetypes by handle,
        // which a reader turns into the name the table holds: the header
        // names them so too, and a save of the file read back writes the
        // same.
        if (auto* text = std::get_if<HVal::Str>(&value->value)) {
            const zendral_model::TextStyle* ts = nullptr;
            const zendral_model::Linetype* lt = nullptr;
            if (row.kind == dxf_ext::DimVarKind::TextStyle) ts = d.text_style(text->value);
            if (row.kind == dxf_ext::DimVarKind::Linetype) lt = d.linetype(text->value);
            if (ts != nullptr) text->value = ts->name;
            if (lt != nullptr) text->value = lt->name;
        }
        out.emplace_back(row.var, std::move(*value));
    }
    return out;
}

std::optional<zendral_model::Header> header_with_style_dim_vars(const zendral_model::Drawing& d) {
    std::vector<std::pair<std::string_view, HVal>> missing = style_dim_vars(d);
    if (missing.empty()) return std::nullopt;
    zendral_model::Header out = d.header;
    for (auto& [name, value] : missing) out.set(name, std::move(value));
    return out;
}

std::string style_dim_var_names(const zendral_model::Drawing& d) {
    std::string names;
    for (const auto& [name, value] : style_dim_vars(d)) {
        if (!names.empty()) names += ',';
        names += name;
    }
    return names;
}

namespace {

// Every variable of the header that the fixed list and the groups written
// apart leave: in name order, at the group other readers know for it, else
// at the group of its value's kind. The system's own texts travel in their
// own record (ZENDRAL_HEADERTEXT) and handles name nothing in a file of a
// drawing that kept no object of the file it was read from.
void write_others(W& w, const zendral_model::Header& header, bool kept_objects) {
    for (const auto& [name, value] : header.vars()) {
        if (std::find(kWrittenApart.begin(), kWrittenApart.end(), name) != kWrittenApart.end() ||
            on_fixed_list(name))
            continue;
        if (name.starts_with(dxf_ext::kOwnHeaderPrefix) &&
            std::holds_alternative<HVal::Str>(value.value))
            continue;
        if (const HeaderVar* known = known_var(name)) {
            if (dxf_raw::pointer_code(known->code) && !kept_objects) continue;
            write_var(w, *known, value);
        } else {
            write_own_kind(w, name, value);
        }
    }
}

struct ClassRow {
    std::string_view record;
    std::string_view name;
    std::int64_t proxy;
    std::int64_t entity;
};

void write_class(W& w, const ClassRow& row) {
    w.s(0, "CLASS");
    w.s(1, row.record);
    w.s(2, row.name);
    w.s(3, "ObjectDBX Classes");
    w.i(90, row.proxy);
    // The instance count, known only once every record is written: held in
    // its place from the start, so that filling it in moves no group of the
    // list (putting it in later would move every group after it).
    w.i(91, 0);
    w.i(280, 0);
    w.i(281, row.entity);
}

} // namespace

std::string header_codepage(const zendral_model::Header& header, Version release) {
    constexpr std::string_view kDefault = "ANSI_1252";
    if (release >= Version::R2007) return std::string(kDefault);
    const HVal* v = header.get("DWGCODEPAGE");
    if (v == nullptr) return std::string(kDefault);
    const auto* text = std::get_if<HVal::Str>(&v->value);
    if (text == nullptr) return std::string(kDefault);
    const std::string_view name = zendral_base::utf8::trim(text->value);
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (name.empty() || name.size() > 32 || !ascii || !zendral_dxf::codepage::decoder(name)) {
        return std::string(kDefault);
    }
    return std::string(name);
}

std::size_t write_header(W& w, const zendral_model::Drawing& drawing, Version release) {
    return write_header(w, drawing, release, drawing.extents(zendral_model::Space::model()));
}

std::size_t write_header(W& w, const zendral_model::Drawing& drawing, Version release,
                         const zendral_geom::Bounds2& ext) {
    w.s(0, "SECTION");
    w.s(2, "HEADER");
    w.s(9, "$ACADVER");
    w.s(1, release.acadver());
    w.s(9, "$DWGCODEPAGE");
    w.s(3, header_codepage(drawing.header, release));

    if (ext.is_valid()) {
        w.s(9, "$EXTMIN");
        w.p(10, {ext.min.x, ext.min.y, 0.0});
        w.s(9, "$EXTMAX");
        w.p(10, {ext.max.x, ext.max.y, 0.0});
    }

    // Other readers take the settings of dimensions from the header alone:
    // every dimension variable the header lacks is written as the current
    // style has it; those it holds are written as they are.
    const std::optional<zendral_model::Header> with_dims = header_with_style_dim_vars(drawing);
    const zendral_model::Header& header = with_dims ? *with_dims : drawing.header;
    for (const HeaderVar& var : kHeaderVars) {
        if (const HVal* value = header.get(var.name)) write_var(w, var, *value);
    }
    write_others(w, header, !drawing.foreign->empty());

    w.s(9, "$HANDSEED");
    const std::size_t seed = w.tags.size();
    w.s(5, "0");
    w.s(0, "ENDSEC");
    return seed;
}

void write_classes(W& w, const Ctx& ctx, const ClassUse& use) {
    w.s(0, "SECTION");
    w.s(2, "CLASSES");
    write_class(w, {"TABLESTYLE", "AcDbTableStyle", 4095, 0});
    write_class(w, {"MLEADERSTYLE", "AcDbMLeaderStyle", 4095, 0});
    write_class(w, {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", 0, 0});
    write_class(w, {"ACDBPLACEHOLDER", "AcDbPlaceHolder", 0, 0});
    if (!ctx.table_blocks.empty()) write_class(w, {"ACAD_TABLE", "AcDbTable", 1025, 1});
    if (use.helix) write_class(w, {"HELIX", "AcDbHelix", 4095, 1});
    if (use.dim_assoc) write_class(w, {"DIMASSOC", "AcDbDimAssoc", 0, 0});
    if (ctx.version >= Version::R2007 && use.multileader) {
        write_class(w, {"MULTILEADER", "AcDbMLeader", 1025, 1});
    }
    if (use.wipeout) {
        write_class(w, {"WIPEOUT", "AcDbWipeout", 127, 1});
        write_class(w, {"WIPEOUTVARIABLES", "AcDbWipeoutVariables", 0, 0});
    }
    if (use.images) {
        write_class(w, {"IMAGE", "AcDbRasterImage", 127, 1});
        write_class(w, {"IMAGEDEF", "AcDbRasterImageDef", 0, 0});
        write_class(w, {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", 1, 0});
        write_class(w, {"RASTERVARIABLES", "AcDbRasterVariables", 0, 0});
    }
    if (use.sort_tables) write_class(w, {"SORTENTSTABLE", "AcDbSortentsTable", 0, 0});
    write_class(w, {"SCALE", "AcDbScale", 0, 0});
    for (const auto& [record, name] : anno_classes(ctx)) write_class(w, {record, name, 1153, 0});
    w.s(0, "ENDSEC");
}

} // namespace zendral_io::dxf_write
