#include "mtext_para.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "mtext_shared.hpp"
#include "stroke.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts::para {

namespace {

using zendral_geom::Vec2;

constexpr double kInf = std::numeric_limits<double>::infinity();

// One segment placed on a line, before alignment.
struct Item {
    Seg seg;
    std::size_t fmt = 0;
    double x = 0.0;       // pen position in the line
    std::size_t gaps = 0; // inter-word blanks placed before it
    double width = 0.0;   // seg_width of the segment
};

struct PLine {
    std::vector<Item> items;
    std::string text;
    double width = 0.0; // pen position at the end, indents included
    double height = 0.0;
    std::size_t gaps = 0;
    std::size_t para = 0;
    bool last = false;
};

// A piece of a word cut at its TABs: text segments, or one TAB.
struct TabPart {};
using TextPart = std::vector<WordSeg>;
using WordPart = std::variant<TextPart, TabPart>;

bool finite_positive(double v) {
    return std::isfinite(v) && v > 0.0;
}

class Ctx {
  public:
    Ctx(const Parsed& parsed, const Paragraphs& table, const Fmt& base)
        : parsed_(parsed), table_(table), base_(base) {}

    const Fmt& fmt(std::size_t i) const {
        return i < parsed_.fmts.size() ? parsed_.fmts[i] : base_;
    }

    // The properties of paragraph p: paragraphs beyond the table take its
    // last entry, indices beyond the property list take the defaults' entry.
    const ParaProps& props(std::size_t p) const {
        if (table_.para_props.empty() || table_.props.empty()) return DEFAULT_PROPS;
        std::size_t at = table_.para_props[std::min(p, table_.para_props.size() - 1)];
        return at < table_.props.size() ? table_.props[at] : table_.props[0];
    }

    bool column_break(std::size_t p) const {
        return p < table_.column_break.size() && table_.column_break[p];
    }

    double width(const WordSeg& s) const { return seg_width(s.first, fmt(s.second)); }

    double width(const TextPart& part) const {
        double w = 0.0;
        for (const WordSeg& s : part) w += width(s);
        return w;
    }

    // A blank between words: the face's own space when it measures one,
    // else the stroke font's blank plus the spacing that the width of the
    // word before it left out.
    double blank(std::size_t i) const { return mtext_shared::blank_width(fmt(i)); }

  private:
    const Parsed& parsed_;
    const Paragraphs& table_;
    const Fmt& base_;
};

// Cuts a word at its TAB characters. Stacks stay whole; empty pieces
// between TABs are dropped.
std::vector<WordPart> cut_at_tabs(const Atom::Word& word) {
    std::vector<WordPart> parts;
    TextPart current;
    auto flush = [&] {
        if (!current.empty()) parts.emplace_back(std::move(current));
        current.clear();
    };
    for (const WordSeg& s : word.segs) {
        const auto* text = std::get_if<Seg::Text>(&s.first.v);
        if (!text) {
            current.push_back(s);
            continue;
        }
        std::string_view rest = text->text;
        for (;;) {
            std::size_t tab = rest.find('\t');
            std::string_view piece = rest.substr(0, tab);
            if (!piece.empty()) current.push_back({Seg{Seg::Text{std::string(piece)}}, s.second});
            if (tab == std::string_view::npos) break;
            flush();
            parts.emplace_back(TabPart{});
            rest.remove_prefix(tab + 1);
        }
    }
    flush();
    return parts;
}

struct Stop {
    double pos = 0.0;
    TabKind kind = TabKind::Left;
};

// The stop a TAB at the pen jumps to. Before the indent the indent itself
// acts as a left stop (so a list label's TAB reaches the hanging indent);
// past the last stop the default stops every `interval` take over.
Stop tab_stop(const ParaProps& props, double pen, double interval) {
    double pos = pen + 1e-9;
    const std::pair<double, TabKind>* found = nullptr;
    for (const auto& t : props.tabs)
        if (t.first > pos) {
            found = &t;
            break;
        }
    if (pos < props.indent) {
        if (found && found->first <= props.indent) return {found->first, found->second};
        return {props.indent, TabKind::Left};
    }
    if (found) return {found->first, found->second};
    // Without a usable interval (a base height of 0) the pen stays where it is.
    if (!finite_positive(interval)) return {pen, TabKind::Left};
    return {(std::floor(pos / interval) + 1.0) * interval, TabKind::Left};
}

// The atoms become lines: words wrap at the limit, TABs jump to their stops.
std::vector<PLine> build_lines(const Parsed& parsed, const Ctx& ctx, double wrap_width) {
    std::vector<PLine> lines;
    PLine line;
    std::size_t p = 0;
    bool blank_pending = false;
    std::size_t blank_fmt = 0;
    std::size_t last_fmt = 0;

    auto first_start = [&](std::size_t para) {
        const ParaProps& pr = ctx.props(para);
        return std::max(pr.indent + pr.first_indent, 0.0);
    };
    auto finish = [&](bool last, double start) {
        line.para = p;
        line.last = last;
        lines.push_back(std::move(line));
        line = PLine{};
        line.width = start;
    };

    line.width = first_start(0);
    for (const Atom& atom : parsed.atoms) {
        const ParaProps& pr = ctx.props(p);
        const double limit =
            wrap_width > 0.0 ? std::max(wrap_width - pr.right_indent, 0.0) + 1e-9 : kInf;
        if (const auto* space = std::get_if<Atom::Space>(&atom.v)) {
            last_fmt = space->fmt;
            if (blank_pending || !line.items.empty()) {
                blank_fmt = space->fmt;
                blank_pending = true;
            }
            continue;
        }
        if (const auto* brk = std::get_if<Atom::Break>(&atom.v)) {
            if (line.items.empty()) line.height = ctx.fmt(brk->fmt).height;
            finish(true, first_start(p + 1));
            last_fmt = brk->fmt;
            blank_pending = false;
            ++p;
            continue;
        }

        const auto& word = std::get<Atom::Word>(atom.v);
        const double left = std::max(pr.indent, 0.0);
        std::vector<WordPart> parts = cut_at_tabs(word);
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (std::holds_alternative<TabPart>(parts[k])) {
                Stop stop = tab_stop(pr, line.width, 4.0 * ctx.fmt(0).height);
                double w = 0.0;
                if (k + 1 < parts.size())
                    if (const auto* next = std::get_if<TextPart>(&parts[k + 1]))
                        w = ctx.width(*next);
                double n = stop.pos;
                if (stop.kind == TabKind::Center) n = std::max(stop.pos - w / 2.0, line.width);
                if (stop.kind == TabKind::Right || stop.kind == TabKind::Decimal)
                    n = std::max(stop.pos - w, line.width);
                if (n <= limit || line.items.empty()) {
                    line.width = n;
                    line.text += ' ';
                } else {
                    finish(false, left); // the tab is dropped
                }
                blank_pending = false;
                continue;
            }

            const TextPart& part = std::get<TextPart>(parts[k]);
            if (k == 0) {
                double s = blank_pending ? ctx.blank(blank_fmt) : 0.0;
                bool advanced = false;
                if (wrap_width <= 0.0 || line.items.empty()) {
                    if (!line.items.empty() || blank_pending) {
                        line.width += s;
                        advanced = true;
                    }
                } else if (line.width + s + ctx.width(part) > limit) {
                    finish(false, left); // the blank at the wrap is dropped
                } else {
                    line.width += s;
                    advanced = true;
                }
                if (advanced && blank_pending) {
                    line.text += ' ';
                    ++line.gaps;
                }
            } else if (wrap_width > 0.0 && !line.items.empty() &&
                       line.width + ctx.width(part) > limit) {
                finish(false, left);
            }

            for (const WordSeg& s : part) {
                double h = ctx.fmt(s.second).height;
                if (!std::isnan(h)) line.height = std::max(line.height, h);
                mtext_shared::append_seg_text(line.text, s.first);
                const double w = ctx.width(s);
                line.items.push_back(Item{s.first, s.second, line.width, line.gaps, w});
                line.width += w;
            }
            last_fmt = part.back().second;
            blank_pending = false;
        }
        blank_pending = false;
    }
    if (line.items.empty()) line.height = ctx.fmt(last_fmt).height;
    finish(true, 0.0);
    return lines;
}

// Where each line stands: its column and its depth below the column's top.
struct Flow {
    std::vector<std::size_t> column;
    std::vector<double> depth;
    std::size_t columns = 1;
    double text_height = 0.0;
};

double column_height(const ColumnSettings& c, std::size_t col) {
    double h = c.heights.empty() ? c.height : c.heights[std::min(col, c.heights.size() - 1)];
    return finite_positive(h) ? h : 0.0;
}

// Lines stacked downwards, moving on to the next column at a column
// break or when the column is full.
Flow flow_lines(const std::vector<PLine>& lines, const Ctx& ctx, const MTextParams& params,
                bool columned, double base_h, double spacing) {
    const ColumnSettings* cols = columned ? &*params.columns : nullptr;
    std::size_t limit = 1;
    if (cols)
        limit = cols->kind == ColumnKind::Dynamic ? 1000
                                                  : std::clamp<std::size_t>(cols->count, 1, 1000);
    auto col_h = [&](std::size_t c) { return cols ? column_height(*cols, c) : 0.0; };

    Flow out;
    std::vector<double> col_depth;
    double y = 0.0;
    bool brk = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const PLine& ln = lines[i];
        double h = ln.height > 0.0 ? ln.height : base_h;
        if (i == 0) {
            y = h;
            col_depth.push_back(y);
        } else {
            double v = params.line_spacing_exact ? base_h : h;
            double before =
                ln.para != lines[i - 1].para ? ctx.props(ln.para).space_before * base_h : 0.0;
            double adv = v * 5.0 / 3.0 * spacing + before;
            std::size_t col = col_depth.size() - 1;
            double ch = col_h(col);
            if (col + 1 < limit && (brk || (ch > 0.0 && y + adv > ch + 1e-9))) {
                col_depth.push_back(0.0);
                y = h; // a new column starts without spacing
            } else {
                y += adv;
            }
            col_depth.back() = y;
        }
        out.column.push_back(col_depth.size() - 1);
        out.depth.push_back(y);
        if (ln.last) {
            y += ctx.props(ln.para).space_after * base_h;
            brk = ctx.column_break(ln.para);
        } else {
            brk = false;
        }
    }

    out.columns = cols && cols->kind != ColumnKind::Dynamic ? limit : col_depth.size();
    double t = 0.0;
    for (double d : col_depth)
        if (!std::isnan(d)) t = std::max(t, d);
    if (cols)
        for (std::size_t c = 0; c < out.columns; ++c) t = std::max(t, col_h(c));
    out.text_height = t;
    return out;
}

} // namespace

MTextLayout layout(std::string_view contents, const MTextParams& params, const Fmt& base) {
    const double base_h = base.height;
    const double wrap = finite_positive(params.width) ? params.width : 0.0;
    const double spacing = finite_positive(params.line_spacing) ? params.line_spacing : 1.0;
    const bool columned = wrap > 0.0 && params.columns.has_value();

    const Paragraphs table = Paragraphs::scan(contents);
    const Parsed parsed = parse(contents, base);
    const Ctx ctx(parsed, table, base);

    const std::vector<PLine> lines = build_lines(parsed, ctx, wrap);
    const Flow flow = flow_lines(lines, ctx, params, columned, base_h, spacing);

    // The box and its attachment point.
    double box_w = wrap;
    if (wrap <= 0.0) {
        box_w = 0.0;
        for (const PLine& ln : lines)
            box_w = std::max(box_w, ln.width + ctx.props(ln.para).right_indent);
    }
    const double gutter =
        columned && finite_positive(params.columns->gutter) ? params.columns->gutter : 0.0;
    const auto ncols = static_cast<double>(flow.columns);
    const double total_w = ncols * box_w + std::max(ncols - 1.0, 0.0) * gutter;
    const auto [row, col] = mtext_shared::attach_cell(params.attach);
    const double T = flow.text_height;
    const double ay = row == 0 ? 0.0 : row == 1 ? T / 2.0 : T;
    const double ax = col == 0 ? 0.0 : col == 1 ? -total_w / 2.0 : -total_w;

    const mtext_shared::Placer place(params);

    // Alignment, then each item shaped and placed; runs of one colour share a piece.
    MTextLayout out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const PLine& ln = lines[i];
        const ParaProps& pr = ctx.props(ln.para);
        std::uint8_t align = pr.align;
        if (align == 0) align = static_cast<std::uint8_t>(col + 1); // left, center, right

        const double free = box_w - pr.right_indent - ln.width;
        double shift = 0.0;
        double extra = 0.0;
        if (align == 2) shift = free / 2.0;
        if (align == 3) shift = free;
        if (wrap > 0.0 && free > 0.0 && ln.gaps > 0) {
            if ((align == 4 && !ln.last) || align == 5) extra = free / static_cast<double>(ln.gaps);
        }

        std::size_t pos = flow.column[i];
        if (columned && params.columns->flow_reversed)
            pos = flow.columns > pos ? flow.columns - 1 - pos : 0;
        const double lx = static_cast<double>(pos) * (box_w + gutter) + ax + shift;
        const double ly = ay - flow.depth[i];

        for (const Item& item : ln.items) {
            const Fmt& f = ctx.fmt(item.fmt);
            const mtext_shared::LineMap map{place,
                                            {static_cast<double>(item.gaps) * extra + lx, ly}};
            mtext_shared::add_run(out,
                                  mtext_shared::seg_shape_placed(item.seg, f, item.x, item.width,
                                                                 map, params.glyph_contours,
                                                                 params.view),
                                  f);
        }
        out.lines.push_back(ln.text);
    }

    mtext_shared::finish(out,
                         {place(Vec2{ax, ay}), place(Vec2{ax + total_w, ay}),
                          place(Vec2{ax + total_w, ay - T}), place(Vec2{ax, ay - T})},
                         params.paths);
    return out;
}

} // namespace zendral_fonts::para
