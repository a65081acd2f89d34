/*
 * Paints the product mark in two settings: a splash with a title under it, and a header band with
 * a turning star lattice and a light running along its lower edge. Both turn a time into a
 * HeaderFrame through header_frame, clip to their rectangle and hand the frame to the mark's own
 * paint. Neither keeps state between calls, so moving the animation on means calling again with a
 * later time.
 */
#include "vt_art/painters.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "vt_splash/color.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace vt_art {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxHold = 1.4; // the splash's hold: the mark is complete when it ends

double smoothstep(double u) {
    return u * u * (3.0 - 2.0 * u);
}

vt_splash::Rgb rgb_of(const ImVec4& c) {
    const auto b = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {b(c.x), b(c.y), b(c.z)};
}

vt_splash::Rgb rgb_of(zendral_ui::Color32 c) {
    return {c.r, c.g, c.b};
}

// Narrows the painter's clip to a rectangle for one scope.
struct Clip {
    ImDrawList& dl;
    Clip(ImDrawList& d, const Rect& r) : dl(d) {
        // The last argument intersects with the clip already in force, so a tighter clip set by
        // the caller still holds.
        dl.PushClipRect(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), true);
    }
    ~Clip() { dl.PopClipRect(); }
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;
};

void segment(ImDrawList& dl, ImVec2 a, ImVec2 b, zendral_ui::Color32 c, float width) {
    if (c.a == 0) return; // a fully transparent line is drawn with no width
    dl.AddLine(a, b, vt_splash::toolkit_color(c), width);
}

} // namespace

Rect SplashArt::paint(ImDrawList& dl, const vt_splash::ArtPaint& rec) const {
    double hold = rec.hold;
    // Zero, negative, NaN and infinite holds all become the full hold, so the division below has a
    // positive divisor.
    if (!(std::isfinite(hold) && hold > 0.0)) hold = kMaxHold;
    hold = std::min(hold, kMaxHold);
    const double since = std::isfinite(rec.seconds) && rec.seconds > 0.0 ? rec.seconds : 0.0;
    const double t = since / hold;
    // The last fill in header_frame ends at 1.75, so this factor completes the mark at t = 1,
    // whatever the hold.
    const HeaderFrame frame = header_frame(mark.shapes.size(), rec.reduce_motion, 1.75 * t);
    // The title fades in over the last 48% of the hold: at t = 0.76 the clamp yields 0.5, and so
    // does smoothstep.
    const double g = rec.reduce_motion ? 1.0 : smoothstep(std::clamp((t - 0.52) / 0.48, 0.0, 1.0));

    const Clip clip(dl, rec.rect);
    const float a = std::isfinite(rec.opacity) ? std::clamp(rec.opacity, 0.0f, 1.0f) : 0.0f;

    const Rect& r = rec.rect;
    const float side = std::clamp(std::min(0.36f * r.height(), 0.4f * r.width()), 0.0f, 164.0f);
    const float cx = (r.min_x + r.max_x) * 0.5f;
    const float cy = (r.min_y + r.max_y) * 0.5f - 64.0f;
    const Rect square{cx - side * 0.5f, cy - side * 0.5f, cx + side * 0.5f, cy + side * 0.5f};
    mark.paint(dl, square, frame, a);

    const std::string& title = rec.text.title;
    // Measured even while the title is invisible, so the returned rectangle stays put as the title
    // fades in.
    const ImVec2 sz = ImGui::GetFont()->CalcTextSizeA(34.0f, FLT_MAX, 0.0f, title.data(),
                                                      title.data() + title.size());
    const ImVec2 at(cx - sz.x * 0.5f, square.max_y + 30.0f - sz.y * 0.5f);
    const zendral_ui::Color32 c = vt_splash::premultiply(
        rgb_of(ImGui::GetStyle().Colors[ImGuiCol_Text]), static_cast<float>(g) * a);
    if (c.a != 0 && !title.empty()) {
        dl.AddText(ImGui::GetFont(), 34.0f, at, vt_splash::toolkit_color(c), title.data(),
                   title.data() + title.size());
    }
    return {at.x, at.y, at.x + sz.x, at.y + sz.y};
}

void Header::paint_rect(ImDrawList& dl, const Rect& r, bool reduce_motion, double x) const {
    const HeaderFrame frame = header_frame(mark.shapes.size(), reduce_motion, x);
    const Clip clip(dl, r);
    const bool dark = zendral_ui::theme::ACTIVE == zendral_ui::theme::Theme::Dark;
    const zendral_ui::theme::Tokens tokens = zendral_ui::theme::Tokens::get();
    const zendral_ui::Color32 c = vt_splash::premultiply(
        rgb_of(tokens.text_dim), (dark ? 0.16f : 0.12f) * frame.fade, tokens.text_dim.a);

    if (frame.fade > 0.0f) {
        const zendral_ui::Color32 bg =
            vt_splash::premultiply(rgb_of(tokens.strip_bg), frame.fade, tokens.strip_bg.a);
        dl.AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y),
                         vt_splash::toolkit_color(bg), 8.0f);

        // The lattice of eight-pointed stars, turned by `spin` about the centre.
        const double diag = std::hypot(r.width(), r.height());
        // Steps from the centre to each side. Below the cap, n * 96 is at least the whole
        // diagonal, so the grid covers the rectangle at any spin: 600 by 160 has a diagonal of
        // about 621, giving n = 7 and 15 by 15 stars.
        const int n = static_cast<int>(std::min(32.0, std::ceil(std::max(diag, 0.0) / 96.0)));
        const double cx = (r.min_x + r.max_x) * 0.5;
        const double cy = (r.min_y + r.max_y) * 0.5;
        const double spin = frame.spin;
        const Vec2 along{std::cos(spin), std::sin(spin)};
        const Vec2 across{-std::sin(spin), std::cos(spin)};
        std::array<ImVec2, 16> star{};
        if (c.a != 0) {
            for (int i = -n; i <= n; ++i) {
                for (int j = -n; j <= n; ++j) {
                    const Vec2 o = Vec2{cx, cy} + along * (96.0 * i) + across * (96.0 * j);
                    for (int k = 0; k < 16; ++k) {
                        // The first tip points up when spin is 0. Adding spin here as well as to
                        // the grid axes turns the lattice as one rigid piece, in which neighbours
                        // 96 apart meet tip to tip.
                        const double ang = spin + (-90.0 + k * 22.5) * kPi / 180.0;
                        const double rad = k % 2 == 0 ? 48.0 : 24.0;
                        star[static_cast<std::size_t>(k)] =
                            ImVec2(static_cast<float>(o.x + rad * std::cos(ang)),
                                   static_cast<float>(o.y + rad * std::sin(ang)));
                    }
                    dl.AddPolyline(star.data(), 16, vt_splash::toolkit_color(c), ImDrawFlags_Closed,
                                   0.7f);
                }
            }
        }

        const float base = r.max_y - 1.0f;
        segment(dl, ImVec2(r.min_x, base), ImVec2(r.max_x, base), c, 0.7f);

        // The sweep: a trail 90 points long, brightest at its head.
        const float x0 = r.min_x - 180.0f + (r.width() + 180.0f) * frame.sweep;
        // x0 runs from 180 points left of the rectangle to its right edge, so the trail is out of
        // sight at both ends and the jump of sweep back to 0 doesn't show. In a band from 0 to
        // 600, sweep 0.5 puts the trail at 210 to 300.
        for (int k = 0; k < 30; ++k) {
            const float f = static_cast<float>(k) / 30.0f;
            const float k_alpha = f * f * frame.fade * (dark ? 0.8f : 0.6f);
            segment(dl, ImVec2(x0 + 3.0f * k, base), ImVec2(x0 + 3.0f * k + 3.0f, base),
                    vt_splash::premultiply({79, 70, 229}, k_alpha), 1.2f);
        }
    }

    // A band 160 high and wide enough gets a mark of 142, with 9 points free above and below. A
    // side of 0 makes Mark::paint draw nothing.
    const float side = std::max(std::min(r.height() - 18.0f, r.width()), 0.0f);
    const float mx = (r.min_x + r.max_x) * 0.5f;
    const float my = (r.min_y + r.max_y) * 0.5f;
    mark.paint(dl, {mx - side * 0.5f, my - side * 0.5f, mx + side * 0.5f, my + side * 0.5f}, frame,
               1.0f);
}

vt_splash::ArtPainter splash_painter() {
    return std::make_shared<const vt_splash::ArtPainterFn>(
        [](ImDrawList& dl, const vt_splash::ArtPaint& rec) {
            const SplashArt art{marks::vtcad()};
            return art.paint(dl, rec);
        });
}

} // namespace vt_art
