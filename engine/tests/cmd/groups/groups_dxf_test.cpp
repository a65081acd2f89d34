// Groups survive a save: named and unnamed groups, with their descriptions,
// flags and members in order (members in layouts too), are read back by our
// reader as they were, and the independent reader sees the same groups and
// audits the files clean. Members deleted by other means are not written.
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
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace {

using namespace zendral_engine::edit_test;
using nlohmann::json;
using zendral_model::Group;

// Prints "name|members|selectable|description" for each group the
// independent reader finds, in the order it lists them.
constexpr const char* kListGroups = R"(import sys
import ezdxf
for path in sys.argv[1:]:
    doc = ezdxf.readfile(path)
    for name, group in doc.groups:
        print(f"{name}|{len(group)}|{group.dxf.selectable}|{group.dxf.description}")
)";

TEST(GroupsDxf, GroupsAreReadBackAsTheyWereSaved) {
    Sheet t;
    const Handle a = t.line({0, 0}, {1, 0});
    const Handle b = t.line({0, 1}, {1, 1});
    const Handle c = t.line({0, 2}, {1, 2});
    const Handle paper = t.line({0, 0}, {2, 2}, Space::paper("Layout1"));
    const auto group = [&](const json& args) {
        auto r = t.s.execute("group", args);
        ASSERT_TRUE(r.ok()) << error_text(r);
    };
    group({{"handles", {c.hex(), a.hex()}}, {"name", "Doors"}, {"description", "front, back"}});
    group({{"handles", {b.hex()}}, {"selectable", false}});
    group({{"handles", {paper.hex(), a.hex()}}, {"name", "Mixed"}});
    // A member whose object went by other means than a command.
    t.setup().groups[1].members.push_back(Handle{0xFFFFF});

    const std::vector<Group> want = {Group{"Doors", "front, back", {c, a}, true},
                                     Group{"*A1", "", {b}, false},
                                     Group{"Mixed", "", {paper, a}, true}};

    const auto dir = std::filesystem::temp_directory_path() /
                     ("zendral_groups_dxf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    for (zendral_dxf::Version v : {zendral_dxf::Version::R2000, zendral_dxf::Version::R2018}) {
        const auto tags = zendral_io::dxf_write::tags_for(t.drawing(), v, v);
        for (bool binary : {false, true}) {
            const std::string name =
                std::string(zendral_dxf::to_string(v)) + (binary ? "_bin" : "");
            SCOPED_TRACE(name);
            const std::string bytes = binary ? zendral_dxf::write_binary(tags, true)
                                             : zendral_dxf::write_ascii_as(tags, true);
            const auto path = dir / ("groups_" + name + ".dxf");
            std::ofstream(path, std::ios::binary) << bytes;
            paths.push_back(path.string());
            auto back = zendral_io::dxf_read::read(bytes);
            ASSERT_TRUE(back.ok());
            EXPECT_EQ(static_cast<const zendral_model::Drawing&>(*back).groups, want);
        }
    }

    if (zendral_io::test::independent_reader_present()) {
        const auto script = dir / "list_groups.py";
        std::ofstream(script) << kListGroups;
        const auto listed = zendral_io::test::run_dxf_audit(script, paths);
        ASSERT_TRUE(listed.has_value());
        EXPECT_EQ(listed->status, 0) << listed->output;
        // The independent reader holds a group only with members of one
        // layout: it keeps the group spanning model space and a layout but
        // empties it. Ours reads it back whole (above).
        std::string expected;
        for (std::size_t i = 0; i < paths.size(); ++i)
            expected += "Doors|2|1|front, back\n*A1|1|0|\nMixed|0|1|\n";
        EXPECT_EQ(listed->output, expected);
    }
    zendral_engine::test::expect_audited_clean(dir, paths);
}

TEST(GroupsDxf, RepeatedMembersAndNamesInAFileAreReadOnce) {
    Sheet t;
    const Handle a = t.line({0, 0}, {1, 0});
    const Handle b = t.line({0, 1}, {1, 1});
    t.setup().groups = {Group{"Doors", "", {a, b, a}, true}, Group{"doors", "later", {b}, true},
                        Group{"Other", "", {b}, true}};
    const auto tags = zendral_io::dxf_write::tags_for(t.drawing(), zendral_dxf::Version::R2018,
                                                      zendral_dxf::Version::R2018);
    auto back = zendral_io::dxf_read::read(zendral_dxf::write_ascii_as(tags, true));
    ASSERT_TRUE(back.ok());
    // The later of two groups of one name takes the earlier's place.
    EXPECT_EQ(
        static_cast<const zendral_model::Drawing&>(*back).groups,
        (std::vector<Group>{Group{"doors", "later", {b}, true}, Group{"Other", "", {b}, true}}));
}

} // namespace
