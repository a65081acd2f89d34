// Lines with right-to-left text: visual runs, glyph sources per stretch,
// HarfBuzz for outline faces and the stroke font for the rest.

#include "shape.hpp"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "stroke.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_fonts/bidi.hpp"
#include "zendral_fonts/glyph.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts::complex {
namespace {

namespace utf8 = zendral_base::utf8;

// Where the glyphs of a stretch come from.
struct Src {
    // Missing draws a box and moves the pen; Hidden draws nothing and leaves the pen where it is.
    enum class Kind { Stroke, Missing, Hidden, Face };
    Kind kind = Kind::Stroke;
    Face face; // for Kind::Face

    static Src of(Kind k) { return Src{k, {}}; }
    static Src of(const Face& f) { return Src{Kind::Face, f}; }
    bool is_face() const { return kind == Kind::Face; }

    // Faces are compared only for Kind::Face. Equality decides whether a character extends the
    // current stretch or starts a new one.
    friend bool operator==(const Src& a, const Src& b) {
        return a.kind == b.kind && (a.kind != Kind::Face || a.face == b.face);
    }
};

// Characters of one run that share a source, as indices into the decoded
// text, in logical order.
struct Stretch {
    Src src;
    std::vector<std::size_t> chars;
};

// The source of one character, given the source of the stretch before it.
Src source_of(char32_t c, const std::optional<Src>& prev, const std::optional<Face>& requested) {
    const bool invisible = stroke::is_invisible_format(c);
    // `prev` is empty at the start of each visual run, so a mark that opens a run is treated like
    // any other character.
    const bool prev_face = prev && prev->is_face();
    // Marks and format characters stay with the face before them.
    if (prev_face && (invisible || bidi::bidi_class(c) == bidi::Class::NSM)) return *prev;
    if (!prev_face && invisible) return Src::of(Src::Kind::Hidden);
    const bool space = utf8::is_white_space(c);
    // Without a requested face the stroke font comes first, so a space after a fallback letter
    // ends that face's stretch. With one, the space goes to the requested face.
    if (!requested) {
        if (space || stroke::glyph(c)) return Src::of(Src::Kind::Stroke);
        // Staying with the face already in use comes before a new fallback lookup: letters split
        // between stretches reach the shaper in separate calls and cannot join.
        if (prev_face && prev->face.has_glyph(c)) return *prev;
        if (std::optional<Face> fb = ttf::fallback_for(c)) return Src::of(*fb);
        return Src::of(Src::Kind::Missing);
    }
    if (space || requested->has_glyph(c)) return Src::of(*requested);
    if (prev_face && prev->face.has_glyph(c)) return *prev;
    if (std::optional<Face> fb = ttf::fallback_for(c)) return Src::of(*fb);
    // The requested face's own missing glyph.
    return Src::of(*requested);
}

// Needed for stroke glyphs only, as HarfBuzz mirrors characters itself in a right-to-left buffer.
// Each pair is listed in both directions; a new pair needs both cases.
char32_t mirrored(char32_t c) {
    switch (c) {
    case U'(':
        return U')';
    case U')':
        return U'(';
    case U'<':
        return U'>';
    case U'>':
        return U'<';
    case U'[':
        return U']';
    case U']':
        return U'[';
    case U'{':
        return U'}';
    case U'}':
        return U'{';
    case U'\u00AB':
        return U'\u00BB';
    case U'\u00BB':
        return U'\u00AB';
    case U'\u2039':
        return U'\u203A';
    case U'\u203A':
        return U'\u2039';
    case U'\u2264':
        return U'\u2265';
    case U'\u2265':
        return U'\u2264';
    default:
        return c;
    }
}

// HarfBuzz objects of one face, made once per call of shape().
struct HbFace {
    Face face;
    // Declared after `face`, so it is destroyed first, while the bytes that its blob borrows are
    // still alive.
    std::unique_ptr<hb_font_t, decltype(&hb_font_destroy)> font{nullptr, &hb_font_destroy};
    unsigned upem = 1;
};

// Finds the face by a linear search or makes it. The reference stays valid when `made` grows,
// because the vector holds pointers and the objects themselves do not move.
const HbFace& hb_face_for(std::vector<std::unique_ptr<HbFace>>& made, const Face& face) {
    for (const auto& m : made)
        if (m->face == face) return *m;
    auto m = std::make_unique<HbFace>();
    m->face = face;
    const std::vector<std::uint8_t> none;
    const std::vector<std::uint8_t>& bytes = face.font ? *face.font : none;
    // The blob borrows the bytes, which `m->face` keeps alive.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    hb_face_t* hf = hb_face_create(blob, face.index);
    // The HarfBuzz face holds its own reference to the blob, and the font one to the face, so
    // these destroy calls drop just the local references.
    hb_blob_destroy(blob);
    const unsigned upem = hb_face_get_upem(hf);
    // Never zero, since draw_face divides by it.
    m->upem = upem == 0 ? 1 : upem;
    m->font.reset(hb_font_create(hf));
    hb_face_destroy(hf);
    // Positions in font units.
    hb_font_set_scale(m->font.get(), static_cast<int>(m->upem), static_cast<int>(m->upem));
    made.push_back(std::move(m));
    return *made.back();
}

// Also takes in Syriac, Thaana and NKo, but not the Arabic presentation forms from U+FB50 on, so
// text already in those forms does not start the joining in shaper_input.
bool in_arabic_blocks(char32_t c) {
    return c >= 0x0600 && c <= 0x08FF;
}

// The state of one shape() call. Drawing happens at the pen `x`, which moves from left to right
// for a positive `wf`, and `text` is a reference, so the decoded characters must outlive this
// object.
struct Ctx {
    explicit Ctx(const std::vector<DecodedChar>& decoded) : text(decoded) {}

    const std::vector<DecodedChar>& text;
    double h = 1.0;
    double wf = 1.0;
    double u = 1.0 / 6.0;
    double s = 0.0;
    double x = 0.0;
    Shaped out;
    std::vector<DecorationSpan> spans;
    std::vector<std::unique_ptr<HbFace>> hb;

    // Records the decorations from the old pen position to `x1`, then moves the pen there. Call it
    // after drawing the glyph, which still needs the old `x`. An index past the text gives no
    // lines, but the pen still moves.
    void span(double x1, std::size_t at) {
        const bool known = at < text.size();
        spans.push_back({x, x1, known && text[at].underline, known && text[at].overline});
        x = x1;
    }

    // The code points handed to the shaper, each with its cluster: the
    // stretch's characters, joined by the system itself when the face has
    // Arabic letters to join but no features to join them.
    std::vector<std::pair<char32_t, std::size_t>> shaper_input(const Face& face,
                                                               const Stretch& st) const {
        std::vector<std::pair<char32_t, std::size_t>> in;
        in.reserve(st.chars.size());
        std::vector<char32_t> cps;
        cps.reserve(st.chars.size());
        for (std::size_t i : st.chars) cps.push_back(text[i].ch);
        const bool arabic = std::any_of(cps.begin(), cps.end(), in_arabic_blocks);
        if (!arabic || face.has_joining_features()) {
            for (std::size_t k = 0; k < cps.size(); ++k) in.emplace_back(cps[k], st.chars[k]);
            return in;
        }
        const std::vector<std::optional<bidi::Form>> forms = bidi::joining_forms(cps);
        for (std::size_t k = 0; k < cps.size(); ++k) {
            // Lam and a directly following alef become one ligature if the face has it. With lam
            // at index 4 and alef at 5, one entry with cluster 4 goes out, and the extra step of
            // `k` skips the alef.
            if (cps[k] == 0x0644 && forms[k] && k + 1 < cps.size()) {
                const bool joins_prev = (static_cast<unsigned>(*forms[k]) & 1u) != 0;
                if (auto lig = bidi::lam_alef(cps[k + 1], joins_prev);
                    lig && face.has_glyph(*lig)) {
                    in.emplace_back(*lig, st.chars[k]);
                    ++k;
                    continue;
                }
            }
            char32_t c = cps[k];
            if (forms[k]) {
                // A form that the face lacks leaves the plain letter, which source_of has already
                // matched to a face.
                if (auto pf = bidi::presentation_form(c, *forms[k]); pf && face.has_glyph(*pf))
                    c = *pf;
            }
            in.emplace_back(c, st.chars[k]);
        }
        return in;
    }

    // Characters go in logical order; HarfBuzz returns the glyphs of a right-to-left buffer in
    // visual order, so the loop below can place them from left to right.
    void draw_face(const Stretch& st, bool rtl) {
        const Face& face = st.src.face;
        const HbFace& hf = hb_face_for(hb, face);
        std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> buf(hb_buffer_create(),
                                                                       &hb_buffer_destroy);
        hb_buffer_set_content_type(buf.get(), HB_BUFFER_CONTENT_TYPE_UNICODE);
        // The cluster is the index into the decoded text. It comes back with each glyph and lets
        // span() find the underline and overline flags.
        for (const auto& [cp, cluster] : shaper_input(face, st))
            hb_buffer_add(buf.get(), cp, static_cast<unsigned>(cluster));
        hb_buffer_set_direction(buf.get(), rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        // Script and language from the content; the direction stays as set.
        hb_buffer_guess_segment_properties(buf.get());
        hb_shape(hf.font.get(), buf.get(), nullptr, 0);

        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf.get(), &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf.get(), &n);
        // Turns font units into thousandths of the em. With 2048 units per em an advance of 1024
        // becomes 500; at a capital height of 700 and `h` 2.1, `k` is 0.003 and the pen moves 1.5
        // times `wf`.
        const double per_mille = 1000.0 / hf.upem;
        for (unsigned g = 0; g < n; ++g) {
            // After hb_shape the `codepoint` field holds a glyph index, not a character, hence the
            // lookup by glyph id.
            const GlyphPtr o = ttf::outline(face, GlyphKey::GlyphId{info[g].codepoint});
            const double k = h / o->cap_height;
            const double dx = pos[g].x_offset * per_mille;
            const double dy = pos[g].y_offset * per_mille;
            std::vector<Contour> placed =
                ttf::place_glyph_at(*o->contours, x + wf * k * dx, 0.0, k, wf, s);
            // A vertical offset also shifts the glyph sideways by the shear, so a raised mark
            // stays over its slanted letter: with `s` 0.5 and `v` 2 it moves by (1, 2).
            const double v = k * dy;
            for (Contour& c : placed)
                for (Vec2& p : c) p = p + Vec2{s * v, v};
            // Blank glyphs such as spaces add no fill, but the span below still advances the pen.
            if (!placed.empty()) out.glyph_fills.push_back(std::move(placed));
            span(x + pos[g].x_advance * per_mille * wf * k, info[g].cluster);
        }
    }

    void draw_stroke(const Stretch& st, bool rtl) {
        auto one = [&](std::size_t i) {
            char32_t c = text[i].ch;
            // Swapped before both the glyph lookup and the advance, so the shape drawn and the pen
            // movement belong to the same character.
            if (rtl) c = mirrored(c);
            if (st.src.kind == Src::Kind::Stroke) {
                if (auto g = stroke::glyph(c))
                    draw_stroke_glyph(out.polylines, g->strokes, x, u, wf, s);
            } else {
                missing_glyph_box(out.polylines, x, h, u * wf);
            }
            span(x + stroke::advance(c, h) * wf, i);
        };
        // `chars` is in logical order, so a right-to-left stretch is walked backwards: indices 3,
        // 4, 5 are drawn as 5, 4, 3.
        if (rtl) {
            for (auto it = st.chars.rbegin(); it != st.chars.rend(); ++it) one(*it);
        } else {
            for (std::size_t i : st.chars) one(i);
        }
    }
};

} // namespace

std::optional<Shaped> shape(const std::optional<Face>& face, std::string_view text, double height,
                            double width_factor, double oblique) {
    const std::vector<DecodedChar> decoded = decode_controls(text);
    // An empty result makes stroke_line and the width functions go on with their own
    // character-by-character path.
    if (decoded.empty() || decoded.size() > kMaxChars) return std::nullopt;

    Ctx ctx(decoded);
    ctx.h = std::isfinite(height) && height > 0.0 ? height : 1.0;
    // Negative factors pass; only those close to zero or not finite become 1.
    ctx.wf = std::isfinite(width_factor) && std::abs(width_factor) > 1e-6 ? width_factor : 1.0;
    ctx.u = ctx.h / stroke::kCapUnits;
    const double t = std::tan(oblique);
    // An angle of nearly 90 degrees has a huge finite tangent and is cut to 10; an infinite or NaN
    // angle gives no shear.
    ctx.s = std::isfinite(t) ? std::clamp(t, -10.0, 10.0) : 0.0;

    std::vector<char32_t> chars;
    chars.reserve(decoded.size());
    for (const DecodedChar& d : decoded) chars.push_back(d.ch);

    bool last_from_stroke = false;
    for (const bidi::VisualRun& run : bidi::visual_runs(chars, bidi::kAuto)) {
        std::vector<Stretch> stretches;
        for (std::size_t i = run.start; i < run.end; ++i) {
            std::optional<Src> prev;
            if (!stretches.empty()) prev = stretches.back().src;
            Src src = source_of(chars[i], prev, face);
            if (prev && *prev == src) {
                stretches.back().chars.push_back(i);
            } else {
                stretches.push_back({std::move(src), {i}});
            }
        }
        // Only the order of the stretches is turned round here. Their characters stay logical,
        // because draw_face needs them so and draw_stroke reverses them itself; reversing them
        // here too would undo that.
        if (run.rtl) std::reverse(stretches.begin(), stretches.end());
        for (const Stretch& st : stretches) {
            switch (st.src.kind) {
            case Src::Kind::Hidden:
                // Goes on to the next stretch and leaves `last_from_stroke` alone, so a hidden
                // character at the end does not change how the advance is trimmed.
                continue;
            case Src::Kind::Face:
                ctx.draw_face(st, run.rtl);
                last_from_stroke = false;
                break;
            case Src::Kind::Stroke:
            case Src::Kind::Missing:
                ctx.draw_stroke(st, run.rtl);
                last_from_stroke = true;
                break;
            }
        }
    }

    // Only `out` is moved from; the pen, the spans and the sizes in `ctx` are still read below.
    Shaped out = std::move(ctx.out);
    for (auto& line : decorations(ctx.spans, ctx.h)) out.polylines.push_back(std::move(line));
    const double trailing = stroke::kSpacing * ctx.u * ctx.wf;
    // Stroke glyphs and boxes carry spacing after them, which does not count at the end of the
    // line. A face's last advance is kept whole.
    out.advance = last_from_stroke ? std::max(ctx.x - trailing, 0.0) : ctx.x;
    return out;
}

} // namespace zendral_fonts::complex
