// Glyph outlines of outline faces, flattened once into closed polygons and
// kept in a process-wide cache, and the pieces that place them as text.
//
// Units: thousandths of an em (faces are read at 1000 units per em), y up,
// origin on the baseline at the glyph's pen position.
//
//   GlyphPtr o = ttf::outline(face, GlyphKey::Char{U'O'});   // 2 contours
//   double scale = height / o->cap_height;                  // capitals = height
//   auto fills = ttf::place_glyph_at(*o->contours, x, 0, scale, 1.0, 0.0);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "zendral_fonts/face.hpp"
#include "zendral_fonts/shaped.hpp"

namespace zendral_fonts {

// What an outline is asked for by: a character (through the face's character
// map) or a glyph id used as it is.
struct GlyphKey {
    struct Char {
        char32_t ch = 0;
    };
    struct GlyphId {
        std::uint32_t id = 0;
    };
    std::variant<Char, GlyphId> v;

    GlyphKey(Char c) : v(c) {}
    GlyphKey(GlyphId g) : v(g) {}

    friend bool operator==(const GlyphKey& a, const GlyphKey& b) {
        if (a.v.index() != b.v.index()) return false;
        if (const Char* c = std::get_if<Char>(&a.v)) return c->ch == std::get<Char>(b.v).ch;
        return std::get<GlyphId>(a.v).id == std::get<GlyphId>(b.v).id;
    }
};

// One glyph, flattened; never changed once made.
struct GlyphOutline {
    // Closed rings (the last point repeats the first), shared, never null.
    std::shared_ptr<const std::vector<Contour>> contours =
        std::make_shared<const std::vector<Contour>>();
    double advance = 0.0;    // 500 when the face gives none
    double cap_height = 1.0; // height of capitals, at least 1
    FontBytes font;          // null only when the face could not be opened
    std::uint32_t face_index = 0;
    std::uint32_t glyph_id = 0; // 0 when the character is not in the face
    bool mapped = false;        // in the character map, or asked for by id
};

using GlyphPtr = std::shared_ptr<const GlyphOutline>;

// Turns a glyph's drawing calls into closed polygons: 6 chords per quadratic
// and 8 per cubic curve, whatever their size.
struct Pen {
    std::vector<Contour> contours;
    Contour current;

    void move_to(float x, float y);
    void line_to(float x, float y);
    void quad_to(float cx, float cy, float x, float y);
    void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void close();
    // Keeps `current` as a closed ring when it has at least 3 points, drops it
    // otherwise.
    void flush();
};

// The process-wide outline cache: lookups under a shared lock, inserts under
// an exclusive one; no lock is held while an outline is built. Emptied before
// an insert once it holds more than kMaxEntries outlines.
class GlyphCache {
  public:
    static constexpr std::size_t kMaxEntries = 40'000;

    GlyphPtr get(const Face& face, const GlyphKey& key) const;
    // Stores the outline under (the face's bytes, its index, key), replacing
    // an entry another thread may have stored meanwhile.
    void insert(const Face& face, const GlyphKey& key, GlyphPtr outline);
    std::size_t size() const;

  private:
    struct Key {
        const void* bytes = nullptr;
        std::size_t length = 0;
        std::uint32_t face_index = 0;
        // The GlyphKey packed: its kind above bit 32, the character or id below.
        std::uint64_t glyph = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Hash {
        std::size_t operator()(const Key& k) const;
    };
    static Key key_of(const Face& face, const GlyphKey& key);

    mutable std::shared_mutex lock_;
    std::unordered_map<Key, GlyphPtr, Hash> map_;
};

namespace ttf {

GlyphCache& glyph_cache();

// The glyph's outline, from the cache or built and cached. A face that cannot
// be opened gives an empty outline that is not cached.
GlyphPtr outline(const Face& face, GlyphKey key);

// The character's outline from a fallback face that maps it.
std::optional<GlyphPtr> fallback_glyph(char32_t ch);

// The face's glyph for the character when it has one (or the character is
// white space), else a fallback face's, else the face's missing glyph.
GlyphPtr glyph_or_fallback(const Face& face, char32_t ch);

// Contours scaled to drawing units and placed: a point (px, py) goes to
// (x0 + wf*scale*px + shear*(y0 + scale*py), y0 + scale*py).
std::vector<Contour> place_glyph_at(const std::vector<Contour>& contours, double x0, double y0,
                                    double scale, double wf, double shear);

// The record that keeps the placed glyph as real text; none for a missing or
// unmapped glyph, an id above 16 bits, an outline without font bytes, or a
// scale that is not finite and positive.
std::optional<TextGlyph> text_glyph_at(const GlyphOutline& outline, char32_t ch, double x, double y,
                                       double scale, double wf, double shear);

} // namespace ttf
} // namespace zendral_fonts
