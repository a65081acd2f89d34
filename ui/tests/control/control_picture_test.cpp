// `ui.render` and the screenshot file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../control_rig.hpp"
#include "zendral_ui/platform/input.hpp"

namespace zendral_ui {
namespace {

using nlohmann::json;
using testing::Rig;
namespace fs = std::filesystem;

// Each character adds six bits to `acc`, and a byte leaves as soon as eight are waiting. For
// "TQ==", T is 19 and Q is 16, so acc = 19 * 64 + 16 = 1232 with 12 bits; 1232 >> 4 = 77, the
// letter M, and the four bits left over are padding.
std::string decode64(const std::string& text) {
    static const std::string abc =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        // `acc` is never cleared: old bits are shifted out at the top, and the mask below keeps
        // only the byte wanted.
        acc = (acc << 6) | static_cast<std::uint32_t>(abc.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

// Width and height from a PNG's header.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // PNG stores its numbers with the highest byte first. The cast to unsigned char keeps a byte
    // of 0x80 or more from being sign-extended over the other bytes.
    const auto be = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    // The header chunk's data starts at byte 16, after the 8-byte signature, a 4-byte length and a
    // 4-byte type. Width comes first, then height.
    return {be(16), be(20)};
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The process id in the folder name keeps test runs going on at the same time apart. The folder is
// made if needed, but the file itself is not.
fs::path scratch(const char* name) {
    const fs::path dir =
        fs::temp_directory_path() / ("zendral-control-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

TEST(ControlRender, SizesAndTheirLimits) {
    Rig rig;
    struct Case {
        json params;
        std::uint32_t w, h;
    };
    // Sizes are clamped and then cut to whole pixels: width 5 becomes 16, 100000 becomes 8192 and
    // 100.9 becomes 100. In the window rows the height is 800 * 10 / 20 = 400, whichever corner is
    // given first.
    const Case cases[] = {
        {json::object(), 1600, 1000},
        {{{"width", 5}, {"height", 40}}, 16, 40},
        {{{"width", 100000}, {"height", 20}}, 8192, 20},
        {{{"width", 100.9}, {"height", 50}, {"fit", false}}, 100, 50},
        // With a window and only a width, the height follows the window.
        {{{"window", {{0, 0}, {20, 10}}}, {"width", 800}}, 800, 400},
        {{{"window", {{20, 10}, {0, 0}}}, {"width", 800}}, 800, 400},
        // A window without width is ignored.
        {{{"window", {{0, 0}, {0, 10}}}, {"width", 64}, {"height", 32}}, 64, 32},
    };
    for (const Case& c : cases) {
        const json r = rig.result("ui.render", c.params);
        ASSERT_TRUE(r.contains("pngBase64")) << c.params << r;
        const std::string png = decode64(r["pngBase64"]);
        // `bytes` counts the PNG itself, not its longer base64 text.
        EXPECT_EQ(png.size(), r["bytes"].get<std::size_t>());
        EXPECT_EQ(png_size(png), (std::pair{c.w, c.h})) << c.params;
        EXPECT_EQ(r["width"], c.w);
        EXPECT_EQ(r["height"], c.h);
        EXPECT_FALSE(r.contains("path"));
    }
}

TEST(ControlRender, WindowReading) {
    using control::render_window;
    // The corners come in reverse order and are sorted, so `first` holds the smaller coordinates
    // and `second` the larger.
    const auto w = render_window(json{{"window", {{10, 10}, {0, 0}}}});
    ASSERT_TRUE(w);
    EXPECT_EQ(w->first, (std::array<double, 2>{0, 0}));
    EXPECT_EQ(w->second, (std::array<double, 2>{10, 10}));
    // Refused in turn: a window of no width, a corner with one number, three corners, a coordinate
    // that is a string, null, and parameters that are not an object.
    for (const json& bad :
         {json{{"window", {{0, 0}, {0, 10}}}}, json{{"window", {{0, 0}, json::array({10})}}},
          json{{"window", {{0, 0}, {10, 10}, {5, 5}}}}, json{{"window", {{0, 0}, {10, "1"}}}},
          json{{"window", nullptr}}, json::array()}) {
        EXPECT_FALSE(render_window(bad)) << bad;
    }
}

TEST(ControlRender, WritesThePathAndFailsWithoutADrawing) {
    Rig rig;
    const fs::path out = scratch("render.png");
    const json r = rig.result("ui.render", {{"path", out.string()}, {"width", 32}, {"height", 16}});
    EXPECT_EQ(r["path"], out.string());
    // The file and the reply must carry the same image, byte for byte.
    EXPECT_EQ(slurp(out), decode64(r["pngBase64"]));

    const json bad = rig.call("ui.render", {{"path", "/nonexistent-dir/x.png"}});
    EXPECT_EQ(bad["ok"], false);
    EXPECT_EQ(bad["error"], "No such file or directory");

    Rig empty(false);
    EXPECT_EQ(empty.call("ui.render"), json::parse(R"({"error":"no drawing","ok":false})"));
}

// Declared ahead of its definition because the FIFO and path tests come before it.
Screenshot image(int w, int h);

// A FIFO at the path would block the interface until someone read it; it is
// refused at once and stays what it was.
TEST(ControlPictures, AreNeverWrittenIntoAFifo) {
    const fs::path fifo = scratch("fifo.png");
    // mkfifo fails when the path already exists, so anything left by an earlier run is removed
    // first.
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Rig rig;
    EXPECT_EQ(rig.call("ui.render", {{"path", fifo.string()}}),
              (json{{"error", "not a regular file"}, {"ok", false}}));
    EXPECT_EQ(control::save_screenshot(image(2, 2), fifo.string()).get(),
              (json{{"error", "cannot write " + fifo.string() + ": not a regular file"},
                    {"ok", false}}));
    // Still a FIFO, so the refusal did not replace it with a regular file either.
    EXPECT_TRUE(fs::is_fifo(fifo));
    fs::remove(fifo);
}

TEST(ControlPaths, WrongPathsAndSizesAreRefusedWithTheirReasons) {
    // The part of the path before the NUL. A system call would stop reading there and create this
    // file, so its absence shows that the check came first.
    const fs::path cut = scratch("cut");
    // The length is given because a plain C string would end at the leading NUL and add nothing.
    // The path still ends in .png, so the rule about the file name cannot be what refuses it.
    const std::string nul = cut.string() + std::string("\0b.png", 6);
    const std::string no_nul = "`path` must not contain a NUL character";
    const std::string jpg = scratch("render.jpg").string();
    const std::string bad_size = "`width` and `height` must be from 1 to 32768 points";
    struct Case {
        const char* method;
        json params;
        std::string error;
    };
    const Case cases[] = {
        {"app.open", {{"path", nul}}, no_nul},
        {"app.save", {{"path", nul}}, no_nul},
        {"ui.render", {{"path", nul}}, no_nul},
        {"ui.screenshot", {{"path", nul}}, no_nul},
        {"ui.render", {{"path", jpg}}, "cannot write " + jpg + ": the file name must end in .png"},
        {"ui.render",
         {{"path", scratch("render").string()}},
         "cannot write " + scratch("render").string() + ": the file name must end in .png"},
        {"ui.screenshot",
         {{"path", jpg}},
         "cannot write " + jpg + ": the file name must end in .png"},
        {"ui.resize", {{"width", 0}, {"height", 600}}, bad_size},
        {"ui.resize", {{"width", 800}, {"height", -5}}, bad_size},
        {"ui.resize", {{"width", 0.5}, {"height", 600}}, bad_size},
        {"ui.resize", {{"width", 1e300}, {"height", 600}}, bad_size},
    };
    for (const Case& c : cases) {
        // A new rig per row: a size or document left by one case cannot hide or cause a failure in
        // the next.
        Rig rig;
        const std::size_t docs = rig.app.session.docs.size();
        EXPECT_EQ(rig.call(c.method, c.params), (json{{"error", c.error}, {"ok", false}}))
            << c.method << " " << c.params.dump();
        // A refused resize must not reach the window, and a refused open must not add a document.
        EXPECT_FALSE(rig.frame.inner_size) << c.method;
        EXPECT_EQ(rig.app.session.docs.size(), docs) << c.method;
    }
    EXPECT_FALSE(fs::exists(cut));
    EXPECT_FALSE(fs::exists(jpg));
    // The smallest size is taken.
    Rig rig;
    EXPECT_EQ(rig.call("ui.resize", {{"width", 1}, {"height", 1}})["ok"], true);
    EXPECT_EQ(*rig.frame.inner_size, (std::pair{1.0f, 1.0f}));
    EXPECT_EQ(control::save_screenshot(image(1, 1), nul).get(),
              (json{{"error", no_nul}, {"ok", false}}));
    EXPECT_FALSE(fs::exists(cut));
}

// A single grey value fills all four channels. The cast comes first so that the product is
// computed as size_t and not as int.
Screenshot image(int w, int h) {
    Screenshot s;
    s.id = 1;
    s.width = w;
    s.height = h;
    s.rgba.assign(static_cast<std::size_t>(w) * h * 4, 200);
    return s;
}

TEST(ControlScreenshot, WritesAPngOfTheImageSize) {
    const fs::path out = scratch("shot.png");
    // Width and height differ, so swapping them anywhere on the way to the file would show.
    const json r = control::save_screenshot(image(7, 3), out.string()).get();
    EXPECT_EQ(
        r, (json{{"ok", true}, {"result", {{"height", 3}, {"path", out.string()}, {"width", 7}}}}));
    EXPECT_EQ(png_size(slurp(out)), (std::pair{7u, 3u}));
}

// Both files have the same name, so the paths can differ only by folder. Each call makes a new one
// that its owner alone may enter, holding a file that its owner alone may read.
TEST(ControlScreenshot, WithoutAPathGoesToAPrivateNewFile) {
    const json a = control::save_screenshot(image(2, 2), std::nullopt).get();
    const json b = control::save_screenshot(image(2, 2), std::nullopt).get();
    ASSERT_EQ(a["ok"], true) << a;
    const fs::path pa = a["result"]["path"].get<std::string>();
    const fs::path pb = b["result"]["path"].get<std::string>();
    EXPECT_NE(pa, pb);
    EXPECT_EQ(pa.filename(), "zendral-shot.png");
    struct stat file {};
    struct stat dir {};
    ASSERT_EQ(::stat(pa.c_str(), &file), 0);
    ASSERT_EQ(::stat(pa.parent_path().c_str(), &dir), 0);
    // st_mode also holds the file type; the mask leaves just the permission bits.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    EXPECT_EQ(png_size(slurp(pa)), (std::pair{2u, 2u}));
    fs::remove_all(pa.parent_path());
    fs::remove_all(pb.parent_path());
}

TEST(ControlScreenshot, Failures) {
    Screenshot short_data = image(4, 4);
    // A 4 x 4 image needs 64 bytes, and this one holds 10.
    short_data.rgba.resize(10);
    Screenshot huge = image(1, 1);
    // These sides overflow int when multiplied, and four bytes a pixel passes even the signed
    // 64-bit range. The size must be refused before it is used.
    huge.width = 0x7fffffff;
    huge.height = 0x7fffffff;
    const json bad = json::parse(R"({"error":"bad image","ok":false})");
    EXPECT_EQ(control::save_screenshot(short_data, std::nullopt).get(), bad);
    EXPECT_EQ(control::save_screenshot(huge, std::nullopt).get(), bad);
    // With no width the empty buffer has the right length, so the zero side has to be checked for
    // itself.
    EXPECT_EQ(control::save_screenshot(image(0, 5), std::nullopt).get(), bad);

    const json jpg = control::save_screenshot(image(1, 1), scratch("shot.jpg").string()).get();
    EXPECT_EQ(jpg["ok"], false);
    EXPECT_NE(jpg["error"].get<std::string>().find(".png"), std::string::npos);
    const json missing = control::save_screenshot(image(1, 1), "/nonexistent-dir/s.png").get();
    EXPECT_EQ(missing["ok"], false);
    EXPECT_NE(missing["error"].get<std::string>().find("No such file"), std::string::npos);
}

} // namespace
} // namespace zendral_ui
