/*
 * Looks up paper sizes by name and works out the sheet of a layout in paper units. paper_size
 * compares normalized names against the static table PAPER_SIZES, whose lengths are in
 * millimetres. sheet finds the layout, replaces unusable sizes and margins, orients the sides and
 * divides by the unit from paper_unit_mm, so its result is in inches or millimetres as the page
 * setup or the drawing header says. The two lookups are independent: sheet does not consult the
 * table.
 */
#include "zendral_render/paper.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_render::paper {

namespace utf8 = zendral_base::utf8;

namespace {

constexpr double kInch = 25.4;

// The aliases of each paper; the table below points into them.
constexpr std::array<std::string_view, 2> kIsoA0{"A0", "ISO A0"};
constexpr std::array<std::string_view, 2> kIsoA1{"A1", "ISO A1"};
constexpr std::array<std::string_view, 2> kIsoA2{"A2", "ISO A2"};
constexpr std::array<std::string_view, 2> kIsoA3{"A3", "ISO A3"};
constexpr std::array<std::string_view, 2> kIsoA4{"A4", "ISO A4"};
constexpr std::array<std::string_view, 2> kIsoA5{"A5", "ISO A5"};
constexpr std::array<std::string_view, 2> kIsoA6{"A6", "ISO A6"};
constexpr std::array<std::string_view, 2> kIsoB0{"B0", "ISO B0"};
constexpr std::array<std::string_view, 2> kIsoB1{"B1", "ISO B1"};
constexpr std::array<std::string_view, 2> kIsoB2{"B2", "ISO B2"};
constexpr std::array<std::string_view, 2> kIsoB3{"B3", "ISO B3"};
constexpr std::array<std::string_view, 2> kIsoB4{"B4", "ISO B4"};
constexpr std::array<std::string_view, 2> kIsoB5{"B5", "ISO B5"};
constexpr std::array<std::string_view, 3> kAnsiA{"ANSI A", "Letter", "A-size"};
constexpr std::array<std::string_view, 1> kLegal{"Legal"};
constexpr std::array<std::string_view, 4> kAnsiB{"ANSI B", "Tabloid", "Ledger", "B-size"};
constexpr std::array<std::string_view, 2> kAnsiC{"ANSI C", "C-size"};
constexpr std::array<std::string_view, 2> kAnsiD{"ANSI D", "D-size"};
constexpr std::array<std::string_view, 2> kAnsiE{"ANSI E", "E-size"};
constexpr std::array<std::string_view, 1> kArchA{"ARCH A"};
constexpr std::array<std::string_view, 1> kArchB{"ARCH B"};
constexpr std::array<std::string_view, 1> kArchC{"ARCH C"};
constexpr std::array<std::string_view, 1> kArchD{"ARCH D"};
constexpr std::array<std::string_view, 1> kArchE1{"ARCH E1"};
constexpr std::array<std::string_view, 1> kArchE{"ARCH E"};

// The paper a sheet falls back to when its page setup holds no usable size.
constexpr double kDefaultWidthMm = 8.5 * kInch;
constexpr double kDefaultHeightMm = 11.0 * kInch;
constexpr double kMaxSideMm = 100000.0;

// The name as lookups compare it: Unicode white space, "-" and "_" dropped,
// ASCII letters lowered, every other byte kept (malformed ones included).
std::string normalize(std::string_view name) {
    // "ISO_A4", "iso a4" and "Iso-A4" all become "isoa4".
    std::string out;
    out.reserve(name.size());
    std::size_t pos = 0;
    while (pos < name.size()) {
        // decode moves pos past the character, so its start is kept to copy the original bytes
        // unchanged.
        const std::size_t start = pos;
        const char32_t cp = utf8::decode(name, pos);
        if (cp == U'-' || cp == U'_') continue;
        // A malformed byte decodes as U+FFFD, which is not white space.
        if (utf8::is_white_space(cp)) continue;
        if (cp >= U'A' && cp <= U'Z')
            out.push_back(static_cast<char>(cp - U'A' + U'a'));
        else
            out.append(name.substr(start, pos - start));
    }
    return out;
}

// NaN, infinity, zero and negative sides give the fallback; a finite side above kMaxSideMm is cut
// to it. An infinite side therefore becomes the default, not the maximum.
double side_mm(double mm, double fallback) {
    return std::isfinite(mm) && mm > 0.0 ? std::min(mm, kMaxSideMm) : fallback;
}

// Zero is a valid margin, unlike a side. Negative and non-finite values count as no margin, and
// there is no upper limit here, which leaves oversized margins to sheet.
double margin_mm(double mm) {
    return std::isfinite(mm) && mm >= 0.0 ? mm : 0.0;
}

} // namespace

// Every row gives the shorter side first, in millimetres; rows named in inches are converted with
// kInch and carry true in the last field. Row order decides which paper wins should two names
// normalize alike.
const std::array<PaperSize, 25> PAPER_SIZES{{
    {"ISO A0 (841.00 x 1189.00 MM)", kIsoA0, 841.0, 1189.0, false},
    {"ISO A1 (594.00 x 841.00 MM)", kIsoA1, 594.0, 841.0, false},
    {"ISO A2 (420.00 x 594.00 MM)", kIsoA2, 420.0, 594.0, false},
    {"ISO A3 (297.00 x 420.00 MM)", kIsoA3, 297.0, 420.0, false},
    {"ISO A4 (210.00 x 297.00 MM)", kIsoA4, 210.0, 297.0, false},
    {"ISO A5 (148.00 x 210.00 MM)", kIsoA5, 148.0, 210.0, false},
    {"ISO A6 (105.00 x 148.00 MM)", kIsoA6, 105.0, 148.0, false},
    {"ISO B0 (1000.00 x 1414.00 MM)", kIsoB0, 1000.0, 1414.0, false},
    {"ISO B1 (707.00 x 1000.00 MM)", kIsoB1, 707.0, 1000.0, false},
    {"ISO B2 (500.00 x 707.00 MM)", kIsoB2, 500.0, 707.0, false},
    {"ISO B3 (353.00 x 500.00 MM)", kIsoB3, 353.0, 500.0, false},
    {"ISO B4 (250.00 x 353.00 MM)", kIsoB4, 250.0, 353.0, false},
    {"ISO B5 (176.00 x 250.00 MM)", kIsoB5, 176.0, 250.0, false},
    {"ANSI A (8.50 x 11.00 Inches)", kAnsiA, 8.5 * kInch, 11.0 * kInch, true},
    {"Legal (8.50 x 14.00 Inches)", kLegal, 8.5 * kInch, 14.0 * kInch, true},
    {"ANSI B (11.00 x 17.00 Inches)", kAnsiB, 11.0 * kInch, 17.0 * kInch, true},
    {"ANSI C (17.00 x 22.00 Inches)", kAnsiC, 17.0 * kInch, 22.0 * kInch, true},
    {"ANSI D (22.00 x 34.00 Inches)", kAnsiD, 22.0 * kInch, 34.0 * kInch, true},
    {"ANSI E (34.00 x 44.00 Inches)", kAnsiE, 34.0 * kInch, 44.0 * kInch, true},
    {"ARCH A (9.00 x 12.00 Inches)", kArchA, 9.0 * kInch, 12.0 * kInch, true},
    {"ARCH B (12.00 x 18.00 Inches)", kArchB, 12.0 * kInch, 18.0 * kInch, true},
    {"ARCH C (18.00 x 24.00 Inches)", kArchC, 18.0 * kInch, 24.0 * kInch, true},
    {"ARCH D (24.00 x 36.00 Inches)", kArchD, 24.0 * kInch, 36.0 * kInch, true},
    {"ARCH E1 (30.00 x 42.00 Inches)", kArchE1, 30.0 * kInch, 42.0 * kInch, true},
    {"ARCH E (36.00 x 48.00 Inches)", kArchE, 36.0 * kInch, 48.0 * kInch, true},
}};

// Matches the full name or an alias after normalizing both: "iso_a4" becomes "isoa4" and finds the
// alias "ISO A4". The pointer goes into the static table, so the caller must not free it.
const PaperSize* paper_size(std::string_view name) {
    const std::string query = normalize(name);
    if (query.empty()) return nullptr;
    for (const PaperSize& paper : PAPER_SIZES) {
        if (normalize(paper.name) == query) return &paper;
        for (std::string_view alias : paper.aliases)
            if (normalize(alias) == query) return &paper;
    }
    return nullptr;
}

// Only the value 1 means millimetres; a missing variable reads as the default 0 and gives inches.
double paper_unit_mm(const zendral_model::Drawing& drawing) {
    // A real or a text that reads as 1 counts as the integer 1, as every
    // integer header variable is read.
    return drawing.header.i64("MEASUREMENT", 0) == 1 ? 1.0 : kInch;
}

double paper_unit_mm(const zendral_model::Drawing& drawing, const zendral_model::PageSetup& page) {
    // The page's own setting wins for 0 and 1; any other value hands the choice to the drawing
    // header.
    if (page.paperUnits == 0) return kInch;
    if (page.paperUnits == 1) return 1.0;
    return paper_unit_mm(drawing);
}

std::optional<Sheet> sheet(const zendral_model::Drawing& drawing, std::string_view layout) {
    const zendral_model::Layout* found = nullptr;
    for (const zendral_model::Layout& l : drawing.layouts)
        if (l.name == layout) {
            found = &l;
            break;
        }
    // An exact name match goes first, so drawing.layout decides only when no layout has precisely
    // this name.
    if (found == nullptr) found = drawing.layout(layout);
    if (found == nullptr) return std::nullopt;

    const zendral_model::PageSetup& page = found->page;
    const double unit = paper_unit_mm(drawing, page);
    const double a = side_mm(page.widthMm, kDefaultWidthMm);
    const double b = side_mm(page.heightMm, kDefaultHeightMm);
    // The landscape flag alone decides the orientation, whatever order the two sides are stored
    // in: 297 by 210 without landscape gives a width of 210 mm, about 8.27 when the unit is an
    // inch.
    const double width = (page.landscape ? std::max(a, b) : std::min(a, b)) / unit;
    const double height = (page.landscape ? std::min(a, b) : std::max(a, b)) / unit;

    // Margins are stored as left, bottom, right, top.
    const double left = margin_mm(page.marginsMm[0]) / unit;
    const double bottom = margin_mm(page.marginsMm[1]) / unit;
    const double right = margin_mm(page.marginsMm[2]) / unit;
    const double top = margin_mm(page.marginsMm[3]) / unit;

    Sheet s;
    s.size = {width, height};
    s.unit_mm = unit;
    // Margins that meet or cross on either axis are all dropped, since they would leave a
    // printable area without extent. On a width of 10, left 5 and right 5 give the whole sheet.
    if (left + right >= width || bottom + top >= height)
        s.printable = {{0.0, 0.0}, {width, height}};
    else
        s.printable = {{left, bottom}, {width - right, height - top}};
    return s;
}

} // namespace zendral_render::paper
