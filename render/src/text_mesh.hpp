// Outline-font glyphs as triangle meshes, at a level of detail that suits
// their size on the output, kept in a process-wide cache so that the same
// glyph at the same detail is triangulated once.
//
//   MeshPtr m = text::mesh(glyph, {0.01, 0, 0, 0.01}, 0.0);   // full detail
//   b.tris_at(handle, ink, m->vertices, transform);
//
// Mesh coordinates are outline units: thousandths of an em, y up, origin on
// the glyph's pen position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "zendral_fonts/shaped.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_render::text {

using zendral_geom::Vec2;

struct Mesh {
    std::vector<Vec2> vertices; // three per triangle
    zendral_geom::Bounds2 bounds; // of the vertices, outline units
    // The contours the triangles were made from; shared, never null.
    std::shared_ptr<const std::vector<std::vector<Vec2>>> contours =
        std::make_shared<const std::vector<std::vector<Vec2>>>();
};

using MeshPtr = std::shared_ptr<const Mesh>;

// How finely a glyph is meshed: its outline as it is, simplified with the
// tolerance 2^level outline units, or its bounding rectangle.
struct Detail {
    enum class Kind : std::uint8_t { Full, Level, Box };
    Kind kind = Kind::Full;
    std::int16_t level = 0; // -4..16, for Kind::Level only

    static Detail full() { return {}; }
    static Detail at(std::int16_t level) { return {Kind::Level, level}; }
    static Detail box() { return {Kind::Box, 0}; }

    friend bool operator==(const Detail&, const Detail&) = default;
};

inline constexpr std::int16_t kMinLevel = -4;
inline constexpr std::int16_t kMaxLevel = 16;

// The detail for a glyph drawn through the 2×2 matrix `m` (columns (m[0],
// m[1]) and (m[2], m[3]): outline units to output units) when features
// smaller than `size` output units need not show. A size of zero (or any
// size or matrix that is not finite and positive) asks for full detail.
Detail detail_for(const std::array<double, 4>& m, double size);

// Outline points beyond which a glyph gives an empty mesh.
inline constexpr std::size_t kMaxPoints = 16384;
// Outline coordinates beyond this magnitude give an empty mesh.
inline constexpr double kMaxCoordinate = 1'000'000.0;

// What a mesh is cached under: the identity of the font's bytes (their
// address and length; the entry holds the bytes, so the address stays
// theirs), the face, the glyph and the detail.
struct Key {
    const void* bytes = nullptr;
    std::size_t length = 0;
    std::uint32_t face_index = 0;
    std::uint16_t glyph_id = 0;
    Detail detail;
    friend bool operator==(const Key&, const Key&) = default;
};

struct Entry {
    zendral_fonts::FontBytes font;
    std::uint32_t face_index = 0;
    MeshPtr mesh;
};

// Estimated memory of a mesh: 16 bytes per contour point and vertex, 24 per
// contour and 96 for the mesh; saturating.
std::uint64_t estimate(const Mesh& mesh);

// The glyph meshes in use. Never evicts single entries: emptied as a whole
// when it would grow past kMaxEntries entries or kMaxBytes estimated bytes.
// Lookups take the shared lock and inserts the exclusive one; meshes are
// built with no lock held, so two threads may build the same one and the
// first stored wins.
class Cache {
  public:
    static constexpr std::size_t kMaxEntries = 8192;
    static constexpr std::uint64_t kMaxBytes = 64ull * 1024 * 1024;

    MeshPtr find(const Key& key) const;
    // Empties the cache first when it is full or the estimate would take it
    // past kMaxBytes; then inserts unless the key is already there.
    void store(const Key& key, Entry entry, std::uint64_t estimate);
    std::size_t size() const;
    std::uint64_t total() const; // estimated bytes of the cached meshes

  private:
    struct Hash {
        std::size_t operator()(const Key& k) const;
    };
    mutable std::shared_mutex lock_;
    std::unordered_map<Key, Entry, Hash> map_;
    std::uint64_t total_ = 0;
};

// The process-wide cache, created empty on first use.
Cache& cache();

// The mesh of a glyph outline (closed rings in outline units) at a detail;
// none when the outline has more than kMaxPoints points or a coordinate
// beyond kMaxCoordinate or not finite.
std::optional<Mesh> build(const std::vector<std::vector<Vec2>>& outline, Detail detail);

// The glyph's mesh at the detail `detail_for(m, size)` gives, from the cache
// or built and cached. A glyph of more than kMaxPoints outline points or with
// a coordinate beyond kMaxCoordinate (or not finite) gives an empty mesh
// that is not cached; so does a mesh estimated above Cache::kMaxBytes.
MeshPtr mesh(const zendral_fonts::TextGlyph& glyph, const std::array<double, 4>& m, double size);

// Douglas–Peucker on a closed contour: the points that stay within
// `tolerance` of the simplified ring are dropped. Contours of at most four
// points, results of three or fewer points and contours that would take more
// than a million distance measurements come back unchanged.
std::vector<Vec2> simplify(const std::vector<Vec2>& contour, double tolerance);

} // namespace zendral_render::text
