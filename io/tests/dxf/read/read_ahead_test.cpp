// An ENTITIES section read ahead in pieces on several threads gives what the
// read in order gives: the same drawing saved to the same bytes, the same
// counter, notes and dropped counts, or the same error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/read/place.hpp"
#include "dxf/read/read_ahead.hpp"
#include "../../io_test_util.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/io.hpp"

// Named as well: the test sources may be compiled together.
namespace read_ahead_test {
namespace {

using namespace zendral_io;
using test::Groups;
using zendral_model::Drawing;

// Everything a read shows: the drawing as this system saves it, with what
// the saved file does not hold; or the error.
std::string outcome(const zendral_base::Result<Drawing, IoError>& r) {
    if (!r) return "error: " + r.error().display();
    auto saved = write_with(*r, "x.dxf", {});
    std::string out = saved ? *saved : "not saved: " + saved.error().display();
    out += "\nnext handle " + std::to_string(r->next_handle);
    for (const auto& n : r->notes) out += "\nnote " + n;
    for (const auto& [section, n] : r->dropped_records)
        out += "\ndropped " + section + " " + std::to_string(n);
    out += "\nmodel " + std::to_string(r->model.size());
    return out;
}

std::string in_order(std::string_view bytes) {
    return outcome(dxf_read::read_in_pieces(bytes, dxf_read::kWalkBatch, 0));
}

std::string in_pieces(std::string_view bytes, std::size_t piece_bytes) {
    return outcome(dxf_read::read_in_pieces(bytes, dxf_read::kWalkBatch, piece_bytes));
}

std::string hex(int v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), kDigits[v % 16]);
        v /= 16;
    } while (v > 0);
    return out;
}

// Records of the kinds a piece may have to keep together or look at closely:
// lines and circles on five layers, polylines with their vertices, block
// references with attributes, paper-space entities, records with extended
// data that the kept data takes, and texts whose value is "0". Record `i`
// has the handle 0x100 + i unless `handle` says otherwise (empty: none); the
// SEQEND after a polyline's vertices has the handle 0x8000 + i.
template <class Handle>
Groups records(int n, Handle handle) {
    Groups out;
    for (int i = 0; i < n; ++i) {
        const std::string h = handle(i);
        auto head = [&](const char* type) {
            out.emplace_back(0, type);
            if (!h.empty()) out.emplace_back(5, h);
            out.emplace_back(8, "L" + std::to_string(i % 5));
        };
        const std::string x = std::to_string(i);
        switch (i % 8) {
        case 0:
            head("POLYLINE");
            out.insert(out.end(), {{66, "1"}, {70, i % 16 ? "1" : "8"}});
            for (int v = 0; v < i % 5; ++v)
                out.insert(out.end(), {{0, "VERTEX"}, {10, std::to_string(v)}, {20, x}});
            // The largest handle of the file, on a record that gives no
            // entity: only the scan of the groups raises the counter past it.
            out.insert(out.end(), {{0, "SEQEND"}, {5, hex(0x8000 + i)}});
            break;
        case 3:
            head("INSERT");
            out.insert(out.end(), {{66, "1"}, {2, "B"}, {10, x}, {20, "1"}});
            for (int a = 0; a < i % 3; ++a)
                out.insert(out.end(), {{0, "ATTRIB"}, {10, "0"}, {20, "0"}, {40, "1"},
                                       {1, "v"}, {2, "T" + std::to_string(a)}, {70, "0"}});
            out.emplace_back(0, "SEQEND");
            break;
        case 5:
            head("TEXT");
            out.insert(out.end(), {{10, x}, {20, "0"}, {40, "2.5"}, {1, "0"}, {7, "STANDARD"}});
            break;
        case 6:
            head("CIRCLE");
            out.insert(out.end(), {{67, "1"}, {10, x}, {20, "0"}, {40, "2"}});
            break;
        case 7:
            head("LINE");
            out.insert(out.end(), {{10, x}, {20, "0"}, {11, "1"}, {21, "1"},
                                   {1001, "ACME"}, {1000, "kept " + x}});
            break;
        default:
            head("LINE");
            out.insert(out.end(), {{10, x}, {20, "0"}, {11, "1"}, {21, x}});
        }
    }
    return out;
}

Groups records(int n) {
    return records(n, [](int i) { return hex(0x100 + i); });
}

// A file with a BLOCKS section defining "B" and the given ENTITIES body.
std::string file(const Groups& entities, bool eof = true) {
    Groups all = test::join({test::section("BLOCKS", {{0, "BLOCK"}, {2, "B"}, {70, "0"},
                                                      {0, "ENDBLK"}}),
                             test::section("ENTITIES", entities)});
    if (eof) all.emplace_back(0, "EOF");
    return test::dxf_text(all);
}

// Where the ENTITIES body of a file made by `file` starts.
std::size_t entities_body(std::string_view text) {
    constexpr std::string_view kName = "ENTITIES\n";
    return text.find(kName) + kName.size();
}

std::vector<dxf_read::AheadPiece> pieces_of(std::string_view text, std::size_t piece_bytes,
                                            std::uint64_t groups_left = 1'000'000) {
    const dxf_read::Rx names;
    return dxf_read::read_ahead(text, entities_body(text), piece_bytes, groups_left, names, true);
}

std::string slurp(const std::filesystem::path& path) { return test::file_bytes(path); }

// The records of the ENTITIES section of a test file: a multiline text
// whose columns follow in records of their own, named by handle.
std::string column_set_records() {
    std::string text = slurp((zendral_test::data_dir() / "mtext_columns_2010.dxf").string());
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    const std::size_t from = text.find("ENTITIES\n") + std::string_view("ENTITIES\n").size();
    return text.substr(from, text.find("  0\nENDSEC", from) - from);
}

// The read ahead and the read in order give the same, for files that hold
// each thing the read in order must take itself, at a place where pieces
// have been read before it, and for pieces of several sizes.
TEST(DxfReadAhead, PiecesReadAsTheReadInOrder) {
    const std::string plain = file(records(400));
    const auto handle_at = [](int missing) {
        return [missing](int i) { return i == missing ? std::string() : hex(0x100 + i); };
    };
    // Text inserted into the plain file before the line "0" of record 201.
    const std::size_t middle = plain.find("\n0\nLINE\n5\n" + hex(0x100 + 201) + "\n");
    ASSERT_NE(middle, std::string::npos);
    const auto inserted = [&](std::string_view text) {
        std::string out = plain;
        out.insert(middle + 1, text);
        return out;
    };
    // Multiline-text columns, whose first record is noted with the handle
    // of its entity; a second time with that record without a handle, among
    // other records without one.
    std::string columns = file(records(400, [](int i) { return hex(0x1000 + i); }));
    columns.insert(columns.find("\n0\nLINE\n5\n" + hex(0x1000 + 201) + "\n") + 1,
                   column_set_records());
    std::string columns_numbered = file(records(400, [](int i) {
        return i % 50 == 7 ? std::string() : hex(0x1000 + i);
    }));
    std::string set = column_set_records();
    set.erase(set.find("  5\n100\n"), std::string_view("  5\n100\n").size());
    columns_numbered.insert(
        columns_numbered.find("\n0\nLINE\n5\n" + hex(0x1000 + 201) + "\n") + 1, set);
    std::string no_end = file(records(400), false);
    no_end.resize(no_end.size() - std::string_view("0\nENDSEC\n").size());
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"plain records", plain},
        {"an entity without a handle", file(records(400, handle_at(250)))},
        {"an entity without a handle first", file(records(400, handle_at(0)))},
        {"a handle that does not parse", inserted("0\nLINE\n5\nXYZ\n10\n1\n20\n1\n11\n2\n21\n2\n")},
        {"handles repeated across pieces",
         file(records(400, [](int i) { return hex(0x100 + (i >= 300 ? i - 250 : i)); }))},
        {"handles falling", file(records(400, [](int i) { return hex(0x1000 - i); }))},
        {"a group code that is not one", inserted("0\nLINE\nX1\n2\n")},
        {"a table entity", inserted("0\nACAD_TABLE\n5\nF00\n2\n*T9\n")},
        {"a section opening inside the body", inserted("0\nSECTION\n2\nOBJECTS\n")},
        {"a code with a sign after a value 0", inserted("0\nLINE\n5\nF01\n8\n0\n+62\n1\n")},
        {"the file ending inside a record", plain.substr(0, middle + 12)},
        {"the file ending after a record", plain.substr(0, middle + 1)},
        {"no end of the section", no_end},
        {"two sections", test::dxf_text(test::join({test::section("ENTITIES", records(300)),
                                                    test::section("ENTITIES", records(200))}))},
        {"multiline-text columns", columns},
        {"multiline-text columns without a handle", columns_numbered},
    };
    for (const auto& c : cases) {
        const std::string expected = in_order(c.bytes);
        for (std::size_t piece : {64u, 300u, 2000u})
            EXPECT_EQ(in_pieces(c.bytes, piece), expected) << c.what << ", pieces of " << piece;
    }
    // The plain file is read ahead in many pieces, up to the section's end.
    const auto pieces = pieces_of(plain, 300);
    ASSERT_GT(pieces.size(), 20u);
    EXPECT_EQ(pieces.back().end, plain.find("0\nENDSEC\n", entities_body(plain)));
    // With the signed code the guess after the value "0" is a wrong one: the
    // read does not fail, and the piece before it goes on past it.
    EXPECT_EQ(in_order(inserted("0\nLINE\n5\nF01\n8\n0\n+62\n1\n")).find("error"),
              std::string::npos);
    // The column set joins its columns into its first record, read ahead or
    // not.
    for (const std::string* f : {&columns, &columns_numbered})
        EXPECT_NE(in_pieces(*f, 300).find("AAA\\PAAA\\NBBB\\PBBB\\NCCC"), std::string::npos);
}

// A record of many groups (a polyline of many vertices) reads the same in
// pieces as in order: cut into pieces of any size, with pieces larger than
// the stretch a piece's start is looked for in, and when a wrong guess ends
// the piece that holds it inside it. The read ahead goes on after it.
TEST(DxfReadAhead, LongRecordsReadAsTheReadInOrder) {
    const auto polyline = [](int vertices, bool signed_code) {
        std::string out = "0\nLWPOLYLINE\n5\nF000\n8\nL1\n90\n" + std::to_string(vertices) +
                          "\n70\n1\n";
        for (int v = 0; v < vertices; ++v) {
            out += "10\n" + std::to_string(v) + "\n20\n" + std::to_string(v % 7) + "\n";
            // A value "0" before a signed code looks like a record's start.
            if (signed_code && v == vertices / 2) out += "8\n0\n+62\n1\n";
        }
        return out;
    };
    const std::string plain = file(records(400));
    const std::size_t middle = plain.find("\n0\nLINE\n5\n" + hex(0x100 + 201) + "\n");
    ASSERT_NE(middle, std::string::npos);
    for (const bool signed_code : {false, true}) {
        std::string text = plain;
        text.insert(middle + 1, polyline(20'000, signed_code));
        const std::string expected = in_order(text);
        EXPECT_NE(expected.find("LWPOLYLINE"), std::string::npos);
        for (std::size_t piece : {300u, 4000u, 100'000u})
            EXPECT_EQ(in_pieces(text, piece), expected)
                << (signed_code ? "with" : "without") << " a signed code, pieces of " << piece;
        const auto pieces = pieces_of(text, 100'000);
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(pieces.back().end, text.find("0\nENDSEC\n", entities_body(text)));
    }
}

// The pieces kept run from the body's start, each from where the one before
// ends, and stop before the first record that only the read in order takes.
// Entities without a handle are read ahead: joining numbers them.
TEST(DxfReadAhead, PiecesStopWhereTheReadInOrderMustTakeOver) {
    std::string text =
        file(records(400, [](int i) { return i % 9 == 4 ? std::string() : hex(0x100 + i); }));
    const std::size_t end = text.find("0\nENDSEC\n", entities_body(text));
    const auto numbered = pieces_of(text, 200);
    ASSERT_GT(numbered.size(), 10u);
    EXPECT_EQ(numbered.back().end, end);

    const std::size_t table = text.find("\n0\nLINE\n5\n" + hex(0x100 + 249) + "\n") + 1;
    text.insert(table, "0\nACAD_TABLE\n5\nF00\n2\n*T9\n");
    const auto pieces = pieces_of(text, 200);
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.front().start, entities_body(text));
    for (std::size_t k = 1; k < pieces.size(); ++k) EXPECT_EQ(pieces[k].start, pieces[k - 1].end);
    EXPECT_EQ(pieces.back().end, table) << "the pieces before it are kept";

    // No more groups than the limit leaves: the piece that would pass it is
    // left to the read in order, which refuses the file there.
    const auto all = pieces_of(text, 200, std::numeric_limits<std::uint64_t>::max());
    std::uint64_t groups = 0;
    for (const auto& p : all) groups += p.groups;
    for (const std::uint64_t left : {groups, groups - 1, all.front().groups - 1, std::uint64_t{0}}) {
        std::uint64_t kept = 0;
        for (const auto& p : pieces_of(text, 200, left)) kept += p.groups;
        EXPECT_LE(kept, left);
        if (left == groups) {
            EXPECT_EQ(kept, groups);
        }
    }
    EXPECT_TRUE(pieces_of(text, 200, 0).empty());

    // A body smaller than two pieces is read in order alone.
    EXPECT_TRUE(pieces_of(text, text.size()).empty());
}

// What the read ahead hands on besides the entities: the lines and groups it
// read, for the messages and the limit of the read in order after it, the
// largest handle, and the records the kept data takes, each once.
TEST(DxfReadAhead, PiecesCountWhatTheyRead) {
    const std::string text = file(records(400));
    const auto pieces = pieces_of(text, 300);
    ASSERT_GT(pieces.size(), 2u);
    std::uint64_t lines = 0;
    std::uint64_t groups = 0;
    std::size_t kept = 0;
    std::uint64_t largest = 0;
    for (const auto& p : pieces) {
        lines += p.lines;
        groups += p.groups;
        kept += p.kept.size();
        largest = std::max(largest, p.largest_handle.value_or(0));
    }
    const std::string_view read(text.data() + entities_body(text),
                                pieces.back().end - entities_body(text));
    EXPECT_EQ(lines, static_cast<std::uint64_t>(std::count(read.begin(), read.end(), '\n')));
    EXPECT_EQ(groups * 2, lines);
    EXPECT_EQ(kept, 50u) << "one record in eight has extended data";
    EXPECT_EQ(largest, 0x8000u + 392u);
}

// Every DXF file of the tests and of the corpus reads the same in pieces of
// 64 bytes as in order.
TEST(DxfReadAhead, FilesReadAsTheReadInOrder) {
    std::vector<std::filesystem::path> files;
    for (const auto& dir : {zendral_test::data_dir(), test::corpus_dir()}) {
        if (!std::filesystem::exists(dir)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
            if (entry.path().extension() == ".dxf") files.push_back(entry.path());
    }
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        const std::string bytes = slurp(path);
        EXPECT_EQ(in_pieces(bytes, 64), in_order(bytes)) << path;
    }
}

} // namespace
} // namespace read_ahead_test
