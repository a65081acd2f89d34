// TrueType subsetting for PDF embedding. The tables are read straight from the
// face's sfnt directory (so a face that FreeType would refuse for a missing
// table still gets a precise error); the metrics come from FreeType.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "zendral_base/overloaded.hpp"
#include "zendral_fonts/subset.hpp"

namespace zendral_fonts::subset {
namespace {

// Four bytes must be readable at p; the caller checks that, since neither reader knows where the
// data ends. Each byte is widened to 32 bits before its shift, so a top byte of 0x80 or more never
// reaches the sign bit of an int.
std::uint32_t subset_be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}
std::uint16_t subset_be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
void subset_put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void subset_put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
// Overwrites bytes already in the buffer, so at + 4 must not exceed its size.
void subset_set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v >> 24);
    out[at + 1] = static_cast<std::uint8_t>(v >> 16);
    out[at + 2] = static_cast<std::uint8_t>(v >> 8);
    out[at + 3] = static_cast<std::uint8_t>(v);
}

// The table directory of one face of an sfnt file or collection. Tables whose
// records point outside the file count as missing.
struct SfntDir {
    // A view, not a copy: it and every span that table returns are good only while the font's
    // bytes stay alive.
    std::span<const std::uint8_t> file;
    std::uint32_t start = 0; // offset of the face's offset table
    std::uint16_t count = 0;

    // Records are read without a bounds check because open_dir has already made sure the whole
    // directory lies inside the file. The first record with the tag decides: when it points
    // outside, later ones are not tried.
    std::optional<std::span<const std::uint8_t>> table(std::uint32_t want) const {
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* rec = file.data() + start + 12 + 16 * std::size_t{i};
            if (subset_be32(rec) != want) continue;
            // The sum is taken in 64 bits so that it cannot wrap: offset 0xFFFFFFF0 with length
            // 0x20 would come to 0x10 in 32 bits and pass the test.
            std::uint64_t off = subset_be32(rec + 8);
            std::uint64_t len = subset_be32(rec + 12);
            if (off + len > file.size()) return std::nullopt;
            return file.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(len));
        }
        return std::nullopt;
    }
    bool has(std::uint32_t want) const { return table(want).has_value(); }
};

// Success promises that the offset table and all its records are within the file, which
// SfntDir::table depends on. A face tagged OTTO gets through here, but verdict_of still turns it
// down when it has no glyf table.
std::optional<SfntDir> open_dir(const Face& face) {
    if (!face.font) return std::nullopt;
    std::span<const std::uint8_t> file(*face.font);
    if (file.size() < 12) return std::nullopt;
    std::uint32_t start = 0;
    if (subset_be32(file.data()) == tag("ttcf")) {
        // Collections: the lower 16 bits of the index pick the face; the
        // upper ones name a variation instance, which subsetting ignores.
        std::uint32_t which = face.index & 0xFFFFu;
        std::uint32_t faces = subset_be32(file.data() + 8);
        // The face offsets follow the 12-byte collection header, four bytes each: face 2 has its
        // offset at byte 20, so the file needs at least 24 bytes.
        if (which >= faces || 12 + 4 * std::uint64_t{which} + 4 > file.size()) return std::nullopt;
        start = subset_be32(file.data() + 12 + 4 * std::size_t{which});
    } else if ((face.index & 0xFFFFu) != 0) {
        // A file that is not a collection holds a single face, so only index 0 can name it.
        return std::nullopt;
    }
    if (std::uint64_t{start} + 12 > file.size()) return std::nullopt;
    std::uint32_t version = subset_be32(file.data() + start);
    if (version != 0x00010000u && version != tag("true") && version != tag("OTTO"))
        return std::nullopt;
    std::uint16_t count = subset_be16(file.data() + start + 4);
    if (std::uint64_t{start} + 12 + 16 * std::uint64_t{count} > file.size()) return std::nullopt;
    return SfntDir{file, start, count};
}

// Allowed implies that glyf, loca and head are present, and subset dereferences those three on the
// strength of it. A face whose OS/2 table is absent or too short to hold the fsType field states
// no restriction and counts as Allowed.
Embedding verdict_of(const std::optional<SfntDir>& dir) {
    if (!dir || !dir->has(tag("glyf")) || !dir->has(tag("loca")) || !dir->has(tag("head")))
        return Embedding::Unreadable;
    auto os2 = dir->table(tag("OS/2"));
    if (!os2 || os2->size() < 10) return Embedding::Allowed;
    std::uint16_t fs_type = subset_be16(os2->data() + 8);
    // The order of the tests settles combined bits: 0x0300 is reported as BitmapOnly, not as
    // NoSubsetting.
    if (fs_type & 0x0200) return Embedding::BitmapOnly;
    // The low four bits are compared as a whole, so 2 restricts only when it stands alone; 0x0006
    // also grants a weaker permission and passes.
    if ((fs_type & 0x000F) == 2) return Embedding::Restricted;
    if (fs_type & 0x0100) return Embedding::NoSubsetting;
    return Embedding::Allowed;
}

// The sum of the bytes as big-endian 32-bit words, the last padded with zeros.
std::uint32_t word_sum(std::span<const std::uint8_t> bytes) {
    // Unsigned overflow is intended: sfnt checksums are sums modulo 2^32.
    std::uint32_t sum = 0;
    std::size_t whole = bytes.size() / 4 * 4;
    for (std::size_t i = 0; i < whole; i += 4) sum += subset_be32(bytes.data() + i);
    if (whole < bytes.size()) {
        // For the bytes 00 00 00 01 80 the tail becomes 0x80000000 and the sum 0x80000001.
        std::uint8_t last[4] = {0, 0, 0, 0};
        std::memcpy(last, bytes.data() + whole, bytes.size() - whole);
        sum += subset_be32(last);
    }
    return sum;
}

// The glyph ids a composite glyph's components name, as far as its data goes.
template <class Visit>
void each_component(std::span<const std::uint8_t> glyph, Visit visit) {
    // Components start after the glyph header: the contour count and four bounds, two bytes each.
    std::size_t pos = 10;
    std::size_t read = 0;
    while (pos + 4 <= glyph.size() && read < kMaxComponents) {
        std::uint16_t flags = subset_be16(glyph.data() + pos);
        visit(subset_be16(glyph.data() + pos + 2));
        ++read;
        // A component is flags and glyph id, two arguments of one or two bytes each, then an
        // optional transform of 2, 4 or 8 bytes. Flags 0x0029 mean wide arguments, a single scale
        // and more to come, so the next component is 4 + 4 + 2 = 10 bytes on.
        pos += 4 + ((flags & 0x0001) ? 4 : 2);
        if (flags & 0x0008)
            pos += 2;
        else if (flags & 0x0040)
            pos += 4;
        else if (flags & 0x0080)
            pos += 8;
        if (!(flags & 0x0020)) break;
    }
}

// FreeType for the metrics: one library per thread and the face opened last,
// which keeps its bytes alive while it stays open.
class SubsetFtFace {
  public:
    SubsetFtFace() {
        // A failed start leaves a null library; get then returns null, which info reports as none
        // and advance as 0.
        if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
    }
    ~SubsetFtFace() {
        close();
        if (lib_) FT_Done_FreeType(lib_);
    }
    SubsetFtFace(const SubsetFtFace&) = delete;
    SubsetFtFace& operator=(const SubsetFtFace&) = delete;

    // The result is borrowed: the next call on this thread with a different Face closes it. A
    // failed open is not remembered, so the same Face is tried again next time.
    FT_Face get(const Face& f) {
        if (!lib_ || !f.font || f.font->empty()) return nullptr;
        if (face_ && f == held_) return face_;
        close();
        // The lower 16 bits pick the face of a collection, as for the
        // subset; the upper ones would select a named variation instance,
        // but the subset carries the default outlines, so the metrics and
        // widths are those of the default instance too.
        if (FT_New_Memory_Face(lib_, f.font->data(), static_cast<FT_Long>(f.font->size()),
                               static_cast<FT_Long>(f.index & 0xFFFFu), &face_) != 0) {
            face_ = nullptr;
            return nullptr;
        }
        held_ = f;
        return face_;
    }

  private:
    // FreeType reads a memory face from the caller's buffer without copying it, so the face has to
    // be closed before held_ lets go of the bytes.
    void close() {
        if (face_) FT_Done_Face(face_);
        face_ = nullptr;
        held_ = {};
    }
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    Face held_;
};

FT_Face metrics_face(const Face& f) {
    // FreeType objects must not be used by several threads at once without a lock; one holder per
    // thread avoids the lock. Keeping the last face open lets a run of advance calls for one font
    // open it once.
    thread_local SubsetFtFace holder;
    return holder.get(f);
}

double finite_or_zero(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// The PostScript name (name id 6): the English entry, else the first, with
// only ASCII letters, digits and '-' kept.
std::string postscript_name(FT_Face face) {
    FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    std::optional<FT_SfntName> first;
    std::optional<FT_SfntName> english;
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName rec;
        if (FT_Get_Sfnt_Name(face, i, &rec) != 0 || rec.name_id != 6) continue;
        if (!first) first = rec;
        // The low ten bits of a Windows language id are the primary language, so 0x0409 (US) and
        // 0x0809 (UK) both count as English. On platform 1, the Macintosh, English is language 0.
        bool is_english = (rec.platform_id == 3 && (rec.language_id & 0x3FF) == 0x09) ||
                          (rec.platform_id == 1 && rec.language_id == 0);
        if (is_english && !english) english = rec;
    }
    std::optional<FT_SfntName> pick = english ? english : first;
    std::string out;
    if (!pick) return "Font";
    // Unicode and Windows names are UTF-16BE; the others single bytes.
    bool wide = pick->platform_id == 0 || pick->platform_id == 3;
    std::size_t step = wide ? 2 : 1;
    // The record's string is not terminated and its length is in bytes, so an odd last byte of a
    // UTF-16 name is left out. The limit of 63 counts the characters kept, not those read.
    for (std::size_t i = 0; i + step <= pick->string_len && out.size() < 63; i += step) {
        // Reading the whole 16-bit unit keeps U+0141 from passing as 'A', which is its low byte.
        std::uint32_t c = wide ? subset_be16(pick->string + i) : pick->string[i];
        bool keep =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (keep) out.push_back(static_cast<char>(c));
    }
    return out.empty() ? "Font" : out;
}

} // namespace

std::string describe(const SubsetError& error) {
    // The visit compiles only while every alternative of SubsetError has a handler, so a new kind
    // of error has to be given a message here.
    return std::visit(
        zendral_base::Overloaded{
            [](const NotEmbeddable& e) -> std::string {
                switch (e.verdict) {
                case Embedding::Restricted:
                    return "the font's licence forbids embedding";
                case Embedding::NoSubsetting:
                    return "the font's licence forbids subsetting";
                case Embedding::BitmapOnly:
                    return "the font's licence allows only bitmap embedding";
                case Embedding::Unreadable:
                case Embedding::Allowed:
                    break;
                }
                return "the font has no readable TrueType outlines";
            },
            [](const BadTable& e) -> std::string {
                return "the font's " + e.table + " table is missing or malformed";
            },
            [](const TooLarge&) -> std::string { return "the font subset is too large"; },
        },
        error);
}

Embedding embedding(const Face& face) {
    return verdict_of(open_dir(face));
}

std::optional<std::vector<std::uint32_t>> loca_offsets(std::span<const std::uint8_t> loca,
                                                       bool long_format, std::uint32_t num_glyphs,
                                                       std::size_t glyf_len) {
    // Glyph g runs from entry g to entry g + 1, so the last glyph needs one more entry to end it.
    std::size_t entries = std::size_t{num_glyphs} + 1;
    std::size_t width = long_format ? 4 : 2;
    // Three glyphs in the short format need 4 entries, or 8 bytes; 7 bytes hold only 3 and are
    // refused. Surplus bytes are ignored.
    if (loca.size() / width < entries) return std::nullopt;
    std::vector<std::uint32_t> out(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        // The short format stores half the offset: 0x0123 stands for byte 0x0246.
        std::uint64_t v = long_format ? subset_be32(loca.data() + 4 * i)
                                      : std::uint64_t{subset_be16(loca.data() + 2 * i)} * 2;
        // Offsets past the end are clamped, not refused: with 100 bytes of glyf, a glyph at 90 to
        // 120 is cut to 90 to 100 and one wholly beyond becomes empty. The order of the entries is
        // not checked; subset treats a reversed range as no data.
        out[i] = static_cast<std::uint32_t>(std::min<std::uint64_t>(v, glyf_len));
    }
    return out;
}

// Lays out the directory first, with offsets worked out in advance, then the tables. They are
// written in the order given, so the caller must have sorted them by tag.
std::vector<std::uint8_t> sfnt(std::span<const Table> tables) {
    std::uint32_t n = static_cast<std::uint32_t>(tables.size());
    std::uint32_t power = 1;
    std::uint32_t log2 = 0;
    while (power * 2 <= n) power *= 2, ++log2;
    // The three fields below serve a binary search of the directory. Nine tables give power 8 and
    // log2 3, hence 128, 3 and 144 - 128 = 16; no tables give all zeros.
    if (n == 0) power = 0;
    std::vector<std::uint8_t> out;
    subset_put32(out, 0x00010000u);
    subset_put16(out, n);
    subset_put16(out, 16 * power);
    subset_put16(out, log2);
    subset_put16(out, 16 * n - 16 * power);
    std::uint64_t offset = 12 + 16 * std::uint64_t{n};
    for (const Table& t : tables) {
        subset_put32(out, t.tag);
        // head's own checksum counts its checkSumAdjustment as 0.
        std::uint32_t check = word_sum(t.bytes);
        if (t.tag == tag("head") && t.bytes.size() >= 12) check -= subset_be32(t.bytes.data() + 8);
        subset_put32(out, check);
        subset_put32(out, static_cast<std::uint32_t>(offset));
        // The length recorded is the real one, while the offset moves on by the padded size: a
        // 54-byte table is listed as 54 and takes up 56.
        subset_put32(out, static_cast<std::uint32_t>(t.bytes.size()));
        offset += (t.bytes.size() + 3) / 4 * 4;
    }
    std::optional<std::size_t> head_at;
    for (const Table& t : tables) {
        if (t.tag == tag("head") && t.bytes.size() >= 12) head_at = out.size();
        // Order and padding must match the directory loop above, or the offsets already written
        // would point to the wrong bytes.
        out.insert(out.end(), t.bytes.begin(), t.bytes.end());
        while (out.size() % 4 != 0) out.push_back(0);
    }
    if (head_at) {
        // The adjustment is computed over the file with the field at zero;
        // a head table handed in with some other value is zeroed first.
        subset_set32(out, *head_at + 8, 0);
        // This brings the word sum of the whole file to 0xB1B0AFBA, as the sfnt format requires.
        // It works because the field is aligned to a word, so storing a value raises the sum by
        // exactly that value.
        subset_set32(out, *head_at + 8, 0xB1B0AFBAu - word_sum(out));
    }
    return out;
}

zendral_base::Result<std::vector<std::uint8_t>, SubsetError>
subset(const Face& face, const std::set<std::uint16_t>& glyphs) {
    std::optional<SfntDir> dir = open_dir(face);
    Embedding verdict = verdict_of(dir);
    if (verdict != Embedding::Allowed) return zendral_base::fail(NotEmbeddable{verdict});

    std::span<const std::uint8_t> head = *dir->table(tag("head"));
    std::span<const std::uint8_t> glyf = *dir->table(tag("glyf"));
    std::span<const std::uint8_t> loca = *dir->table(tag("loca"));
    std::optional<std::span<const std::uint8_t>> maxp = dir->table(tag("maxp"));
    if (head.size() < 54) return zendral_base::fail(BadTable{"head"});
    if (!maxp || maxp->size() < 6) return zendral_base::fail(BadTable{"maxp"});

    std::uint32_t num_glyphs = subset_be16(maxp->data() + 4);
    bool long_loca = subset_be16(head.data() + 50) != 0;
    auto offsets = loca_offsets(loca, long_loca, num_glyphs, glyf.size());
    if (!offsets) return zendral_base::fail(BadTable{"loca"});

    // The glyph's bytes, or none when its range is empty or reversed.
    auto glyph_data = [&](std::uint32_t g) -> std::optional<std::span<const std::uint8_t>> {
        if (g >= num_glyphs) return std::nullopt;
        std::uint32_t o = (*offsets)[g];
        std::uint32_t e = (*offsets)[g + 1];
        if (!(o < e && e <= glyf.size())) return std::nullopt;
        return glyf.subspan(o, e - o);
    };

    // Closure over composite components; each glyph is visited once.
    std::vector<bool> kept(num_glyphs + std::size_t{1}, false);
    // Glyph 0, the missing-glyph shape, is kept whatever was asked for. The spare slot in kept
    // lets it be marked even when maxp counts no glyphs.
    std::vector<std::uint32_t> stack{0};
    for (std::uint16_t g : glyphs)
        if (g < num_glyphs) stack.push_back(g);
    while (!stack.empty()) {
        std::uint32_t g = stack.back();
        stack.pop_back();
        // A glyph can be pushed more than once before its turn comes; this test drops the repeats
        // and also ends cycles of composites that name each other.
        if (kept[g]) continue;
        kept[g] = true;
        auto data = glyph_data(g);
        // A negative contour count marks a composite; simple and empty glyphs have no components
        // to follow.
        if (!data || data->size() < 2 || static_cast<std::int16_t>(subset_be16(data->data())) >= 0)
            continue;
        each_component(*data, [&](std::uint16_t part) {
            if (part < num_glyphs && !kept[part]) stack.push_back(part);
        });
    }

    std::vector<std::uint8_t> new_glyf;
    std::vector<std::uint8_t> new_loca;
    new_loca.reserve(4 * (std::size_t{num_glyphs} + 1));
    // Glyph ids are not renumbered: a dropped glyph becomes an empty range, so maxp, hmtx and the
    // ids inside composites can be copied unchanged. With glyphs 0 and 2 of three kept, at 10 and
    // 20 bytes, the offsets are 0, 12, 12 and 32.
    for (std::uint32_t g = 0; g < num_glyphs; ++g) {
        subset_put32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));
        if (kept[g]) {
            if (auto data = glyph_data(g))
                new_glyf.insert(new_glyf.end(), data->begin(), data->end());
        }
        while (new_glyf.size() % 4 != 0) new_glyf.push_back(0);
        // Checked for each glyph because source ranges may overlap, so the copies can outgrow the
        // original table.
        if (new_glyf.size() > kMaxBytes) return zendral_base::fail(TooLarge{});
    }
    subset_put32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));

    std::vector<std::uint8_t> new_head(head.begin(), head.end());
    subset_set32(new_head, 8, 0);
    // Bytes 50 and 51 give the loca format; 1 means 32-bit offsets, which new_loca uses whatever
    // the source had.
    new_head[50] = 0;
    new_head[51] = 1;

    std::vector<Table> tables;
    tables.push_back({tag("glyf"), std::move(new_glyf)});
    tables.push_back({tag("head"), std::move(new_head)});
    tables.push_back({tag("loca"), std::move(new_loca)});
    tables.push_back({tag("maxp"), {maxp->begin(), maxp->end()}});
    bool hhea = false;
    bool hmtx = false;
    // The hinting tables are copied when present and may be absent; hhea and hmtx are demanded
    // after the loop, as glyph widths depend on them.
    for (std::uint32_t t : {tag("cvt "), tag("fpgm"), tag("hhea"), tag("hmtx"), tag("prep")}) {
        auto bytes = dir->table(t);
        if (!bytes) continue;
        hhea = hhea || t == tag("hhea");
        hmtx = hmtx || t == tag("hmtx");
        tables.push_back({t, {bytes->begin(), bytes->end()}});
    }
    if (!hhea || !hmtx) return zendral_base::fail(BadTable{"hhea/hmtx"});
    // Readers may search the directory by tag, and sfnt does not sort.
    std::sort(tables.begin(), tables.end(),
              [](const Table& a, const Table& b) { return a.tag < b.tag; });
    std::vector<std::uint8_t> out = sfnt(tables);
    if (out.size() > kMaxBytes) return zendral_base::fail(TooLarge{});
    return out;
}

std::optional<FontInfo> info(const Face& face) {
    FT_Face ft = metrics_face(face);
    if (!ft || ft->units_per_EM == 0) return std::nullopt;
    // Scales design units to thousandths of an em: an ascender of 1536 in a face of 2048 units
    // becomes 750.
    double k = 1000.0 / ft->units_per_EM;
    FontInfo out;
    out.name = postscript_name(ft);
    if (FT_IS_SCALABLE(ft)) {
        out.bbox_min = {finite_or_zero(ft->bbox.xMin * k), finite_or_zero(ft->bbox.yMin * k)};
        out.bbox_max = {finite_or_zero(ft->bbox.xMax * k), finite_or_zero(ft->bbox.yMax * k)};
    } else {
        out.bbox_min = {0.0, -250.0};
        out.bbox_max = {1000.0, 1000.0};
    }
    out.ascent = finite_or_zero(ft->ascender * k);
    out.descent = finite_or_zero(ft->descender * k);
    auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    // FreeType marks an absent OS/2 table with version 0xFFFF, and the cap height exists only from
    // version 2 on. Without a usable value it is estimated from the ascent, which is already
    // scaled: 750 gives 540.
    if (os2 && os2->version != 0xFFFF && os2->version >= 2 && os2->sCapHeight != 0)
        out.cap_height = finite_or_zero(os2->sCapHeight * k);
    else
        out.cap_height = finite_or_zero(0.72 * out.ascent);
    auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST));
    // The angle is 16.16 fixed point: -786432 is -12 degrees.
    out.italic_angle = post ? finite_or_zero(post->italicAngle / 65536.0) : 0.0;
    return out;
}

double advance(const Face& face, std::uint16_t glyph) {
    FT_Face ft = metrics_face(face);
    if (!ft || ft->units_per_EM == 0 || glyph >= ft->num_glyphs) return 0.0;
    FT_Fixed adv = 0;
    // Without scaling the advance comes in design units, not in 16.16 pixels: 1024 in a face of
    // 2048 units gives 500. Since subset keeps glyph ids, the same id is valid here and in the
    // embedded font.
    if (FT_Get_Advance(ft, glyph, FT_LOAD_NO_SCALE, &adv) != 0) return 0.0;
    return finite_or_zero(static_cast<double>(adv) * 1000.0 / ft->units_per_EM);
}

} // namespace zendral_fonts::subset
