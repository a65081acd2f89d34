// Every record of a save holds a handle of its own, even when the drawing's
// handles or its seed reach the top of the handle range: each case opens a
// file, saves it through the save of the file dispatch and as one list of
// groups, checks the handles of the save, opens the save in the program and
// in the independent reader, and saves what it opened once more.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dxf/write/state.hpp"
#include "../io_test_util.hpp"
#include "corpus_saves.hpp"
#include "save_round_trip.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_io {
namespace {

using nlohmann::json;
using zendral_model::Drawing;
using zendral_model::Handle;

// Calls `take(code, value)` for each group of an ASCII save, in order,
// both trimmed of the padding and line ends around them.
template <class Take>
void for_each_group(const std::string& bytes, Take take) {
    const auto trimmed = [](std::string s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
        const auto first = s.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : s.substr(first);
    };
    std::istringstream in(bytes);
    std::string code;
    std::string value;
    while (std::getline(in, code) && std::getline(in, value)) take(trimmed(code), trimmed(value));
}

// The handles of an ASCII save: each record's own (its first 5 or 105
// group; a sort table's later 5 groups are sort keys), how often it occurs,
// and the $HANDSEED value apart.
struct SavedHandles {
    std::map<std::string, int> held;
    std::string seed;
};

SavedHandles handles_of(const std::string& bytes) {
    SavedHandles out;
    bool after_seed_name = false;
    bool own_seen = false;
    for_each_group(bytes, [&](const std::string& code, const std::string& value) {
        if (code == "0") own_seen = false;
        if (code == "5" && after_seed_name) {
            out.seed = value;
        } else if ((code == "5" || code == "105") && !own_seen) {
            ++out.held[value];
            own_seen = true;
        }
        after_seed_name = code == "9" && value == "$HANDSEED";
    });
    return out;
}

// The handles a save holds more than once, with their counts, for messages.
std::string repeated(const SavedHandles& h) {
    std::string out;
    for (const auto& [handle, count] : h.held)
        if (count > 1) out += handle + " x" + std::to_string(count) + " ";
    return out;
}

// A file of another program whose header seed is near the top of the range
// and that holds nothing else.
std::string seed_near_top_file() {
    return test::dxf_text(test::join({
        test::section("HEADER",
                      {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$HANDSEED"}, {5, "FFFFFFFFFFFFFF00"}}),
        {{0, "EOF"}},
    }));
}

// A file of another program holding one line whose handle is one below the
// largest, and two records the program keeps without modelling them (two
// entries of the root dictionary): they are numbered again on saving.
std::string line_near_top_file() {
    return test::dxf_text(test::join({
        test::section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}}),
        test::section("ENTITIES", {{0, "LINE"},
                                   {5, "FFFFFFFFFFFFFFFE"},
                                   {100, "AcDbEntity"},
                                   {8, "0"},
                                   {100, "AcDbLine"},
                                   {10, "0"},
                                   {20, "0"},
                                   {30, "0"},
                                   {11, "10"},
                                   {21, "5"},
                                   {31, "0"}}),
        test::section("OBJECTS", {{0, "DICTIONARY"},
                                  {5, "C"},
                                  {330, "0"},
                                  {100, "AcDbDictionary"},
                                  {3, "NOTES_A"},
                                  {350, "D"},
                                  {3, "NOTES_B"},
                                  {350, "E"},
                                  {0, "XRECORD"},
                                  {5, "D"},
                                  {330, "C"},
                                  {100, "AcDbXrecord"},
                                  {1, "first"},
                                  {0, "XRECORD"},
                                  {5, "E"},
                                  {330, "C"},
                                  {100, "AcDbXrecord"},
                                  {1, "second"}}),
        {{0, "EOF"}},
    }));
}

struct TopCase {
    std::string name;
    std::function<std::optional<std::string>()> bytes; // none: the file is missing
    std::size_t lines = 0;          // lines of the model space, each kept with its handle
    std::int64_t xrecords = 0;      // kept records the independent reader must find
};

std::optional<std::string> corpus_file(const std::string& name) {
    const std::filesystem::path path = test::corpus_dir() / "hostile" / name;
    if (!std::filesystem::exists(path)) return std::nullopt;
    return test::file_bytes(path);
}

// What one save must hold, in the program and in the independent reader;
// the drawing the save opens as.
std::optional<Drawing> check_save(const Drawing& drawing, const TopCase& c,
                                  const test::SaveWay& way, const std::string& round) {
    const std::string what = c.name + ", " + way.name() + ", " + round;
    const std::string bytes = test::save_bytes(drawing, way);
    if (bytes.empty()) return std::nullopt;

    const SavedHandles h = handles_of(bytes);
    EXPECT_EQ(repeated(h), "") << what;
    EXPECT_GT(h.held.size(), 20u) << what; // the tables, blocks and objects each have one
    EXPECT_FALSE(h.held.contains(h.seed)) << what << ": the seed " << h.seed << " is held";
    EXPECT_TRUE(Handle::parse_hex(h.seed)) << what << ": seed " << h.seed;

    std::optional<Drawing> opened = test::open_bytes(bytes, what);
    if (!opened) return std::nullopt;
    std::vector<Handle> lines;
    for (const zendral_model::EntityPtr& e : opened->model)
        if (e->kind.get<zendral_model::Line>()) lines.push_back(e->handle);
    EXPECT_EQ(lines.size(), c.lines) << what;
    if (c.lines == 1 && lines.size() == 1) {
        EXPECT_EQ(lines[0].hex(), "FFFFFFFFFFFFFFFE") << what;
    }

    const std::filesystem::path file = test::save_folder() / ("top_handles_" + std::to_string(
                                           std::hash<std::string>{}(what)) + ".dxf");
    {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }
    const std::vector<json> census = test::census_of({file.string()});
    EXPECT_FALSE(census[0].is_null()) << what << ": the independent reader refuses the save";
    if (!census[0].is_null()) {
        EXPECT_EQ(test::census_count(census[0], "records", "LINE"),
                  static_cast<std::int64_t>(c.lines))
            << what;
        EXPECT_GE(test::census_count(census[0], "records", "XRECORD"), c.xrecords)
            << what;
        EXPECT_TRUE(census[0]["dangling"].empty()) << what << ": " << census[0]["dangling"].dump();
    }
    return opened;
}

TEST(DxfSaveHandles, HandlesNearTheTopOfTheRangeAreEachWrittenOnce) {
    const std::vector<TopCase> cases = {
        {"a seed near the top", [] { return seed_near_top_file(); }, 0, 0},
        {"a line near the top with kept records", [] { return line_near_top_file(); }, 1, 2},
        {"corpus handseed_max_header_only.dxf",
         [] { return corpus_file("handseed_max_header_only.dxf"); }, 0, 0},
        {"corpus handle_near_top_one_line.dxf",
         [] { return corpus_file("handle_near_top_one_line.dxf"); }, 1, 0},
    };
    for (const TopCase& c : cases) {
        const std::optional<std::string> bytes = c.bytes();
        if (!bytes) continue; // a corpus file that is not there
        auto drawing = read(*bytes, "top.dxf");
        ASSERT_TRUE(drawing) << c.name << ": " << drawing.error().display();
        for (const test::SaveRelease& release : {test::kSaveReleases[0], test::kSaveReleases[5]}) {
            for (const bool streamed : {true, false}) {
                const test::SaveWay way{release, false, streamed};
                const std::optional<Drawing> opened = check_save(*drawing, c, way, "first save");
                // The save opened and saved again: its records are numbered
                // around the handles the first save gave out.
                if (opened) check_save(*opened, c, way, "second save");
            }
        }
    }
}

// Each record of an ASCII save: its type, its own handle and, for a block
// record, its name; the section it is in.
struct SavedRecord {
    std::string section;
    std::string type;
    std::string handle;
    std::string name;
};

std::vector<SavedRecord> records_of(const std::string& bytes) {
    std::vector<SavedRecord> out;
    std::string section;
    bool section_name = false;
    for_each_group(bytes, [&](const std::string& code, const std::string& value) {
        if (code == "0") {
            section_name = value == "SECTION";
            out.push_back({section, value, {}, {}});
        } else if (code == "2" && section_name) {
            section = value;
            section_name = false;
        } else if (!out.empty() && (code == "5" || code == "105") && out.back().handle.empty()) {
            out.back().handle = value;
        } else if (!out.empty() && code == "2" && out.back().name.empty()) {
            out.back().name = value;
        }
    });
    return out;
}

TEST(DxfSaveHandles, MultileaderStandInsBelow2007TakeTheWritersHandles) {
    // A file of another program with fifteen multileaders, which releases
    // before 2007 get as leaders and texts.
    const std::filesystem::path path = test::corpus_dir() / "sample_AC1032_ascii.dxf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no sample corpus at " << path;
    auto drawing = read(test::file_bytes(path), "sample.dxf");
    ASSERT_TRUE(drawing) << drawing.error().display();
    std::size_t multileaders = 0;
    for (const zendral_model::EntityPtr& e : drawing->model)
        if (e->kind.get<zendral_model::MLeader>()) ++multileaders;
    ASSERT_GT(multileaders, 0u);
    const std::uint64_t counter = drawing->next_handle;
    // The writer's first handle, that of the model space's block record.
    const std::uint64_t first = dxf_write::W::starting_at(counter).next;

    for (const test::SaveRelease& release : {test::kSaveReleases[0], test::kSaveReleases[1]}) {
        for (const bool streamed : {true, false}) {
            const test::SaveWay way{release, false, streamed};
            SCOPED_TRACE(way.name());
            const std::string bytes = test::save_bytes(*drawing, way);
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(repeated(handles_of(bytes)), "");

            std::size_t stand_ins = 0;
            for (const SavedRecord& r : records_of(bytes)) {
                if (r.type == "BLOCK_RECORD" && r.name == "*Model_Space") {
                    EXPECT_EQ(r.handle, Handle{first}.hex()) << "the model space's block record";
                }
                if (r.type == "MULTILEADER") ADD_FAILURE() << "a multileader record below 2007";
                const std::optional<Handle> h = Handle::parse_hex(r.handle);
                if (!h) continue;
                // No record takes a handle the drawing may still give out.
                EXPECT_FALSE(h->value >= counter && h->value < first)
                    << r.type << " " << r.handle << " takes one of the drawing's handles";
                if (r.section == "ENTITIES" && (r.type == "LEADER" || r.type == "MTEXT") &&
                    h->value >= first)
                    ++stand_ins;
            }
            // Each multileader is a leader or more, all numbered by the writer.
            EXPECT_GE(stand_ins, multileaders);

            // Opened and saved again, the save comes out as it was.
            std::optional<Drawing> opened = test::open_bytes(bytes, way.name());
            ASSERT_TRUE(opened);
            EXPECT_EQ(test::first_difference(bytes, test::save_bytes(*opened, way)), "")
                << "saved again";

            const std::filesystem::path file =
                test::save_folder() / ("stand_ins_" + std::string(release.name) +
                                       (streamed ? "_streamed" : "_listed") + ".dxf");
            {
                std::ofstream out(file, std::ios::binary);
                out << bytes;
            }
            const std::vector<json> census = test::census_of({file.string()});
            ASSERT_EQ(census.size(), 1u);
            EXPECT_FALSE(census[0].is_null()) << "the independent reader refuses the save";
            if (!census[0].is_null()) {
                EXPECT_TRUE(census[0]["dangling"].empty()) << census[0]["dangling"].dump();
            }
        }
    }
}

} // namespace
} // namespace zendral_io
