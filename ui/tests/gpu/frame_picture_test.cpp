// A frame that would draw what the last drawn frame drew is told from one
// that would not: the lists, the sizes and the word that a texture changed.
#include "gpu/frame_picture.hpp"
#include "zendral_ui/gpu/gpu_canvas.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zendral_ui::gpu {
namespace {

// Two lists of a few vertices and commands, one with a callback.
FramePicture sample() {
    FramePicture p;
    p.taken = true;
    p.framebuffer = {1600, 1000};
    p.display_size = {1600.0f, 1000.0f};
    p.scale = {1.0f, 1.0f};
    p.changes = 7;
    DrawListCopy a;
    a.vertices = std::vector<std::uint8_t>(3 * sizeof(ImDrawVert), 0x11);
    a.indices = {0, 0, 1, 0, 2, 0};
    a.commands.push_back(DrawCommand{{0.0f, 0.0f, 1600.0f, 1000.0f}, 1, 0, 0, 3, 0, 0});
    DrawListCopy b;
    b.vertices = std::vector<std::uint8_t>(4 * sizeof(ImDrawVert), 0x22);
    b.indices = {0, 0, 1, 0, 2, 0, 2, 0, 3, 0, 0, 0};
    b.commands.push_back(DrawCommand{{224.0f, 82.0f, 1296.0f, 974.0f}, 1, 0, 0, 6, 0, 0});
    b.commands.push_back(DrawCommand{{224.0f, 82.0f, 1296.0f, 974.0f}, 0, 0, 6, 0, 5, 9});
    p.lists = {a, b};
    p.count = 2;
    return p;
}

TEST(FramePicture, OnlyTheSamePictureIsTheSame) {
    struct Case {
        const char* what;
        std::function<void(FramePicture&)> change;
        bool same;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](FramePicture&) {}, true},
        {"spare lists past the count",
         [](FramePicture& p) {
             p.lists.push_back(DrawListCopy{{1}, {}, {}});
         },
         true},
        {"one vertex byte", [](FramePicture& p) { p.lists[1].vertices[5] ^= 1; }, false},
        {"one index", [](FramePicture& p) { p.lists[0].indices[2] = 2; }, false},
        {"a clip rectangle", [](FramePicture& p) { p.lists[1].commands[0].clip[3] = 973.0f; },
         false},
        {"a texture", [](FramePicture& p) { p.lists[0].commands[0].texture = 2; }, false},
        {"an element count", [](FramePicture& p) { p.lists[1].commands[0].elements = 3; }, false},
        {"a callback's data", [](FramePicture& p) { p.lists[1].commands[1].callback_data = 10; },
         false},
        {"a command more", [](FramePicture& p) { p.lists[0].commands.push_back({}); }, false},
        {"a list fewer", [](FramePicture& p) { p.count = 1; }, false},
        {"a texture marked changed", [](FramePicture& p) { ++p.changes; }, false},
        {"the framebuffer size", [](FramePicture& p) { p.framebuffer[0] = 1599; }, false},
        {"the display size", [](FramePicture& p) { p.display_size[1] = 999.0f; }, false},
        {"the pixel scale",
         [](FramePicture& p) {
             p.scale = {2.0f, 2.0f};
         },
         false},
        {"a callback nothing can tell", [](FramePicture& p) { p.unknown_callback = true; }, false},
        {"no frame", [](FramePicture& p) { p.taken = false; }, false},
    };
    const FramePicture last = sample();
    for (const Case& c : cases) {
        FramePicture next = sample();
        c.change(next);
        EXPECT_EQ(same_picture(last, next), c.same) << c.what;
        EXPECT_EQ(same_picture(next, last), c.same) << c.what << ", the other way";
    }
}

// The lists of a toolkit frame, copied, compare as the frames do; a copy
// into a picture that held a larger frame keeps nothing of it.
TEST(FramePicture, TakesWhatTheToolkitsListsDraw) {
    ImDrawList first(nullptr);
    ImDrawList second(nullptr);
    const auto fill = [](ImDrawList& l, float x, ImU32 col, ImTextureID tex) {
        l.VtxBuffer.clear();
        l.IdxBuffer.clear();
        l.CmdBuffer.clear();
        for (int i = 0; i < 3; ++i) {
            ImDrawVert v{};
            v.pos = ImVec2(x + static_cast<float>(i), 2.0f * static_cast<float>(i));
            v.col = col;
            l.VtxBuffer.push_back(v);
            l.IdxBuffer.push_back(static_cast<ImDrawIdx>(i));
        }
        ImDrawCmd cmd;
        cmd.ClipRect = ImVec4(0.0f, 0.0f, 640.0f, 480.0f);
        cmd.TextureId = tex;
        cmd.ElemCount = 3;
        l.CmdBuffer.push_back(cmd);
    };
    ImDrawList* lists[] = {&first, &second};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 2;
    data.DisplaySize = ImVec2(640.0f, 480.0f);
    data.FramebufferScale = ImVec2(1.0f, 1.0f);
    const auto tex = reinterpret_cast<ImTextureID>(std::intptr_t{3});

    fill(first, 1.0f, 0xff0000ffu, tex);
    fill(second, 5.0f, 0xff00ff00u, tex);
    FramePicture shown;
    take_picture(data, 640, 480, shown);
    FramePicture next;
    take_picture(data, 640, 480, next);
    EXPECT_TRUE(same_picture(shown, next));

    second.VtxBuffer[1].col = 0xff00fe00u;
    take_picture(data, 640, 480, next);
    EXPECT_FALSE(same_picture(shown, next)) << "a vertex's colour";
    fill(second, 5.0f, 0xff00ff00u, tex);

    take_picture(data, 640, 481, next);
    EXPECT_FALSE(same_picture(shown, next)) << "the framebuffer's height";

    picture_changed();
    take_picture(data, 640, 480, next);
    EXPECT_FALSE(same_picture(shown, next)) << "a texture marked changed";
    take_picture(data, 640, 480, shown);
    EXPECT_TRUE(same_picture(shown, next));

    // One list fewer, taken into the picture that held two.
    data.CmdListsCount = 1;
    take_picture(data, 640, 480, next);
    EXPECT_FALSE(same_picture(shown, next));
    FramePicture one;
    take_picture(data, 640, 480, one);
    EXPECT_TRUE(same_picture(one, next));

    // A callback that is neither the renderer's state reset nor the canvas's
    // paint: what it draws cannot be told, so the frame is drawn.
    ImDrawCmd own;
    own.UserCallback = [](const ImDrawList*, const ImDrawCmd*) {};
    first.CmdBuffer.push_back(own);
    take_picture(data, 640, 480, next);
    FramePicture again;
    take_picture(data, 640, 480, again);
    EXPECT_FALSE(same_picture(next, again));
}

// The canvas's callbacks paint what they painted only when they are the
// same, their meshes are in place and the frame drawn left nothing to finish.
TEST(FramePicture, TheCanvasPaintsAsBeforeOnlyWhenNothingWaits) {
    const auto main_slot = std::make_shared<MeshSlot>();
    const auto hover_slot = std::make_shared<MeshSlot>();
    const auto patch = std::make_shared<PatchDraw>();
    patch->key = 40;
    struct Case {
        const char* what;
        std::function<void(Resources&)> change;
        bool as_before;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](Resources&) {}, true},
        {"a mesh for the key the layer holds", [&](Resources&) { main_slot->put(MeshData{}); },
         true},
        {"another view", [](Resources& r) { r.frame[0].second.scale = 3.0f; }, false},
        {"another key", [](Resources& r) { r.frame[1].second.key = 12; }, false},
        {"a stretched picture for a sharp one",
         [](Resources& r) { r.frame[0].second.stretch = true; }, false},
        {"a callback fewer", [](Resources& r) { r.frame.pop_back(); }, false},
        {"a mesh waiting for a layer that lacks it",
         [&](Resources& r) {
             r.layers[kHoverLayer].valid = false;
             hover_slot->put(MeshData{});
         },
         false},
        {"the patch's overlay mesh waiting",
         [&](Resources& r) {
             r.frame[0].second.patch = patch;
             r.last_painted[0].patch = patch;
             patch->overlay->put(MeshData{});
         },
         false},
        {"a picture left half drawn by the frame drawn",
         [](Resources& r) {
             r.painting_unfinished = true;
             painted(r);
         },
         false},
    };
    for (const Case& c : cases) {
        Resources res;
        res.layers[kMainLayer].valid = true;
        res.layers[kMainLayer].key = 10;
        res.layers[kHoverLayer].valid = true;
        res.layers[kHoverLayer].key = 11;
        CanvasCallback main;
        main.pending = main_slot;
        main.key = 10;
        main.scale = 2.0f;
        CanvasCallback hover;
        hover.pending = hover_slot;
        hover.key = 11;
        hover.layer = kHoverLayer;
        res.frame.emplace_back(&res, main);
        res.frame.emplace_back(&res, hover);
        EXPECT_FALSE(paints_as_before(res)) << "nothing painted yet";
        painted(res);
        ASSERT_TRUE(paints_as_before(res));
        c.change(res);
        EXPECT_EQ(paints_as_before(res), c.as_before) << c.what;
        // What waits is taken by the next paint; the slots start empty.
        main_slot->mesh.reset();
        hover_slot->mesh.reset();
        patch->overlay->mesh.reset();
    }
}

// A window of 640 × 480 points: a backdrop over all of it, and a bar with a
// caret (a quad one point wide) and a corner badge, each list with its
// commands' clip rectangles.
struct CaretWindow {
    ImDrawList backdrop{nullptr};
    ImDrawList bar{nullptr};
    ImDrawList* lists[2] = {&backdrop, &bar};
    ImDrawData data;

    static void quad(ImDrawList& l, float x0, float y0, float x1, float y1, ImU32 col) {
        const auto base = static_cast<ImDrawIdx>(l.VtxBuffer.Size);
        for (const ImVec2 p : {ImVec2(x0, y0), ImVec2(x1, y0), ImVec2(x1, y1), ImVec2(x0, y1)}) {
            ImDrawVert v{};
            v.pos = p;
            v.col = col;
            l.VtxBuffer.push_back(v);
        }
        for (const int i : {0, 1, 2, 0, 2, 3}) {
            l.IdxBuffer.push_back(static_cast<ImDrawIdx>(base + i));
        }
    }
    static void command(ImDrawList& l, ImVec4 clip, unsigned from, unsigned count) {
        ImDrawCmd cmd;
        cmd.ClipRect = clip;
        cmd.IdxOffset = from;
        cmd.ElemCount = count;
        l.CmdBuffer.push_back(cmd);
    }

    // The caret spans [caret_x, caret_x + 1] across the bar's middle.
    explicit CaretWindow(float caret_x, ImU32 caret, float bar_right = 500.0f) {
        quad(backdrop, 0.0f, 0.0f, 640.0f, 480.0f, 0xff202020u);
        command(backdrop, ImVec4(0.0f, 0.0f, 640.0f, 480.0f), 0, 6);
        quad(bar, 100.0f, 400.0f, bar_right, 430.0f, 0xff404040u);
        quad(bar, caret_x, 405.0f, caret_x + 1.0f, 425.0f, caret);
        command(bar, ImVec4(100.0f, 400.0f, bar_right, 430.0f), 0, 12);
        quad(bar, 10.0f, 10.0f, 40.0f, 40.0f, 0xff808080u);
        command(bar, ImVec4(0.0f, 0.0f, 50.0f, 50.0f), 12, 6);
        data.Valid = true;
        data.CmdLists = lists;
        data.CmdListsCount = 2;
        data.DisplaySize = ImVec2(640.0f, 480.0f);
        data.FramebufferScale = ImVec2(1.0f, 1.0f);
    }

    FramePicture picture() const {
        FramePicture p;
        take_picture(data, 640, 480, p);
        return p;
    }
};

// The scissor the toolkit's renderer sets for a clip rectangle, rows from
// the top.
PixelBox renderer_scissor(const ImVec4& clip, const ImDrawData& data) {
    const ImVec2 s = data.FramebufferScale;
    const float fb_h = data.DisplaySize.y * s.y;
    const ImVec2 lo((clip.x - data.DisplayPos.x) * s.x, (clip.y - data.DisplayPos.y) * s.y);
    const ImVec2 hi((clip.z - data.DisplayPos.x) * s.x, (clip.w - data.DisplayPos.y) * s.y);
    if (hi.x <= lo.x || hi.y <= lo.y) return {};
    const int x = static_cast<int>(lo.x);
    const int y = static_cast<int>(fb_h - hi.y);
    const int w = static_cast<int>(hi.x - lo.x);
    const int h = static_cast<int>(hi.y - lo.y);
    const int rows = static_cast<int>(fb_h);
    return {x, rows - y - h, x + w, rows - y};
}

// A caret lit or dark changes a few vertices' colour: only its pixels are
// drawn again, and every command then draws exactly those.
TEST(FramePicture, TheChangedPixelsAreTheCaretsAlone) {
    const CaretWindow lit(300.0f, 0xffffffffu);
    const CaretWindow dark(300.0f, 0x00000000u);
    const std::optional<PixelBox> box = changed_pixels(lit.picture(), dark.picture());
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(*box, (PixelBox{298, 403, 303, 427}));
    EXPECT_EQ(changed_pixels(dark.picture(), lit.picture()), box) << "lit again";

    // Cut to the box, each command meeting it draws the box and the others
    // nothing.
    CaretWindow cut(300.0f, 0x00000000u);
    clip_to(cut.data, *box);
    EXPECT_EQ(renderer_scissor(cut.backdrop.CmdBuffer[0].ClipRect, cut.data), *box);
    EXPECT_EQ(renderer_scissor(cut.bar.CmdBuffer[0].ClipRect, cut.data), *box);
    EXPECT_EQ(renderer_scissor(cut.bar.CmdBuffer[1].ClipRect, cut.data), PixelBox{})
        << "the badge, away from the caret";

    // At twice the pixels per point, and with the display moved.
    for (const auto& [scale, pos] :
         {std::pair{2.0f, ImVec2(0.0f, 0.0f)}, std::pair{1.0f, ImVec2(7.0f, 3.0f)},
          std::pair{1.5f, ImVec2(0.0f, 0.0f)}}) {
        CaretWindow at(300.0f, 0x00000000u);
        at.data.FramebufferScale = ImVec2(scale, scale);
        at.data.DisplayPos = pos;
        const PixelBox some{static_cast<int>(297.0f * scale), static_cast<int>(401.0f * scale),
                            static_cast<int>(305.0f * scale), static_cast<int>(429.0f * scale)};
        clip_to(at.data, some);
        EXPECT_EQ(renderer_scissor(at.backdrop.CmdBuffer[0].ClipRect, at.data), some) << scale;
    }
}

TEST(FramePicture, AnyOtherChangeIsDrawnWhole) {
    struct Case {
        const char* what;
        std::function<void(CaretWindow&)> change;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](CaretWindow&) {}},
        {"the backdrop's colour, all of the window",
         [](CaretWindow& w) { w.backdrop.VtxBuffer[2].col = 0xff303030u; }},
        {"an index", [](CaretWindow& w) { w.bar.IdxBuffer[7] = 5; }},
        {"a vertex more",
         [](CaretWindow& w) {
             const ImDrawVert last = w.bar.VtxBuffer.back();
             w.bar.VtxBuffer.push_back(last);
         }},
        {"a clip rectangle", [](CaretWindow& w) { w.bar.CmdBuffer[1].ClipRect.z = 49.0f; }},
        {"the framebuffer's scale",
         [](CaretWindow& w) {
             w.data.FramebufferScale = {2, 2};
         }},
    };
    const FramePicture shown = CaretWindow(300.0f, 0xffffffffu).picture();
    for (const Case& c : cases) {
        CaretWindow next(300.0f, 0xffffffffu);
        c.change(next);
        EXPECT_EQ(changed_pixels(shown, next.picture()), std::nullopt) << c.what;
    }
    // A caret on the edge of the bar's clip rectangle: drawn alone, the
    // pixels past the edge would come out otherwise than in the whole frame.
    EXPECT_EQ(changed_pixels(CaretWindow(499.5f, 0xffffffffu).picture(),
                             CaretWindow(499.5f, 0x00000000u).picture()),
              std::nullopt);
}


// Rectangles drawn by the toolkit's rule (corners clockwise from the top
// left, triangles a-b-c and a-c-d) into one list, each with its colour and
// texel, under commands of their own clip rectangles and textures.
struct Fills {
    static constexpr std::uintptr_t kAtlas = 3;
    static constexpr std::array<float, 2> kWhite{0.25f, 0.125f};
    ImDrawList list{nullptr};
    ImDrawList* lists[1] = {&list};
    ImDrawData data;

    Fills() {
        data.Valid = true;
        data.CmdLists = lists;
        data.CmdListsCount = 1;
        data.DisplaySize = ImVec2(640.0f, 480.0f);
        data.FramebufferScale = ImVec2(1.0f, 1.0f);
    }
    void rect(ImVec2 a, ImVec2 c, ImU32 col, ImVec2 uv = ImVec2(kWhite[0], kWhite[1])) {
        const auto base = static_cast<ImDrawIdx>(list.VtxBuffer.Size);
        for (const ImVec2 p : {a, ImVec2(c.x, a.y), c, ImVec2(a.x, c.y)}) {
            ImDrawVert v{};
            v.pos = p;
            v.uv = uv;
            v.col = col;
            list.VtxBuffer.push_back(v);
        }
        for (const int i : {0, 1, 2, 0, 2, 3}) list.IdxBuffer.push_back(static_cast<ImDrawIdx>(base + i));
    }
    // A command over the indices added since the last one.
    void command(ImVec4 clip, std::uintptr_t texture = kAtlas) {
        unsigned from = 0;
        for (const ImDrawCmd& c : list.CmdBuffer) from = std::max(from, c.IdxOffset + c.ElemCount);
        ImDrawCmd cmd;
        cmd.ClipRect = clip;
        cmd.TextureId = reinterpret_cast<ImTextureID>(texture);
        cmd.IdxOffset = from;
        cmd.ElemCount = static_cast<unsigned>(list.IdxBuffer.Size) - from;
        list.CmdBuffer.push_back(cmd);
    }
};

void clear_nothing(const ImDrawList*, const ImDrawCmd*) {}

// What the commands do in order: "draw FROM+COUNT" or "clear X0,Y0,X1,Y1 RRGGBB".
std::vector<std::string> steps_of(const ImDrawList& list) {
    std::vector<std::string> out;
    for (const ImDrawCmd& c : list.CmdBuffer) {
        char line[80];
        if (c.UserCallback == &clear_nothing) {
            const SolidFill f = fill_of(c);
            std::snprintf(line, sizeof line, "clear %d,%d,%d,%d %02x%02x%02x", f.box.x0, f.box.y0,
                          f.box.x1, f.box.y1, f.rgb[0], f.rgb[1], f.rgb[2]);
        } else {
            std::snprintf(line, sizeof line, "draw %u+%u", c.IdxOffset, c.ElemCount);
        }
        out.emplace_back(line);
    }
    return out;
}

// Only a large opaque rectangle of one colour in the atlas's white texel,
// over whole pixels, becomes a clear, in its place among what is drawn and
// cut to its command's scissor; everything else is drawn as it was.
TEST(FramePicture, LargeOpaqueFillsBecomeClearsInTheirPlace) {
    Fills f;
    f.rect({5, 5}, {15, 15}, 0xff00ff00u);                           // 0: too small
    f.rect({0, 0}, {640, 480}, 0xff302010u);                        // 6: the backdrop
    f.rect({20, 20}, {600, 400}, 0x80ffffffu);                      // 12: see-through
    f.rect({20.5f, 20}, {600, 400}, 0xffffffffu);                   // 18: half a pixel off
    f.rect({20, 20}, {600, 400}, 0xffffffffu, ImVec2(0.5f, 0.5f));  // 24: a picture's texels
    f.rect({100, 100}, {700, 300}, 0xff0000ffu);                    // 30: past the frame's edge
    f.command(ImVec4(0, 0, 640, 480));
    f.rect({0, 0}, {640, 480}, 0xff404040u); // 36: cut by its clip rectangle
    f.command(ImVec4(0, 0, 320.7f, 240));
    f.rect({0, 0}, {640, 480}, 0xff404040u); // 42: in another texture
    f.command(ImVec4(0, 0, 640, 480), 9);

    const std::vector<std::string> before = steps_of(f.list);
    fills_as_clears(f.data, Fills::kAtlas, Fills::kWhite, &clear_nothing, 0);
    EXPECT_EQ(steps_of(f.list), before) << "no fill is cleared from 0 pixels";

    const std::uint64_t cleared = fills_cleared();
    fills_as_clears(f.data, Fills::kAtlas, Fills::kWhite, &clear_nothing, 4096);
    EXPECT_EQ(steps_of(f.list), (std::vector<std::string>{
                                    "draw 0+6",
                                    "clear 0,0,640,480 102030",
                                    "draw 12+18",
                                    "clear 100,100,640,300 ff0000",
                                    "clear 0,0,320,240 404040",
                                    "draw 42+6",
                                }));
    EXPECT_EQ(fills_cleared(), cleared + 3);
    for (const ImDrawCmd& c : f.list.CmdBuffer) {
        if (c.UserCallback != nullptr) continue;
        EXPECT_EQ(c.VtxOffset, 0u);
        EXPECT_EQ(c.ClipRect.x, 0.0f); // the drawn parts keep their command's clip rectangle
    }

    // At two pixels a point, half points are whole pixels.
    Fills twice;
    twice.data.FramebufferScale = ImVec2(2.0f, 2.0f);
    twice.rect({10.5f, 10}, {200, 100.5f}, 0xff000000u);
    twice.command(ImVec4(0, 0, 640, 480));
    fills_as_clears(twice.data, Fills::kAtlas, Fills::kWhite, &clear_nothing, 4096);
    EXPECT_EQ(steps_of(twice.list), (std::vector<std::string>{"clear 21,20,400,201 000000"}));
}

// A fill whose edges lie between rows and columns of pixel centres sets the
// pixels whose centres it covers, wherever the fraction its corners lie at:
// it is cleared over those. One with an edge through the centres, or a hair
// from them, is drawn, as the rasteriser's tie rule or its rounding settles
// its edge pixels.
TEST(FramePicture, FillsWithEdgesBetweenPixelCentresAreClearedOverThePixelsTheyCover) {
    struct Case {
        ImVec2 a, c;
        const char* step; // what the command becomes
    } cases[] = {
        {{20, 20}, {600, 400}, "clear 20,20,600,400 ffffff"},              // whole pixels
        {{20.3f, 20.7f}, {600.6f, 400.2f}, "clear 20,21,601,400 ffffff"}, // fractions
        {{19.9f, 20.45f}, {600.55f, 399.1f}, "clear 20,20,601,399 ffffff"},
        {{20.5f, 20}, {600, 400}, "draw 0+6"},    // an edge through the centres
        {{20, 20}, {600.505f, 400}, "draw 0+6"},  // a hair from them
    };
    for (const Case& c : cases) {
        Fills f;
        f.rect(c.a, c.c, 0xffffffffu);
        f.command(ImVec4(0, 0, 640, 480));
        fills_as_clears(f.data, Fills::kAtlas, Fills::kWhite, &clear_nothing, 4096);
        EXPECT_EQ(steps_of(f.list), std::vector<std::string>{c.step})
            << c.a.x << "," << c.a.y << " to " << c.c.x << "," << c.c.y;
    }
}

void lines_nothing(const ImDrawList*, const ImDrawCmd*) {}

// What the commands do in order, the runs handed to `lines_nothing` as
// "lines FROM+COUNT".
std::vector<std::string> runs_of(const ImDrawList& list) {
    std::vector<std::string> out;
    for (const ImDrawCmd& c : list.CmdBuffer) {
        char line[80];
        std::snprintf(line, sizeof line, "%s %u+%u", c.UserCallback == &lines_nothing ? "lines" : "draw",
                      c.IdxOffset, c.ElemCount);
        out.emplace_back(line);
    }
    return out;
}

// Runs of four or more one-pixel rectangles in a row (a row or a column of
// pixels each, of any colour but a clear one, in the atlas's white texel)
// become one command each that names their indices, in their place; shorter
// runs and every other rectangle are drawn as they were.
TEST(FramePicture, RunsOfOnePixelRectanglesAreHandedOverAsLines) {
    Fills f;
    f.rect({0, 0}, {640, 480}, 0xff302010u);          // 0: the backdrop
    for (int k = 0; k < 5; ++k)                        // 6: five columns, 82.5 to 974.5 as
        f.rect({100.0f + 9 * k, 82.5f}, {101.0f + 9 * k, 474.5f}, 0xff3a3029u); // the grid's
    f.rect({10, 40}, {630, 41}, 0x80ffffffu);          // 36: a see-through row, in the run
    f.rect({10, 50}, {630, 52}, 0xffffffffu);          // 42: two rows: ends the run
    for (int k = 0; k < 3; ++k)                        // 48: a run of three
        f.rect({10, 60.0f + 5 * k}, {630, 61.0f + 5 * k}, 0xffffffffu);
    f.rect({10, 90}, {630, 91}, 0x00ffffffu);          // 66: clear
    for (int k = 0; k < 4; ++k)                        // 72: four, the last a single pixel
        f.rect({10.0f + k, 100}, {11.0f + k, k == 3 ? 101.0f : 200.0f}, 0xff00ff00u);
    f.rect({300.3f, 10}, {301.6f, 300}, 0xff00ff00u);  // 96: between centres, two columns
    f.command(ImVec4(0, 0, 640, 480));
    for (int k = 0; k < 4; ++k)                        // 102: a picture's texels
        f.rect({10.0f + 3 * k, 300}, {11.0f + 3 * k, 400}, 0xff00ff00u, ImVec2(0.5f, 0.5f));
    f.command(ImVec4(0, 0, 640, 480));

    const std::vector<std::string> before = runs_of(f.list);
    pixel_rects_as_lines(f.data, Fills::kAtlas, Fills::kWhite, EdgeTies{}, &lines_nothing, nullptr, 0);
    EXPECT_EQ(runs_of(f.list), before) << "no run is handed over from 0";

    const std::uint64_t handed = rects_drawn_as_lines();
    pixel_rects_as_lines(f.data, Fills::kAtlas, Fills::kWhite, EdgeTies{}, &lines_nothing, nullptr, 4);
    EXPECT_EQ(runs_of(f.list), (std::vector<std::string>{
                                   "draw 0+6",
                                   "lines 6+36",
                                   "draw 42+30",
                                   "lines 72+24",
                                   "draw 96+6",
                                   "draw 102+24",
                               }));
    EXPECT_EQ(rects_drawn_as_lines(), handed + 10);
}

// Each rectangle of a run is a line through the centres of the pixels it
// sets, in GL's rows from the bottom, starting a quarter pixel past the near
// edge of its first pixel and ending as far past the near edge of the pixel
// after its last: by the diamond-exit rule exactly its pixels. An edge
// through pixel centres takes or leaves that pixel as the GL's tie rule does.
TEST(FramePicture, AOnePixelRectangleIsTheLineThatSetsItsPixels) {
    struct Case {
        const char* what;
        ImVec2 a, c;
        EdgeTies ties;
        std::array<float, 4> ends;
    } cases[] = {
        {"a column of whole pixels", {100, 20}, {101, 120}, {}, {100.5f, 360.25f, 100.5f, 460.25f}},
        {"a row of whole pixels", {10, 30}, {50, 31}, {}, {10.25f, 449.5f, 50.25f, 449.5f}},
        {"a column at fractions", {100.2f, 19.6f}, {101.3f, 120.4f}, {}, {100.5f, 360.25f, 100.5f, 460.25f}},
        {"ends through centres, the rule taking the top and left",
         {100, 82.5f}, {101, 474.5f}, {true, true, false, false}, {100.5f, 6.25f, 100.5f, 398.25f}},
        {"ends through centres, the rule taking the bottom and right",
         {100, 82.5f}, {101, 474.5f}, {false, false, true, true}, {100.5f, 5.25f, 100.5f, 397.25f}},
        {"a row's ends through centres", {9.5f, 30}, {50.5f, 31}, {true, false, false, false},
         {9.25f, 449.5f, 50.25f, 449.5f}},
        {"a single pixel", {7, 8}, {8, 9}, {}, {7.5f, 471.25f, 7.5f, 472.25f}},
    };
    for (const Case& c : cases) {
        Fills f;
        for (int k = 0; k < 4; ++k) f.rect(c.a, c.c, 0x80402010u);
        f.command(ImVec4(0, 0, 640, 480));
        pixel_rects_as_lines(f.data, Fills::kAtlas, Fills::kWhite, c.ties, &lines_nothing, nullptr, 4);
        ASSERT_EQ(runs_of(f.list), std::vector<std::string>{"lines 0+24"}) << c.what;
        std::vector<PixelLine> lines;
        pixel_lines_of(f.data, f.list, f.list.CmdBuffer[0], c.ties, lines);
        ASSERT_EQ(lines.size(), 4u) << c.what;
        EXPECT_EQ(lines[0].ends, c.ends) << c.what;
        EXPECT_EQ(lines[0].col, 0x80402010u) << c.what;
    }
}

// Clears later in the frame take the pixels they set again out of the clears
// before them, across lists; whatever is left of a clear stays in its place.
TEST(FramePicture, PixelsALaterClearSetsAgainAreLeftOutOfTheClearsBefore) {
    struct Case {
        const char* what;
        std::vector<std::array<int, 4>> boxes; // each its own opaque clear, in order
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"covered whole by the next",
         {{10, 10, 100, 100}, {0, 0, 200, 200}},
         {"clear 0,0,200,200 ffffff"}},
        {"covered by two later ones side by side",
         {{0, 0, 200, 100}, {0, 0, 120, 100}, {120, 0, 200, 100}},
         {"clear 0,0,120,100 ffffff", "clear 120,0,200,100 ffffff"}},
        {"a later clear in the middle leaves four bands",
         {{0, 0, 300, 300}, {100, 100, 200, 200}},
         {"clear 0,0,300,100 ffffff", "clear 0,200,300,300 ffffff", "clear 0,100,100,200 ffffff",
          "clear 200,100,300,200 ffffff", "clear 100,100,200,200 ffffff"}},
        {"an earlier clear covers nothing that comes after it",
         {{0, 0, 300, 300}, {10, 10, 110, 110}},
         {"clear 0,0,300,10 ffffff", "clear 0,110,300,300 ffffff", "clear 0,10,10,110 ffffff",
          "clear 110,10,300,110 ffffff", "clear 10,10,110,110 ffffff"}},
        {"apart, both stay",
         {{0, 0, 100, 100}, {200, 0, 300, 100}},
         {"clear 0,0,100,100 ffffff", "clear 200,0,300,100 ffffff"}},
        {"cut into more slivers than it is worth, it stays whole",
         {{0, 0, 640, 480},
          {100, 100, 164, 164},
          {300, 100, 364, 164},
          {500, 100, 564, 164},
          {100, 300, 164, 364}},
         {"clear 0,0,640,480 ffffff", "clear 100,100,164,164 ffffff", "clear 300,100,364,164 ffffff",
          "clear 500,100,564,164 ffffff", "clear 100,300,164,364 ffffff"}},
    };
    for (const Case& c : cases) {
        Fills f;
        for (const auto& b : c.boxes) {
            f.rect(ImVec2(static_cast<float>(b[0]), static_cast<float>(b[1])),
                   ImVec2(static_cast<float>(b[2]), static_cast<float>(b[3])), 0xffffffffu);
            f.command(ImVec4(0, 0, 640, 480));
        }
        fills_as_clears(f.data, Fills::kAtlas, Fills::kWhite, &clear_nothing, 1);
        leave_out_covered_clears(f.data, &clear_nothing);
        EXPECT_EQ(steps_of(f.list), c.expected) << c.what;
    }

    // Over two lists: the window's backdrop in the first, a panel over all
    // of it in the second; what is drawn between them stays.
    Fills under;
    Fills over;
    ImDrawList* both[2] = {&under.list, &over.list};
    under.data.CmdLists = both;
    under.data.CmdListsCount = 2;
    under.rect({0, 0}, {640, 480}, 0xff101010u);
    under.rect({5, 5}, {50, 50}, 0xff202020u, ImVec2(0.5f, 0.5f)); // a picture's texels
    under.command(ImVec4(0, 0, 640, 480));
    over.rect({0, 0}, {640, 240}, 0xff303030u);
    over.rect({0, 240}, {640, 480}, 0xff404040u);
    over.command(ImVec4(0, 0, 640, 480));
    fills_as_clears(under.data, Fills::kAtlas, Fills::kWhite, &clear_nothing, 4096);
    leave_out_covered_clears(under.data, &clear_nothing);
    EXPECT_EQ(steps_of(under.list), (std::vector<std::string>{"draw 6+6"}));
    EXPECT_EQ(steps_of(over.list), (std::vector<std::string>{"clear 0,0,640,240 303030",
                                                             "clear 0,240,640,480 404040"}));
}

// Whatever the clears and drawing between them, the pixels come out the same
// with the covered parts left out: each frame is painted on a small grid,
// a clear setting its colour, a drawn command marking its clip rectangle.
TEST(FramePicture, LeavingOutCoveredClearsKeepsEveryPixel) {
    constexpr int kW = 64;
    constexpr int kH = 48;
    std::uint32_t seed = 12345u;
    const auto next = [&seed](int below) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
    };
    // `start`: the colour the frame's first clear sets.
    const auto paint = [&](const ImDrawList& list, std::uint32_t start = 0u) {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(kW * kH), start);
        for (const ImDrawCmd& c : list.CmdBuffer) {
            const bool cleared = c.UserCallback == &clear_nothing;
            const SolidFill fill = fill_of(c);
            const PixelBox b = cleared ? fill.box
                                       : PixelBox{static_cast<int>(c.ClipRect.x),
                                                  static_cast<int>(c.ClipRect.y),
                                                  static_cast<int>(c.ClipRect.z),
                                                  static_cast<int>(c.ClipRect.w)};
            for (int y = std::max(b.y0, 0); y < std::min(b.y1, kH); ++y)
                for (int x = std::max(b.x0, 0); x < std::min(b.x1, kW); ++x) {
                    std::uint32_t& p = px[static_cast<std::size_t>(y * kW + x)];
                    // A drawn command blends over what is there.
                    p = cleared ? (std::uint32_t{fill.rgb[0]} << 16 | std::uint32_t{fill.rgb[1]} << 8 |
                                   fill.rgb[2])
                                : p * 31u + c.IdxOffset + 1u;
                }
        }
        return px;
    };
    const auto cleared_area = [](const ImDrawList& list) {
        long area = 0;
        for (const ImDrawCmd& c : list.CmdBuffer) {
            if (c.UserCallback != &clear_nothing) continue;
            const PixelBox b = fill_of(c).box;
            area += static_cast<long>(b.x1 - b.x0) * (b.y1 - b.y0);
        }
        return area;
    };
    int smaller = 0;
    int coloured = 0;
    for (int frame = 0; frame < 300; ++frame) {
        Fills f;
        f.data.DisplaySize = ImVec2(kW, kH);
        // Half the frames start with a backdrop over all of it, as the
        // window's does, so that their clears set every pixel.
        if (frame % 2 == 0) {
            f.rect(ImVec2(0, 0), ImVec2(kW, kH), 0xff0000ffu);
            f.command(ImVec4(0, 0, kW, kH));
        }
        const int commands = 2 + next(12);
        for (int k = 0; k < commands; ++k) {
            const int x0 = next(kW);
            const int y0 = next(kH);
            const int x1 = std::min(x0 + 1 + next(kW), kW);
            const int y1 = std::min(y0 + 1 + next(kH), kH);
            const bool clear = next(3) != 0;
            f.rect(ImVec2(static_cast<float>(x0), static_cast<float>(y0)),
                   ImVec2(static_cast<float>(x1), static_cast<float>(y1)),
                   0xff000000u | static_cast<ImU32>(k + 1),
                   clear ? ImVec2(Fills::kWhite[0], Fills::kWhite[1]) : ImVec2(0.5f, 0.5f));
            f.command(clear ? ImVec4(0, 0, kW, kH)
                            : ImVec4(static_cast<float>(x0), static_cast<float>(y0),
                                     static_cast<float>(x1), static_cast<float>(y1)));
        }
        fills_as_clears(f.data, Fills::kAtlas, Fills::kWhite, &clear_nothing, 1);
        const std::vector<std::uint32_t> before = paint(f.list);
        const long area = cleared_area(f.list);
        leave_out_covered_clears(f.data, &clear_nothing);
        ASSERT_EQ(paint(f.list), before) << "frame " << frame;
        ASSERT_LE(cleared_area(f.list), area) << "frame " << frame;
        smaller += cleared_area(f.list) < area;
        // The clears the first clear's colour stands in for, left out.
        const std::array<std::uint8_t, 3> first =
            take_first_clear(f.data, &clear_nothing, PixelBox{0, 0, kW, kH});
        const std::uint32_t start = std::uint32_t{first[0]} << 16 |
                                    std::uint32_t{first[1]} << 8 | first[2];
        ASSERT_EQ(paint(f.list, start), before) << "frame " << frame << " from " << start;
        coloured += start != 0u;
    }
    EXPECT_GT(smaller, 100) << "frames whose clears set fewer pixels";
    EXPECT_GT(coloured, 50) << "frames whose first clear took a clear's colour";
}

// The frame's first clear sets the colour of the clears that nothing of the
// frame lies under, those of one colour setting the most pixels, and those
// clears are left out; only where the clears set every pixel of the frame.
TEST(FramePicture, TheFirstClearTakesTheColourOfTheClearsNothingLiesUnder) {
    struct Step {
        std::array<int, 4> box;
        ImU32 colour; // 0: a picture's texels drawn there, not a clear
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        PixelBox frame;
        std::string first;
        std::vector<std::string> left;
    };
    const PixelBox whole{0, 0, 640, 480};
    const std::vector<Case> cases = {
        {"the window's backdrop under a panel and the canvas: the canvas's colour",
         {{{0, 0, 640, 480}, 0xff101010u},
          {{0, 0, 200, 480}, 0xff202020u},
          {{200, 0, 640, 480}, 0xff303030u}},
         whole,
         "303030",
         {"clear 0,0,200,480 202020"}},
        {"something drawn under the canvas before it: the panel's colour",
         {{{0, 0, 200, 480}, 0xff202020u},
          {{300, 100, 310, 110}, 0},
          {{200, 0, 640, 480}, 0xff303030u}},
         whole,
         "202020",
         {"draw 6+6", "clear 200,0,640,480 303030"}},
        {"drawn over earlier: what comes after the drawing may still go",
         {{{10, 10, 20, 20}, 0},
          {{0, 0, 400, 480}, 0xff202020u},
          {{400, 0, 640, 480}, 0xff303030u}},
         whole,
         "303030",
         {"draw 0+6", "clear 0,0,400,480 202020"}},
        {"clears of one colour count together",
         {{{0, 0, 300, 480}, 0xff404040u},
          {{300, 0, 500, 480}, 0xff505050u},
          {{500, 0, 640, 480}, 0xff404040u}},
         whole,
         "404040",
         {"clear 300,0,500,480 505050"}},
        {"pixels no clear sets: black, every clear kept",
         {{{0, 0, 200, 480}, 0xff202020u}, {{200, 0, 600, 480}, 0xff303030u}},
         whole,
         "000000",
         {"clear 0,0,200,480 202020", "clear 200,0,600,480 303030"}},
        {"a frame drawn in part needs its own pixels set",
         {{{0, 0, 200, 480}, 0xff202020u}, {{200, 0, 600, 480}, 0xff303030u}},
         PixelBox{200, 100, 600, 300},
         "303030",
         {"clear 0,0,200,480 202020"}},
    };
    for (const Case& c : cases) {
        Fills f;
        for (const Step& step : c.steps) {
            const auto& b = step.box;
            f.rect(ImVec2(static_cast<float>(b[0]), static_cast<float>(b[1])),
                   ImVec2(static_cast<float>(b[2]), static_cast<float>(b[3])),
                   step.colour != 0 ? step.colour : 0xffffffffu,
                   step.colour != 0 ? ImVec2(Fills::kWhite[0], Fills::kWhite[1])
                                    : ImVec2(0.5f, 0.5f));
            f.command(ImVec4(0, 0, 640, 480));
        }
        fills_as_clears(f.data, Fills::kAtlas, Fills::kWhite, &clear_nothing, 1);
        leave_out_covered_clears(f.data, &clear_nothing);
        const std::array<std::uint8_t, 3> first = take_first_clear(f.data, &clear_nothing, c.frame);
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "%02x%02x%02x", first[0], first[1], first[2]);
        EXPECT_EQ(rgb, c.first) << c.what;
        EXPECT_EQ(steps_of(f.list), c.left) << c.what;
    }

    // At two pixels a point: the picture drawn at (150, 50) points lies
    // under the canvas's pixels from 200 on.
    Fills twice;
    twice.data.DisplaySize = ImVec2(320, 240);
    twice.data.FramebufferScale = ImVec2(2.0f, 2.0f);
    twice.rect({0, 0}, {100, 240}, 0xff202020u);
    twice.command(ImVec4(0, 0, 320, 240));
    twice.rect({150, 50}, {155, 55}, 0xffffffffu, ImVec2(0.5f, 0.5f));
    twice.command(ImVec4(0, 0, 320, 240));
    twice.rect({100, 0}, {320, 240}, 0xff303030u);
    twice.command(ImVec4(0, 0, 320, 240));
    fills_as_clears(twice.data, Fills::kAtlas, Fills::kWhite, &clear_nothing, 1);
    EXPECT_EQ(take_first_clear(twice.data, &clear_nothing, PixelBox{0, 0, 640, 480}),
              (std::array<std::uint8_t, 3>{0x20, 0x20, 0x20}));
    EXPECT_EQ(steps_of(twice.list),
              (std::vector<std::string>{"draw 6+6", "clear 200,0,640,480 303030"}));

    // A command of more triangles than are read counts as its whole
    // scissor: drawn in a corner, it still lies under the canvas after it.
    Fills big;
    big.rect({0, 0}, {200, 480}, 0xff202020u);
    big.command(ImVec4(0, 0, 640, 480));
    for (int k = 0; k < 11000; ++k) big.rect({0, 0}, {1, 1}, 0xffffffffu, ImVec2(0.5f, 0.5f));
    big.command(ImVec4(0, 0, 640, 480));
    big.rect({200, 0}, {640, 480}, 0xff303030u);
    big.command(ImVec4(0, 0, 640, 480));
    fills_as_clears(big.data, Fills::kAtlas, Fills::kWhite, &clear_nothing, 1);
    const std::array<std::uint8_t, 3> first =
        take_first_clear(big.data, &clear_nothing, PixelBox{0, 0, 640, 480});
    EXPECT_EQ(first, (std::array<std::uint8_t, 3>{0x20, 0x20, 0x20}));
    EXPECT_EQ(steps_of(big.list),
              (std::vector<std::string>{"draw 6+66000", "clear 200,0,640,480 303030"}));
}

} // namespace
} // namespace zendral_ui::gpu
