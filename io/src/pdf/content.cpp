#include "pdf/content.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "pdf/primitives.hpp"
#include "zendral_render/clip.hpp"
#include "zendral_render/display_list.hpp"

namespace zendral_io::pdf {

namespace {

using zendral_geom::Vec2;
using zendral_render::DPrim;
using ContentRgb = std::array<std::uint8_t, 3>;

constexpr char kContentHex[] = "0123456789ABCDEF";
// Points per millimetre (72 ÷ 25.4): lineweights are millimetres on paper.
constexpr double kContentPointsPerMm = 2.834645669291339;

// The page writer's graphics-state cache and open groups.
struct ContentPageWriter {
    const PagePlacement& at;
    Content out;
    bool pending = false; // a stroked path waits for its "S"
    bool stroke_valid = false;
    ContentRgb stroke_rgb{};
    double stroke_width = 0.0;
    bool fill_valid = false;
    ContentRgb fill_rgb{};
    std::uint8_t transparency = 0;
    std::optional<std::uint32_t> marked; // the layer of the open marked content
    std::optional<std::uint32_t> text_font; // the font of the open text object

    explicit ContentPageWriter(const PagePlacement& placement) : at(placement) {}

    Vec2 map(Vec2 p) const {
        return {((p.x - at.origin.x) * at.scale + at.offset.x) * at.unit,
                ((p.y - at.origin.y) * at.scale + at.offset.y) * at.unit};
    }

    void point(Vec2 p) {
        char buf[2 * kNumChars + 1];
        char* end = num_to(buf, p.x);
        *end++ = ' ';
        end = num_to(end, p.y);
        out.bytes.append(buf, static_cast<std::size_t>(end - buf));
    }

    // The most characters `point_line` writes.
    static constexpr std::size_t kPointLine = 2 * kNumChars + 8;

    // The point and the operator after it (" m\n", at most 7 characters)
    // into `to`, which has room for kPointLine characters; gives the end.
    static char* point_line(char* to, Vec2 p, std::string_view op) {
        to = num_to(to, p.x);
        *to++ = ' ';
        to = num_to(to, p.y);
        std::memcpy(to, op.data(), op.size());
        return to + op.size();
    }

    void point_op(Vec2 p, std::string_view op) {
        char buf[kPointLine];
        out.bytes.append(buf, static_cast<std::size_t>(point_line(buf, p, op) - buf));
    }

    void paint() {
        if (pending) out.bytes += "S\n";
        pending = false;
    }

    void fill_color(const ContentRgb& rgb) {
        if (fill_valid && fill_rgb == rgb) return;
        color(out.bytes, rgb, "rg");
        fill_valid = true;
        fill_rgb = rgb;
    }

    // Mapped points, n ≥ 2; joined to the pending path when nothing changes.
    void stroke(std::span<const Vec2> mapped, const ContentRgb& rgb, double width) {
        // Transparent paths are painted on their own, so overlaps within one
        // entity do not darken and neighbours keep their own opacity.
        if (transparency != 0) paint();
        if (!(stroke_valid && stroke_rgb == rgb && stroke_width == width)) {
            paint();
            if (!stroke_valid || stroke_rgb != rgb) color(out.bytes, rgb, "RG");
            if (!stroke_valid || stroke_width != width) {
                num(out.bytes, width);
                out.bytes += " w\n";
            }
            stroke_valid = true;
            stroke_rgb = rgb;
            stroke_width = width;
        }
        // A page's operators are nearly all such lines: a path's go out
        // together rather than each on its own.
        char buf[4096];
        char* end = buf;
        for (std::size_t i = 0; i < mapped.size(); ++i) {
            if (end + kPointLine > buf + sizeof buf) {
                out.bytes.append(buf, static_cast<std::size_t>(end - buf));
                end = buf;
            }
            end = point_line(end, mapped[i], i == 0 ? " m\n" : " l\n");
        }
        out.bytes.append(buf, static_cast<std::size_t>(end - buf));
        pending = true;
    }

    void glyph(const TextEntry& entry) {
        const zendral_render::PlotText& t = *entry.text;
        if (!text_font) {
            out.bytes += "BT\n";
            text_font = entry.font;
            font_line(entry.font);
        } else if (*text_font != entry.font) {
            text_font = entry.font;
            font_line(entry.font);
        }
        const double k = at.scale * at.unit;
        for (double m : t.matrix) {
            num(out.bytes, m * k);
            out.bytes += ' ';
        }
        point(map(t.origin));
        out.bytes += " Tm <";
        for (int shift = 12; shift >= 0; shift -= 4) out.bytes += kContentHex[(t.gid >> shift) & 0xF];
        out.bytes += "> Tj\n";
        if (std::find(out.fonts.begin(), out.fonts.end(), entry.font) == out.fonts.end())
            out.fonts.push_back(entry.font);
    }

    void font_line(std::uint32_t font) {
        out.bytes += "/F";
        out.bytes += std::to_string(font);
        out.bytes += " 1 Tf\n";
    }
};

// The glyph can be shown as text: a two-byte id and a finite placement.
bool content_glyph_usable(const zendral_render::PlotText& t) {
    if (t.gid > 0xFFFF) return false;
    if (!std::isfinite(t.origin.x) || !std::isfinite(t.origin.y)) return false;
    return std::all_of(t.matrix.begin(), t.matrix.end(), [](double m) { return std::isfinite(m); });
}

// The primitive's vertices; empty when its range overflows or leaves the list.
std::span<const Vec2> content_range(const zendral_render::DisplayList& list, const DPrim& p) {
    const std::vector<Vec2>& v =
        (p.kind == zendral_render::kTris || p.kind == zendral_render::kMask) ? list.tris : list.points;
    const std::uint64_t end = std::uint64_t{p.first} + p.count;
    if (end > v.size()) return {};
    return std::span<const Vec2>(v).subspan(p.first, p.count);
}

// Pieces handed to a sink are about this long.
constexpr std::size_t kContentPiece = 1 << 20;

// Whether the operators open the page (graphics state and clip) and close
// it; a piece of a page drawn in pieces does one, both or neither.
struct ContentEnds {
    bool open = true;
    bool close = true;
};

Content content_run(const zendral_render::DisplayList& list, const PagePlacement& at,
                    std::span<const std::uint32_t> oc_layers, const TextMap& texts,
                    const ContentSink* sink, ContentEnds ends = {}) {
    ContentPageWriter w(at);
    // A path, a triangle or a glyph line each take a few dozen bytes.
    if (sink)
        w.out.bytes.reserve(kContentPiece + 4096);
    else
        w.out.bytes.reserve(64 + list.prims.size() * 24 + list.points.size() * 16 + list.tris.size() * 12);
    const std::unordered_set<std::uint32_t> filter(oc_layers.begin(), oc_layers.end());

    const auto& c = at.clip;
    if (ends.open) {
        w.out.bytes += "q\n1 J 1 j\n";
        const bool clip_ok = c[0] <= c[2] && c[1] <= c[3];
        num(w.out.bytes, c[0]);
        w.out.bytes += ' ';
        num(w.out.bytes, c[1]);
        w.out.bytes += ' ';
        num(w.out.bytes, clip_ok ? c[2] - c[0] : 0.0);
        w.out.bytes += ' ';
        num(w.out.bytes, clip_ok ? c[3] - c[1] : 0.0);
        w.out.bytes += " re W n\n";
    }
    const zendral_geom::Bounds2 clip_box{{c[0], c[1]}, {c[2], c[3]}};

    std::vector<Vec2> mapped;
    for (std::size_t i = 0; i < list.prims.size(); ++i) {
        if (sink && w.out.bytes.size() >= kContentPiece) {
            (*sink)(w.out.bytes);
            w.out.bytes.clear();
        }
        const DPrim& p = list.prims[i];
        const bool filled = p.kind == zendral_render::kTris || p.kind == zendral_render::kMask;

        std::optional<std::uint32_t> layer;
        if (!filter.empty() && i < list.layers.size() && filter.contains(list.layers[i]))
            layer = list.layers[i];

        const TextEntry* entry = nullptr;
        if (filled && !texts.empty()) {
            const auto it = texts.find(static_cast<std::uint32_t>(i));
            if (it != texts.end() && it->second.text && content_glyph_usable(*it->second.text))
                entry = &it->second;
        }

        // A text object stays open only across glyphs of one marked-content group.
        if (w.text_font && !(entry && w.marked == layer)) {
            w.out.bytes += "ET\n";
            w.text_font.reset();
        }
        if (w.marked != layer) {
            w.paint();
            if (w.marked) w.out.bytes += "EMC\n";
            if (layer) {
                w.out.bytes += "/OC /L";
                w.out.bytes += std::to_string(*layer);
                w.out.bytes += " BDC\n";
            }
            w.marked = layer;
        }

        const std::span<const Vec2> pts = content_range(list, p);
        if (!std::all_of(pts.begin(), pts.end(), [](Vec2 v) { return v.is_finite(); })) continue;
        if (p.kind > 6) continue; // a kind this writer does not know draws nothing

        const std::uint8_t t = p.kind == zendral_render::kMask ? 0 : std::min(p.transparency, kMaxTransparency);
        if (t != w.transparency) {
            w.paint();
            w.out.bytes += "/T";
            w.out.bytes += std::to_string(t);
            w.out.bytes += " gs\n";
            w.transparency = t;
            auto& used = w.out.transparencies;
            if (std::find(used.begin(), used.end(), t) == used.end()) used.push_back(t);
        }

        double width = static_cast<double>(p.width) * kContentPointsPerMm;
        width = (std::isfinite(width) && width > 0.0) ? std::min(width, kMaxStrokePoints) : 0.0;
        const ContentRgb rgb = p.fg ? ContentRgb{0, 0, 0} : p.rgb;

        switch (p.kind) {
        case zendral_render::kPolyline: {
            if (pts.size() < 2) break;
            mapped.clear();
            for (Vec2 v : pts) mapped.push_back(w.map(v));
            w.stroke(mapped, rgb, width);
            break;
        }
        case zendral_render::kXLine:
        case zendral_render::kRay:
        case 6: {
            if (pts.size() < 2) break;
            const Vec2 b = w.map(pts[0]);
            const Vec2 bd = w.map(pts[0] + pts[1]);
            const auto seg = zendral_render::clip::clip_infinite(p.kind != zendral_render::kXLine,
                                                                  clip_box, b, bd - b);
            if (seg) w.stroke(*seg, rgb, width);
            break;
        }
        case zendral_render::kTris:
        case zendral_render::kMask: {
            w.paint();
            w.fill_color(p.kind == zendral_render::kMask ? ContentRgb{255, 255, 255} : rgb);
            if (entry) {
                w.glyph(*entry);
                break;
            }
            const std::size_t triangles = pts.size() / 3;
            for (std::size_t k = 0; k < triangles; ++k) {
                w.point_op(w.map(pts[3 * k]), " m\n");
                w.point_op(w.map(pts[3 * k + 1]), " l\n");
                w.point_op(w.map(pts[3 * k + 2]), " l\nh\n");
            }
            if (triangles > 0) w.out.bytes += "f\n";
            break;
        }
        case zendral_render::kPoint: {
            if (pts.empty()) break;
            w.paint();
            w.fill_color(rgb);
            const double d = std::max(width, 0.5) * 0.5;
            const Vec2 m = w.map(pts[0]);
            w.point({m.x - d, m.y - d});
            w.out.bytes += ' ';
            num(w.out.bytes, 2 * d);
            w.out.bytes += ' ';
            num(w.out.bytes, 2 * d);
            w.out.bytes += " re f\n";
            break;
        }
        default:
            break;
        }
    }

    w.paint();
    if (w.text_font) w.out.bytes += "ET\n";
    if (w.marked) w.out.bytes += "EMC\n";
    if (ends.close) {
        w.out.bytes += "Q\n";
    } else if (w.transparency != 0) {
        // The next piece is written not knowing this one's last state.
        w.out.bytes += "/T0 gs\n";
        auto& used = w.out.transparencies;
        if (std::find(used.begin(), used.end(), 0) == used.end()) used.push_back(0);
    }
    if (sink) {
        (*sink)(w.out.bytes);
        w.out.bytes = std::string();
    }
    return std::move(w.out);
}

} // namespace

Content content_stream(const zendral_render::DisplayList& list, const PagePlacement& at,
                       std::span<const std::uint32_t> oc_layers, const TextMap& texts) {
    return content_run(list, at, oc_layers, texts, nullptr);
}

Content content_stream(const zendral_render::DisplayList& list, const PagePlacement& at,
                       std::span<const std::uint32_t> oc_layers, const TextMap& texts,
                       const ContentSink& sink) {
    return content_run(list, at, oc_layers, texts, &sink);
}

Content content_piece(const zendral_render::DisplayList& list, const PagePlacement& at,
                      std::span<const std::uint32_t> oc_layers, const TextMap& texts, bool first,
                      bool last) {
    return content_run(list, at, oc_layers, texts, nullptr, {first, last});
}

} // namespace zendral_io::pdf
