// Attribute extraction: cells and fields as written, which references are
// extracted, combined and separate rows with their order, the tag columns,
// the text file, the table, the size limit, failures that leave nothing
// behind, and the typed command.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../write_targets.hpp"
#include "attrib_fixture.hpp"
#include "cmd/blocks/extract.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Input;
using zendral_engine::attrib_test::Att;
using zendral_engine::attrib_test::AttribSheet;
using zendral_engine::attrib_test::read_all;
using zendral_engine::attrib_test::ScratchDir;
using zendral_engine::cmd::blocks::extract::Cell;
using zendral_engine::cmd::blocks::extract::csv;
using zendral_engine::cmd::blocks::extract::csv_field;
using zendral_engine::cmd::blocks::extract::ExtractM;
using zendral_engine::cmd::blocks::extract::separator_for;
using zendral_geom::Vec2;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::Space;
using zendral_model::Table;

// Each test builds one sheet, fills it with definitions and references, runs the command and
// compares the JSON result, the written file or the drawing. extract hands back the whole result
// and rows only its row array, while table turns the handle in a result into the placed table. A
// fresh sheet per test matters because some tests spell out handles such as 100 and 101, which
// depend on what was added before.
struct ExtractionSheet : AttribSheet {
    // The table sizes below are those of the inch-sized table style (0.18
    // text, 0.06 margins), not the metric drawing's own.
    ExtractionSheet() { setup().table_styles[0] = zendral_model::TableStyle{}; }
    json extract(json args) { return run("dataextraction", args); }
    // at throws when the key is missing, so a result without rows stops the test here instead of
    // comparing as empty.
    json rows(json args) { return extract(std::move(args)).at("rows"); }
    // The result carries the table's handle as hex text. A text that does not parse gives null,
    // which callers check before reading cells; a result with no table key throws instead.
    const Table* table(const json& result) {
        const auto h = Handle::parse_hex(result.at("table").get<std::string>());
        return h ? kind<Table>(*h) : nullptr;
    }
};

// --- Cells and fields ---

TEST(ExtractCells, TextAndJsonForms) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Cell cell;
        std::string text;
        json value;
    };
    // Text is rounded to four decimals and then loses its trailing zeros, while JSON keeps the
    // full value: 1.23456 reads 1.2346 as text. -0.00001 rounds to zero and must not read -0, and
    // 100 must keep the zeros before the point. The largest unsigned value would come out as
    // 18446744073709551616 if it passed through a double. A NaN becomes a real JSON null.
    const Case cases[] = {
        {{Cell::Text{"a,b"}}, "a,b", "a,b"},
        {{Cell::Integer{3}}, "3", 3},
        {{Cell::Integer{std::numeric_limits<std::uint64_t>::max()}},
         "18446744073709551615",
         std::numeric_limits<std::uint64_t>::max()},
        {{Cell::Number{90}}, "90", 90.0},
        {{Cell::Number{2.25}}, "2.25", 2.25},
        {{Cell::Number{12.5}}, "12.5", 12.5},
        {{Cell::Number{1.23456}}, "1.2346", 1.23456},
        {{Cell::Number{-0.00001}}, "0", -0.00001},
        {{Cell::Number{-2.5}}, "-2.5", -2.5},
        {{Cell::Number{100}}, "100", 100.0},
        {{Cell::Number{0.00005}}, "0.0001", 0.00005},
        {{Cell::Number{nan}}, "nan", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.cell.text(), c.text);
        EXPECT_EQ(c.cell.json(), c.value) << c.text;
    }
    // JSON numbers compare equal across integer and float types, so the loop above would accept
    // 3.0 for 3. The stored type has to be checked on its own.
    EXPECT_TRUE(Cell{Cell::Integer{3}}.json().is_number_unsigned());
    EXPECT_TRUE(Cell{Cell::Number{3}}.json().is_number_float());
}

TEST(ExtractCells, FieldsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        std::string text;
        char separator;
        std::string written;
    };
    // A field is quoted when it holds its own separator, a double quote, a line feed or a carriage
    // return, and inner quotes are doubled. The other separator needs no quoting, so a,b stays
    // bare in a tab file. The text mark goes on before the quoting: =a,b becomes '=a,b and only
    // then gets its quotes.
    const Case cases[] = {
        {"plain", ',', "plain"},
        {"a,b", ',', "\"a,b\""},
        {"a,b", '\t', "a,b"},
        {"a\tb", '\t', "\"a\tb\""},
        {"a\tb", ',', "a\tb"},
        {"say \"hi\"", ',', "\"say \"\"hi\"\"\""},
        {"two\nlines", ',', "\"two\nlines\""},
        {"cr\rhere", '\t', "\"cr\rhere\""},
        {"", ',', ""},
        // A value a spreadsheet would run as a formula is marked as text;
        // a signed number is not.
        {"=cmd|' /C calc'!A0", ',', "'=cmd|' /C calc'!A0"},
        {"+1+1", '\t', "'+1+1"},
        {"-x", ',', "'-x"},
        {"@A1", ',', "'@A1"},
        {"=a,b", ',', "\"'=a,b\""},
        {"-3.25", ',', "-3.25"},
        {"+7", ',', "+7"},
    };
    for (const Case& c : cases) EXPECT_EQ(csv_field(c.text, c.separator), c.written) << c.text;
    const std::vector<std::string> fields = {"a", "b,c", ""};
    // The empty last field still leaves its separator, so three fields give two separators
    // whatever they hold. No line end is added by csv itself.
    EXPECT_EQ(csv(fields, ','), "a,\"b,c\",");
    EXPECT_EQ(csv(fields, '\t'), "a\tb,c\t");
}

TEST(ExtractCells, TabsOnlyForTxtFiles) {
    // Only the extension of the last path component counts, in either case. A name that is nothing
    // but .txt has no extension, and a folder called dir.txt says nothing about the file inside
    // it, so both fall back to commas.
    const std::pair<const char*, char> cases[] = {
        {"data.txt", '\t'}, {"data.TXT", '\t'},    {"dir/a.b.Txt", '\t'},
        {"data.tsv", ','},  {"data.csv", ','},     {"data", ','},
        {".txt", ','},      {"dir.txt/data", ','}, {"dir/.txt", ','},
    };
    for (const auto& [path, sep] : cases) EXPECT_EQ(separator_for(path), sep) << path;
}

// --- Which references ---

TEST(ExtractJson, AnonymousBlocksNeverAppearAndFiltersAreTrimmedAndCaseBlind) {
    ExtractionSheet t;
    t.define("DOOR", {});
    // The third argument sets this definition apart: its reference is left out below although the
    // name, unlike *U3, looks ordinary.
    t.define("ARRAYISH", {}, true);
    t.ref("door", {});
    t.ref("window1", {});
    t.ref("WALL", {});
    t.ref("*U3", {});
    t.ref("ARRAYISH", {});
    EXPECT_EQ(t.rows({{"combine", true}}), json::parse(R"([[1,"DOOR"],[1,"WALL"],[1,"window1"]])"))
        << "the stored name of the definition is shown";
    // The blank after the comma is dropped, door finds DOOR and WIN* finds window1.
    EXPECT_EQ(t.rows({{"blocks", "door, WIN*"}}), json::parse(R"([[1,"DOOR"],[1,"window1"]])"));
    EXPECT_EQ(t.rows({{"blocks", "  "}}).size(), 3u) << "a blank filter counts as *";
    // Of the names on this sheet only *U3 fits this pattern, so an empty result shows that asking
    // for an anonymous block outright does not bring it in.
    EXPECT_EQ(t.rows({{"blocks", "*U*"}}), json::array());
}

TEST(ExtractJson, HandlesChooseTheCandidatesInTheirOrder) {
    ExtractionSheet t;
    const Handle a = t.ref("A", {});
    const Handle line = t.line({0, 0}, {1, 0});
    const Handle b = t.ref("B", {});
    // The line is no block reference and FFFF names nothing on the sheet. Both are passed over
    // without an error, which leaves two rows from four handles.
    const json out =
        t.extract({{"handles", {b.hex(), line.hex(), "FFFF", a.hex()}}, {"combine", false}});
    ASSERT_EQ(out.at("rows").size(), 2u);
    // A handle that cannot be parsed is different from one that finds nothing: it fails the whole
    // command.
    EXPECT_EQ(t.fails("dataextraction", {{"handle", "xyz"}}),
              "`handle`: \"xyz\" is not an object handle (a hex string such as \"1A2\")");
    // An empty list is a list: nothing is extracted.
    EXPECT_EQ(t.rows({{"handles", json::array()}}), json::array());
}

// --- Rows ---

TEST(ExtractJson, CombinedRowsCountIdenticalReferencesInKeyOrder) {
    ExtractionSheet t;
    t.ref("b", {{"QTY", "1"}});
    t.ref("A", {{"QTY", "2"}, {"NOTE", "x"}});
    t.ref("A", {{"QTY", "10"}, {"NOTE", "y"}});
    t.ref("A", {{"QTY", "2"}, {"NOTE", "x"}});
    t.ref("A", {});
    t.ref("A", {});
    const json out = t.extract(json::object());
    // Tag columns stand in the order the tags are first met, not by alphabet, which would put NOTE
    // before QTY.
    EXPECT_EQ(out.at("columns"), json::parse(R"(["Count","Name","QTY","NOTE"])"));
    // Values are ordered as text, so 10 comes before 2 and an empty value before both. The two
    // references without attributes form a row of their own instead of joining another A row.
    EXPECT_EQ(out.at("rows"),
              json::parse(R"([[2,"A","","" ],[1,"A","10","y"],[2,"A","2","x"],[1,"b","1",""]])"));

    // Rows differing only in a left-out tag merge; with no tag at all, rows
    // count the references of each block.
    EXPECT_EQ(t.rows({{"tags", "qty"}}),
              json::parse(R"([[2,"A",""],[1,"A","10"],[2,"A","2"],[1,"b","1"]])"));
    // A tag filter that matches nothing is no error. It leaves no tag columns, so the five A
    // references fall into one row whatever their values.
    EXPECT_EQ(t.rows({{"tags", "NOPE"}}), json::parse(R"([[5,"A"],[1,"b"]])"));

    // Names order without regard to case.
    ExtractionSheet u;
    // Plain byte order would give A, C, b, since capitals sort before small letters.
    u.ref("b", {});
    u.ref("C", {});
    u.ref("A", {});
    EXPECT_EQ(u.rows(json::object()), json::parse(R"([[1,"A"],[1,"b"],[1,"C"]])"));
}

TEST(ExtractJson, ConstantDefinitionsAndTagSpellings) {
    ExtractionSheet t;
    // MAKER is the constant one, marked by the last flag. SIZE is an ordinary definition whose
    // DN50 must not show up, because both references carry a size of their own.
    t.define("VALVE", {{"MAKER", "Acme", false, true}, {"SIZE", "DN50"}});
    t.ref("VALVE", {{"size", "DN80"}});
    t.ref("VALVE", {{"maker", "Other"}, {"SIZE", "DN80"}});
    const json out = t.extract({{"combine", false}});
    // Tags spelt size and SIZE share one column; a constant definition fills
    // every reference unless the reference carries that tag itself.
    EXPECT_EQ(
        out.at("columns"),
        json::parse(
            R"(["Name","Handle","Layer","Position X","Position Y","Rotation","SIZE","MAKER"])"));
    // Six fixed columns come first, so the tags start at index 6. The first reference has no MAKER
    // and takes Acme from the definition, while the second keeps its own Other.
    EXPECT_EQ(out.at("rows")[0][6], "DN80");
    EXPECT_EQ(out.at("rows")[0][7], "Acme");
    EXPECT_EQ(out.at("rows")[1][7], "Other");
}

TEST(ExtractJson, SeparateRowsSortByNameAndKeepTheirOrderOtherwise) {
    ExtractionSheet t;
    const Handle bolt = t.ref("Bolt", {}, {1, 2}, Space::model(), "Hardware", 1.5707963267948966);
    // This reference is made before its model space namesake, so creation order alone would list
    // it first. The space has to be compared before that order.
    const Handle paper = t.ref("anchor", {}, {0, 0}, Space::paper("Layout1"));
    const Handle anchor = t.ref("anchor", {}, {12.5, -3});
    // The capital A would sort this ahead of anchor in byte order; without regard to case the
    // shorter name comes first.
    const Handle anchor2 = t.ref("Anchor2", {});
    const json out = t.extract({{"combine", false}});
    const json& rows = out.at("rows");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], json({"anchor", anchor.hex(), "0", 12.5, -3.0, 0.0})) << "model space first";
    EXPECT_EQ(rows[1][1], paper.hex());
    EXPECT_EQ(rows[2][1], anchor2.hex());
    EXPECT_EQ(rows[3][0], "Bolt");
    EXPECT_EQ(rows[3][1], bolt.hex());
    EXPECT_EQ(rows[3][2], "Hardware");
    // The reference is turned by half of pi radians and the column shows degrees. The conversion
    // is floating point, hence the tolerance.
    EXPECT_NEAR(rows[3][5].get<double>(), 90.0, 1e-12);
}

TEST(ExtractJson, AtMost190TagColumns) {
    ExtractionSheet t;
    std::vector<Att> many;
    for (int i = 0; i < 200; ++i) many.push_back({"T" + std::to_string(i), "v"});
    t.ref("B", many);
    const json out = t.extract(json::object());
    // Count and Name are not part of the limit, so a combined row can reach 192 cells. Tags are
    // numbered from T0, which makes T189 the 190th and last one kept; T190 to T199 are dropped
    // without an error.
    EXPECT_EQ(out.at("columns").size(), 2u + 190u);
    EXPECT_EQ(out.at("columns").back(), "T189");
    EXPECT_EQ(out.at("rows")[0].size(), 192u);
}

// --- Outputs ---

TEST(ExtractFile, CommaAndTabSeparatedTextWithCrLf) {
    ScratchDir dir;
    ExtractionSheet t;
    // The two doors lie at different points yet merge into one row with a count of 2, because
    // position is not part of what combined rows compare.
    t.ref("Door", {{"NOTE", "wide, tall"}, {"SAY", "a \"b\""}}, {12.5, 0});
    t.ref("Door", {{"NOTE", "wide, tall"}, {"SAY", "a \"b\""}}, {1, 1});
    t.ref("Tab\tName", {{"NOTE", "two\nlines"}});
    const std::string csv_path = dir.file("out.csv");
    const json out = t.extract({{"file", csv_path}});
    EXPECT_EQ(out.at("file"), csv_path);
    EXPECT_FALSE(out.contains("table"));
    // Rows end in CR LF, while the line feed inside a value stays as it is within its quotes. The
    // tab in the block name needs no quotes here, and the missing SAY leaves a closing comma.
    EXPECT_EQ(read_all(csv_path), "Count,Name,NOTE,SAY\r\n"
                                  "2,Door,\"wide, tall\",\"a \"\"b\"\"\"\r\n"
                                  "1,Tab\tName,\"two\nlines\",\r\n");

    // The capital extension still selects tabs. Now the comma in the note goes unquoted, but the
    // doubled quotes in SAY stay.
    const std::string txt_path = dir.file("out.TXT");
    t.extract({{"file", txt_path}, {"combine", false}, {"blocks", "door"}});
    EXPECT_EQ(read_all(txt_path),
              "Name\tHandle\tLayer\tPosition X\tPosition Y\tRotation\tNOTE\tSAY\r\n"
              "Door\t100\t0\t12.5\t0\t0\twide, tall\t\"a \"\"b\"\"\"\r\n"
              "Door\t101\t0\t1\t1\t0\twide, tall\t\"a \"\"b\"\"\"\r\n");

    // Nothing passes: the header alone, and an existing file is replaced.
    t.extract({{"file", csv_path}, {"blocks", "none"}});
    // Tag columns come only from references that pass the filter, so NOTE and SAY are gone from
    // the header too.
    EXPECT_EQ(read_all(csv_path), "Count,Name\r\n");
    EXPECT_EQ(dir.names().size(), 2u) << "no temporary file is left";
}

TEST(ExtractTable, PlacedWithHeaderRowAndColumnsSizedToTheirTexts) {
    ExtractionSheet t;
    t.ref("B", {{"TEN", "0123456789"}, {"LONG", std::string(100, 'x')}, {"E", ""}});
    // Giving a point is what asks for a table; no file is named, so none is written.
    const json out = t.extract({{"at", {3, 4}}, {"title", "Parts"}});
    ASSERT_TRUE(out.contains("table"));
    const Table* table = t.table(out);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(t.s.docs[t.s.current].drawing->space_of(
                  *Handle::parse_hex(out.at("table").get<std::string>())),
              std::optional<Space>(Space::model()));
    EXPECT_EQ(table->insert, (zendral_model::Vec3{3, 4, 0}));
    ASSERT_EQ(table->cells.size(), 3u); // title, header, one row
    EXPECT_EQ(table->cells[0][0].text, "Parts");
    EXPECT_EQ(table->cells[1][2].text, "TEN");
    EXPECT_EQ(table->cells[2][0].text, "1");
    EXPECT_EQ(table->cells[2][3].text, std::string(100, 'x'));
    // Count, Name, TEN, LONG, E: text height + n × 0.9 × text height + 2 margins.
    const auto width = [](double n) { return 0.18 + n * 0.18 * 0.9 + 0.12; };
    ASSERT_EQ(table->colWidths.size(), 5u);
    // The longest text in a column, header included, sets n. Count has 5 characters and Name 4,
    // both longer than the values below them. TEN holds 10, giving 0.18 + 1.62 + 0.12 = 1.92.
    EXPECT_NEAR(table->colWidths[0], width(5), 1e-12);
    EXPECT_NEAR(table->colWidths[1], width(4), 1e-12);
    EXPECT_NEAR(table->colWidths[2], 1.92, 1e-12);
    // The value has 100 characters but the width stops growing at 80. The text in the cell is not
    // cut, as checked above.
    EXPECT_NEAR(table->colWidths[3], width(80), 1e-12);
    // The value is empty, so the one letter of the header decides.
    EXPECT_NEAR(table->colWidths[4], width(1), 1e-12);
}

TEST(ExtractTable, CurrentTableStyleElseTheFirstAndAnEmptyExtraction) {
    ExtractionSheet t;
    zendral_model::TableStyle big;
    big.name = "Big";
    big.textHeight = 1.0;
    big.margin = 0.5;
    t.setup().table_styles.push_back(big);
    // The style is found without regard to case, and the table then carries the stored spelling.
    t.set("CTABLESTYLE", HVal::Str{"big"});
    const json out = t.extract({{"at", {0, 0}}});
    const Table* table = t.table(out);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->style, "Big");
    EXPECT_EQ(table->cells.size(), 1u) << "no rows: the header row alone";
    // Count is 5 characters at height 1.0 with margins of 0.5 on both sides, which makes 6.5.
    EXPECT_NEAR(table->colWidths[0], 1.0 + 5 * 0.9 + 1.0, 1e-12);

    t.set("CTABLESTYLE", HVal::Str{"missing"});
    // A name that matches no style falls back to the first in the list, the default one the
    // fixture puts there.
    EXPECT_EQ(t.table(t.extract({{"at", {0, 0}}}))->style, "Standard");
}

TEST(ExtractTable, TooManyRowsForATableWriteAndPlaceNothing) {
    ScratchDir dir;
    ExtractionSheet t;
    // With its header the table would have 2000 rows of 6 columns.
    for (int i = 0; i < 1999; ++i) t.ref("B", {});
    const auto before = t.s.docs[t.s.current].drawing;
    const std::string path = dir.file("big.csv");
    // Both outputs are asked for at once, so the size has to be checked before either is made;
    // otherwise the file would exist although the command failed.
    EXPECT_EQ(t.fails("dataextraction", {{"combine", false}, {"at", {0, 0}}, {"file", path}}),
              "Too much data for a table (1999 rows, 6 columns).");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);

    // The limit belongs to the table alone: the same 1999 rows go to a file without complaint.
    const json out = t.extract({{"combine", false}, {"file", path}});
    EXPECT_EQ(out.at("rows").size(), 1999u);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(ExtractTable, AFileThatCannotBeWrittenTakesTheTableBackOut) {
    ScratchDir dir;
    ExtractionSheet t;
    t.ref("B", {});
    const auto before = t.s.docs[t.s.current].drawing;
    const std::string path = dir.file("missing/out.csv");
    EXPECT_EQ(t.fails("dataextraction", {{"at", {0, 0}}, {"file", path}}),
              path + ": No such file or directory");
    // The drawing must equal the one from before the command and no undo step may remain, or the
    // user could undo a table that never appeared.
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.undo_steps(), 0u);
    // Called straight, without the session's own roll-back, it is the same.
    auto direct = zendral_engine::cmd::blocks::extract::run(
        t.s, {{"at", {0, 0}}, {"file", dir.path.string()}});
    // The path is the folder itself, which cannot be written as a file. The failure comes back as
    // a result, and the last check shows that no temporary file stays in the folder.
    EXPECT_FALSE(direct.ok());
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_TRUE(dir.names().empty());
}

// The extracted rows are written as a save writes: a FIFO, a device, a
// read-only file or a folder is refused and kept, a failing disk leaves the
// old file, a link is written through, and what a killed extraction left goes
// with the next one.
TEST(ExtractTable, AFileIsRefusedOrWrittenAsASaveWouldBe) {
    ScratchDir dir;
    ExtractionSheet t;
    t.ref("B", {});
    const auto before = t.s.docs[t.s.current].drawing;
    // The last argument tells the shared checks how this command words a refusal: the path, a
    // colon and the reason.
    file_test::expect_safe_writes(
        dir.path, ".csv", file_test::command_writer(t.s, "dataextraction", json::object(), "file"),
        [](const std::string& path, std::string_view why) {
            return path + ": " + std::string(why);
        });
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

TEST(ExtractJson, ArgumentsThatCannotBeUsed) {
    ExtractionSheet t;
    t.ref("B", {});
    // Both names run the same command, and the message speaks of dataextraction whichever was
    // used.
    for (const char* name : {"dataextraction", "eattext"}) {
        EXPECT_EQ(t.fails(name, {{"at", "here"}}),
                  "invalid parameters for `dataextraction`: `at` must be a point [x, y]");
    }
    // The length must be given, since a string built from the literal alone would end at the NUL
    // and pass as a plain a.
    EXPECT_EQ(t.fails("dataextraction", {{"file", std::string("a\0b", 3)}}),
              "invalid parameters for `dataextraction`: `file` must not contain a NUL character");
    // Not an object: every default. A combine that is no boolean combines.
    EXPECT_EQ(t.run("dataextraction", json::array()).at("rows"), json::parse(R"([[1,"B"]])"));
    // A null point and a blank file name count as not given, so neither a table nor a file is
    // made.
    EXPECT_EQ(t.rows({{"combine", "no"}, {"at", nullptr}, {"file", " "}}),
              json::parse(R"([[1,"B"]])"));
    EXPECT_EQ(t.undo_steps(), 0u);
}

// --- The typed command ---

TEST(ExtractTyped, SeparateRowsToTheDefaultFileBesideTheDrawing) {
    ScratchDir dir;
    ExtractionSheet t;
    t.s.docs[t.s.current].path = dir.file("plan.dxf");
    t.ref("B", {{"T", "1"}});
    t.ref("B", {{"T", "1"}});
    const auto before = t.s.docs[t.s.current].drawing;
    t.type({"dataextraction"});
    EXPECT_EQ(t.h.prompt(), "DATAEXTRACTION Enter block names to extract <*>:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "DATAEXTRACTION Combine identical rows? [Yes/No] <Yes>:");
    // A wrong keyword is reported and the question stays open, so the N that follows answers the
    // same prompt.
    t.type({"maybe"});
    EXPECT_TRUE(t.said("Invalid option keyword."));
    t.type({"N"});
    EXPECT_EQ(t.h.prompt(), "DATAEXTRACTION Where should the data go? [Table/File/Both] <Table>:");
    // Choosing File skips the insertion point and goes straight to the name, whose default is the
    // drawing's path with its extension replaced.
    t.type({"F"});
    EXPECT_EQ(t.h.prompt(), "DATAEXTRACTION Enter file name <" + dir.file("plan.csv") + ">:");
    t.type({""});
    EXPECT_TRUE(t.said_all({"2 rows extracted.", "Written to " + dir.file("plan.csv") + "."}));
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(read_all(dir.file("plan.csv")),
              "Name,Handle,Layer,Position X,Position Y,Rotation,T\r\n"
              "B,100,0,0,0,0,1\r\n"
              "B,101,0,0,0,0,1\r\n");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before) << "a file alone changes nothing";
}

TEST(ExtractTyped, TableAtAPointOrNothingOnEnter) {
    ExtractionSheet t;
    t.ref("B", {});
    // The three empty answers accept all blocks, combined rows and the table.
    t.type({"eattext", "", "", ""});
    EXPECT_EQ(t.h.prompt(), "EATTEXT Specify insertion point of the table:");
    // The point has no default. Enter here ends the command, and the count of 1 is just the
    // reference itself.
    t.type({""});
    EXPECT_TRUE(t.said("*Cancel*"));
    EXPECT_EQ(t.count(), 1u);

    t.type({"dataextraction", "", "", "T", "5,5"});
    EXPECT_TRUE(t.said("1 row extracted."));
    ASSERT_EQ(t.count(), 2u);
    // Placing the table is a single step, so one undo takes it out again.
    ASSERT_EQ(t.undo_steps(), 1u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Data Extraction...");
}

TEST(ExtractTyped, AFailedFileKeepsTheMachineAtItsPromptWithNothingPlaced) {
    ScratchDir dir;
    ExtractionSheet t;
    t.ref("B", {});
    // Both asks for the point first and the file name second, so the point is already known when
    // the write fails.
    t.type({"dataextraction", "", "", "B", "0,0"});
    // The prompt goes on with a default name, so only its first 30 characters are compared.
    EXPECT_EQ(t.h.prompt().substr(0, 30), "DATAEXTRACTION Enter file name");
    const std::string bad = dir.file("no/such.csv");
    t.type({bad});
    EXPECT_TRUE(t.said(bad + ": No such file or directory"));
    EXPECT_EQ(t.count(), 1u) << "the table went back out";
    // A new name is enough to finish: the point given earlier is still held, and the table is
    // placed now together with the file.
    t.type({dir.file("ok.csv")});
    EXPECT_TRUE(t.said_all({"1 row extracted.", "Written to " + dir.file("ok.csv") + "."}));
    EXPECT_EQ(t.count(), 2u);
    EXPECT_EQ(read_all(dir.file("ok.csv")), "Count,Name\r\n1,B\r\n");
}

TEST(ExtractTyped, DefaultFileNames) {
    struct Case {
        std::optional<std::string> path;
        std::string name;
        std::string expected;
    };
    // Only the last extension of the file name is replaced. The dot in the folder a.b is left
    // alone, and .hidden counts as a name without an extension, so .csv is added to it. A drawing
    // with no path uses its name and gets no folder.
    const Case cases[] = {
        {"/work/plan.dxf", "plan.dxf", "/work/plan.csv"},
        {"/work/a.b/plan", "plan", "/work/a.b/plan.csv"},
        {"/work/.hidden", ".hidden", "/work/.hidden.csv"},
        {std::nullopt, "Drawing1", "Drawing1.csv"},
        {std::nullopt, "copy.of.plan.dwg", "copy.of.plan.csv"},
    };
    for (const Case& c : cases) {
        ExtractionSheet t;
        t.s.docs[t.s.current].path = c.path;
        t.s.docs[t.s.current].name = c.name;
        EXPECT_EQ(ExtractM::default_file(t.s), c.expected);
    }
    // With no drawing to take a name from, a fixed one is used.
    EXPECT_EQ(ExtractM::default_file(zendral_engine::Session::empty()), "extraction.csv");
}

} // namespace
