#include "zendral_fonts/mtext.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "mtext_para.hpp"
#include "mtext_shared.hpp"
#include "stroke.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_fonts/bidi.hpp"
#include "zendral_fonts/mtext_paragraphs.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts::mtext {

namespace {

using zendral_geom::Vec2;

constexpr double kInf = std::numeric_limits<double>::infinity();

bool finite_positive(double v) {
    return std::isfinite(v) && v > 0.0;
}

// One segment or blank placed on a line; a blank has no segment.
struct PlacedSeg {
    std::optional<Seg> seg;
    std::size_t fmt = 0;
    double x = 0.0;
    double width = 0.0;
    std::size_t char_index = 0; // characters of the line text before it
};

struct Line {
    std::vector<PlacedSeg> segs;
    std::string text;
    std::size_t chars = 0; // characters in `text`
    double width = 0.0;
    double height = 0.0;
    std::size_t para = 0;
};

std::size_t count_chars(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

class Breaker {
  public:
    Breaker(const Parsed& parsed, const Fmt& base, double wrap)
        : parsed_(parsed), base_(base), limit_(wrap + 1e-9), wrap_(wrap) {}

    const Fmt& fmt(std::size_t i) const {
        return i < parsed_.fmts.size() ? parsed_.fmts[i] : base_;
    }

    std::vector<Line> run() {
        for (const Atom& atom : parsed_.atoms) {
            if (const auto* sp = std::get_if<Atom::Space>(&atom.v)) {
                last_ = sp->fmt;
                if (pending_ || !cur_.segs.empty()) {
                    pending_ = true;
                    pending_fmt_ = sp->fmt;
                }
            } else if (const auto* br = std::get_if<Atom::Break>(&atom.v)) {
                if (cur_.segs.empty()) cur_.height = fmt(br->fmt).height;
                finish();
                ++para_;
                last_ = br->fmt;
                pending_ = false;
            } else {
                word(std::get<Atom::Word>(atom.v));
            }
        }
        if (cur_.segs.empty()) cur_.height = fmt(last_).height;
        finish();
        return std::move(lines_);
    }

  private:
    void finish() {
        cur_.para = para_;
        lines_.push_back(std::move(cur_));
        cur_ = Line{};
    }

    // The width of a blank in format i; measured once per format.
    double blank(std::size_t i) {
        if (blank_fmt_ != i || !blank_width_) {
            blank_width_ = mtext_shared::blank_width(fmt(i));
            blank_fmt_ = i;
        }
        return *blank_width_;
    }

    void word(const Atom::Word& w) {
        // Each segment is measured once; the word's width is their sum.
        widths_.clear();
        double ww = 0.0;
        for (const WordSeg& s : w.segs) {
            widths_.push_back(seg_width(s.first, fmt(s.second)));
            ww += widths_.back();
        }
        const double sw = pending_ ? blank(pending_fmt_) : 0.0;

        if (wrap_ > 0.0 && !cur_.segs.empty() && ww + (cur_.width + sw) > limit_) {
            finish();
            pending_ = false;
        }
        if (pending_) {
            cur_.segs.push_back(PlacedSeg{std::nullopt, pending_fmt_, cur_.width, sw, cur_.chars});
            cur_.text += ' ';
            ++cur_.chars;
            cur_.width += sw;
        }
        for (std::size_t i = 0; i < w.segs.size(); ++i) {
            const WordSeg& s = w.segs[i];
            const Fmt& f = fmt(s.second);
            const double width = widths_[i];
            if (!std::isnan(f.height)) cur_.height = std::max(cur_.height, f.height);
            const std::size_t at = cur_.chars;
            const std::size_t before = cur_.text.size();
            mtext_shared::append_seg_text(cur_.text, s.first);
            cur_.chars += count_chars(std::string_view(cur_.text).substr(before));
            cur_.segs.push_back(PlacedSeg{s.first, s.second, cur_.width, width, at});
            cur_.width += width;
        }
        if (!w.segs.empty()) last_ = w.segs.back().second;
        pending_ = false;
    }

    const Parsed& parsed_;
    const Fmt& base_;
    double limit_;
    double wrap_;
    std::vector<Line> lines_;
    Line cur_;
    std::size_t para_ = 0;
    bool pending_ = false;
    std::size_t pending_fmt_ = 0;
    std::size_t last_ = 0;
    std::vector<double> widths_;
    std::size_t blank_fmt_ = 0;
    std::optional<double> blank_width_;
};

// The direction of a paragraph from its first strong character, if any.
std::optional<std::uint8_t> first_strong(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const bidi::Class c = bidi::bidi_class(zendral_base::utf8::decode(text, pos));
        if (c == bidi::Class::L) return bidi::kLtr;
        if (c == bidi::Class::R || c == bidi::Class::AL) return bidi::kRtl;
    }
    return std::nullopt;
}

// Puts the segments of right-to-left lines in visual order. Segments are
// never split; the shaper orders the characters inside each one.
void reorder(std::vector<Line>& lines) {
    std::vector<bool> rtl;
    rtl.reserve(lines.size());
    for (const Line& ln : lines) rtl.push_back(bidi::has_rtl(ln.text));
    if (std::find(rtl.begin(), rtl.end(), true) == rtl.end()) return;

    std::vector<std::optional<std::uint8_t>> dir;
    for (const Line& ln : lines) {
        if (dir.size() <= ln.para) dir.resize(ln.para + 1);
        if (!dir[ln.para]) dir[ln.para] = first_strong(ln.text);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!rtl[i]) continue;
        Line& ln = lines[i];
        const std::uint8_t d = dir[ln.para].value_or(bidi::kAuto);
        const std::vector<std::uint8_t> chars = bidi::char_levels(ln.text, d);
        std::vector<std::uint8_t> levels;
        levels.reserve(ln.segs.size());
        for (const PlacedSeg& s : ln.segs) {
            std::uint8_t l = s.char_index < chars.size() ? chars[s.char_index] : 0;
            levels.push_back(l > 126 ? 0 : l);
        }
        std::vector<PlacedSeg> visual;
        visual.reserve(ln.segs.size());
        double x = 0.0;
        for (std::size_t i : bidi::visual_order(levels)) {
            PlacedSeg s = std::move(ln.segs[i]);
            s.x = x;
            x += s.width;
            visual.push_back(std::move(s));
        }
        ln.segs = std::move(visual);
    }
}

} // namespace

MTextLayout layout_mtext_with(std::string_view contents, const MTextParams& params) {
    const double H = finite_positive(params.height) ? params.height : 1.0;
    const double W0 = finite_positive(params.width) ? params.width : 0.0;

    Fmt base;
    base.font = params.face;
    base.height = H;
    base.width = finite_positive(params.width_factor) ? params.width_factor : 1.0;
    base.oblique = params.oblique;
    base.align = 1;

    if (para::needed(contents, params)) return para::layout(contents, params, base);

    const Parsed parsed = parse(contents, base);
    Breaker breaker(parsed, base, W0);
    std::vector<Line> lines = breaker.run();
    reorder(lines);

    // Baselines: the first one line height below the top, each next 5/3 of
    // a height (the lower line's own, or the entity's at exact spacing) times
    // the spacing factor below the one before.
    const double spacing = finite_positive(params.line_spacing) ? params.line_spacing : 1.0;
    std::vector<double> base_y(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double h = lines[i].height;
        if (i == 0) {
            base_y[0] = -(h > 0.0 ? h : H);
            continue;
        }
        const double v = (params.line_spacing_exact || !(h > 0.0)) ? H : h;
        base_y[i] = base_y[i - 1] + ((v * -5.0) / 3.0) * spacing;
    }

    double B = W0;
    if (W0 <= 0.0) {
        B = 0.0;
        for (const Line& ln : lines)
            if (!std::isnan(ln.width)) B = std::max(B, ln.width);
    }
    const auto [row, col] = mtext_shared::attach_cell(params.attach);
    const double yL = base_y.back();
    const double dy = row == 0 ? 0.0 : row == 1 ? -0.5 * yL : -yL;
    const double x0 = col == 0 ? 0.0 : col == 1 ? -0.5 * B : -B;

    const mtext_shared::Placer place(params);

    MTextLayout out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& ln = lines[i];
        const double dx = col == 0 ? 0.0 : col == 1 ? -0.5 * ln.width : -ln.width;
        const Vec2 move{dx, base_y[i] + dy};
        const mtext_shared::LineMap map{place, move};
        for (const PlacedSeg& s : ln.segs) {
            if (!s.seg) continue;
            const Fmt& f = breaker.fmt(s.fmt);
            mtext_shared::add_run(out,
                                  mtext_shared::seg_shape_placed(*s.seg, f, s.x, s.width, map,
                                                                 params.glyph_contours,
                                                                 params.view),
                                  f);
        }
        out.lines.push_back(ln.text);
    }

    mtext_shared::finish(out,
                         {place(Vec2{x0, dy}), place(Vec2{x0 + B, dy}),
                          place(Vec2{x0 + B, dy + yL}), place(Vec2{x0, dy + yL})},
                         params.paths);
    return out;
}

} // namespace zendral_fonts::mtext
