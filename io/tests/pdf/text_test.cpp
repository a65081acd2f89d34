// Real text in written PDF files, read back the way a viewer reads it: each
// page's glyph codes through its font resources to the embedded font file,
// which FreeType opens and compares glyph by glyph with the installed face.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "freetype_face.hpp"
#include "../pdf_test_util.hpp"
#include "zendral_io/pdf/plan.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::pdf {
namespace {

using nlohmann::json;
using zendral_fonts::test::FreeTypeFace;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Space;

// The installed faces serve as the reference for the embedded ones, so the plotter has to resolve
// the style fonts to these same files for the glyph comparison to hold.
const std::filesystem::path kPtextDejaVu = "/usr/share/fonts/truetype/dejavu";

// A drawing with text in two outline faces, an accented word among it (built
// from composite glyphs in DejaVu Sans), and a line.
Drawing ptext_drawing() {
    Drawing d = Drawing::new_metric();
    // Each style name is what the texts refer to, while the font is the family to be looked up.
    // Two faces make the page carry two font resources.
    for (const auto& [name, font] :
         {std::pair{"Sans", "DejaVu Sans"}, std::pair{"Serif", "DejaVu Serif"}}) {
        zendral_model::TextStyle s;
        s.name = name;
        s.font = font;
        d.text_styles.push_back(s);
    }
    // Adds one text of height 5 at x = 10 in model space. The different y values keep the three
    // texts on separate lines.
    const auto put = [&](double y, const char* value, const char* style) {
        zendral_model::Text t;
        t.insert = {10, y, 0};
        t.height = 5;
        t.value = value;
        t.style = style;
        EXPECT_TRUE(d.add(Space::model(), {}, EntityKind{t}));
    };
    put(60, "Plan 1:50", "Sans");
    put(45, "\xC3\x89lan \xC3\x81\xC3\x85", "Sans"); // Élan ÁÅ
    put(30, "Note", "Serif");
    // An ASSERT would not compile here, since it returns without a value and this function returns
    // a drawing.
    EXPECT_TRUE(
        d.add(Space::model(), {}, EntityKind{zendral_model::Line{{0, 0, 0}, {120, 80, 0}}}));
    return d;
}

// The objects of a PDF file, found through its cross-reference table.
struct PtextFile {
    // Keyed by object number; each value is the text between "obj" and "endobj", including the raw
    // bytes of a stream.
    std::map<int, std::string> objects;

    // Follows the route a reader takes: the last startxref gives the table's offset, and the table
    // gives each object's. Without a startxref the map stays empty and lookups yield empty
    // strings. It expects a single table section starting at object 0 and objects of generation 0.
    explicit PtextFile(const std::string& pdf) {
        const std::size_t at = pdf.rfind("startxref\n");
        if (at == std::string::npos) return;
        const std::size_t xref = std::stoul(pdf.substr(at + 10));
        const std::size_t count_at = pdf.find("xref\n0 ", xref) + 7;
        const int size = std::stoi(pdf.substr(count_at));
        const std::size_t entries = pdf.find('\n', count_at) + 1;
        // The size in the table header counts entry 0, the head of the free list, which is no
        // object. Real objects are therefore 1 to size − 1.
        for (int k = 1; k < size; ++k) {
            // Table entries are exactly 20 bytes, line ending included, and begin with a ten-digit
            // offset. Object 3 is thus read at entries + 60.
            const std::size_t offset =
                std::stoul(pdf.substr(entries + 20 * static_cast<std::size_t>(k), 10));
            const std::size_t body = pdf.find(" 0 obj\n", offset) + 7;
            objects[k] = pdf.substr(body, pdf.find("\nendobj\n", body) - body);
        }
    }

    // A missing number gives a shared empty string instead of an exception, so a chain of
    // references that breaks early runs on to an empty result and fails in the test's own checks.
    const std::string& at(int k) const {
        static const std::string none;
        const auto it = objects.find(k);
        return it == objects.end() ? none : it->second;
    }

    // The number behind `key` in an object ("/Contents 4 0 R" gives 4), or 0.
    int ref(int k, const std::string& key) const {
        // The optional bracket lets a one-element array be followed like a plain reference:
        // "/DescendantFonts [7 0 R]" gives 7. The key is used as a regular expression, so special
        // characters in it would need escaping. No real object is numbered 0, hence at(0) is
        // empty.
        std::smatch m;
        const std::string& body = at(k);
        if (!std::regex_search(body, m, std::regex(key + " \\[?(\\d+) 0 R"))) return 0;
        return std::stoi(m[1]);
    }

    // The data of a stream object, inflated when it is compressed.
    std::string stream(int k) const {
        const std::string& body = at(k);
        const std::size_t start = body.find(">>\nstream\n");
        if (start == std::string::npos) return {};
        // The blank after the key matters: font streams may also carry /Length1, which must not be
        // taken for the data length. Cutting by this length, not by searching for "endstream",
        // keeps binary data whole.
        const std::size_t length = std::stoul(body.substr(body.find("/Length ") + 8));
        const std::string data = body.substr(start + 10, length);
        // Only the dictionary before the data is searched, as compressed bytes could contain
        // anything.
        if (body.substr(0, start).find("/FlateDecode") == std::string::npos) return data;
        std::string plain;
        z_stream z{};
        if (inflateInit(&z) != Z_OK) return {};
        // The cast only satisfies zlib's pointer type; inflate reads its input and does not write
        // to it.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        char buffer[1 << 14];
        int rc = Z_OK;
        // Each pass refills the 16 KiB buffer and appends only the part inflate filled. Z_OK means
        // there may be more. A complete stream ends the loop with Z_STREAM_END, and truncated or
        // damaged data ends it with another code, which the check below reports.
        while (rc == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            rc = inflate(&z, Z_NO_FLUSH);
            plain.append(buffer, sizeof buffer - z.avail_out);
        }
        inflateEnd(&z);
        EXPECT_EQ(rc, Z_STREAM_END) << "object " << k << " does not inflate";
        return plain;
    }

    // The pages in page-tree order.
    std::vector<int> pages() const {
        // Reads the catalog as object 1 and takes the direct children of the root node, so it
        // relies on a page tree of one level.
        std::vector<int> out;
        const std::string& kids = at(ref(1, "/Pages"));
        const std::regex r("(\\d+) 0 R");
        const std::string list = kids.substr(kids.find("/Kids ["));
        // The search stops at the closing bracket; otherwise references in later entries of the
        // node would be counted as pages.
        for (auto it = std::sregex_iterator(
                 list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.find(']')), r);
             it != std::sregex_iterator(); ++it)
            out.push_back(std::stoi((*it)[1]));
        return out;
    }
};

// One embedded font as a viewer reaches it: its resource name on a page, its
// PDF name and its font file.
struct PtextFont {
    std::string name; // "ABCDEF+DejaVuSans"
    // Already inflated, so FreeType can open the bytes directly.
    std::vector<std::uint8_t> program;
};

// The font resources of a page: resource number -> font.
std::map<int, PtextFont> ptext_fonts(const PtextFile& file, int page) {
    // Goes from the page's /Font entry through the Type0 font, its descendant and the descriptor
    // to the /FontFile2 stream. A page without fonts gives an empty map.
    std::map<int, PtextFont> out;
    const std::string& body = file.at(page);
    const std::size_t dict = body.find("/Font << ");
    if (dict == std::string::npos) return out;
    const std::string entries = body.substr(dict, body.find(">>", dict) - dict);
    const std::regex r("/F(\\d+) (\\d+) 0 R");
    for (auto it = std::sregex_iterator(entries.begin(), entries.end(), r);
         it != std::sregex_iterator(); ++it) {
        const int type0 = std::stoi((*it)[2]);
        EXPECT_NE(file.at(type0).find("/Subtype /Type0"), std::string::npos);
        const int descendant = file.ref(type0, "/DescendantFonts");
        const int descriptor = file.ref(descendant, "/FontDescriptor");
        std::smatch m;
        const std::string& d = file.at(descriptor);
        // A subset font's name starts with six capitals and a plus sign; a name without that
        // prefix fails here.
        EXPECT_TRUE(std::regex_search(d, m, std::regex("/FontName /([A-Z]{6}\\+[A-Za-z0-9-]+)")))
            << d;
        const std::string program = file.stream(file.ref(descriptor, "/FontFile2"));
        out[std::stoi((*it)[1])] = {m[1], {program.begin(), program.end()}};
    }
    return out;
}

// The glyph ids each font resource shows on a page ("/F0 1 Tf" and
// "<0024> Tj" operators, in order).
std::map<int, std::set<std::uint32_t>> ptext_shown(const std::string& content) {
    std::map<int, std::set<std::uint32_t>> out;
    const std::regex r("/F(\\d+) 1 Tf|<([0-9A-F]{4})> Tj");
    // Glyphs shown before any Tf are collected under -1, a number no resource can have, so the
    // test can detect them.
    int font = -1;
    for (auto it = std::sregex_iterator(content.begin(), content.end(), r);
         it != std::sregex_iterator(); ++it) {
        // Both operators are matched by one expression so that they come out in stream order;
        // whether the first group took part tells a font change from a glyph. Codes are
        // hexadecimal, so "<0024>" adds glyph 36.
        if ((*it)[1].matched)
            font = std::stoi((*it)[1]);
        else
            out[font].insert(static_cast<std::uint32_t>(std::stoul((*it)[2], nullptr, 16)));
    }
    return out;
}

// The glyph with the components of composite glyphs, and theirs.
void ptext_close_over(const FreeTypeFace& face, std::uint32_t g, std::set<std::uint32_t>& kept) {
    // A glyph already in the set ends the recursion, so shared components are visited once and a
    // cycle cannot run for ever.
    if (!kept.insert(g).second) return;
    for (std::uint32_t p : face.components(g)) ptext_close_over(face, p, kept);
}

std::vector<std::uint8_t> ptext_read(const std::filesystem::path& path) {
    const std::string bytes = test::pdf_read_text_file(path);
    return {bytes.begin(), bytes.end()};
}

TEST(PdfText, EmbeddedFontsHoldExactlyTheGlyphsThePagesShow) {
    const Drawing d = ptext_drawing();
    // The same expectations must hold with and without compression, as it changes only how streams
    // are stored.
    for (bool compress : {true, false}) {
        const auto pdf = plot(d, Space::model(), json{{"compress", compress}});
        ASSERT_TRUE(pdf) << pdf.error().display();
        const PtextFile file(*pdf);
        const std::vector<int> pages = file.pages();
        ASSERT_EQ(pages.size(), 1u);
        const std::map<int, PtextFont> fonts = ptext_fonts(file, pages[0]);
        const auto shown = ptext_shown(file.stream(file.ref(pages[0], "/Contents")));
        ASSERT_EQ(fonts.size(), 2u) << file.at(pages[0]);
        ASSERT_FALSE(shown.contains(-1)) << "a glyph shown before any font was chosen";

        // The characters of each face's texts, as the installed face maps them.
        const std::map<std::string, std::pair<const char*, std::u32string>> faces{
            {"DejaVuSans", {"DejaVuSans.ttf", U"Plan1:50\u00C9lan\u00C1\u00C5"}},
            {"DejaVuSerif", {"DejaVuSerif.ttf", U"Note"}}};
        std::set<std::string> seen;
        for (const auto& [resource, font] : fonts) {
            SCOPED_TRACE(font.name + (compress ? ", compressed" : ", plain"));
            // Drops the six letters and the plus sign: "ABCDEF+DejaVuSans" becomes "DejaVuSans".
            const std::string face_name = font.name.substr(7);
            ASSERT_TRUE(faces.contains(face_name));
            seen.insert(face_name);
            const auto& [file_name, chars] = faces.at(face_name);
            const FreeTypeFace source(ptext_read(kPtextDejaVu / file_name));
            ASSERT_NE(source.get(), nullptr);
            ASSERT_TRUE(shown.contains(resource));
            const std::set<std::uint32_t>& used = shown.at(resource);
            std::set<std::uint32_t> expected_used;
            // The set collapses repeated letters. The character lists contain no space, so the
            // equality below also demands that no space glyph is shown on the page.
            for (char32_t ch : chars) expected_used.insert(FT_Get_Char_Index(source.get(), ch));
            EXPECT_EQ(used, expected_used);

            const FreeTypeFace embedded(font.program);
            ASSERT_NE(embedded.get(), nullptr) << "FreeType cannot open the embedded font";
            // The subset keeps the original glyph numbering and empties unused glyphs instead of
            // removing them, so one id means the same glyph on the page, in the embedded font and
            // in the installed face.
            ASSERT_EQ(embedded.get()->num_glyphs, source.get()->num_glyphs);
            std::set<std::uint32_t> kept;
            // Glyph 0, the one for missing characters, has to be kept although no page shows it.
            // The components of accented letters must be kept too, or those letters would lose
            // parts.
            ptext_close_over(source, 0, kept);
            for (std::uint32_t g : used) ptext_close_over(source, g, kept);
            for (std::uint32_t g = 0; g < static_cast<std::uint32_t>(source.get()->num_glyphs);
                 ++g) {
                if (kept.contains(g))
                    EXPECT_EQ(embedded.glyph(g).points, source.glyph(g).points) << "glyph " << g;
                else
                    EXPECT_TRUE(embedded.glyph(g).points.empty())
                        << "glyph " << g << " is not shown";
            }
        }
        // Two resources could both name the same face; this makes sure each of the two faces was
        // checked.
        EXPECT_EQ(seen.size(), 2u);
    }
}

TEST(PdfText, ReadersAcceptTheDocumentsWithAndWithoutFonts) {
    if (!test::readers_present())
        GTEST_SKIP() << "qpdf or pdftoppm is not installed (scripts/install-deps.sh adds them)";
    const Drawing d = ptext_drawing();
    // An empty options object relies on the default, which the first name takes to be compressed
    // output with real text.
    for (const auto& [name, options] : {std::pair{"text_compressed", json::object()},
                                        std::pair{"text_plain", json{{"compress", false}}},
                                        std::pair{"text_geometry", json{{"text", "geometry"}}}}) {
        const auto pdf = plot(d, Space::model(), options);
        ASSERT_TRUE(pdf) << pdf.error().display();
        test::expect_readers_accept(*pdf, name);
    }
}

TEST(PdfText, ViewersExtractTheTextThroughItsCharacterMaps) {
    // The shell returns a non-zero status when the command is not found, so a machine without the
    // tool skips the test instead of failing it.
    if (std::system("pdftotext -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext is not installed (scripts/install-deps.sh adds it)";
    const auto pdf = plot(ptext_drawing(), Space::model(), json::object());
    ASSERT_TRUE(pdf) << pdf.error().display();
    // The dash sends the text to standard output and the redirection adds error messages to it, so
    // a failure shows both.
    const auto run = test::run_reader("pdftotext -q {} - 2>&1", *pdf, "text_extract");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status, 0) << run->output;
    // The page holds glyph ids, not characters, so these strings can be recovered only through the
    // fonts' character maps. The space in "Plan 1:50" comes from the gap between glyphs, which
    // pdftotext turns into a blank.
    for (const char* text : {"Plan 1:50", "\xC3\x89lan \xC3\x81\xC3\x85", "Note"})
        EXPECT_NE(run->output.find(text), std::string::npos) << text << " in:\n" << run->output;
}

// Compression is off so that the operators can be searched for directly in the file's bytes; in
// compressed streams the absence checks would pass without proving anything.
TEST(PdfText, TextAsGeometryEmbedsNoFont) {
    const auto pdf =
        plot(ptext_drawing(), Space::model(), json{{"text", "geometry"}, {"compress", false}});
    ASSERT_TRUE(pdf) << pdf.error().display();
    EXPECT_EQ(pdf->find("/FontFile2"), std::string::npos);
    EXPECT_EQ(pdf->find("/Font "), std::string::npos);
    EXPECT_EQ(pdf->find(" Tj\n"), std::string::npos);
    EXPECT_EQ(pdf->find("BT\n"), std::string::npos);
    EXPECT_NE(pdf->find("h\nf\n"), std::string::npos) << "the glyphs are drawn as filled outlines";
}

} // namespace
} // namespace zendral_io::pdf
