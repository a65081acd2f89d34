// PDFBOOK: which closed polylines are sheet frames and how they group into
// books, the plot each book gets, the names and files of the books (never
// replacing a file next to the drawing, never leaving the chosen folder),
// every refusal, and real PDF books read back by independent readers. A
// recording plot hook stands in for the plotter, except in the last test.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../session/catalog_translator.hpp"
#include "../../write_targets.hpp"
#include "cmd/plot/pdfbook.hpp"
#include "pdf_pages.hpp"
#include "pdf_test_util.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::LwPolyline;
using zendral_model::Space;
namespace ex = zendral_engine::cmd::exchange;
namespace fl = zendral_engine::cmd::file;
namespace fs = std::filesystem;

const std::string kA4 = "ISO A4 (210.00 x 297.00 MM)";
const std::string kA3 = "ISO A3 (297.00 x 420.00 MM)";

// A rectangle w × h with its lower-left corner at (x, y) as a polyline,
// closed unless told otherwise.
void add_rect(Drawing& d, double x, double y, double w, double h, bool closed = true) {
    LwPolyline pl;
    // The four corners run anticlockwise from the lower left. The first is not repeated at the
    // end; the closing edge exists through the `closed` flag alone, so clearing it gives the same
    // outline with one side open.
    for (Vec2 p : {Vec2{x, y}, Vec2{x + w, y}, Vec2{x + w, y + h}, Vec2{x, y + h}})
        pl.vertices.push_back(PolyVertex::make(p));
    pl.closed = closed;
    ASSERT_TRUE(d.add(Space::model(), {}, EntityKind{std::move(pl)}));
}

// The books in short: per book, per frame "paper width x height landscape@x,y".
std::vector<std::vector<std::string>> shown(const ex::FrameBooks& found) {
    std::vector<std::vector<std::string>> books;
    for (const auto& book : found.books) {
        books.emplace_back();
        for (const ex::Frame& f : book) {
            // %g prints six significant digits, so a height of 297.0004 shows as 297, while small
            // offsets such as y = 0.0004 stay visible.
            char box[96];
            std::snprintf(box, sizeof box, "%gx%g@%g,%g", f.bounds.width(), f.bounds.height(),
                          f.bounds.min.x, f.bounds.min.y);
            // The first six characters are enough to tell the papers apart here: "ISO A4", "ISO
            // A3", "ANSI A". L stands for landscape and P for upright.
            books.back().push_back(f.paper.substr(0, 6) + (f.landscape ? " L " : " P ") + box);
        }
    }
    return books;
}

// Two rows: three A4 sheets standing on y = 0, added out of order, and two
// A3 sheets turned on their side at y = 500.
Drawing two_rows() {
    // Both rows are 297 high, since an A3 sheet on its side is as high as an upright A4, so one
    // frame height finds them all. The left edges are added as 500, 0, 250 to make the sorting
    // visible.
    Drawing d = Drawing::new_metric();
    add_rect(d, 500, 0, 210, 297);
    add_rect(d, 0, 0, 210, 297);
    add_rect(d, 250, 0, 210, 297);
    add_rect(d, 500, 500, 420, 297);
    add_rect(d, 0, 500, 420, 297);
    return d;
}

TEST(FrameBooks, RowsOfFramesBecomeBooksBottomRowFirstFramesLeftToRight) {
    // The height is given in millimetres and the last argument is the millimetres in one drawing
    // unit.
    const ex::FrameBooks found = ex::frame_books(two_rows(), 297, 1);
    EXPECT_EQ(shown(found),
              (std::vector<std::vector<std::string>>{
                  {"ISO A4 P 210x297@0,0", "ISO A4 P 210x297@250,0", "ISO A4 P 210x297@500,0"},
                  {"ISO A3 L 420x297@0,500", "ISO A3 L 420x297@500,500"}}));
    EXPECT_EQ(found.skipped, 0u);
    // `shown` cuts the paper names short, so the full ones are checked here.
    EXPECT_EQ(found.books[0][0].paper, kA4);
    EXPECT_EQ(found.books[1][0].paper, kA3);
}

TEST(FrameBooks, OnlyClosedPolylinesOfTheFrameHeightAndAPapersSizeAreFrames) {
    using Books = std::vector<std::vector<std::string>>;
    // `skipped` counts closed polylines that have the frame height but fit no paper. Open
    // polylines and rectangles of another height are passed over without being counted. `draw` is
    // a plain function pointer, so its lambdas cannot capture anything.
    struct Case {
        const char* what;
        void (*draw)(Drawing&);
        double height;
        double unit;
        Books books;
        std::size_t skipped;
    } const cases[] = {
        {"no paper is 250 wide", [](Drawing& d) { add_rect(d, 0, 0, 250, 297); }, 297, 1, {}, 1},
        {"open polylines and lines are no frames",
         [](Drawing& d) {
             add_rect(d, 0, 0, 210, 297, false);
             for (auto [a, b] : {std::pair{Vec2{0, 0}, Vec2{210, 0}},
                                 {{210, 0}, {210, 297}},
                                 {{210, 297}, {0, 297}},
                                 {{0, 297}, {0, 0}}})
                 ASSERT_TRUE(d.add(Space::model(), {},
                                   EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}}));
         },
         297,
         1,
         {},
         0},
        {"0.0006 too high is another height, 0.0004 is not",
         [](Drawing& d) {
             // The limit lies between the two: 0.0006 off is taken for another height and not
             // counted as skipped, 0.0004 off still passes for 297.
             add_rect(d, 0, 0, 210, 297.0006);
             add_rect(d, 300, 0, 210, 297.0004);
         },
         297,
         1,
         {{"ISO A4 P 210x297@300,0"}},
         0},
        {"within half a millimetre of the paper",
         [](Drawing& d) {
             // A4 is 210 wide. 210.5 is exactly half a millimetre off and still fits; 209.4 is 0.6
             // off, so it is skipped and counted.
             add_rect(d, 0, 0, 210.5, 297);
             add_rect(d, 300, 0, 209.4, 297);
         },
         297,
         1,
         {{"ISO A4 P 210.5x297@0,0"}},
         1},
        {"rows are told apart in thousandths",
         [](Drawing& d) {
             // Rows go by the rounded thousandth, not by distance. 0.0004 rounds to 0, while
             // 0.0006 and 0.0014 both round to 0.001. The first two are just 0.0002 apart yet fall
             // in different rows; the last two are 0.0008 apart and share one.
             add_rect(d, 0, 0.0004, 210, 297);
             add_rect(d, 300, 0.0006, 210, 297);
             add_rect(d, 600, 0.0014, 210, 297);
         },
         297,
         1,
         {{"ISO A4 P 210x297@0,0.0004"},
          {"ISO A4 P 210x297@300,0.0006", "ISO A4 P 210x297@600,0.0014"}},
         0},
        {"a drawing in metres",
         [](Drawing& d) { add_rect(d, 0, 0, 0.21, 0.297); },
         297,
         1000,
         {{"ISO A4 P 0.21x0.297@0,0"}},
         0},
        {"another frame height reaches other papers",
         [](Drawing& d) {
             add_rect(d, 0, 0, 297, 210);   // A4 on its side
             add_rect(d, 400, 0, 148, 210); // A5
             add_rect(d, 600, 0, 210, 297); // too high now
         },
         210,
         1,
         {{"ISO A4 L 297x210@0,0", "ISO A5 P 148x210@400,0"}},
         0},
        {"inch papers",
         [](Drawing& d) { add_rect(d, 0, 0, 215.9, 279.4); },
         279.4,
         1,
         {{"ANSI A P 215.9x279.4@0,0"}},
         0},
        {"rows too far out to tell apart are left out",
         [](Drawing& d) {
             // In thousandths 1e13 becomes 1e16, beyond 2^53 (about 9.007e15), where a double can
             // no longer hold each whole number. The height still comes out as exactly 297 there,
             // so it is the row that rules these frames out, and they are not counted as skipped.
             add_rect(d, 0, 1e13, 210, 297);
             add_rect(d, 0, -1e13, 210, 297);
         },
         297,
         1,
         {},
         0},
        {"equal left edges keep their draw order",
         [](Drawing& d) {
             // Both left edges are 0, so the sort has to be stable: the A3 was drawn first and
             // stays first, although the A4 is narrower.
             add_rect(d, 0, 0, 420, 297);
             add_rect(d, 0, 0, 210, 297);
         },
         297,
         1,
         {{"ISO A3 L 420x297@0,0", "ISO A4 P 210x297@0,0"}},
         0},
    };
    for (const Case& c : cases) {
        Drawing d = Drawing::new_metric();
        c.draw(d);
        const ex::FrameBooks found = ex::frame_books(d, c.height, c.unit);
        EXPECT_EQ(shown(found), c.books) << c.what;
        EXPECT_EQ(found.skipped, c.skipped) << c.what;
    }
}

TEST(FrameBooks, OnlyTheFirstHundredThousandEntitiesAreLookedAt) {
    Drawing d = Drawing::new_metric();
    // The loop adds one point fewer than the limit, so the first rectangle is the last entity
    // within it and the second is one past it. Entities that can never be frames use up the limit
    // too.
    for (std::size_t i = 0; i + 1 < ex::kMostFrameEntities; ++i)
        ASSERT_TRUE(d.add(Space::model(), {}, EntityKind{zendral_model::Point{}}));
    add_rect(d, 0, 0, 210, 297); // the last one looked at
    add_rect(d, 300, 0, 210, 297);
    EXPECT_EQ(shown(ex::frame_books(d, 297, 1)),
              (std::vector<std::vector<std::string>>{{"ISO A4 P 210x297@0,0"}}));
}

// What one plot of a book was handed.
struct BookCall {
    Space space = Space::model();
    json options;
};

// A session on the two-row drawing, never saved, whose plot hook records
// each call and gives "%PDF-<n>" for the n-th call, or fails for call
// `refused`.
struct Booking {
    // Declared ahead of the harness, so the file and plot routes exist before the session and are
    // released after it.
    file_test::Routed io;
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    std::vector<BookCall> calls;
    // Counted from 1, like the number in the fake PDF. When it is empty it equals no call number
    // and nothing is refused.
    std::optional<std::size_t> refused;

    Booking() {
        s.docs[0].drawing = std::make_shared<const Drawing>(two_rows());
        // The hook holds `this`, so a Booking must stay where it was made: a copied or moved one
        // would still record into the old object.
        io.route().plot = [this](const Drawing&, const Space& space,
                                 const json& options) -> fl::BytesResult {
            // Recorded before the refusal is tested, so the size of the list is the number of the
            // current call, and a refused call is counted too.
            calls.push_back({space, options});
            if (refused == calls.size()) return zendral_base::fail(std::string("out of paper"));
            return "%PDF-" + std::to_string(calls.size());
        };
    }
    Drawing& setup() { return zendral_model::make_mut(s.docs[0].drawing); }
    // Clearing the list restarts the numbering, so the first book of each run made through here is
    // "%PDF-1" again, whatever ran before.
    json ok(const json& args) {
        calls.clear();
        return file_test::ok(s, "pdfbook", args);
    }
    std::string error(const json& args) {
        calls.clear();
        return file_test::error_of(s, "pdfbook", args);
    }
    // The name and the file (or "data") of each book of a run.
    std::vector<std::string> books(const json& args) {
        std::vector<std::string> out;
        // Kept in a variable because the loop walks a part of it; looping straight over a part of
        // the returned temporary could leave the loop with a dead reference.
        const json result = ok(args);
        for (const json& b : result["books"])
            out.push_back(b["name"].get<std::string>() + " " +
                          (b.contains("path") ? b["path"].get<std::string>() : "data"));
        return out;
    }
};

// The page entry expected in the plot options. The window is given as two corners, so a frame at
// (250, 0) of 210 by 297 runs from (250, 0) to (460, 297).
json page(double x, double y, double w, double h, const std::string& paper, bool landscape) {
    return {{"landscape", landscape}, {"paper", paper}, {"window", {{x, y}, {x + w, y + h}}}};
}

TEST(PdfBook, EachBookIsOnePlotOfModelSpaceWithAPagePerFrame) {
    Booking b;
    const json r = b.ok(json::object());
    // The drawing has no file and no `path` is given, so each book comes back in the reply as
    // base64 text and the name falls back to "Drawing". The 6 bytes are the length of "%PDF-1".
    EXPECT_EQ(r, (json{{"books",
                        {{{"bytes", 6},
                          {"data", fl::base64_encode("%PDF-1")},
                          {"layout", "Model"},
                          {"name", "Drawing"},
                          {"pages", 3}},
                         {{"bytes", 6},
                          {"data", fl::base64_encode("%PDF-2")},
                          {"layout", "Model"},
                          {"name", "Drawing-2"},
                          {"pages", 2}}}},
                       {"message", "Plotted 2 book(s), 5 sheet(s)"},
                       {"skipped", 0}}));
    ASSERT_EQ(b.calls.size(), 2u);
    EXPECT_TRUE(b.calls[0].space.is_model());
    // One call carries the pages of a whole book. The margins are zero, so none of the sheet is
    // taken away from the frame's window.
    EXPECT_EQ(b.calls[0].options,
              (json{{"layout", "Model"},
                    {"margins", {0, 0, 0, 0}},
                    {"pages",
                     {page(0, 0, 210, 297, kA4, false), page(250, 0, 210, 297, kA4, false),
                      page(500, 0, 210, 297, kA4, false)}}}));
    EXPECT_EQ(b.calls[1].options["pages"],
              (json{page(0, 500, 420, 297, kA3, true), page(500, 500, 420, 297, kA3, true)}));
    // Plotting is not an edit, so it must leave nothing to undo.
    EXPECT_TRUE(b.s.docs[0].undo.empty());
}

TEST(PdfBook, ArgumentsOfTheWrongKindFallBackToTheirDefaults) {
    Booking b;
    b.setup().model = {};
    // Three frames that tell which height was used. At the default 297 the first is a sheet and
    // the second, 250 wide, is skipped. At 210 the third is a sheet and nothing is skipped. So
    // "210" given as text, which reports one skipped, was read as the default.
    add_rect(b.setup(), 0, 0, 210, 297);
    add_rect(b.setup(), 0, 500, 250, 297);
    add_rect(b.setup(), 0, 1000, 297, 210);
    const std::string none = "invalid parameters for `pdfbook`: no closed polylines ";
    struct Case {
        json args;
        // With a unit of 2 the frames measure 594 and 420 mm in height, so none is 297 high and
        // the run is refused. A unit of 0 falls back to 1 and plots as usual.
        std::string outcome; // the message, or the error
    } const cases[] = {
        {nullptr, "Plotted 1 book(s), 1 sheet(s) skipped 1"},
        {{{"frameHeight", 0}}, "Plotted 1 book(s), 1 sheet(s) skipped 1"},
        {{{"frameHeight", -5}}, "Plotted 1 book(s), 1 sheet(s) skipped 1"},
        {{{"frameHeight", "210"}}, "Plotted 1 book(s), 1 sheet(s) skipped 1"},
        {{{"unit", 0}, {"path", 3}, {"names", "x"}}, "Plotted 1 book(s), 1 sheet(s) skipped 1"},
        {{{"frameHeight", 210}}, "Plotted 1 book(s), 1 sheet(s) skipped 0"},
        {{{"frameHeight", 420.5}}, none + "420.5 mm high (sheet frames) in model space"},
        {{{"unit", 2}}, none + "297 mm high (sheet frames) in model space"},
    };
    for (const Case& c : cases) {
        auto r = b.s.execute("pdfbook", c.args);
        const std::string got = r ? r->get()["message"].get<std::string>() + " skipped " +
                                        std::to_string(r->get()["skipped"].get<int>())
                                  : r.error().text();
        EXPECT_EQ(got, c.outcome) << c.args.dump();
    }
    b.setup().model = {};
    EXPECT_EQ(b.error(json::object()), none + "297 mm high (sheet frames) in model space");
    // The refusal comes before the plotter is asked for anything.
    EXPECT_TRUE(b.calls.empty());
}

TEST(PdfBook, BooksAreNamedFromThePathOrTheNamesGiven) {
    file_test::TempDir dir;
    Booking b;
    add_rect(b.setup(), 0, 1000, 210, 297); // a third row
    // The expected entry when the file is called after the book. Cases in which the two differ are
    // written out in full.
    const auto in = [&](const std::string& name) { return name + " " + dir.file(name + ".pdf"); };
    using Names = std::vector<std::string>;
    // A `^` in the file name separates book names: North^South names two books, and the third
    // takes the whole name with `_` for `^` and its number, North_South-3. The extension given is
    // dropped, so Plan.dwg gives Plan.pdf.
    struct Case {
        json args;
        // In `names` an empty text holds its place and falls back to the numbered name, while a
        // number is dropped and the next name moves up. So "A", "", 7, "B" gives A, Plan-2, B.
        Names books;
    } const cases[] = {
        {{{"path", dir.file("North^South.pdf")}}, {in("North"), in("South"), in("North_South-3")}},
        {{{"path", dir.file("Plan.dwg")}}, {in("Plan"), in("Plan-2"), in("Plan-3")}},
        {{{"path", dir.file("Plan.pdf")}, {"names", {"A", "", 7, "B"}}},
         {in("A"), in("Plan-2"), in("B")}},
        {{{"path", dir.file("Plan.pdf")}, {"names", {"Ground floor", "1/2"}}},
         {in("Ground floor"), in("1_2"), in("Plan-3")}},
        {{{"names", {"East", "West"}}}, {"East data", "West data", "Drawing-3 data"}},
        // Names cleaned for files cannot climb out of the folder.
        {{{"path", dir.file("P.pdf")}, {"names", {"../../up", "/abs/x", ".."}}},
         {in(".._.._up"), in("_abs_x"), in("..")}},
        // Two books of one name write two files.
        {{{"path", dir.file("P.pdf")}, {"names", {"Same", "Same", "Same-2"}}},
         {in("Same"), "Same " + dir.file("Same-2.pdf"), "Same-2 " + dir.file("Same-2-2.pdf")}},
    };
    // The cases share one folder and Plan-2.pdf is written more than once under the same name:
    // with a `path` given, files of earlier runs are replaced. A name is moved on just when the
    // same run has used it, as with Same-2.pdf, which turns the third book into Same-2-2.pdf.
    for (const Case& c : cases) EXPECT_EQ(b.books(c.args), c.books) << c.args.dump();

    std::vector<std::string> made;
    for (const auto& e : fs::recursive_directory_iterator(dir.path))
        made.push_back(fs::relative(e.path(), dir.path).string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    // The case without a path adds no file.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made,
              (Names{"...pdf", ".._.._up.pdf", "1_2.pdf", "A.pdf", "B.pdf", "Ground floor.pdf",
                     "North.pdf", "North_South-3.pdf", "Plan-2.pdf", "Plan-3.pdf", "Plan.pdf",
                     "Same-2-2.pdf", "Same-2.pdf", "Same.pdf", "South.pdf", "_abs_x.pdf"}));
}

TEST(PdfBook, NextToTheDrawingAnExistingFileIsKeptAndAFreeNameTaken) {
    file_test::TempDir dir;
    Booking b;
    // A drawing with a path and no `path` argument is what sends the books next to the drawing,
    // where existing files are kept.
    b.s.docs[0].path = dir.file("Plan.dwg");

    // The first run finds the names free.
    EXPECT_EQ(b.books(nullptr), (std::vector<std::string>{"Plan " + dir.file("Plan.pdf"),
                                                          "Plan-2 " + dir.file("Plan-2.pdf")}));
    EXPECT_EQ(file_test::slurp(dir.file("Plan.pdf")), "%PDF-1");

    // The second keeps both, and says where the books went instead.
    const json r = b.ok(json::object());
    // The first book wants Plan.pdf, finds it and Plan-2.pdf taken, and gets Plan-3.pdf. The
    // second is named Plan-2, so its number is added to that name: Plan-2-2.pdf.
    EXPECT_EQ(r["books"][0]["path"], dir.file("Plan-3.pdf"));
    EXPECT_EQ(r["books"][1]["path"], dir.file("Plan-2-2.pdf"));
    EXPECT_EQ(r["message"], "Plotted 2 book(s), 5 sheet(s); kept the existing " +
                                dir.file("Plan.pdf") + ", wrote " + dir.file("Plan-3.pdf") +
                                "; kept the existing " + dir.file("Plan-2.pdf") + ", wrote " +
                                dir.file("Plan-2-2.pdf"));
    EXPECT_EQ(file_test::slurp(dir.file("Plan.pdf")), "%PDF-1");
    EXPECT_EQ(file_test::slurp(dir.file("Plan-2.pdf")), "%PDF-2");
    // The numbering restarts with each run, so the second run's first book is also "%PDF-1".
    EXPECT_EQ(file_test::slurp(dir.file("Plan-3.pdf")), "%PDF-1");

    // A dangling link is something in the way too; a path the caller gives
    // is replaced as asked.
    b.setup().model = {};
    add_rect(b.setup(), 0, 0, 210, 297);
    b.s.docs[0].path = dir.file("sub/Site.dxf");
    fs::create_directories(dir.path / "sub");
    // The link points to a file that does not exist. A plain existence test follows the link and
    // finds nothing, and writing through it would create `nowhere`, so the link itself has to
    // count as a taken name.
    fs::create_symlink(dir.file("sub/nowhere"), dir.file("sub/Site.pdf"));
    EXPECT_EQ(b.books(json::object()),
              (std::vector<std::string>{"Site " + dir.file("sub/Site-2.pdf")}));
    EXPECT_FALSE(fs::exists(dir.file("sub/nowhere")));
    file_test::spit(dir.file("Plan.pdf"), "replaced when asked");
    EXPECT_EQ(b.books({{"path", dir.file("Plan.pdf")}}),
              (std::vector<std::string>{"Plan " + dir.file("Plan.pdf")}));
    EXPECT_EQ(file_test::slurp(dir.file("Plan.pdf")), "%PDF-1");
}

// Typed, the result is echoed in the interface's language from whole
// templates with the counts and paths as values: several kept files are said
// as the count and a sentence for each kept file, never as English clauses
// glued to a translated head, while the history keeps the English of each
// line and JSON callers read the one line of clauses (above).
TEST(PdfBook, TypedTheResultIsEchoedInWholeTranslatedSentences) {
    // The keys are whole templates with their placeholders, looked up before the values go in,
    // which lets the German put the words in another order. There is one for no kept file, one for
    // a single kept file, and one for the line each kept file gets when there are several.
    static const std::map<std::string_view, std::string_view> german = {
        {"Plotted {n} book(s), {sheets} sheet(s)",
         "{n} Plansatz/Plans\xC3\xA4tze mit {sheets} Blatt/Bl\xC3\xA4ttern geplottet"},
        {"Plotted {n} book(s), {sheets} sheet(s); kept the existing {kept}, wrote {path}",
         "{n} Plansatz/Plans\xC3\xA4tze mit {sheets} Blatt/Bl\xC3\xA4ttern geplottet; "
         "vorhandene Datei {kept} beibehalten, {path} geschrieben"},
        {"Kept the existing {kept}, wrote {path}",
         "Vorhandene Datei {kept} beibehalten, {path} geschrieben"},
    };
    const std::string head = "2 Plansatz/Plans\xC3\xA4tze mit 5 Blatt/Bl\xC3\xA4ttern geplottet";
    using Lines = std::vector<std::string>;
    // One kept file is told in the same line as the count; with two, the count stands alone and
    // each kept file gets its own line. With just Plan-2 there, Plan.pdf is free and the second
    // book moves to Plan-2-2.pdf.
    struct Case {
        Lines existing; // the files beside the drawing before the run
        Lines shown;    // in German; {dir} stands for the folder
        Lines english;
    } const cases[] = {
        {{}, {head}, {"Plotted 2 book(s), 5 sheet(s)"}},
        {{"Plan-2"},
         {head + "; vorhandene Datei {dir}Plan-2.pdf beibehalten, {dir}Plan-2-2.pdf geschrieben"},
         {"Plotted 2 book(s), 5 sheet(s); kept the existing {dir}Plan-2.pdf, wrote "
          "{dir}Plan-2-2.pdf"}},
        {{"Plan", "Plan-2"},
         {head, "Vorhandene Datei {dir}Plan.pdf beibehalten, {dir}Plan-3.pdf geschrieben",
          "Vorhandene Datei {dir}Plan-2.pdf beibehalten, {dir}Plan-2-2.pdf geschrieben"},
         {"Plotted 2 book(s), 5 sheet(s)", "Kept the existing {dir}Plan.pdf, wrote {dir}Plan-3.pdf",
          "Kept the existing {dir}Plan-2.pdf, wrote {dir}Plan-2-2.pdf"}},
    };
    for (const Case& c : cases) {
        file_test::TempDir dir;
        // Takes the lines by value and fills in the folder, which is known only once the case
        // runs. The 5 is the length of "{dir}", and the search repeats until no placeholder is
        // left in the line.
        const auto in_dir = [&](Lines lines) {
            for (std::string& line : lines)
                for (std::size_t at; (at = line.find("{dir}")) != std::string::npos;)
                    line.replace(at, 5, dir.file(""));
            return lines;
        };
        Booking b;
        b.s.docs[0].path = dir.file("Plan.dwg");
        for (const std::string& name : c.existing) file_test::spit(dir.file(name + ".pdf"), "old");
        // Set before the command is typed, so that its result is translated as it is echoed.
        b.s.translate = zendral_engine::testing::translator_over(german);
        // The index of the command's own line, which is checked by itself below; the result lines
        // start one after it.
        const std::size_t from = b.s.history.size();
        ASSERT_TRUE(b.h.type("pdfbook"));
        Lines shown, english;
        for (std::size_t i = from + 1; i < b.s.history.size(); ++i) {
            shown.push_back(b.s.history[i]);
            // The English is kept per history line under the same index, so both lists are filled
            // in one pass.
            english.emplace_back(b.s.english_line(i));
        }
        EXPECT_EQ(b.s.history.at(from), "Command: PDFBOOK");
        EXPECT_EQ(shown, in_dir(c.shown)) << c.existing.size();
        EXPECT_EQ(english, in_dir(c.english)) << c.existing.size();
        for (const std::string& name : c.existing)
            EXPECT_EQ(file_test::slurp(dir.file(name + ".pdf")), "old") << name;
    }
}

TEST(PdfBook, TheFirstBookThatFailsEndsTheRunAndTheBooksBeforeStayWritten) {
    file_test::TempDir dir;
    Booking b;
    // A third row, so that there is a book after the failing one and the end of the run can be
    // seen.
    add_rect(b.setup(), 0, 1000, 210, 297);
    b.refused = 2;
    const Drawing* before = b.s.docs[0].drawing.get();
    // The message nests: the command, the name of the book that failed, then the plotter's own
    // refusal.
    EXPECT_EQ(b.error({{"path", dir.file("Plan.pdf")}}),
              "invalid parameters for `pdfbook`: Plan-2: invalid parameters for `plot`: out of "
              "paper");
    // Two calls for three books: the third was never handed to the plotter.
    EXPECT_EQ(b.calls.size(), 2u);
    EXPECT_EQ(file_test::slurp(dir.file("Plan.pdf")), "%PDF-1");
    EXPECT_FALSE(fs::exists(dir.file("Plan-2.pdf")));
    EXPECT_FALSE(fs::exists(dir.file("Plan-3.pdf")));
    EXPECT_EQ(b.s.docs[0].drawing.get(), before);

    // With the plotter willing again, the next failure can only come from writing. The folder
    // `gone` is not created on the way, and the system's own wording is passed on.
    b.refused.reset();
    const std::string lost = dir.file("gone/Plan.pdf");
    EXPECT_EQ(b.error({{"path", lost}}),
              "`pdfbook` could not write " + lost + ": No such file or directory");
}

// A book named by `path` is written as a save writes: a FIFO, a device, a
// read-only file or a folder is refused and kept, a failing disk leaves the
// old file, a link is written through, and what a killed run left goes with
// the next one.
TEST(PdfBook, ABookIsRefusedOrWrittenAsASaveWouldBe) {
    file_test::TempDir dir;
    Booking b;
    // A single frame gives a single book, so each run of the shared checks writes just the one
    // file whose path they chose.
    Drawing one = Drawing::new_metric();
    add_rect(one, 0, 0, 210, 297);
    b.s.docs[0].drawing = std::make_shared<const Drawing>(std::move(one));
    file_test::expect_safe_writes(
        dir.path, ".pdf", file_test::command_writer(b.s, "pdfbook"),
        [](const std::string& path, std::string_view why) {
            // Tells the shared checks how this command words a failed write; the reason itself
            // comes from them.
            return "`pdfbook` could not write " + path + ": " + std::string(why);
        });
}

TEST(PdfBook, TypedUnderEitherAliasItRunsWithEveryDefault) {
    Booking b;
    for (const char* typed : {"pdfbook", "printpdf", "PDFB"}) {
        // Clears the echo of the previous round, so each alias is compared with its own lines.
        b.h.echoed();
        ASSERT_TRUE(b.h.type(typed)) << typed;
        // Whatever was typed, and in whatever case, the echo shows the command's full name. The
        // drawing was never saved, so no file is involved and the message is the bare count.
        EXPECT_EQ(b.h.echoed(),
                  (std::vector<std::string>{"Command: PDFBOOK", "Plotted 2 book(s), 5 sheet(s)"}))
            << typed;
    }
}

TEST(PdfBook, NeedsAnOpenDrawing) {
    file_test::Routed io;
    Session s = Session::empty();
    // Through `execute` the command is turned away as unavailable before its handler runs. The
    // direct call below reaches the check inside the handler, which answers in other words.
    EXPECT_EQ(file_test::error_of(s, "pdfbook", json::object()),
              "command `pdfbook` is not available right now: no drawing open");
    auto direct = ex::run_pdfbook(s, json::object());
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().text(), "no active document");
}

// The whole road with the plotter of io: one PDF per row, a page per frame on
// the frame's paper, upright or turned, that independent readers accept.
TEST(PdfBookToFiles, EveryRowBecomesAPdfWithAPageOfEachFramesPaper) {
    // The skip works by returning from the function it stands in, so this belongs directly in the
    // test body, ahead of the setup it would make pointless.
    PDF_PAGES_NEED_READERS();
    file_test::TempDir dir;
    file_test::Routed io; // no overrides: io plots
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    Drawing d = two_rows();
    // A line inside the first frame of each row gives those pages some content. Lines are not
    // closed polylines, so the books and their page counts stay the same.
    zendral_io::pdf::test::add_line(d, Space::model(), {10, 10}, {200, 280});
    zendral_io::pdf::test::add_line(d, Space::model(), {10, 510}, {410, 790});
    s.docs[0].drawing = std::make_shared<const Drawing>(std::move(d));

    const json r = file_test::ok(s, "pdfbook", {{"path", dir.file("Set.pdf")}});
    ASSERT_EQ(r["books"].size(), 2u);
    for (const json& book : r["books"]) {
        const std::string written = file_test::slurp(book["path"].get<std::string>());
        EXPECT_EQ(book["bytes"], written.size());
        zendral_io::pdf::test::expect_readers_accept(written, book["name"].get<std::string>());
    }
    using Sizes = std::vector<std::pair<double, double>>;
    EXPECT_EQ(pdf_pages::page_sizes_mm(dir.file("Set.pdf")),
              (Sizes{{210.0, 297.0}, {210.0, 297.0}, {210.0, 297.0}}));
    // The turned A3 pages must come back as 420 wide and 297 high, not as upright sheets of 297 by
    // 420.
    EXPECT_EQ(pdf_pages::page_sizes_mm(dir.file("Set-2.pdf")),
              (Sizes{{420.0, 297.0}, {420.0, 297.0}}));
}

} // namespace
