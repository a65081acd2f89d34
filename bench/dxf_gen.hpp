// DXF files for the reading benchmarks: ASCII text as a drafting program of
// release 2013 writes it (CR LF line ends, group codes right-aligned in three
// columns, subclass markers, owner handles), with a HEADER, TABLES with 20
// layers, BLOCKS with the two space blocks and one block definition,
// ENTITIES, an OBJECTS section with the root dictionary, and EOF.
//
//   const std::string text = zendral_bench::dxf_gen::lines(100'000);
//   const std::string mixed = zendral_bench::dxf_gen::mixed(50'000);
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace zendral_bench::dxf_gen {

// The layers every generated file has: "0" and LAYER_01 ... LAYER_19.
constexpr std::size_t kLayers = 20;
// The block that every block reference of the mixed drawing places.
constexpr std::string_view kBlockName = "BOLT";

// The handles of the fixed records; entities take handles from kFirstEntity.
struct Handles {
    static constexpr std::uint64_t kRootDict = 0xC;
    static constexpr std::uint64_t kGroupDict = 0xD;
    static constexpr std::uint64_t kLayoutDict = 0x1A;
    static constexpr std::uint64_t kModelRecord = 0x1F;
    static constexpr std::uint64_t kPaperRecord = 0x1B;
    static constexpr std::uint64_t kBlockRecord = 0x40;
    static constexpr std::uint64_t kModelLayout = 0x22;
    static constexpr std::uint64_t kPaperLayout = 0x1E;
    static constexpr std::uint64_t kTables = 0x100; // table records from here
    static constexpr std::uint64_t kFirstEntity = 0x400;
};

// Builds the text group by group.
class Out {
  public:
    std::string out;

    void group(int code, std::string_view value) {
        char buf[16];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, code);
        (void)ec;
        const std::size_t digits = static_cast<std::size_t>(end - buf);
        if (digits < 3) out.append(3 - digits, ' ');
        out.append(buf, digits);
        out += "\r\n";
        out += value;
        out += "\r\n";
    }
    void integer(int code, std::int64_t v) {
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        (void)ec;
        group(code, std::string_view(buf, static_cast<std::size_t>(end - buf)));
    }
    // Reals as drawings hold them: coordinates with a few decimals, written
    // in the shortest positional text, ".0" on whole numbers.
    void real(int code, double v) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        (void)ec;
        std::string_view s(buf, static_cast<std::size_t>(end - buf));
        if (s.find('.') == std::string_view::npos) {
            *end++ = '.';
            *end++ = '0';
            s = std::string_view(buf, static_cast<std::size_t>(end - buf));
        }
        group(code, s);
    }
    void handle(int code, std::uint64_t h) {
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, h, 16);
        (void)ec;
        for (char* c = buf; c != end; ++c)
            if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
        group(code, std::string_view(buf, static_cast<std::size_t>(end - buf)));
    }
    // Reals as writers that keep every bit write them: the shortest text that
    // reads back as the same double (up to 17 digits), ".0" on whole numbers.
    void real_exact(int code, double v) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 2, v);
        (void)ec;
        std::string_view s(buf, static_cast<std::size_t>(end - buf));
        if (s.find_first_of(".e") == std::string_view::npos) {
            *end++ = '.';
            *end++ = '0';
            s = std::string_view(buf, static_cast<std::size_t>(end - buf));
        }
        group(code, s);
    }
    void point(int code, double x, double y, double z) {
        real(code, x);
        real(code + 10, y);
        real(code + 20, z);
    }
};

// A coordinate rounded to four decimals, as a drawing in millimetres holds it.
inline double coord(double v) {
    return std::round(v * 1e4) / 1e4;
}

inline std::string layer_name(std::size_t i) {
    if (i == 0) return "0";
    std::string s = "LAYER_";
    if (i < 10) s += '0';
    s += std::to_string(i);
    return s;
}

namespace detail {

// The start of an entity record of model space (or of the block definition
// when `owner` is its block record).
inline void entity_head(Out& t, std::string_view type, std::uint64_t handle, std::uint64_t owner,
                        std::string_view layer, std::string_view subclass) {
    t.group(0, type);
    t.handle(5, handle);
    t.handle(330, owner);
    t.group(100, "AcDbEntity");
    t.group(8, layer);
    t.group(100, subclass);
}

inline void table_head(Out& t, std::string_view name, std::uint64_t handle, int count) {
    t.group(0, "TABLE");
    t.group(2, name);
    t.handle(5, handle);
    t.handle(330, 0);
    t.group(100, "AcDbSymbolTable");
    t.integer(70, count);
}

inline void record_head(Out& t, std::string_view type, std::uint64_t handle, std::uint64_t table,
                        std::string_view subclass) {
    t.group(0, type);
    t.handle(5, handle);
    t.handle(330, table);
    t.group(100, "AcDbSymbolTableRecord");
    t.group(100, subclass);
}

inline void header(Out& t, std::uint64_t handseed) {
    t.group(0, "SECTION");
    t.group(2, "HEADER");
    t.group(9, "$ACADVER");
    t.group(1, "AC1027");
    t.group(9, "$ACADMAINTVER");
    t.integer(70, 105);
    t.group(9, "$DWGCODEPAGE");
    t.group(3, "ANSI_1252");
    t.group(9, "$INSBASE");
    t.point(10, 0, 0, 0);
    t.group(9, "$EXTMIN");
    t.point(10, 0, 0, 0);
    t.group(9, "$EXTMAX");
    t.point(10, 10000, 10000, 0);
    t.group(9, "$LIMMIN");
    t.real(10, 0);
    t.real(20, 0);
    t.group(9, "$LIMMAX");
    t.real(10, 420);
    t.real(20, 297);
    t.group(9, "$LTSCALE");
    t.real(40, 1);
    t.group(9, "$TEXTSIZE");
    t.real(40, 2.5);
    t.group(9, "$CLAYER");
    t.group(8, "0");
    t.group(9, "$INSUNITS");
    t.integer(70, 4);
    t.group(9, "$MEASUREMENT");
    t.integer(70, 1);
    t.group(9, "$HANDSEED");
    t.handle(5, handseed);
    t.group(0, "ENDSEC");
}

inline void tables(Out& t) {
    std::uint64_t h = Handles::kTables;
    t.group(0, "SECTION");
    t.group(2, "TABLES");

    const std::uint64_t vports = h++;
    table_head(t, "VPORT", vports, 1);
    record_head(t, "VPORT", h++, vports, "AcDbViewportTableRecord");
    t.group(2, "*ACTIVE");
    t.integer(70, 0);
    t.real(10, 0);
    t.real(20, 0);
    t.real(11, 1);
    t.real(21, 1);
    t.real(12, 5000);
    t.real(22, 5000);
    t.real(40, 10000);
    t.real(41, 1.6);
    t.group(0, "ENDTAB");

    const std::uint64_t ltypes = h++;
    table_head(t, "LTYPE", ltypes, 4);
    for (std::string_view name : {"ByBlock", "ByLayer", "Continuous"}) {
        record_head(t, "LTYPE", h++, ltypes, "AcDbLinetypeTableRecord");
        t.group(2, name);
        t.integer(70, 0);
        t.group(3, name == "Continuous" ? "Solid line" : "");
        t.integer(72, 65);
        t.integer(73, 0);
        t.real(40, 0);
    }
    record_head(t, "LTYPE", h++, ltypes, "AcDbLinetypeTableRecord");
    t.group(2, "DASHED");
    t.integer(70, 0);
    t.group(3, "Dashed __ __ __ __");
    t.integer(72, 65);
    t.integer(73, 2);
    t.real(40, 0.75);
    t.real(49, 0.5);
    t.integer(74, 0);
    t.real(49, -0.25);
    t.integer(74, 0);
    t.group(0, "ENDTAB");

    const std::uint64_t layers = h++;
    table_head(t, "LAYER", layers, static_cast<int>(kLayers));
    for (std::size_t i = 0; i < kLayers; ++i) {
        record_head(t, "LAYER", h++, layers, "AcDbLayerTableRecord");
        t.group(2, layer_name(i));
        t.integer(70, 0);
        t.integer(62, static_cast<std::int64_t>(i % 7 + 1));
        t.group(6, i % 5 == 4 ? "DASHED" : "Continuous");
        t.integer(370, -3);
        t.handle(390, 0xF);
    }
    t.group(0, "ENDTAB");

    const std::uint64_t styles = h++;
    table_head(t, "STYLE", styles, 1);
    record_head(t, "STYLE", h++, styles, "AcDbTextStyleTableRecord");
    t.group(2, "Standard");
    t.integer(70, 0);
    t.real(40, 0);
    t.real(41, 1);
    t.real(50, 0);
    t.integer(71, 0);
    t.real(42, 2.5);
    t.group(3, "txt");
    t.group(4, "");
    t.group(0, "ENDTAB");

    const std::uint64_t views = h++;
    table_head(t, "VIEW", views, 0);
    t.group(0, "ENDTAB");
    const std::uint64_t ucs = h++;
    table_head(t, "UCS", ucs, 0);
    t.group(0, "ENDTAB");

    const std::uint64_t appids = h++;
    table_head(t, "APPID", appids, 1);
    record_head(t, "APPID", h++, appids, "AcDbRegAppTableRecord");
    t.group(2, "ACAD");
    t.integer(70, 0);
    t.group(0, "ENDTAB");

    const std::uint64_t dimstyles = h++;
    table_head(t, "DIMSTYLE", dimstyles, 1);
    t.group(100, "AcDbDimStyleTable");
    t.group(0, "DIMSTYLE");
    t.handle(105, h++);
    t.handle(330, dimstyles);
    t.group(100, "AcDbSymbolTableRecord");
    t.group(100, "AcDbDimStyleTableRecord");
    t.group(2, "Standard");
    t.integer(70, 0);
    t.real(41, 2.5);
    t.real(140, 2.5);
    t.group(0, "ENDTAB");

    table_head(t, "BLOCK_RECORD", h++, 3);
    for (auto [handle, name] :
         {std::pair<std::uint64_t, std::string_view>{Handles::kModelRecord, "*Model_Space"},
          {Handles::kPaperRecord, "*Paper_Space"},
          {Handles::kBlockRecord, kBlockName}}) {
        record_head(t, "BLOCK_RECORD", handle, h - 1, "AcDbBlockTableRecord");
        t.group(2, name);
        if (handle == Handles::kModelRecord) t.handle(340, Handles::kModelLayout);
        if (handle == Handles::kPaperRecord) t.handle(340, Handles::kPaperLayout);
        if (handle == Handles::kBlockRecord) t.handle(340, 0);
        t.integer(70, 0);
        t.integer(280, 1);
        t.integer(281, 0);
    }
    t.group(0, "ENDTAB");
    t.group(0, "ENDSEC");
}

inline void block_begin(Out& t, std::uint64_t handle, std::uint64_t record, std::string_view name,
                        bool paper) {
    t.group(0, "BLOCK");
    t.handle(5, handle);
    t.handle(330, record);
    t.group(100, "AcDbEntity");
    if (paper) t.integer(67, 1);
    t.group(8, "0");
    t.group(100, "AcDbBlockBegin");
    t.group(2, name);
    t.integer(70, 0);
    t.point(10, 0, 0, 0);
    t.group(3, name);
    t.group(1, "");
}

inline void block_end(Out& t, std::uint64_t handle, std::uint64_t record, bool paper) {
    t.group(0, "ENDBLK");
    t.handle(5, handle);
    t.handle(330, record);
    t.group(100, "AcDbEntity");
    if (paper) t.integer(67, 1);
    t.group(8, "0");
    t.group(100, "AcDbBlockEnd");
}

// Model and paper space blocks, empty, and the block definition: a bolt head
// of a circle, a hexagon and two centre lines.
inline void blocks(Out& t) {
    std::uint64_t h = 0x200;
    t.group(0, "SECTION");
    t.group(2, "BLOCKS");
    block_begin(t, h++, Handles::kModelRecord, "*Model_Space", false);
    block_end(t, h++, Handles::kModelRecord, false);
    block_begin(t, h++, Handles::kPaperRecord, "*Paper_Space", true);
    block_end(t, h++, Handles::kPaperRecord, true);

    block_begin(t, h++, Handles::kBlockRecord, kBlockName, false);
    entity_head(t, "CIRCLE", h++, Handles::kBlockRecord, "0", "AcDbCircle");
    t.point(10, 0, 0, 0);
    t.real(40, 3);
    entity_head(t, "LWPOLYLINE", h++, Handles::kBlockRecord, "0", "AcDbPolyline");
    t.integer(90, 6);
    t.integer(70, 1);
    t.real(43, 0);
    for (int k = 0; k < 6; ++k) {
        const double a = k * 1.0471975511965976;
        t.real(10, coord(5 * std::cos(a)));
        t.real(20, coord(5 * std::sin(a)));
    }
    for (int k = 0; k < 2; ++k) {
        entity_head(t, "LINE", h++, Handles::kBlockRecord, "0", "AcDbLine");
        t.point(10, k == 0 ? -6 : 0, k == 0 ? 0 : -6, 0);
        t.point(11, k == 0 ? 6 : 0, k == 0 ? 0 : 6, 0);
    }
    block_end(t, h++, Handles::kBlockRecord, false);
    t.group(0, "ENDSEC");
}

inline void dictionary_head(Out& t, std::uint64_t handle, std::uint64_t owner) {
    t.group(0, "DICTIONARY");
    t.handle(5, handle);
    t.group(102, "{ACAD_REACTORS");
    t.handle(330, owner);
    t.group(102, "}");
    t.handle(330, owner);
    t.group(100, "AcDbDictionary");
    t.integer(281, 1);
}

inline void layout(Out& t, std::uint64_t handle, std::string_view name, int order,
                   std::uint64_t record) {
    t.group(0, "LAYOUT");
    t.handle(5, handle);
    t.group(102, "{ACAD_REACTORS");
    t.handle(330, Handles::kLayoutDict);
    t.group(102, "}");
    t.handle(330, Handles::kLayoutDict);
    t.group(100, "AcDbPlotSettings");
    t.group(1, "");
    t.group(2, "none_device");
    t.group(4, "ISO_A3_(420.00_x_297.00_MM)");
    t.group(6, "");
    t.real(40, 7.5);
    t.real(41, 20);
    t.real(42, 7.5);
    t.real(43, 20);
    t.real(44, 420);
    t.real(45, 297);
    t.integer(70, 688);
    t.integer(72, 1);
    t.integer(73, 0);
    t.integer(74, 5);
    t.group(100, "AcDbLayout");
    t.group(1, name);
    t.integer(70, 1);
    t.integer(71, order);
    t.real(10, 0);
    t.real(20, 0);
    t.real(11, 420);
    t.real(21, 297);
    t.point(12, 0, 0, 0);
    t.point(14, 0, 0, 0);
    t.point(15, 0, 0, 0);
    t.real(146, 0);
    t.point(13, 0, 0, 0);
    t.point(16, 1, 0, 0);
    t.point(17, 0, 1, 0);
    t.integer(76, 0);
    t.handle(330, record);
}

// The root dictionary with the group and layout dictionaries, and the two
// layouts.
inline void objects(Out& t) {
    t.group(0, "SECTION");
    t.group(2, "OBJECTS");
    t.group(0, "DICTIONARY");
    t.handle(5, Handles::kRootDict);
    t.handle(330, 0);
    t.group(100, "AcDbDictionary");
    t.integer(281, 1);
    t.group(3, "ACAD_GROUP");
    t.handle(350, Handles::kGroupDict);
    t.group(3, "ACAD_LAYOUT");
    t.handle(350, Handles::kLayoutDict);
    dictionary_head(t, Handles::kGroupDict, Handles::kRootDict);
    dictionary_head(t, Handles::kLayoutDict, Handles::kRootDict);
    t.group(3, "Layout1");
    t.handle(350, Handles::kPaperLayout);
    t.group(3, "Model");
    t.handle(350, Handles::kModelLayout);
    layout(t, Handles::kPaperLayout, "Layout1", 1, Handles::kPaperRecord);
    layout(t, Handles::kModelLayout, "Model", 0, Handles::kModelRecord);
    t.group(0, "ENDSEC");
}

// The whole file around an ENTITIES body whose handles end below `handseed`.
inline std::string file(const std::string& entities, std::uint64_t handseed) {
    Out t;
    t.out.reserve(entities.size() + 64 * 1024);
    header(t, handseed);
    tables(t);
    blocks(t);
    t.group(0, "SECTION");
    t.group(2, "ENTITIES");
    t.out += entities;
    t.group(0, "ENDSEC");
    objects(t);
    t.group(0, "EOF");
    return std::move(t.out);
}

// A small deterministic generator, so every run reads the same bytes.
struct Rng {
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    double next() { // in [0, 1)
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<double>(s >> 11) * 0x1.0p-53;
    }
    double in(double lo, double hi) { return coord(lo + (hi - lo) * next()); }
};

} // namespace detail

// A drawing of `count` lines in model space spread over the 20 layers.
inline std::string lines(std::size_t count) {
    Out t;
    t.out.reserve(count * 170);
    detail::Rng rng;
    std::uint64_t h = Handles::kFirstEntity;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = rng.in(0, 10000), y = rng.in(0, 10000);
        detail::entity_head(t, "LINE", h++, Handles::kModelRecord, layer_name(i % kLayers),
                            "AcDbLine");
        t.point(10, x, y, 0);
        t.point(11, coord(x + rng.in(-50, 50)), coord(y + rng.in(-50, 50)), 0);
    }
    return detail::file(t.out, h);
}

// The lines of `lines`, their coordinates unrounded and written with every
// digit they need (17 significant digits for most), as some other programs
// write every real.
inline std::string lines_exact(std::size_t count) {
    Out t;
    t.out.reserve(count * 240);
    detail::Rng rng;
    std::uint64_t h = Handles::kFirstEntity;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = 10000 * rng.next(), y = 10000 * rng.next();
        detail::entity_head(t, "LINE", h++, Handles::kModelRecord, layer_name(i % kLayers),
                            "AcDbLine");
        t.real_exact(10, x);
        t.real_exact(20, y);
        t.real_exact(30, 0.0);
        t.real_exact(11, x + 100 * rng.next() - 50);
        t.real_exact(21, y + 100 * rng.next() - 50);
        t.real_exact(31, 0.0);
    }
    return detail::file(t.out, h);
}

// The entity kinds of the mixed drawing, one slot each in a cycle of 20:
// mostly lines, then polylines, circles, arcs, texts, one of each other kind.
enum class Kind { Line, Circle, Arc, LwPolyline, Text, MText, Spline, Ellipse, Insert, Hatch, Dim };
inline constexpr Kind kCycle[20] = {
    Kind::Line,    Kind::LwPolyline, Kind::Circle, Kind::Line,       Kind::Arc,
    Kind::Text,    Kind::Line,       Kind::Hatch,  Kind::LwPolyline, Kind::MText,
    Kind::Line,    Kind::Spline,     Kind::Circle, Kind::Dim,        Kind::Arc,
    Kind::Ellipse, Kind::Line,       Kind::Insert, Kind::LwPolyline, Kind::Text};

// A drawing of `count` entities of mixed kinds in model space, each kind on
// every layer; block references place the one block definition.
inline std::string mixed(std::size_t count) {
    using detail::entity_head;
    Out t;
    t.out.reserve(count * 300);
    detail::Rng rng;
    std::uint64_t h = Handles::kFirstEntity;
    const std::uint64_t ms = Handles::kModelRecord;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string layer = layer_name(i % kLayers);
        const double x = rng.in(0, 10000), y = rng.in(0, 10000);
        switch (kCycle[i % 20]) {
        case Kind::Line:
            entity_head(t, "LINE", h++, ms, layer, "AcDbLine");
            t.point(10, x, y, 0);
            t.point(11, coord(x + rng.in(-50, 50)), coord(y + rng.in(-50, 50)), 0);
            break;
        case Kind::Circle:
            entity_head(t, "CIRCLE", h++, ms, layer, "AcDbCircle");
            t.point(10, x, y, 0);
            t.real(40, rng.in(1, 40));
            break;
        case Kind::Arc:
            entity_head(t, "ARC", h++, ms, layer, "AcDbCircle");
            t.point(10, x, y, 0);
            t.real(40, rng.in(1, 40));
            t.group(100, "AcDbArc");
            t.real(50, rng.in(0, 180));
            t.real(51, rng.in(180, 360));
            break;
        case Kind::LwPolyline: {
            entity_head(t, "LWPOLYLINE", h++, ms, layer, "AcDbPolyline");
            const int n = 8;
            t.integer(90, n);
            t.integer(70, i % 2 == 0 ? 1 : 0);
            t.real(43, 0);
            for (int k = 0; k < n; ++k) {
                t.real(10, coord(x + 10 * k));
                t.real(20, coord(y + rng.in(0, 20)));
                if (k % 4 == 1) t.real(42, 0.4142);
            }
            break;
        }
        case Kind::Text:
            entity_head(t, "TEXT", h++, ms, layer, "AcDbText");
            t.point(10, x, y, 0);
            t.real(40, 2.5);
            t.group(1, "ROOM " + std::to_string(i));
            t.real(50, i % 40 == 5 ? 90.0 : 0.0);
            t.group(7, "Standard");
            t.group(100, "AcDbText");
            break;
        case Kind::MText:
            entity_head(t, "MTEXT", h++, ms, layer, "AcDbMText");
            t.point(10, x, y, 0);
            t.real(40, 2.5);
            t.real(41, 60);
            t.integer(71, 1);
            t.integer(72, 5);
            t.group(1, "{\\fArial|b1|i0|c0|p34;Note " + std::to_string(i) +
                           "}\\PSee the detail on sheet 4 for the fixing.");
            t.group(7, "Standard");
            t.point(210, 0, 0, 1);
            t.point(11, 1, 0, 0);
            t.integer(73, 1);
            t.real(44, 1);
            break;
        case Kind::Spline: {
            entity_head(t, "SPLINE", h++, ms, layer, "AcDbSpline");
            t.point(210, 0, 0, 1);
            const int n = 8, degree = 3;
            t.integer(70, 8);
            t.integer(71, degree);
            t.integer(72, n + degree + 1);
            t.integer(73, n);
            t.integer(74, 0);
            t.real(42, 1e-10);
            t.real(43, 1e-10);
            for (int k = 0; k < n + degree + 1; ++k)
                t.real(40, std::clamp(k - degree, 0, n - degree));
            for (int k = 0; k < n; ++k) t.point(10, coord(x + 7 * k), y + rng.in(0, 15), 0);
            break;
        }
        case Kind::Ellipse:
            entity_head(t, "ELLIPSE", h++, ms, layer, "AcDbEllipse");
            t.point(10, x, y, 0);
            t.point(11, rng.in(5, 30), rng.in(-5, 5), 0);
            t.point(210, 0, 0, 1);
            t.real(40, 0.5);
            t.real(41, 0);
            t.real(42, 6.283185307179586);
            break;
        case Kind::Insert:
            entity_head(t, "INSERT", h++, ms, layer, "AcDbBlockReference");
            t.group(2, kBlockName);
            t.point(10, x, y, 0);
            t.real(41, 1);
            t.real(42, 1);
            t.real(43, 1);
            t.real(50, rng.in(0, 360));
            break;
        case Kind::Hatch: {
            entity_head(t, "HATCH", h++, ms, layer, "AcDbHatch");
            t.point(10, 0, 0, 0);
            t.point(210, 0, 0, 1);
            t.group(2, "ANSI31");
            t.integer(70, 0);
            t.integer(71, 0);
            t.integer(91, 1);
            t.integer(92, 2); // a polyline path
            t.integer(72, 0);
            t.integer(73, 1);
            t.integer(93, 4);
            const double w = rng.in(5, 40), hh = rng.in(5, 40);
            const double xs[4] = {x, coord(x + w), coord(x + w), x};
            const double ys[4] = {y, y, coord(y + hh), coord(y + hh)};
            for (int k = 0; k < 4; ++k) {
                t.real(10, xs[k]);
                t.real(20, ys[k]);
            }
            t.integer(97, 0);
            t.integer(75, 0);
            t.integer(76, 1);
            t.real(52, 0);
            t.real(41, 1);
            t.integer(77, 0);
            t.integer(78, 1);
            t.real(53, 45);
            t.real(43, 0);
            t.real(44, 0);
            t.real(45, -2.2450640303);
            t.real(46, 2.2450640303);
            t.integer(79, 0);
            t.integer(98, 1);
            t.real(10, coord(x + w / 2));
            t.real(20, coord(y + hh / 2));
            break;
        }
        case Kind::Dim: {
            entity_head(t, "DIMENSION", h++, ms, layer, "AcDbDimension");
            const double len = rng.in(10, 80);
            t.point(10, coord(x + len), coord(y + 10), 0);
            t.point(11, coord(x + len / 2), coord(y + 10), 0);
            t.integer(70, 0);
            t.integer(71, 5);
            t.group(3, "Standard");
            t.group(100, "AcDbAlignedDimension");
            t.point(13, x, y, 0);
            t.point(14, coord(x + len), y, 0);
            t.real(50, 0);
            t.group(100, "AcDbRotatedDimension");
            break;
        }
        }
    }
    return detail::file(t.out, h);
}

// A drawing of `count` splines of 7 fit points each, given by their fit
// points alone (as some programs write them, so the reader fits every
// curve): 100 splines a row, each about 60 wide and wavy within 20 of its
// row, laid out row after row as a drawing grows.
inline std::string splines(std::size_t count) {
    Out t;
    t.out.reserve(count * 400);
    detail::Rng rng;
    std::uint64_t h = Handles::kFirstEntity;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = 80.0 * static_cast<double>(i % 100);
        const double y = 40.0 * static_cast<double>(i / 100);
        detail::entity_head(t, "SPLINE", h++, Handles::kModelRecord, layer_name(i % kLayers),
                            "AcDbSpline");
        t.point(210, 0, 0, 1);
        t.integer(70, 8);
        t.integer(71, 3);
        t.integer(72, 0);
        t.integer(73, 0);
        t.integer(74, 7);
        t.real(44, 1e-10);
        for (int k = 0; k < 7; ++k)
            t.point(11, coord(x + 10.0 * k + rng.in(-2, 2)), y + rng.in(0, 20), 0);
    }
    return detail::file(t.out, h);
}

} // namespace zendral_bench::dxf_gen
