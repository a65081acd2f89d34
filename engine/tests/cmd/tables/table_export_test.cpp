// TABLEEXPORT: the quoting of fields, the CSV text of stored tables (merges,
// short rows, size lists that disagree with the grid), the JSON answer and
// its separator, the file written in place of an old one, its failures, and
// the typed dialogue.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../write_targets.hpp"
#include "cmd/tables/table_export.hpp"
#include "table_io_fixture.hpp"

namespace zendral_engine::table_io_test {
namespace {

namespace cells = cmd::table::cells;

TEST(TableExportCsv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        const char* text;
        char separator;
        const char* field;
    };
    const Case cases[] = {
        {"plain", ',', "plain"},
        {"", ',', ""},
        {"a,b", ',', "\"a,b\""},
        {"a,b", ';', "a,b"},
        {"a,b", '\t', "a,b"},
        {"a;b", ';', "\"a;b\""},
        {"a\tb", '\t', "\"a\tb\""},
        {"say \"hi\"", ',', "\"say \"\"hi\"\"\""},
        {"\"", ';', "\"\"\"\""},
        {"two\nlines", ',', "\"two\nlines\""},
        {"cr\rhere", ',', "\"cr\rhere\""},
        {"  x  ", ',', "  x  "},
        {"Ünïcødé €", ',', "Ünïcødé €"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cells::csv_field(c.text, c.separator), c.field) << c.text;
}

TEST(TableExportCsv, CellsThatWouldRunAsFormulasGetAnApostrophe) {
    struct Case {
        const char* text;
        const char* field;
    };
    const Case cases[] = {
        {"=1+2", "'=1+2"},
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+A1", "'+A1"},
        {"-A1", "'-A1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"=a,b", "\"'=a,b\""}, // the apostrophe goes inside the quotes
        {"-", "'-"},
        {"+", "'+"},
        {"-.", "'-."},
        {"-1e", "'-1e"},
        {"-2 mm", "'-2 mm"},
        // Numbers stay numbers, signed or not.
        {"-12.5", "-12.5"},
        {"+3", "+3"},
        {"-.5", "-.5"},
        {"-1e-3", "-1e-3"},
        {"+2.5E+4", "+2.5E+4"},
        // Only the first character matters.
        {"a=b", "a=b"},
        {" =1", " =1"},
        {"'=1", "'=1"},
    };
    for (const Case& c : cases) EXPECT_EQ(cells::csv_field(c.text, ','), c.field) << c.text;
    EXPECT_EQ(cells::csv_text(table_of({{"=2*3", "-4"}, {"@x", "ok"}}), ';'),
              "'=2*3;-4\r\n'@x;ok\r\n");
}

TEST(TableExportCsv, RecordsOfTheStoredTable) {
    EXPECT_EQ(cells::csv_text(table_of({{"a", "b"}, {"c", "d"}}), ','), "a,b\r\nc,d\r\n");
    EXPECT_EQ(cells::csv_text(table_of({{"a", "b"}, {"c", "d"}}), ';'), "a;b\r\nc;d\r\n");
    EXPECT_EQ(cells::csv_text(table_of({{"a,b", "x"}}), '\t'), "a,b\tx\r\n");

    // A title merged over three columns, and a block of 2 x 2 below it:
    // every cell under a merge is an empty field, whatever it holds.
    Table merged = table_of({{"Title", "hidden", "hidden"},
                             {"p", "q", "r"},
                             {"s", "hidden", "t"}});
    merged.cells[0][0].merged = std::pair{1u, 3u};
    merged.cells[1][0].merged = std::pair{2u, 2u};
    EXPECT_EQ(cells::csv_text(merged, ','), "Title,,\r\np,,r\r\n,,t\r\n");

    Table none = table_of({});
    none.colWidths = {2, 2};
    EXPECT_EQ(cells::csv_text(none, ','), "");

    // Rows with fewer cells than columns, and no columns at all.
    Table short_rows = table_of({{"a", "b", "c"}, {"d", "e", "f"}});
    short_rows.cells[0].resize(1);
    short_rows.cells[1].clear();
    EXPECT_EQ(cells::csv_text(short_rows, ','), "a,,\r\n,,\r\n");
    Table no_cols = table_of({{"a"}, {"b"}});
    no_cols.colWidths.clear();
    EXPECT_EQ(cells::csv_text(no_cols, ','), "\r\n\r\n");

    // The fewer of row heights and rows of cells count, neither tidied.
    Table tall = table_of({{"1"}, {"2"}, {"3"}, {"4"}, {"5"}});
    tall.rowHeights.resize(3);
    EXPECT_EQ(cells::csv_text(tall, ','), "1\r\n2\r\n3\r\n");
    tall.rowHeights.resize(9, 1.0);
    EXPECT_EQ(cells::csv_text(tall, ','), "1\r\n2\r\n3\r\n4\r\n5\r\n");

    // A formula cell gives the text its last recalculation stored.
    Table formula = table_of({{"3"}});
    formula.cells[0][0].formula = "=1+2";
    EXPECT_EQ(cells::csv_text(formula, ','), "3\r\n");
}

TEST(TableExportCsv, AtMostTwoThousandRecordsOfTwoHundredFields) {
    Table big;
    big.colWidths.assign(250, 1.0);
    big.rowHeights.assign(2500, 1.0);
    big.cells.assign(2500, std::vector<TableCell>(250, TableCell{"x", std::nullopt, "", std::nullopt, std::nullopt}));
    const std::string csv = cells::csv_text(big, ',');
    std::string record(200 * 2 - 1, ',');
    for (std::size_t i = 0; i < record.size(); i += 2) record[i] = 'x';
    record += "\r\n";
    ASSERT_EQ(csv.size(), record.size() * 2000);
    EXPECT_EQ(csv.substr(0, record.size()), record);

    // Over a million stored cells no merge hides anything, also when fewer
    // than a million lie within 10,000 rows and columns.
    big.cells[0][0].merged = std::pair{5u, 5u};
    big.rowHeights.assign(4001, 1.0);
    EXPECT_EQ(cells::csv_text(big, ',').substr(0, 4), "x,x,");
    Table long_one = table_of({{"m", "hidden"}});
    long_one.cells[0][0].merged = std::pair{1u, 2u};
    EXPECT_EQ(cells::csv_text(long_one, ','), "m,\r\n");
    long_one.colWidths.assign(60, 1.0);
    long_one.rowHeights.assign(20'000, 1.0);
    EXPECT_EQ(cells::csv_text(long_one, ',').substr(0, 10), "m,hidden,,");
}

TEST(TableExportCsv, DefaultFileFollowsTheDrawingsFile) {
    TableSheet t;
    EXPECT_EQ(cells::default_path(t.s), "table.csv");
    const std::pair<const char*, const char*> cases[] = {
        {"/work/plan.dxf", "/work/plan.csv"},
        {"/work/plan.tar.gz", "/work/plan.tar.csv"},
        {"/work/.hidden", "/work/.hidden.csv"},
        {"/work.d/plan", "/work.d/plan.csv"},
        {"plan.DWG", "plan.csv"},
    };
    for (const auto& [path, want] : cases) {
        t.s.docs[t.s.current].path = path;
        EXPECT_EQ(cells::default_path(t.s), want) << path;
    }
}

struct ExportSheet : TableSheet {
    Folder folder;
    Handle grid = table(table_of({{"a", "b"}, {"c", "d"}}));
    std::string hex = grid.hex();
};

TEST(TableExport, AnswersTheTextAndChangesNothing) {
    ExportSheet t;
    const DrawingPtr before = t.drawing_ptr();
    const json out = t.ok("tableexport", {{"handle", t.hex}});
    EXPECT_EQ(out, (json{{"handle", t.hex}, {"rows", 2}, {"cols", 2}, {"csv", "a,b\r\nc,d\r\n"}}));
    EXPECT_EQ(t.drawing_ptr(), before);
    EXPECT_EQ(t.undo_steps(), 0u);

    // The stored counts, not the exported ones.
    Table tall = table_of({{"1"}, {"2"}, {"3"}, {"4"}, {"5"}});
    tall.rowHeights.resize(3);
    const Handle h = t.table(tall);
    const json talls = t.ok("tableexport", {{"handle", h.value}});
    EXPECT_EQ(talls["rows"], 5);
    EXPECT_EQ(talls["csv"], "1\r\n2\r\n3\r\n");
}

TEST(TableExport, SeparatorsAcceptedAndRefused) {
    ExportSheet t;
    struct Case {
        json separator;
        const char* csv;   // null: refused
        const char* error; // the message of a refusal
    };
    const Case cases[] = {
        {",", "a,b\r\nc,d\r\n", nullptr},
        {";", "a;b\r\nc;d\r\n", nullptr},
        {"tab", "a\tb\r\nc\td\r\n", nullptr},
        {"\t", "a\tb\r\nc\td\r\n", nullptr},
        {5, "a,b\r\nc,d\r\n", nullptr},
        {nullptr, "a,b\r\nc,d\r\n", nullptr},
        {"TAB", nullptr, "unsupported separator \"TAB\" (\",\", \";\" or tab)"},
        {"|", nullptr, "unsupported separator \"|\" (\",\", \";\" or tab)"},
        {"", nullptr, "unsupported separator \"\" (\",\", \";\" or tab)"},
        {"a\"\\\n", nullptr, "unsupported separator \"a\\\"\\\\\\n\" (\",\", \";\" or tab)"},
    };
    for (const Case& c : cases) {
        auto r = t.exec("tableexport", {{"handle", t.hex}, {"separator", c.separator}});
        if (c.csv) {
            ASSERT_TRUE(r.ok()) << c.separator.dump() << ": " << error_text(r);
            EXPECT_EQ(r->get()["csv"], c.csv) << c.separator.dump();
        } else {
            EXPECT_EQ(error_text(r), std::string("invalid parameters for `tableexport`: ") + c.error);
        }
    }
}

TEST(TableExport, FindsItsTableOrSaysWhy) {
    ExportSheet t;
    const Handle line = t.line({0, 0}, {1, 1});
    const Handle second = t.table(table_of({{"second"}}));
    const std::string prefix = "invalid parameters for `tableexport`: ";

    EXPECT_EQ(error_text(t.exec("tableexport", json::object())),
              prefix + "`handle` of a table is required");
    EXPECT_EQ(error_text(t.exec("tableexport", {{"handle", line.hex()}})),
              prefix + "object is not a table");
    EXPECT_EQ(error_text(t.exec("tableexport", {{"handle", "FFFFFF"}})),
              prefix + "object is not a table");

    // Without a usable handle, the first table of the selection.
    t.s.set_selection({line, second, t.grid});
    EXPECT_EQ(t.ok("tableexport", {{"handle", "not hex"}})["csv"], "second\r\n");
    EXPECT_EQ(t.ok("tableexport", {{"handle", t.hex}})["csv"], "a,b\r\nc,d\r\n");
}

TEST(TableExport, WritesTheFileInPlaceOfAnOldOne) {
    ExportSheet t;
    const std::string path = t.folder.put("out.csv", std::string(100, 'o'));
    const json out = t.ok("tableexport", {{"handle", t.hex}, {"path", "  " + path + "\t"}});
    EXPECT_EQ(out["path"], path);
    EXPECT_EQ(out["message"], "Table exported to " + path + ".");
    EXPECT_EQ(slurp(path), "a,b\r\nc,d\r\n");
    EXPECT_EQ(t.undo_steps(), 0u);

    // No extension is added, UTF-8 goes out byte for byte without a mark.
    const Handle u = t.table(table_of({{"Größe", "µm"}}));
    const std::string report = t.folder.file("report");
    t.ok("tableexport", {{"handle", u.hex()}, {"path", report}});
    EXPECT_EQ(slurp(report), "Größe,µm\r\n");

    // A blank path or one of another type writes nothing.
    for (const json& blank : {json("   "), json(5)}) {
        const json none = t.ok("tableexport", {{"handle", t.hex}, {"path", blank}});
        EXPECT_FALSE(none.contains("path"));
        EXPECT_FALSE(none.contains("message"));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.folder.path),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(TableExport, FilesThatCannotBeWritten) {
    ExportSheet t;
    const std::string missing = t.folder.file("no/such/folder/out.csv");
    const std::string folder = t.folder.path.string();
    const std::string prefix = "invalid parameters for `tableexport`: ";
    EXPECT_EQ(error_text(t.exec("tableexport", {{"handle", t.hex}, {"path", missing}})),
              prefix + missing + ": No such file or directory");
    EXPECT_EQ(error_text(t.exec("tableexport", {{"handle", t.hex}, {"path", folder}})),
              prefix + folder + ": Is a directory");
    EXPECT_EQ(error_text(t.exec("tableexport", {{"handle", t.hex}, {"path", "/dev/null"}})),
              prefix + "/dev/null: not a regular file");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.folder.path),
                            std::filesystem::directory_iterator()),
              0);
}

// The CSV file is written as a save writes: a FIFO, a device, a read-only
// file or a folder is refused and kept, a failing disk leaves the old file, a
// link is written through, and what a killed export left goes with the next.
TEST(TableExport, APathIsRefusedOrWrittenAsASaveWouldBe) {
    ExportSheet t;
    file_test::expect_safe_writes(
        t.folder.path, ".csv", file_test::command_writer(t.s, "tableexport", {{"handle", t.hex}}),
        [](const std::string& path, std::string_view why) {
            return "invalid parameters for `tableexport`: " + path + ": " + std::string(why);
        });
    EXPECT_EQ(t.undo_steps(), 0u);
}

TEST(TableExport, TypedPickThenFileName) {
    ExportSheet t;
    t.s.docs[t.s.current].path = t.folder.file("plan.dxf");
    t.run({"tableexport"});
    t.click({50, 50});
    EXPECT_TRUE(t.echoed("No table there."));
    t.click({1, -0.5}); // inside cell (0, 0)
    EXPECT_EQ(t.asking(), "Enter file name <" + t.folder.file("plan.csv") + ">:");
    t.run({""});
    EXPECT_EQ(slurp(t.folder.file("plan.csv")), "a,b\r\nc,d\r\n");
    EXPECT_TRUE(t.echoed("Table exported to " + t.folder.file("plan.csv") + "."));
    EXPECT_EQ(t.asking(), "Command:");
    EXPECT_EQ(t.undo_steps(), 0u);
}

TEST(TableExport, TypedEnterForADrawingNeverSavedWritesTableCsvHere) {
    ExportSheet t;
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(t.folder.path);
    t.run({"tableexport"});
    t.click({3, -1.5});
    t.run({""});
    std::filesystem::current_path(here);
    EXPECT_TRUE(t.echoed("Table exported to table.csv."));
    EXPECT_EQ(slurp(t.folder.file("table.csv")), "a,b\r\nc,d\r\n");
}

TEST(TableExport, TypedSelectionThenTypedName) {
    ExportSheet t;
    const Handle line = t.line({0, 0}, {1, 1});
    t.run({"tableexport"});
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{line}}}).ok());
    t.collect();
    EXPECT_TRUE(t.echoed("The object is not a table."));
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{line, t.grid}}}).ok());
    const std::string path = t.folder.file("typed.csv");
    t.run({"  " + path + "  "});
    EXPECT_EQ(slurp(path), "a,b\r\nc,d\r\n");

    // A file that cannot be written is said, and the name asked again.
    t.run({"tableexport"});
    t.click({1, -0.5});
    t.run({t.folder.path.string()});
    EXPECT_TRUE(t.echoed("TABLEEXPORT: " + t.folder.path.string() +
                         ": Is a directory"));
    EXPECT_EQ(t.asking().rfind("Enter file name <", 0), 0u);
}

TEST(TableExport, TypedEnterBeforeATableCancels) {
    ExportSheet t;
    t.run({"tableexport", ""});
    EXPECT_TRUE(t.echoed("*Cancel*"));
    EXPECT_EQ(t.asking(), "Command:");
}

} // namespace
} // namespace zendral_engine::table_io_test
