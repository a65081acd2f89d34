// The window shell on a real (virtual) display: the test binary runs under
// xvfb-run; without a display these tests are skipped.
#include "window_rig.hpp"
#include "zendral_ui/shell.hpp"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "chrome/theme_fonts.hpp"
#include "gpu/frame_picture.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui {
namespace {

using test::have_display;

TEST(Shell, DeliversInjectedInputInOrderAndClosesOnRequest) {
    if (!have_display()) GTEST_SKIP() << "no display";
    std::vector<std::string> seen;
    int frames = 0;
    bool injected = false;
    const auto result = shell::run(ShellOptions{}, [&](const CreationContext& ctx) {
        EXPECT_TRUE(ctx.has_gpu);
        ShellApp app;
        app.raw_input_hook = [&](RawInput& raw) {
            if (injected) return;
            injected = true;
            raw.events.push_back(KeyEvent{Key::A, true, false, {}});
            raw.events.push_back(TextInput{"a"});
            raw.events.push_back(KeyEvent{Key::A, false, false, {}});
            raw.events.push_back(CloseRequested{});
        };
        app.logic = [&](Frame& f) {
            ++frames;
            for (const InputEvent& e : f.input.events) {
                if (const auto* k = std::get_if<KeyEvent>(&e)) {
                    seen.push_back(std::string(k->pressed ? "+" : "-") + key_name(k->key));
                } else if (const auto* t = std::get_if<TextInput>(&e)) {
                    seen.push_back(t->text);
                }
            }
            EXPECT_GT(f.input.screen_size.x, 0.0);
        };
        return app;
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(seen, (std::vector<std::string>{"+A", "a", "-A"}));
    EXPECT_GE(frames, 2); // the release and the close came in a later frame
}

// A press that says it is the second click of a run is the toolkit's double
// click however long the frames between the presses took; other presses are
// timed by the toolkit. Its double-click time is made far shorter than any
// frame here, so that only the press's own word can make a double click.
TEST(Shell, APressThatSaysItIsTheSecondClickIsADoubleClickWhateverTheFrameTimes) {
    if (!have_display()) GTEST_SKIP() << "no display";
    const Vec2 at{40.0, 30.0};
    std::vector<int> counts; // the toolkit's click count at each press
    bool injected = false;
    int frames = 0;
    const auto result = shell::run(ShellOptions{}, [&](const CreationContext&) {
        ShellApp app;
        app.raw_input_hook = [&](RawInput& raw) {
            ImGui::GetIO().MouseDoubleClickTime = 1e-6f;
            if (injected) return;
            injected = true;
            raw.events.push_back(PointerMove{at});
            for (const std::uint8_t clicks : {1, 2, 1, 1}) {
                raw.events.push_back(PointerButton{at, Button::Primary, true, {}, clicks});
                raw.events.push_back(PointerButton{at, Button::Primary, false, {}});
            }
        };
        app.logic = [&](Frame& f) {
            if (ImGui::IsMouseClicked(ImGuiMouseButton_Left))
                counts.push_back(ImGui::GetMouseClickedCount(ImGuiMouseButton_Left));
            // Each press and release has a frame of its own; a lost press
            // ends the run after many more frames than the presses need.
            f.close = counts.size() == 4 || ++frames > 200;
            f.request_repaint();
        };
        return app;
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 1, 1}));
}

// The window system's button events reach the application with the time
// the window system stamped on them, so that a press can be timed apart from
// the frames. (SDL stamps a pushed event with its clock when it is pushed.)
TEST(Shell, ButtonEventsCarryTheWindowSystemsTimes) {
    if (!have_display()) GTEST_SKIP() << "no display";
    std::vector<PointerButton> seen;
    std::uint32_t before = 0;
    std::uint32_t after = 0;
    bool pushed = false;
    int frames = 0;
    const auto result = shell::run(ShellOptions{}, [&](const CreationContext&) {
        test::pin_gl_driver();
        ShellApp app;
        app.raw_input_hook = [&](RawInput&) {
            if (pushed) return;
            pushed = true;
            before = SDL_GetTicks();
            for (const bool down : {true, false}) {
                SDL_Event e;
                SDL_zero(e);
                e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                e.button.button = SDL_BUTTON_RIGHT;
                e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
                e.button.x = 40;
                e.button.y = 30;
                SDL_PushEvent(&e);
            }
            after = SDL_GetTicks();
        };
        app.logic = [&](Frame& f) {
            for (const InputEvent& e : f.input.events)
                if (const auto* b = std::get_if<PointerButton>(&e)) seen.push_back(*b);
            // The two events come in a frame or two; a lost one ends the run
            // after many more frames than they need.
            f.close = seen.size() == 2 || ++frames > 200;
            f.request_repaint();
        };
        return app;
    });
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(seen.size(), 2u) << "the press and the release";
    for (const PointerButton& b : seen) {
        EXPECT_EQ(b.button, Button::Secondary);
        ASSERT_TRUE(b.time_ms) << (b.pressed ? "the press" : "the release");
        EXPECT_GE(*b.time_ms, before);
        EXPECT_LE(*b.time_ms, after);
    }
    EXPECT_LE(*seen[0].time_ms, *seen[1].time_ms);
}

TEST(Shell, CancelledCloseKeepsTheWindowAndScreenshotsArrive) {
    if (!have_display()) GTEST_SKIP() << "no display";
    int closes = 0;
    bool asked = false;
    std::optional<Screenshot> shot;
    const auto result = shell::run(ShellOptions{}, [&](const CreationContext&) {
        ShellApp app;
        app.raw_input_hook = [&](RawInput& raw) {
            if (closes == 0) raw.events.push_back(CloseRequested{});
        };
        app.logic = [&](Frame& f) {
            if (f.close_requested) {
                ++closes;
                f.cancel_close = true; // as with unsaved drawings
            }
            if (!asked) {
                asked = true;
                f.screenshots.push_back(7);
            }
            for (InputEvent& e : f.input.events) {
                if (auto* s = std::get_if<Screenshot>(&e)) shot = std::move(*s);
            }
            f.close = shot.has_value();
            f.request_repaint();
        };
        return app;
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(closes, 1);
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->id, 7u);
    EXPECT_EQ(shot->rgba.size(), static_cast<std::size_t>(shot->width) * shot->height * 4);
    EXPECT_GT(shot->width, 0);
}

// The font atlas's texture is one channel: its RGBA copy is gone after an
// upload (here the one after fonts were installed), and text drawn from it
// looks exactly as text drawn from an RGBA texture of the same atlas (white
// with the atlas's coverage as alpha).
TEST(Shell, TheOneChannelFontTextureDrawsTextAsAnRgbaOne) {
    if (!have_display()) GTEST_SKIP() << "no display";
    std::optional<Screenshot> narrow;
    std::optional<Screenshot> rgba;
    GLuint rgba_texture = 0;
    ImTextureID narrow_id{};
    int frames = 0;
    bool rgba_copy_kept = true;
    const auto result = shell::run(ShellOptions{}, [&](const CreationContext&) {
        ShellApp app;
        app.logic = [&](Frame& f) {
            ImFontAtlas* atlas = ImGui::GetIO().Fonts;
            // Fonts installed in the first frame are built into the atlas
            // and uploaded again before the second.
            if (++frames == 1) theme::install_fonts(ImGui::GetCurrentContext(), "en");
            if (frames == 3) {
                rgba_copy_kept = atlas->TexPixelsRGBA32 != nullptr;
                f.screenshots.push_back(1);
            }
            for (InputEvent& e : f.input.events) {
                auto* shot = std::get_if<Screenshot>(&e);
                if (shot == nullptr) continue;
                if (shot->id == 1) {
                    narrow = std::move(*shot);
                    // White texels with the atlas's coverage as alpha, as
                    // the toolkit's renderer uploads them.
                    std::vector<std::uint8_t> texels;
                    for (int i = 0; i < atlas->TexWidth * atlas->TexHeight; ++i)
                        texels.insert(texels.end(), {255, 255, 255, atlas->TexPixelsAlpha8[i]});
                    glGenTextures(1, &rgba_texture);
                    glBindTexture(GL_TEXTURE_2D, rgba_texture);
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, atlas->TexWidth, atlas->TexHeight, 0,
                                 GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
                    glBindTexture(GL_TEXTURE_2D, 0);
                    narrow_id = atlas->TexID;
                    atlas->SetTexID(reinterpret_cast<ImTextureID>(std::intptr_t{rgba_texture}));
                    f.screenshots.push_back(2);
                } else if (shot->id == 2) {
                    rgba = std::move(*shot);
                    atlas->SetTexID(narrow_id);
                    glDeleteTextures(1, &rgba_texture);
                }
            }
            f.close = rgba.has_value();
            f.request_repaint();
        };
        app.ui = [](Frame&) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(400, 200));
            ImGui::Begin("text", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::SetWindowFontScale(2.5f); // scaled glyphs sample between texels too
            ImGui::TextUnformatted("Quick brown fox 0123 ,.;");
            ImGui::End();
        };
        return app;
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_FALSE(rgba_copy_kept);
    ASSERT_TRUE(narrow && rgba);
    ASSERT_EQ(narrow->rgba.size(), rgba->rgba.size());
    EXPECT_TRUE(narrow->rgba == rgba->rgba);
    // The text is there: the window's first rows hold more than one colour.
    std::set<std::uint32_t> colours;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * narrow->width + x) * 4;
            colours.insert(static_cast<std::uint32_t>(narrow->rgba[at]) << 16 |
                           static_cast<std::uint32_t>(narrow->rgba[at + 1]) << 8 |
                           narrow->rgba[at + 2]);
        }
    EXPECT_GT(colours.size(), 4u);
}

// The icon is made once, after the first frame was drawn: at the first
// moment without work, or while frames keep coming, soon after the start.
TEST(Shell, TheWindowIconIsMadeOnceAfterTheFirstFrame) {
    if (!have_display()) GTEST_SKIP() << "no display";
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "frames all the time" : "idle after the first frame");
        int frames = 0;
        int made = 0;
        int frames_when_made = -1;
        ShellOptions options;
        options.icon = [&]() -> std::optional<WindowIcon> {
            ++made;
            frames_when_made = frames;
            WindowIcon icon;
            icon.width = 4;
            icon.height = 4;
            icon.rgba.assign(4 * 4 * 4, 200);
            // An idle window draws no frames of its own: the wake brings the
            // ones that end the run.
            shell::wake();
            return icon;
        };
        const auto started = std::chrono::steady_clock::now();
        const auto result = shell::run(options, [&](const CreationContext&) {
            ShellApp app;
            app.logic = [&](Frame& f) {
                ++frames;
                // A guard, not a timing: the icon comes much sooner.
                const bool late = std::chrono::steady_clock::now() - started > std::chrono::seconds(30);
                f.close = (made > 0 && frames > frames_when_made + 1) || late;
                if (busy) f.request_repaint();
            };
            return app;
        });
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(made, 1);
        EXPECT_GE(frames_when_made, 1);
    }
}

// A frame whose commands took as long as a slow frame's leaves its drawing
// to the next frame, which draws whatever it took; a frame with a screenshot
// due is drawn in any case, and so is one that edited nothing. Here every
// frame counts as slow (the bound is 0 ms), so no frame has to be made slow,
// and each shows a new window.
TEST(Shell, ASlowFrameLeavesItsDrawingToTheNextNeverTwoInARow) {
    if (!have_display()) GTEST_SKIP() << "no display";
    constexpr int kFrames = 10;
    const auto drawn = [] {
        const gpu::DrawnFrames d = gpu::drawn_frames();
        return d.whole + d.in_part;
    };
    const std::uint64_t drawn_before = drawn();
    std::vector<int> shown; // the frames `after_frame` ran after
    int frames = 0;
    ShellOptions options;
    options.slow_frame_ms = 0.0;
    const auto result = shell::run(options, [&](const CreationContext&) {
        ShellApp app;
        app.logic = [&](Frame& f) {
            ++frames;
            f.edited = frames != 6; // one that edited nothing is drawn
            if (frames == 4) f.screenshots.push_back(1); // read back in frame 5
            f.close = frames == kFrames;
            f.request_repaint();
        };
        app.ui = [&](Frame&) {
            // The whole window in another colour each frame: a frame that
            // changes a few pixels only is drawn in part, and never waits.
            const auto c = static_cast<unsigned>(40 + 20 * frames);
            ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0.0f, 0.0f), ImVec2(4000.0f, 4000.0f),
                                                          IM_COL32(c, c, c, 255));
        };
        app.after_frame = [&] { shown.push_back(frames); };
        return app;
    });
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(frames, kFrames);
    EXPECT_EQ(shown, (std::vector<int>{2, 4, 5, 6, 8, 10}));
    EXPECT_EQ(drawn() - drawn_before, shown.size()) << "only the frames shown were drawn";
}

// Fonts handed to the toolkit before the first frame are the ones that
// frame draws with: the interface font's Cyrillic, which the toolkit's own
// font lacks, is baked by then, and the frame finds nothing to change.
TEST(Shell, FontsRefreshedBeforeTheFirstFrameAreItsFonts) {
    if (!have_display()) GTEST_SKIP() << "no display";
    if (theme::found_font_files().ui_candidates.empty()) GTEST_SKIP() << "no interface font";
    CadApp cad = CadApp::make(zendral_engine::Session::empty());
    bool first_has_cyrillic = false;
    bool changed_in_first = true;
    int frames = 0;
    const auto result = shell::run(ShellOptions{}, [&](const CreationContext&) {
        EXPECT_TRUE(cad.refresh_fonts());
        EXPECT_FALSE(cad.refresh_fonts()); // nothing changed since
        ShellApp app;
        app.logic = [&](Frame& f) {
            if (++frames == 1) {
                const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
                first_has_cyrillic = atlas->Fonts.Size == 1 &&
                                     atlas->Fonts[0]->FindGlyphNoFallback(ImWchar(u'Ж')) != nullptr;
                changed_in_first = cad.refresh_fonts();
            }
            f.close = frames >= 2;
            f.request_repaint();
        };
        return app;
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(first_has_cyrillic);
    EXPECT_FALSE(changed_in_first);
}

} // namespace
} // namespace zendral_ui
