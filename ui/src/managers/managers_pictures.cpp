// The small pictures of the manager windows: a linetype's pattern and a
// point display mode's symbol, built as marks and then painted.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "../chrome/chrome_paint.hpp"
#include "managers/manager_windows.hpp"

namespace zendral_ui::managers {

namespace {

// Enough for two repeats of any pattern worth looking at; a pattern whose
// elements are tiny against its total stops here instead of running on.
constexpr int kMaxPatternSteps = 400;

} // namespace

// Scales the pattern so that two repeats fill the box, then walks it from the left edge. In a box
// 120 wide, {0.5, -0.25} has a total of 0.75 and a k of 80, giving dashes at 0 to 40 and 60 to 100
// with gaps of 20.
std::vector<Mark> pattern_marks(const Box& box, const std::vector<double>& dashes,
                                float stroke_width) {
    const float y = (box.y0 + box.y1) * 0.5f;
    double total = 0.0;
    for (double d : dashes) total += std::fabs(d);
    // An empty list, one of dots only, or one with an infinite or NaN length has no usable scale,
    // so it becomes a solid line. This also keeps the division below from a zero total.
    if (dashes.empty() || total == 0.0 || !std::isfinite(total))
        return {Segment{box.x0, y, box.x1, y}};
    const double k = static_cast<double>(box.x1 - box.x0) / (2.0 * total);
    std::vector<Mark> out;
    double x = box.x0;
    for (int step = 0; step < kMaxPatternSteps && x < box.x1; ++step) {
        const double d = dashes[static_cast<std::size_t>(step) % dashes.size()];
        const double run = std::fabs(d) * k;
        // Negative lengths add no mark and only move x on. The last dash is cut at the box's right
        // edge.
        if (d > 0.0)
            out.push_back(Segment{static_cast<float>(x), y,
                                  static_cast<float>(std::min(x + run, double(box.x1))), y});
        else if (d == 0.0)
            out.push_back(Dot{static_cast<float>(x), y, stroke_width});
        // At least one pixel a step, so dots, whose run is 0, still advance. A box 120 wide
        // therefore ends within 120 steps, and the step limit matters only past a width of 400.
        x += std::max(run, 1.0);
    }
    return out;
}

std::vector<Mark> point_marks(std::int64_t mode, float stroke_width, float x, float y, float r) {
    std::vector<Mark> out;
    // The low three bits choose the figure; 32 and 64 each add an outline around it. Mode 99 is 64
    // + 32 + 3, so it gives the cross, the ring and the square together.
    switch (mode & 7) {
    case 0:
        out.push_back(Dot{x, y, stroke_width});
        break;
    case 2:
        out.push_back(Segment{x - r, y, x + r, y});
        out.push_back(Segment{x, y - r, x, y + r});
        break;
    case 3:
        out.push_back(Segment{x - r, y - r, x + r, y + r});
        out.push_back(Segment{x - r, y + r, x + r, y - r});
        break;
    case 4:
        // Screen y grows downwards, so y - r is a tick upwards from the point.
        out.push_back(Segment{x, y, x, y - r});
        break;
    default: // 1, 5, 6, 7 draw no figure
        break;
    }
    // The outlines are smaller than the figure, whose arms stick out past them: with r = 9 they
    // reach 6.3 from the centre.
    const float a = 0.7f * r;
    if ((mode & 32) != 0) out.push_back(Ring{x, y, a});
    if ((mode & 64) != 0) out.push_back(Square{Box{x - a, y - a, x + a, y + a}});
    return out;
}

// A dot is filled with its own radius; the other marks are outlines drawn at the stroke's width.
// The final else takes whatever is not a Segment, Dot or Ring, so a new kind of mark needs a
// branch of its own before it.
void paint(ImDrawList* painter, const std::vector<Mark>& marks, const Stroke& stroke) {
    const ImU32 ink = chrome::detail::col(stroke.colour);
    for (const Mark& m : marks) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, Segment>)
                    painter->AddLine(ImVec2(v.x0, v.y0), ImVec2(v.x1, v.y1), ink, stroke.width);
                else if constexpr (std::is_same_v<T, Dot>)
                    painter->AddCircleFilled(ImVec2(v.x, v.y), v.r, ink);
                else if constexpr (std::is_same_v<T, Ring>)
                    painter->AddCircle(ImVec2(v.x, v.y), v.r, ink, 0, stroke.width);
                else
                    painter->AddRect(ImVec2(v.box.x0, v.box.y0), ImVec2(v.box.x1, v.box.y1), ink,
                                     0.0f, 0, stroke.width);
            },
            m);
    }
}

void draw_pattern(ImDrawList* painter, const Box& box, const std::vector<double>& dashes,
                  const Stroke& stroke) {
    // The stroke's width doubles as the radius of the dots, so a width of 1.5 gives dots 3 across.
    paint(painter, pattern_marks(box, dashes, stroke.width), stroke);
}

void draw_point(ImDrawList* painter, std::int64_t mode, const Stroke& stroke, float x, float y,
                float r) {
    paint(painter, point_marks(mode, stroke.width, x, y, r), stroke);
}

} // namespace zendral_ui::managers
