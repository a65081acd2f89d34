// The file browser's logic over a small folder tree, without a window.
#include "zendral_ui/dialogs/file_browser.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zendral_ui {
namespace {

namespace fs = std::filesystem;

const BrowserFilter kDrawings{"Drawings (DWG, DXF)", {"dwg", "dxf", "dwt"}};
const BrowserFilter kAll{"All files", {"*"}};
const BrowserFilter kDxf{"Drawing (DXF)", {"dxf"}};
const BrowserFilter kPdf{"PDF", {"pdf"}};

// root/
//   Beta/  alpha/  .cache/
//   z.DXF  a.dwg  notes.txt  .hidden.dxf
//   alpha/inner.dxf
struct Tree {
    fs::path root;
    Tree() {
        std::string pattern = (fs::temp_directory_path() / "zendral-browser-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) root = pattern;
        for (const char* d : {"Beta", "alpha", ".cache"}) fs::create_directories(root / d);
        for (const char* f : {"z.DXF", "a.dwg", "notes.txt", ".hidden.dxf", "alpha/inner.dxf"})
            std::ofstream(root / f) << "x";
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

std::vector<BrowserEntry> folders_then(std::vector<std::string> files) {
    std::vector<BrowserEntry> out = {{"Beta", true}, {"alpha", true}};
    for (auto& f : files) out.push_back({f, false});
    return out;
}

TEST(FileBrowser, ListsFoldersThenFilteredFilesByNameWithoutHiddenOnes) {
    Tree tree;
    EXPECT_EQ(list_entries(tree.root, kDrawings), folders_then({"a.dwg", "z.DXF"}));
    EXPECT_EQ(list_entries(tree.root, kAll), folders_then({"a.dwg", "notes.txt", "z.DXF"}));
    EXPECT_EQ(list_entries(tree.root, kPdf), folders_then({}));
    EXPECT_TRUE(list_entries(tree.root / "missing", kAll).empty());
}

TEST(FileBrowser, SaveNameGetsTheFilterExtensionUnlessItHasOne) {
    const std::vector<std::string> known = {"dxf", "dwg", "png"};
    const std::vector<std::string> none;
    struct Case {
        const char* name;
        const BrowserFilter& filter;
        const std::vector<std::string>& known;
        const char* expected;
    };
    const Case cases[] = {
        {"Plan", kDxf, none, "Plan.dxf"},
        {"Plan.DXF", kDxf, none, "Plan.DXF"},
        {"Plan.dwg", kDxf, none, "Plan.dwg.dxf"},
        {"site.pdf", kPdf, none, "site.pdf"},
        {"a.b", kAll, none, "a.b"},
        {"Plan.dwt", kDrawings, none, "Plan.dwt"},
        // A typed name of a known type keeps it, whatever the filter.
        {"plate.dwg", kDxf, known, "plate.dwg"},
        {"plate.PNG", kPdf, known, "plate.PNG"},
        {"plate.v2", kDxf, known, "plate.v2.dxf"},
        {"plate.dwg.bak", kDxf, known, "plate.dwg.bak.dxf"},
        {"dwg", kDxf, known, "dwg.dxf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(save_name(c.name, c.filter, c.known), c.expected) << c.name;
}

TEST(FileBrowser, ConfirmingASaveTriesThePathAndKeepsTheErrorWhileItFails) {
    Tree tree;
    FileBrowser save = FileBrowser::open_at(tree.root, BrowserMode::Save, {kDxf}, "plate.dwg");
    save.known = {"dwg"};
    std::vector<std::string> tried;
    std::optional<std::string> answer = "no DWG writer";
    const SaveAttempt attempt = [&](const std::string& path) {
        tried.push_back(path);
        return answer;
    };
    EXPECT_EQ(save.confirm(attempt), std::nullopt);
    EXPECT_EQ(save.error, "no DWG writer");
    EXPECT_EQ(tried, std::vector<std::string>{(tree.root / "plate.dwg").string()});

    // Another filter clears the message; a successful attempt gives the path.
    save.select_filter(0);
    EXPECT_EQ(save.error, "");
    save.name = "plate";
    answer.reset();
    EXPECT_EQ(save.confirm(attempt), (tree.root / "plate.dxf").string());
    EXPECT_EQ(tried.back(), (tree.root / "plate.dxf").string());
    EXPECT_EQ(save.error, "");

    // Without an attempt, and with nothing to save, nothing is tried.
    EXPECT_EQ(save.confirm({}), (tree.root / "plate.dxf").string());
    save.name.clear();
    EXPECT_EQ(save.confirm(attempt), std::nullopt);
    EXPECT_EQ(tried.size(), 2u);
}

TEST(FileBrowser, ASaveWrittenOffTheInterfaceThreadIsWaitedForThenClosesOrShowsItsError) {
    Tree tree;
    // The save's state as the window would see it frame after frame.
    SaveProgress state{false, std::nullopt, "Saving plate.dxf... 0 s"};
    int cancels = 0;
    const SaveAttempt attempt = [&](const std::string&) {
        SaveTry started;
        started.progress = [&] { return state; };
        started.cancel = [&] { ++cancels; };
        return started;
    };
    FileBrowser save = FileBrowser::open_at(tree.root, BrowserMode::Save, {kDxf}, "plate.dxf");
    const std::string path = (tree.root / "plate.dxf").string();

    // Started: nothing chosen yet, the progress kept for the dialog to show.
    EXPECT_EQ(save.confirm(attempt), std::nullopt);
    ASSERT_TRUE(save.saving);
    EXPECT_EQ(save.saving->shown, "Saving plate.dxf... 0 s");
    state.shown = "Saving plate.dxf... 3 s";
    EXPECT_EQ(save.follow_save(), std::nullopt);
    EXPECT_EQ(save.saving->shown, "Saving plate.dxf... 3 s");
    save.cancel_save();
    EXPECT_EQ(cancels, 1);

    // It failed: the dialog is as before, with the error, and may try again.
    state = SaveProgress{true, std::string("plate.dxf: No such file or directory"), {}};
    EXPECT_EQ(save.follow_save(), std::nullopt);
    EXPECT_FALSE(save.saving);
    EXPECT_EQ(save.error, "plate.dxf: No such file or directory");
    EXPECT_TRUE(save.focus_name);
    save.cancel_save(); // nothing runs: nothing to stop
    EXPECT_EQ(cancels, 1);

    // Tried again and written: the path, once the answer says so.
    state = SaveProgress{false, std::nullopt, "Saving plate.dxf... 0 s"};
    EXPECT_EQ(save.confirm(attempt), std::nullopt);
    EXPECT_EQ(save.error, "");
    state = SaveProgress{true, std::nullopt, {}};
    EXPECT_EQ(save.follow_save(), path);
    EXPECT_FALSE(save.saving);
    EXPECT_EQ(save.follow_save(), std::nullopt);

    // An answer there at once gives the path at once.
    EXPECT_EQ(save.confirm(attempt), path);
}

TEST(FileBrowser, SavingOverAnExistingFileAsksFirstHoweverItWasConfirmed) {
    Tree tree;
    const std::string existing = (tree.root / "z.DXF").string();
    std::vector<std::string> tried;
    const SaveAttempt attempt = [&](const std::string& path) -> std::optional<std::string> {
        tried.push_back(path);
        return std::nullopt;
    };

    // By the name typed (the button and Enter).
    FileBrowser save = FileBrowser::open_at(tree.root, BrowserMode::Save, {kDxf}, "z.DXF");
    EXPECT_EQ(save.confirm(attempt), std::nullopt);
    EXPECT_EQ(save.replacing, existing);
    EXPECT_TRUE(tried.empty());
    // Cancel goes back to the dialog with nothing written.
    EXPECT_EQ(save.answer_replace(false, attempt), std::nullopt);
    EXPECT_EQ(save.replacing, std::nullopt);
    EXPECT_EQ(save.name, "z.DXF");
    EXPECT_TRUE(tried.empty());
    // Asked again, Replace saves.
    EXPECT_EQ(save.confirm(attempt), std::nullopt);
    EXPECT_EQ(save.answer_replace(true, attempt), existing);
    EXPECT_EQ(tried, std::vector<std::string>{existing});
    EXPECT_EQ(save.replacing, std::nullopt);

    // By a double click on the file, and without an attempt.
    FileBrowser picked = FileBrowser::open_at(tree.root, BrowserMode::Save, {kDxf});
    picked.pick({"z.DXF", false});
    EXPECT_EQ(picked.pick_twice({"z.DXF", false}, {}), std::nullopt);
    EXPECT_EQ(picked.replacing, existing);
    EXPECT_EQ(picked.answer_replace(true, {}), existing);

    // A new name saves at once; opening never asks.
    save.name = "new";
    EXPECT_EQ(save.confirm(attempt), (tree.root / "new.dxf").string());
    EXPECT_EQ(save.replacing, std::nullopt);
    FileBrowser open = FileBrowser::open_at(tree.root, BrowserMode::Open, {kAll}, "z.DXF");
    EXPECT_EQ(open.confirm({}), existing);
}

TEST(FileBrowser, MovesThroughFoldersAndFollowsTheFilter) {
    Tree tree;
    FileBrowser b = FileBrowser::open_at(tree.root, BrowserMode::Open, {kDrawings, kAll});
    EXPECT_EQ(b.entries, folders_then({"a.dwg", "z.DXF"}));

    b.select_filter(1);
    EXPECT_EQ(b.entries, folders_then({"a.dwg", "notes.txt", "z.DXF"}));
    b.select_filter(7); // no such filter
    EXPECT_EQ(b.filter, 1U);

    b.pick({"alpha", true});
    EXPECT_EQ(b.folder, tree.root / "alpha");
    EXPECT_EQ(b.entries, (std::vector<BrowserEntry>{{"inner.dxf", false}}));
    b.pick({"inner.dxf", false});
    EXPECT_EQ(b.name, "inner.dxf");
    EXPECT_EQ(b.choose(), (tree.root / "alpha" / "inner.dxf").string());

    b.up();
    EXPECT_EQ(b.folder, tree.root);
    b.folder = "/";
    b.up();
    EXPECT_EQ(b.folder, fs::path("/"));
}

TEST(FileBrowser, ChoosingGivesAPathOrEntersAFolder) {
    Tree tree;
    FileBrowser open = FileBrowser::open_at(tree.root, BrowserMode::Open, {kDrawings});
    EXPECT_EQ(open.choose(), std::nullopt); // empty name
    open.name = "alpha";
    EXPECT_EQ(open.choose(), std::nullopt);
    EXPECT_EQ(open.folder, tree.root / "alpha");
    EXPECT_EQ(open.name, "");

    FileBrowser save = FileBrowser::open_at(tree.root, BrowserMode::Save, {kDxf, kPdf}, "Plan.DWG");
    EXPECT_EQ(save.choose(), (tree.root / "Plan.DWG.dxf").string());
    // The type of any filter, or of the known ones, stays as typed.
    save.name = "Plan.PDF";
    EXPECT_EQ(save.choose(), (tree.root / "Plan.PDF").string());
    save.known = {"dwg"};
    save.name = "Plan.DWG";
    EXPECT_EQ(save.choose(), (tree.root / "Plan.DWG").string());
    save.select_filter(1);
    save.name = "/elsewhere/site";
    EXPECT_EQ(save.choose(), "/elsewhere/site.pdf");
}

} // namespace
} // namespace zendral_ui
