#include "vt_splash/splash.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "vt_splash/color.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace vt_splash {

namespace {

struct Palette {
    Rgb background;
    Rgb primary;   // title and product line
    Rgb secondary; // tagline, version, note
    Rgb accent;    // monogram tile and stage badge
    Rgb on_accent;
};

Palette palette() {
    const Rgb accent{8, 145, 178};
    const Rgb white{255, 255, 255};
    if (zendral_ui::theme::ACTIVE == zendral_ui::theme::Theme::Light)
        return {{244, 247, 249}, {25, 25, 25}, {95, 95, 95}, accent, white};
    return {{16, 20, 24}, {235, 235, 235}, {150, 150, 150}, accent, white};
}

std::chrono::duration<double> seconds(double s) {
    return std::chrono::duration<double>(s);
}

Clock::time_point after(Clock::time_point t, double s) {
    return t + std::chrono::duration_cast<Clock::duration>(seconds(s));
}

ImVec2 text_size(float size, const std::string& text) {
    return ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(),
                                           text.data() + text.size());
}

// Lays the text out centred on (x, y) on both axes; returns its rectangle.
Rect centred_text(ImDrawList& dl, float size, float x, float y, const std::string& text,
                  std::uint32_t colour) {
    const ImVec2 sz = text_size(size, text);
    const ImVec2 at(x - sz.x * 0.5f, y - sz.y * 0.5f);
    if (!text.empty())
        dl.AddText(ImGui::GetFont(), size, at, colour, text.data(), text.data() + text.size());
    return {at.x, at.y, at.x + sz.x, at.y + sz.y};
}

// The splash without product art: a monogram tile with the title below it.
Rect monogram(ImDrawList& dl, const Rect& r, const Palette& p, float a, const std::string& title) {
    const float cx = (r.min_x + r.max_x) * 0.5f;
    const float cy = (r.min_y + r.max_y) * 0.5f - 70.0f;
    const ImVec2 lo(cx - 48.0f, cy - 48.0f);
    const ImVec2 hi(cx + 48.0f, cy + 48.0f);
    dl.AddRectFilled(lo, hi, toolkit_color(premultiply(p.accent, a)), 22.0f);
    centred_text(dl, 46.0f, cx, cy, "Vt", toolkit_color(premultiply(p.on_accent, a)));
    return centred_text(dl, 34.0f, cx, hi.y + 34.0f, title,
                        toolkit_color(premultiply(p.primary, a)));
}

// When the fade begins: at a click or key during the hold, else when the
// hold runs out. Needs a started splash.
Clock::time_point fade_begins(const Splash& s) {
    return s.fade_start ? *s.fade_start : after(*s.start, kHold);
}

bool key_pressed(const zendral_ui::Frame& frame) {
    for (const zendral_ui::InputEvent& e : frame.input.events) {
        if (const auto* k = std::get_if<zendral_ui::KeyEvent>(&e); k && k->pressed) return true;
    }
    return false;
}

} // namespace

bool no_splash_value(const char* value) {
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

Splash Splash::make(SplashText text) {
    Splash s;
    s.text = std::move(text);
    s.done = no_splash_value(std::getenv(kNoSplashVariable));
    return s;
}

std::optional<float> Splash::advance(Clock::time_point now) {
    if (done) return std::nullopt;
    if (!start) start = now;
    const Clock::time_point fade_begin = fade_begins(*this);
    if (now < fade_begin) return 1.0f;
    const double t = std::chrono::duration<double>(now - fade_begin).count() / kFade;
    if (t >= 1.0) {
        done = true;
        return std::nullopt;
    }
    return static_cast<float>(1.0 - t);
}

double Splash::next_frame_in(Clock::time_point now) const {
    if (done || !start) return 0.0;
    // The frames of an animation come at the display's pace, never as fast
    // as the window can draw: without a display that paces the swap (a
    // rasteriser on the processor, a virtual display) the splash would
    // take every core from the start it covers. A splash that holds still
    // (no art, or reduced motion) needs no frame until its fade begins; a
    // click or a key wakes the window anyway.
    const Clock::time_point fade_begin = fade_begins(*this);
    if (now < fade_begin && (!art || !*art || reduce_motion))
        return std::max(std::chrono::duration<double>(fade_begin - now).count(), kFrameSeconds);
    return kFrameSeconds;
}

void Splash::skip(Clock::time_point now) {
    if (done || fade_start || !start) return;
    if (now < after(*start, kHold)) fade_start = now;
}

bool Splash::paint_at(zendral_ui::Frame& frame, Clock::time_point now) {
    const std::optional<float> opacity = advance(now);
    if (!opacity) return false;
    const float a = *opacity;
    const Palette pal = palette();

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const Rect r{vp->Pos.x, vp->Pos.y, vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y};
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                                   ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoFocusOnAppearing;
    ImGui::Begin("vt_splash", nullptr, flags);
    // Above every window of the application, without taking the keyboard
    // focus from whatever has it.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::SetCursorScreenPos(vp->Pos);
    // Clicks land on the splash, not on the drawing underneath.
    ImGui::InvisibleButton("##vt_splash_area",
                           ImVec2(std::max(vp->Size.x, 1.0f), std::max(vp->Size.y, 1.0f)));
    const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);

    ImDrawList& dl = *ImGui::GetWindowDrawList();
    dl.AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y),
                     toolkit_color(premultiply(pal.background, a)));

    Rect title;
    if (art && *art) {
        ArtPaint record{text, r, 0.0, kHold, a, reduce_motion};
        record.seconds = std::chrono::duration<double>(now - *start).count();
        title = (*art)(dl, record);
    } else {
        title = monogram(dl, r, pal, a, text.title);
    }

    const float m = (title.min_y + title.max_y) * 0.5f;
    const float x = (r.min_x + r.max_x) * 0.5f;
    if (!text.stage.empty()) {
        const ImVec2 sz = text_size(13.0f, text.stage);
        const ImVec2 lo(title.max_x + 10.0f, m - 11.0f);
        const ImVec2 hi(lo.x + sz.x + 16.0f, lo.y + sz.y + 8.0f);
        dl.AddRectFilled(lo, hi, toolkit_color(premultiply(pal.accent, a)), 11.0f);
        dl.AddText(ImGui::GetFont(), 13.0f, ImVec2(lo.x + 8.0f, lo.y + 4.0f),
                   toolkit_color(premultiply(pal.on_accent, a)), text.stage.data(),
                   text.stage.data() + text.stage.size());
    }
    const std::uint32_t secondary = toolkit_color(premultiply(pal.secondary, a));
    centred_text(dl, 16.0f, x, m + 32.0f, text.tagline, secondary);
    centred_text(dl, 13.0f, x, m + 56.0f, "Version " + text.version, secondary);
    centred_text(dl, 14.0f, x, r.max_y - 46.0f, kProductLine,
                 toolkit_color(premultiply(pal.primary, a)));
    centred_text(dl, 12.0f, x, r.max_y - 26.0f, text.note, secondary);

    ImGui::End();
    ImGui::PopStyleVar(3);

    if (clicked || key_pressed(frame)) skip(now);
    frame.request_repaint(next_frame_in(now));
    return true;
}

WithSplash& WithSplash::with_art(ArtPainter painter, bool reduce) {
    splash.art = std::move(painter);
    splash.reduce_motion = reduce;
    return *this;
}

zendral_ui::ShellApp shell_app(WithSplash wrapper) {
    auto state = std::make_shared<WithSplash>(std::move(wrapper));
    zendral_ui::ShellApp s = state->app;
    s.ui = [state](zendral_ui::Frame& frame) {
        if (state->app.ui) state->app.ui(frame);
        if (!state->splash.done) state->splash.paint_at(frame, Clock::now());
    };
    return s;
}

} // namespace vt_splash
