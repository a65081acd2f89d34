// HEADER and CLASSES sections.

#include "zendral_io/dxf_write_header.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <variant>

#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/space.hpp"
#include "zendral_dxf/codepage.hpp"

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

enum class Slot { Point, Real, Int, Text };

Slot slot_of(std::int32_t code) {
    switch (code) {
    case kPoint3:
    case kPoint2:
        return Slot::Point;
    case 40:
    case 50:
        return Slot::Real;
    case 62:
    case 70:
    case 290:
    case 370:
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

void write_var(W& w, const HeaderVar& var, const HVal& value) {
    const std::string label = "$" + std::string(var.name);
    const Slot slot = slot_of(var.code);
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
                           w.f(var.code, static_cast<double>(i.value));
                       } else if (slot == Slot::Int) {
                           w.s(9, label);
                           w.i(var.code, i.value);
                       }
                   },
                   [&](const HVal::Real& r) {
                       if (slot == Slot::Real) {
                           w.s(9, label);
                           w.f(var.code, r.value);
                       } else if (slot == Slot::Int) {
                           const auto n = truncated(r.value);
                           if (!n) return;
                           w.s(9, label);
                           w.i(var.code, *n);
                       }
                   },
                   [&](const HVal::Str& t) {
                       const std::string_view trimmed = zendral_base::utf8::trim(t.value);
                       if (slot == Slot::Real) {
                           const auto v = zendral_model::parse_decimal_f64(trimmed);
                           if (!v) return;
                           w.s(9, label);
                           w.f(var.code, *v);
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

    for (const HeaderVar& var : kHeaderVars) {
        if (const HVal* value = drawing.header.get(var.name)) write_var(w, var, *value);
    }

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
    if (use.wipeout) write_class(w, {"WIPEOUT", "AcDbWipeout", 127, 1});
    if (use.images) {
        write_class(w, {"IMAGE", "AcDbRasterImage", 127, 1});
        write_class(w, {"IMAGEDEF", "AcDbRasterImageDef", 0, 0});
        write_class(w, {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", 1, 0});
        write_class(w, {"RASTERVARIABLES", "AcDbRasterVariables", 0, 0});
    }
    write_class(w, {"SCALE", "AcDbScale", 0, 0});
    w.s(0, "ENDSEC");
}

} // namespace zendral_io::dxf_write
