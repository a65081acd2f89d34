/*
 * Builds the dimension text and keeps the record of strokes that a layout fills. linear_text
 * scales the value, writes it through the unit formats, adds tolerance and alternate units and
 * merges the result with the text the user typed. The DimGeometry methods append strokes with a
 * role for each, and cut rebuilds those lists when a stretch has to be left open. lines and roles
 * run in parallel and second_ext points into lines by index, so all three must change together.
 */
#include "zendral_render/dim_layout.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "units.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_fonts/mtext_codes.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/entity/dimension.hpp"

namespace zendral_render::dim {

namespace {

using zendral_geom::Vec2;

bool finite_point(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The search resumes behind the marker in the source text, so a "<>" inside the inserted text is
// not expanded again.
std::string replace_placeholders(std::string_view text, std::string_view with) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find("<>"); at != std::string_view::npos;
         at = text.find("<>", from)) {
        out.append(text.substr(from, at - from));
        out.append(with);
        from = at + 2;
    }
    out.append(text.substr(from));
    return out;
}

// A tolerance that writes as zero ("0", "0.00", "0,0") gets no sign.
bool only_zero_chars(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == '0' || c == '.' || c == ','; });
}

units::LinearFormat primary_format(const zendral_model::DimStyle& s) {
    units::LinearFormat f;
    f.unit = s.linearUnit;
    f.precision = s.decimals;
    f.zero_bits = s.zeroSuppression;
    f.fraction_format = s.fractionFormat;
    f.round = s.round;
    f.separator = s.decimalSeparator;
    return f;
}

// Tolerances share the unit, fraction style and separator of the main value but not its rounding
// step: a tolerance of 0.02 under a step of 0.5 would otherwise round to 0.
units::LinearFormat tolerance_format(const zendral_model::DimStyle& s) {
    units::LinearFormat f = primary_format(s);
    f.precision = s.tolDecimals;
    f.zero_bits = s.tolZeroSuppression;
    f.round = 0.0;
    return f;
}

units::LinearFormat alternate_format(const zendral_model::DimStyle& s) {
    units::LinearFormat f = primary_format(s);
    f.precision = s.altDecimals;
    f.zero_bits = s.altZeroSuppression;
    f.round = s.altRound;
    if (s.altUnit >= 1 && s.altUnit <= 5) {
        f.unit = s.altUnit;
    } else if (s.altUnit == 6 || s.altUnit == 7) {
        // Architectural and fractional written without stacking.
        f.unit = s.altUnit == 6 ? 4 : 5;
        f.fraction_format = 2;
    } else {
        f.unit = 2;
    }
    return f;
}

// The height factor of tolerance and limit stacks, relative to the text.
std::string tolerance_height(const zendral_model::DimStyle& s) {
    // The factor goes into an MText height code. A tolScale of 0.7 gives 1 and a scale of 1 gives
    // about 1.4286; a zero, negative or non-finite scale is treated as 1.
    const double f = std::isfinite(s.tolScale) && s.tolScale > 0.0 ? s.tolScale / 0.7 : 1.0 / 0.7;
    return units::format_decimal(4, units::kNoTrailingZeros, ".", f);
}

// Removes the part of a stroke inside the circle by solving, for each segment p + t·d, the
// quadratic for its two crossings t1 and t2. From (0, 0) to (10, 0) with centre (5, 0) and radius
// 1 they are 0.4 and 0.6, which leaves 0 to 4 and 6 to 10. A stroke wholly inside leaves no piece.
void cut_stroke(const std::vector<Vec2>& stroke, Vec2 c, double r,
                std::vector<std::vector<Vec2>>& pieces) {
    // Joins a part to the previous piece only when the points are exactly equal, which holds for
    // the shared point of neighbouring segments and fails across an opening.
    const auto add_part = [&](Vec2 a, Vec2 b) {
        if (!pieces.empty() && !pieces.back().empty() && pieces.back().back() == a) {
            pieces.back().push_back(b);
        } else {
            pieces.push_back({a, b});
        }
    };
    for (std::size_t i = 0; i + 1 < stroke.size(); ++i) {
        const Vec2 p = stroke[i];
        const Vec2 q = stroke[i + 1];
        const Vec2 d = q - p;
        const double dd = d.dot(d);
        if (dd < 1e-24) {
            add_part(p, q);
            continue;
        }
        const Vec2 pc = p - c;
        const double c2 = 2.0 * pc.dot(d);
        const double disc_v = c2 * c2 - 4.0 * dd * (pc.dot(pc) - r * r);
        if (disc_v <= 0.0) {
            add_part(p, q);
            continue;
        }
        const double root = std::sqrt(disc_v);
        const double t2 = (root - c2) / (2.0 * dd);
        const double t1 = (-c2 - root) / (2.0 * dd);
        if (t2 <= 0.0 || t1 >= 1.0) {
            add_part(p, q);
            continue;
        }
        if (t1 > 0.0) {
            const Vec2 e = p + t1 * d;
            if (p.dist(e) > 1e-12) add_part(p, e);
        }
        if (t2 < 1.0) {
            const Vec2 s = p + t2 * d;
            if (s.dist(q) > 1e-12) add_part(s, q);
        }
    }
}

} // namespace

void DimGeometry::dim(std::vector<Vec2> stroke) {
    if (stroke.size() < 2) return;
    lines.push_back(std::move(stroke));
    roles.push_back(LineRole::Dimension);
}

void DimGeometry::ext(std::vector<Vec2> stroke) {
    if (stroke.size() < 2) return;
    lines.push_back(std::move(stroke));
    roles.push_back(LineRole::Extension);
}

// The index is noted before ext appends the stroke. The length test has to come first, because ext
// drops short strokes and the index would then name a different line.
void DimGeometry::ext_n(std::optional<std::vector<Vec2>> stroke, bool second) {
    if (!stroke || stroke->size() < 2) return;
    if (second) second_ext.push_back(lines.size());
    ext(std::move(*stroke));
}

// Each surviving piece inherits the role of its stroke, and a second extension line cut in two
// leaves two indexes in second_ext. Fills and text are not cut. A radius that is zero, negative or
// not finite changes nothing.
void DimGeometry::cut(CutRoles which, Vec2 center, double radius) {
    if (!(std::isfinite(radius) && radius > 0.0) || !finite_point(center)) return;
    std::vector<std::vector<Vec2>> new_lines;
    std::vector<LineRole> new_roles;
    std::vector<std::size_t> new_second;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool is_second =
            std::find(second_ext.begin(), second_ext.end(), i) != second_ext.end();
        // The comparison by number relies on CutRoles and LineRole giving the same role the same
        // value.
        const bool matches = which == CutRoles::All || static_cast<std::uint8_t>(which) ==
                                                           static_cast<std::uint8_t>(roles[i]);
        std::vector<std::vector<Vec2>> pieces;
        if (matches) {
            cut_stroke(lines[i], center, radius, pieces);
        } else {
            pieces.push_back(std::move(lines[i]));
        }
        for (auto& piece : pieces) {
            if (piece.size() < 2) continue;
            if (is_second) new_second.push_back(new_lines.size());
            new_lines.push_back(std::move(piece));
            new_roles.push_back(roles[i]);
        }
    }
    lines = std::move(new_lines);
    roles = std::move(new_roles);
    second_ext = std::move(new_second);
}

// With the value 5, both "<> mm" and " mm" give "5 mm".
std::string post(std::string_view post_text, std::string_view value_text) {
    if (post_text.find("<>") != std::string_view::npos)
        return replace_placeholders(post_text, value_text);
    std::string out(value_text);
    out.append(post_text);
    return out;
}

// Parts are joined by two spaces, and inspection_frame measures those same two spaces to place its
// dividers, so the separators must stay alike.
std::string inspected(std::string_view text, const zendral_model::Dimension& dimension) {
    if (!dimension.marks.inspect) return std::string(text);
    const zendral_model::Inspection& mark = *dimension.marks.inspect;
    std::string out;
    for (const std::string_view part :
         {std::string_view(mark.label), text, std::string_view(mark.rate)}) {
        if (part.empty()) continue;
        if (!out.empty()) out.append("  ");
        out.append(part);
    }
    return out;
}

std::string decode_percent_codes(std::string_view mtext) {
    std::string out;
    for (const zendral_fonts::DecodedChar& c : zendral_fonts::decode_controls(mtext))
        zendral_base::utf8::append(out, c.ch);
    return out;
}

std::string decode_value(std::string_view mtext) {
    return decode_percent_codes(zendral_fonts::plain_mtext(mtext));
}

// Returns points in threes: 24 triangles that share the centre, 72 points in all.
std::vector<Vec2> disc(Vec2 center, double radius) {
    std::vector<Vec2> out;
    out.reserve(72);
    const auto rim = [&](int i) {
        const double t = i * 2.0 * std::numbers::pi / 24.0;
        return center + radius * Vec2{std::cos(t), std::sin(t)};
    };
    for (int i = 0; i < 24; ++i) {
        out.push_back(center);
        out.push_back(rim(i));
        out.push_back(rim(i + 1));
    }
    return out;
}

std::string linear_text(const zendral_model::Dimension& dimension, const zendral_model::DimStyle& s,
                        std::string_view prefix, double value) {
    const double m = value * s.linearFactor;
    const units::LinearFormat primary = primary_format(s);
    const std::string f = tolerance_height(s);

    std::string main;
    if (s.limits) {
        // Limits stack the largest size over the smallest: m 20 with tolPlus 0.5 and tolMinus 0.25
        // gives 20.5 over 19.75.
        main = "{\\H" + f + "x;\\S" + units::format_linear(primary, m + s.tolPlus).mtext + "^" +
               units::format_linear(primary, m - s.tolMinus).mtext + ";}";
    } else {
        main = std::string(prefix) + units::format_linear(primary, m).mtext;
    }
    std::string t = post(s.post, main);

    if (s.tolerance && !s.limits) {
        const std::size_t at = s.post.find("<>");
        const std::string suffix = at == std::string::npos ? s.post : s.post.substr(at + 2);
        const units::LinearFormat tol = tolerance_format(s);
        if (std::fabs(s.tolPlus - s.tolMinus) < 1e-12) {
            t += "%%p" + units::format_linear(tol, s.tolPlus).mtext + suffix;
        } else {
            std::string up = units::format_linear(tol, s.tolPlus).mtext + suffix;
            if (!(s.tolPlus < 0.0) && !only_zero_chars(up)) up = "+" + up;
            // tolMinus is stored as an amount below the value: 0.2 is written as -0.2, and -0.1
            // becomes +0.1.
            std::string lo = units::format_linear(tol, s.tolMinus).mtext + suffix;
            if (s.tolMinus < 0.0) {
                lo = "+" + lo.substr(std::min(lo.find_first_not_of('-'), lo.size()));
            } else if (!only_zero_chars(lo)) {
                lo = "-" + lo;
            }
            const std::string align =
                s.tolJust == 1 ? std::string()
                               : "\\A" + std::to_string(std::min<int>(s.tolJust, 2)) + ";";
            t += "{\\H" + f + "x;" + align + "\\S" + up + "^" + lo + ";}";
        }
    }

    if (s.alt) {
        t += " [" +
             post(s.altPost, units::format_linear(alternate_format(s), m * s.altFactor).mtext) +
             "]";
    }

    std::string result;
    // Empty user text means the generated text, blanks alone mean no text, and anything else
    // replaces it, with "<>" standing for the generated part.
    if (dimension.text.empty()) {
        result = std::move(t);
    } else if (!zendral_base::utf8::trim(dimension.text).empty()) {
        result = replace_placeholders(dimension.text, t);
    }
    return inspected(result, dimension);
}

} // namespace zendral_render::dim
