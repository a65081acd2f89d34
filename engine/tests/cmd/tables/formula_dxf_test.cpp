// Tables with formulas survive a save: our reader gets every formula and
// every computed cell text back in each release, ASCII and binary, and the
// independent reader sees the computed texts in the table's block and
// audits the files clean.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "../../independent_audit.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_engine/cmd/tables/formula.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/table_style.hpp"

namespace {

using namespace zendral_engine::edit_test;
using nlohmann::json;
using zendral_model::Boxed;
using zendral_model::Table;
using zendral_model::TableCell;

// Prints, for each table the independent reader finds, the texts of the
// multiline texts in its block, sorted, joined by "|".
constexpr const char* kListTableTexts = R"(import sys
import ezdxf
for path in sys.argv[1:]:
    doc = ezdxf.readfile(path)
    for table in doc.modelspace().query("ACAD_TABLE"):
        ref = table.xtags.get_subclass("AcDbBlockReference")
        block = doc.blocks.get(ref.get_first_value(2))
        texts = sorted(m.plain_text() for m in block.query("MTEXT"))
        print("|".join(texts))
        cells = [t.value for t in table.xtags.get_subclass("AcDbTable") if t.code == 1]
        print("|".join(cells))
)";

// Returns the first table in the drawing's model list, or null when there is none. The pointer
// leads into the drawing passed in, so that drawing has to outlive it.
const Table* formula_dxf_table(const zendral_model::Drawing& d) {
    for (const auto& e : d.model)
        if (const auto* t = e->kind.get<Table>()) return t;
    return nullptr;
}

TEST(FormulaDxf, FormulasAndTheirResultsAreReadBackAsSaved) {
    Sheet t;
    zendral_model::CellStyle shown_as_text;
    shown_as_text.name = "Plain";
    shown_as_text.format = zendral_model::CellFormat::text;
    // Bound by reference so that the new cell style lands in the sheet's own table style. The
    // reader has to bring this style back too, or the recalculation at the end of the loop would
    // show B2 as a number.
    auto& standard = t.setup().table_styles[0];
    ASSERT_TRUE(standard.set_cell_style(shown_as_text));

    Table table;
    table.rowHeights = {0.5, 0.5};
    table.colWidths = {2.0, 2.0, 2.0};
    table.cells.assign(2, std::vector<TableCell>(3));
    // Together the formulas cover a plain result, a function over a range, an error, a formula
    // shown as its own text and a cell that reads itself. With A1 worth 4, B1 is 8 and C1 is (4 +
    // 8) / 3 = 4.
    table.cells[0][1].formula = "=A1*2";
    table.cells[0][2].formula = "=Sum(A1:B1)/3";
    table.cells[1][0].formula = "=1/0";
    table.cells[1][1].formula = "=A1*2";
    table.cells[1][1].style = "Plain";
    table.cells[1][2].formula = "=C2";
    // The longest formula the language reads: "=" and 1024 characters.
    std::string longest = "=0";
    while (longest.size() < 1025) longest += "+0";
    // The cut at 1024 characters ends in "+0", and the appended digit turns that last term into
    // "04". The sum of zeros is therefore 4, and a reader that dropped even the final character
    // would change the value.
    table.cells[0][0].formula = longest.substr(0, 1024) + "4";
    ASSERT_EQ(table.cells[0][0].formula->size(), 1025u);
    const Handle h = t.add(zendral_model::EntityKind{Boxed<Table>(table)});
    const auto recalculated = t.s.execute("table.recalc", json{{"handle", h.hex()}});
    ASSERT_TRUE(recalculated.ok()) << error_text(recalculated);
    // Fetched through the handle after the command has run, because the local `table` is only the
    // input and its texts are still blank.
    const Table* want = t.kind<Table>(h);
    ASSERT_NE(want, nullptr);
    ASSERT_EQ(want->cells[0][1].text, "8");
    ASSERT_EQ(want->cells[0][2].text, "4");
    ASSERT_EQ(want->cells[1][0].text, "#DIV/0");
    // B2 has the same formula as B1 but the style Plain, whose text format shows the formula
    // instead of the 8.
    ASSERT_EQ(want->cells[1][1].text, "=A1*2");
    ASSERT_EQ(want->cells[1][2].text, "#CYCLE");

    // The process id keeps test processes running at the same time from writing over each other's
    // files.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zendral_formula_dxf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    for (const zendral_dxf::Version v :
         {zendral_dxf::Version::R2000, zendral_dxf::Version::R2007, zendral_dxf::Version::R2018}) {
        // Made once per release, so the ASCII and binary files of one release encode the very same
        // tags.
        const auto tags = zendral_io::dxf_write::tags_for(t.drawing(), v, v);
        for (const bool binary : {false, true}) {
            const std::string name =
                std::string(zendral_dxf::to_string(v)) + (binary ? "_bin" : "");
            SCOPED_TRACE(name);
            // DXF text is UTF-8 from R2007 on; the older release takes the other path in both
            // writers.
            const bool utf8 = v >= zendral_dxf::Version::R2007;
            const std::string bytes = binary ? zendral_dxf::write_binary(tags, utf8)
                                             : zendral_dxf::write_ascii_as(tags, utf8);
            const auto path = dir / ("formulas_" + name + ".dxf");
            // Binary mode stops newline translation from altering the bytes. The stream is a
            // temporary that closes at the end of the statement, so the file is complete before
            // the independent reader opens it.
            std::ofstream(path, std::ios::binary) << bytes;
            paths.push_back(path.string());
            auto back = zendral_io::dxf_read::read(bytes);
            ASSERT_TRUE(back.ok());
            const zendral_model::Drawing& read_back = *back;
            const Table* read = formula_dxf_table(read_back);
            ASSERT_NE(read, nullptr);
            // Compares whole cells, so a lost formula or style fails here even if the text is
            // right.
            EXPECT_EQ(read->cells, want->cells);
            // Read back, the table recalculates to the same texts.
            Table again = *read;
            const auto* style = read_back.table_styles.find("Standard");
            ASSERT_NE(style, nullptr);
            // False means that no text changed, so the stored texts already match what the
            // formulas and the style that were read back produce.
            EXPECT_FALSE(zendral_engine::formula::recalc(again, *style));
        }
    }

    if (zendral_io::test::independent_reader_present()) {
        const auto script = dir / "list_table_texts.py";
        std::ofstream(script) << kListTableTexts;
        const auto listed = zendral_io::test::run_dxf_audit(script, paths);
        ASSERT_TRUE(listed.has_value());
        EXPECT_EQ(listed->status, 0) << listed->output;
        std::string expected;
        // The block's texts, sorted, then the cells' texts in grid order.
        for (std::size_t i = 0; i < paths.size(); ++i)
            expected += "#CYCLE|#DIV/0|4|4|8|=A1*2\n4|8|4|#DIV/0|=A1*2|#CYCLE\n";
        // One pair of lines for each of the six files (three releases, two encodings). In the
        // sorted line "#" comes before the digits and the digits before "=", and 4 stands twice
        // because A1 and C1 both show it.
        EXPECT_EQ(listed->output, expected);
    }
    zendral_engine::test::expect_audited_clean(dir, paths);
}

} // namespace
