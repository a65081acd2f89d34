// Thin-line meshes drawn into pixels on the processor: which pixels a line
// or speck lights, which lies on top, where the picture stays clear, and
// which meshes and views it refuses; and, in a real (virtual) window, a
// stand-in's first frame drawn so beside the settled frame GL draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "../window_rig.hpp"
#include "canvas_pixels.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/gpu/gpu_canvas.hpp"
#include "zendral_ui/gpu/gpu_line_picture.hpp"
#include "zendral_ui/gpu/gpu_mesh.hpp"

namespace zendral_ui::gpu {
namespace {

using Rgba = std::array<std::uint8_t, 4>;
using Pixel = std::pair<int, int>; // window x, y (y up)

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr int kSide = 16;

void put_f32(std::vector<std::uint8_t>& out, float v) {
    std::uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

void add_line(MeshData& m, float ax, float ay, float bx, float by, Rgba c, Rgba c2) {
    put_f32(m.lines, ax);
    put_f32(m.lines, ay);
    m.lines.insert(m.lines.end(), c.begin(), c.end());
    put_f32(m.lines, bx);
    put_f32(m.lines, by);
    m.lines.insert(m.lines.end(), c2.begin(), c2.end());
}

void add_line(MeshData& m, float ax, float ay, float bx, float by, Rgba c = kRed) {
    add_line(m, ax, ay, bx, by, c, c);
}

void add_quad(MeshData& m, float ax, float ay, float bx, float by, Rgba c, float width) {
    for (const float v : {ax, ay, bx, by}) put_f32(m.quads, v);
    m.quads.insert(m.quads.end(), c.begin(), c.end());
    put_f32(m.quads, width);
    put_f32(m.quads, 0.0f);
}

// A view on a target kSide pixels square in which a mesh point (x, y) lies
// at window pixel coordinates (x, y) times `scale`, pixels per point `ppp`
// times as many.
std::array<float, 20> view(float scale = 1.0f, float ppp = 1.0f, bool linear = false) {
    CanvasCallback cb;
    cb.scale = scale;
    // The canvas centre at the target's bottom-left corner, in points.
    cb.center = {0.0f, kSide / ppp};
    return view_uniform(cb, kSide, kSide, ppp, linear);
}

constexpr PixelRect kWhole{0, 0, kSide, kSide};

// The lit pixels of a picture of `rect` by their window coordinates.
std::map<Pixel, Rgba> lit(const LinePixels& pixels, PixelRect rect) {
    std::map<Pixel, Rgba> out;
    EXPECT_EQ(pixels.size(), static_cast<std::size_t>(rect.width * rect.height * 4));
    for (int j = 0; j < rect.height; ++j) {
        for (int i = 0; i < rect.width; ++i) {
            const std::size_t at = 4 * (static_cast<std::size_t>(j) * rect.width + i);
            const Rgba c{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
            if (c != Rgba{0, 0, 0, 0}) out[{rect.x + i, rect.y + j}] = c;
        }
    }
    return out;
}

std::map<Pixel, Rgba> red_at(std::initializer_list<Pixel> ps) {
    std::map<Pixel, Rgba> out;
    for (const Pixel& p : ps) out[p] = kRed;
    return out;
}

TEST(GpuLinePicture, ALineLightsOnePixelPerColumnOrRowItCrosses) {
    struct Case {
        const char* what;
        std::array<float, 4> line;
        std::map<Pixel, Rgba> want;
    };
    const Case cases[] = {
        {"across: the centres from its start up to its end",
         {0.2f, 2.5f, 5.2f, 2.5f},
         red_at({{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}})},
        {"the same line drawn the other way",
         {5.2f, 2.5f, 0.2f, 2.5f},
         red_at({{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}})},
        {"up", {3.5f, 0.1f, 3.5f, 4.1f}, red_at({{3, 0}, {3, 1}, {3, 2}, {3, 3}})},
        {"diagonal", {0.0f, 0.0f, 4.0f, 4.0f}, red_at({{0, 0}, {1, 1}, {2, 2}, {3, 3}})},
        {"steep: one pixel per row",
         {1.0f, 0.0f, 2.0f, 4.0f},
         red_at({{1, 0}, {1, 1}, {1, 2}, {1, 3}})},
        {"no length: nothing", {3.0f, 3.0f, 3.0f, 3.0f}, {}},
        {"shorter than a pixel between centres: nothing", {2.6f, 1.0f, 3.4f, 1.2f}, {}},
        {"beyond the target on both sides: only what lies on it",
         {-1e6f, 1.5f, 1e6f, 1.5f},
         [] {
             std::map<Pixel, Rgba> row;
             for (int i = 0; i < kSide; ++i) row[{i, 1}] = kRed;
             return row;
         }()},
        {"wholly off the target", {-50.0f, -50.0f, -10.0f, -40.0f}, {}},
    };
    for (const Case& c : cases) {
        MeshData m;
        add_line(m, c.line[0], c.line[1], c.line[2], c.line[3]);
        const auto picture = line_picture(m, view(), kWhole);
        ASSERT_TRUE(picture) << c.what;
        EXPECT_EQ(lit(*picture, kWhole), c.want) << c.what;
    }
}

TEST(GpuLinePicture, TheViewMapsTheMeshAsTheLinePipelineDoes) {
    MeshData m;
    add_line(m, 1.0f, 1.25f, 3.0f, 1.25f);
    // Two pixels per point and two points per unit: the line runs from 4 to
    // 12 along row 5.
    const auto picture = line_picture(m, view(2.0f, 2.0f), kWhole);
    ASSERT_TRUE(picture);
    std::map<Pixel, Rgba> want;
    for (int i = 4; i < 12; ++i) want[{i, 5}] = kRed;
    EXPECT_EQ(lit(*picture, kWhole), want);

    // A view moved by the mesh origin's offset moves the line with it.
    CanvasCallback cb;
    cb.center = {0.0f, kSide};
    cb.offset = {2.0f, -1.0f};
    const auto moved = line_picture(m, view_uniform(cb, kSide, kSide, 1.0f, false), kWhole);
    ASSERT_TRUE(moved);
    EXPECT_EQ(lit(*moved, kWhole), red_at({{3, 0}, {4, 0}}));
}

TEST(GpuLinePicture, OnlyTheRectangleIsDrawnAndItsRowsRunUp) {
    MeshData m;
    add_line(m, 0.0f, 3.5f, 16.0f, 3.5f);
    add_line(m, 6.5f, 0.0f, 6.5f, 16.0f, kBlue);
    const PixelRect area{5, 2, 4, 3};
    const auto picture = line_picture(m, view(), area);
    ASSERT_TRUE(picture);
    std::map<Pixel, Rgba> want;
    for (int i = 5; i < 9; ++i) want[{i, 3}] = kRed;
    for (int j = 2; j < 5; ++j) want[{6, j}] = kBlue;
    EXPECT_EQ(lit(*picture, area), want);
    // The first row of bytes is the rectangle's bottom row.
    EXPECT_EQ(Rgba({(*picture)[4], (*picture)[5], (*picture)[6], (*picture)[7]}), kBlue);
}

// However the work is shared out, a pixel shows the line drawn last there,
// and every quad lies over every line, as the pipelines draw them.
TEST(GpuLinePicture, TheLastLineDrawnLiesOnTopAndQuadsOverAllLines) {
    for (const bool red_first : {true, false}) {
        MeshData m;
        // Many lines first, so that the two that cross fall to different
        // pieces of the work.
        for (int i = 0; i < 20'000; ++i) add_line(m, 0.0f, 15.5f, 16.0f, 15.5f);
        add_line(m, 0.0f, 7.5f, 16.0f, 7.5f, red_first ? kRed : kBlue);
        for (int i = 0; i < 20'000; ++i) add_line(m, 0.0f, 14.5f, 16.0f, 14.5f);
        add_line(m, 7.5f, 0.0f, 7.5f, 12.0f, red_first ? kBlue : kRed);
        const auto picture = line_picture(m, view(), kWhole);
        ASSERT_TRUE(picture);
        const auto px = lit(*picture, kWhole);
        EXPECT_EQ(px.at({7, 7}), red_first ? kBlue : kRed);
        EXPECT_EQ(px.at({3, 7}), red_first ? kRed : kBlue);
    }
    MeshData m;
    add_quad(m, 2.5f, 2.5f, 2.5f, 2.5f, kBlue, 1.0f);
    add_line(m, 0.0f, 2.5f, 6.0f, 2.5f); // after the speck in the mesh, still under it
    add_quad(m, 10.0f, 10.0f, 10.0f, 10.0f, kBlue, 2.0f);
    const auto picture = line_picture(m, view(), kWhole);
    ASSERT_TRUE(picture);
    const auto px = lit(*picture, kWhole);
    EXPECT_EQ(px.at({2, 2}), kBlue);
    EXPECT_EQ(px.at({1, 2}), kRed);
    EXPECT_EQ(px.at({3, 2}), kRed);
    // A square two points wide: the four pixels whose centres lie in it.
    for (const Pixel& p : {Pixel{9, 9}, Pixel{10, 9}, Pixel{9, 10}, Pixel{10, 10}}) {
        EXPECT_EQ(px.at(p), kBlue) << p.first << "," << p.second;
    }
    EXPECT_EQ(px.size(), 6u + 4u);
}

TEST(GpuLinePicture, RefusesWhatItCannotDrawAsThePipelinesDo) {
    const auto with = [](auto change) {
        MeshData m;
        add_line(m, 0.0f, 1.5f, 8.0f, 1.5f);
        change(m);
        return m;
    };
    struct Case {
        const char* what;
        MeshData mesh;
        std::array<float, 20> u;
        PixelRect rect;
    };
    const Case cases[] = {
        {"fills", with([](MeshData& m) { m.fills = m.lines; }), view(), kWhole},
        {"cuts", with([](MeshData& m) {
             m.cuts.push_back(Cut{0, 2, 0});
         }),
         view(), kWhole},
        {"a line not opaque", with([](MeshData& m) {
             add_line(m, 0, 0, 1, 1, Rgba{100, 0, 0, 128});
         }),
         view(), kWhole},
        {"a line of two colours", with([](MeshData& m) { add_line(m, 0, 0, 1, 1, kRed, kBlue); }),
         view(), kWhole},
        {"a quad along a segment", with([](MeshData& m) { add_quad(m, 0, 0, 4, 0, kRed, 1.0f); }),
         view(), kWhole},
        {"a quad not opaque", with([](MeshData& m) {
             add_quad(m, 1, 1, 1, 1, Rgba{0, 0, 100, 100}, 1.0f);
         }),
         view(), kWhole},
        {"linear colour", with([](MeshData&) {}), view(1.0f, 1.0f, true), kWhole},
        {"dashes", with([](MeshData&) {}),
         [] {
             auto u = view();
             u[9] = 10.0f;
             return u;
         }(),
         kWhole},
        {"an empty rectangle", with([](MeshData&) {}), view(), PixelRect{0, 0, 0, 4}},
        {"a rectangle too large", with([](MeshData&) {}), view(), PixelRect{0, 0, 20'000, 4}},
    };
    for (const Case& c : cases) EXPECT_FALSE(line_picture(c.mesh, c.u, c.rect)) << c.what;
}

TEST(GpuLinePicture, PointsThatAreNotNumbersOrFarAwayDrawNothingAndBreakNothing) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    MeshData m;
    add_line(m, nan, 1.0f, 4.0f, 1.0f);
    add_line(m, 0.0f, 2.0f, inf, 2.0f);
    add_line(m, 3e38f, 3e38f, -3e38f, -3e38f);
    add_quad(m, nan, nan, nan, nan, kBlue, 1.0f);
    add_quad(m, 1.5f, 1.5f, 1.5f, 1.5f, kBlue, nan);
    add_quad(m, 1e30f, 1.0f, 1e30f, 1.0f, kBlue, 1e30f);
    add_line(m, 0.0f, 5.5f, 2.0f, 5.5f); // still drawn
    const auto picture = line_picture(m, view(), kWhole);
    ASSERT_TRUE(picture);
    const auto px = lit(*picture, kWhole);
    // Only lines light pixels (the far diagonal may light some of its own),
    // and the last line is drawn.
    EXPECT_EQ(px.count({0, 5}), 1u);
    EXPECT_EQ(px.count({1, 5}), 1u);
    for (const auto& [p, c] : px) EXPECT_EQ(c, kRed) << p.first << "," << p.second;
}

// A picture taller than a band of rows, each band drawn on its own core:
// what it shows is what drawing every line, then every quad, one after the
// other onto the whole picture shows, by the rule the tests above check (a
// pixel per column or row crossed, the last drawn on top). Mesh points lie
// on a grid of 1/64 and the target's height is a power of two, so that the
// view maps them to window pixels without rounding.
struct Drawn {
    bool quad = false;
    std::array<double, 4> at{}; // a line's ends, or a quad's centre and width
    Rgba color{};
};

std::map<Pixel, Rgba> drawn_one_by_one(const std::vector<Drawn>& elements, PixelRect r) {
    std::map<Pixel, Rgba> out;
    const auto put = [&](int x, int y, Rgba c) {
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) out[{x, y}] = c;
    };
    for (const bool quads : {false, true}) {
        for (const Drawn& e : elements) {
            if (e.quad != quads) continue;
            if (e.quad) {
                const double h = e.at[2] / 2.0;
                for (double y = std::ceil(e.at[1] - h - 0.5); y < std::ceil(e.at[1] + h - 0.5); ++y)
                    for (double x = std::ceil(e.at[0] - h - 0.5); x < std::ceil(e.at[0] + h - 0.5);
                         ++x)
                        put(static_cast<int>(x), static_cast<int>(y), e.color);
                continue;
            }
            double ax = e.at[0], ay = e.at[1], bx = e.at[2], by = e.at[3];
            const bool along_x = std::abs(bx - ax) >= std::abs(by - ay);
            if (!along_x) {
                std::swap(ax, ay);
                std::swap(bx, by);
            }
            if (ax == bx) continue;
            if (ax > bx) {
                std::swap(ax, bx);
                std::swap(ay, by);
            }
            const double slope = (by - ay) / (bx - ax);
            // Only the columns (rows) of the target: far ends walk no further.
            const double first = along_x ? r.x : r.y;
            const double last = along_x ? r.x + r.width : r.y + r.height;
            for (double i = std::max(std::ceil(ax - 0.5), first);
                 i < std::min(std::ceil(bx - 0.5), last); ++i) {
                const double m = std::floor(ay + (i + 0.5 - ax) * slope);
                if (std::abs(m) > 1e6) continue;
                const int a = static_cast<int>(i);
                const int b = static_cast<int>(m);
                if (along_x) {
                    put(a, b, e.color);
                } else {
                    put(b, a, e.color);
                }
            }
        }
    }
    return out;
}

TEST(GpuLinePicture, APictureOfManyBandsShowsWhatDrawingEachElementInTurnShows) {
    constexpr int kW = 200;
    constexpr int kH = 128;
    CanvasCallback cb;
    cb.center = {0.0f, static_cast<float>(kH)};
    const std::array<float, 20> u = view_uniform(cb, kW, kH, 1.0f, false);
    const PixelRect area{7, 5, 180, 118};
    const Rgba colors[] = {kRed, kBlue, {0, 200, 0, 255}, {250, 250, 0, 255}, {0, 90, 90, 255}};
    std::mt19937 rng(11);
    const auto grid = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo * 64, hi * 64)(rng) / 64.0;
    };
    const auto color = [&] { return colors[std::uniform_int_distribution<int>(0, 4)(rng)]; };
    const auto line = [&](double ax, double ay, double bx, double by) {
        return Drawn{false, {ax, ay, bx, by}, color()};
    };
    // Far ends, multiples of 128 around 2^25, which the view keeps exact.
    const double far = 33'554'432.0;
    struct Case {
        const char* what;
        std::vector<Drawn> elements;
    };
    std::vector<Case> cases;
    {
        Case c{"short lines and specks in every band, over the rectangle's edges", {}};
        for (int i = 0; i < 3000; ++i) {
            const double x = grid(-10, kW + 10);
            const double y = grid(-10, kH + 10);
            c.elements.push_back(line(x, y, x + grid(-20, 20), y + grid(-20, 20)));
        }
        for (int i = 0; i < 300; ++i)
            c.elements.push_back(
                Drawn{true, {grid(-5, kW + 5), grid(-5, kH + 5), grid(1, 3), 0}, color()});
        cases.push_back(std::move(c));
    }
    {
        Case c{"long lines across every band, steep and flat", {}};
        for (int i = 0; i < 400; ++i) {
            c.elements.push_back(i % 4 != 0 ? line(grid(0, kW), -20.0, grid(0, kW), kH + 20.0)
                                            : line(-20.0, grid(0, kH), kW + 20.0, grid(0, kH)));
        }
        cases.push_back(std::move(c));
    }
    {
        Case c{"lines with far ends among short ones", {}};
        for (int i = 0; i < 600; ++i) {
            const double x = grid(0, kW);
            const double y = grid(0, kH);
            c.elements.push_back(i % 6 == 0   ? line(-far, y - 0.5, far, y + 0.25)
                                 : i % 6 == 1 ? line(x - 0.5, -far, x + 1.0, far)
                                              : line(x, y, x + grid(-8, 8), y + grid(-8, 8)));
        }
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        MeshData m;
        for (const Drawn& e : c.elements) {
            if (e.quad) {
                const auto cx = static_cast<float>(e.at[0]);
                const auto cy = static_cast<float>(e.at[1]);
                add_quad(m, cx, cy, cx, cy, e.color, static_cast<float>(e.at[2]));
            } else {
                add_line(m, static_cast<float>(e.at[0]), static_cast<float>(e.at[1]),
                         static_cast<float>(e.at[2]), static_cast<float>(e.at[3]), e.color);
            }
        }
        const auto picture = line_picture(m, u, area);
        ASSERT_TRUE(picture) << c.what;
        const std::map<Pixel, Rgba> want = drawn_one_by_one(c.elements, area);
        const std::map<Pixel, Rgba> got = lit(*picture, area);
        EXPECT_GT(want.size(), 1000u) << c.what;
        EXPECT_EQ(got.size(), want.size()) << c.what;
        std::size_t differ = 0;
        for (const auto& [p, rgba] : want) {
            const auto it = got.find(p);
            if (it == got.end() || it->second != rgba) {
                if (++differ <= 5)
                    ADD_FAILURE() << c.what << ": pixel " << p.first << "," << p.second;
            }
        }
        EXPECT_EQ(differ, 0u) << c.what;
    }
}

// Lines across, up and aslant in four colours, some crossing.
zendral_model::Drawing crossing_lines() {
    zendral_engine::Session s = zendral_engine::Session::empty();
    s.new_drawing(false);
    const auto add = [&](double ax, double ay, double bx, double by, std::int64_t color) {
        (*s.doc_mut())->header.set("CECOLOR", zendral_model::HVal::Int{color});
        EXPECT_TRUE(s.add_entity(
            zendral_model::EntityKind{zendral_model::Line{{ax, ay, 0.0}, {bx, by, 0.0}}}));
    };
    for (int i = 0; i < 30; ++i) add(i * 7.0 + 0.3, 0.0, i * 7.0 + 0.3, 120.0, 1 + i % 4);
    for (int i = 0; i < 20; ++i) add(0.0, i * 6.0 + 0.2, 210.0, i * 6.0 + 0.2, 2 + i % 3);
    for (int i = 0; i < 12; ++i) add(i * 17.0, 0.0, i * 17.0 + 60.0, 120.0 - i * 3.0, 5);
    return *s.docs[s.current].drawing;
}

// A grid of lines over a larger area than the crossing lines take.
zendral_model::Drawing wide_grid() {
    zendral_engine::Session s = zendral_engine::Session::empty();
    s.new_drawing(false);
    (*s.doc_mut())->header.set("CECOLOR", zendral_model::HVal::Int{3});
    for (int i = 0; i <= 40; ++i) {
        EXPECT_TRUE(s.add_entity(zendral_model::EntityKind{
            zendral_model::Line{{i * 25.0, 0.0, 0.0}, {i * 25.0, 800.0, 0.0}}}));
        EXPECT_TRUE(s.add_entity(zendral_model::EntityKind{
            zendral_model::Line{{0.0, i * 20.0, 0.0}, {1000.0, i * 20.0, 0.0}}}));
    }
    return *s.docs[s.current].drawing;
}


// The application's shell for a window test: every frame focused, the first
// telling it the pointer is gone, and then `also`, before the frame.
ShellApp window_shell_app(CadApp& app, const int& frames, std::function<void()> also) {
    ShellApp s = shell_app(app);
    s.raw_input_hook = [&app, &frames, also = std::move(also)](RawInput& raw) {
        raw.focused = true;
        app.raw_input_hook(raw);
        if (frames == 0) raw.events.push_back(PointerGone{});
        also();
    };
    return s;
}

// The frame in which the drawing is opened: the window has laid itself out
// by then, as it has when a user opens a drawing.
constexpr int kOpenFrame = 10;

// What a run of the window shows of the crossing lines, opened as a drawing
// large enough for a stand-in (the bound lowered here): the frame after the
// stand-in came, which still shows it (its full list is only begun then),
// and a settled frame.
struct StandInRun {
    std::optional<Screenshot> stand_in;
    std::optional<Screenshot> settled;
    std::uint64_t quick_pictures = 0; // when the settled frame was asked for
    // Meshes uploaded from the stand-in's coming until the full list came
    // (whose mesh is uploaded when that frame is drawn).
    std::uint64_t stand_in_uploads = 0;
    // Kept pictures shown stretched over the same time.
    std::uint64_t stand_in_stretches = 0;
};

// With `redraw`, from the frame after the stand-in came no layer is kept as
// a picture, so that the stand-in must be drawn by GL from its mesh. With
// `before`, that drawing is opened first, and the crossing lines once it is
// shown settled.
StandInRun run_stand_in(CadApp& app, bool redraw,
                        std::optional<zendral_model::Drawing> before = std::nullopt) {
    app.canvas.stand_in_min = 1;
    StandInRun run;
    bool asked_stand_in = false;
    bool asked_settled = false;
    bool opened = false; // the crossing lines
    bool before_settled = false;
    int frames = 0;
    const ShellOptions opts = test::window_options();
    const auto r = shell::run(opts, [&](const CreationContext&) {
        test::pin_gl_driver();
        ShellApp s = window_shell_app(app, frames, [&] {
            if (frames == kOpenFrame && before) {
                app.session.open_drawing(*before, "before", std::nullopt);
                app.canvas.zoom_extents_pending = true;
            } else if (!opened && (before ? before_settled : frames == kOpenFrame)) {
                app.session.open_drawing(crossing_lines(), "lines", std::nullopt);
                app.canvas.zoom_extents_pending = true;
                opened = true;
            }
            // On any GL: the pictures drawn on the processor are what is
            // tested, and the drawing is small.
            if (const auto& res = app.canvas.gpu_resources) {
                res->processor_rasteriser = true;
                res->keep_from = redraw && asked_stand_in ? UINT64_MAX : 1;
            }
        });
        s.logic = [&](Frame& f) {
            for (InputEvent& e : f.input.events) {
                if (auto* shot = std::get_if<Screenshot>(&e)) {
                    (shot->id == 1 ? run.stand_in : run.settled) = std::move(*shot);
                }
            }
            app.logic(f);
        };
        s.ui = [&](Frame& f) {
            app.ui(f);
            f.request_repaint();
            ++frames;
            // Shown settled, and kept as a picture a few frames.
            if (before && frames > kOpenFrame + 5 && !app.canvas.stand_in &&
                !app.canvas.rebuild_job) {
                before_settled = true;
            }
            if (opened && !asked_stand_in && app.canvas.stand_in) {
                f.screenshots.push_back(1);
                asked_stand_in = true;
                run.stand_in_uploads = app.canvas.gpu_resources->uploads;
                run.stand_in_stretches = app.canvas.gpu_resources->pictures_stretched;
            }
            if (run.stand_in && !asked_settled && !app.canvas.stand_in && !app.canvas.rebuild_job) {
                run.quick_pictures = app.canvas.gpu_resources->pictures_quick;
                run.stand_in_uploads = app.canvas.gpu_resources->uploads - run.stand_in_uploads;
                run.stand_in_stretches =
                    app.canvas.gpu_resources->pictures_stretched - run.stand_in_stretches;
                f.screenshots.push_back(2);
                asked_settled = true;
            }
            if ((run.stand_in && run.settled) || frames > 3000) f.close = true;
        };
        return s;
    });
    EXPECT_TRUE(r) << r.error();
    return run;
}


// The stand-in's first frame comes from the picture its lines are drawn
// into on the processor, and its mesh waits on the processor while nothing
// needs it: that frame never counts as settled, and it shows the lines
// where the settled frame drawn by GL from the full list shows them (but
// for pixels where GL's rule for a line's first or last pixel picks the
// neighbour).
TEST(GpuLinePictureWindow, AStandInsFirstFrameShowsWhatTheSettledFrameShows) {
    if (!test::have_display()) GTEST_SKIP() << "no display";
    CadApp app = test::app_without_grid();
    const StandInRun run = run_stand_in(app, false);
    ASSERT_TRUE(run.stand_in);
    ASSERT_TRUE(run.settled);
    EXPECT_EQ(run.quick_pictures, 1u);
    EXPECT_EQ(run.stand_in_uploads, 0u) << "the stand-in's mesh stays on the processor";
    const ShownFrame* stand_in_frame = app.shown_frame(run.stand_in->frame);
    ASSERT_NE(stand_in_frame, nullptr);
    EXPECT_FALSE(stand_in_frame->settled());
    const ShownFrame* settled_frame = app.shown_frame(run.settled->frame);
    ASSERT_NE(settled_frame, nullptr);
    EXPECT_TRUE(settled_frame->settled());
    ASSERT_EQ(run.stand_in->width, run.settled->width);
    ASSERT_EQ(run.stand_in->height, run.settled->height);
    const auto [drawn, differ] = test::drawn_and_differing(app, *run.stand_in, *run.settled);
    EXPECT_GT(drawn, 10'000) << "the settled frame shows the lines";
    EXPECT_LE(differ, drawn / 100) << differ << " of " << drawn << " drawn pixels differ";
}

// A stand-in that must be drawn again before its full list arrives (here no
// picture is kept any more) is drawn by GL from its waiting mesh, which then
// goes to GL: what it shows is what the settled frame of the full list
// shows.
TEST(GpuLinePictureWindow, AStandInDrawnAgainBeforeItsFullListIsDrawnFromItsMesh) {
    if (!test::have_display()) GTEST_SKIP() << "no display";
    CadApp app = test::app_without_grid();
    const StandInRun run = run_stand_in(app, true);
    ASSERT_TRUE(run.stand_in);
    ASSERT_TRUE(run.settled);
    EXPECT_EQ(run.quick_pictures, 1u);
    EXPECT_EQ(run.stand_in_uploads, 1u) << "the stand-in's mesh goes to GL to be drawn";
    const ShownFrame* stand_in_frame = app.shown_frame(run.stand_in->frame);
    ASSERT_NE(stand_in_frame, nullptr);
    EXPECT_FALSE(stand_in_frame->settled());
    ASSERT_EQ(run.stand_in->width, run.settled->width);
    const auto [drawn, differ] = test::drawn_and_differing(app, *run.stand_in, *run.settled);
    EXPECT_GT(drawn, 10'000);
    // On a loaded machine the frame shot can still be the one that shows
    // the picture drawn on the processor (its mesh then goes to GL a frame
    // later, as the upload count says): the two differ only where GL's rule
    // for a line's first or last pixel picks the neighbour.
    EXPECT_LE(differ, drawn / 100) << differ << " of " << drawn << " drawn pixels differ";
}

// A drawing opened while another large one is shown is first shown from its
// own stand-in's picture, not from the other's picture stretched to its view.
TEST(GpuLinePictureWindow, ADrawingOpenedOverAnotherShowsItsOwnStandIn) {
    if (!test::have_display()) GTEST_SKIP() << "no display";
    CadApp app = test::app_without_grid();
    const StandInRun run = run_stand_in(app, false, wide_grid());
    ASSERT_TRUE(run.stand_in);
    ASSERT_TRUE(run.settled);
    EXPECT_EQ(run.stand_in_stretches, 0u);
    const auto [drawn, differ] = test::drawn_and_differing(app, *run.stand_in, *run.settled);
    EXPECT_GT(drawn, 10'000);
    EXPECT_LE(differ, drawn / 100) << differ << " of " << drawn << " drawn pixels differ";
}

// A drawing too small for a stand-in is on screen from its first frame as
// the picture drawn on the processor; that frame is not settled, GL draws
// the picture again in the frames after, and the settled frame is GL's,
// which shows the lines where the processor's did.
TEST(GpuLinePictureWindow, ADrawingsFirstPictureDrawnOnTheProcessorIsDrawnAgainByGlToSettle) {
    if (!test::have_display()) GTEST_SKIP() << "no display";
    CadApp app = test::app_without_grid();
    std::map<std::uint64_t, Screenshot> shots; // by the frame each shows
    std::optional<std::uint64_t> quick_frame;  // the frame that showed the processor's picture
    std::optional<std::uint64_t> settled_frame;
    std::uint64_t drawn_by_gl = 0;  // pictures GL drew whole, when the settled frame was shown
    bool quick_left = true;         // a picture drawn on the processor was still kept then
    std::uint64_t last_frame = 0;
    int frames = 0;
    const ShellOptions opts = test::window_options();
    const auto r = shell::run(opts, [&](const CreationContext&) {
        test::pin_gl_driver();
        ShellApp s = window_shell_app(app, frames, [&] {
            if (frames == kOpenFrame) {
                app.session.open_drawing(crossing_lines(), "lines", std::nullopt);
                app.canvas.zoom_extents_pending = true;
            }
            if (const auto& res = app.canvas.gpu_resources) {
                res->processor_rasteriser = true;
                res->keep_from = 1;
            }
        });
        s.logic = [&](Frame& f) {
            for (InputEvent& e : f.input.events) {
                if (auto* shot = std::get_if<Screenshot>(&e)) shots[shot->frame] = std::move(*shot);
            }
            app.logic(f);
        };
        s.ui = [&](Frame& f) {
            app.ui(f);
            f.request_repaint();
            ++frames;
            const auto& res = app.canvas.gpu_resources;
            if (frames > kOpenFrame && res) {
                // The frame before was painted after its `ui`.
                if (!quick_frame && res->pictures_quick > 0) quick_frame = last_frame;
                if (quick_frame && !settled_frame && last_frame > *quick_frame) {
                    const ShownFrame* shown = app.shown_frame(last_frame);
                    if (shown != nullptr && shown->settled()) {
                        settled_frame = last_frame;
                        drawn_by_gl = res->pictures_drawn;
                        quick_left = std::any_of(res->pictures.begin(), res->pictures.end(),
                                                 [](const auto& p) { return p.quick; });
                    }
                }
            }
            // A shot asked for in a frame shows the next one, from the
            // opening frame on.
            if (frames >= kOpenFrame && !settled_frame) f.screenshots.push_back(f.input.frame);
            last_frame = f.input.frame;
            if ((settled_frame && shots.count(*settled_frame) > 0) || frames > 3000) f.close = true;
        };
        return s;
    });
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE(quick_frame) << "no picture was drawn on the processor";
    EXPECT_EQ(app.canvas.gpu_resources->pictures_quick, 1u);
    const ShownFrame* quick = app.shown_frame(*quick_frame);
    ASSERT_NE(quick, nullptr);
    EXPECT_FALSE(quick->settled());
    ASSERT_TRUE(settled_frame) << "no frame settled after the processor's picture";
    EXPECT_GE(drawn_by_gl, 1u) << "GL drew the picture again";
    EXPECT_FALSE(quick_left) << "the processor's picture went once GL's was whole";
    ASSERT_EQ(shots.count(*quick_frame), 1u);
    ASSERT_EQ(shots.count(*settled_frame), 1u);
    const auto [drawn, differ] =
        test::drawn_and_differing(app, shots.at(*quick_frame), shots.at(*settled_frame));
    EXPECT_GT(drawn, 10'000) << "the settled frame shows the lines";
    EXPECT_LE(differ, drawn / 100) << differ << " of " << drawn << " drawn pixels differ";
}

} // namespace
} // namespace zendral_ui::gpu
