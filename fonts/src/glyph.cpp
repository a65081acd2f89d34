/*
 * Turns a character or glyph number of a face into closed polygons at 1000 units per em, together
 * with its advance and the face's capital height. A request goes to a cache shared by all threads
 * first; on a miss the glyph is loaded through the calling thread's own FreeType state, and
 * FreeType's outline callbacks drive a pen that flattens curves into line segments. Finished
 * outlines are shared and not changed afterwards. When a face does not map a character, the
 * fallback search supplies another face. The last two functions place an outline in a drawing,
 * either as transformed polygons or as a reference to the font's glyph.
 */
#include "zendral_fonts/glyph.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <variant>

#include "zendral_base/utf8.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts {

// ---------------------------------------------------------------- Pen

namespace {

Vec2 pt(float x, float y) {
    return {static_cast<double>(x), static_cast<double>(y)};
}

} // namespace

void Pen::move_to(float x, float y) {
    // FreeType announces a new contour only by the next move, with no closing call, so the
    // previous contour has to be finished here.
    flush();
    current.push_back(pt(x, y));
}

void Pen::line_to(float x, float y) {
    current.push_back(pt(x, y));
}

void Pen::quad_to(float cx, float cy, float x, float y) {
    const Vec2 p0 = current.empty() ? Vec2{} : current.back();
    const Vec2 c = pt(cx, cy);
    const Vec2 p = pt(x, y);
    // Adds six points and not the start, which is already the last point of the contour. Halfway,
    // at i = 3, the weights are 0.25, 0.5 and 0.25. The end point is stored as given, since flush
    // compares the ends for exact equality.
    for (int i = 1; i <= 6; ++i) {
        if (i == 6) {
            current.push_back(p);
            break;
        }
        const double t = i / 6.0;
        const double u = 1.0 - t;
        current.push_back(u * u * p0 + 2.0 * t * u * c + t * t * p);
    }
}

void Pen::curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    const Vec2 p0 = current.empty() ? Vec2{} : current.back();
    const Vec2 c1 = pt(c1x, c1y);
    const Vec2 c2 = pt(c2x, c2y);
    const Vec2 p = pt(x, y);
    // Same scheme as quad_to with eight segments; at i = 4 the weights are 1/8, 3/8, 3/8 and 1/8.
    for (int i = 1; i <= 8; ++i) {
        if (i == 8) {
            current.push_back(p);
            break;
        }
        const double t = i / 8.0;
        const double u = 1.0 - t;
        current.push_back(u * u * u * p0 + 3.0 * u * u * t * c1 + 3.0 * u * t * t * c2 +
                          t * t * t * p);
    }
}

void Pen::close() {
    flush();
}

void Pen::flush() {
    // Fewer than three points enclose no area and are dropped. This also makes a second flush in a
    // row do nothing, so close() followed by move_to() stores the contour once.
    if (current.size() < 3) {
        current.clear();
        return;
    }
    // Stored contours end on their first point: a triangle drawn with three distinct points is
    // kept as four.
    if (!(current.back() == current.front())) current.push_back(current.front());
    contours.push_back(std::move(current));
    // A moved-from vector has no specified content, so it is reset before the next contour.
    current = {};
}

// ---------------------------------------------------------------- cache

std::size_t GlyphCache::Hash::operator()(const Key& k) const {
    std::size_t h = std::hash<const void*>{}(k.bytes);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(k.length);
    mix(k.face_index);
    mix(static_cast<std::size_t>(k.glyph));
    return h;
}

GlyphCache::Key GlyphCache::key_of(const Face& face, const GlyphKey& key) {
    std::uint64_t packed = 0;
    if (const auto* c = std::get_if<GlyphKey::Char>(&key.v)) {
        packed = static_cast<std::uint64_t>(c->ch);
    } else {
        // Bit 32 keeps the two kinds of key apart: the character "A" packs to 65, glyph number 65
        // to 4294967361.
        packed = (std::uint64_t{1} << 32) | std::get<GlyphKey::GlyphId>(key.v).id;
    }
    // Fonts are told apart by the address of their bytes, not by content. An outline made by
    // build_outline holds a reference to the same bytes, so the address cannot be reused for
    // another font while its entry is in the map.
    return Key{face.font.get(), face.font ? face.font->size() : 0, face.index, packed};
}

GlyphPtr GlyphCache::get(const Face& face, const GlyphKey& key) const {
    // Readers share the lock, and the pointer is copied while it is held, so an outline stays
    // alive for its user even if another thread clears the map right after.
    std::shared_lock guard(lock_);
    auto it = map_.find(key_of(face, key));
    return it == map_.end() ? nullptr : it->second;
}

void GlyphCache::insert(const Face& face, const GlyphKey& key, GlyphPtr outline) {
    std::unique_lock guard(lock_);
    if (map_.size() > kMaxEntries) map_.clear();
    // Two threads that miss the same glyph may both build it; the later one replaces the equal
    // entry of the first.
    map_.insert_or_assign(key_of(face, key), std::move(outline));
}

std::size_t GlyphCache::size() const {
    std::shared_lock guard(lock_);
    return map_.size();
}

// ---------------------------------------------------------------- FreeType

namespace {

// FreeType objects are not safe to share between threads, so each thread keeps
// its own library and the face it opened last: text is shaped a run at a
// time, and a run asks one face for many glyphs in a row.
struct ThreadFt {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    FontBytes bytes; // keeps the memory under `face` alive
    std::uint32_t index = 0;
    bool has_cmap = false; // a real "cmap" table, not one made up from glyph names
    double cap_height = 1.0;

    ThreadFt() = default;
    ThreadFt(const ThreadFt&) = delete;
    ThreadFt& operator=(const ThreadFt&) = delete;
    ~ThreadFt() {
        // The face goes before the library, because closing the library frees its remaining faces
        // and the face pointer would then dangle.
        drop_face();
        if (lib) FT_Done_FreeType(lib);
    }

    void drop_face() {
        // FreeType reads a memory face from the caller's buffer without copying it, so the face
        // must be closed before the bytes are released.
        if (face) FT_Done_Face(face);
        face = nullptr;
        bytes.reset();
        index = 0;
        has_cmap = false;
    }
};

thread_local ThreadFt t_ft;

constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

// Font units at the em size of 1000.
double per_mille(const FT_Face face, double units) {
    // With 2048 units per em, 1434 units become about 700.2. Fonts without an em size give 0,
    // which measure_cap_height treats as no value.
    return face->units_per_EM > 0 ? units * 1000.0 / face->units_per_EM : 0.0;
}

// The height of capitals at 1000 units per em: the font's own metric, else
// the top of its "H", else 0.72 of the ascent; at least 1.
double measure_cap_height(FT_Face face) {
    double cap = 0.0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // sCapHeight exists from table version 2 on; FreeType marks a missing
    // table with version 0xFFFF.
    if (os2 && os2->version != 0xFFFF && os2->version >= 2) {
        cap = per_mille(face, os2->sCapHeight);
    }
    if (!(std::isfinite(cap) && cap > 0.0)) {
        cap = 0.0;
        // Reads the thread's has_cmap, so open_face must set that first. The face must also
        // already be at its 1000-unit size, as the box is then in 64ths of our units: a top of
        // 45824 is 716.
        const FT_UInt h = t_ft.has_cmap ? FT_Get_Char_Index(face, U'H') : 0;
        if (h != 0 && FT_Load_Glyph(face, h, kLoadFlags) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_BBox box;
            if (FT_Outline_Get_BBox(&face->glyph->outline, &box) == 0) cap = box.yMax / 64.0;
        }
    }
    if (!(std::isfinite(cap) && cap > 0.0)) cap = 0.72 * per_mille(face, face->ascender);
    return std::isfinite(cap) ? std::max(cap, 1.0) : 1.0;
}

// The thread's FreeType face for `face`, opened at 1000 units per em; null
// when the bytes do not hold such a face.
FT_Face open_face(const Face& face) {
    ThreadFt& ft = t_ft;
    if (ft.face && ft.bytes.get() == face.font.get() && ft.index == face.index) return ft.face;
    // Dropped before anything can fail, so every early return below leaves the thread without a
    // face and the next call starts afresh.
    ft.drop_face();
    if (!face.font || face.font->empty()) return nullptr;
    // Bits above 16 of a FreeType face index select named instances; ours
    // is a plain index into a collection.
    if (face.index > 0xFFFF) return nullptr;
    if (!ft.lib && FT_Init_FreeType(&ft.lib) != 0) {
        ft.lib = nullptr;
        return nullptr;
    }
    FT_Face f = nullptr;
    if (FT_New_Memory_Face(ft.lib, face.font->data(), static_cast<FT_Long>(face.font->size()),
                           static_cast<FT_Long>(face.index), &f) != 0) {
        return nullptr;
    }
    // 1000 points at 72 dots per inch: 1000 pixels, our units, per em.
    if (FT_Set_Char_Size(f, 0, 1000 * 64, 72, 72) != 0) {
        // The thread state does not own f yet, so it has to be closed by hand here.
        FT_Done_Face(f);
        return nullptr;
    }
    ft.face = f;
    ft.bytes = face.font;
    ft.index = face.index;
    // FreeType makes up a character map from glyph names when a font has
    // none; only the font's own map counts.
    FT_ULong cmap_len = 0;
    // With a null buffer and a length of 0 the call only reports the table's size. Four bytes are
    // the table's header, its version and its number of subtables.
    ft.has_cmap =
        f->charmap && FT_Load_Sfnt_Table(f, TTAG_cmap, 0, nullptr, &cmap_len) == 0 && cmap_len >= 4;
    ft.cap_height = measure_cap_height(f);
    return f;
}

int ft_move(const FT_Vector* to, void* user) {
    // FreeType's coordinates are in 64ths of a unit. Returning 0 tells it to go on with the
    // outline.
    static_cast<Pen*>(user)->move_to(to->x / 64.0f, to->y / 64.0f);
    return 0;
}
int ft_line(const FT_Vector* to, void* user) {
    static_cast<Pen*>(user)->line_to(to->x / 64.0f, to->y / 64.0f);
    return 0;
}
int ft_conic(const FT_Vector* c, const FT_Vector* to, void* user) {
    static_cast<Pen*>(user)->quad_to(c->x / 64.0f, c->y / 64.0f, to->x / 64.0f, to->y / 64.0f);
    return 0;
}
int ft_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<Pen*>(user)->curve_to(c1->x / 64.0f, c1->y / 64.0f, c2->x / 64.0f, c2->y / 64.0f,
                                      to->x / 64.0f, to->y / 64.0f);
    return 0;
}

// Builds the outline; null when the face cannot be opened.
GlyphPtr build_outline(const Face& face, const GlyphKey& key) {
    FT_Face f = open_face(face);
    if (!f) return nullptr;

    auto out = std::make_shared<GlyphOutline>();
    out->font = face.font;
    out->face_index = face.index;
    out->cap_height = t_ft.cap_height;
    if (const auto* id = std::get_if<GlyphKey::GlyphId>(&key.v)) {
        out->glyph_id = id->id;
        out->mapped = true;
    } else {
        const char32_t ch = std::get<GlyphKey::Char>(key.v).ch;
        const FT_UInt g = t_ft.has_cmap ? FT_Get_Char_Index(f, ch) : 0;
        // An unmapped character has glyph number 0 and still gets that glyph's outline, usually an
        // empty box. Only the mapped flag tells it from a real match.
        out->glyph_id = g;
        out->mapped = g != 0;
    }

    Pen pen;
    // Half an em, which stays when the glyph number is out of range or the glyph does not load;
    // the outline then has no contours.
    out->advance = 500.0;
    if (out->glyph_id < static_cast<std::uint32_t>(f->num_glyphs) &&
        FT_Load_Glyph(f, out->glyph_id, kLoadFlags) == 0) {
        // Unhinted, so the linear (16.16) advance is the exact one.
        out->advance = f->glyph->linearHoriAdvance / 65536.0;
        if (f->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Outline_Funcs funcs{};
            funcs.move_to = ft_move;
            funcs.line_to = ft_line;
            funcs.conic_to = ft_conic;
            funcs.cubic_to = ft_cubic;
            FT_Outline_Decompose(&f->glyph->outline, &funcs, &pen);
        }
    }
    // Finishes the last contour, which no further move follows.
    pen.flush();
    out->contours = std::make_shared<const std::vector<Contour>>(std::move(pen.contours));
    return out;
}

} // namespace

// ---------------------------------------------------------------- ttf

namespace ttf {

GlyphCache& glyph_cache() {
    static GlyphCache cache;
    return cache;
}

GlyphPtr outline(const Face& face, GlyphKey key) {
    if (GlyphPtr hit = glyph_cache().get(face, key)) return hit;
    GlyphPtr built = build_outline(face, key);
    if (!built) {
        // Callers use the result without a null test, so a face that does not open gives an empty
        // outline. It is not cached, and the next request tries the face again.
        auto empty = std::make_shared<GlyphOutline>();
        return empty;
    }
    glyph_cache().insert(face, key, built);
    return built;
}

std::optional<GlyphPtr> fallback_glyph(char32_t ch) {
    std::optional<Face> face = fallback_for(ch);
    if (!face) return std::nullopt;
    GlyphPtr o = outline(*face, GlyphKey::Char{ch});
    // outline() may still return an outline without a mapping, for instance when the face cannot
    // be opened here.
    if (!o->mapped) return std::nullopt;
    return o;
}

GlyphPtr glyph_or_fallback(const Face& face, char32_t ch) {
    GlyphPtr o = outline(face, GlyphKey::Char{ch});
    // White space stays with the requested face even when unmapped, which keeps its advance from
    // that face.
    if (o->mapped || zendral_base::utf8::is_white_space(ch)) return o;
    if (std::optional<GlyphPtr> fb = fallback_glyph(ch)) return *fb;
    return o;
}

std::vector<Contour> place_glyph_at(const std::vector<Contour>& contours, double x0, double y0,
                                    double scale, double wf, double shear) {
    std::vector<Contour> out;
    out.reserve(contours.size());
    for (const Contour& c : contours) {
        Contour placed;
        placed.reserve(c.size());
        for (const Vec2 p : c) {
            const double y = y0 + scale * p.y;
            placed.push_back({x0 + wf * scale * p.x + shear * y, y});
        }
        out.push_back(std::move(placed));
    }
    return out;
}

std::optional<TextGlyph> text_glyph_at(const GlyphOutline& outline, char32_t ch, double x, double y,
                                       double scale, double wf, double shear) {
    const double s = 1000.0 * scale;
    // The number must fit the 16-bit glyph_id set below. The empty outline that outline() returns
    // for an unusable face has no font and is refused here too.
    if (outline.glyph_id > 0xFFFF || !outline.mapped || !outline.font) return std::nullopt;
    if (!(std::isfinite(s) && s > 0.0)) return std::nullopt;
    TextGlyph g;
    g.font = outline.font;
    g.face_index = outline.face_index;
    g.fill_index = 0;
    g.origin = {x, y};
    // Outlines have 1000 units per em, so s is the size of one em in the drawing: scale 0.012
    // gives 12. With wf 0.8 and shear 0.25 the matrix is 9.6, 0, 3, 12.
    g.matrix = {wf * s, 0.0, shear * s, s};
    g.ch = ch;
    g.glyph_id = static_cast<std::uint16_t>(outline.glyph_id);
    return g;
}

} // namespace ttf
} // namespace zendral_fonts
