#include "zendral_dwg/native.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zendral_base/utf8.hpp"

namespace zendral_dwg {

using zendral_base::fail;
using zendral_base::Result;

namespace {

constexpr std::array<std::pair<std::string_view, Release>, 6> kReleases = {{
    {"AC1015", Release::r2000},
    {"AC1018", Release::r2004},
    {"AC1021", Release::r2007},
    {"AC1024", Release::r2010},
    {"AC1027", Release::r2013},
    {"AC1032", Release::r2018},
}};

} // namespace

std::optional<Release> release_named(std::string_view name) {
    for (const auto& [n, r] : kReleases) {
        if (n == name) return r;
    }
    return std::nullopt;
}

std::string_view release_name(Release release) {
    for (const auto& [n, r] : kReleases) {
        if (r == release) return n;
    }
    return {};
}

std::string unsupported(std::string_view release) {
    return "DWG version `" + std::string(release) +
           "` can't be written (Vantor CAD writes 2000, 2004, 2007, 2010, 2013, 2018)";
}

namespace native {

namespace {

// Shown when this program was built without a DWG reader and writer.
constexpr std::string_view kNoReader =
    "DWG: this build of Vantor CAD has no DWG reader, so DWG files can't be opened here; "
    "open a DXF copy of the drawing instead";

constexpr std::string_view kFailsafe = "Failsafe: ";

std::string_view strip_failsafe(std::string_view message) {
    while (message.substr(0, kFailsafe.size()) == kFailsafe)
        message.remove_prefix(kFailsafe.size());
    return message;
}

// The error for a DWG file of a release older than the converter reads
// (R12 and before, "AC1009" down): told as the release it is, where the
// converter would call the file damaged. None for any other file.
std::optional<std::string> too_old(std::string_view bytes) {
    if (bytes.size() < 6 || bytes.substr(0, 4) != "AC10") return std::nullopt;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!digit(bytes[4]) || !digit(bytes[5])) return std::nullopt;
    if ((bytes[4] - '0') * 10 + (bytes[5] - '0') >= 12) return std::nullopt;
    return "DWG: this file is of release " + std::string(bytes.substr(0, 6)) +
           " (R12 or older), which Vantor CAD does not open; save it as DXF, or as a DWG "
           "of a newer release, in the program that made it";
}

} // namespace

Result<void> CappedWriter::write_all(std::string_view bytes) {
    if (bytes.empty()) return {};
    if (over || buffer.size() + bytes.size() > limit) {
        over = true;
        return fail("DXF size limit reached");
    }
    buffer.append(bytes);
    return {};
}

void repair_merged_cells(TableCells& table) {
    if (table.merged.empty()) return;
    for (const auto& row : table.rows) {
        for (const TableCell& c : row) {
            if (c.col_span > 1 || c.row_span > 1) return;
        }
    }
    const std::uint64_t rows = table.rows.size();
    const std::uint64_t columns = table.columns;
    // Neither factor exceeds 2^32, so the product cannot overflow 64 bits.
    const std::uint64_t cap = std::min<std::uint64_t>(rows * columns, 65536);
    const std::size_t count = std::min<std::uint64_t>(table.merged.size(), cap);
    constexpr std::uint64_t kMaxSpan = 2147483647;

    for (std::size_t i = 0; i < count; ++i) {
        const MergedRange& m = table.merged[i];
        const std::uint64_t top = m.top;
        const std::uint64_t left = m.left;
        const std::uint64_t bottom = std::min<std::uint64_t>(m.bottom, rows == 0 ? 0 : rows - 1);
        const std::uint64_t right =
            std::min<std::uint64_t>(m.right, columns == 0 ? 0 : columns - 1);
        if (top > bottom || right < left || (top == bottom && left == right)) continue;
        const auto col_span = static_cast<std::int32_t>(std::min(right - left + 1, kMaxSpan));
        const auto row_span = static_cast<std::int32_t>(std::min(bottom - top + 1, kMaxSpan));
        // The clipped bottom row exists whenever the range is not skipped:
        // top <= bottom <= rows - 1 needs rows > 0.
        for (std::uint64_t r = top; r <= bottom; ++r) {
            auto& row = table.rows[r];
            for (std::uint64_t c = left; c <= right && c < row.size(); ++c) {
                TableCell& cell = row[c];
                cell.merged = true;
                const bool origin = r == top && c == left;
                cell.col_span = origin ? col_span : 0;
                cell.row_span = origin ? row_span : 0;
            }
        }
    }
}

std::string complete_header(std::string text, const HeaderValues& header) {
    constexpr std::string_view kStart = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n";
    constexpr std::string_view kEnd = "\r\n  0\r\nENDSEC\r\n";
    if (text.compare(0, kStart.size(), kStart) != 0) return text;
    const std::size_t end = text.find(kEnd);
    if (end == std::string::npos) return text;
    const std::string_view region = std::string_view(text).substr(0, end);

    struct Var {
        std::string_view name;
        std::string_view code;
        double value;
        bool integer;
    };
    const std::array<Var, 7> vars = {{
        {"$ANGBASE", " 50", header.angbase, false},
        {"$ANGDIR", " 70", static_cast<double>(header.angdir), true},
        {"$FILLETRAD", " 40", header.filletrad, false},
        {"$CHAMFERA", " 40", header.chamfera, false},
        {"$CHAMFERB", " 40", header.chamferb, false},
        {"$ELEVATION", " 40", header.elevation, false},
        {"$THICKNESS", " 40", header.thickness, false},
    }};

    std::string added;
    for (const Var& v : vars) {
        if (!std::isfinite(v.value)) continue;
        if (region.find(std::string(v.name) + "\r\n") != std::string_view::npos) continue;
        std::string value;
        if (v.integer) {
            value = std::to_string(header.angdir);
        } else {
            // Shortest round-trip text without an exponent ("0.5", "10", "0").
            char buf[400];
            const auto r = std::to_chars(buf, buf + sizeof buf, v.value, std::chars_format::fixed);
            value.assign(buf, r.ptr);
        }
        added += "  9\r\n";
        added += v.name;
        added += "\r\n";
        added += v.code;
        added += "\r\n";
        added += value;
        added += "\r\n";
    }
    text.insert(end + 2, added);
    return text;
}

namespace {

// One line of the text, without its line end; `pos` moves past it.
std::string_view next_line(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    pos = end + 1;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Class names are words of printable ASCII; a misread list holds control
// bytes, bytes above 127 or empty names.
bool name_like(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return c > ' ' && c < 127; });
}

} // namespace

namespace {

struct ClassRecord {
    std::string_view name;
    bool entity = false;
};

// The text's class list, and the record types of its ENTITIES, BLOCKS and
// OBJECTS sections, sorted.
struct Records {
    std::vector<ClassRecord> classes;
    std::vector<std::string_view> present;
};

Records records_of(std::string_view dxf) {
    std::vector<ClassRecord> classes;
    std::vector<std::string_view> present;
    std::string_view section;
    bool section_name_next = false;
    std::size_t pos = 0;
    while (pos < dxf.size()) {
        const std::string_view code = trimmed(next_line(dxf, pos));
        if (pos > dxf.size()) break;
        const std::string_view value = next_line(dxf, pos);
        if (code == "0") {
            section_name_next = value == "SECTION";
            if (value == "ENDSEC") section = {};
            if (section == "CLASSES" && value == "CLASS") classes.push_back({});
            // The objects count too: a converter may flag an object's class
            // as an entity's.
            if (section == "ENTITIES" || section == "BLOCKS" || section == "OBJECTS")
                present.push_back(value);
            continue;
        }
        if (section_name_next && code == "2") {
            section = value;
            section_name_next = false;
            continue;
        }
        if (section == "CLASSES" && !classes.empty()) {
            if (code == "1") classes.back().name = value;
            if (code == "281") classes.back().entity = trimmed(value) == "1";
        }
    }
    std::sort(present.begin(), present.end());
    return {std::move(classes), std::move(present)};
}

} // namespace

UnconvertedKinds unconverted_kinds(std::string_view dxf) {
    const auto [classes, present] = records_of(dxf);
    UnconvertedKinds out;
    for (const ClassRecord& c : classes) {
        if (!name_like(c.name)) {
            out.misread = true;
            continue;
        }
        if (!c.entity || std::binary_search(present.begin(), present.end(), c.name)) continue;
        if (std::none_of(out.kinds.begin(), out.kinds.end(),
                         [&](const LostKind& k) { return k.name == c.name; }))
            out.kinds.push_back({std::string(c.name), 0});
    }
    return out;
}

UnconvertedKinds lost_kinds(std::string_view dxf, std::vector<HeldKind> held) {
    const std::vector<std::string_view> present = records_of(dxf).present;
    std::sort(held.begin(), held.end(),
              [](const HeldKind& a, const HeldKind& b) { return a.name < b.name; });
    UnconvertedKinds out;
    out.held = true;
    for (std::size_t i = 0; i < held.size();) {
        // One name given more than once adds up; a count unknown once is
        // unknown for the name.
        const std::string& name = held[i].name;
        std::uint64_t count = 0;
        bool known = true;
        for (; i < held.size() && held[i].name == name; ++i) {
            known = known && held[i].count != 0;
            count += held[i].count;
        }
        if (!name_like(name)) continue;
        const auto [from, to] = std::equal_range(present.begin(), present.end(), name);
        const auto arrived = static_cast<std::uint64_t>(to - from);
        if (!known) {
            if (arrived == 0) out.kinds.push_back({name, 0});
        } else if (count > arrived) {
            out.kinds.push_back({name, count - arrived});
        }
    }
    // Most first; equal counts stay in byte order.
    std::stable_sort(out.kinds.begin(), out.kinds.end(),
                     [](const LostKind& a, const LostKind& b) { return a.count > b.count; });
    return out;
}

std::optional<std::string> unconverted_note(const UnconvertedKinds& found) {
    std::string list;
    bool counted = true;
    std::uint64_t total = 0;
    for (const LostKind& k : found.kinds) {
        if (!list.empty()) list += ", ";
        list += k.name;
        if (k.count != 0) list += " \u00d7 " + std::to_string(k.count);
        counted = counted && k.count != 0;
        total += k.count;
    }
    if (!found.kinds.empty() && found.held) {
        const std::string what =
            counted ? std::to_string(total) + (total == 1 ? " object" : " objects") + " of the file"
                    : std::string("objects of the file");
        return "DWG: the DWG reader did not convert " + what + " (" + list +
               "); saving over the original file would lose " +
               (total == 1 && counted ? "it" : "them");
    }
    if (!found.kinds.empty()) {
        return "DWG: the file's class list names kinds of entity that the DWG reader did not "
               "convert (" +
               list + "); saving over the original file would lose any of them";
    }
    if (found.misread) {
        return std::string(
            "DWG: the DWG reader misread the file's class list, so entities of the kinds it "
            "defines (such as multileaders, tables, images and wipeouts) may be missing; saving "
            "over the original file would lose them");
    }
    return std::nullopt;
}

void drop_unwritable(Document& doc, Release release) {
    const auto unwritable = [release](const UnknownRecord& r) {
        return !r.has_raw || (r.captured && *r.captured != release);
    };
    for (const UnknownRecord& r : doc.unknown_entities()) {
        if (unwritable(r)) doc.remove_entity(r.handle);
    }
    for (const UnknownRecord& r : doc.unknown_objects()) {
        if (unwritable(r)) doc.remove_object(r.handle);
    }
}

Result<DwgRead> dwg_to_dxf_noted(const Facility& facility, std::string_view bytes,
                                 std::uint64_t max_input, std::uint64_t max_dxf) {
    if (bytes.size() > max_input) {
        return fail("DWG: the file is " + megabytes(bytes.size()) + ", larger than the " +
                    megabytes(max_input) + " Vantor CAD opens");
    }
    if (auto old = too_old(bytes)) return fail(std::move(*old));
    auto read = facility.read_dwg(bytes);
    if (!read) return fail("DWG: " + read.error());
    Document& doc = **read;

    const ReadStats stats = doc.stats();
    if (!stats.objects_read) {
        const std::string why =
            stats.diagnostics.empty()
                ? std::string("the file's objects couldn't be read")
                : std::string(strip_failsafe(stats.diagnostics.front().message));
        return fail("DWG: " + why);
    }
    DwgRead out;
    if (stats.left_out != 0) {
        out.notes.push_back(read_notes(stats.left_out, stats.total, stats.diagnostics));
    }

    doc.discard_raw_entity_bytes();
    doc.edit_tables(repair_merged_cells);
    if (doc.release() >= Release::r2010) {
        doc.edit_table_styles([](TableStyleFlags& s) {
            s.title_suppressed = (s.flags & 1u) != 0;
            s.header_suppressed = (s.flags & 2u) != 0;
        });
    }

    CappedWriter sink(max_dxf);
    const auto written = doc.write_dxf(sink);
    // A refused write is reported as the size problem it is, whatever error
    // the writer made of it.
    if (sink.over) {
        return fail("DWG: converting this " + megabytes(bytes.size()) +
                    " file produced more than " + megabytes(max_dxf) +
                    " of drawing data (the limit); the file is probably damaged, or uses objects "
                    "the DWG reader misreads");
    }
    if (!written) return fail("DWG\u2192DXF: " + written.error());
    out.dxf = complete_header(std::move(sink.buffer), doc.header());
    if (out.notes.empty()) {
        // What the reader found in the file is the measure where it can say;
        // a class list also names kinds the file holds none of.
        auto held = doc.held_kinds();
        const UnconvertedKinds found =
            held ? lost_kinds(out.dxf, std::move(*held)) : unconverted_kinds(out.dxf);
        if (auto note = unconverted_note(found)) out.notes.push_back(std::move(*note));
    }
    return out;
}

Result<DwgRead> dwg_to_dxf_noted(std::string_view bytes, std::uint64_t max_input,
                                 std::uint64_t max_dxf) {
    if (const Facility* f = facility()) return dwg_to_dxf_noted(*f, bytes, max_input, max_dxf);
    if (bytes.size() > max_input) {
        return fail("DWG: the file is " + megabytes(bytes.size()) + ", larger than the " +
                    megabytes(max_input) + " Vantor CAD opens");
    }
    return fail(std::string(kNoReader));
}

Result<std::string> convert(const Facility& facility, std::string_view dxf, Release release) {
    auto read = facility.read_dxf(std::string(dxf));
    if (!read) return fail("DXF: " + read.error());
    Document& doc = **read;
    doc.set_release(release);
    if (release >= Release::r2010) {
        doc.edit_table_styles([](TableStyleFlags& s) {
            s.flags = static_cast<std::uint16_t>((s.flags & ~3u) | (s.title_suppressed ? 1u : 0u) |
                                                 (s.header_suppressed ? 2u : 0u));
        });
    }
    drop_unwritable(doc, release);
    auto bytes = doc.write_dwg();
    if (!bytes) return fail("DWG write: " + bytes.error());
    return std::move(*bytes);
}

namespace {

std::optional<Release> writable(std::string_view name) {
    return release_named(zendral_base::utf8::ascii_upper(zendral_base::utf8::trim(name)));
}

} // namespace

Result<std::string> dxf_to_dwg_as(const Facility& facility, std::string_view dxf,
                                  std::string_view release) {
    const auto r = writable(release);
    if (!r) return fail(unsupported(release));
    return convert(facility, dxf, *r);
}

Result<std::string> dxf_to_dwg_as(std::string_view dxf, std::string_view release) {
    if (const Facility* f = facility()) return dxf_to_dwg_as(*f, dxf, release);
    if (!writable(release)) return fail(unsupported(release));
    return fail("DWG write: " + std::string(kNoDwgWriter));
}

} // namespace native
} // namespace zendral_dwg
