// Autosave: copy and lock names, the scheduler's decisions, writing copies
// and locks, dead sessions' locks, listing and discarding recoverable copies.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../file_test_io.hpp"
#include "../write_targets.hpp"
#include "zendral_engine/autosave/autosave.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

namespace as = zendral_engine::autosave;
namespace fs = std::filesystem;
using file_test::TempDir;
using zendral_engine::DocState;
using zendral_model::Drawing;

// --- Names -------------------------------------------------------------------

TEST(AutosaveNames, FileNameStems) {
    // Pairs a document name with the stem its copy should get. The tag and id stay fixed below, so
    // a mismatch can come from the stem rules alone.
    struct Case {
        std::string doc;
        std::string stem;
    };
    // Cleaning runs in a set order: trim white space, drop the outer dots, and fall back to
    // "Drawing" if nothing is left. "..." empties out and takes the fallback. ". ." has no white
    // space at its ends, so dropping its dots leaves one space, which is kept as it is. Tab,
    // slash, colon, star and question mark each turn into a hyphen, while letters and digits of
    // other scripts pass. A hundred letters are cut to 80.
    const Case cases[] = {
        {"", "Drawing"},
        {"   ", "Drawing"},
        {"...", "Drawing"},
        {". .", " "}, // white space is trimmed before the dots
        {" plan.dxf ", "plan.dxf"},
        {"a\tb/c:d", "a-b-c-d"},
        {"Maße ÄÖ 平面図 ٣", "Maße ÄÖ 平面図 ٣"},
        {"x*y?z", "x-y-z"},
        {std::string(100, 'q'), std::string(80, 'q')},
        {"Part_A (rev 3)", "Part_A (rev 3)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(as::file_name(c.doc, "1-a", 2), c.stem + "_1-a_2.sv$") << c.doc;
}

TEST(AutosaveNames, FileNamesParseBack) {
    // The stem holds an underscore of its own, so the name has to be split from the right: the
    // last piece is the id 7, the one before it the tag 123-18c, and what remains is the stem.
    const std::string name = as::file_name("Part_A (rev 3)", "123-18c", 7);
    EXPECT_EQ(name, "Part_A (rev 3)_123-18c_7.sv$");
    const auto parsed = as::parse_file_name(name);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->stem, "Part_A (rev 3)");
    EXPECT_EQ(parsed->tag, "123-18c");
    EXPECT_EQ(parsed->id, 7u);
    // The largest value 64 bits can hold still parses. The list below has the next number up,
    // which must be refused rather than wrap to 0.
    EXPECT_EQ(as::parse_file_name("a_1-0_18446744073709551615.sv$")->id, 18446744073709551615ull);

    // Each entry breaks the form in one place, so a failure printed with its name points at one
    // rule. Parsing has to be this strict because the name is what marks a file in the folder as a
    // copy, and copies can be deleted.
    for (const char* bad : {
             "a_1-0_7.sv",                                  // wrong extension
             "a_1-0_7.SV$",                                 // letter case counts
             "_1-0_7.sv$",                                  // empty stem
             "1-0_7.sv$",                                   // one underscore
             "a_1-0A_7.sv$",                                // uppercase hex
             "a_12345678901-0_7.sv$",                       // 11 digits
             "a_1-000000000000000000000000000000000_7.sv$", // 33 hex digits
             "a_1-_7.sv$",                                  // no hex
             "a_-1f_7.sv$",                                 // no digits
             "a_1-0_+7.sv$",                                // a sign
             "a_1-0_18446744073709551616.sv$",              // beyond 64 bits
             "a_1-0_.sv$",                                  // no id
         })
        EXPECT_FALSE(as::parse_file_name(bad)) << bad;
}

TEST(AutosaveNames, LockNamesAndTags) {
    // Comparing with a filled optional checks both that the name parsed and that the tag comes
    // back without its extension.
    EXPECT_EQ(as::parse_lock_name("42-ff.lock"), std::optional<std::string_view>("42-ff"));
    for (const char* bad : {".lock", "42-ff.LOCK", "42-FF.lock", "42.lock", "x42-ff.lock", "42-ff"})
        EXPECT_FALSE(as::parse_lock_name(bad)) << bad;
    // The first number is written in decimal and the second in lowercase hexadecimal. Zero gives
    // "0" and not an empty part, which the parser would refuse.
    EXPECT_EQ(as::session_tag(4242, 0x18cafe), "4242-18cafe");
    EXPECT_EQ(as::session_tag(1, 0), "1-0");
    // The part after the hyphen is not known here, so the test checks the form and the process id
    // in front. Liveness checks depend on that id being in the tag.
    const std::string own = as::session_tag();
    EXPECT_TRUE(as::well_formed_tag(own)) << own;
    EXPECT_TRUE(own.starts_with(std::to_string(::getpid()) + "-"));
    EXPECT_EQ(as::native::lock_path("/f", "1-a"), "/f/1-a.lock");
}

// --- Scheduler decisions -------------------------------------------------------

void change(DocState& doc) {
    // The new drawing has the same content under a new pointer. The tests count on this alone
    // being a change, so the scheduler must tell drawings apart by pointer and not by content.
    doc.drawing = std::make_shared<const Drawing>(*doc.drawing);
}

// What one plan gave, as "save <doc>" and "remove" words, in order.
std::vector<std::string> words(const std::vector<as::Job>& jobs,
                               const std::vector<DocState>& docs) {
    std::vector<std::string> out;
    for (const as::Job& job : jobs) {
        if (const auto* save = std::get_if<as::SaveFile>(&job)) {
            // A save for a document that is not in the list stays "save ?", which matches no
            // expectation and so shows up as a failure.
            std::string who = "?";
            for (const DocState& d : docs)
                if (d.id == save->id) who = d.name;
            out.push_back("save " + who);
        } else {
            out.push_back("remove");
        }
    }
    return out;
}

// One step of a scenario: what happens to the documents before the plan at
// `now`, and what the plan must give.
enum class PlanAct { none, change_a, change_b, save_a, close_a };
// The times are supplied by the test and use the same unit as the interval, so no real time has to
// pass.
struct PlanStep {
    double now;
    PlanAct act;
    std::vector<std::string> expect;
};
// The settings hold for all steps of a scenario. The planned jobs are not performed here: planning
// a save is by itself enough for later plans to treat the copy as existing, which is why "remove"
// can follow.
struct PlanScenario {
    const char* name;
    double interval;
    const char* folder;
    bool force;
    std::vector<PlanStep> steps;
};

TEST(AutosaveScheduler, DecisionTable) {
    // The interval runs from the first change after a write. With a write at 600 and changes at
    // 700, 1200 and 1299, the next copy is due at 700 + 600 = 1300; counting from the last change
    // would put it at 1899. In the case with two drawings, B has waited 601 and A exactly 600 at
    // time 601, so both are due, and A comes first because it is first in the list.
    const std::vector<PlanScenario> scenarios = {
        {"unmodified drawings are never written",
         600,
         "/f",
         false,
         {{0, PlanAct::none, {}}, {700, PlanAct::none, {}}}},
        {"due a full interval after the first change",
         600,
         "/f",
         false,
         {{0, PlanAct::change_a, {}},
          {599, PlanAct::none, {}},
          {600, PlanAct::none, {"save A"}},
          {1300, PlanAct::none, {}}}},
        {"counted from the first change after the write, not the last",
         600,
         "/f",
         false,
         {{0, PlanAct::change_a, {}},
          {600, PlanAct::none, {"save A"}},
          {700, PlanAct::change_a, {}},
          {1200, PlanAct::change_a, {}},
          {1299, PlanAct::change_a, {}},
          {1300, PlanAct::none, {"save A"}}}},
        {"a saved drawing loses its copy",
         600,
         "/f",
         false,
         {{0, PlanAct::change_a, {}},
          {600, PlanAct::none, {"save A"}},
          {601, PlanAct::save_a, {"remove"}},
          {2000, PlanAct::none, {}}}},
        {"a closed drawing loses its copy",
         600,
         "/f",
         false,
         {{0, PlanAct::change_a, {}},
          {600, PlanAct::none, {"save A"}},
          {601, PlanAct::close_a, {"remove"}}}},
        {"two drawings due together, in document order",
         600,
         "/f",
         false,
         {{0, PlanAct::change_b, {}},
          {1, PlanAct::change_a, {}},
          {601, PlanAct::none, {"save A", "save B"}}}},
        {"SAVETIME 0 writes nothing, even forced",
         0,
         "/f",
         true,
         {{0, PlanAct::change_a, {}}, {9000, PlanAct::none, {}}, {9001, PlanAct::save_a, {}}}},
        {"a blank folder writes nothing",
         600,
         "  ",
         true,
         {{0, PlanAct::change_a, {}}, {9000, PlanAct::none, {}}}},
        {"force skips only the wait",
         600,
         "/f",
         true,
         {{0, PlanAct::none, {}}, {1, PlanAct::change_a, {"save A"}}, {2, PlanAct::none, {}}}},
    };
    for (const PlanScenario& sc : scenarios) {
        // The saver remembers copies and waiting times between plans, so a shared one would carry
        // them into the next scenario.
        as::Autosaver saver("1-a");
        std::vector<DocState> docs;
        docs.push_back(DocState::make(Drawing::bare(), "A", std::nullopt));
        docs.push_back(DocState::make(Drawing::bare(), "B", std::nullopt));
        for (const PlanStep& step : sc.steps) {
            switch (step.act) {
            case PlanAct::none:
                break;
            case PlanAct::change_a:
                change(docs[0]);
                break;
            case PlanAct::change_b:
                change(docs[1]);
                break;
            case PlanAct::save_a:
                // Saved means that both pointers name the same drawing, so the next change() makes
                // the document modified again.
                docs[0].saved = docs[0].drawing;
                break;
            case PlanAct::close_a:
                // B moves to index 0 here, so a later change_a or save_a would act on B. The table
                // therefore has close_a as the last step of its scenario.
                docs.erase(docs.begin());
                break;
            }
            // The plan runs on every step, even where nothing is expected, because it is what
            // notices a change and starts the wait. Changes between two plans would be seen at the
            // later one's time.
            const auto jobs = saver.plan_with(docs, sc.interval, sc.folder, step.now, sc.force);
            EXPECT_EQ(words(jobs, docs), step.expect) << sc.name << " at " << step.now;
        }
    }
}

TEST(AutosaveScheduler, APlannedCopyKeepsItsPathAndNameAndHoldsTheDrawing) {
    as::Autosaver saver("9-f");
    std::vector<DocState> docs{DocState::make(Drawing::bare(), "Plan: 1", std::nullopt)};
    change(docs[0]);
    // Forced, so the copy is planned at time 0 without waiting out the 60.
    auto jobs = saver.plan_with(docs, 60, "/f/", 0, true);
    ASSERT_EQ(jobs.size(), 1u);
    // Copied out of the list, because jobs is assigned anew further down and the first path is
    // still needed for the comparison there.
    const as::SaveFile save = std::get<as::SaveFile>(jobs[0]);
    // The folder's trailing slash is not doubled, and the colon in the title becomes a hyphen:
    // "Plan: 1" gives "Plan- 1".
    EXPECT_EQ(save.path, "/f/Plan- 1_9-f_" + std::to_string(docs[0].id) + ".sv$");
    // The job shares the document's drawing instead of copying it. An edit that gives the document
    // a new drawing leaves the one held by the job as it was.
    EXPECT_EQ(save.drawing, docs[0].drawing);
    // A rename of the tab later keeps writing the same file.
    docs[0].name = "Other";
    // Without another change the forced plan would give no job, since force does not write
    // unmodified drawings.
    change(docs[0]);
    jobs = saver.plan_with(docs, 60, "/f/", 1, true);
    ASSERT_EQ(jobs.size(), 1u);
    // The path is settled when the copy is first planned. Building it again from the new title
    // would start a second file and leave the first behind.
    EXPECT_EQ(std::get<as::SaveFile>(jobs[0]).path, save.path);
}

// A write operation that waits until the test lets it go, and can fail.
struct GatedAutosaveWrite {
    // Guards open and calls, which the writer and the test both use. The test sets fail and reads
    // calls without it, which works because it does so when no writer is running, before the first
    // perform or after reap(true).
    std::mutex mutex;
    std::condition_variable cv;
    bool open = true;
    bool fail = false;
    int calls = 0;

    // The returned function keeps a pointer to this gate, so the gate has to outlive the writers
    // that use it. The tests declare it before the saver for that reason.
    as::native::WriteHook hook() {
        return
            [this](const Drawing& d, std::string_view) -> zendral_engine::cmd::file::BytesResult {
                std::unique_lock lock(mutex);
                // Counted before the wait, so a write held at the gate is already included.
                ++calls;
                // Waiting gives up the mutex, so set() can get in. Afterwards the lock is held
                // until the write returns, so writes through one gate run one after another.
                cv.wait(lock, [this] { return open; });
                if (fail) return zendral_base::fail(std::string("disk full"));
                return file_test::dxf_write(d, "x.dxf", {});
            };
    }
    void set(bool is_open) {
        {
            // The lock ends with this block, so a writer woken by the notify does not run straight
            // into a mutex still held here.
            const std::lock_guard lock(mutex);
            open = is_open;
        }
        cv.notify_all();
    }
};

TEST(AutosaveScheduler, ABusyDrawingIsSkippedUntilItsWriterIsCollected) {
    TempDir dir;
    GatedAutosaveWrite gate;
    // Closed before the first write starts, so the writer is sure to be held inside the hook
    // during the checks that follow.
    gate.set(false);
    const auto hook = gate.hook();
    as::Autosaver saver("1-a");
    std::vector<DocState> docs{DocState::make(Drawing::bare(), "A", std::nullopt)};
    change(docs[0]);
    // This returns although the hook is blocked, since the writing happens on another thread.
    saver.perform(saver.plan_with(docs, 10, dir.path.string(), 0, true), &hook);
    EXPECT_TRUE(saver.plan_with(docs, 10, dir.path.string(), 10, false).empty());
    // The copy is still being written, so its document counts as busy until reap() collects the
    // writer.
    ASSERT_EQ(saver.busy().size(), 1u);
    // Changed and closed while busy: neither written again nor deleted.
    change(docs[0]);
    EXPECT_TRUE(saver.plan_with(docs, 10, dir.path.string(), 100, true).empty());
    // An empty list means the drawing was closed. Its copy must not be deleted yet, because the
    // running writer could put the file back after the deletion.
    EXPECT_TRUE(saver.plan_with({}, 10, dir.path.string(), 101, true).empty());
    // The gate must open before the next line: reap(true) waits for the writer, and a closed gate
    // would keep it waiting forever.
    gate.set(true);
    saver.reap(true);
    EXPECT_TRUE(saver.busy().empty());
    // The entry is still tracked although the last plan had no such document. Dropping it early
    // would lose the path, and with it the means to delete the file.
    const std::string file = *saver.tracked().at(docs[0].id).file;
    EXPECT_TRUE(fs::exists(file));
    // Now the closed drawing's copy goes.
    const auto jobs = saver.plan_with({}, 10, dir.path.string(), 102, false);
    // The plan at 102 is not forced and still gives the deletion, since removing a copy does not
    // wait for an interval.
    ASSERT_EQ(jobs.size(), 1u);
    // Deletions happen inside perform(), so the check that follows needs no reap().
    saver.perform(jobs, &hook);
    EXPECT_FALSE(fs::exists(file));
}

TEST(AutosaveScheduler, AFailedWriteIsReportedOnceAndRetriedAfterAnInterval) {
    TempDir dir;
    GatedAutosaveWrite gate;
    gate.fail = true;
    const auto hook = gate.hook();
    as::Autosaver saver("1-a");
    std::vector<DocState> docs{DocState::make(Drawing::bare(), "A", std::nullopt)};
    change(docs[0]);
    // Kept to show at the end that autosaving leaves the document's own saved state alone.
    const auto saved_before = docs[0].saved;
    const std::string folder = dir.path.string();

    // This plan gives no job; it notices the change and starts the wait, which makes the copy due
    // at 0 + 10 = 10.
    saver.perform(saver.plan_with(docs, 10, folder, 0, false), &hook);
    saver.reap(true);
    EXPECT_EQ(gate.calls, 0); // not due yet
    EXPECT_EQ(saver.failure(), std::nullopt);
    saver.perform(saver.plan_with(docs, 10, folder, 10, false), &hook);
    saver.reap(true);
    EXPECT_EQ(gate.calls, 1);
    // The failure is a lasting state, while take_reports() hands out messages once and empties the
    // list. The two are checked separately from here on.
    EXPECT_EQ(saver.failure(), "disk full");
    auto reports = saver.take_reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("disk full"), std::string::npos) << reports[0];
    // The drawing counts as changed again and waits a full interval.
    EXPECT_TRUE(saver.plan_with(docs, 10, folder, 11, false).empty());
    // The new wait starts at the first plan after the failure, at 11, and not at the failed write
    // at 10. So 20.5 is still too early and 21 is due.
    EXPECT_TRUE(saver.plan_with(docs, 10, folder, 20.5, false).empty());
    saver.perform(saver.plan_with(docs, 10, folder, 21, false), &hook);
    saver.reap(true);
    EXPECT_EQ(gate.calls, 2);
    EXPECT_TRUE(saver.take_reports().empty()); // the same failure is not repeated
    EXPECT_EQ(saver.failure(), "disk full");   // but it stands
    // No temporary file is left and the document is not marked saved.
    EXPECT_TRUE(fs::is_empty(dir.path));
    // The pointer is the same as before the writes, so the user is still asked to save as usual.
    EXPECT_EQ(docs[0].saved, saved_before);
    EXPECT_TRUE(docs[0].is_dirty());

    gate.fail = false;
    // The second failure restarts the wait in the same way: noticed at 22, due at 32.
    EXPECT_TRUE(saver.plan_with(docs, 10, folder, 22, false).empty());
    saver.perform(saver.plan_with(docs, 10, folder, 32, false), &hook);
    saver.reap(true);
    EXPECT_EQ(gate.calls, 3);
    EXPECT_EQ(saver.failure(), std::nullopt); // written again
    EXPECT_TRUE(fs::exists(*saver.tracked().at(docs[0].id).file));
    EXPECT_TRUE(saver.plan_with(docs, 10, folder, 100, false).empty()); // written, clean
    // A later failure is news again.
    gate.fail = true;
    change(docs[0]);
    // Forced, so the change made just before is written at once instead of at 210.
    saver.perform(saver.plan_with(docs, 10, folder, 200, true), &hook);
    saver.reap(true);
    // The text is the same as before, but the successful write in between ended the earlier
    // failure, so this one is reported.
    EXPECT_EQ(saver.take_reports().size(), 1u);
    EXPECT_EQ(saver.failure(), "disk full");
    // A drawing saved meanwhile needs no copy, but the folder still fails.
    docs[0].saved = docs[0].drawing;
    // The saved drawing leaves no copy to write. Nothing has shown that writing works again, so
    // the failure must stay; a successful write is what cleared it earlier.
    saver.perform(saver.plan_with(docs, 10, folder, 300, true), &hook);
    saver.reap(true);
    EXPECT_EQ(saver.failure(), "disk full");
}

TEST(AutosaveScheduler, WithoutFileHooksNothingCountsAsWritten) {
    as::Autosaver saver("1-a");
    std::vector<DocState> docs{DocState::make(Drawing::bare(), "A", std::nullopt)};
    change(docs[0]);
    // A null hook means that no file format can be written. The job then counts as a failed write,
    // and no writer is started.
    saver.perform(saver.plan_with(docs, 10, "/nowhere", 0, true), nullptr);
    EXPECT_TRUE(saver.busy().empty());
    EXPECT_EQ(saver.take_reports(),
              std::vector<std::string>{"autosave: file formats are not available in this build"});
    // The stored failure is the bare reason; the "autosave: " in front belongs to the report.
    EXPECT_EQ(saver.failure(), "file formats are not available in this build");
    // Tried again after the interval, reported no more.
    EXPECT_TRUE(saver.plan_with(docs, 10, "/nowhere", 1, false).empty());
    // The plan at 1 started a new wait, so the retry is due at 1 + 10 = 11.
    EXPECT_EQ(saver.plan_with(docs, 10, "/nowhere", 11, false).size(), 1u);
}

// --- Whole passes with the file hooks -------------------------------------------

struct SavedAutosaveSettings {
    // The settings are shared by the whole process. They are read when the guard is created and
    // put back by its destructor, also when an ASSERT leaves the test early, so a test must create
    // the guard before it changes them.
    std::uint32_t savetime = as::SAVETIME.load();
    std::string folder = as::savefilepath();
    ~SavedAutosaveSettings() {
        as::SAVETIME = savetime;
        as::set_savefilepath(folder);
    }
};

TEST(AutosaveScheduler, SaveNowWritesTheDrawingAndShutdownDeletesCopyAndLock) {
    file_test::Routed io;
    SavedAutosaveSettings keep;
    TempDir dir;
    // Neither folder level exists yet, so writing the copy has to create both.
    const std::string folder = (dir.path / "saves" / "deep").string();
    as::set_savefilepath(folder);
    // It must not be 0, which turns autosave off even for a forced save.
    as::SAVETIME = 10;

    zendral_engine::Session session = zendral_engine::Session::empty();
    session.new_drawing(false);
    session.new_drawing(false);
    // Taken after both drawings are added, since adding another could move the elements and leave
    // the reference dangling.
    DocState& doc = session.docs[0];
    (void)zendral_model::make_mut(doc.drawing)
        .add(zendral_model::Space::model(), {},
             zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {10, 5, 0}}});

    // A real tag is needed here, because the liveness checks below look at the process id inside
    // it.
    as::Autosaver saver(as::session_tag());
    EXPECT_TRUE(saver.tick(session).has_value()); // pending, not due
    // Two drawings are open, but just the first was modified, so one copy is started.
    EXPECT_EQ(saver.save_now(session), 1u);
    // Waits for the writer; before this the file may not exist yet.
    saver.reap(true);
    const std::string file = *saver.tracked().at(doc.id).file;
    EXPECT_EQ(fs::path(file).parent_path(), fs::path(folder));
    // Folders made for the copies are the user's alone.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    // The copy holds DXF in spite of its own extension, so it is read back under a .dxf name. One
    // entity in the model shows that the added line was written.
    auto back = file_test::dxf_read(file_test::slurp(file), "x.dxf");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->model.size(), 1u);
    // The lock holds the process id and is private.
    const std::string lock = as::native::lock_path(folder, saver.tag());
    EXPECT_EQ(file_test::slurp(lock), std::to_string(::getpid()));
    EXPECT_EQ(fs::status(lock).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A fresh lock with this process id is not enough. The tag must also be claimed in this
    // process, which the saver has done by now.
    EXPECT_TRUE(as::native::session_alive(folder, saver.tag()));
    // This session's copy is not offered while it runs.
    EXPECT_TRUE(as::native::recoverable(folder, "").empty());

    // A regular end removes the copies even of modified drawings, so a copy left in the folder
    // points to a session that did not end this way.
    saver.shutdown();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_TRUE(saver.tracked().empty());
    EXPECT_TRUE(session.docs[0].is_dirty()); // never marked saved
}

TEST(AutosaveScheduler, ShutdownWaitsForARunningWriterAndDeletesItsFile) {
    file_test::Routed io;
    SavedAutosaveSettings keep;
    TempDir dir;
    as::set_savefilepath(dir.path.string());
    as::SAVETIME = 10;
    // These locals are captured by reference in the write hook, so they have to live until the
    // writer is done. Waiting for it in shutdown() ensures that.
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false;
    io.route().write = [&](const Drawing& d, std::string_view) {
        {
            // Released before the sleep, so the test can see the flag while the writer is still at
            // work.
            const std::lock_guard lock(mutex);
            entered = true;
        }
        cv.notify_all();
        // Holds the writer inside the hook after it has signalled, so shutdown() meets a write in
        // progress. If it did not wait, the file could appear after the folder was cleared.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return file_test::dxf_write(d, "x.dxf", {});
    };
    zendral_engine::Session session = zendral_engine::Session::empty();
    session.new_drawing(false);
    change(session.docs[0]);
    as::Autosaver saver("77-e");
    // ASSERT, because without a started write the wait below would not end.
    ASSERT_EQ(saver.save_now(session), 1u);
    {
        std::unique_lock lock(mutex);
        // The condition also covers a writer that signalled before this point, whose notify would
        // otherwise be missed.
        cv.wait(lock, [&] { return entered; });
    }
    saver.shutdown();
    // An empty folder covers the copy, the lock and any temporary file in one check.
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(AutosaveScheduler, AnAdoptedFileIsOverwrittenAndDeletedOnSave) {
    TempDir dir;
    GatedAutosaveWrite gate;
    const auto hook = gate.hook();
    // The name carries a tag and id from another session, so it differs from what this saver would
    // build itself with tag 2-b.
    const std::string old = dir.file("Plan_1-a_3.sv$");
    file_test::spit(old, "old");
    as::Autosaver saver("2-b");
    zendral_engine::Session session = zendral_engine::Session::empty();
    session.new_drawing(false);
    DocState& doc = session.docs[0];
    change(doc);
    // From here the saver treats the given file as this document's copy, whatever its name says.
    saver.adopt(session, doc.id, old);
    EXPECT_TRUE(saver.plan_with(session.docs, 10, dir.path.string(), 0, false).empty());
    change(doc);
    saver.perform(saver.plan_with(session.docs, 10, dir.path.string(), 1, true), &hook);
    saver.reap(true);
    // New bytes under the old name show that the adopted path was used instead of a new 2-b file.
    EXPECT_NE(file_test::slurp(old), "old");
    doc.saved = doc.drawing;
    // Once the drawing is saved, an adopted copy is deleted like one the saver made itself.
    saver.perform(saver.plan_with(session.docs, 10, dir.path.string(), 2, false), &hook);
    EXPECT_FALSE(fs::exists(old));
}

// --- Files -------------------------------------------------------------------

std::int64_t now_s() {
    // Whole seconds since the Unix epoch, the same scale as the file times set below.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void set_mtime(const std::string& path, std::int64_t s) {
    // The first entry is the access time and the second the modification time. With
    // AT_SYMLINK_NOFOLLOW a link would have its own times set, not those of its target.
    const timespec times[2] = {{s, 0}, {s, 0}};
    // A failing ASSERT leaves this helper but not the calling test, which runs on with the failure
    // recorded.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void age(const std::string& path, int seconds) {
    // A negative age gives a time in the future: -3600 sets it one hour ahead.
    set_mtime(path, now_s() - seconds);
}

// The pid of a process that has ended.
pid_t dead_pid() {
    // The child is waited for before its id is returned. Until then it would remain as a zombie,
    // whose id still counts as existing.
    const pid_t child = ::fork();
    // _exit skips the exit handlers and does not flush output buffers inherited from the test
    // process, which would print their content twice.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A copy is written as a save writes: a FIFO, a device, a read-only file or
// a folder is refused and kept, a failing disk leaves the old file, a link is
// written through, and what a killed autosave left goes with the next one.
TEST(AutosaveFiles, WriteFileTreatsEveryTargetAsASaveDoesAndReportsTheHook) {
    TempDir dir;
    const Drawing d = Drawing::bare();
    // The hook is given a fixed .dxf name and not the target's own, since the name selects the
    // format and the target ends in .sv$.
    const as::native::WriteHook ok = [](const Drawing& dr, std::string_view name) {
        EXPECT_EQ(name, "autosave.dxf");
        return file_test::dxf_write(dr, name, {});
    };
    // The first function writes and returns an empty string on success or the error text. The
    // second says how a reason is worded in that error: unchanged, with no prefix added.
    file_test::expect_safe_writes(
        dir.path, "_1-a_1.sv$",
        [&](const std::string& path) {
            auto written = as::native::write_file(ok, d, path);
            return written ? std::string() : written.error();
        },
        [](const std::string&, std::string_view why) { return std::string(why); });

    const as::native::WriteHook broken = [](const Drawing&, std::string_view) {
        return zendral_engine::cmd::file::BytesResult(zendral_base::fail(std::string("no writer")));
    };
    // The hook's own error comes back word for word, which is the text the scheduler later shows
    // as its failure.
    EXPECT_EQ(as::native::write_file(broken, d, dir.file("B_1-a_1.sv$")).error(), "no writer");
    EXPECT_TRUE(as::native::write_file(ok, d, dir.file("new/C_1-a_1.sv$")));
    // Nothing but the files themselves is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path / "new"), fs::directory_iterator()), 1);
}

TEST(AutosaveFiles, LocksAreCreatedExclusivelyAndNeverThroughALink) {
    TempDir dir;
    const std::string folder = dir.path.string();
    const std::string victim = dir.file("victim.txt");
    file_test::spit(victim, "keep");
    // The lock's name now leads to another file. Writing through it would overwrite that file with
    // a process id.
    fs::create_symlink(victim, as::native::lock_path(folder, "5-a"));
    // The last argument tells creating (false) from refreshing (true). Both must refuse a link.
    EXPECT_FALSE(as::native::write_lock(folder, "5-a", false));
    EXPECT_FALSE(as::native::write_lock(folder, "5-a", true));
    EXPECT_EQ(file_test::slurp(victim), "keep");
    // A file someone else put where the first lock goes is not taken over.
    file_test::spit(as::native::lock_path(folder, "6-a"), "999");
    EXPECT_FALSE(as::native::write_lock(folder, "6-a", false));
    // Created once, then refreshed in place.
    ASSERT_TRUE(as::native::write_lock(folder, "7-a", false));
    // Made old first, so the small age checked below can only come from the refresh.
    age(as::native::lock_path(folder, "7-a"), 1000);
    ASSERT_TRUE(as::native::write_lock(folder, "7-a", true));
    EXPECT_LT(as::native::lock_age(folder, "7-a")->count(), 5);
    EXPECT_EQ(file_test::slurp(as::native::lock_path(folder, "7-a")), std::to_string(::getpid()));
}

TEST(AutosaveFiles, StaleLocksOfDeadSessionsArePruned) {
    TempDir dir;
    const std::string folder = dir.path.string();
    const std::string me = std::to_string(::getpid());
    const std::string dead = std::to_string(dead_pid());
    auto lock = [&](const std::string& tag, int age_s) {
        // The content is a plain "x" and not a process id, so everything decided below rests on
        // the tag in the file name, the age and the claims.
        file_test::spit(as::native::lock_path(folder, tag), "x");
        if (age_s != 0) age(as::native::lock_path(folder, tag), age_s);
    };
    // A claim marks the tag as a running session of this process and ends when the returned object
    // is destroyed, so both are kept in variables until the end of the test.
    const auto running1 = as::native::claim_tag(me + "-1");
    const auto running3 = as::native::claim_tag(me + "-3");
    lock(me + "-1", 10);     // alive and fresh: stays
    lock(me + "-2", 300);    // five minutes without a beat: gone
    lock(me + "-3", -3600);  // modified in the future: fresh
    lock(me + "-6", 10);     // fresh, of this process id, but no session here: an earlier run
    lock(dead + "-4", 10);   // fresh, but its process is gone
    lock(dead + "-5", 9999); // old, but still guards a copy
    // The dead session's lock must outlive this copy; it goes once the copy is gone.
    file_test::spit(dir.file("A_" + dead + "-5_1.sv$"), "x");
    fs::create_directory(dir.path / "sub.lock");
    // A time ahead of the clock counts as age 0 and not as a negative age.
    EXPECT_EQ(as::native::lock_age(folder, me + "-3")->count(), 0);
    EXPECT_FALSE(as::native::session_alive(folder, dead + "-4"));
    {
        // The claim lasts for this block. The lock file stays afterwards, so the next check shows
        // that the claim made the difference.
        const auto claim = as::native::claim_tag(me + "-7");
        lock(me + "-7", 10);
        EXPECT_TRUE(as::native::session_alive(folder, me + "-7"));
    }
    EXPECT_FALSE(as::native::session_alive(folder, me + "-7")); // its session ended
    EXPECT_FALSE(as::native::lock_age(folder, "1-nothere"));

    ASSERT_TRUE(as::native::prune_locks(folder));
    // A set makes the comparison independent of the order in which the folder is read.
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path)) left.insert(e.path().filename());
    // Gone are -2 and -6 of this process and -4 of the dead one. The folder named like a lock is
    // left alone.
    EXPECT_EQ(left, (std::set<std::string>{me + "-1.lock", me + "-3.lock", dead + "-5.lock",
                                           "A_" + dead + "-5_1.sv$", "sub.lock"}));
    EXPECT_FALSE(as::native::prune_locks(dir.file("missing")));
}

TEST(AutosaveFiles, RecoverableListsTheCopiesOfDeadSessions) {
    TempDir dir;
    const std::string folder = dir.path.string();
    const std::string me = std::to_string(::getpid());
    const std::string dead = std::to_string(dead_pid());
    // Four cases: the asking session, another running one, one whose process has ended although
    // its lock is fresh, and one with this process id but neither lock nor claim.
    const std::string own = me + "-1", live = me + "-2", gone = dead + "-3", old = me + "-4";
    const auto own_claim = as::native::claim_tag(own);
    const auto live_claim = as::native::claim_tag(live);
    ASSERT_TRUE(as::native::write_lock(folder, own, false));
    ASSERT_TRUE(as::native::write_lock(folder, live, false));
    ASSERT_TRUE(as::native::write_lock(folder, gone, false));
    // Read once, so that all file times count from the same second. The two copies aged 100 then
    // tie exactly, and their order rests on the path.
    const std::int64_t base = now_s();
    auto copy = [&](const std::string& name, std::string_view bytes, int age_s) {
        // Written first, because writing sets the modification time anew.
        file_test::spit(dir.file(name), bytes);
        set_mtime(dir.file(name), base - age_s);
    };
    copy("Own_" + own + "_1.sv$", "o", 5);
    copy("Live_" + live + "_1.sv$", "l", 5);
    copy("Gone_" + gone + "_1.sv$", "123", 50);
    copy("Old b_" + old + "_2.sv$", "12345", 100); // no lock at all
    copy("Old a_" + old + "_3.sv$", "1", 100);
    copy("notes.txt", "n", 5);
    // This folder and the link below have well-formed copy names, so they can only be left out for
    // not being regular files.
    fs::create_directory(dir.path / ("Dir_" + gone + "_9.sv$"));
    fs::create_symlink(dir.file("notes.txt"), dir.path / ("Link_" + gone + "_8.sv$"));

    const auto list = as::native::recoverable(folder, own);
    // Left are the two old copies and the one of the dead process. Own and Live belong to running
    // sessions, and notes.txt is not a copy's name.
    ASSERT_EQ(list.size(), 3u);
    // Both old copies have the same time, so "Old a" comes first by path, although it was written
    // second and has the higher id.
    EXPECT_EQ(list[0].drawing, "Old a"); // oldest first, then by path
    EXPECT_EQ(list[1].drawing, "Old b");
    EXPECT_EQ(list[1].bytes, 5u);
    EXPECT_EQ(list[2].path, folder + "/Gone_" + gone + "_1.sv$");
    EXPECT_EQ(list[2].bytes, 3u);
    EXPECT_EQ(list[2].modified, static_cast<std::uint64_t>(base - 50));
    const nlohmann::json j = as::to_json(list);
    EXPECT_EQ(j[2], (nlohmann::json{{"path", list[2].path},
                                    {"drawing", "Gone"},
                                    {"modified", list[2].modified},
                                    {"bytes", 3}}));
    // An empty own tag leaves out only the running sessions.
    EXPECT_EQ(as::native::recoverable(folder, "").size(), 3u);
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(as::native::recoverable(dir.file("missing"), "").empty());
}

TEST(AutosaveFiles, DiscardDeletesOnlyCopiesAndPrunesTheirLock) {
    TempDir dir;
    const std::string folder = dir.path.string();
    const std::string dead = std::to_string(dead_pid()) + "-a";
    file_test::spit(dir.file("notes.txt"), "n");
    // The name does not parse as a copy, so the file is left in place.
    as::native::discard(dir.file("notes.txt"));
    EXPECT_TRUE(fs::exists(dir.file("notes.txt")));

    const std::string copy = dir.file("P_" + dead + "_1.sv$");
    file_test::spit(copy, "c");
    // The tag names a process that has ended, so nothing but the copy keeps this lock from being
    // pruned.
    ASSERT_TRUE(as::native::write_lock(folder, dead, false));
    ASSERT_TRUE(as::native::prune_locks(folder));
    EXPECT_TRUE(fs::exists(as::native::lock_path(folder, dead))); // guards the copy
    as::native::discard(copy);
    EXPECT_FALSE(fs::exists(copy));
    // The lock went with its last copy, without a separate call to prune_locks().
    EXPECT_FALSE(fs::exists(as::native::lock_path(folder, dead)));
    as::native::discard(copy); // missing: silent
}

} // namespace
