// The plotter store and the device catalogue built on it: where the settings
// folder is, which file names the store takes, listing, reading, writing
// (through a temporary file that never stays) and removing; the user devices
// sorted, without duplicates and without stand-ins for the built-in devices;
// finding a device by name; and the small helpers of the plotter manager.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../write_targets.hpp"
#include "cmd/plot/plotter_store.hpp"
#include "plotter_dir_fixture.hpp"
#include "sysvars/config_dir.hpp"
#include "zendral_engine/cmd/plot/plotters.hpp"

namespace zendral_engine::plotter_test {
namespace {

namespace fs = std::filesystem;
namespace pl = cmd::plotters;
using nlohmann::json;
using zendral_model::plotter::DevicePaper;
using zendral_model::plotter::PlotOutput;
using zendral_model::plotter::PlotterConfig;
using Names = std::vector<std::string>;

// A small device: one paper, "Sheet".
PlotterConfig device(const std::string& name, PlotOutput output = PlotOutput::pdf) {
    // Fields not set here keep the defaults of PlotterConfig. Tests compare whole devices with
    // device(name), so a changed default changes both sides alike.
    PlotterConfig c;
    c.name = name;
    c.output = output;
    // The four margins all differ, so a reader or writer that swapped two of them would break the
    // comparisons of whole devices.
    c.papers = {DevicePaper{"Sheet", 100.0, 200.0, {1.0, 2.0, 3.0, 4.0}}};
    c.defaultPaper = "Sheet";
    return c;
}

// Serves both as the content put into the folder and as the text expected after a save, so it must
// give the same text for the same name each time.
std::string text_of(const std::string& name) {
    return device(name).to_file_text();
}

Names names_of(const std::vector<PlotterConfig>& devices) {
    Names out;
    for (const PlotterConfig& d : devices) out.push_back(d.name);
    return out;
}

// The order counts: the tests compare it as a list, and user devices are appended after these
// three.
const Names kBuiltinNames{"Vantor CAD PDF", "Vantor CAD PNG", "Vantor CAD SVG"};

std::string error_of(const zendral_base::Result<void, std::string>& r) {
    // A success becomes a text that no test expects, so an operation that wrongly succeeds fails
    // the comparison with a readable message. Overload resolution prefers this plain function for
    // Result<void>; other value types go to the template below.
    return r ? std::string("(no error)") : r.error();
}
template <class T>
std::string error_of(const zendral_base::Result<T, std::string>& r) {
    return r ? std::string("(no error)") : r.error();
}

// Gives the permission bits without the file type: a regular file with st_mode 0100600 gives 0600.
// A path that stat cannot read gives 0, which matches none of the modes expected here.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// A set ZENDRAL_CONFIG_DIR decides alone, even when empty; then an absolute XDG_CONFIG_HOME, then
// HOME. The first gets only `plotters` appended, the other two the application's own folder as
// well.
TEST(PlotterStore, TheSettingsFolderFollowsTheConfigurationDirectory) {
    struct Case {
        const char* config; // null: unset
        const char* xdg;
        const char* home;
        std::optional<std::string> folder;
    } const cases[] = {
        {"/tmp/cfg", "/x", "/h", "/tmp/cfg/plotters"},
        {"", "/x", "/h", std::nullopt}, // set but empty: no folder, no fallback
        {nullptr, "/x/conf", "/h", "/x/conf/VtCAD/plotters"},
        {nullptr, "relative", "/h", "/h/.config/VtCAD/plotters"}, // a relative XDG is ignored
        {nullptr, "", "/h", "/h/.config/VtCAD/plotters"},
        {nullptr, nullptr, "/h", "/h/.config/VtCAD/plotters"},
        {nullptr, nullptr, "", std::nullopt},
        {nullptr, nullptr, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        // All three variables are set or unset for each row. A variable left out would keep the
        // value of whoever runs the tests, and the rows that expect no folder could then find one.
        EnvVar a("ZENDRAL_CONFIG_DIR", c.config), b("XDG_CONFIG_HOME", c.xdg), h("HOME", c.home);
        const std::optional<fs::path> folder = pl::plotters_folder();
        EXPECT_EQ(folder ? std::optional<std::string>(folder->string()) : std::nullopt, c.folder)
            << (c.config ? c.config : "(unset)") << " " << (c.xdg ? c.xdg : "(unset)") << " "
            << (c.home ? c.home : "(unset)");
    }
}

TEST(PlotterStore, TheEnvironmentIsPutBackAfterATest) {
    const char* before = std::getenv("ZENDRAL_CONFIG_DIR");
    // The value is copied because the pointer from getenv may dangle or show other text once the
    // environment is changed. The optional keeps unset apart from set but empty.
    const std::optional<std::string> was =
        before ? std::optional<std::string>(before) : std::nullopt;
    {
        // The inner block ends the fixture's life before the variable is read again; without it
        // the check would still see the fixture's own folder.
        PlotterDir dir;
        EXPECT_EQ(pl::plotters_folder(), dir.plotters());
    }
    const char* after = std::getenv("ZENDRAL_CONFIG_DIR");
    EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, was);
}

TEST(PlotterStore, WithoutAFolderEveryOperationFailsAndOnlyTheBuiltInDevicesExist) {
    NoPlotterDir none;
    const pl::PlotterStore& s = pl::store();
    // The message has no file name in front, unlike the errors about a single file, because the
    // failure concerns the folder.
    const std::string no_folder = "there is no settings folder for plotter configurations";
    EXPECT_EQ(error_of(s.list()), no_folder);
    EXPECT_EQ(error_of(s.read("A.plotter.json")), no_folder);
    EXPECT_EQ(error_of(s.write("A.plotter.json", "{}")), no_folder);
    EXPECT_EQ(error_of(s.remove("A.plotter.json")), no_folder);
    // The name is tested before the folder is looked for.
    EXPECT_EQ(error_of(s.read("A.json")), "`A.json` is not a plotter configuration file name");
    // The device catalogue does not pass on the store's error: a failed listing counts as no user
    // devices, so the built-in ones stay usable without a settings folder.
    EXPECT_EQ(names_of(pl::devices()), kBuiltinNames);
    EXPECT_EQ(pl::device_names(), kBuiltinNames);
    EXPECT_TRUE(pl::user_devices().empty());
    ASSERT_TRUE(pl::find_device("vantor cad png"));
    EXPECT_FALSE(pl::find_device("Laser"));
    // The one store of the process, also when the folder changes.
    EXPECT_EQ(&pl::store(), &s);
}

TEST(PlotterStore, OnlyPlainConfigurationFileNamesAreTaken) {
    PlotterDir dir;
    // One valid file is present, so the check of the folder's names at the end would show a
    // refused call that still wrote or removed something.
    dir.put("A.plotter.json", text_of("A"));
    const pl::PlotterStore& s = pl::store();
    // The ending must match in exact case and have something before it, the name may not start
    // with a dot, and slash, backslash and colon are refused. That keeps a name such as
    // `../A.plotter.json` from reaching outside the folder.
    const char* const refused[] = {
        "A.json",
        "A.plotter.JSON",
        "A.PLOTTER.JSON",
        ".plotter.json",
        ".A.plotter.json",
        "x/A.plotter.json",
        "../A.plotter.json",
        "a:b.plotter.json",
        "a\\b.plotter.json",
        "plotter.json",
        "",
    };
    for (const char* name : refused) {
        const std::string message =
            "`" + std::string(name) + "` is not a plotter configuration file name";
        // Read, write and remove must give the same refusal, so the name rule holds for all three
        // and not only for the calls that change files.
        EXPECT_EQ(error_of(s.read(name)), message) << name;
        EXPECT_EQ(error_of(s.write(name, "x")), message) << name;
        EXPECT_EQ(error_of(s.remove(name)), message) << name;
    }
    EXPECT_EQ(dir.names(), (std::set<std::string>{"A.plotter.json"}));
}

TEST(PlotterStore, AMissingFolderListsAsEmptyAndTheFirstWriteMakesItPrivately) {
    PlotterDir dir;
    // The whole configuration directory goes, not just its plotters folder, so the first write has
    // to make two levels. The modes of both are checked below.
    fs::remove_all(dir.root.path);
    const pl::PlotterStore& s = pl::store();
    // A folder that does not exist yet is a success with no names. Reading a missing file, in
    // contrast, is an error.
    auto empty = s.list();
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_TRUE(empty->empty());

    const std::string text = text_of("Laser");
    ASSERT_TRUE(s.write("Laser.plotter.json", text));
    // With the common umask 022, default creation would give 0755 for folders and 0644 for files.
    // 0700 and 0600 therefore show that access is limited to the owner on purpose.
    EXPECT_EQ(mode_of(dir.root.path), 0700u);
    EXPECT_EQ(mode_of(dir.plotters()), 0700u);
    EXPECT_EQ(mode_of(dir.plotters() / "Laser.plotter.json"), 0600u);
    EXPECT_EQ(dir.text("Laser.plotter.json"), text);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"Laser.plotter.json"}));
    // value_or turns a failed read into an empty text, which cannot equal the device text, so an
    // error fails here too.
    EXPECT_EQ(s.read("Laser.plotter.json").value_or(""), text);

    // A second write replaces the file whole.
    ASSERT_TRUE(s.write("Laser.plotter.json", "short"));
    // The new text is shorter than the old one, so any tail left from the first write would show.
    // It is also no valid configuration: write stores the text without parsing it.
    EXPECT_EQ(dir.text("Laser.plotter.json"), "short");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"Laser.plotter.json"}));
}

TEST(PlotterStore, TheListingTakesConfigurationNamesOnlyAndAtMostAThousand) {
    PlotterDir dir;
    for (const char* name : {"B.plotter.json", ".hidden.plotter.json", "A.plotter.json.zendral-tmp",
                             "notes.txt", "C.PLOTTER.JSON", "plotter.json"})
        dir.put(name, "x");
    fs::create_directories(dir.plotters() / "Folder.plotter.json");
    // The listing tests only the ending, in exact case. It gives `.hidden.plotter.json`, although
    // read, write and remove refuse names with a leading dot, so a listed name is not yet a
    // readable one.
    auto listed = pl::store().list();
    ASSERT_TRUE(listed) << listed.error();
    // A folder with the ending is listed too: reading it fails later.
    EXPECT_EQ(
        std::set<std::string>(listed->begin(), listed->end()),
        (std::set<std::string>{"B.plotter.json", ".hidden.plotter.json", "Folder.plotter.json"}));

    // This fixture takes over the settings folder while `dir` still lives. Locals are destroyed in
    // reverse order, so the outer fixture's setting is put back before its own cleanup.
    PlotterDir many;
    for (int i = 0; i < 1005; ++i) many.put("P" + std::to_string(i) + ".plotter.json", "x");
    auto capped = pl::store().list();
    ASSERT_TRUE(capped) << capped.error();
    // 1005 files exceed the cap by five. The listing is cut to 1000 and still succeeds; the set in
    // the next check shows that no name is given twice. Which five are missing is left open.
    EXPECT_EQ(capped->size(), 1000u);
    EXPECT_EQ(std::set<std::string>(capped->begin(), capped->end()).size(), 1000u);
}

TEST(PlotterStore, ReadingRefusesWhatIsMissingTooLargeOrNotText) {
    PlotterDir dir;
    // The limit is 1024 * 1024 = 1,048,576 bytes and is inclusive: a file of exactly that size is
    // read, one byte more is refused.
    const std::size_t mib = 1'048'576;
    dir.put("Full.plotter.json", std::string(mib, ' '));
    dir.put("Over.plotter.json", std::string(mib + 1, ' '));
    // Byte 0xE9 is é in Latin-1. In UTF-8 it opens a three-byte sequence, and here the text ends
    // right after it, so the content is not valid UTF-8.
    dir.put("Latin.plotter.json", "caf\xe9");
    fs::create_directories(dir.plotters() / "Folder.plotter.json");
    const pl::PlotterStore& s = pl::store();
    EXPECT_EQ(s.read("Full.plotter.json").value_or("").size(), mib);
    struct Case {
        const char* name;
        const char* error;
    } const cases[] = {
        {"Missing.plotter.json", "Missing.plotter.json: No such file or directory"},
        {"Over.plotter.json", "Over.plotter.json: the plotter configuration file is too large"},
        {"Latin.plotter.json", "Latin.plotter.json: stream did not contain valid UTF-8"},
        {"Folder.plotter.json", "Folder.plotter.json: Is a directory"},
    };
    // Each error starts with the bare file name, not the full path, followed by the reason.
    for (const Case& c : cases) EXPECT_EQ(error_of(s.read(c.name)), c.error) << c.name;
}

TEST(PlotterStore, AFailedWriteLeavesTheFolderAsItWasAndNoTemporaryFile) {
    PlotterDir dir;
    const pl::PlotterStore& s = pl::store();
    // A folder stands where the file should go: the rename fails.
    fs::create_directories(dir.plotters() / "Busy.plotter.json" / "inside");
    const std::string error = error_of(s.write("Busy.plotter.json", text_of("Busy")));
    EXPECT_EQ(error, "Busy.plotter.json: Is a directory");
    // names() takes in whatever lies in the folder, so a temporary file left by the failed write
    // would appear here as a second entry.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"Busy.plotter.json"}));
    EXPECT_TRUE(fs::is_directory(dir.plotters() / "Busy.plotter.json" / "inside"));

    // A temporary file a crashed run left goes with the next write.
    dir.put("Left.plotter.json.zendral-tmp." + file_test::ended_tag() + ".a1b2c3d4", "stale");
    ASSERT_TRUE(s.write("Left.plotter.json", "fresh"));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"Busy.plotter.json", "Left.plotter.json"}));
    EXPECT_EQ(dir.text("Left.plotter.json"), "fresh");

    // The configuration directory is a file: no folder can be made in it.
    PlotterDir blocked;
    fs::remove_all(blocked.root.path);
    zendral_io::test::write_bytes(blocked.root.path, "a file");
    // The message names no file, since making the folder failed before any file was touched.
    EXPECT_EQ(error_of(s.write("A.plotter.json", "x")), "Not a directory");
    // Only a missing folder lists as empty. A path that runs through a file is an error, so a
    // broken setup is not mistaken for one without plotters.
    EXPECT_EQ(error_of(s.list()), "Not a directory");
    // The file is replaced by a folder again, so the fixture ends with the same kind of root it
    // started with.
    fs::remove(blocked.root.path);
    fs::create_directories(blocked.root.path);
}

// A configuration is written as a drawing is saved: a FIFO, a device, a
// read-only file or a folder is refused and kept, a failing disk leaves the
// old file, a link is written through, and what a killed write left goes
// with the next one.
TEST(PlotterStore, AWriteIsRefusedOrDoneAsASaveWouldBe) {
    PlotterDir dir;
    // The shared checks work on this folder by path, so it has to exist before the store's first
    // write would make it.
    fs::create_directories(dir.plotters());
    const pl::PlotterStore& s = pl::store();
    file_test::expect_safe_writes(
        dir.plotters(), ".plotter.json",
        [&](const std::string& path) {
            // Adapts the store to the shared checks: they pass full paths, while the store takes
            // only bare file names and would refuse a slash. An empty text stands for success,
            // otherwise the store's message is returned.
            auto r = s.write(fs::path(path).filename().string(), text_of("Laser"));
            return r ? std::string() : r.error();
        },
        [](const std::string& path, std::string_view why) {
            return fs::path(path).filename().string() + ": " + std::string(why);
        });
}

TEST(PlotterStore, RemovingDeletesTheFileOrSaysWhyNot) {
    PlotterDir dir;
    dir.put("A.plotter.json", "x");
    const pl::PlotterStore& s = pl::store();
    ASSERT_TRUE(s.remove("A.plotter.json"));
    EXPECT_TRUE(dir.names().empty());
    // Removing is not silent about a missing file: the second call reports it, so a caller can
    // tell that nothing was deleted.
    EXPECT_EQ(error_of(s.remove("A.plotter.json")), "A.plotter.json: No such file or directory");
}

TEST(PlotterDevices, UserDevicesAreSortedWithoutDuplicatesOrBuiltInNames) {
    PlotterDir dir;
    // File name and device name differ on purpose: the catalogue takes the name from the file's
    // content, not from the file name.
    dir.put("b.plotter.json", text_of("beta"));
    dir.put("A.plotter.json", text_of("Alpha"));
    dir.put("Ä.plotter.json", text_of("Älter"));
    dir.put("z.plotter.json", text_of("zeta"));
    // The same name in another ASCII case: one device stays.
    dir.put("B2.plotter.json", text_of("BETA"));
    // Named like a built-in device: ignored.
    dir.put("shadow.plotter.json", text_of("vantor cad pdf"));
    // Broken, foreign, too large, hidden: skipped silently.
    dir.put("broken.plotter.json", "{");
    // Valid JSON is not enough: a file that parses but is no plotter configuration is skipped like
    // a broken one.
    dir.put("foreign.plotter.json", R"({"name": "X"})");
    // One byte over the store's limit, so the read refuses it and the device is left out.
    dir.put("big.plotter.json", std::string(1'048'577, ' '));
    dir.put(".hidden.plotter.json", text_of("Hidden"));
    dir.put("other.json", text_of("Other"));

    const std::vector<PlotterConfig> users = pl::user_devices();
    const Names names = names_of(users);
    // Eleven files are in the folder. Six are skipped or ignored, and of the five left `beta` and
    // `BETA` count as one, which leaves four.
    ASSERT_EQ(names.size(), 4u) << ::testing::PrintToString(names);
    EXPECT_EQ(names[0], "Alpha");
    // Either spelling may stay, because the order in which the folder gives its files is not
    // fixed.
    EXPECT_TRUE(names[1] == "beta" || names[1] == "BETA") << names[1];
    EXPECT_EQ(names[2], "zeta");
    // Lowered by full Unicode case mapping, "älter" sorts after every ASCII
    // name by its bytes.
    EXPECT_EQ(names[3], "Älter");
    EXPECT_EQ(users[0], device("Alpha"));

    // Built-in devices come first in their fixed order, then the sorted user devices. The name
    // list, the device list and the text of the error all keep this order.
    Names all = kBuiltinNames;
    all.insert(all.end(), names.begin(), names.end());
    EXPECT_EQ(pl::device_names(), all);
    EXPECT_EQ(names_of(pl::devices()), all);
    EXPECT_EQ(pl::unknown_device("plot", "Laser").text(),
              "invalid parameters for `plot`: unknown plotter `Laser` (devices: Vantor CAD PDF, "
              "Vantor CAD PNG, Vantor CAD SVG, Alpha, " +
                  names[1] + ", zeta, Älter)");
}

TEST(PlotterDevices, OfTwoNamesInOtherCaseTheFirstListedStays) {
    // Which of the two comes first depends on the folder's order: the one
    // that stays is the one the listing gives first.
    PlotterDir dir;
    dir.put("one.plotter.json", text_of("Laser"));
    dir.put("two.plotter.json", text_of("LASER"));
    // The expected name is taken from a listing of the same, unchanged folder. This relies on
    // user_devices() seeing the two files in the same order.
    auto listed = pl::store().list();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    const std::string first = (*listed)[0] == "one.plotter.json" ? "Laser" : "LASER";
    EXPECT_EQ(names_of(pl::user_devices()), Names{first});
}

TEST(PlotterDevices, DevicesAreFoundByNameFileNameOrScan) {
    PlotterDir dir;
    dir.put("Laser 9.plotter.json", text_of("Laser 9"));
    // Stored under another file name: found by the scan.
    dir.put("misc.plotter.json", text_of("Inkjet"));
    // The file the name would be stored under holds another device.
    dir.put("Pen.plotter.json", text_of("Pen Plotter"));
    dir.put("vantor cad svg.plotter.json", text_of("VANTOR CAD SVG"));
    // Names are trimmed, stripped of the file ending and compared without regard to case. `Pen`
    // finds nothing although `Pen.plotter.json` exists, because the device inside is called `Pen
    // Plotter`; `Laser` shows that a mere beginning of a name does not match.
    struct Case {
        const char* name;
        std::optional<std::string> found;
    } const cases[] = {
        {"Laser 9", "Laser 9"},         {"  laser 9.plotter.json ", "Laser 9"},
        {"LASER 9", "Laser 9"},         {"inkjet", "Inkjet"},
        {"Pen", std::nullopt},          {"pen plotter", "Pen Plotter"},
        {"VANTOR CAD SVG", "Vantor CAD SVG"}, // the built-in device, not the user file
        {"None", std::nullopt},         {"", std::nullopt},
        {"Laser", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<PlotterConfig> d = pl::find_device(c.name);
        EXPECT_EQ(d ? std::optional<std::string>(d->name) : std::nullopt, c.found) << c.name;
    }
    EXPECT_EQ(pl::find_device("Laser 9"), device("Laser 9"));
    // The user file of that name holds a PDF device with one paper. SVG output and 25 papers
    // therefore show that the built-in device answered.
    EXPECT_EQ(pl::find_device("vantor cad svg")->output, PlotOutput::svg);
    EXPECT_EQ(pl::find_device("vantor cad svg")->papers.size(), 25u);
}

TEST(PlotterDevices, SaveDeviceStoresUnderTheFileNameOfTheName) {
    PlotterDir dir;
    ASSERT_TRUE(pl::save_device(device("A3 / Laser")));
    // A slash cannot be part of a file name, so it is stored as an underscore. The text inside
    // keeps the real name, and that is why the device is still found as `a3 / laser`.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"A3 _ Laser.plotter.json"}));
    EXPECT_EQ(dir.text("A3 _ Laser.plotter.json"), text_of("A3 / Laser"));
    EXPECT_EQ(pl::find_device("a3 / laser"), device("A3 / Laser"));

    // The name is blank after trimming, and it is refused before anything is written.
    auto unnamed = pl::save_device(device("  "));
    ASSERT_FALSE(unnamed);
    EXPECT_EQ(unnamed.error().text(),
              "invalid parameters for `plottermanager`: the plotter has no name");

    // From here on there is no settings folder. The store's plain message comes back wrapped as an
    // error of the `plottermanager` command.
    NoPlotterDir none;
    auto nowhere = pl::save_device(device("Laser"));
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error().text(), "invalid parameters for `plottermanager`: there is no "
                                      "settings folder for plotter configurations");
}

TEST(PlotterDevices, DeviceNameSummaryAndSizes) {
    const std::string required =
        "invalid parameters for `plottermanager`: `name` (a plotter name) is required";
    // A missing name, one of the wrong type, a blank one and arguments that are no object all give
    // the same error, so a caller need not check the shape of the arguments first.
    for (const json& args : {json(nullptr), json::object(), json{{"name", 5}}, json{{"name", ""}},
                             json{{"name", " \t "}}, json::array({"name"})}) {
        auto name = pl::device_name(args);
        ASSERT_FALSE(name) << args.dump();
        EXPECT_EQ(name.error().text(), required) << args.dump();
    }
    EXPECT_EQ(pl::device_name({{"name", "  My Plotter  "}}).value_or(""), "My Plotter");
    // A name that is too long is cut to 100 characters, not refused.
    EXPECT_EQ(pl::device_name({{"name", std::string(150, 'x')}}).value_or(""),
              std::string(100, 'x'));
    EXPECT_EQ(pl::device_name({{"name", std::string(150, 'x')}}).value_or(""),
              std::string(100, 'x'));
    // Characters, not bytes.
    std::string umlauts;
    // `ä` takes two bytes in UTF-8. The 120 letters are 240 bytes and the result has 100 letters
    // in 200 bytes; a cut at 100 bytes would leave only 50.
    for (int i = 0; i < 120; ++i) umlauts += "ä";
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += "ä";
    EXPECT_EQ(pl::device_name({{"name", umlauts}}).value_or(""), hundred);

    // `papers` is the number of papers, not their list, which keeps the summary small.
    EXPECT_EQ(pl::summary(pl::builtins()[1]), (json{{"builtin", true},
                                                    {"defaultPaper", "ISO A4 (210.00 x 297.00 MM)"},
                                                    {"description", "Raster PNG image"},
                                                    {"name", "Vantor CAD PNG"},
                                                    {"output", "png"},
                                                    {"papers", 25}}));
    // The exact text can be compared because nlohmann::json keeps object keys sorted by default,
    // so dump() does not depend on the order in which they were set.
    EXPECT_EQ(pl::summary(device("Mine", PlotOutput::svg)).dump(),
              R"({"builtin":false,"defaultPaper":"Sheet","description":"","name":"Mine",)"
              R"("output":"svg","papers":1})");

    // Three outcomes are told apart: a valid size, an absent parameter, which is a success without
    // a value, and a bad one. A `width` of null counts as bad, not as absent. The range excludes 0
    // and includes 5080.
    struct Size {
        json args;
        std::optional<double> mm;
        bool ok;
    } const sizes[] = {
        {{{"width", 5080}}, 5080.0, true},         {{{"width", 0.001}}, 0.001, true},
        {{{"width", 210}}, 210.0, true},           {json::object(), std::nullopt, true},
        {json(nullptr), std::nullopt, true},       {{{"width", 0}}, std::nullopt, false},
        {{{"width", -1}}, std::nullopt, false},    {{{"width", 5080.5}}, std::nullopt, false},
        {{{"width", "210"}}, std::nullopt, false}, {{{"width", nullptr}}, std::nullopt, false},
    };
    for (const Size& c : sizes) {
        auto mm = pl::mm_param(c.args, "width");
        ASSERT_EQ(mm.ok(), c.ok) << c.args.dump();
        if (mm) {
            // The result holds an optional itself, so `*mm` may be empty on success. It is
            // compared as an optional and not unwrapped further.
            EXPECT_EQ(*mm, c.mm) << c.args.dump();
        } else {
            EXPECT_EQ(mm.error().text(),
                      "invalid parameters for `plottermanager`: `width` must be a size in mm, "
                      "up to 5080")
                << c.args.dump();
        }
    }
}

} // namespace
} // namespace zendral_engine::plotter_test
