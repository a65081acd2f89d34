// The PDF document writer: object layout, layers as optional content, links,
// page labels, fonts in the page resources, the cross-reference table, and
// an independent checker's verdict on the files.
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/document.hpp"
#include "../pdf_test_util.hpp"
#include "zendral_io/pdf/sheet.hpp"
#include "zendral_model/layer.hpp"

namespace zendral_io::pdf {
namespace {

using test::ListMaker;
using zendral_model::Layer;

// No test here embeds a font unless it says so: the writer must not be asked.
std::uint32_t doc_no_font_writer(std::vector<std::string>&, const fonts::Font&, bool) {
    // The failure is recorded without ending the test, and the 0 lets assembly run to its end, so
    // the caller's own checks are still reported.
    ADD_FAILURE() << "a font was written for a document without fonts";
    return 0;
}

// Stands in for the font writer: five objects, the last one the font
// dictionary, named after the subset's first byte.
std::uint32_t doc_fake_font_writer(std::vector<std::string>& objects, const fonts::Font& font,
                                   bool) {
    // The first subset byte becomes the name's suffix: a subset starting with 10 gives /FAKE10, an
    // empty one /FAKE0. A test can then tell from the written dictionary which font landed at
    // which object number.
    const std::string tag = std::to_string(font.subset.empty() ? 0 : font.subset[0]);
    objects.push_back("<< /Length 0 >>\nstream\n\nendstream");
    objects.push_back("<< /Type /FontDescriptor /FontName /FAKE" + tag + " >>");
    objects.push_back("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /FAKE" + tag + " >>");
    objects.push_back("<< /Length 0 >>\nstream\n\nendstream");
    objects.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /FAKE" + tag + " >>");
    // Object numbers start at 1 while the vector starts at 0, so the size after the last push is
    // the number of that last object. With six objects already present the five new ones are 7 to
    // 11, and 11 is returned.
    return static_cast<std::uint32_t>(objects.size());
}

std::string doc_write(std::span<const Layer> layers, std::span<const SheetPage> pages,
                      bool compress, std::string_view title) {
    // The font collection is empty, so reaching the writer at all is an error, and the writer
    // passed here reports it as one.
    return assemble(layers, pages, fonts::Fonts{}, compress, title, &doc_no_font_writer);
}

Layer doc_layer(std::string name, bool on = true) {
    Layer l = Layer::make(std::move(name));
    l.on = on;
    return l;
}

// An A4 landscape sheet in millimetres with one red line on the given layer.
SheetPage doc_sheet(std::string name, std::uint32_t layer = zendral_render::DisplayList::kNoLayer) {
    ListMaker m;
    // Coordinates are in millimetres and become points through `unit`: x = 10 lands at 28.35
    // points and x = 100 at 283.46, before any shift by the placement.
    m.line({{10, 10}, {100, 50}}, {.rgb = {255, 0, 0}, .width = 0.5f, .layer = layer}, 0x2A);
    SheetPage page;
    page.display_list = std::move(m.list);
    page.name = std::move(name);
    // 297 by 210 millimetres at 72/25.4 points each. The clip covers the same rectangle, so
    // nothing inside the sheet is cut off.
    page.page_size = {841.8897637795, 595.2755905512};
    page.unit = 2.834645669291339;
    page.clip = {0, 0, 841.8897637795, 595.2755905512};
    // The layer on the line and the page's layer list are separate inputs. Listing the layer here
    // is what lets the writer make a group for it; a sheet built with the default layer lists
    // none.
    if (layer != zendral_render::DisplayList::kNoLayer) page.oc_layers = {layer};
    return page;
}

// The body of object `k`, found through the cross-reference table; checks
// that the entry points at the object's "k 0 obj" line.
std::string doc_object(const std::string& pdf, std::size_t k) {
    // The search runs backwards and includes the newline before the word, so it finds the table's
    // heading and not the "startxref" near the end of the file.
    const std::size_t xref = pdf.rfind("\nxref\n") + 1;
    // The heading "xref" with its newline takes 5 bytes. The two searches then step over the line
    // with the entry count and over the free entry 0, which leaves the start of entry 1. Entries
    // are exactly 20 bytes long, so object 3 is 40 bytes further on. `k` must lie between 1 and
    // the highest object number.
    const std::size_t entry = pdf.find('\n', pdf.find('\n', xref + 5) + 1) + 1 + 20 * (k - 1);
    const std::size_t offset = std::stoul(pdf.substr(entry, 10));
    const std::string head = std::to_string(k) + " 0 obj\n";
    EXPECT_EQ(pdf.compare(offset, head.size(), head), 0) << "object " << k;
    const std::size_t start = offset + head.size();
    // The body ends before the newline that precedes "endobj", so callers can compare whole
    // dictionaries without trimming them.
    return pdf.substr(start, pdf.find("\nendobj\n", start) - start);
}

// The data of a deflated stream object's body, inflated into at most `room`
// bytes, and its /Length; a fatal failure when the body does not hold one
// that inflates.
void doc_inflate(const std::string& body, std::size_t room, std::size_t& length,
                 std::string& plain) {
    // GoogleTest's fatal assertions need a function returning void. The results therefore go out
    // through reference parameters, and callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop
    // when it fails.
    ASSERT_NE(body.find("/Filter /FlateDecode >>"), std::string::npos);
    // "<< /Length " is 11 characters, so the number starts right there, and the conversion stops
    // at the first character that is not a digit. A stream dictionary that began with another key
    // would break this.
    length = std::stoul(body.substr(11));
    const std::size_t start = body.find(">>\nstream\n") + 10;
    // The last 10 bytes are the newline and "endstream". The equality shows that /Length counts
    // exactly the deflated bytes, without that newline.
    ASSERT_EQ(body.size(), start + length + 10);
    auto [rc, data] = test::inflate_zlib(std::string_view(body).substr(start, length), room);
    ASSERT_EQ(rc, Z_OK);
    plain = std::move(data);
}

// The search resumes one character after the last match, so overlapping matches count separately:
// "aa" is found twice in "aaa".
std::size_t doc_count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(PdfDocument, SingleSheetGolden) {
    // Layer 1 is off in the drawing but has content (the offLayers case);
    // a web link, a refused script link and a transparent stroke.
    const std::vector<Layer> layers{doc_layer("0"), doc_layer("Walls", false), doc_layer("Doors")};
    SheetPage page = doc_sheet("Model", 1);
    ListMaker more;
    // The list is lent to a second maker and handed back below, so the blue line is appended
    // behind the red one instead of replacing it.
    more.list = std::move(page.display_list);
    more.line({{20, 20}, {30, 20}}, {.rgb = {0, 0, 255}, .transparency = 50, .layer = 2});
    page.display_list = std::move(more.list);
    // The sheet was built listing layer 1 alone. The added line is on layer 2, so the list has to
    // grow with it. Layer 0 has no content here and is not listed.
    page.oc_layers = {1, 2};
    // The first address is padded with blanks and also has one inside it, which takes it through
    // both trimming and percent-encoding. The second hides its scheme behind a leading blank and
    // mixed case.
    page.links = {{{26.346, 26.346, 285.465, 144.74}, "  https://example.com/a b  "},
                  {{0, 0, 10, 10}, " JavaScript:alert(1)"}};
    const std::vector<SheetPage> pages{std::move(page)};
    // Without compression the golden file can be read as text, and it does not depend on the bytes
    // zlib chooses for a given input. The title contains a slash, which has a meaning in PDF names
    // but none inside a string.
    test::expect_golden(doc_write(layers, pages, false, "Plan 1/2"),
                        "pdf_document/single_sheet.pdf");
}

TEST(PdfDocument, CrossReferenceAndTrailerPointAtTheirObjects) {
    const std::vector<Layer> layers{doc_layer("0")};
    // Sheet A lists layer 0 and sheet B lists none, so the group falls between the two pages and B
    // starts at object 6. Numbers computed as two per page would go wrong here.
    const std::vector<SheetPage> pages{doc_sheet("A", 0), doc_sheet("B")};
    for (bool compress : {false, true}) {
        const std::string pdf = doc_write(layers, pages, compress, "");
        // The header is 15 bytes: 9 for the version line, then a comment of four bytes above 127,
        // which tells transfer programs that the file is binary. The version stays 1.4 here
        // although sheet A has a layer.
        ASSERT_EQ(pdf.substr(0, 15), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        if (!compress) { // deflated bytes may hold any byte
            EXPECT_EQ(pdf.find('\r'), std::string::npos);
        }
        // 1 catalog, 2 tree, 3/4 page A, 5 group, 6/7 page B, 8 info.
        const std::size_t n = 8;
        const std::size_t xref = pdf.rfind("\nxref\n") + 1;
        // Nine entries are eight objects plus the free entry 0 with generation 65535. The 29
        // characters are 5 for the heading, 4 for "0 9" with its newline, and 20 for the entry.
        EXPECT_EQ(pdf.substr(xref, 29), "xref\n0 9\n0000000000 65535 f \n");
        for (std::size_t k = 1; k <= n; ++k) EXPECT_FALSE(doc_object(pdf, k).empty());
        // Skips the heading, the count line and all nine entries. The 4 holds as long as the entry
        // count has one digit; with more objects the line would be longer.
        const std::string tail = pdf.substr(xref + 5 + 4 + 20 * (n + 1));
        EXPECT_EQ(tail, "trailer\n<< /Size 9 /Root 1 0 R /Info 8 0 R >>\nstartxref\n" +
                            std::to_string(xref) + "\n%%EOF\n");
        // An empty title is written as an empty string; the key itself stays.
        EXPECT_EQ(doc_object(pdf, 8), "<< /Producer (Zendral) /Creator (Zendral) /Title () >>");
        EXPECT_EQ(doc_object(pdf, 2), "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
    }
}

TEST(PdfDocument, WithoutLayersTheFileStaysVersionOneFour) {
    const std::vector<Layer> layers{doc_layer("0")};
    const std::vector<SheetPage> pages{doc_sheet("Model")};
    const std::string pdf = doc_write(layers, pages, true, "t");
    // The comparison covers the whole catalog, so an additional key would fail it too. The layer
    // table is not empty here: what keeps the optional-content entries out is that no page lists a
    // layer.
    EXPECT_EQ(doc_object(pdf, 1),
              "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /P (Model) >>] >> >>");
    EXPECT_EQ(pdf.find("/Version"), std::string::npos);
    EXPECT_EQ(pdf.find("/OCProperties"), std::string::npos);
    EXPECT_EQ(pdf.find("/Properties"), std::string::npos);
}

TEST(PdfDocument, SheetsSharingALayerShareOneGroup) {
    const std::vector<Layer> layers{doc_layer("0"), doc_layer("Plan")};
    // Layout1 takes objects 3 and 4 and its group 5, Layout2 then needs only 6 and 7, and the last
    // sheet gets 8 and 9. The group is made at its first use and reused by number afterwards.
    const std::vector<SheetPage> pages{doc_sheet("Layout1", 1), doc_sheet("Layout2", 1),
                                       doc_sheet("Étage")};
    const std::string pdf = doc_write(layers, pages, false, "Set");
    EXPECT_EQ(doc_count(pdf, "/Type /OCG"), 1u);
    EXPECT_EQ(doc_object(pdf, 5), "<< /Type /OCG /Name (Plan) >>");
    // Cut at 76 characters, just inside the next key, which shows that the resources hold
    // /Properties and nothing else.
    EXPECT_EQ(doc_object(pdf, 3).substr(0, 76),
              "<< /Type /Page /Parent 2 0 R /Resources << /Properties << /L1 5 0 R >> >> /M");
    EXPECT_NE(doc_object(pdf, 6).find("/Properties << /L1 5 0 R >>"), std::string::npos);
    EXPECT_EQ(doc_object(pdf, 8).find("/Properties"), std::string::npos);
    // Page labels are keyed by page index counted from 0. The accented name cannot be written as
    // plain ASCII, so it becomes UTF-16 in hex behind the mark FEFF, with 00C9 as its first
    // letter. /OFF is empty because the one layer with a group is switched on.
    EXPECT_EQ(
        doc_object(pdf, 1),
        "<< /Type /Catalog /Pages 2 0 R /Version /1.5 /OCProperties << /OCGs [5 0 R] /D << /Name "
        "(Layers) /Order [5 0 R] /OFF [] >> >> /PageLabels << /Nums [0 << /P (Layout1) >> 1 << /P "
        "(Layout2) >> 2 << /P <FEFF00C90074006100670065> >>] >> >>");
    // Each page's content marks the line with its layer.
    EXPECT_NE(pdf.find("/OC /L1 BDC\n"), std::string::npos);
}

TEST(PdfDocument, LayerIndexBeyondTheTableGetsNoGroupAndNoMark) {
    const std::vector<Layer> layers{doc_layer("0")};
    // The sheet both draws on layer 5 and lists it, while the table holds just index 0, so neither
    // route to a group may read past the table.
    const std::vector<SheetPage> pages{doc_sheet("Model", 5)};
    const std::string pdf = doc_write(layers, pages, false, "");
    EXPECT_EQ(pdf.find("/OCG"), std::string::npos);
    // A mark would name a property that the page's resources do not define, so the content must go
    // out unmarked as well.
    EXPECT_EQ(pdf.find("BDC"), std::string::npos);
    EXPECT_EQ(pdf.find("/Version"), std::string::npos);
}

TEST(PdfDocument, ALayerListedTwiceIsNamedOnce) {
    const std::vector<Layer> layers{doc_layer("0"), doc_layer("Plan")};
    SheetPage page = doc_sheet("Model", 1);
    // Groups follow first appearance in this list and not layer order: 1 becomes object 5, 0
    // becomes object 6, and the second 1 is dropped. Layer 0 gets its group although nothing is
    // drawn on it.
    page.oc_layers = {1, 0, 1};
    const std::vector<SheetPage> pages{std::move(page)};
    const std::string pdf = doc_write(layers, pages, false, "");
    EXPECT_EQ(doc_count(pdf, "/Type /OCG"), 2u);
    EXPECT_NE(doc_object(pdf, 3).find("/Properties << /L1 5 0 R /L0 6 0 R >>"), std::string::npos)
        << doc_object(pdf, 3);
}

TEST(PdfDocument, TitleTextForms) {
    const std::vector<Layer> layers{doc_layer("0")};
    const std::vector<SheetPage> pages{doc_sheet("Model")};
    const std::string tabbed = doc_write(layers, pages, true, "a\tb");
    // A tab is enough to move the title from the parenthesised form to UTF-16: FEFF, then 0061,
    // 0009 and 0062.
    EXPECT_NE(tabbed.find("/Title <FEFF006100090062> >>"), std::string::npos);
    const std::string longer = doc_write(layers, pages, true, std::string(1200, 'x'));
    EXPECT_NE(longer.find("/Title (" + std::string(1000, 'x') + ") >>"), std::string::npos);
    // The check above would also pass if the text were repeated somewhere at full length. This one
    // rules out a run longer than 1000 anywhere in the file.
    EXPECT_EQ(longer.find(std::string(1001, 'x')), std::string::npos);
}

TEST(PdfDocument, CompressedContentInflatesToThePageOperators) {
    const std::vector<Layer> layers{doc_layer("0")};
    const std::vector<SheetPage> pages{doc_sheet("Model")};
    const std::string pdf = doc_write(layers, pages, true, "");
    const std::string body = doc_object(pdf, 4);
    ASSERT_TRUE(body.starts_with("<< /Length ")) << body;
    // The expected bytes come from the same generator with the same placement, and with no layers
    // and no fonts, as for this sheet. The test thus judges the packing into the file, not the
    // operators themselves.
    const std::string expected =
        content_stream(pages[0].display_list, placement_of(pages[0]), {}, {}).bytes;
    std::size_t length = 0;
    std::string plain;
    // The 64 bytes of spare room let output that is slightly too long appear as a difference in
    // the comparison below.
    ASSERT_NO_FATAL_FAILURE(doc_inflate(body, expected.size() + 64, length, plain));
    EXPECT_EQ(plain, expected);
}

// The object numbers of the page's content streams, from its /Contents
// entry: one reference, or an array of them.
std::vector<std::size_t> doc_contents(const std::string& page) {
    std::size_t at = page.find("/Contents ");
    EXPECT_NE(at, std::string::npos) << page;
    // A fatal assertion is not possible in a function that returns a value, so the failure above
    // is followed by an early return. Without it the parsing would start from a position that does
    // not exist.
    if (at == std::string::npos) return {};
    at += 10;
    const bool array = page[at] == '[';
    // In an array the closing bracket ends the text. A single reference has no bracket, so the end
    // is placed just behind its "R", before the next key of the page.
    const std::size_t end = array ? page.find(']', at) : page.find(" R", at) + 2;
    std::vector<std::size_t> out;
    // The extraction takes three words per reference and keeps the first: "[4 0 R 5 0 R]" gives 4
    // and 5. The opening bracket must be skipped, since it would stop the first number from being
    // read.
    std::istringstream refs(page.substr(array ? at + 1 : at, end - (array ? at + 1 : at)));
    std::size_t number = 0, generation = 0;
    std::string r;
    while (refs >> number >> generation >> r) out.push_back(number);
    // An array holding a single reference fails as well, not just a missing one around several.
    EXPECT_EQ(array, out.size() > 1) << "one stream is named plainly, several in an array";
    return out;
}

// A page of short lines on two layers: 40000 write about 1.2 MB of
// operators.
SheetPage doc_many_piece_sheet(int lines) {
    ListMaker m;
    for (int i = 0; i < lines; ++i) {
        const double x = i % 300, y = i / 300.0;
        // The red value cycles through 0, 100 and 200, so neighbouring lines differ in colour. The
        // layer changes every 5000 lines: 0 to 4999 are on layer 0, 5000 to 9999 on layer 1, and
        // then back.
        m.line({{x, y}, {x + 0.3, y + 0.7}}, {.rgb = {static_cast<std::uint8_t>(i % 3 * 100), 0, 0},
                                              .layer = static_cast<std::uint32_t>(i / 5000 % 2)});
    }
    SheetPage page = doc_sheet("Model");
    page.display_list = std::move(m.list);
    page.oc_layers = {0, 1};
    return page;
}

TEST(PdfDocument, PagesOfManyPiecesInflateToTheirOperators) {
    // A page of a few pieces, and one of more pieces than are deflated at
    // once, so that the pieces are collected over several rounds. Each
    // piece is a stream of its own, each inflates alone, and together, in
    // the order the page lists them, they are the page's operators.
    for (const int lines : {40000, 200000}) {
        const std::vector<Layer> layers{doc_layer("0"), doc_layer("1")};
        const std::vector<SheetPage> pages{doc_many_piece_sheet(lines)};
        const std::string pdf = doc_write(layers, pages, true, "");
        // Must equal the page's own layer list; otherwise the expected operators would lack the
        // layer marks that the written ones carry.
        const std::vector<std::uint32_t> oc{0, 1};
        const std::string expected =
            content_stream(pages[0].display_list, placement_of(pages[0]), oc, {}).bytes;
        // Guards the premise of the test: if the operators became shorter, the page might fit into
        // fewer pieces and the test would still pass while proving less.
        ASSERT_GT(expected.size(), lines == 40000 ? (1u << 20) : (9u << 20)) << lines;
        const std::vector<std::size_t> contents = doc_contents(doc_object(pdf, 3));
        // Asks for at least one stream per full MiB of operators, which leaves the exact places of
        // the cuts open.
        EXPECT_GE(contents.size(), expected.size() >> 20) << lines;
        std::size_t packed = 0;
        std::string joined;
        for (std::size_t k = 0; k < contents.size(); ++k) {
            // The streams follow the page, before its layer groups.
            EXPECT_EQ(contents[k], 4 + k);
            std::size_t length = 0;
            std::string plain;
            ASSERT_NO_FATAL_FAILURE(
                doc_inflate(doc_object(pdf, contents[k]), expected.size() + 64, length, plain));
            packed += length;
            joined += plain;
        }
        EXPECT_LT(packed, expected.size() / 3) << lines;
        // Compared inside EXPECT_TRUE so that a mismatch prints two sizes and not megabytes of
        // operators.
        EXPECT_TRUE(joined == expected) << lines << " lines: inflated " << joined.size()
                                        << " bytes, expected " << expected.size();
        // The layer groups are numbered after the last stream.
        EXPECT_EQ(doc_object(pdf, 4 + contents.size()), "<< /Type /OCG /Name (0) >>");
    }
}

TEST(PdfDocument, ManyStreamsRenderAsTheOnePlainStream) {
    if (std::system("pdftoppm -v >/dev/null 2>&1") != 0)
        GTEST_SKIP()
            << "pdftoppm is not installed (apt install poppler-utils); the files were not rendered";
    // Strokes, fills and transparency cut across the pieces: the page must
    // draw as the same operators in one stream draw.
    ListMaker m;
    m.list = doc_many_piece_sheet(40000).display_list;
    for (int i = 0; i < 3000; ++i) {
        // One y uses integer division and the x a remainder, giving 50 rows of 60 cells: x runs
        // from 0 to 295 and y from 0 to 98. Each cell has a fill on layer 1 and a transparent line
        // on layer 0, so layer and transparency keep switching and a cut between pieces is likely
        // to fall amid such state.
        const double x = i % 60 * 5.0, y = i / 60 * 2.0;
        m.fill({{x, y}, {x + 3, y}, {x, y + 1.5}}, {.rgb = {0, 90, 200}, .layer = 1});
        m.line({{x, y}, {x + 4, y + 1}}, {.transparency = 40, .layer = 0});
    }
    SheetPage page = doc_sheet("Model");
    page.display_list = std::move(m.list);
    page.oc_layers = {0, 1};
    const std::vector<Layer> layers{doc_layer("0"), doc_layer("1")};
    const std::vector<SheetPage> pages{std::move(page)};
    const std::string packed = doc_write(layers, pages, true, "packed");
    // With a single stream the comparison below would set two equal layouts side by side and prove
    // nothing.
    ASSERT_GT(doc_contents(doc_object(packed, 3)).size(), 1u);
    // Error text is merged into the image data on purpose. A message printed ahead of the picture
    // breaks the "P5" start that a binary grey image must have, and is then shown by the check
    // below.
    const auto many = test::run_reader("pdftoppm -r 40 -gray {} 2>&1", packed, "many");
    const auto one = test::run_reader("pdftoppm -r 40 -gray {} 2>&1",
                                      doc_write(layers, pages, false, "packed"), "one");
    ASSERT_TRUE(many && one) << "pdftoppm could not be started";
    ASSERT_TRUE(many->output.starts_with("P5\n")) << many->output.substr(0, 200);
    EXPECT_TRUE(many->output == one->output) << "the page of many streams draws other pixels";
}

TEST(PdfDocument, TransparencyStatesInThePageResources) {
    ListMaker m;
    // The opaque line in the middle needs a state of its own, /T0, to undo the transparency set
    // before it. The 95 is held at 90, which gives an opacity of 0.1. The states appear in order
    // of first use.
    m.line({{0, 0}, {1, 1}}, {.transparency = 50});
    m.line({{0, 0}, {1, 1}});
    m.line({{0, 0}, {1, 1}}, {.transparency = 95});
    SheetPage page = doc_sheet("Model");
    page.display_list = std::move(m.list);
    const std::vector<Layer> layers{doc_layer("0")};
    const std::vector<SheetPage> pages{std::move(page)};
    EXPECT_EQ(
        doc_object(doc_write(layers, pages, true, ""), 3),
        "<< /Type /Page /Parent 2 0 R /Resources << /ExtGState << /T50 << /Type /ExtGState /CA 0.5 "
        "/ca 0.5 >> /T0 << /Type /ExtGState /CA 1 /ca 1 >> /T90 << /Type /ExtGState /CA 0.1 /ca "
        "0.1 "
        ">> >> >> /MediaBox [0 0 841.89 595.276] /Contents 4 0 R >>");
}

TEST(PdfDocument, LinksBecomeAnnotationsInCreationOrder) {
    SheetPage page = doc_sheet("Model");
    // The refused link in the middle uses up no object number, so the two accepted ones are
    // objects 5 and 6 without a gap. The 0.0004 is written as 0, as lengths keep three decimals,
    // while 2.5 and 30.25 stay as they are.
    page.links = {{{1, 2, 3, 4}, "mailto:a@b.c"},
                  {{5, 6, 7, 8}, "data:text/html,x"},
                  {{0.0004, 2.5, 30.25, 40}, "sheets/plan a.pdf"}};
    const std::vector<Layer> layers{doc_layer("0")};
    const std::vector<SheetPage> pages{std::move(page)};
    const std::string pdf = doc_write(layers, pages, true, "");
    EXPECT_EQ(doc_object(pdf, 5),
              "<< /Type /Annot /Subtype /Link /Rect [1 2 3 4] /Border [0 0 0] /A << /S "
              "/URI /URI (mailto:a@b.c) >> >>");
    EXPECT_EQ(doc_object(pdf, 6),
              "<< /Type /Annot /Subtype /Link /Rect [0 2.5 30.25 40] /Border [0 0 0] /A "
              "<< /S /URI /URI (sheets/plan%20a.pdf) >> >>");
    EXPECT_TRUE(doc_object(pdf, 3).ends_with("/Contents 4 0 R /Annots [5 0 R 6 0 R] >>"));
    // The blank after the word keeps the page's /Annots key out of the count.
    EXPECT_EQ(doc_count(pdf, "/Annot "), 2u);
}

TEST(PdfDocument, LinkAddresses) {
    // An empty token means that the address is refused. Otherwise it is the complete PDF string,
    // with its parentheses and with parentheses and backslashes inside it escaped.
    const struct {
        std::string address;
        std::optional<std::string> token;
    } cases[] = {
        {"https://example.com/x?a=(1)", "(https://example.com/x?a=\\(1\\))"},
        {"HTTP://EXAMPLE.COM", "(HTTP://EXAMPLE.COM)"},
        {"mailto:someone@example.com", "(mailto:someone@example.com)"},
        {"sheets/plan a.pdf", "(sheets/plan%20a.pdf)"},
        {"../details.pdf#page=2", "(../details.pdf#page=2)"},
        {"dir/a:b.pdf", "(dir/a:b.pdf)"}, // the colon is inside the path
        {"  \t https://x.org \n", "(https://x.org)"},
        {"https://x.org/\xC3\xA9t\xC3\xA9", "(https://x.org/%C3%A9t%C3%A9)"},
        {"https://x.org/back\\slash", "(https://x.org/back\\\\slash)"},
        {"javascript:alert(1)", std::nullopt},
        {"  JaVaScRiPt:alert(1)", std::nullopt},
        {"vbscript:x", std::nullopt},
        {"data:text/html,x", std::nullopt},
        {"data", std::nullopt},         // even without a colon
        {"tel:+4912345", "(tel:+4912345)"},
        {"ftp://x.org/f", std::nullopt}, // nor other transfer or launcher schemes
        {"file:///etc/passwd", std::nullopt},
        {"C:\\Windows\\x.exe", std::nullopt},
        {"//server/share/x.pdf", std::nullopt},
        {"\\\\server\\share", std::nullopt},
        {":nothing", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"https://x.org/" + std::string(2034, 'a'),
         "(https://x.org/" + std::string(2034, 'a') + ")"},
        {"https://x.org/" + std::string(2035, 'a'), std::nullopt}, // 2049 bytes
    };
    for (const auto& c : cases) EXPECT_EQ(link_address(c.address), c.token) << c.address;
}

TEST(PdfDocument, FontsFollowThePagesAndAreNamedInTheirResources) {
    auto face_a = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{7});
    auto face_b = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{8});
    auto face_c = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{9});
    fonts::Fonts collected;
    collected.fonts.resize(2);
    collected.fonts[0].subset = {10};
    collected.fonts[1].subset = {11};
    // The third face is not embedded but still has the number 0. Code that looked at the number
    // without the flag would show its glyph in the font of the first face.
    collected.faces = {{{face_a, 0}, true, 0}, {{face_b, 0}, true, 1}, {{face_c, 0}, false, 0}};
    // The lookup key is the address of the font bytes plus the face index within the file, and
    // each entry here has index 0. A glyph asking for face 1 of the same bytes therefore finds
    // nothing and stays an outline.
    for (std::size_t i = 0; i < collected.faces.size(); ++i)
        collected.slots[{collected.faces[i].face.font.get(), 0}] = i;

    ListMaker first;
    first.glyph(36, U'A', {10, 10}, 5, {}, face_b);
    first.glyph(37, U'B', {20, 10}, 5, {}, face_c); // not embedded: outlines
    ListMaker second;
    second.glyph(38, U'C', {10, 10}, 5, {}, face_a);
    second.glyph(39, U'D', {20, 10}, 5, {}, face_b);
    second.glyph(0, U'E', {30, 10}, 5, {}, face_a);     // glyph 0: outlines
    second.glyph(40, U'F', {40, 10}, 5, {}, face_a, 1); // another face of the same file
    std::vector<SheetPage> pages{doc_sheet("One"), doc_sheet("Two")};
    pages[0].display_list = std::move(first.list);
    pages[1].display_list = std::move(second.list);

    // The map is keyed by the position of the text record on the page. Records 2 and 3, glyph 0
    // and the face without a slot, have no entry, which tells the content writer to draw their
    // outlines.
    const TextMap map = text_map(pages[1].display_list, collected);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(0).font, 0u);
    EXPECT_EQ(map.at(1).font, 1u);

    const std::vector<Layer> layers{doc_layer("0")};
    const std::string pdf = assemble(layers, pages, collected, false, "", &doc_fake_font_writer);
    // 3/4 page One, 5/6 page Two, 7–11 font 0, 12–16 font 1, 17 info.
    EXPECT_EQ(doc_object(pdf, 11), "<< /Type /Font /Subtype /Type0 /BaseFont /FAKE10 >>");
    EXPECT_EQ(doc_object(pdf, 16), "<< /Type /Font /Subtype /Type0 /BaseFont /FAKE11 >>");
    // Page One uses the second font alone and still calls it /F1: the name comes from the font's
    // number in the document, not from its place on the page. The page also refers to object 16,
    // which is written after it.
    EXPECT_EQ(doc_object(pdf, 3).substr(0, 75),
              "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 16 0 R >> >> /Media");
    EXPECT_NE(doc_object(pdf, 5).find("/Resources << /Font << /F0 11 0 R /F1 16 0 R >> >>"),
              std::string::npos);
    EXPECT_TRUE(doc_object(pdf, 17).starts_with("<< /Producer"));
    const std::string page_one = doc_object(pdf, 4);
    // One glyph shown as text and one filled path add up to the two glyphs on the page, so neither
    // is drawn twice or lost.
    EXPECT_EQ(doc_count(page_one, " Tj\n"), 1u);
    EXPECT_EQ(doc_count(page_one, "h\nf\n"),
              1u); // the glyph of the face left out, as its triangles
}

// Documents with every kind of object the writer makes (fonts aside).
struct DocCheckCase {
    // Serves as the document's title as well as the label of the run and of its failure message.
    const char* name;
    std::vector<SheetPage> pages;
    bool compress;
};

std::vector<DocCheckCase> doc_check_cases() {
    SheetPage busy = doc_sheet("Model", 1);
    busy.links = {{{20, 20, 300, 150}, "https://example.com"}, {{1, 1, 2, 2}, "javascript:x"}};
    ListMaker m;
    // The sheet's red line on layer 1 is kept and the other kinds are added behind it. Layer 1 is
    // off in the shared layer table, so this document also has a group listed as off.
    m.list = std::move(busy.display_list);
    m.line({{0, 0}, {50, 50}}, {.transparency = 40, .layer = 2});
    m.add(zendral_render::kPoint, {{5, 5}}, {.layer = 2});
    m.add(zendral_render::kXLine, {{5, 5}, {1, 1}}, {});
    m.fill({{0, 0}, {10, 0}, {0, 10}}, {.rgb = {0, 200, 0}});
    m.add(zendral_render::kMask, {{20, 20}, {30, 20}, {20, 30}}, {});
    busy.display_list = std::move(m.list);
    busy.oc_layers = {1, 2};
    std::vector<DocCheckCase> out;
    out.push_back({"one_plain", {doc_sheet("Model")}, false});
    out.push_back({"busy_compressed", {busy}, true});
    out.push_back({"busy_plain", {busy}, false});
    out.push_back({"three_sheets",
                   {doc_sheet("Layout1", 2), doc_sheet("Layout2", 1), doc_sheet("Étage", 2)},
                   true});
    // The large page comes first so that the numbers of the second page, its links and its groups
    // all depend on how many streams the first one took.
    out.push_back({"many_streams", {doc_many_piece_sheet(40000), busy}, true});
    return out;
}

// The table has to reach index 2, the highest layer the cases use. A shorter one would quietly
// drop groups instead of testing them.
const std::vector<Layer> kDocCheckLayers{doc_layer("0"), doc_layer("Walls", false),
                                         doc_layer("Plan")};

TEST(PdfDocument, QpdfAcceptsTheWrittenFiles) {
    if (std::system("qpdf --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "qpdf is not installed (apt install qpdf); the files were not checked";
    std::vector<DocCheckCase> docs = doc_check_cases();
    // Added for this check alone: a document without pages has a structure to check but nothing to
    // render.
    docs.push_back({"no_pages", {}, true});
    for (const auto& d : docs) {
        const auto run =
            test::run_reader("qpdf --check {} 2>&1",
                             doc_write(kDocCheckLayers, d.pages, d.compress, d.name), d.name);
        ASSERT_TRUE(run) << "qpdf could not be started";
        // qpdf also leaves with a nonzero status for mere warnings, so 0 asks for more than a file
        // it could repair.
        EXPECT_EQ(run->status, 0) << d.name << ":\n" << run->output;
        EXPECT_NE(run->output.find("No syntax or stream encoding errors found"), std::string::npos)
            << d.name << ":\n"
            << run->output;
    }
}

TEST(PdfDocument, PopplerRendersTheWrittenFilesWithoutComplaint) {
    if (std::system("pdftoppm -v >/dev/null 2>&1") != 0)
        GTEST_SKIP()
            << "pdftoppm is not installed (apt install poppler-utils); the files were not rendered";
    for (const auto& d : doc_check_cases()) {
        // Rendering parses every content stream; poppler reports any operator
        // it cannot read as a syntax error or warning.
        const auto run =
            test::run_reader("pdftoppm -r 12 -png {} 2>&1 >/dev/null",
                             doc_write(kDocCheckLayers, d.pages, d.compress, d.name), d.name);
        ASSERT_TRUE(run) << "pdftoppm could not be started";
        EXPECT_EQ(run->output, "") << d.name;
    }
}

TEST(PdfDocument, ReadersAcceptEveryGoldenFile) {
    if (!test::readers_present())
        GTEST_SKIP() << "qpdf or pdftoppm is not installed (scripts/install-deps.sh adds them)";
    std::size_t checked = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(zendral_test::data_dir())) {
        if (entry.path().extension() != ".pdf") continue;
        test::expect_readers_accept(test::pdf_read_text_file(entry.path()),
                                    entry.path().stem().string());
        ++checked;
    }
    // Without this the test would pass when the directory holds no PDF at all, for instance after
    // the golden files were moved.
    EXPECT_GT(checked, 0u);
}

} // namespace
} // namespace zendral_io::pdf
