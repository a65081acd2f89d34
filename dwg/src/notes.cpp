// The note line that tells the user which records of a DWG file were left out.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <utility>

#include "zendral_dwg/native.hpp"

namespace zendral_dwg::native {

namespace {

// The fixed object types of the DWG format.
const char* fixed_type_name(int n) {
    if (n >= 10 && n <= 14) return "VERTEX";
    if (n >= 20 && n <= 26) return "DIMENSION";
    switch (n) {
    case 1:
        return "TEXT";
    case 2:
        return "ATTRIB";
    case 3:
        return "ATTDEF";
    case 4:
        return "BLOCK";
    case 5:
        return "ENDBLK";
    case 6:
        return "SEQEND";
    case 7:
        return "INSERT";
    case 8:
        return "MINSERT";
    case 15:
    case 16:
    case 29:
    case 30:
        return "POLYLINE";
    case 17:
        return "ARC";
    case 18:
        return "CIRCLE";
    case 19:
        return "LINE";
    case 27:
        return "POINT";
    case 28:
        return "3DFACE";
    case 31:
        return "SOLID";
    case 32:
        return "TRACE";
    case 33:
        return "SHAPE";
    case 34:
        return "VIEWPORT";
    case 35:
        return "ELLIPSE";
    case 36:
        return "SPLINE";
    case 37:
        return "REGION";
    case 38:
        return "3DSOLID";
    case 39:
        return "BODY";
    case 40:
        return "RAY";
    case 41:
        return "XLINE";
    case 42:
        return "DICTIONARY";
    case 43:
        return "OLEFRAME";
    case 44:
        return "MTEXT";
    case 45:
        return "LEADER";
    case 46:
        return "TOLERANCE";
    case 47:
        return "MLINE";
    case 48:
        return "BLOCK_CONTROL";
    case 49:
        return "BLOCK_RECORD";
    case 50:
        return "LAYER_CONTROL";
    case 51:
        return "LAYER";
    case 52:
        return "STYLE_CONTROL";
    case 53:
        return "STYLE";
    case 56:
        return "LTYPE_CONTROL";
    case 57:
        return "LTYPE";
    case 60:
        return "VIEW_CONTROL";
    case 61:
        return "VIEW";
    case 62:
        return "UCS_CONTROL";
    case 63:
        return "UCS";
    case 64:
        return "VPORT_CONTROL";
    case 65:
        return "VPORT";
    case 66:
        return "APPID_CONTROL";
    case 67:
        return "APPID";
    case 68:
        return "DIMSTYLE_CONTROL";
    case 69:
        return "DIMSTYLE";
    case 70:
        return "VX_CONTROL";
    case 71:
        return "VX_TABLE_RECORD";
    case 72:
        return "GROUP";
    case 73:
        return "MLINESTYLE";
    case 74:
        return "OLE2FRAME";
    case 77:
        return "LWPOLYLINE";
    case 78:
        return "HATCH";
    case 79:
        return "XRECORD";
    case 80:
        return "ACDBPLACEHOLDER";
    case 82:
        return "LAYOUT";
    default:
        return nullptr;
    }
}

// A 16-bit signed decimal integer: an optional sign, then digits only.
std::optional<std::int16_t> parse_i16(std::string_view text) {
    // from_chars takes a leading '-' itself but no '+'; one sign at most.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int16_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return n;
}

} // namespace

std::string megabytes(std::uint64_t bytes) {
    const double mb = static_cast<double>(bytes) / 1048576.0;
    char buf[64];
    std::snprintf(buf, sizeof buf, mb >= 100.0 ? "%.0f MB" : "%.1f MB", mb);
    return buf;
}

std::string object_type_name(const std::optional<std::string>& type) {
    if (!type) return "unknown";
    const auto n = parse_i16(*type);
    if (!n) return *type;
    if (const char* name = fixed_type_name(*n)) return name;
    return "type " + std::to_string(*n);
}

std::string read_notes(std::uint64_t left_out, std::uint64_t total,
                       const std::vector<Diagnostic>& diagnostics) {
    std::map<std::string, std::uint64_t> counts;
    for (const Diagnostic& d : diagnostics) {
        if (d.object_record) ++counts[object_type_name(d.type)];
    }
    // Most frequent first; equal counts in ascending byte order of the name,
    // which the map's order already gives and the stable sort keeps.
    std::vector<std::pair<std::string, std::uint64_t>> ranked(counts.begin(), counts.end());
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });

    constexpr std::size_t kListed = 6;
    std::string items;
    for (std::size_t i = 0; i < ranked.size() && i < kListed; ++i) {
        if (i > 0) items += ", ";
        items += ranked[i].first + " \u00d7 " + std::to_string(ranked[i].second);
    }
    if (ranked.size() > kListed)
        items += ", " + std::to_string(ranked.size() - kListed) + " more types";

    const std::string types = items.empty() ? "" : " (" + items + ")";
    const std::string of_total = total != 0 ? " of " + std::to_string(total) : "";
    const bool one = left_out == 1;
    const char* noun = one && of_total.empty() ? "object record" : "object records";
    const char* verb = one ? "was" : "were";
    const char* pronoun = one ? "it" : "them";
    return "DWG: " + std::to_string(left_out) + of_total + " " + noun + " couldn't be read and " +
           verb + " left out" + types + "; saving over the original file would lose " + pronoun;
}

} // namespace zendral_dwg::native
