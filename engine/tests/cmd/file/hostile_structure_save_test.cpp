// Files whose structure is legal but extreme (padded section names and
// markers, a record with handle 0, a section that never ends, a padded sort
// table, a stray group in a mesh's face list) open with what they hold or a
// word about what they dropped: each case opens a hostile file, saves it as
// 2018 with SAVEAS, opens the save in the program (which holds what the
// first open held) and in the independent reader (which reads it and audits
// it clean), and saves the save again: the same file.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../corpus_files.hpp"
#include "../../file_test_io.hpp"
#include "dxf/corpus_saves.hpp"
#include "dxf/save_round_trip.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {
namespace hostile_structure_save {

using nlohmann::json;
using zendral_model::Drawing;

// One record of an ASCII DXF file as our writer lays it out: the section it
// stands in ("" outside every section), its type, its handle (group 5 or
// 105, "" without one) and its groups after the type.
struct Record {
    std::string section;
    std::string type;
    std::string handle;
    std::vector<std::pair<int, std::string>> groups;
};

// The records of an ASCII save, a group to two lines; SECTION, ENDSEC and
// EOF are records too, so that a test sees how the sections are framed.
std::vector<Record> records_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    std::vector<Record> out;
    std::string section;
    bool naming = false;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        const int code = std::stoi(lines[i]);
        const std::string& value = lines[i + 1];
        if (code == 0) {
            if (value == "ENDSEC") section.clear();
            out.push_back({section, value, "", {}});
            naming = value == "SECTION";
            continue;
        }
        if (naming && code == 2) section = value;
        naming = false;
        if (out.empty()) continue;
        if ((code == 5 || code == 105) && out.back().handle.empty()) out.back().handle = value;
        out.back().groups.emplace_back(code, value);
    }
    return out;
}

// The record types of a section of the save, in order.
std::vector<std::string> types_in(const std::vector<Record>& records, const std::string& section) {
    std::vector<std::string> out;
    for (const Record& r : records)
        if (r.section == section && r.type != "SECTION") out.push_back(r.type);
    return out;
}

// Each SECTION closed by its ENDSEC before the next opens, and one EOF, the
// last record, outside every section.
void expect_framed(const std::vector<Record>& records) {
    bool open = false;
    std::size_t eofs = 0;
    for (const Record& r : records) {
        if (r.type == "SECTION") {
            EXPECT_FALSE(open) << "a section opens inside another";
            open = true;
        } else if (r.type == "ENDSEC") {
            EXPECT_TRUE(open) << "an ENDSEC outside every section";
            open = false;
        } else if (r.type == "EOF") {
            ++eofs;
            EXPECT_FALSE(open) << "an EOF inside a section";
        } else {
            EXPECT_TRUE(open) << "a " << r.type << " outside every section";
        }
    }
    EXPECT_EQ(eofs, 1u);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().type, "EOF");
}

// The entities of model space as "kind:handle", in order.
std::vector<std::string> model_entities(const Drawing& d) {
    std::vector<std::string> out;
    for (const zendral_model::EntityPtr& e : d.model)
        out.push_back(std::string(e->kind.tag()) + ":" + e->handle.hex());
    return out;
}

// Whether a note of the open names `word`.
bool notes_name(const Drawing& d, const std::string& word) {
    for (const std::string& note : d.notes)
        if (note.find(word) != std::string::npos) return true;
    return false;
}

std::string notes_of(const Drawing& d) {
    std::string out;
    for (const std::string& note : d.notes) out += "\n  " + note;
    return out;
}

struct HostileFile {
    const char* file;
    const char* name;
    // What a drawing opened from the file, or from its save (`save` true),
    // holds.
    std::function<void(const Drawing&, bool save)> holds;
    // What the first save's records hold.
    std::function<void(const std::vector<Record>&)> written;
};

// The three entities the ENTITIES section of the two padded files holds.
const std::vector<std::string> kPaddedEntities = {"line:2F", "circle:30", "insert:35"};

void holds_padded_entities(const Drawing& d, bool) {
    EXPECT_EQ(model_entities(d), kPaddedEntities);
    EXPECT_FALSE(notes_name(d, "left out")) << notes_of(d);
}

void writes_padded_entities(const std::vector<Record>& records) {
    EXPECT_EQ(types_in(records, "ENTITIES"),
              (std::vector<std::string>{"LINE", "CIRCLE", "INSERT"}));
    const std::vector<std::string> objects = types_in(records, "OBJECTS");
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects.front(), "DICTIONARY");
    EXPECT_GE(objects.size(), 23u);
}

std::vector<HostileFile> hostile_files() {
    return {
        {"hostile/endsec_padded_objects_become_entities.dxf", "EndsecPadded",
         holds_padded_entities, writes_padded_entities},
        {"hostile/section_name_padded_entities_dropped.dxf", "SectionNamePadded",
         holds_padded_entities, writes_padded_entities},
        {"hostile/handle_zero_kept_in_save.dxf", "HandleZero",
         [](const Drawing& d, bool) {
             // The block's line takes a handle of its own.
             const auto* found = d.block("door");
             ASSERT_TRUE(found != nullptr && *found);
             const zendral_model::Block* door = found->get();
             std::set<std::uint64_t> held;
             std::size_t lines = 0;
             for (const zendral_model::EntityPtr& e : door->entities) {
                 EXPECT_NE(e->handle.value, 0u) << e->kind.tag();
                 held.insert(e->handle.value);
                 if (e->kind.tag() == std::string_view("line")) ++lines;
             }
             EXPECT_EQ(held.size(), door->entities.size());
             EXPECT_GT(lines, 0u);
         },
         [](const std::vector<Record>& records) {
             for (const Record& r : records) EXPECT_NE(r.handle, "0") << r.type;
         }},
        {"hostile/endsec_removed_save_2018_missing_endsec.dxf", "UnendedSection",
         [](const Drawing& d, bool) {
             // The file ends with its end-of-file record: nothing was cut.
             EXPECT_FALSE(notes_name(d, "cut short")) << notes_of(d);
         },
         [](const std::vector<Record>& records) { expect_framed(records); }},
        {"hostile/sortents_trailing_blanks_save_331.dxf", "PaddedSortTable",
         [](const Drawing& d, bool save) {
             // The sort table orders entities the file does not hold: it is
             // dropped, and the open says so.
             if (!save) {
                 EXPECT_TRUE(notes_name(d, "SORTENTSTABLE")) << notes_of(d);
             }
             EXPECT_EQ(d.model.size(), 0u);
         },
         [](const std::vector<Record>& records) {
             for (const Record& r : records) EXPECT_NE(r.type, "SORTENTSTABLE");
         }},
        {"hostile/mesh_stray_1004_saved_without_edge_count.dxf", "MeshStrayPair",
         [](const Drawing& d, bool save) {
             // The stray pair is left out with a word, the mesh kept.
             EXPECT_EQ(d.model.size(), 1u);
             if (!save) {
                 EXPECT_TRUE(notes_name(d, "group 1004")) << notes_of(d);
             }
         },
         [](const std::vector<Record>& records) {
             // The mesh keeps its 132 edges, two vertex indices each, after
             // its edge count.
             std::size_t meshes = 0;
             for (const Record& r : records) {
                 if (r.type != "MESH") continue;
                 ++meshes;
                 std::size_t k = 0;
                 while (k < r.groups.size() && r.groups[k].first != 94) ++k;
                 ASSERT_LT(k, r.groups.size()) << "the mesh has no edge count";
                 EXPECT_EQ(r.groups[k].second, "132");
                 std::size_t indices = 0;
                 while (++k < r.groups.size() && r.groups[k].first == 90) ++indices;
                 EXPECT_EQ(indices, 264u);
             }
             EXPECT_EQ(meshes, 1u);
         }},
    };
}

// A case is shown by its name, not its bytes.
void PrintTo(const HostileFile& f, std::ostream* out) { *out << f.name; }

class HostileStructureSave : public ::testing::TestWithParam<HostileFile> {};

TEST_P(HostileStructureSave, OpensWhatItHoldsAndSavesAFileTheIndependentReaderReads) {
    const HostileFile& f = GetParam();
    const std::filesystem::path source = zendral_engine::test::corpus_file(f.file);
    if (!std::filesystem::exists(source)) GTEST_SKIP() << "no hostile corpus at " << source;
    file_test::Routed io;
    file_test::TempDir dir;

    zendral_engine::testing::Harness h;
    auto opened = h.session().execute("open", {{"path", source.string()}});
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    {
        SCOPED_TRACE("the file opened");
        f.holds(h.drawing(), false);
    }
    const std::string first = dir.file("first.dxf");
    auto saved = h.session().execute("saveas", {{"path", first}, {"version", "2018"}});
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    {
        SCOPED_TRACE("the first save");
        f.written(records_of(zendral_io::test::file_bytes(first)));
    }

    zendral_engine::testing::Harness again;
    auto reopened = again.session().execute("open", {{"path", first}});
    ASSERT_TRUE(reopened.ok()) << reopened.error().text();
    {
        SCOPED_TRACE("the save opened");
        f.holds(again.drawing(), true);
        EXPECT_TRUE(again.drawing().notes.empty()) << notes_of(again.drawing());
    }
    const std::string second = dir.file("second.dxf");
    auto resaved = again.session().execute("saveas", {{"path", second}, {"version", "2018"}});
    ASSERT_TRUE(resaved.ok()) << resaved.error().text();
    EXPECT_EQ(zendral_io::test::first_difference(zendral_io::test::file_bytes(first),
                                                 zendral_io::test::file_bytes(second)),
              "");

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    // The census reads each file and fails the test when one does not read
    // or does not audit clean.
    const std::vector<json> census =
        zendral_io::test::census_of({first, second}, zendral_engine::test::census_script());
    ASSERT_EQ(census.size(), 2u);
    for (const json& c : census) EXPECT_TRUE(c.is_object());
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileStructureSave, ::testing::ValuesIn(hostile_files()),
                         [](const ::testing::TestParamInfo<HostileFile>& info) {
                             return std::string(info.param.name);
                         });

} // namespace hostile_structure_save
} // namespace
