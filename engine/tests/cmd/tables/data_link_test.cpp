// DATALINK and DATALINKUPDATE: the separator of a linked file, its lenient
// splitting into records, the table rewritten from the start row, the files
// that are refused (missing, a folder, a FIFO, too large, or not of a kind a
// link reads, a drawing's own link included) with the table left as it was,
// and the refresh of several tables as one command.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/tables/data_link.hpp"
#include "cmd/tables/table_export.hpp"
#include "io_test_util.hpp"
#include "table_io_fixture.hpp"

namespace zendral_engine::table_io_test {
namespace {

namespace breaks = cmd::table::breaks;
using breaks::Records;
using zendral_model::DataLink;

TEST(DataLinkSplit, SeparatorByExtensionOrFirstLine) {
    struct Case {
        const char* path;
        const char* text;
        char separator;
    };
    const Case cases[] = {
        {"data.CSV", "a;b;c\n1,2,3\n", ';'},
        {"data.csv", "a;b,c\n", ','},
        {"data.csv", "a;b\r\n", ';'},
        {"data.csv", "a\tb\n", ','},
        {"data.csv", "", ','},
        {"data.txt", "a;b,c\n", '\t'},
        {"/x/data.TSV", "a,b\n", '\t'},
        {"data", "a;b\n", ';'},
        {"data", "a,b\n", ','},
        {"/x/.csv", "a;b\n", ';'},
        {"/x/.tsv", "a,b\n", ','},
        {"/x.tsv/data", "a,b\n", ','},
    };
    for (const Case& c : cases)
        EXPECT_EQ(breaks::link_separator(c.path, c.text), c.separator) << c.path << " " << c.text;
}

TEST(DataLinkSplit, RecordsReadLeniently) {
    struct Case {
        const char* label;
        std::string text;
        char separator;
        Records records;
    };
    const Case cases[] = {
        {"plain", "a,b\nc,d\n", ',', {{"a", "b"}, {"c", "d"}}},
        {"quoted separator, break and quote", "\"x,y\nz\"\"q\",2\n", ',', {{"x,y\nz\"q", "2"}}},
        {"quotes inside a field are plain", "ab\"c\"d,e\n", ',', {{"ab\"c\"d", "e"}}},
        {"text after the closing quote goes on", "\"ab\"cd,e", ',', {{"abcd", "e"}}},
        {"CR LF", "a\r\nb\r\n", ',', {{"a"}, {"b"}}},
        {"CR alone", "a\rb\r", ',', {{"a"}, {"b"}}},
        {"no final line end", "a\nb", ',', {{"a"}, {"b"}}},
        {"an empty line inside", "a\n\nb\n", ',', {{"a"}, {""}, {"b"}}},
        {"empty fields", ",\n", ',', {{"", ""}}},
        {"a quoted empty field", "a,\"\"\n", ',', {{"a", ""}}},
        {"quote at the very end closes", "\"abc\"", ',', {{"abc"}}},
        {"still open at the end keeps its text", "\"abc\nd", ',', {{"abc\nd"}}},
        {"semicolons", "a;b,c\n", ';', {{"a", "b,c"}}},
        {"tabs", "a\tb c\n", '\t', {{"a", "b c"}}},
        {"spaces kept", " a , b \n", ',', {{" a ", " b "}}},
        {"a byte-order mark stays", "\xEF\xBB\xBFh,i\n", ',', {{"\xEF\xBB\xBFh", "i"}}},
        {"empty", "", ',', {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(breaks::split_records(c.text, c.separator), c.records) << c.label;
}

TEST(DataLinkSplit, AtMostTwoThousandRecordsOfTwoHundredFields) {
    std::string text;
    for (int i = 0; i < 2500; ++i) text += "line" + std::to_string(i) + "\n";
    const Records lines = breaks::split_records(text, ',');
    ASSERT_EQ(lines.size(), 2000u);
    EXPECT_EQ(lines.back(), (std::vector<std::string>{"line1999"}));

    std::string wide;
    for (int i = 0; i < 250; ++i) wide += (i ? "," : "") + std::to_string(i);
    const Records fields = breaks::split_records(wide, ',');
    ASSERT_EQ(fields.size(), 1u);
    ASSERT_EQ(fields[0].size(), 200u);
    EXPECT_EQ(fields[0].back(), "199");
}

// What the table export writes of the records reads back as the same
// records, over texts made of the characters that steer the reading.
TEST(DataLinkSplit, ExportedRecordsReadBackUnchanged) {
    const std::string_view alphabet[] = {"a", ",", ";", "\t", "\"", "\r", "\n", " ", "\xC3\xA9"};
    std::mt19937 random(20261228);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t length = random() % 24;
        for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % std::size(alphabet)];
        for (const char separator : {',', ';', '\t'}) {
            const Records records = breaks::split_records(text, separator);
            std::string written;
            for (const auto& record : records) {
                for (std::size_t i = 0; i < record.size(); ++i) {
                    if (i > 0) written += separator;
                    written += cmd::table::cells::csv_field(record[i], separator);
                }
                written += "\r\n";
            }
            ASSERT_EQ(breaks::split_records(written, separator), records)
                << "text " << nlohmann::json(text).dump() << " separator " << int(separator);
        }
    }
}

// A title row over four columns, a header row, two data rows; row styles on
// the first three rows.
Table titled() {
    Table t = table_of({{"Title", "", "", ""}, {"h1", "h2", "h3", "h4"}, {"1", "2", "3", "4"},
                        {"5", "6", "7", "8"}});
    t.title = true;
    t.header = true;
    t.rowHeights = {1.5, 1, 1, 0.75};
    t.colWidths = {2, 2, 2, 3};
    t.cells[0][0].merged = std::pair{1u, 4u};
    t.rowStyles = {"Title", "Header", "Data"};
    return t;
}

TEST(DataLinkFill, RowsFromTheStartRowTakeTheFilesShape) {
    Table t = titled();
    t.cells[2][1].style = "Money";
    t.cells[2][1].formula = "=A3*2";
    t.cells[2][1].textHeight = 0.5;
    t.cells[1][0].merged = std::pair{2u, 2u}; // starts at a file row: dropped
    const Records file = {{"a", "b", "c", "d", "e", "f"}, {"g"}, {"h", "i"}};
    breaks::fill_from_records(t, file, 1);

    EXPECT_EQ(t.rowHeights, (std::vector<double>{1.5, 1, 1, 0.75}));
    EXPECT_EQ(t.colWidths, (std::vector<double>{2, 2, 2, 3, 3, 3}));
    EXPECT_EQ(row_texts(t, 0), (std::vector<std::string>{"Title", "", "", "", "", ""}));
    EXPECT_EQ(t.cells[0][0].merged, (std::pair{1u, 6u}));
    EXPECT_EQ(row_texts(t, 1), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(row_texts(t, 2), (std::vector<std::string>{"g", "", "", "", "", ""}));
    EXPECT_EQ(row_texts(t, 3), (std::vector<std::string>{"h", "i", "", "", "", ""}));
    EXPECT_EQ(t.cells[1][0].merged, std::nullopt);
    // A cell filled from the file keeps its style only.
    EXPECT_EQ(t.cells[2][1], (TableCell{"", std::nullopt, "Money", std::nullopt, std::nullopt}));
    EXPECT_EQ(t.rowStyles, (std::vector<std::string>{"Title", "Header", "Data"}));
}

TEST(DataLinkFill, RowCountFollowsTheFileAndTheLimits) {
    // Fewer records than rows: the table ends with the last record, and row
    // styles past it go.
    Table shrink = titled();
    breaks::fill_from_records(shrink, {{"x"}}, 2);
    EXPECT_EQ(shrink.rowHeights, (std::vector<double>{1.5, 1, 1}));
    EXPECT_EQ(shrink.colWidths, (std::vector<double>{2}));
    EXPECT_EQ(row_texts(shrink, 1), (std::vector<std::string>{"h1"}));
    EXPECT_EQ(row_texts(shrink, 2), (std::vector<std::string>{"x"}));
    // One column: the title spans nothing.
    EXPECT_EQ(shrink.cells[0][0].merged, std::nullopt);
    EXPECT_EQ(shrink.rowStyles, (std::vector<std::string>{"Title", "Header", "Data"}));
    breaks::fill_from_records(shrink, {{"y"}}, 0);
    EXPECT_EQ(shrink.rowStyles, (std::vector<std::string>{"Title"}));

    // An empty file leaves one empty row at the start row.
    Table empty = titled();
    breaks::fill_from_records(empty, {}, 1);
    EXPECT_EQ(empty.rowHeights.size(), 2u);
    EXPECT_EQ(row_texts(empty, 1), (std::vector<std::string>{""}));

    // A start row past the end appends below the last row, rows as high as it.
    Table below = titled();
    breaks::fill_from_records(below, {{"p", "q"}, {"r"}}, 99);
    EXPECT_EQ(below.rowHeights, (std::vector<double>{1.5, 1, 1, 0.75, 0.75, 0.75}));
    EXPECT_EQ(row_texts(below, 3), (std::vector<std::string>{"5", "6"}));
    EXPECT_EQ(row_texts(below, 4), (std::vector<std::string>{"p", "q"}));

    // 2500 lines from row 1: 2000 rows, the 2000th line lost.
    Records lines;
    for (int i = 0; i < 2000; ++i) lines.push_back({"l" + std::to_string(i)});
    Table full = titled();
    breaks::fill_from_records(full, lines, 1);
    ASSERT_EQ(full.cells.size(), 2000u);
    EXPECT_EQ(full.cells[1999][0].text, "l1998");

    // Full from the start row: no data, only the new width.
    breaks::fill_from_records(full, {{"a", "b", "c"}}, 2000);
    EXPECT_EQ(full.cells.size(), 2000u);
    EXPECT_EQ(full.colWidths.size(), 3u);
    EXPECT_EQ(full.cells[1999][0].text, "l1998");

    // Without rows or columns: rows 5/3 of the text height, columns 2.5 wide.
    Table bare;
    bare.textHeight = 0.3;
    breaks::fill_from_records(bare, {{"a", "b"}}, 0);
    ASSERT_EQ(bare.rowHeights.size(), 1u);
    EXPECT_DOUBLE_EQ(bare.rowHeights[0], 0.5);
    EXPECT_EQ(bare.colWidths, (std::vector<double>{2.5, 2.5}));
}

struct LinkSheet : TableSheet {
    Folder folder;
    Handle grid = table(titled());
    std::string hex = grid.hex();

    json link(const std::string& path, json extra = json::object()) {
        extra["handle"] = hex;
        extra["path"] = path;
        return ok("datalink", extra);
    }
    // The table as stored, its link set straight in.
    void set_link(Handle h, const std::string& path, std::uint64_t start = 1) {
        Table t = tab(h);
        t.dataLink = DataLink{path, start};
        replace(h, std::move(t));
    }
};

TEST(DataLink, LinksAndFillsAtOnce) {
    LinkSheet t;
    const std::string path = t.folder.put("parts.csv", "Name;Qty\r\nBolt;4\r\nNut;8\r\n");
    EXPECT_EQ(t.link("  " + path + "  "), (json{{"handle", t.hex}, {"rows", 4}, {"cols", 2}}));
    const Table& after = t.tab(t.grid);
    EXPECT_EQ(after.dataLink, (DataLink{path, 1}));
    EXPECT_EQ(row_texts(after, 0), (std::vector<std::string>{"Title", ""}));
    EXPECT_EQ(row_texts(after, 1), (std::vector<std::string>{"Name", "Qty"}));
    EXPECT_EQ(row_texts(after, 3), (std::vector<std::string>{"Nut", "8"}));
    EXPECT_EQ(t.undo_steps(), 1u);
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_EQ(t.tab(t.grid), titled());

    // A start row of its own, at most the number of rows; without a title, 0.
    t.link(path, {{"startRow", 3}});
    EXPECT_EQ(t.tab(t.grid).dataLink->startRow, 3u);
    EXPECT_EQ(row_texts(t.tab(t.grid), 2), (std::vector<std::string>{"1", "2"}));
    t.link(path, {{"startRow", 1000}});
    EXPECT_EQ(t.tab(t.grid).dataLink->startRow, 6u);
    const Handle plain = t.table(table_of({{"old"}}));
    t.ok("datalink", {{"handle", plain.value}, {"path", path}, {"startRow", 1.0}});
    EXPECT_EQ(t.tab(plain).dataLink->startRow, 0u);
    EXPECT_EQ(row_texts(t.tab(plain), 0), (std::vector<std::string>{"Name", "Qty"}));
}

TEST(DataLink, RemovingKeepsTheCells) {
    LinkSheet t;
    const std::string path = t.folder.put("p.csv", "a,b\n");
    t.link(path);
    const Table linked = t.tab(t.grid);
    EXPECT_EQ(t.ok("datalink", {{"handle", t.hex}, {"remove", true}}), (json{{"removed", true}}));
    Table want = linked;
    want.dataLink.reset();
    EXPECT_EQ(t.tab(t.grid), want);

    const std::string prefix = "invalid parameters for `datalink`: ";
    for (const json& args : {json(5), json::object(), json{{"handle", t.hex}},
                             json{{"handle", t.hex}, {"remove", false}},
                             json{{"handle", t.hex}, {"path", "  "}},
                             json{{"handle", t.hex}, {"path", 7}}})
        EXPECT_EQ(error_text(t.exec("datalink", args)), prefix + "`path` of a CSV file is required")
            << args.dump();
    EXPECT_EQ(error_text(t.exec("datalink", {{"path", path}})),
              prefix + "`handle` of a table is required");
    EXPECT_EQ(error_text(t.exec("datalink", {{"handle", "FFFF"}, {"remove", true}})),
              prefix + "object is not a table");
}

TEST(DataLink, RefusedFilesLeaveTheTableAsItWas) {
    LinkSheet t;
    const std::string missing = t.folder.file("missing.csv");
    const std::string fifo = t.folder.file("pipe.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = t.folder.file("huge.csv");
    {
        std::ofstream(huge, std::ios::binary) << "a";
        std::filesystem::resize_file(huge, breaks::kMaxLinkBytes + 1);
    }
    const std::string folder = t.folder.file("sub.csv");
    std::filesystem::create_directory(folder);

    const std::string prefix = "invalid parameters for `datalinkupdate`: ";
    const std::pair<std::string, std::string> cases[] = {
        {missing, missing + ": No such file or directory"},
        {fifo, fifo + ": not a regular file"},
        {huge, huge + ": larger than 8 MB"},
        {folder, folder + ": Is a directory"},
    };
    const DrawingPtr before = t.drawing_ptr();
    for (const auto& [path, message] : cases) {
        EXPECT_EQ(error_text(t.exec("datalink", {{"handle", t.hex}, {"path", path}})),
                  prefix + message);
        // The link is not kept either: the command failed as a whole.
        EXPECT_EQ(t.drawing_ptr(), before) << path;
    }
    EXPECT_EQ(t.undo_steps(), 0u);

    // Exactly 8 MB is read.
    std::filesystem::resize_file(huge, breaks::kMaxLinkBytes);
    t.link(huge);
    EXPECT_EQ(t.tab(t.grid).rowHeights.size(), 2u);
}

TEST(DataLink, OnlyCommaAndTabSeparatedFilesAreRead) {
    EXPECT_TRUE(breaks::linkable_file("/x/parts.csv"));
    EXPECT_TRUE(breaks::linkable_file("parts.TxT"));
    EXPECT_TRUE(breaks::linkable_file("a.b.TSV"));
    for (const char* path : {"/etc/passwd", "id_rsa", "/x/.csv", "parts.csv.bak", "parts.csvx",
                             "/x.csv/parts", "parts.csv/", "parts."})
        EXPECT_FALSE(breaks::linkable_file(path)) << path;

    LinkSheet t;
    namespace fs = std::filesystem;
    const std::string key = t.folder.put("id_rsa", "-----BEGIN PRIVATE KEY-----\n");
    const std::string hidden = t.folder.put(".csv", "a,b\n");
    const std::string key_link = t.folder.file("parts.csv");
    fs::create_symlink(key, key_link);
    const std::string dev_link = t.folder.file("zero.csv");
    fs::create_symlink("/dev/zero", dev_link);
    const std::string real_key = fs::canonical(key).string();
    const std::string only = ": a data link reads only .csv, .txt and .tsv files";

    const std::string prefix = "invalid parameters for `datalinkupdate`: ";
    const std::pair<std::string, std::string> cases[] = {
        {"/etc/passwd", "/etc/passwd" + only},
        {key, key + only},
        {hidden, hidden + only},
        {key_link, key_link + ": leads to " + real_key + ", and" + only.substr(1)},
        {dev_link, dev_link + ": leads to /dev/zero, and" + only.substr(1)},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        const DrawingPtr before = t.drawing_ptr();
        EXPECT_EQ(error_text(t.exec("datalink", {{"handle", t.hex}, {"path", path}})),
                  prefix + message);
        EXPECT_EQ(t.drawing_ptr(), before);

        // Typed with its arguments, the same.
        auto typed = t.h.type("datalink " + json{{"handle", t.hex}, {"path", path}}.dump());
        ASSERT_FALSE(typed.ok());
        EXPECT_EQ(typed.error().text(), prefix + message);
        EXPECT_EQ(t.drawing_ptr(), before);

        // A link already stored (read from a file, say) is refused at every
        // refresh, and the table keeps what it held.
        t.set_link(t.grid, path);
        const DrawingPtr linked = t.drawing_ptr();
        const json r = t.ok("datalinkupdate", json::object());
        EXPECT_EQ(r["updated"], 0);
        EXPECT_EQ(r["errors"], (json{prefix + message}));
        EXPECT_EQ(t.drawing_ptr(), linked);
        Table unlinked = t.tab(t.grid);
        unlinked.dataLink.reset();
        EXPECT_EQ(unlinked, titled());
        t.replace(t.grid, titled());
    }
    EXPECT_EQ(t.undo_steps(), 0u);

    // A link that leads to a file of a kind a link reads is followed, and
    // the extension of the link's own name chooses the separator.
    const std::string tabs = t.folder.put("real.TXT", "a,b\tc\n");
    const std::string tab_link = t.folder.file("tabs.tsv");
    fs::create_symlink(tabs, tab_link);
    t.link(tabs);
    EXPECT_EQ(row_texts(t.tab(t.grid), 1), (std::vector<std::string>{"a,b", "c"}));
    const std::string comma_link = t.folder.file("commas.csv");
    fs::create_symlink(tabs, comma_link);
    t.link(comma_link);
    EXPECT_EQ(row_texts(t.tab(t.grid), 1), (std::vector<std::string>{"a", "b\tc"}));
}

// A drawing from elsewhere whose table links to a file far outside any
// drawing folder, by a relative path: the refresh refuses it, and the table
// and the drawing stay as they were read.
TEST(DataLink, ALinkReadFromADrawingCannotReachOtherFiles) {
    const std::filesystem::path file =
        zendral_io::test::corpus_dir() / "hostile" / "datalink_outside_file.dxf";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus at " << file;
    std::optional<zendral_model::Drawing> read = zendral_io::test::read_file_now(file);
    ASSERT_TRUE(read);
    LinkSheet t;
    t.s.open_drawing(std::move(*read), "datalink_outside_file.dxf", file.string());
    const DrawingPtr before = t.drawing_ptr();
    const json r = t.ok("datalinkupdate", json::object());
    EXPECT_EQ(r["updated"], 0);
    EXPECT_EQ(r["errors"], (json{"invalid parameters for `datalinkupdate`: "
                                 "../../../../../../../etc/passwd: a data link reads only "
                                 ".csv, .txt and .tsv files"}));
    EXPECT_EQ(t.drawing_ptr(), before);
    EXPECT_EQ(t.undo_steps(), 0u);
}

TEST(DataLink, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    LinkSheet t;
    const std::string path = t.folder.put("latin1.csv", "caf\xE9,\xFF\xFE\n");
    t.link(path);
    EXPECT_EQ(row_texts(t.tab(t.grid), 1),
              (std::vector<std::string>{"caf\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"}));
}

TEST(DataLinkUpdate, RefreshesTheNamedOrEveryLinkedTable) {
    LinkSheet t;
    const std::string a = t.folder.put("a.csv", "1\n");
    const std::string b = t.folder.put("b.tsv", "x\ty\n");
    t.set_link(t.grid, a);
    const Handle second = t.table(table_of({{"old"}}), Space::paper("Layout1"));
    t.set_link(second, b, 0);
    const Handle unlinked = t.table(table_of({{"keep"}}));

    EXPECT_EQ(t.ok("datalinkupdate", {{"handles", json::array()}}),
              (json{{"updated", 0}, {"errors", json::array()}, {"message", "0 data link(s) updated."}}));
    EXPECT_EQ(t.undo_steps(), 0u);

    // Only hexadecimal texts name tables; unlinked ones are skipped.
    const json named = t.ok(
        "datalinkupdate", {{"handles", {second.hex(), "zz", t.grid.value, unlinked.hex()}}});
    EXPECT_EQ(named["updated"], 1);
    EXPECT_EQ(row_texts(t.tab(second), 0), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(row_texts(t.tab(t.grid), 1), (std::vector<std::string>{"h1", "h2", "h3", "h4"}));
    EXPECT_EQ(t.ok("datalinkupdate", {{"handle", unlinked.hex()}})["updated"], 0);

    // A numeric handle names nothing: every linked table is refreshed, model
    // space first.
    std::filesystem::remove(b);
    const std::size_t steps = t.undo_steps();
    const json all = t.ok("datalinkupdate", {{"handle", t.grid.value}});
    const std::string failure =
        "invalid parameters for `datalinkupdate`: " + b + ": No such file or directory";
    EXPECT_EQ(all, (json{{"updated", 1},
                         {"errors", {failure}},
                         {"message", "1 data link(s) updated.\n" + failure}}));
    EXPECT_EQ(row_texts(t.tab(t.grid), 1), (std::vector<std::string>{"1"}));
    EXPECT_EQ(row_texts(t.tab(second), 0), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(row_texts(t.tab(unlinked), 0), (std::vector<std::string>{"keep"}));
    // Both refreshes of one command are one step.
    EXPECT_EQ(t.undo_steps(), steps + 1);
}

TEST(DataLinkUpdate, TwiceNamedIsRefreshedTwiceAndFormulasGo) {
    LinkSheet t;
    Table formulas = titled();
    formulas.cells[3][0].formula = "=1+1";
    t.replace(t.grid, formulas);
    const std::string path = t.folder.put("f.csv", "7\n8\n9\n");
    t.set_link(t.grid, path);
    EXPECT_EQ(t.ok("datalinkupdate", {{"handles", {t.hex, t.hex}}})["updated"], 2);
    const Table& after = t.tab(t.grid);
    ASSERT_EQ(after.cells.size(), 4u);
    EXPECT_EQ(after.cells[3][0].text, "9");
    EXPECT_EQ(after.cells[3][0].formula, std::nullopt);
}

TEST(DataLinkUpdate, FormulasAboveTheStartRowReadTheNewData) {
    LinkSheet t;
    Table sums = table_of({{"", "x"}, {"1"}, {"2"}});
    sums.cells[0][0].formula = "=sum(A2:A3)";
    const Handle h = t.table(sums);
    const std::string path = t.folder.put("n.csv", "5\n7\n");
    t.ok("datalink", {{"handle", h.hex()}, {"path", path}, {"startRow", 1}});
    EXPECT_EQ(t.tab(h).cells[0][0].text, "12");
    EXPECT_EQ(t.tab(h).cells[0][0].formula, "=sum(A2:A3)");
}

TEST(DataLinkUpdate, TypedSelectsThenRefreshes) {
    LinkSheet t;
    const std::string path = t.folder.put("t.csv", "new\n");
    t.set_link(t.grid, path);
    t.run({"datalinkupdate"});
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{t.grid}}}).ok());
    t.run({""});
    EXPECT_TRUE(t.echoed("1 data link(s) updated."));
    EXPECT_EQ(row_texts(t.tab(t.grid), 1), (std::vector<std::string>{"new"}));
    EXPECT_EQ(t.undo_steps(), 1u);
}

TEST(DataLinkUpdate, TheTableMustStillBeThere) {
    LinkSheet t;
    EXPECT_EQ(error_text(breaks::update(t.s, t.grid)),
              "invalid parameters for `datalinkupdate`: the table has no data link");
    const Handle line = t.line({0, 0}, {1, 1});
    EXPECT_EQ(error_text(breaks::update(t.s, line)),
              "invalid parameters for `datalinkupdate`: object is not a table");
}

} // namespace
} // namespace zendral_engine::table_io_test
