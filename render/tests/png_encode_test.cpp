// The PNG files the raster output writes, read back by libpng and by a decoder
// of Python's standard library (chunk CRCs, one zlib stream with its Adler-32,
// every row filter): each gives the painted pixels, whatever the image's size
// and however its rows compress.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "png_golden.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/raster.hpp"

namespace zendral_render::raster::png_encode_test {
namespace {

using golden::add;
using zendral_color::Rgb;

constexpr Rgb kDark{33, 40, 48};

// Maps one drawing unit to one pixel with pixel (0, 0) at the top left. For a 300 by 1 image the
// centre is (150, -0.5), so at(0, 0) is one corner of the picture and at(300, 1) the opposite one.
View pixel_view(std::uint32_t w, std::uint32_t h) {
    View v;
    v.center = {w / 2.0, -(h / 2.0)};
    v.scale = 1.0;
    v.width = w;
    v.height = h;
    return v;
}
// Takes a point in pixel coordinates, y growing downwards, and negates y to match the negative
// centre that pixel_view sets. The two must keep the same sign, or the lines would fall outside
// the picture.
Vec2 at(double x, double y) {
    return {x, -y};
}

// Reads the PNG as a strict reader would, without libpng: exits 0 when its
// pixels are the raw RGBA bytes of the second file.
constexpr const char* kPythonDecoder = R"(
import struct, sys, zlib
png = open(sys.argv[1], 'rb').read()
raw = open(sys.argv[2], 'rb').read()
assert png[:8] == b'\x89PNG\r\n\x1a\n', 'signature'
at, idat, seen, ihdr = 8, [], [], None
while at < len(png):
    n, kind = struct.unpack('>I4s', png[at:at + 8])
    data = png[at + 8:at + 8 + n]
    crc, = struct.unpack('>I', png[at + 8 + n:at + 12 + n])
    assert zlib.crc32(kind + data) == crc, 'crc of ' + repr(kind)
    seen.append(kind)
    if kind == b'IHDR': ihdr = struct.unpack('>IIBBBBB', data)
    if kind == b'IDAT':
        assert not idat or seen[-2] == b'IDAT', 'IDAT chunks apart'
        idat.append(data)
    at += 12 + n
assert seen[0] == b'IHDR' and seen[-1] == b'IEND' and at == len(png), 'chunk order'
w, h, depth, colour, comp, filt, lace = ihdr
assert (depth, colour, comp, filt, lace) == (8, 6, 0, 0, 0), 'header'
d = zlib.decompressobj()
rows = d.decompress(b''.join(idat))
assert d.eof and not d.unused_data, 'one whole zlib stream'
stride = w * 4
assert len(rows) == h * (stride + 1), 'row bytes'
out, prev = bytearray(), bytearray(stride)
for y in range(h):
    f = rows[y * (stride + 1)]
    line = bytearray(rows[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - 4] if i >= 4 else 0
        b = prev[i]
        c = prev[i - 4] if i >= 4 else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        else: assert f == 0, 'filter type'
    out += line
    prev = line
assert bytes(out) == raw, 'pixels'
)";

// The shell's exit status is 0 only when python3 starts and its zlib module loads; an interpreter
// built without zlib counts as absent.
bool have_python() {
    return std::system("python3 -c 'import zlib' >/dev/null 2>&1") == 0;
}

// Binary mode keeps newline bytes in the data as they are. The stream closes on return, so the
// data is flushed before python_reads starts the process that opens the file.
void write_file(const std::filesystem::path& path, const std::uint8_t* data, std::size_t n) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
}

// Whether Python's reading of `png` gives the pixels of `img`.
::testing::AssertionResult python_reads(const std::vector<std::uint8_t>& png, const Image& img,
                                        const std::string& name) {
    // The process id keeps test programs running at the same time out of each other's directory.
    // Within one process the calls follow one another, and each removes the directory before it
    // returns.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("zendral_png_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto script = dir / "decode.py", file = dir / (name + ".png"), raw = dir / (name + ".raw");
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the script before Python runs it.
        std::ofstream(script) << kPythonDecoder;
    }
    write_file(file, png.data(), png.size());
    write_file(raw, img.rgba.data(), img.rgba.size());
    const std::string command =
        "python3 " + script.string() + " " + file.string() + " " + raw.string() + " 2>&1";
    // A failed assert ends the script with a non-zero status. The redirection in the command puts
    // its message, such as 'pixels' or 'chunk order', in the test's own output.
    const int rc = std::system(command.c_str());
    std::filesystem::remove_all(dir);
    if (rc != 0) return ::testing::AssertionFailure() << command << " failed";
    return ::testing::AssertionSuccess();
}

// The fixed seed makes the list repeatable from run to run. A count of 0 gives an empty list,
// which the blank case uses to get a picture of background alone.
DisplayList lines_across(std::uint32_t w, std::uint32_t h, int count) {
    DisplayList list;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(0, w), y(0, h);
    // The reference add returns is used at once, since the next add may move the primitives. Red
    // wraps at 256 (i = 20 gives 260, stored as 4), and the transparency cycles through 0, 30 and
    // 60.
    for (int i = 0; i < count; ++i)
        add(list, kPolyline, {at(x(rng), y(rng)), at(x(rng), y(rng))},
            Rgb{static_cast<std::uint8_t>(i * 13), static_cast<std::uint8_t>(255 - i % 256), 90})
            .transparency = static_cast<std::uint8_t>(i % 3 * 30);
    return list;
}

// Pixels of which no two neighbours agree: the rows barely compress.
Image noise(std::uint32_t w, std::uint32_t h) {
    Image img;
    img.width = w;
    img.height = h;
    // Widening the width first keeps the product from overflowing 32 bits.
    img.rgba.resize(std::size_t{w} * h * 4);
    std::mt19937 rng(11);
    // The cast keeps the low byte of each 32-bit number. Alpha is random too, so the round trip
    // must also keep the colour of pixels whose alpha is 0.
    for (std::uint8_t& b : img.rgba) b = static_cast<std::uint8_t>(rng());
    return img;
}

// Renders one list twice with the same view and options, to an Image and to PNG bytes, and
// requires the decoded PNG to equal the Image byte for byte. No golden file is involved, so a
// change in how lines are painted passes as long as both routes agree.
TEST(RasterPng, EveryDecoderReadsThePaintedPixels) {
    struct Case {
        const char* name;
        std::uint32_t w, h;
        int lines;
    };
    // The names count 64 rows as a band: 65 rows leave a second band of a single row, and 1413 =
    // 22 * 64 + 5 leaves a last one of five.
    const Case cases[] = {
        {"one_pixel", 1, 1, 1},
        {"one_row", 300, 1, 20},
        {"one_column", 1, 300, 20},
        {"one_band", 120, 64, 40},
        {"a_band_and_a_row", 120, 65, 40},
        {"many_bands_the_last_short", 301, 1413, 300},
        {"wide", 4100, 70, 200},
        {"blank", 50, 200, 0},
    };
    const bool python = have_python();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DisplayList list = lines_across(c.w, c.h, c.lines);
        const View v = pixel_view(c.w, c.h);
        const RasterOptions o{1.0f, 0.0f, kDark, true};
        const std::optional<Image> img = render(list, v, o);
        const std::optional<std::vector<std::uint8_t>> png = render_png(list, v, o);
        // ASSERT leaves the test on failure, so the dereferences below always have a value.
        ASSERT_TRUE(img && png);
        const std::optional<Image> back = golden::decode_png(*png);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->width, c.w);
        EXPECT_EQ(back->height, c.h);
        EXPECT_TRUE(back->rgba == img->rgba);
        if (python) {
            EXPECT_TRUE(python_reads(*png, *img, c.name));
        }
    }
    // Comes after the loop, so the libpng checks have run for every case by then. A failure among
    // them still makes the test fail rather than count as skipped.
    if (!python) GTEST_SKIP() << "python3 is not installed: read back by libpng alone";
}

// Calls the encoder directly on noise, without the rasteriser. The sizes run from 24 bytes of
// pixels (3 * 2 * 4) to 1,040,000 (2000 * 130 * 4), so both tiny and large outputs that hardly
// shrink are covered.
TEST(RasterPng, ImagesThatBarelyCompressAreEncodedWhole) {
    const bool python = have_python();
    for (const auto& [w, h] : {std::pair{3u, 2u}, {257u, 130u}, {2000u, 130u}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const Image img = noise(w, h);
        const std::optional<std::vector<std::uint8_t>> png = detail::encode(img);
        ASSERT_TRUE(png);
        const std::optional<Image> back = golden::decode_png(*png);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->rgba == img.rgba);
        if (python) {
            EXPECT_TRUE(python_reads(*png, img, "noise"));
        }
    }
}

} // namespace
} // namespace zendral_render::raster::png_encode_test
