// Tables saved as the bytes are made: a table's cells and the entities of its
// block go straight into the file instead of into the list of groups. The
// file is byte for byte the one the whole list gives (and the one saved
// before tables were written so), and a large table reads back cell for cell.
// So do the records of the ENTITIES section, made into bytes a few thousand
// groups at a time.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table_fixture.hpp"
#include "../io_test_util.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace {

using namespace zendral_io;
using zendral_dxf::Tag;
using zendral_dxf::Version;
using zendral_model::Drawing;
using zendral_model::Table;
using zendral_model::TableCell;

// A table of `rows` × `cols` cells with every kind of cell the writer
// treats apart: empty cells, numbers, texts longer than one group, text
// outside ASCII, cells with their own text height, and merged blocks whose
// covered cells hold texts of their own.
Table grid_table(std::size_t rows, std::size_t cols) {
    Table t;
    t.insert = {3.0, 40.0, 0.0};
    t.colWidths.assign(cols, 2.5);
    t.rowHeights.assign(rows, 0.5);
    t.cells.assign(rows, std::vector<TableCell>(cols));
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            TableCell& cell = t.cells[r][c];
            switch ((r * 31 + c * 7) % 6) {
            case 0:
                break; // empty
            case 1:
                cell.text = std::to_string(r * cols + c);
                break;
            case 2:
                cell.text = std::string(260 + r % 300, static_cast<char>('a' + c % 26));
                break;
            case 3:
                cell.text = "Zeile \xC3\xBC " + std::to_string(r);
                break;
            case 4:
                cell.text = "h" + std::to_string(c);
                cell.textHeight = 0.125 + 0.0625 * static_cast<double>(c % 4);
                break;
            default:
                cell.text = "x";
                break;
            }
        }
    }
    // Merged blocks, one of them running past the table's last column.
    for (std::size_t r = 2; r + 3 < rows; r += 9) {
        const std::size_t c = (r * 5) % (cols > 4 ? cols - 4 : 1);
        t.cells[r][c].merged = std::pair<std::uint32_t, std::uint32_t>{2, 3};
    }
    if (rows > 1 && cols > 2)
        t.cells[rows - 1][cols - 2].merged = std::pair<std::uint32_t, std::uint32_t>{1, 5};
    return t;
}

Drawing with_table(Drawing d, Table t) {
    EXPECT_TRUE(d.add(zendral_model::Space::model(), zendral_model::Common{},
                      zendral_model::EntityKind{std::move(t)}));
    return d;
}

// The drawings the comparisons save: a table with every extra (broken into
// parts, styles, formulas, a data link), a grid with merges, and a drawing
// read from a file that keeps proxy entities and other data the model does
// not hold, which the writer puts back into the finished list.
std::vector<std::pair<const char*, Drawing>> drawings() {
    std::vector<std::pair<const char*, Drawing>> out;
    out.emplace_back("extras", test::table_extras_drawing());
    out.emplace_back("grid", with_table(Drawing::bare(), grid_table(7, 5)));
    auto kept = dxf_read::read(test::fixture_bytes("proxy_entities.dxf"));
    EXPECT_TRUE(kept.ok());
    if (kept) out.emplace_back("kept data", with_table(std::move(*kept), grid_table(4, 3)));
    return out;
}

std::string list_bytes(const Drawing& d, Version v, bool binary) {
    const std::vector<Tag> tags = dxf_write::tags_for(d, v, v);
    const zendral_dxf::TextForm form = dxf_write::text_form(d, v);
    return binary ? zendral_dxf::write_binary(tags, form) : zendral_dxf::write_ascii_as(tags, form);
}

std::size_t first_difference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

// Each drawing saved as the program saves it and through the whole list of
// groups, in three releases, ASCII and binary: the same bytes. `also` checks
// more of each saved file.
template <class Drawings, class Also>
void expect_saves_match_the_list(const Drawings& named, Also&& also) {
    for (const auto& [name, d] : named) {
        for (const Version v : {Version::R2000, Version::R2007, Version::R2018}) {
            for (const bool binary : {false, true}) {
                const std::string streamed = dxf_write::file_bytes(d, v, binary);
                const std::string listed = list_bytes(d, v, binary);
                EXPECT_EQ(streamed.size(), listed.size()) << name << ' ' << v.acadver();
                EXPECT_TRUE(streamed == listed)
                    << name << ' ' << v.acadver() << (binary ? " binary" : " ASCII")
                    << ": first difference at byte " << first_difference(streamed, listed);
                also(std::string_view(name), streamed, v, binary);
            }
        }
    }
}

TEST(DxfTableStream, StreamedFileIsTheFileOfTheWholeList) {
    expect_saves_match_the_list(drawings(), [](std::string_view, const std::string&, Version, bool) {});
}

// The file a small table was saved as before tables were written as the
// bytes are made.
TEST(DxfTableStream, SmallTableIsSavedAsBefore) {
    const Drawing d = with_table(test::table_extras_drawing(), grid_table(5, 4));
    auto saved = zendral_io::write_with(d, "tables.dxf", {});
    ASSERT_TRUE(saved.ok());
    const std::filesystem::path golden = zendral_test::data_dir() / "tables_2018.dxf";
    const std::string expected = test::file_bytes(golden);
    if (*saved == expected) return;
    std::ofstream(golden.string() + ".actual", std::ios::binary) << *saved;
    ASSERT_FALSE(expected.empty()) << "missing " << golden;
    ADD_FAILURE() << "first difference at byte " << first_difference(*saved, expected);
}

// More cells than a table may hold without the cell groups to back them,
// and more groups than the writer passes on at once, saved and opened again
// in ASCII and binary.
TEST(DxfTableStream, LargeTableReadsBackCellForCell) {
    const std::size_t rows = 130;
    const std::size_t cols = 90;
    const Table t = grid_table(rows, cols);
    const Drawing d = with_table(Drawing::bare(), t);
    for (const bool binary : {false, true}) {
        SaveAs as;
        as.binary = binary;
        auto saved = zendral_io::write_with(d, "large.dxf", as);
        ASSERT_TRUE(saved.ok());
        auto back = zendral_io::read(*saved, "large.dxf");
        ASSERT_TRUE(back.ok());
        const Table* read = nullptr;
        for (const auto& e : back->model)
            if (const auto* table = e->kind.get<Table>()) read = table;
        ASSERT_NE(read, nullptr) << (binary ? "binary" : "ASCII");
        EXPECT_EQ(read->rowHeights, t.rowHeights);
        EXPECT_EQ(read->colWidths, t.colWidths);
        ASSERT_EQ(read->cells.size(), rows);
        std::size_t differing = 0;
        for (std::size_t r = 0; r < rows; ++r) {
            ASSERT_EQ(read->cells[r].size(), cols) << "row " << r;
            for (std::size_t c = 0; c < cols; ++c) {
                const TableCell& want = t.cells[r][c];
                const TableCell& got = read->cells[r][c];
                if (got.text == want.text && got.merged == want.merged &&
                    got.textHeight == want.textHeight)
                    continue;
                if (++differing <= 3)
                    ADD_FAILURE() << (binary ? "binary" : "ASCII") << " cell " << r << ',' << c
                                  << ": " << got.text.substr(0, 40) << " for "
                                  << want.text.substr(0, 40);
            }
        }
        EXPECT_EQ(differing, 0u);
    }
}

// More entities than one run of groups holds, of kinds that write pieces of
// their own (a table, text outside ASCII, long text), and a drawing read
// from a file that keeps an object hanging under one of its lines: the
// put-back of kept data then finds that line among the records written
// into the bytes.
std::vector<std::pair<const char*, Drawing>> entity_drawings() {
    std::vector<std::pair<const char*, Drawing>> out;
    Drawing many = with_table(Drawing::bare(), grid_table(4, 3));
    for (std::size_t i = 0; i < 3000; ++i) {
        zendral_model::Common c;
        c.layer = "L" + std::to_string(i % 5);
        const double x = static_cast<double>(i);
        zendral_model::EntityKind kind{zendral_model::Line{{x, 0, 0}, {x + 1, 2, 0}}};
        if (i % 3 == 1) {
            zendral_model::Text t;
            t.insert = {x, 5, 0};
            t.height = 1.0;
            t.value = i % 2 ? "Zeile \xC3\xBC " + std::to_string(i) : std::string(300, 'q');
            kind = zendral_model::EntityKind{std::move(t)};
        } else if (i % 3 == 2) {
            kind = zendral_model::EntityKind{zendral_model::Circle{{x, 9, 0}, 0.5}};
        }
        EXPECT_TRUE(many.add(zendral_model::Space::model(), std::move(c), std::move(kind)));
    }
    out.emplace_back("many entities", std::move(many));

    Drawing lines = Drawing::bare();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lines.add(zendral_model::Space::model(), zendral_model::Common{},
                              zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1, 1, 0}}}));
    // A kept object under the root dictionary whose data points at a line:
    // the pointer goes out as the line's handle only when the line is found
    // among the records written.
    std::string text = dxf_write::file_bytes(lines, Version::R2018, false);
    const auto value_after = [&](std::string_view head) {
        const std::size_t at = text.find(head);
        if (at == std::string::npos) return std::string();
        const std::size_t from = at + head.size();
        return text.substr(from, text.find('\r', from) - from);
    };
    const std::string line = value_after("LINE\r\n  5\r\n");
    const std::string root = value_after("DICTIONARY\r\n  5\r\n");
    const std::size_t root_at = text.find("DICTIONARY\r\n  5\r\n");
    const std::size_t entry = root_at == std::string::npos ? root_at : text.find("  3\r\n", root_at);
    const std::size_t objects_end = text.rfind("  0\r\nENDSEC\r\n");
    EXPECT_FALSE(line.empty());
    EXPECT_FALSE(root.empty());
    EXPECT_NE(entry, std::string::npos);
    if (!line.empty() && !root.empty() && entry != std::string::npos &&
        objects_end != std::string::npos && entry < objects_end) {
        text.insert(objects_end, "  0\r\nXRECORD\r\n  5\r\nFFFF0\r\n330\r\n" + root +
                                     "\r\n100\r\nAcDbXrecord\r\n340\r\n" + line +
                                     "\r\n  1\r\nkept under a line\r\n");
        text.insert(entry, "  3\r\nKEPT_NOTES\r\n350\r\nFFFF0\r\n");
    }
    auto kept = dxf_read::read(text);
    EXPECT_TRUE(kept.ok());
    if (kept) out.emplace_back("object under a line", std::move(*kept));
    return out;
}

TEST(DxfEntityStream, EntitiesMadeIntoBytesGiveTheFileOfTheWholeList) {
    expect_saves_match_the_list(
        entity_drawings(), [](std::string_view name, const std::string& saved, Version v, bool binary) {
            if (name == "object under a line") {
                EXPECT_NE(saved.find("kept under a line"), std::string::npos)
                    << v.acadver() << (binary ? " binary" : " ASCII");
            }
        });
}

} // namespace
