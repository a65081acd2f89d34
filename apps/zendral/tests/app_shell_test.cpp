// The executable's application object without a window: workspace upkeep,
// the reduce-motion watcher and the file-dialog filters.
#include "zendral_app/app_shell.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "test_support.hpp"
#include "zendral_app/file_dialogs.hpp"
#include "zendral_app/file_io.hpp"
#include "zendral_base/channel.hpp"
#include "zendral_io/io.hpp"

namespace zendral {
namespace {

namespace fs = std::filesystem;
using zendral_test::TempDir;

App make_app(const fs::path& workspace_file) {
    App app{zendral_ui::CadApp::make(zendral_engine::Session::empty()), {}, {}, {}, {}};
    app.workspace = workspace::Workspace::load_at(workspace_file).record;
    return app;
}

// Drawings named on the command line are read from the start, while the
// window and the application are made; the application collects those reads
// rather than reading the files again. A Lisp program named is not read as
// a drawing: the application loads it.
TEST(DrawingsNamedAtStart, AreReadBeforeTheApplicationIsMadeAndCollectedByIt) {
    install_io();
    TempDir tmp;
    zendral_test::EnvVar dir("ZENDRAL_CONFIG_DIR", tmp.path().c_str());
    const fs::path drawing = tmp.path() / "plan.dxf";
    std::ofstream(drawing) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n"
                              "11\n5.0\n21\n5.0\n0\nENDSEC\n0\nEOF\n";
    const fs::path program = tmp.path() / "start.lsp";
    std::ofstream(program) << "(setq started 1)\n";
    Launch launch;
    launch.config = tmp.path() / "config";
    launch.options.drawings = {drawing.string(), program.string()};

    for (const bool early : {true, false}) {
        zendral_ui::opening::Opening reading;
        if (early) {
            reading = start_reading(launch);
            ASSERT_EQ(reading.jobs.size(), 1u) << "only the drawing is read";
            EXPECT_EQ(reading.jobs[0].path, drawing.string());
        }
        App app = create_app(launch, {}, early ? &reading : nullptr);
        EXPECT_TRUE(reading.jobs.empty());
        // One read of the drawing, whether it began before or in the creator.
        ASSERT_EQ(app.cad.opening.jobs.size(), 1u) << "early: " << early;
        zendral_ui::opening::Job& job = app.cad.opening.jobs.front();
        EXPECT_EQ(job.path, drawing.string());
        auto read = job.receiver.recv_for(std::chrono::seconds(60));
        ASSERT_EQ(read.state, zendral_base::RecvState::Value)
            << "waited 60 s for the read of " << drawing;
        EXPECT_TRUE(*read.value) << read.value->error();
        app.on_exit();
    }
}

TEST(PersistWorkspace, AFailedWriteIsReportedOnceAndClearedByTheNextGoodOne) {
    TempDir tmp;
    const fs::path file = tmp.path() / "workspace.json";
    App app = make_app(file);
    // A folder where the file should be: every write fails.
    fs::create_directories(file / "blocker");

    app.cad.ui_state.showToolbar = false;
    app.persist_workspace(false);
    ASSERT_TRUE(app.last_workspace_error);
    ASSERT_TRUE(app.cad.status);
    EXPECT_EQ(app.cad.status->text, "Workspace could not be saved: " + *app.last_workspace_error);

    app.cad.status.reset();
    app.persist_workspace(false); // the same message stays quiet
    EXPECT_FALSE(app.cad.status);

    fs::remove_all(file);
    app.cad.ui_state.showStatusBar = false;
    app.persist_workspace(false);
    EXPECT_FALSE(app.last_workspace_error);
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(PersistWorkspace, ExitRetriesAFailedWriteEvenWithoutChanges) {
    TempDir tmp;
    const fs::path file = tmp.path() / "workspace.json";
    App app = make_app(file);
    fs::create_directories(file / "blocker");
    app.cad.ui_state.showToolbar = false;
    app.persist_workspace(false);
    ASSERT_TRUE(app.workspace.last_error);

    fs::remove_all(file);
    app.persist_workspace(false); // nothing changed: no new attempt
    EXPECT_FALSE(fs::exists(file));
    app.on_exit();
    EXPECT_TRUE(fs::is_regular_file(file));

    // After a good write an unchanged state is not written again at exit.
    fs::remove(file);
    app.on_exit();
    EXPECT_FALSE(fs::exists(file));
}

TEST(SystemAnimations, AsksAtMostEveryThreeSeconds) {
    int asked = 0;
    bool reduce = false;
    SystemAnimations w;
    w.query_reduce_motion = [&]() -> std::optional<bool> {
        ++asked;
        return reduce;
    };
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(w.current(t0), std::optional<bool>(true));
    reduce = true;
    EXPECT_EQ(w.current(t0 + std::chrono::milliseconds(2999)), std::optional<bool>(true));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w.current(t0 + std::chrono::seconds(3)), std::optional<bool>(false));
    EXPECT_EQ(asked, 2);

    SystemAnimations silent; // a desktop that does not say
    EXPECT_EQ(silent.current(t0), std::optional<bool>(true));
}

std::vector<std::string> first_extensions(const std::vector<dialogs::Filter>& filters) {
    std::vector<std::string> out;
    for (const auto& f : filters) out.push_back(f.extensions.front());
    return out;
}

TEST(FileDialogs, SaveFiltersPutTheSuggestedTypeFirst) {
    using V = std::vector<std::string>;
    const std::pair<const char*, V> cases[] = {
        {"Plan.DWG", {"dwg", "dxf", "dwt", "svg", "png", "pdf"}},
        {"site.pdf", {"pdf", "dxf", "dwg", "dwt", "svg", "png"}},
        {"notes", {"dxf", "dwg", "dwt", "svg", "png", "pdf"}},
        {"map.svgz", {"dxf", "dwg", "dwt", "svg", "png", "pdf"}},
        {"png", {"dxf", "dwg", "dwt", "svg", "png", "pdf"}},
    };
    for (const auto& [name, order] : cases)
        EXPECT_EQ(first_extensions(dialogs::filters_for_save(name)), order) << name;
    EXPECT_EQ(dialogs::filters_for_save("Plan.DWG")[0].label, "Drawing (DWG)");
    EXPECT_EQ(first_extensions(dialogs::filters_for_save("profile.JSON")), V{"json"});
}

TEST(FileDialogs, OpenFiltersAndTheFolderListing) {
    const auto filters = dialogs::open_filters();
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[0], (dialogs::Filter{"Drawings (DWG, DXF)", {"dwg", "dxf", "dwt"}}));
    EXPECT_EQ(filters[2].label, "All files");

    TempDir tmp;
    for (const char* name : {"b.DXF", "a.dwg", "c.txt", ".hidden.dxf", "d.svgz"})
        std::ofstream(tmp.path() / name) << "x";
    fs::create_directory(tmp.path() / "zz");
    fs::create_directory(tmp.path() / "plans");
    using E = dialogs::Entry;
    EXPECT_EQ(dialogs::list_folder(tmp.path(), filters[0]),
              (std::vector<E>{{"plans", true}, {"zz", true}, {"a.dwg", false}, {"b.DXF", false}}));
    EXPECT_EQ(dialogs::list_folder(tmp.path(), filters[2]).size(), 6u);
    EXPECT_TRUE(dialogs::list_folder(tmp.path() / "absent", filters[2]).empty());
}

// Linetype Manager › Load… › From File… asks in the same dialog, for
// linetype files first and any file second.
TEST(FileDialogs, TheLinetypeFileDialogListsLinetypeFilesFirst) {
    TempDir tmp;
    for (const char* name : {"mine.lin", "OTHER.LIN", "plan.dxf", "notes.txt"})
        std::ofstream(tmp.path() / name) << "x";
    ASSERT_TRUE(services().open_typed_dialog);
    const zendral_ui::FileBrowser open =
        dialogs::open_browser(tmp.path(), zendral_ui::linetype_types());
    EXPECT_EQ(open.mode, zendral_ui::BrowserMode::Open);
    ASSERT_EQ(open.filters.size(), 2u);
    EXPECT_EQ(open.filters[0], (dialogs::Filter{"Linetype files (LIN)", {"lin"}}));
    EXPECT_EQ(open.filters[1], (dialogs::Filter{"All files", {"*"}}));
    EXPECT_EQ(open.entries,
              (std::vector<dialogs::Entry>{{"OTHER.LIN", false}, {"mine.lin", false}}));
    // Without types given the dialog opens drawings.
    EXPECT_EQ(dialogs::open_browser(tmp.path()).filters, dialogs::open_filters());
}

// New from Template offers the templates folder in the settings folder,
// made on first use with the program's own two templates; each opens as the
// plain drawing NEW makes in its units.
TEST(FileDialogs, NewFromTemplateOffersTheTemplatesFolderMadeWithTheProgramsOwnTemplates) {
    TempDir config;
    const fs::path folder = config.path() / "templates";
    const zendral_ui::FileBrowser first = dialogs::template_browser({}, config.path());
    EXPECT_EQ(first.mode, zendral_ui::BrowserMode::Open);
    EXPECT_EQ(first.folder, folder);
    ASSERT_EQ(first.filters.size(), 2u);
    EXPECT_EQ(first.filters[0], (dialogs::Filter{"Templates (DWT, DXF)", {"dwt", "dxf"}}));
    EXPECT_EQ(first.filters[1], (dialogs::Filter{"All files", {"*"}}));
    EXPECT_EQ(first.entries,
              (std::vector<dialogs::Entry>{{"Imperial.dxf", false}, {"Metric.dxf", false}}));

    struct Case {
        const char* file;
        std::int64_t measurement; // $MEASUREMENT
        std::int64_t insunits;    // $INSUNITS
        const char* dimstyle;     // $DIMSTYLE
    } const cases[] = {{"Imperial.dxf", 0, 1, "Standard"}, {"Metric.dxf", 1, 4, "ISO-25"}};
    for (const Case& c : cases) {
        std::ifstream in(folder / c.file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        auto read = zendral_io::read(bytes, c.file);
        ASSERT_TRUE(read) << c.file << ": " << read.error().display();
        EXPECT_EQ(read->header.i64("$MEASUREMENT", -1), c.measurement) << c.file;
        EXPECT_EQ(read->header.i64("$INSUNITS", -1), c.insunits) << c.file;
        EXPECT_EQ(read->header.str("$DIMSTYLE", ""), c.dimstyle) << c.file;
    }

    // A template the user removed is not made again; the user's own stay.
    fs::remove(folder / "Imperial.dxf");
    std::ofstream(folder / "Office.dwt") << "x";
    std::ofstream(folder / "notes.txt") << "x";
    EXPECT_EQ(dialogs::template_browser({}, config.path()).entries,
              (std::vector<dialogs::Entry>{{"Metric.dxf", false}, {"Office.dwt", false}}));

    // The folder of the QNEWTEMPLATE template comes first; without a settings
    // folder, or with one that cannot hold a folder, the documents folder.
    TempDir office;
    EXPECT_EQ(dialogs::template_browser(office.path(), config.path()).folder, office.path());
    TempDir home;
    zendral_test::EnvVar home_var("HOME", home.path().c_str());
    zendral_test::EnvVar xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(dialogs::template_browser({}, std::nullopt).folder, home.path());
    std::ofstream(home.path() / "a-file") << "x";
    EXPECT_EQ(dialogs::templates_folder(home.path() / "a-file"), std::nullopt);
    EXPECT_EQ(dialogs::template_browser({}, home.path() / "a-file").folder, home.path());
}

// Moves into a folder for one test and back out.
struct InFolder {
    fs::path before = fs::current_path();
    explicit InFolder(const fs::path& folder) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(before); }
};

TEST(FileDialogs, TheBrowsersStartInTheFolderGivenElseInTheDocumentsFolder) {
    TempDir work;
    TempDir home;
    std::ofstream(work.path() / "a.dxf") << "x";
    fs::create_directory(home.path() / "plans");
    std::ofstream(home.path() / "plans" / "b.dxf") << "x";
    zendral_test::EnvVar home_var("HOME", home.path().c_str());
    zendral_test::EnvVar xdg("XDG_CONFIG_HOME", nullptr);
    // The process's working folder is never where a dialog starts.
    InFolder in(work.path());

    const zendral_ui::FileBrowser open = dialogs::open_browser(home.path() / "plans");
    EXPECT_EQ(open.mode, zendral_ui::BrowserMode::Open);
    EXPECT_EQ(open.folder, home.path() / "plans");
    EXPECT_EQ(open.filters, dialogs::open_filters());
    EXPECT_EQ(open.name, "");
    EXPECT_EQ(open.entries, (std::vector<dialogs::Entry>{{"b.dxf", false}}));
    const zendral_ui::FileBrowser save = dialogs::save_browser("Plan.DWG", home.path() / "plans");
    EXPECT_EQ(save.mode, zendral_ui::BrowserMode::Save);
    EXPECT_EQ(save.name, "Plan.DWG"); // unchanged
    EXPECT_EQ(save.filters, dialogs::filters_for_save("Plan.DWG"));
    EXPECT_EQ(save.folder, home.path() / "plans");

    // Without a folder, or with one that is gone: the documents folder, found
    // step by step as the home folder gains what names it.
    const fs::path gone = home.path() / "gone";
    EXPECT_EQ(dialogs::start_folder({}), home.path());
    EXPECT_EQ(dialogs::start_folder(gone), home.path());
    fs::create_directory(home.path() / "Documents");
    EXPECT_EQ(dialogs::open_browser().folder, home.path() / "Documents");
    EXPECT_EQ(dialogs::save_browser("Plan.dxf", gone).folder, home.path() / "Documents");
    fs::create_directories(home.path() / ".config");
    fs::create_directory(home.path() / "Papers");
    std::ofstream(home.path() / ".config" / "user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
           "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    EXPECT_EQ(dialogs::documents_folder(), home.path() / "Papers");
    // A documents folder named there that does not exist counts for nothing.
    std::ofstream(home.path() / ".config" / "user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"$HOME/Nowhere\"\n";
    EXPECT_EQ(dialogs::documents_folder(), home.path() / "Documents");
}

TEST(FileDialogs, ASavedNameKeepsEveryExtensionTheFileCodeKnows) {
    TempDir work;
    InFolder in(work.path());
    // The DXF filter comes first for a name without a type of its own.
    zendral_ui::FileBrowser save = dialogs::save_browser("Drawing1", work.path());
    ASSERT_EQ(save.filters.front().extensions, std::vector<std::string>{"dxf"});
    struct Case {
        const char* typed;
        const char* saved;
    };
    const Case cases[] = {
        {"plate.dwg", "plate.dwg"},     {"plate.DXF", "plate.DXF"}, {"plate.png", "plate.png"},
        {"plate.svgz", "plate.svgz"},   {"plate.dwt", "plate.dwt"}, {"plate", "plate.dxf"},
        {"plate.txt", "plate.txt.dxf"},
    };
    for (const Case& c : cases) {
        save.name = c.typed;
        EXPECT_EQ(save.choose(), (fs::current_path() / c.saved).string()) << c.typed;
    }
}

TEST(FileDialogs, APlotsSaveDialogOffersAndWritesOnlyTheDevicesType) {
    TempDir work;
    InFolder in(work.path());
    struct Case {
        const char* output;
        const char* typed;
        const char* saved;
    };
    const Case cases[] = {
        {"pdf", "plate.dxf", "plate.dxf.pdf"}, {"pdf", "plate.dwg", "plate.dwg.pdf"},
        {"pdf", "plate.PDF", "plate.PDF"},     {"png", "plate.dwt", "plate.dwt.png"},
        {"png", "plate", "plate.png"},         {"svg", "plate.pdf", "plate.pdf.svg"},
    };
    for (const Case& c : cases) {
        zendral_ui::FileBrowser save =
            dialogs::save_browser("Drawing1-Model.pdf", work.path(), zendral_ui::plot_types(c.output));
        ASSERT_EQ(save.filters.size(), 1u) << c.output;
        EXPECT_EQ(save.filters.front().extensions, std::vector<std::string>{c.output});
        save.name = c.typed;
        EXPECT_EQ(save.choose(), (fs::current_path() / c.saved).string()) << c.typed;
    }
    EXPECT_EQ(zendral_ui::plot_types("").front().label, "PDF");
    EXPECT_TRUE(zendral::services().save_typed_dialog);
}

TEST(FileDialogs, TheServicesShowNothingWithoutAWindow) {
    const zendral_ui::Services s = services();
    ASSERT_TRUE(s.open_dialog);
    ASSERT_TRUE(s.save_dialog);
    // No window is open in this test: a modal dialog cannot be shown, which
    // reads as cancelled.
    EXPECT_EQ(s.open_dialog({}), std::nullopt);
    int tries = 0;
    EXPECT_EQ(s.save_dialog("Plan.dxf", {},
                            [&](const std::string&) -> std::optional<std::string> {
                                ++tries;
                                return std::nullopt;
                            }),
              std::nullopt);
    EXPECT_EQ(tries, 0);
}

} // namespace
} // namespace zendral
