#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "fake_facility.hpp"
#include "zendral_dwg/native.hpp"

namespace {

using namespace zendral_dwg;
using namespace zendral_dwg::native;
using zendral_dwg::testing::FakeFacility;

constexpr std::uint64_t kMiB = 1048576;

// --- Pieces ---

TEST(DwgReleases, OnlyTheSixNamesInCapitals) {
    EXPECT_EQ(release_named("AC1015"), Release::r2000);
    EXPECT_EQ(release_named("AC1032"), Release::r2018);
    EXPECT_EQ(release_named("ac1027"), std::nullopt);
    EXPECT_EQ(release_named("AC1009"), std::nullopt);
    EXPECT_EQ(release_name(Release::r2010), "AC1024");
    EXPECT_EQ(release_name(Release::older), "");
}

TEST(DwgCappedWriter, RefusesPastTheLimitAndEveryNonEmptyWriteAfter) {
    CappedWriter w(10);
    EXPECT_TRUE(w.write_all("abcd"));
    EXPECT_TRUE(w.write_all("efghij")); // exactly the limit
    EXPECT_FALSE(w.over);
    const auto refused = w.write_all("k");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "DXF size limit reached");
    EXPECT_TRUE(w.over);
    EXPECT_TRUE(w.write_all(""));
    EXPECT_FALSE(w.write_all("x"));
    EXPECT_EQ(w.buffer, "abcdefghij");
}

TEST(DwgCappedWriter, AnOverlongFirstRunLeavesTheBufferEmpty) {
    CappedWriter w(3);
    EXPECT_FALSE(w.write_all("four"));
    EXPECT_EQ(w.buffer, "");
    EXPECT_FALSE(w.write_all("ab")); // would fit, but the sink already refused
}

TEST(DwgSizes, MegabytesWithOneDecimalBelowAHundred) {
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {536870912, "512 MB"},  {536870913, "512 MB"},  {1073741824, "1024 MB"},
        {629145600, "600 MB"},  {13107200, "12.5 MB"},  {0, "0.0 MB"},
        {100 * kMiB, "100 MB"}, {99 * kMiB, "99.0 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(megabytes(bytes), text) << bytes;
}

TEST(DwgNotes, ObjectTypeNames) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {"1", "TEXT"},
        {"7", "INSERT"},
        {"+7", "INSERT"},
        {"007", "INSERT"},
        {"12", "VERTEX"},
        {"30", "POLYLINE"},
        {"24", "DIMENSION"},
        {"82", "LAYOUT"},
        {"9", "type 9"},
        {"-3", "type -3"},
        {"0", "type 0"},
        {"500", "type 500"},
        {"54", "type 54"},
        {"81", "type 81"},
        {"40000", "40000"},
        {"IMAGEDEF", "IMAGEDEF"},
        {"+-3", "+-3"},
        {"7 ", "7 "},
        {"", ""},
        {std::nullopt, "unknown"},
        {"-32768", "type -32768"},
    };
    for (const auto& [type, name] : cases) {
        EXPECT_EQ(object_type_name(type), name) << type.value_or("(none)");
    }
}

Diagnostic record(std::optional<std::string> type) {
    return Diagnostic{"bad record", true, std::move(type)};
}

TEST(DwgNotes, NoteLines) {
    const Diagnostic other{"header oddity", false, "19"};
    struct Case {
        std::uint64_t n, t;
        std::vector<Diagnostic> diagnostics;
        std::string line;
    };
    const std::vector<Case> cases = {
        {1,
         0,
         {other},
         "DWG: 1 object record couldn't be read and was left out; saving over the original file "
         "would lose it"},
        {1,
         0,
         {record(std::nullopt)},
         "DWG: 1 object record couldn't be read and was left out (unknown \u00d7 1); saving over "
         "the original file would lose it"},
        {1,
         500,
         {record("82")},
         "DWG: 1 of 500 object records couldn't be read and was left out (LAYOUT \u00d7 1); saving "
         "over the original file would lose it"},
        {3,
         5210,
         {record("78"), record(std::nullopt), record("HATCH")},
         "DWG: 3 of 5210 object records couldn't be read and were left out (HATCH \u00d7 2, "
         "unknown \u00d7 1); saving over the original file would lose them"},
        {2,
         0,
         {record("LINE"), record("78"), record(std::nullopt)},
         "DWG: 2 object records couldn't be read and were left out (HATCH \u00d7 1, LINE \u00d7 "
         "1, unknown \u00d7 1); saving over the original file would lose them"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_notes(c.n, c.t, c.diagnostics), c.line);
}

TEST(DwgNotes, MoreThanSixTypesAreSummed) {
    std::vector<Diagnostic> d;
    for (const char* t : {"1", "17", "18", "19", "27", "35", "36"}) d.push_back(record(t));
    d.push_back(record("19"));
    EXPECT_EQ(read_notes(8, 9, d),
              "DWG: 8 of 9 object records couldn't be read and were left out (LINE \u00d7 2, ARC "
              "\u00d7 1, CIRCLE \u00d7 1, ELLIPSE \u00d7 1, POINT \u00d7 1, SPLINE \u00d7 1, 1 "
              "more types); saving over the original file would lose them");
}

// --- Merged cells ---

TableCells table(std::size_t rows, std::uint32_t columns, std::vector<MergedRange> merged) {
    TableCells t;
    t.rows.assign(rows, std::vector<TableCell>(columns));
    t.columns = columns;
    t.merged = std::move(merged);
    return t;
}

TEST(DwgTables, MergedRangeGivesTheOriginItsSpansAndTheRestZero) {
    TableCells t = table(4, 3, {{1, 0, 2, 2}});
    repair_merged_cells(t);
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            const TableCell& cell = t.rows[r][c];
            const bool inside = r == 1 || r == 2;
            EXPECT_EQ(cell.merged, inside) << r << "," << c;
            if (!inside) {
                EXPECT_EQ(cell, TableCell{}) << r << "," << c;
            } else if (r == 1 && c == 0) {
                EXPECT_EQ(cell.col_span, 3);
                EXPECT_EQ(cell.row_span, 2);
            } else {
                EXPECT_EQ(cell.col_span, 0) << r << "," << c;
                EXPECT_EQ(cell.row_span, 0) << r << "," << c;
            }
        }
    }
}

TEST(DwgTables, RangesPastTheEdgeAreClippedAndShortRowsSkipped) {
    TableCells t = table(3, 3, {{1, 1, 99, 99}});
    t.rows[2].resize(2); // the last row lacks its third cell
    repair_merged_cells(t);
    EXPECT_EQ(t.rows[1][1].col_span, 2);
    EXPECT_EQ(t.rows[1][1].row_span, 2);
    EXPECT_TRUE(t.rows[2][1].merged);
    EXPECT_EQ(t.rows[2].size(), 2u);
    EXPECT_FALSE(t.rows[0][0].merged);
}

TEST(DwgTables, LeftAloneWhenSpansExistOrRangesAreEmpty) {
    TableCells spanned = table(2, 2, {{0, 0, 1, 1}});
    spanned.rows[1][0].col_span = 2;
    const TableCells before = spanned;
    repair_merged_cells(spanned);
    EXPECT_EQ(spanned.rows, before.rows);

    // One cell, inverted rows, inverted columns.
    TableCells skipped = table(3, 3, {{1, 1, 1, 1}, {2, 0, 1, 1}, {0, 2, 1, 1}});
    repair_merged_cells(skipped);
    EXPECT_EQ(skipped.rows, table(3, 3, {}).rows);
}

TEST(DwgTables, LaterRangesOverwriteEarlierOnes) {
    TableCells t = table(2, 3, {{0, 0, 1, 1}, {0, 1, 0, 2}});
    repair_merged_cells(t);
    EXPECT_EQ(t.rows[0][0].col_span, 2); // the first range's origin
    EXPECT_EQ(t.rows[0][1].col_span, 2); // now the second range's origin
    EXPECT_EQ(t.rows[0][1].row_span, 1);
    EXPECT_EQ(t.rows[1][1].col_span, 0);
}

TEST(DwgTables, RangeCountIsBoundedByTheCellCount) {
    // A 1 x 2 table takes at most two ranges; the third is never applied.
    TableCells t = table(1, 2, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}});
    repair_merged_cells(t);
    EXPECT_FALSE(t.rows[0][0].merged);
}

// --- Header completion ---

const std::string kHead = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n";
const std::string kTail = "\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";

TEST(DwgHeader, MissingVariablesAreInsertedBeforeEndsec) {
    HeaderValues h;
    h.angbase = 0.5;
    h.angdir = 1;
    h.filletrad = 10;
    h.chamfera = 1e-7;
    h.elevation = -2.25;
    const std::string text = kHead + "  9\r\n$ANGBASE\r\n 50\r\n0.0" + kTail;
    EXPECT_EQ(complete_header(text, h), kHead + "  9\r\n$ANGBASE\r\n 50\r\n0.0\r\n" +
                                            "  9\r\n$ANGDIR\r\n 70\r\n1\r\n"
                                            "  9\r\n$FILLETRAD\r\n 40\r\n10\r\n"
                                            "  9\r\n$CHAMFERA\r\n 40\r\n0.0000001\r\n"
                                            "  9\r\n$CHAMFERB\r\n 40\r\n0\r\n"
                                            "  9\r\n$ELEVATION\r\n 40\r\n-2.25\r\n"
                                            "  9\r\n$THICKNESS\r\n 40\r\n0\r\n"
                                            "  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
}

TEST(DwgHeader, NonFiniteValuesAndOtherTextsAreLeftAlone) {
    HeaderValues h;
    h.elevation = std::numeric_limits<double>::quiet_NaN();
    h.thickness = std::numeric_limits<double>::infinity();
    const std::string done = complete_header(kHead + kTail, h);
    EXPECT_EQ(done.find("$ELEVATION"), std::string::npos);
    EXPECT_EQ(done.find("$THICKNESS"), std::string::npos);
    EXPECT_NE(done.find("$CHAMFERB\r\n 40\r\n0\r\n  0\r\nENDSEC"), std::string::npos);

    for (const std::string& other :
         {std::string("  0\r\nSECTION\r\n  2\r\nTABLES\r\n") + kTail,
          std::string("  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n"),
          kHead + "  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n", std::string()}) {
        EXPECT_EQ(complete_header(other, HeaderValues{}), other);
    }
}

TEST(DwgHeader, ANameFoundOnlyAfterTheHeaderDoesNotCount) {
    const std::string text = kHead + "  9\r\n$ACADVER\r\n  1\r\nAC1015" + kTail + "$ANGDIR\r\n";
    const std::string done = complete_header(text, HeaderValues{});
    const std::size_t added = done.find("$ANGDIR\r\n 70\r\n0\r\n");
    ASSERT_NE(added, std::string::npos) << done;
    EXPECT_LT(added, done.find("ENDSEC"));
}

// --- Opening ---

TEST(DwgOpen, TheInputLimitComesFirst) {
    FakeFacility f;
    const std::string bytes(11, 'x');
    const auto r = dwg_to_dxf_noted(f, bytes, 10, 100);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "DWG: the file is 0.0 MB, larger than the 0.0 MB Vantor CAD opens");
    EXPECT_EQ(f.state->dwg_reads, 0);
    EXPECT_TRUE(dwg_to_dxf_noted(f, std::string(10, 'x'), 10, 100)); // exactly the limit
}

TEST(DwgOpen, ReaderErrorsAndUnreadableObjects) {
    FakeFacility f;
    f.read_error = "bad signature";
    EXPECT_EQ(dwg_to_dxf_noted(f, "AC1032", 100, 100).error(), "DWG: bad signature");

    FakeFacility g;
    g.state->stats.objects_read = false;
    EXPECT_EQ(dwg_to_dxf_noted(g, "AC1032", 100, 100).error(),
              "DWG: the file's objects couldn't be read");
    g.state->stats.diagnostics = {{"Failsafe: Failsafe: object map missing", false, {}},
                                  {"second", true, "19"}};
    EXPECT_EQ(dwg_to_dxf_noted(g, "AC1032", 100, 100).error(), "DWG: object map missing");
    g.state->stats.diagnostics = {{"Failsafe:x", false, {}}};
    EXPECT_EQ(dwg_to_dxf_noted(g, "AC1032", 100, 100).error(), "DWG: Failsafe:x");
}

TEST(DwgOpen, DxfPastTheLimitIsTheSizeErrorWhateverTheWriterSays) {
    FakeFacility f;
    f.state->dxf_runs = {std::string(kMiB, 'a'), std::string(kMiB, 'b')};
    f.state->dxf_error = "write failed: DXF size limit reached";
    const std::string bytes(13107200, '\0');
    const auto r = dwg_to_dxf_noted(f, bytes, 512 * kMiB, kMiB + 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "DWG: converting this 12.5 MB file produced more than 1.0 MB of drawing data (the "
              "limit); the file is probably damaged, or uses objects the DWG reader misreads");
}

TEST(DwgOpen, OtherWriterErrors) {
    FakeFacility f;
    f.state->dxf_error = "no handle for layer";
    EXPECT_EQ(dwg_to_dxf_noted(f, "AC1032", 100, 100).error(), "DWG\u2192DXF: no handle for layer");
}

TEST(DwgOpen, PreparesTheDocumentAndCompletesTheHeader) {
    FakeFacility f;
    auto& s = *f.state;
    s.release = Release::r2013;
    s.raw = {"\x01\x02", "", "\x03"};
    s.tables = {table(2, 2, {{0, 0, 0, 1}})};
    s.table_styles = {{1, false, false}, {2, true, false}, {0x10, true, true}};
    s.stats.left_out = 1;
    s.stats.total = 500;
    s.stats.diagnostics = {record("82")};
    s.header.angdir = 1;
    s.dxf_runs = {kHead, "  9\r\n$ACADVER\r\n  1\r\nAC1015", kTail};

    const auto r = dwg_to_dxf_noted(f, "AC1027xxxx", 100, 4096);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->notes, (std::vector<std::string>{
                            "DWG: 1 of 500 object records couldn't be read and was left out "
                            "(LAYOUT \u00d7 1); saving over the original file would lose it"}));
    EXPECT_EQ(s.raw, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(s.tables[0].rows[0][0].col_span, 2);
    // From 2010 on the flag word decides both suppression flags.
    EXPECT_TRUE(s.table_styles[0].title_suppressed);
    EXPECT_FALSE(s.table_styles[0].header_suppressed);
    EXPECT_FALSE(s.table_styles[1].title_suppressed);
    EXPECT_TRUE(s.table_styles[1].header_suppressed);
    EXPECT_FALSE(s.table_styles[2].title_suppressed);
    EXPECT_NE(r->dxf.find("$ANGDIR\r\n 70\r\n1\r\n"), std::string::npos);
    EXPECT_EQ(r->dxf.substr(r->dxf.size() - kTail.size() + 2), kTail.substr(2));
}

TEST(DwgOpen, OlderReleasesKeepTheirTableStyleFlagsAndCleanReadsHaveNoNote) {
    FakeFacility f;
    f.state->release = Release::r2007;
    f.state->table_styles = {{3, false, false}};
    const auto r = dwg_to_dxf_noted(f, "AC1021", 100, 100);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->notes.empty());
    EXPECT_FALSE(f.state->table_styles[0].title_suppressed);
}

// --- Saving ---

TEST(DwgSave, ReleaseNamesAreTrimmedAndCapitalised) {
    FakeFacility f;
    const auto r = dxf_to_dwg_as(f, "dxf text", " ac1027 ");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "AC1027 DWG");
    EXPECT_EQ(f.state->dxf_read, "dxf text");
    for (const char* bad : {"R2013", "2013", "AC1009", ""}) {
        EXPECT_EQ(dxf_to_dwg_as(f, "dxf", bad).error(),
                  "DWG version `" + std::string(bad) +
                      "` can't be written (Vantor CAD writes 2000, 2004, 2007, 2010, 2013, 2018)");
    }
}

TEST(DwgSave, ReadAndWriteErrorsAreNamed) {
    FakeFacility f;
    f.read_error = "unexpected EOF";
    EXPECT_EQ(dxf_to_dwg_as(f, "x", "AC1032").error(), "DXF: unexpected EOF");
    FakeFacility g;
    g.state->dwg_error = "no room";
    EXPECT_EQ(dxf_to_dwg_as(g, "x", "AC1032").error(), "DWG write: no room");
}

TEST(DwgSave, SuppressionFlagsGoBackIntoTheFlagWordFrom2010) {
    for (const auto& [release, expected] :
         std::vector<std::pair<std::string, std::uint16_t>>{{"AC1024", 0x11}, {"AC1021", 0x12}}) {
        FakeFacility f;
        f.state->table_styles = {{0x12, true, false}};
        ASSERT_TRUE(dxf_to_dwg_as(f, "x", release));
        EXPECT_EQ(f.state->table_styles[0].flags, expected) << release;
    }
}

TEST(DwgSave, SuppressionSurvivesASaveAndReopen) {
    FakeFacility f;
    f.state->table_styles = {{0, true, true}};
    ASSERT_TRUE(dxf_to_dwg_as(f, "x", "AC1027"));
    f.state->table_styles[0].title_suppressed = false; // what a reader would start from
    f.state->table_styles[0].header_suppressed = false;
    f.state->release = Release::r2013;
    ASSERT_TRUE(dwg_to_dxf_noted(f, "AC1027", 100, 100));
    EXPECT_TRUE(f.state->table_styles[0].title_suppressed);
    EXPECT_TRUE(f.state->table_styles[0].header_suppressed);
}

TEST(DwgSave, UnwritableUnknownRecordsAreRemoved) {
    FakeFacility f;
    const std::vector<UnknownRecord> records = {
        {1, false, Release::r2013}, // no raw data
        {2, true, Release::r2013},  // raw data of the target release
        {3, true, Release::r2004},  // raw data of another release
        {4, true, std::nullopt},    // raw data of an unknown release
        {5, false, std::nullopt},
    };
    f.state->unknown_entities = records;
    f.state->unknown_objects = records;
    const auto r = dxf_to_dwg_as(f, "x", "AC1027");
    ASSERT_TRUE(r) << r.error();
    for (const auto* kept : {&f.state->unknown_entities, &f.state->unknown_objects}) {
        std::vector<std::uint64_t> handles;
        for (const UnknownRecord& u : *kept) handles.push_back(u.handle);
        EXPECT_EQ(handles, (std::vector<std::uint64_t>{2, 4}));
    }
}

// --- This build's facility ---

TEST(DwgNative, ThisBuildReadsThroughItsConverterAndWritesNoDwg) {
    ASSERT_NE(facility(), nullptr);
    EXPECT_EQ(dwg_to_dxf_noted(std::string(101, 'x'), 100, 100).error(),
              "DWG: the file is 0.0 MB, larger than the 0.0 MB Vantor CAD opens");

    const auto save = dxf_to_dwg_as("  0\r\nEOF\r\n", "AC1032");
    ASSERT_FALSE(save);
    EXPECT_EQ(
        save.error(),
        "DWG write: this build of Vantor CAD has no DWG writer, so drawings can't be saved as "
        "DWG here; save as DXF instead");
    EXPECT_EQ(dxf_to_dwg_as("x", "R14").error(),
              "DWG version `R14` can't be written (Vantor CAD writes 2000, 2004, 2007, 2010, 2013, "
              "2018)");
}

} // namespace
