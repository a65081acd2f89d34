// DRAWINGRECOVERY: listing, opening and discarding the copies of dead sessions.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_engine/autosave/autosave.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace {

namespace as = zendral_engine::autosave;
namespace fs = std::filesystem;
using nlohmann::json;
using zendral_engine::Session;

// A folder of autosave copies: one of a session whose process has ended, one
// of this running session, and the folder setting pointing there.
struct RecoveryFolder {
    // Members initialise from top to bottom, and the order matters: `saved_folder` is captured
    // before the constructor body changes the setting, and `live_claim` reads `live_tag`, which
    // must already be built.
    file_test::Routed io;
    file_test::TempDir dir;
    std::string saved_folder = as::savefilepath();
    std::string dead_tag;
    std::string live_tag = std::to_string(::getpid()) + "-abc";
    // Kept as a member so that the claim handle lasts through each command a test runs, not just
    // through the setup.
    std::shared_ptr<const void> live_claim = as::native::claim_tag(live_tag);
    std::string copy;
    std::string live_copy;

    RecoveryFolder() {
        // Copies carry the ".sv$" extension; the test reader takes them as DXF.
        io.route().read = [](std::string_view bytes, std::string_view) {
            return file_test::dxf_read(bytes, "copy.dxf");
        };
        // The child leaves through `_exit`, so it runs none of the exit handlers or buffered
        // output it inherited from the test process. The parent then reaps it with `waitpid`; an
        // unreaped child would still occupy its process id as a zombie.
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        int status = 0;
        ::waitpid(child, &status, 0);
        dead_tag = std::to_string(child) + "-1f";

        zendral_model::Drawing d = zendral_model::Drawing::bare();
        (void)d.add(zendral_model::Space::model(), {},
                    zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {3, 4, 0}}});
        copy = dir.file(as::file_name("Plan 7", dead_tag, 4));
        file_test::spit(copy, *file_test::dxf_write(d, "x.dxf", {}));
        live_copy = dir.file(as::file_name("Mine", live_tag, 5));
        file_test::spit(live_copy, *file_test::dxf_write(d, "x.dxf", {}));
        // Both sessions get a lock file, so the presence of a lock can't be what separates the
        // dead copy from the live one.
        EXPECT_TRUE(as::native::write_lock(dir.path.string(), dead_tag, false));
        EXPECT_TRUE(as::native::write_lock(dir.path.string(), live_tag, false));
        as::set_savefilepath(dir.path.string());
    }
    // The destructor body runs before the members are destroyed, so the setting has left this
    // folder by the time `dir` goes.
    ~RecoveryFolder() { as::set_savefilepath(saved_folder); }
};

// A refused command is recorded as a non-fatal failure and yields a null JSON value, so the test
// carries on to its own checks.
json run(Session& s, const json& args) {
    auto r = s.execute("drawingrecovery", args);
    EXPECT_TRUE(r) << args.dump() << ": " << (r ? "" : r.error().text());
    return r ? r->get() : json();
}

// The counterpart of `run`: success is the failure here, and it yields an empty string, which
// matches none of the expected messages.
std::string error_of(Session& s, const json& args) {
    auto r = s.execute("drawingrecovery", args);
    EXPECT_FALSE(r) << args.dump();
    return r ? std::string() : r.error().text();
}

TEST(DrawingRecovery, ListsOnlyTheCopiesOfDeadSessions) {
    RecoveryFolder f;
    Session s = Session::empty();
    // Three ways to ask for the list: no action, an action in another case, and an action that
    // isn't a string, which counts as none given.
    for (const json& args : {json::object(), json{{"action", "LIST"}}, json{{"action", 3}}}) {
        const json files = run(s, args)["files"];
        ASSERT_EQ(files.size(), 1u) << args.dump();
        EXPECT_EQ(files[0]["path"], f.copy);
        EXPECT_EQ(files[0]["drawing"], "Plan 7");
        EXPECT_EQ(files[0]["bytes"], fs::file_size(f.copy));
        EXPECT_TRUE(files[0]["modified"].is_number_unsigned());
    }
    as::set_savefilepath("");
    EXPECT_EQ(run(s, json::object()), (json{{"files", json::array()}}));
}

TEST(DrawingRecovery, OpenGivesAModifiedDrawingWithoutPathAndKeepsTheCopy) {
    RecoveryFolder f;
    Session s = Session::empty();
    s.new_drawing(false);
    // The new drawing already holds index 0, so the recovered one is appended at 1 and becomes
    // current.
    const json opened = run(s, {{"action", "Open"}, {"path", f.copy}});
    ASSERT_EQ(opened["index"], 1);
    const auto& doc = s.docs.at(1);
    EXPECT_EQ(opened["uid"], doc.id);
    EXPECT_EQ(s.current, 1u);
    EXPECT_EQ(doc.name, "Plan 7");
    EXPECT_FALSE(doc.path);
    EXPECT_TRUE(doc.is_dirty());
    EXPECT_EQ(doc.drawing->model.size(), 1u);
    EXPECT_TRUE(fs::exists(f.copy));
    EXPECT_EQ(run(s, json::object())["files"].size(), 1u);
}

TEST(DrawingRecovery, DiscardDeletesTheCopyAndAnswersTheNewList) {
    RecoveryFolder f;
    Session s = Session::empty();
    // Discard answers in the same form as a listing. The array is empty although the live copy is
    // still in the folder, since that one is not offered.
    EXPECT_EQ(run(s, {{"action", "discard"}, {"path", f.copy}}), (json{{"files", json::array()}}));
    EXPECT_FALSE(fs::exists(f.copy));
    // The lock that guarded only that copy went with it; the running one stays.
    EXPECT_FALSE(fs::exists(as::native::lock_path(f.dir.path.string(), f.dead_tag)));
    EXPECT_TRUE(fs::exists(f.live_copy));
}

TEST(DrawingRecovery, FailuresChangeNoFileAndAddNoDrawing) {
    RecoveryFolder f;
    // The name carries the dead session's tag, so this file passes as recoverable and the failure
    // comes from its content alone.
    const std::string broken = f.dir.file(as::file_name("Broken", f.dead_tag, 9));
    file_test::spit(broken, "0\nNOT A DXF\n");
    Session s = Session::empty();
    const std::string prefix = "invalid parameters for `drawingrecovery`: ";
    struct Case {
        json args;
        std::string message;
    };
    // A path of the wrong type is answered like a missing one. Paths must match exactly: one
    // trailing space makes the dead copy unknown, and that space is why the message has two before
    // "is". The action is echoed in lower case, `Burn` as `burn`.
    const Case cases[] = {
        {{{"action", "open"}}, "`path` is required"},
        {{{"action", "discard"}, {"path", 5}}, "`path` is required"},
        {{{"action", "discard"}, {"path", f.live_copy}},
         f.live_copy + " is not a recoverable autosave file"},
        {{{"action", "open"}, {"path", f.copy + " "}},
         f.copy + "  is not a recoverable autosave file"},
        {{{"action", "Burn"}}, "unknown action `burn` (list, open or discard)"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(s, c.args), prefix + c.message) << c.args.dump();
    const std::string unreadable = error_of(s, {{"action", "open"}, {"path", broken}});
    // Only the start is compared, because the rest is the reader's own wording.
    EXPECT_TRUE(unreadable.starts_with(prefix + broken + " can't be read: ")) << unreadable;
    EXPECT_TRUE(s.docs.empty());
    EXPECT_TRUE(fs::exists(f.copy));
    EXPECT_TRUE(fs::exists(f.live_copy));
    EXPECT_TRUE(fs::exists(broken));
}

} // namespace
