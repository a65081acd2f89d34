// Pointer logic and list upkeep of the canvas against a real session,
// without a window.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "zendral_model/entity/basic.hpp"
#include "zendral_engine/snap/snap.hpp"
#include "zendral_base/log.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/canvas/canvas_overlays.hpp"
#include "zendral_ui/gpu/gpu_canvas.hpp"
#include "zendral_ui/gpu/gpu_mesh.hpp"

namespace zendral_ui::canvas {
namespace {

using zendral_model::EntityKind;
using zendral_model::Line;
using zendral_engine::Input;
using zendral_engine::Session;

// Every input the point-taking test command received.
std::vector<Input>& received() {
    // A function-local static outlives the fixture, so inputs from one test would still be here in
    // the next. SetUp clears it, and a test that reads it counts on starting from an empty vector.
    static std::vector<Input> inputs;
    return inputs;
}

// The prompt of the test command when a test sets one.
std::optional<zendral_engine::Prompt>& prompt_override() {
    // Empty means the command's own prompt is used. The value is read again at each call of
    // prompt(), so setting or resetting it changes what an already running command asks for, and
    // the test need not start the command again.
    static std::optional<zendral_engine::Prompt> prompt;
    return prompt;
}

// Asks for points until Enter.
class PointsMachine final : public zendral_engine::Interactive {
  public:
    // The session's running command goes by the name of its CommandSpec row, such as "tpoints",
    // not by this string. That is why a copy of the row named "grip" can pass for grip editing
    // while using this same class.
    std::string name() const override { return "TPOINTS"; }
    zendral_engine::Prompt prompt(const Session&) override {
        if (prompt_override()) return *prompt_override();
        return zendral_engine::Prompt::make("Specify next point", {.point = true, .enter = true});
    }
    zendral_engine::EngineResult<zendral_engine::Step> input(Session&, Input in) override {
        // The input is recorded before its kind is looked at, so the closing Enter and keywords
        // are in the list too. Tests that want just the points filter it through
        // points_received().
        received().push_back(in);
        if (std::holds_alternative<Input::Enter>(in.v)) return zendral_engine::Step::Done;
        return zendral_engine::Step::Continue;
    }
};

zendral_engine::EngineResult<std::unique_ptr<zendral_engine::Interactive>>
start_points(const Session&) {
    // The new machine is turned into a pointer to the base class first, so that the result is
    // built from exactly the type it holds.
    return std::unique_ptr<zendral_engine::Interactive>(std::make_unique<PointsMachine>());
}

// The two plan points become a line lying at z = 0. The same helper builds the expected geometry
// in comparisons, so a match also means z stayed 0.
EntityKind line(Vec2 a, Vec2 b) {
    return EntityKind{Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}};
}

// A session with one drawing, showing (0, 0) to (20, 10) in 200 × 100 points.
struct CanvasFixture : ::testing::Test {
    // gtest makes a new fixture object for each test, so the session and the canvas state start
    // fresh. What carries over between tests is just the function-local statics, namely the
    // received inputs, the prompt override and the warning recorder.
    Session s = Session::empty();
    CanvasState state;
    const Rect rect{0, 0, 200, 100};

    void SetUp() override {
        // The upkeep of a shown list is checked from a first list built at
        // once; the first list's own regen thread is checked apart.
        state.first_aside = false;
        s.new_drawing(false);
        // This has to agree with rect. The session works out its own zooms, such as the zoom to
        // extents, from canvas_size, while the tests map screen points through rect.
        s.canvas_size = {200, 100};
        // A view 10 units high on 100 points gives 10 points per unit, and screen y runs
        // downwards. The screen point (150, 25) is therefore the world point (15, 7.5), and the
        // world origin is at screen (0, 100). The screen positions in the tests below rest on
        // this.
        set_view({{10, 5}, 10});
        zendral_engine::CommandSpec row;
        row.name = "tpoints";
        row.title = "Test Points";
        row.interactive = true;
        row.starter = &start_points;
        s.extra_commands.push_back(row);
        // Both statics are reset here rather than after a test, so a test that stopped early at a
        // failed ASSERT leaves nothing behind for the next one.
        received().clear();
        prompt_override().reset();
    }
    // ASSERT needs a function that returns void and leaves just that function when it fails. The
    // calling test is marked as failed but runs on.
    void set_view(zendral_engine::View v) { ASSERT_TRUE(doc().store_view(v)); }
    // The current document is looked up at each call, so after new_drawing() this means the new
    // drawing. A test that needs the earlier one has to keep its id beforehand.
    zendral_engine::DocState& doc() { return s.docs[s.current]; }
    ViewMap view() { return ViewMap::of_view(rect, doc().view()); }
    // One pair per view shown: the world area that is visible and the size of one screen point in
    // world units. For the starting view that is (0, 0) to (20, 10) and 0.1.
    std::vector<std::pair<Bounds2, double>> views() {
        const ViewMap m = view();
        return {{m.visible(), 1.0 / m.scale}};
    }
    // This returns a value, so it cannot use ASSERT. A failed add is reported through EXPECT and
    // gives an empty handle instead of reading a missing result. Adding an entity is enough to
    // change the drawing's revision, even without a touch.
    Handle add(Vec2 a, Vec2 b) {
        auto h = s.add_entity(line(a, b));
        EXPECT_TRUE(h);
        return h ? *h : Handle{};
    }
    // Runs frames of list upkeep until no background build is in flight.
    void settle() {
        // The deadline turns a build that hangs into a failed test rather than a test run that
        // never ends. The steady clock is used because a change of the system time must not
        // shorten or stretch it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        keep_list(state, s, views());
        while (state.rebuild_job && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            keep_list(state, s, views());
        }
        EXPECT_FALSE(state.rebuild_job) << "the background build never ended";
    }
};

using CanvasUpkeep = CanvasFixture;

TEST_F(CanvasUpkeep, KeepsTheListUntilSomethingThatMattersChanges) {
    add({0, 0}, {10, 0});
    keep_list(state, s, views());
    ASSERT_TRUE(state.main_list);
    EXPECT_EQ(state.list_generation, 1u);
    EXPECT_EQ(state.main_list->prims.size(), 1u);
    EXPECT_EQ(state.list_key.doc, doc().id);
    ASSERT_TRUE(state.built_rect); // the view grown by half its width
    EXPECT_DOUBLE_EQ(state.built_rect->min.x, -10.0);

    // The steps run in order on the same state, and each builds on what the step before left
    // behind. The generation is the running total after the step, so a new step in the middle
    // shifts the numbers of those after it.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::uint64_t generation;
    };
    const Step steps[] = {
        {"same view", [] {}, 1},
        {"small pan",
         [&] {
             // The view now shows x from 4 to 24, still within the built range of -10 to 30, so
             // the list can be kept.
             set_view({{14, 5}, 10});
         },
         1},
        {"pan beyond the built area",
         [&] {
             // The view shows x from 50 to 70, beyond 30 where the built area ends. The new list
             // covers x from 40 to 80, which is the area the next step is measured against.
             set_view({{60, 5}, 10});
         },
         2},
        {"zoom within one level",
         [&] {
             // At height 9 the view spans x from 51 to 69, inside the built 40 to 80. The scale
             // goes from 10 to about 11.1 points per unit, which stays within one level of detail,
             // so neither reason for a rebuild applies.
             set_view({{60, 5}, 9});
         },
         2},
        {"zoom across a level",
         [&] {
             set_view({{60, 5}, 40});
         },
         3},
        {"lineweight display", [&] { s.settings.lwdisplay = !s.settings.lwdisplay; }, 4},
        {"transparency display",
         [&] { s.settings.transparencyDisplay = !s.settings.transparencyDisplay; }, 5},
        {"an edit (a command ends with a touch)",
         [&] {
             // The add and the touch both change the drawing, yet the generation rises by one:
             // upkeep looks at the drawing once per frame, and no frame runs between the two.
             add({0, 5}, {10, 5});
             s.touch();
         },
         6},
        {"a touch", [&] { s.touch(); }, 7},
    };
    for (const Step& st : steps) {
        st.change();
        // settle() rather than a single keep_list, because the view steps are built on a regen
        // thread and their generation goes up just when the result is taken. The drawing and
        // display steps are done within its first frame.
        settle();
        EXPECT_EQ(state.list_generation, st.generation) << st.what;
    }
    EXPECT_EQ(state.main_list->prims.size(), 2u);
    EXPECT_EQ(state.list_key.revision, doc().revision);
    EXPECT_EQ(state.list_key.lwdisplay, s.settings.lwdisplay);
}

TEST_F(CanvasUpkeep, DecisionSeparatesViewChangesFromDrawingChanges) {
    add({0, 0}, {10, 0});
    // Without a list there is nothing to keep on screen while a thread works, so neither the empty
    // key nor the empty area matters and the answer is to build at once.
    EXPECT_EQ(decide(state, ListKey{}, Bounds2{}), Rebuild::Foreground); // no list yet
    keep_list(state, s, views());
    // The key of the list now shown is the baseline. Each check below changes one thing in a copy
    // of it, so the decision can be put down to that one thing.
    const ListKey k = state.list_key;
    const Bounds2 inside{{0, 0}, {20, 10}};
    const Bounds2 outside{{100, 0}, {120, 10}};
    EXPECT_EQ(decide(state, k, inside), Rebuild::Keep);
    // An empty area asks for nothing in particular, so it does not count as lying outside the
    // built one.
    EXPECT_EQ(decide(state, k, Bounds2{}), Rebuild::Keep);
    EXPECT_EQ(decide(state, k, outside), Rebuild::Background);
    ListKey level = k;
    // A different level of detail still shows the same drawing, just with coarser or finer curves.
    // The old list stays usable meanwhile, so this goes to the background like a pan.
    level.finest -= 1;
    EXPECT_EQ(decide(state, level, inside), Rebuild::Background);
    struct Case {
        const char* what;
        void (*change)(ListKey&);
    };
    // A change in one of these makes the shown list wrong rather than merely too small or too
    // coarse. It must not stay on screen while a thread works, hence Foreground even though the
    // view is inside the built area.
    const Case drawing_changes[] = {
        {"doc", [](ListKey& x) { ++x.doc; }},
        {"revision", [](ListKey& x) { ++x.revision; }},
        {"drawing", [](ListKey& x) { ++x.drawing; }},
        {"lwdisplay", [](ListKey& x) { x.lwdisplay = !x.lwdisplay; }},
        {"transparency", [](ListKey& x) { x.transparency = !x.transparency; }},
        {"space", [](ListKey& x) { ++x.space; }},
    };
    for (const Case& c : drawing_changes) {
        ListKey changed = k;
        c.change(changed);
        EXPECT_EQ(decide(state, changed, inside), Rebuild::Foreground) << c.what;
    }
}

TEST_F(CanvasUpkeep, AnEmptyViewBuildsTheWholeSpace) {
    add({1000, 0}, {1010, 0});
    // Bounds2{} is the empty area, not a point at the origin. With no area to grow, the list is
    // built without a limit and built_rect stays unset, which stands for the whole space.
    const std::vector<std::pair<Bounds2, double>> v{{Bounds2{}, 0.1}};
    keep_list(state, s, v);
    ASSERT_TRUE(state.main_list);
    EXPECT_FALSE(state.built_rect);
    EXPECT_EQ(state.main_list->prims.size(), 1u); // far outside any view, still built
}

TEST_F(CanvasUpkeep, AViewChangeKeepsTheOldListUntilTheBackgroundListArrives) {
    add({0, 0}, {10, 0});
    add({60, 0}, {70, 0});
    set_view({{5, 5}, 10});
    keep_list(state, s, views());
    ASSERT_TRUE(state.main_list && state.built_rect);
    // Copied by value, since the next installed list overwrites built_rect. With the view showing
    // x from -5 to 15 this area ends at x = 25.
    const Bounds2 first_area = *state.built_rect;

    set_view({{65, 5}, 10});
    keep_list(state, s, views());
    ASSERT_TRUE(state.rebuild_job) << "a view-only change goes to a regen thread";
    // Still the old list on screen until the result is taken.
    EXPECT_EQ(state.list_generation, 1u);
    // List, generation and area must change together when the result is taken. If the area moved
    // ahead of the list, the next frame would take the old list for one that covers the new view.
    EXPECT_EQ(*state.built_rect, first_area);
    settle();
    EXPECT_EQ(state.list_generation, 2u);
    // The new area runs from x = 45 to 85, yet the line at 0 to 10 is still in the list: plain
    // lines are not left out for lying outside the built area. The row of references further down
    // shows where the area does limit the list.
    EXPECT_EQ(state.main_list->prims.size(), 2u);
    EXPECT_EQ(state.list_key.doc, doc().id);
    ASSERT_TRUE(state.built_rect);
    EXPECT_LE(state.built_rect->min.x, 60.0); // built for the new view
    EXPECT_GE(state.built_rect->max.x, 70.0);
    // The first area ended at 25 and this one starts at 45, so it was built afresh around the new
    // view and is not the old area stretched.
    EXPECT_GT(state.built_rect->min.x, first_area.max.x);
}

TEST_F(CanvasUpkeep, AnEditWhileABackgroundBuildRunsIsBuiltAtOnce) {
    add({0, 0}, {10, 0});
    keep_list(state, s, views());
    set_view({{500, 5}, 10});
    keep_list(state, s, views());
    ASSERT_TRUE(state.rebuild_job);
    // The edit comes while the job still works on the drawing as it was before. The next frame
    // sees a changed revision, which outranks the pending view change.
    add({500, 0}, {510, 0});
    s.touch();
    keep_list(state, s, views());
    // The job was cancelled and its result, built from the old drawing, can
    // never be installed.
    EXPECT_FALSE(state.rebuild_job);
    // One for the first list and one for the list built at once. Had the cancelled job's result
    // been installed too, this would be 3.
    EXPECT_EQ(state.list_generation, 2u);
    EXPECT_EQ(state.main_list->prims.size(), 2u);
    EXPECT_EQ(state.list_key.revision, doc().revision);
}

// The canvas's warnings, recorded from the first use on.
struct CanvasWarnings : zendral_base::log::Logger {
    // The canvas can log from a regen thread as well as from the test's own, so the lines are
    // written and read under this lock.
    std::mutex mutex;
    std::vector<std::string> lines;
    // Only the target decides here and the level is checked in log(). Messages of other parts of
    // the program are turned away early and cannot disturb a test that counts lines.
    bool enabled(zendral_base::log::Level, std::string_view target) const override {
        return target == "zendral_ui::canvas";
    }
    void log(zendral_base::log::Level level, std::string_view target,
             std::string_view message) override {
        std::lock_guard lock(mutex);
        if (level == zendral_base::log::Level::Warn && target == "zendral_ui::canvas") {
            lines.emplace_back(message);
        }
    }
};

CanvasWarnings& canvas_warnings() {
    // The logger is handed over by reference and stays installed for the rest of the process, so
    // the recorder has to be static. The installation sits in a static too, which runs it once
    // however many tests ask for the recorder.
    static CanvasWarnings recorder;
    static const bool installed = [] {
        const bool ok = zendral_base::log::set_logger(recorder);
        zendral_base::log::set_max_level(zendral_base::log::LevelFilter::Warn);
        return ok;
    }();
    // Checked at each call, not just the first, so that any test relying on the recorder fails
    // with this reason rather than with a puzzling count of warnings.
    EXPECT_TRUE(installed) << "another logger took the process";
    std::lock_guard lock(recorder.mutex);
    // Emptied at each call, so a test sees its own warnings. Take the reference at the start of
    // the test, before the step that is meant to warn.
    recorder.lines.clear();
    return recorder;
}

TEST_F(CanvasUpkeep, AFailedBackgroundBuildIsLoggedAndBuiltOnTheInterfaceThread) {
    CanvasWarnings& warnings = canvas_warnings();
    add({0, 0}, {10, 0});
    keep_list(state, s, views());
    ASSERT_EQ(state.list_generation, 1u);
    // A job whose thread fails: it has no drawing to build.
    state.rebuild_job = rebuild::spawn(rebuild::RebuildRequest{}, state.list_key, std::nullopt, {});
    ASSERT_TRUE(state.rebuild_job);
    // Neither the drawing nor the view changed since the first list, so the rebuild seen below
    // comes from the failed job alone. A failure is taken up by the next frames and does not leave
    // the pending job in place.
    settle();
    EXPECT_EQ(state.list_generation, 2u);
    ASSERT_TRUE(state.main_list);
    EXPECT_EQ(state.main_list->prims.size(), 1u);
    // Taken after the last frame of the test. log() locks the same mutex, which is not recursive,
    // so a warning logged by this thread while it is held would hang the test.
    std::lock_guard lock(warnings.mutex);
    EXPECT_EQ(warnings.lines,
              std::vector<std::string>{
                  "canvas: a background rebuild failed; rebuilding on the UI thread"});
}

TEST_F(CanvasUpkeep, DecisionShowsALargeDrawingComingOnScreenFromAStandIn) {
    add({0, 0}, {10, 0});
    state.stand_in_min = 3;
    const Bounds2 inside{{0, 0}, {20, 10}};
    // No list yet, or another document's list: a stand-in from the threshold on.
    EXPECT_EQ(decide(state, ListKey{}, inside, 2), Rebuild::Foreground);
    EXPECT_EQ(decide(state, ListKey{}, inside, 3), Rebuild::StandIn);
    EXPECT_EQ(decide(state, ListKey{}, inside, 0), Rebuild::Foreground); // a layout
    // After a failed background build the full list is made on this thread. Answering StandIn
    // again would lead back to the same background build and could go round without end.
    state.build_here = true; // the last background build failed
    EXPECT_EQ(decide(state, ListKey{}, inside, 3), Rebuild::Foreground);
    state.build_here = false;
    keep_list(state, s, views());
    const ListKey k = state.list_key;
    ListKey other = k;
    ++other.doc;
    // The list on screen belongs to another document, so it counts as no list at all and the
    // threshold decides again, just as for an empty key.
    EXPECT_EQ(decide(state, other, inside, 3), Rebuild::StandIn);
    // Its own drawing again: kept, however large.
    EXPECT_EQ(decide(state, k, inside, 3), Rebuild::Keep);
    // A stand-in for the key is never kept: the full list is awaited, and
    // an edit is built at once.
    state.stand_in = true;
    EXPECT_EQ(decide(state, k, inside, 3), Rebuild::Background);
    ListKey edited = k;
    ++edited.revision;
    EXPECT_EQ(decide(state, edited, inside, 3), Rebuild::Foreground);
}

TEST_F(CanvasUpkeep, ALargeDrawingIsShownFromAStandInUntilItsFullListArrives) {
    add({0, 0}, {10, 0});
    add({0, 2}, {10, 2});
    add({0, 4}, {10, 4});
    state.stand_in_min = 3;
    keep_list(state, s, views());
    EXPECT_TRUE(state.stand_in);
    EXPECT_FALSE(state.list_current) << "a stand-in is never the settled picture";
    ASSERT_TRUE(state.main_list);
    EXPECT_EQ(state.main_list->prims.size(), 3u);
    EXPECT_EQ(state.list_generation, 1u);
    EXPECT_EQ(state.list_key.revision, doc().revision);
    // The next frame starts the full build on a regen thread.
    EXPECT_FALSE(state.rebuild_job);
    keep_list(state, s, views());
    EXPECT_TRUE(state.stand_in);
    EXPECT_FALSE(state.list_current);
    ASSERT_TRUE(state.rebuild_job) << "the full list is built on a regen thread";
    EXPECT_EQ(state.list_generation, 1u);
    settle();
    EXPECT_FALSE(state.stand_in);
    EXPECT_TRUE(state.list_current);
    EXPECT_EQ(state.list_generation, 2u);
    EXPECT_EQ(state.main_list->prims.size(), 3u);
    // From then on it is kept like any list.
    keep_list(state, s, views());
    EXPECT_EQ(state.list_generation, 2u);
    EXPECT_TRUE(state.list_current);

    // Below the threshold the list is built at once, as before.
    CanvasState small;
    small.first_aside = false;
    small.stand_in_min = 4;
    keep_list(small, s, views());
    EXPECT_FALSE(small.stand_in);
    EXPECT_FALSE(small.rebuild_job);
    EXPECT_TRUE(small.list_current);
}

TEST_F(CanvasUpkeep, ASmallDrawingComingOnScreenIsBuiltOnARegenThreadAndShownWhole) {
    add({0, 0}, {10, 0});
    add({0, 2}, {10, 2});
    add({0, 4}, {10, 4});
    state.first_aside = true;
    // With no time to wait, the frame cannot pick up the job it has just started, which lets the
    // test see the state in between. The next test sets a long wait to see the other outcome.
    state.first_wait = std::chrono::milliseconds(0); // the frame goes on at once
    keep_list(state, s, views());
    // The frame goes on without the list: nothing of it is shown yet, and
    // nothing was built on this thread.
    ASSERT_TRUE(state.rebuild_job) << "the first list is built on a regen thread";
    // first_job marks the pending build as the first list of a drawing. Nothing of that drawing is
    // on screen yet, unlike a rebuild after a pan, where the list before it stays.
    EXPECT_TRUE(state.first_job);
    EXPECT_FALSE(state.main_list);
    EXPECT_FALSE(state.stand_in);
    EXPECT_FALSE(state.list_current);
    // Frames before it comes wait for it rather than start it again.
    const rebuild::Job* job = &*state.rebuild_job;
    if (!state.rebuild_job->wait(std::chrono::milliseconds(0))) {
        keep_list(state, s, views());
        EXPECT_EQ(&*state.rebuild_job, job);
    }
    settle();
    ASSERT_TRUE(state.main_list);
    EXPECT_EQ(state.main_list->prims.size(), 3u) << "the whole drawing, not a stand-in";
    EXPECT_FALSE(state.stand_in);
    EXPECT_FALSE(state.first_job);
    EXPECT_TRUE(state.list_current);
    EXPECT_EQ(state.list_generation, 1u);
    EXPECT_EQ(state.list_key.doc, doc().id);
    EXPECT_EQ(state.list_key.revision, doc().revision);
    // From then on it is kept like any list, and an edit is drawn at once.
    keep_list(state, s, views());
    EXPECT_EQ(state.list_generation, 1u);
    // No touch follows: the add alone changes the revision. Though first_aside is still set, this
    // drawing already has a list, so the edit is built within the frame and leaves no job behind.
    add({0, 6}, {10, 6});
    keep_list(state, s, views());
    EXPECT_FALSE(state.rebuild_job);
    EXPECT_EQ(state.main_list->prims.size(), 4u);
}

TEST_F(CanvasUpkeep, ASmallDrawingsFirstListIsShownInTheFrameItIsBuiltForWhenItComesInTime) {
    add({0, 0}, {10, 0});
    add({0, 2}, {10, 2});
    state.first_aside = true;
    // The frame waits up to this long for the job it started. With two lines the result comes long
    // before the limit, so the list is taken in the same frame and no pending job or first_job
    // mark is left.
    state.first_wait = std::chrono::seconds(60); // surely in time
    keep_list(state, s, views());
    EXPECT_FALSE(state.rebuild_job);
    EXPECT_FALSE(state.first_job);
    ASSERT_TRUE(state.main_list);
    EXPECT_EQ(state.main_list->prims.size(), 2u);
    EXPECT_TRUE(state.list_current);
    EXPECT_EQ(state.list_generation, 1u);
    EXPECT_EQ(state.list_key.doc, doc().id);
    keep_list(state, s, views());
    EXPECT_EQ(state.list_generation, 1u) << "kept like any list";
}

TEST_F(CanvasUpkeep, AnotherDrawingComingOnScreenHidesTheListBeforeIt) {
    add({0, 0}, {10, 0});
    keep_list(state, s, views());
    ASSERT_TRUE(state.main_list);
    // The id is kept by value because doc() means the new drawing from the next line on.
    const std::uint64_t first = doc().id;
    s.new_drawing(false);
    // The view is stored with the document, so the new drawing needs it set again before the
    // screen positions and areas of the fixture hold.
    set_view({{10, 5}, 10});
    add({0, 0}, {10, 0});
    add({0, 2}, {10, 2});
    state.first_aside = true;
    state.first_wait = std::chrono::milliseconds(0); // the frame goes on at once
    keep_list(state, s, views());
    ASSERT_TRUE(state.rebuild_job);
    // Both drawings have a line from (0, 0) to (10, 0), so a leftover list would be easy to miss
    // by its looks. An empty frame is preferred to showing one drawing's lines under another's
    // name.
    EXPECT_FALSE(state.main_list) << "the other drawing's list is not shown over this one";
    settle();
    ASSERT_TRUE(state.main_list);
    EXPECT_NE(state.list_key.doc, first);
    EXPECT_EQ(state.list_key.doc, doc().id);
    EXPECT_EQ(state.main_list->prims.size(), 2u);
}

TEST_F(CanvasUpkeep, AnEditBeforeTheFirstListComesIsInIt) {
    add({0, 0}, {10, 0});
    state.first_aside = true;
    state.first_wait = std::chrono::milliseconds(0); // the frame goes on at once
    keep_list(state, s, views());
    ASSERT_TRUE(state.rebuild_job);
    add({0, 2}, {10, 2});
    s.touch();
    // The pending job was started from one line. Whichever moment it ends at, the list left after
    // settling must carry the newer revision and hold both lines.
    settle();
    ASSERT_TRUE(state.main_list);
    EXPECT_EQ(state.list_key.revision, doc().revision);
    EXPECT_EQ(state.main_list->prims.size(), 2u);
}

TEST_F(CanvasUpkeep, AFailedFirstListIsBuiltOnTheInterfaceThread) {
    CanvasWarnings& warnings = canvas_warnings();
    add({0, 0}, {10, 0});
    state.first_aside = true;
    state.first_wait = std::chrono::milliseconds(0); // the frame goes on at once
    keep_list(state, s, views());
    // The frame has to start a real first job before it is swapped for the failing one, because
    // that sets first_job. Without the mark the failure would be handled as that of an ordinary
    // rebuild.
    ASSERT_TRUE(state.first_job);
    // The first list's thread fails: it has no drawing to build.
    state.rebuild_job = rebuild::spawn(rebuild::RebuildRequest{}, state.list_key, std::nullopt, {});
    ASSERT_TRUE(state.rebuild_job);
    // The job must have ended before the next frame, since that frame is meant to see the failure.
    // Without this wait it could find the job still running and simply go on without a list.
    ASSERT_TRUE(state.rebuild_job->wait(std::chrono::seconds(60)));
    // The next frame builds it here, not on another regen thread.
    keep_list(state, s, views());
    ASSERT_TRUE(state.main_list);
    EXPECT_FALSE(state.rebuild_job);
    EXPECT_FALSE(state.first_job);
    EXPECT_FALSE(state.build_here);
    EXPECT_TRUE(state.list_current);
    EXPECT_EQ(state.main_list->prims.size(), 1u);
    std::lock_guard lock(warnings.mutex);
    EXPECT_EQ(warnings.lines.size(), 1u);
}

TEST_F(CanvasUpkeep, AnEditWhileTheFullListIsBuiltIsNotLost) {
    add({0, 0}, {10, 0});
    add({0, 2}, {10, 2});
    state.stand_in_min = 2;
    keep_list(state, s, views());
    keep_list(state, s, views());
    ASSERT_TRUE(state.stand_in && state.rebuild_job);
    add({0, 6}, {10, 6});
    s.touch();
    keep_list(state, s, views());
    // The full build of the old drawing was cancelled, and the edited
    // drawing's full list is built at once.
    EXPECT_FALSE(state.rebuild_job);
    EXPECT_FALSE(state.stand_in);
    EXPECT_TRUE(state.list_current);
    EXPECT_EQ(state.list_generation, 2u);
    EXPECT_EQ(state.main_list->prims.size(), 3u);
    EXPECT_EQ(state.list_key.revision, doc().revision);
    // Further frames must change nothing: a late result of the cancelled build would show up here
    // as generation 3 or as two lines instead of three.
    settle();
    EXPECT_EQ(state.list_generation, 2u);
    EXPECT_EQ(state.main_list->prims.size(), 3u);
}

// --- Edits shown over the kept picture ---

// The fixture's canvas on the GPU pipelines (no GL context is needed to
// keep lists and build meshes), with every list counted as large.
struct EditPatchCase : CanvasFixture {
    // The same centre and scale as the fixture's view. keep_list takes it along so that a regen
    // thread can prepare the mesh together with the list.
    const rebuild::MeshRequest mesh{{10, 5}, 10.0, {0, 0, 0}, {255, 255, 255}, false};

    void SetUp() override {
        CanvasFixture::SetUp();
        on_gpu();
    }
    void on_gpu() {
        state.gpu = true;
        state.gpu_resources = std::make_shared<gpu::Resources>();
        // The size from which a list counts as large enough to be patched. At 1 a drawing of a
        // single line qualifies, which spares the tests a huge drawing.
        state.gpu_resources->keep_from = 1;
    }
    // One frame's upkeep, and the main mesh for a new list, as a frame
    // draws it.
    void frame() {
        keep_list(state, s, views(), mesh);
        // While a patch is shown, the main list is the one from before the edit and its mesh is
        // already built. The patch is drawn over it, so the main mesh is left alone until the full
        // list replaces both.
        if (state.main_list && !state.edit_patch) {
            build_main_mesh(state, *state.main_list, mesh.model_background, false, {10, 5});
        }
    }
    // Like settle(), but each round is a whole frame with its mesh, since a patch can be laid just
    // over a list that has been through the GPU side as well.
    void settle_patch() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        frame();
        while (state.rebuild_job && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frame();
        }
        ASSERT_FALSE(state.rebuild_job) << "the background build never ended";
    }
    // A new drawing of one line, its full list built and shown.
    void start_over() {
        // Replacing the state drops the patch, the pending job and any value a case set by hand,
        // such as build_ms or keep_from. It also puts first_aside back to its default, so that and
        // the GPU resources have to be set again.
        state = CanvasState{};
        state.first_aside = false;
        on_gpu();
        // A new drawing per case, because the edits change the drawing itself: a recoloured layer
        // or 300 added lines would otherwise be part of the next case's start.
        s.new_drawing(false);
        set_view({{10, 5}, 10});
        add({0, 5}, {20, 5});
        settle_patch();
    }
    // Edits no patch can show.
    static void recolour_first_layer(EditPatchCase& t) {
        (*t.s.doc_mut())->layers[0].color = zendral_model::Color::Index{1};
        t.s.touch();
    }
    static void add_lines_past_a_patch(EditPatchCase& t) {
        // 300 lines, 0.01 apart, from y = 0 to 2.99. With the line that start_over() adds, the
        // edited drawing has 301.
        for (int i = 0; i < 300; ++i) t.add({0, 0.01 * i}, {5, 0.01 * i});
    }
    // The line vertices waiting in a patch mesh slot.
    static std::size_t edit_patch_vertices(const std::shared_ptr<gpu::MeshSlot>& slot) {
        // The mesh can be taken or replaced from another thread, so it is read under the slot's
        // own lock. An empty slot counts as no vertices. One straight line gives two.
        const std::lock_guard lock(slot->mutex);
        return slot->mesh ? slot->mesh->lines.size() / gpu::kLineStride : 0;
    }
    // Edges count as covered. A patch must be present, since it is read without a check, so assert
    // state.edit_patch before calling this.
    bool covered(Vec2 p) const {
        for (const Bounds2& r : state.edit_patch->rects) {
            if (p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y) return true;
        }
        return false;
    }
};

TEST_F(EditPatchCase, AnEditIsShownOverThePictureUntilTheEditedDrawingsFullListComes) {
    const Handle erased = add({0, 5}, {20, 5});
    add({10, 0}, {10, 10}); // crosses the erased line
    const Handle moved = add({0, 1}, {20, 1});
    settle_patch();
    ASSERT_EQ(state.main_list->prims.size(), 3u);
    // Kept to show that the patch is no new list: the generation must stay the same until the full
    // build of the edited drawing is taken.
    const std::uint64_t generation = state.list_generation;

    ASSERT_TRUE(s.execute("erase", {{"handles", {erased.hex()}}}).ok());
    add({0, 8}, {20, 8});
    frame();
    ASSERT_TRUE(state.edit_patch);
    EXPECT_TRUE(state.rebuild_job);
    EXPECT_FALSE(state.list_current); // never settled
    EXPECT_EQ(state.list_generation, generation);
    EXPECT_EQ(state.main_list->prims.size(), 3u); // the old list stays under the patch
    // The erased line's place is cleared, the added line's is not, and what
    // crossed the erased line is drawn there again; the added line lies over.
    EXPECT_TRUE(covered({2, 5}) && covered({18, 5}));
    EXPECT_FALSE(covered({10, 8}));
    // Two vertices are one line: the upright one at x = 10, drawn again where clearing the erased
    // line cut through it. The overlay likewise holds just the added line at y = 8.
    EXPECT_EQ(edit_patch_vertices(state.edit_patch->draw->region), 2u);
    EXPECT_EQ(edit_patch_vertices(state.edit_patch->draw->overlay), 2u);

    // A second edit while the full list is built patches the same list: the
    // erased line's place stays cleared, the moved line's old place joins it.
    ASSERT_TRUE(s.execute("move", {{"handles", {moved.hex()}}, {"delta", {0.0, 2.0}}}).ok());
    frame();
    ASSERT_TRUE(state.edit_patch);
    EXPECT_TRUE(covered({2, 5}));
    EXPECT_TRUE(covered({2, 1}));
    // Two lines of two vertices each. The patch is worked out from the list on screen to the
    // drawing as it is now, so the first edit's line is still in it and not just the latest
    // change.
    EXPECT_EQ(edit_patch_vertices(state.edit_patch->draw->overlay), 4u); // added and moved

    settle_patch();
    EXPECT_FALSE(state.edit_patch);
    EXPECT_TRUE(state.list_current);
    EXPECT_EQ(state.list_key.revision, doc().revision);
    // Three lines, less the erased one, plus the added one, with the moved one counted once. The
    // count equals the starting one, so the handles are checked too.
    EXPECT_EQ(state.main_list->prims.size(), 3u);
    for (const auto& p : state.main_list->prims) EXPECT_NE(p.handle, erased.value);
}

TEST_F(EditPatchCase, EditsThatThePictureCannotShowAreDrawnAtOnce) {
    struct Case {
        const char* what;
        std::function<void(EditPatchCase&)> edit;
    };
    const Case cases[] = {
        {"a layer's colour",
         recolour_first_layer},
        {"a construction line added",
         [](EditPatchCase& t) {
             ASSERT_TRUE(t.s.add_entity(EntityKind{zendral_model::XLine{{{0, 0, 0}, {1, 0, 0}}}}));
         }},
        {"more lines than a patch takes",
         add_lines_past_a_patch},
        {"nothing but a new revision", [](EditPatchCase& t) { t.s.touch(); }},
        {"a list counted small",
         [](EditPatchCase& t) {
             // The list of one line is now below the size worth patching, since building it anew
             // costs little. The edit itself is one a patch could show, so the size alone makes
             // the difference.
             t.state.gpu_resources->keep_from = 100;
             t.add({0, 3}, {5, 3});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        c.edit(*this);
        frame();
        EXPECT_FALSE(state.edit_patch);
        // No patch and no job means the list was built within this frame. That is the choice as
        // long as the last build was quick; the next test covers a slow one.
        EXPECT_FALSE(state.rebuild_job);
        EXPECT_TRUE(state.list_current);
        EXPECT_EQ(state.list_key.revision, doc().revision);
    }
}

// The same edits of a list that took a good part of a frame to build: the
// regen thread builds the edited drawing's list while the list before it
// stays on screen, and the new one is installed when it comes.
TEST_F(EditPatchCase, EditsOfASlowListThatThePictureCannotShowAreBuiltBesideTheFrame) {
    struct Case {
        const char* what;
        std::function<void(EditPatchCase&)> edit;
        std::size_t prims; // in the edited drawing's list
    };
    const Case cases[] = {
        {"a layer's colour",
         recolour_first_layer,
         1},
        {"more lines than a patch takes",
         add_lines_past_a_patch,
         301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        const std::uint64_t generation = state.list_generation;
        const std::uint64_t shown = state.list_key.revision;
        // Set by hand in place of a measured time, after start_over(), which resets it, and before
        // the frame that reads it. It is the one difference from the same edits above, which are
        // built within the frame.
        state.build_ms = 60.0; // as a million objects' list takes
        c.edit(*this);
        frame();
        EXPECT_FALSE(state.edit_patch);
        EXPECT_TRUE(state.rebuild_job);
        EXPECT_FALSE(state.list_current);
        EXPECT_EQ(state.list_generation, generation) << "the list before stays on screen";
        // The key still names the revision that is on screen, not the one being built. That keeps
        // later frames aware that the picture is behind the drawing.
        EXPECT_EQ(state.list_key.revision, shown);
        settle_patch();
        EXPECT_TRUE(state.list_current);
        EXPECT_EQ(state.list_key.revision, doc().revision);
        EXPECT_EQ(state.main_list->prims.size(), c.prims);
    }
}

// A line erased across many others would have all of them drawn again in
// its cleared place in the frame of the edit: past the most a patch redraws
// (8192), the edited drawing's list is built beside the frame instead.
TEST_F(EditPatchCase, AnErasedLineWithTooMuchAroundItIsBuiltBesideTheFrame) {
    const Handle erased = add({0, 5}, {20, 5});
    constexpr int kAcross = 9000;
    for (int i = 0; i < kAcross; ++i) {
        // The half step keeps the short lines off the ends of the long one: they stand 20 / 9000,
        // about 0.0022 units, apart, from x of about 0.0011 to 19.9989. Each reaches from y = 4.9
        // to 5.1 and so crosses the erased line at y = 5.
        const double x = 20.0 * (i + 0.5) / kAcross;
        add({x, 4.9}, {x, 5.1});
    }
    settle_patch();
    ASSERT_EQ(state.main_list->prims.size(), kAcross + 1u);
    const std::uint64_t generation = state.list_generation;
    // Set after settle_patch(), since the list it stands for has been built by then. With a quick
    // last build, the edit would be built within the frame and no job would be seen.
    state.build_ms = 60.0; // as a million objects' list takes
    ASSERT_TRUE(s.execute("erase", {{"handles", {erased.hex()}}}).ok());
    frame();
    EXPECT_FALSE(state.edit_patch);
    EXPECT_TRUE(state.rebuild_job);
    EXPECT_FALSE(state.list_current);
    EXPECT_EQ(state.list_generation, generation) << "the list before stays on screen";
    settle_patch();
    EXPECT_TRUE(state.list_current);
    EXPECT_EQ(state.list_key.revision, doc().revision);
    EXPECT_EQ(state.main_list->prims.size(), static_cast<std::size_t>(kAcross));
    for (const auto& p : state.main_list->prims) EXPECT_NE(p.handle, erased.value);
    // The list came with its primitives' boxes, which the next edit looks
    // up: the interface thread has none to work out.
    EXPECT_EQ(state.main_boxes.generation, state.list_generation);
    // The boxes belong to one list, and the generation ties them to it. They are compared with
    // boxes worked out afresh, so a set left over from the list that still held the erased line
    // would be found.
    EXPECT_EQ(state.main_boxes.boxes, prim_boxes(*state.main_list));
}

TEST_F(CanvasUpkeep, AFailedFullBuildAfterAStandInIsBuiltOnTheInterfaceThread) {
    CanvasWarnings& warnings = canvas_warnings();
    add({0, 0}, {10, 0});
    add({0, 2}, {10, 2});
    state.stand_in_min = 2;
    keep_list(state, s, views());
    ASSERT_TRUE(state.stand_in);
    // The full build's thread fails: it has no drawing to build.
    state.rebuild_job = rebuild::spawn(rebuild::RebuildRequest{}, state.list_key, std::nullopt, {});
    ASSERT_TRUE(state.rebuild_job);
    settle();
    // Built here, not from another stand-in.
    EXPECT_FALSE(state.stand_in);
    EXPECT_FALSE(state.build_here);
    EXPECT_TRUE(state.list_current);
    EXPECT_EQ(state.list_generation, 2u);
    EXPECT_EQ(state.main_list->prims.size(), 2u);
    std::lock_guard lock(warnings.mutex);
    EXPECT_EQ(warnings.lines.size(), 1u);
}

TEST(CanvasWheel, CountsUnmodifiedWheelPoints) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<InputEvent> events;
        float want;
    };
    const Case cases[] = {
        {{}, 0.0f},
        {{Wheel{{0, 50}, {}}, Wheel{{0, 50}, {}}}, 100.0f},
        {{Wheel{{0, -150}, {}}, KeyEvent{}, Wheel{{30, 0}, {}}}, -150.0f},
        {{Wheel{{0, 50}, {.ctrl = true}}, Wheel{{0, 20}, {}}}, 20.0f},
        {{Wheel{{0, inf}, {}}}, 0.0f},
    };
    // The vertical parts are summed: two times 50 gives 100. A sideways turn of (30, 0) adds
    // nothing, a turn with ctrl held is left out so that 50 and 20 give 20, and an infinite value
    // counts as 0 rather than spoiling the view.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(wheel_zoom_points(c.events), c.want);
}

using CanvasZoom = CanvasFixture;

TEST_F(CanvasZoom, WheelZoomsAboutThePointWithTheClampedFactor) {
    struct Case {
        std::uint32_t zoomfactor;
        double z;
    };
    // The setting is held to the range 3 to 100: 0 and 2 both act as 3, and 150 as 100. Turning 50
    // points then brings the height of 10 to about 8.465 at 60, 9.917 at 3 and 7.575 at 100.
    const Case cases[] = {{60, 60}, {0, 3}, {2, 3}, {150, 100}};
    for (const Case& c : cases) {
        set_view({{10, 5}, 10});
        s.settings.zoomfactor = c.zoomfactor;
        const ViewMap m = view();
        PointerFrame p;
        // A point away from the view's centre. At the centre, a zoom that ignored the pointer
        // would pass the check of the fixed world point as well.
        p.pos = Vec2{150, 25};
        const Vec2 under = m.to_world(*p.pos);
        const std::vector<InputEvent> ev{Wheel{{0, 50}, {}}};
        zoom_and_pan(state, s, m, p, ev, true);
        EXPECT_NEAR(doc().view().height, 10.0 / std::exp(c.z / 60.0 * 50.0 / 300.0), 1e-12)
            << c.zoomfactor;
        const Vec2 after = view().to_world(*p.pos);
        EXPECT_NEAR(after.x, under.x, 1e-9);
        EXPECT_NEAR(after.y, under.y, 1e-9);
    }
}

TEST_F(CanvasZoom, WheelNeedsTheHoveredCanvasAndNoModifier) {
    PointerFrame p;
    p.pos = Vec2{150, 25};
    const std::vector<InputEvent> plain{Wheel{{0, 50}, {}}};
    const std::vector<InputEvent> ctrl{Wheel{{0, 50}, {.ctrl = true}}};
    // Three frames with one condition missing in turn: the canvas is not hovered, ctrl is held,
    // the pointer has no position. The view is compared once at the end, as none of them may move
    // it.
    zoom_and_pan(state, s, view(), p, plain, false);
    zoom_and_pan(state, s, view(), p, ctrl, true);
    p.pos.reset();
    zoom_and_pan(state, s, view(), p, plain, true);
    EXPECT_EQ(doc().view(), (zendral_engine::View{{10, 5}, 10}));
}

TEST_F(CanvasZoom, MiddleButtonPansWhileHeld) {
    PointerFrame press;
    press.pos = Vec2{100, 50};
    press.middle_down = true;
    press.middle_pressed = true;
    zoom_and_pan(state, s, view(), press, {}, true);
    EXPECT_TRUE(state.panning);

    PointerFrame move;
    move.pos = Vec2{120, 40};
    move.middle_down = true;
    zoom_and_pan(state, s, view(), move, {}, false); // leaving the canvas does not stop it
    // The pointer went 20 points right and 10 up, which is 2 and 1 units. The drawing follows the
    // pointer, so the centre moves the other way, from (10, 5) to (8, 4).
    EXPECT_EQ(doc().view(), (zendral_engine::View{{8, 4}, 10}));

    PointerFrame release;
    release.pos = Vec2{130, 40};
    // The button is already up in this frame, so the last 10 points of movement do not count and
    // the centre stays where the drag left it.
    zoom_and_pan(state, s, view(), release, {}, true);
    EXPECT_FALSE(state.panning);
    EXPECT_EQ(doc().view().center, (Vec2{8, 4}));
}

TEST_F(CanvasZoom, PanNeedsAPressOnTheCanvasAndAFocusedWindow) {
    PointerFrame press;
    press.pos = Vec2{100, 50};
    press.middle_down = true;
    press.middle_pressed = true;
    // The button went down outside the canvas, so holding it later must not start a pan either.
    // The press frame itself decides.
    zoom_and_pan(state, s, view(), press, {}, false);
    EXPECT_FALSE(state.panning);
    zoom_and_pan(state, s, view(), press, {}, true);
    ASSERT_TRUE(state.panning);
    PointerFrame unfocused = press;
    unfocused.middle_pressed = false;
    unfocused.focused = false;
    // 50 points further right would shift the centre by 5 units. That it stays shows the loss of
    // focus is looked at before the movement is applied.
    unfocused.pos = Vec2{150, 50};
    zoom_and_pan(state, s, view(), unfocused, {}, true);
    EXPECT_FALSE(state.panning);
    EXPECT_EQ(doc().view().center, (Vec2{10, 5}));
}

TEST_F(CanvasZoom, MiddleDoubleClickZoomsToExtents) {
    add({0, 0}, {100, 0});
    PointerFrame p;
    p.pos = Vec2{100, 50};
    p.middle_double = true;
    zoom_and_pan(state, s, view(), p, {}, true);
    EXPECT_NEAR(doc().view().center.x, 50.0, 1e-9);
    // At 2:1 a width of 100 units needs a height of at least 50, well above the 10 it started
    // with. The exact value depends on the margin, so it is left open here.
    EXPECT_GT(doc().view().height, 10.0); // the 100-unit line fits the 2:1 canvas
}

using CanvasGrips = CanvasFixture;

TEST_F(CanvasGrips, HitSquareIsGripSizePlusThree) {
    const Handle a = add({0, 0}, {10, 0}); // grips at screen (0,100), (50,100), (100,100)
    s.set_selection({a});
    s.settings.gripsize = 5;
    struct Case {
        Vec2 pointer;
        std::optional<std::size_t> grip;
    };
    // With a grip size of 5 the reach is 8 points along each axis. The point (8, 108) is 8 off
    // both ways, about 11.3 in a straight line, and still hits, so the area is a square with its
    // edge included. At 8.5 it misses.
    const Case cases[] = {
        {{8, 100}, 0},
        {{8, 108}, 0},
        {{-8, 92}, 0},
        {{8.5, 100}, std::nullopt},
        {{50, 93}, 1},
        {{100, 100}, 2},
        {{75, 100}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto g = grip_at(s, view(), c.pointer);
        if (c.grip) {
            ASSERT_TRUE(g) << c.pointer.x << "," << c.pointer.y;
            EXPECT_EQ(*g, (GripRef{a, *c.grip}));
        } else {
            EXPECT_FALSE(g) << c.pointer.x << "," << c.pointer.y;
        }
    }
    EXPECT_FALSE(grip_at(s, view(), std::nullopt));
    s.settings.grips = 0;
    EXPECT_FALSE(grip_at(s, view(), Vec2{0, 100}));
}

TEST_F(CanvasGrips, FirstSelectedWinsAndLockedLayersOfferNone) {
    const Handle a = add({0, 0}, {10, 0});
    const Handle b = add({0, 0}, {0, 10});
    const Handle dot = add({0, 0}, {0, 0}); // all three grips in one place
    // Both lines start at the origin, so their grips lie on each other. The order of the selection
    // breaks the tie, not the order in which the lines were drawn.
    s.set_selection({b, a});
    EXPECT_EQ(grip_at(s, view(), Vec2{0, 100}), (GripRef{b, 0}));
    // Within one entity the lowest grip number wins. Here the three grips of a line without length
    // share the place, and 0 is returned.
    s.set_selection({dot});
    EXPECT_EQ(grip_at(s, view(), Vec2{0, 100}), (GripRef{dot, 0}));

    auto d = s.doc_mut();
    ASSERT_TRUE(d);
    (*d)->ensure_layer("Locked");
    (*d)->layer_mut("Locked")->locked = true;
    // The entity names the layer in lower case while the layer is called "Locked", so this also
    // needs names to match whatever their case. With b passed over, the grip of a behind it is
    // found.
    ASSERT_TRUE((*d)->modify_entity(b, [](zendral_model::Entity& e) { e.common.layer = "locked"; }));
    s.set_selection({b, a});
    EXPECT_EQ(grip_at(s, view(), Vec2{0, 100}), (GripRef{a, 0}));
}

TEST_F(CanvasGrips, SelectionLimits) {
    std::vector<Handle> far;
    for (int i = 0; i < 200; ++i) far.push_back(add({500, 500}, {501, 500}));
    const Handle near = add({0, 0}, {10, 0});
    // 0 switches the limit on the selection's size off. A fixed bound of 200 entities looked at
    // still holds, and the near line is the 201st.
    s.settings.gripobjlimit = 0;
    std::vector<Handle> sel = far;
    sel.push_back(near);
    s.set_selection(sel); // 201st: beyond the 200 looked at
    EXPECT_FALSE(grip_at(s, view(), Vec2{0, 100}));

    s.settings.gripobjlimit = 3;
    s.set_selection({far[0], far[1], near});
    EXPECT_TRUE(grip_at(s, view(), Vec2{0, 100}));
    // Past the limit no entity offers grips at all. The selection is not cut down to its first
    // three.
    s.set_selection({far[0], far[1], far[2], near});
    EXPECT_FALSE(grip_at(s, view(), Vec2{0, 100}));

    // A handle that is nowhere ends the search.
    s.settings.gripobjlimit = 0;
    // The near line would be hit if the search went on past the unknown handle, as it comes
    // second. The search ends there instead, so the order of the selection matters here too.
    s.set_selection({Handle{0xFFFFF}, near});
    EXPECT_FALSE(grip_at(s, view(), Vec2{0, 100}));
}

TEST_F(CanvasGrips, ClickingGripsOrdersTheHotList) {
    const GripRef A{Handle{1}, 0}, B{Handle{1}, 2}, C{Handle{2}, 0}, D{Handle{3}, 1};
    std::vector<std::vector<GripRef>> started;
    state.start_grip_edit = [&](Session&, std::vector<GripRef> hot) {
        started.push_back(hot);
        return zendral_engine::EngineResult<void>{};
    };
    state.hot_grips = {A, B, C};
    // B is hot already, so the hot list is kept and B moves to the front as the grip the edit goes
    // by. The others keep their order. A grip that is not hot, like D below, replaces the list.
    click_grip(state, s, B, false);
    EXPECT_EQ(state.hot_grips, (std::vector<GripRef>{B, A, C}));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<GripRef>{B, A, C}));
    click_grip(state, s, D, false);
    EXPECT_EQ(state.hot_grips, (std::vector<GripRef>{D}));
    // With the last argument true a click toggles the grip: the first adds A and the second takes
    // it out again, which leaves D. Such clicks just gather grips, so no edit starts.
    click_grip(state, s, A, true);
    click_grip(state, s, A, true);
    EXPECT_EQ(state.hot_grips, (std::vector<GripRef>{D}));
    click_grip(state, s, A, true);
    EXPECT_EQ(state.hot_grips, (std::vector<GripRef>{D, A}));
    EXPECT_EQ(started.size(), 2u); // adding starts nothing
}

TEST_F(CanvasGrips, NoGripStaysHotWhenEditingCannotStart) {
    state.hot_grips = {GripRef{Handle{1}, 0}};
    // No start function is set yet. The click empties the hot list, including the grip that was
    // hot before, and says so in the history, so no grip is left marked as if it were being
    // edited.
    click_grip(state, s, GripRef{Handle{1}, 1}, false); // no grip command yet
    EXPECT_TRUE(state.hot_grips.empty());
    ASSERT_FALSE(s.history.empty());
    EXPECT_EQ(s.history.back(), "grip editing is not available yet");
    state.start_grip_edit = [](Session&, std::vector<GripRef>) {
        return zendral_engine::EngineResult<void>(
            zendral_base::fail(zendral_engine::EngineError::message("refused")));
    };
    click_grip(state, s, GripRef{Handle{1}, 1}, false);
    EXPECT_TRUE(state.hot_grips.empty());
    EXPECT_EQ(s.history.back(), "refused");
}

TEST_F(CanvasGrips, DraggingAGripEditsItAndTheReleaseIsItsPoint) {
    const Handle a = add({0, 0}, {10, 0}); // the end grip at screen (100, 100)
    s.set_selection({a});
    state.start_grip_edit = [](Session& session, std::vector<GripRef> grips) {
        return session.start_grip_edit(std::move(grips));
    };
    PointerFrame start;
    start.pos = Vec2{110, 90};
    start.primary_down = true;
    start.drag_started = true;
    // The press was 1 point off the grip at (100, 100), while the pointer is by now 10 off and out
    // of its reach of 8. The grip is therefore looked up where the button went down, not where the
    // pointer has got to.
    start.press_origin = Vec2{101, 99};
    pointer_actions(state, s, view(), view(), start, true);
    EXPECT_FALSE(state.window_drag);
    EXPECT_FALSE(s.window_corner);
    EXPECT_EQ(state.hot_grips, (std::vector<GripRef>{{a, 2}}));
    ASSERT_TRUE(s.running);
    EXPECT_EQ(s.running->name, "grip");

    PointerFrame stop;
    stop.pos = Vec2{150, 50};
    stop.drag_stopped = true;
    stop.drag_stopped_primary = true;
    pointer_actions(state, s, view(), view(), stop, true);
    EXPECT_FALSE(s.running);
    const auto* moved = doc().drawing->entity(a);
    ASSERT_NE(moved, nullptr);
    // The release at (150, 50) is the world point (15, 5). It serves as the edit's point, so the
    // end moves there and the command is over without another click.
    EXPECT_EQ((*moved)->kind, line({0, 0}, {15, 5}));
}

TEST_F(CanvasGrips, ADragOnAGripDuringACommandIsNoGripEdit) {
    const Handle a = add({0, 0}, {10, 0});
    s.set_selection({a});
    std::size_t starts = 0;
    state.start_grip_edit = [&](Session&, std::vector<GripRef>) {
        ++starts;
        return zendral_engine::EngineResult<void>{};
    };
    ASSERT_TRUE(s.start("tpoints"));
    PointerFrame start;
    start.pos = Vec2{110, 90};
    start.primary_down = true;
    start.drag_started = true;
    // Exactly on the end grip, so it is the running command that stops the grip edit and not the
    // distance.
    start.press_origin = Vec2{100, 100};
    pointer_actions(state, s, view(), view(), start, true);
    EXPECT_EQ(starts, 0u);
    EXPECT_TRUE(state.hot_grips.empty());
    EXPECT_EQ(s.running->name, "tpoints");
}

using CanvasClicks = CanvasFixture;

std::vector<Vec2> points_received() {
    std::vector<Vec2> out;
    for (const Input& in : received()) {
        if (const auto* p = std::get_if<Input::Point>(&in.v)) out.push_back(p->p);
    }
    return out;
}

TEST_F(CanvasClicks, EveryClickOfAFrameReachesTheCommandInOrder) {
    ASSERT_TRUE(s.start("tpoints"));
    PointerFrame p;
    p.widget_hovered = true;
    p.primary_click = true;
    p.pos = Vec2{30, 30};
    // Several releases can fall into one frame when frames are slow. The positions of the releases
    // are used, not the pointer's final one: screen (10, 10) becomes the world point (1, 9).
    p.primary_releases = {{10, 10}, {20, 20}, {30, 30}};
    pointer_actions(state, s, view(), view(), p, true);
    EXPECT_EQ(points_received(), (std::vector<Vec2>{{1, 9}, {2, 8}, {3, 7}}));
    ASSERT_TRUE(state.cursor);
    EXPECT_EQ(*state.cursor, (Vec2{3, 7}));
    EXPECT_EQ(s.cursor, (Vec2{3, 7}));
}

TEST_F(CanvasClicks, ControlClickDuringGripEditingCopiesFirst) {
    // A copy of the row under another name, with the same starter. The canvas takes the running
    // command for grip editing by that name, while the inputs still land in received().
    zendral_engine::CommandSpec grip = s.extra_commands.back();
    grip.name = "grip";
    s.extra_commands.push_back(grip);
    ASSERT_TRUE(s.start("grip"));
    PointerFrame p;
    p.pos = Vec2{50, 50};
    p.primary_click = true;
    p.mods.ctrl = true;
    pointer_actions(state, s, view(), view(), p, true);
    ASSERT_EQ(received().size(), 2u);
    EXPECT_EQ(received()[0], (Input{Input::Keyword{"Copy"}}));
    EXPECT_EQ(received()[1], (Input{Input::Point{{5, 5}}}));
}

TEST_F(CanvasClicks, ADragEndingAtAPointPromptGivesThePoint) {
    ASSERT_TRUE(s.start("tpoints"));
    PointerFrame p;
    // No release list is given, so the point comes from the pointer's position: (50, 50) on screen
    // is (5, 5).
    p.pos = Vec2{50, 50};
    p.drag_stopped = true;
    p.drag_stopped_primary = true;
    pointer_actions(state, s, view(), view(), p, true);
    EXPECT_EQ(points_received(), (std::vector<Vec2>{{5, 5}}));
}

TEST_F(CanvasClicks, NothingIsGivenOffTheCanvasOrWithTheMiddleButtonHeld) {
    ASSERT_TRUE(s.start("tpoints"));
    PointerFrame p;
    p.pos = Vec2{50, 50};
    p.primary_click = true;
    pointer_actions(state, s, view(), view(), p, false);
    // A frame off the canvas leaves no cursor, so nothing is drawn at a place the pointer has
    // left.
    EXPECT_FALSE(state.cursor);
    p.middle_down = true;
    pointer_actions(state, s, view(), view(), p, true);
    EXPECT_TRUE(points_received().empty());
}

TEST_F(CanvasClicks, IdleClicksPickAndHoverPreviews) {
    const Handle a = add({0, 5}, {20, 5});
    // Picks the line when the point is within the tolerance of y = 5.
    s.aids.pick = [a](const Session&, Vec2 p, double tol) -> std::optional<Handle> {
        return std::abs(p.y - 5.0) <= tol ? std::optional<Handle>(a) : std::nullopt;
    };
    PointerFrame hover;
    hover.pos = Vec2{100, 51}; // 0.1 units off the line; pick size 0.45
    pointer_actions(state, s, view(), view(), hover, true);
    EXPECT_EQ(state.hover, a);
    EXPECT_EQ(state.hover_pos, hover.pos);

    PointerFrame click = hover;
    click.primary_click = true;
    pointer_actions(state, s, view(), view(), click, true);
    EXPECT_EQ(s.selection(), (std::vector<Handle>{a}));

    // Off the canvas no preview is kept.
    pointer_actions(state, s, view(), view(), hover, false);
    EXPECT_FALSE(state.hover);
    EXPECT_FALSE(state.hover_pos);
}

TEST_F(CanvasClicks, ThePreviewFilterKeepsLockedLayersOutOfTheHoverButNotOutOfClicks) {
    const Handle a = add({0, 5}, {20, 5});
    {
        zendral_engine::DocState& doc = s.docs[s.current];
        // The drawing is shared and const, so it is copied, changed and put back under a new
        // pointer. Others that hold the earlier one keep seeing it unchanged.
        auto d = *doc.drawing;
        d.layers[0].locked = true; // the line's layer "0"
        doc.drawing = std::make_shared<const zendral_model::Drawing>(std::move(d));
    }
    s.aids.pick = [a](const Session&, Vec2 p, double tol) -> std::optional<Handle> {
        return std::abs(p.y - 5.0) <= tol ? std::optional<Handle>(a) : std::nullopt;
    };
    struct Case {
        std::uint8_t filter;
        bool previewed;
    };
    // Bit 1 of the filter keeps locked layers out of the preview: 1 and 3 have it, 0 and 2 do not.
    // The hover position is kept in all four cases, so the filter drops the preview and not the
    // look-up.
    for (const Case c : {Case{3, false}, Case{1, false}, Case{2, true}, Case{0, true}}) {
        s.settings.previewfilter = c.filter;
        // The pointer rests at the same place in each case, so what the case before left must be
        // cleared for the result to come from the present filter.
        state.hover.reset();
        state.hover_pos.reset();
        PointerFrame hover;
        hover.pos = Vec2{100, 51};
        pointer_actions(state, s, view(), view(), hover, true);
        EXPECT_EQ(state.hover.has_value(), c.previewed) << int(c.filter);
        EXPECT_EQ(state.hover_pos, hover.pos) << int(c.filter);
    }
    PointerFrame click;
    click.pos = Vec2{100, 51};
    click.primary_click = true;
    pointer_actions(state, s, view(), view(), click, true);
    EXPECT_EQ(s.selection(), (std::vector<Handle>{a}));
}

TEST_F(CanvasClicks, DraggingOpensAndClosesAWindow) {
    PointerFrame start;
    start.pos = Vec2{60, 40};
    start.primary_down = true;
    start.drag_started = true;
    start.press_origin = Vec2{40, 40};
    pointer_actions(state, s, view(), view(), start, true);
    EXPECT_TRUE(state.window_drag);
    ASSERT_TRUE(s.window_corner);
    // The corner is the place of the press, (40, 40) on screen, and not (60, 40), where the
    // pointer was when the drag was recognised.
    EXPECT_EQ(s.window_corner->first, (Vec2{4, 6}));

    PointerFrame stop;
    stop.pos = Vec2{120, 80};
    stop.drag_stopped = true;
    stop.drag_stopped_primary = true;
    pointer_actions(state, s, view(), view(), stop, true);
    EXPECT_FALSE(state.window_drag);
    EXPECT_FALSE(s.window_corner); // completed by the second corner
}

TEST_F(CanvasClicks, AnIdleDoubleClickDropsAPendingWindow) {
    s.window_corner = std::pair{Vec2{1, 1}, false};
    state.window_drag = true;
    PointerFrame p;
    p.pos = Vec2{60, 40};
    p.primary_double = true;
    pointer_actions(state, s, view(), view(), p, true);
    EXPECT_FALSE(s.window_corner);
    EXPECT_FALSE(state.window_drag);
}

TEST_F(CanvasClicks, TabCyclesUntilTheCursorMovesAway) {
    PointerFrame p;
    p.pos = Vec2{50, 50};
    state.tab_pressed = true;
    pointer_actions(state, s, view(), view(), p, true);
    ASSERT_TRUE(state.snap_cycle);
    EXPECT_EQ(state.snap_cycle->count, 1u);
    EXPECT_EQ(state.snap_cycle->anchor, (Vec2{5, 5}));
    EXPECT_FALSE(state.tab_pressed); // consumed
    state.tab_pressed = true;
    // The distance is measured from the anchor where the cycle began. At (80, 50) the cursor is 3
    // units from it, so the next frame drops the cycle.
    p.pos = Vec2{55, 50}; // 0.5 units: within the aperture of 1 unit
    pointer_actions(state, s, view(), view(), p, true);
    EXPECT_EQ(state.snap_cycle->count, 2u);
    p.pos = Vec2{80, 50};
    pointer_actions(state, s, view(), view(), p, true);
    EXPECT_FALSE(state.snap_cycle);
}

// --- Cursor snapping at point prompts ---

using CanvasSnap = CanvasFixture;

// A frame with the pointer at a screen point, clicking or not.
PointerFrame at_screen(Vec2 pos, bool click = false) {
    PointerFrame p;
    p.widget_hovered = true;
    p.pos = pos;
    p.primary_click = click;
    // A click comes with its release position, as the canvas reads clicks from the releases when
    // there are any.
    if (click) p.primary_releases = {pos};
    return p;
}

TEST_F(CanvasSnap, HoverNearAnEndpointShowsItAndAClickTakesIt) {
    add({0, 0}, {10, 5});
    s.settings.osmode = zendral_engine::snap::kEndpoint;
    ASSERT_TRUE(s.start("tpoints"));
    // (102, 52) is the world point (10.2, 4.8); the aperture is 10 points.
    pointer_actions(state, s, view(), view(), at_screen({102, 52}), true);
    ASSERT_TRUE(state.pending_snap);
    EXPECT_EQ(state.pending_snap->name, "Endpoint");
    // The cursor shows the snapped point, about 0.28 units from the pointer, and the session's own
    // cursor gets the same one. What is previewed is then what a click hands to the command.
    EXPECT_EQ(state.cursor, (Vec2{10, 5}));
    EXPECT_EQ(s.cursor, (Vec2{10, 5}));

    pointer_actions(state, s, view(), view(), at_screen({102, 52}, true), true);
    EXPECT_EQ(points_received(), (std::vector<Vec2>{{10, 5}}));

    // Away from the line the cursor is the point under the pointer again.
    pointer_actions(state, s, view(), view(), at_screen({150, 20}), true);
    EXPECT_FALSE(state.pending_snap);
    EXPECT_EQ(state.cursor, (Vec2{15, 8}));
}

TEST_F(CanvasSnap, NoSnapWithoutAPointPromptOrWhileAWindowIsDragged) {
    add({0, 0}, {10, 5});
    s.settings.osmode = zendral_engine::snap::kEndpoint;
    pointer_actions(state, s, view(), view(), at_screen({102, 52}), true);
    EXPECT_FALSE(state.pending_snap);
    ASSERT_TRUE(state.cursor);
    EXPECT_TRUE(std::abs(state.cursor->x - 10.2) < 1e-9 && std::abs(state.cursor->y - 4.8) < 1e-9);

    prompt_override() = zendral_engine::Prompt::make("Select objects", {.point = true});
    ASSERT_TRUE(s.start("tpoints"));
    pointer_actions(state, s, view(), view(), at_screen({102, 52}), true);
    EXPECT_FALSE(state.pending_snap);

    // The command is still running and now falls back to its own prompt. With window_drag cleared
    // further down, the same position snaps, so it was the prompt for objects and the drag that
    // prevented it.
    prompt_override().reset();
    state.window_drag = true;
    pointer_actions(state, s, view(), view(), at_screen({102, 52}), true);
    EXPECT_FALSE(state.pending_snap);
    state.window_drag = false;
    pointer_actions(state, s, view(), view(), at_screen({102, 52}), true);
    EXPECT_TRUE(state.pending_snap);

    // Off the canvas there is no snap feedback.
    pointer_actions(state, s, view(), view(), at_screen({102, 52}), false);
    EXPECT_FALSE(state.pending_snap);
}

TEST_F(CanvasSnap, ThePromptsBasePointAndOrthoFlagReachTheSnapping) {
    s.settings.orthomode = true;
    struct Case {
        const char* what;
        std::optional<Vec2> base;
        bool no_ortho;
        Vec2 want;
    };
    // The pointer at (60, 80) is the world point (6, 2).
    const Case cases[] = {
        {"held to the horizontal through the base", Vec2{0, 0}, false, {6, 0}},
        {"no ortho at this prompt", Vec2{0, 0}, true, {6, 2}},
        {"no base point", std::nullopt, false, {6, 2}},
    };
    // With the base at (0, 0) the pointer is 6 across and 2 up. The larger part wins, so ortho
    // holds it to the horizontal at (6, 0). Without a base there is nothing to hold to, and the
    // point stays (6, 2).
    for (const Case& c : cases) {
        zendral_engine::Prompt p =
            zendral_engine::Prompt::make("Specify next point", {.point = true});
        p.base = c.base;
        p.no_ortho = c.no_ortho;
        prompt_override() = p;
        // Ends the command of the case before, so that the next start meets a session without a
        // running one.
        s.cancel();
        ASSERT_TRUE(s.start("tpoints"));
        pointer_actions(state, s, view(), view(), at_screen({60, 80}), true);
        EXPECT_EQ(state.cursor, c.want) << c.what;
    }
}

TEST_F(CanvasSnap, ADeferredTangentClickGoesToTheCommandAsItsCurve) {
    ASSERT_TRUE(s.add_entity(EntityKind{zendral_model::Circle{{10, 5, 0}, 2}}));
    s.settings.osmode = zendral_engine::snap::kTangent;
    zendral_engine::Prompt p = zendral_engine::Prompt::make("Specify first point", {.point = true});
    p.deferred_snap = true;
    prompt_override() = p;
    ASSERT_TRUE(s.start("tpoints"));
    // The pointer is at (12.1, 5), 1 point off the circle. The tangent point depends on a point
    // not given yet, so the command receives the circle, the nearest place on it, (12, 5), and the
    // kind of snap instead of a fixed point.
    pointer_actions(state, s, view(), view(), at_screen({121, 50}, true), true);
    ASSERT_EQ(received().size(), 1u);
    const auto* deferred = std::get_if<Input::Deferred>(&received()[0].v);
    ASSERT_TRUE(deferred);
    EXPECT_EQ(*deferred, (Input::Deferred{zendral_engine::DeferredCircle{{10, 5}, 2},
                                          {12, 5},
                                          zendral_engine::snap::kTangent}));
}

TEST_F(CanvasSnap, TabStepsToTheNextCandidateAtTheCursor) {
    add({0, 0}, {10, 0});
    add({0, 0}, {0, 10});
    // Both kinds find the shared start (0, 0) of the two lines. There are thus two candidates at
    // one place, which Tab can step through although the point stays the same.
    s.settings.osmode = zendral_engine::snap::kEndpoint | zendral_engine::snap::kIntersection;
    ASSERT_TRUE(s.start("tpoints"));
    // The pointer at (3, 98) is the world point (0.3, 0.2).
    pointer_actions(state, s, view(), view(), at_screen({3, 98}), true);
    ASSERT_TRUE(state.pending_snap);
    EXPECT_EQ(state.pending_snap->name, "Endpoint");
    state.tab_pressed = true;
    pointer_actions(state, s, view(), view(), at_screen({3, 98}), true);
    pointer_actions(state, s, view(), view(), at_screen({3, 98}), true);
    ASSERT_TRUE(state.pending_snap);
    EXPECT_EQ(state.pending_snap->name, "Intersection");
    state.tab_pressed = true;
    pointer_actions(state, s, view(), view(), at_screen({3, 98}), true);
    pointer_actions(state, s, view(), view(), at_screen({3, 98}, true), true);
    EXPECT_EQ(points_received(), (std::vector<Vec2>{{0, 0}}));
    // Two Tab presses are counted. The frames between and after them do not reset the cycle,
    // because the pointer has not moved away from its anchor.
    EXPECT_EQ(state.snap_cycle->count, 2u);
}

TEST(CanvasSnapMarker, EachKindHasItsOwnOutlineWithinItsSize) {
    namespace snap = zendral_engine::snap;
    // The geometric centre shares the centre's circle (see the overlay tests).
    const std::uint32_t kinds[] = {
        snap::kEndpoint,  snap::kMidpoint,      snap::kCenter,
        snap::kNode,      snap::kQuadrant,      snap::kIntersection, snap::kApparentIntersection,
        snap::kInsertion, snap::kPerpendicular, snap::kTangent,      snap::kNearest};
    const Vec2 at{100, 50};
    const float size = 12.0f;
    std::vector<std::string> seen;
    for (const std::uint32_t kind : kinds) {
        Shapes shapes;
        snap_marker(shapes, at, size, kind, Color32{47, 208, 98, 255});
        ASSERT_FALSE(shapes.empty()) << kind;
        // The marker as text: its corners in tenths of a point, whether a path is closed, and the
        // radius of circles. Two kinds that look alike give the same text and are found by a plain
        // search of the ones seen so far.
        std::string outline;
        const auto inside = [&](Vec2 p) {
            EXPECT_LE(std::abs(p.x - at.x), size / 2.0 + 1e-9) << kind;
            EXPECT_LE(std::abs(p.y - at.y), size / 2.0 + 1e-9) << kind;
            outline += std::to_string(std::lround(p.x * 10)) + "," +
                       std::to_string(std::lround(p.y * 10)) + ";";
        };
        for (const Shape& shape : shapes) {
            if (const auto* seg = std::get_if<Segment>(&shape)) {
                inside(seg->a);
                inside(seg->b);
            } else if (const auto* path = std::get_if<Path>(&shape)) {
                for (Vec2 p : path->points) inside(p);
                outline += path->closed ? "closed;" : "open;";
            } else if (const auto* circle = std::get_if<Circle>(&shape)) {
                EXPECT_EQ(circle->center, at) << kind;
                EXPECT_LE(circle->radius, size / 2.0f) << kind;
                outline += "r" + std::to_string(std::lround(circle->radius * 10)) + ";";
            } else {
                ADD_FAILURE() << "a filled shape for kind " << kind;
            }
        }
        EXPECT_EQ(std::find(seen.begin(), seen.end(), outline), seen.end())
            << "kind " << kind << " looks like another";
        seen.push_back(outline);
    }
    Shapes none;
    // A size of 0 or a position that is not a number yields no shapes, so such values do not get
    // as far as the drawing code.
    snap_marker(none, at, 0.0f, snap::kEndpoint, Color32{});
    snap_marker(none, {std::nan(""), 0}, size, snap::kEndpoint, Color32{});
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace zendral_ui::canvas

namespace zendral_ui::canvas {
namespace {

using CanvasPaper = CanvasFixture;

TEST_F(CanvasPaper, SheetMappingUsesTheStoredPaperViewOrTheDefault) {
    doc().layout = "Layout1";
    ViewMap m = paper_map(doc(), rect);
    EXPECT_EQ(m.center, (Vec2{6, 4.5}));
    EXPECT_DOUBLE_EQ(m.scale, 10.0);
    doc().views.emplace_back(zendral_model::Space::paper("Layout1"), zendral_engine::View{{1, 2}, 4});
    m = paper_map(doc(), rect);
    EXPECT_EQ(m.center, (Vec2{1, 2}));
    // A stored view of 4 units in height on 100 points gives 25 points per unit. It replaces the
    // default for this layout.
    EXPECT_DOUBLE_EQ(m.scale, 25.0);
    // A height of 0 would divide by zero. It is raised to 1e-12 instead, which gives a huge but
    // finite scale.
    doc().views.back().second.height = 0.0;
    EXPECT_DOUBLE_EQ(paper_map(doc(), rect).scale, 100.0 / 1e-12);
}

using CanvasVpHighlight = CanvasFixture;

TEST_F(CanvasVpHighlight, RebuiltOnlyWhenTheZoomCrossesAPowerOfTwo) {
    const Handle a = add({0, 0}, {10, 0});
    const Handle b = add({0, 5}, {10, 5});
    VpHighlight h;
    const Handle both[] = {a, b, Handle{0xFFFFF}}; // the last is in no store
    // The last argument is the scale in points per unit. Half a point is 0.05 units at 10 and
    // about 0.042 at 12, which both round down to 1/32, but 0.025 at 20, which rounds down to 1/64
    // and calls for a new list. The unknown handle is passed over.
    h.update(doc(), both, 10.0);
    EXPECT_EQ(h.generation, 1u);
    EXPECT_EQ(h.list.prims.size(), 2u);
    h.update(doc(), both, 12.0); // half a point is still 1/32 unit
    EXPECT_EQ(h.generation, 1u);
    h.update(doc(), both, 20.0);
    EXPECT_EQ(h.generation, 2u);
    const Handle one[] = {b};
    h.update(doc(), one, 20.0);
    EXPECT_EQ(h.generation, 3u);
    ASSERT_EQ(h.list.prims.size(), 1u);
    EXPECT_EQ(h.list.prims[0].handle, b.value);
    s.touch(); // the document changed
    h.update(doc(), one, 20.0);
    EXPECT_EQ(h.generation, 4u);
}

} // namespace
} // namespace zendral_ui::canvas

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/viewport.hpp"

namespace zendral_ui::canvas {
namespace {

// The space switches the canvas ran, with their arguments.
std::vector<std::pair<std::string, nlohmann::json>>& space_runs() {
    static std::vector<std::pair<std::string, nlohmann::json>> runs;
    return runs;
}

zendral_engine::EngineResult<zendral_engine::JsonValue> mspace_fails(Session&,
                                                                     const nlohmann::json& args) {
    space_runs().emplace_back("mspace", args);
    // Fails on purpose, as it would for a place without a viewport. That leads the canvas to its
    // second choice, the return to paper space, which the tests look for.
    return zendral_base::fail(zendral_engine::EngineError::message("no viewport there"));
}
zendral_engine::EngineResult<zendral_engine::JsonValue> pspace_runs(Session&,
                                                                    const nlohmann::json& args) {
    space_runs().emplace_back("pspace", args);
    return zendral_engine::JsonValue();
}

struct CanvasDoubleClick : CanvasFixture {
    void SetUp() override {
        // The base has to run first, since it makes the drawing whose layout is set below.
        CanvasFixture::SetUp();
        for (auto [name, run] : {std::pair{"mspace", &mspace_fails}, {"pspace", &pspace_runs}}) {
            zendral_engine::CommandSpec row;
            row.name = name;
            row.title = name;
            row.run = run;
            s.extra_commands.push_back(row);
        }
        space_runs().clear();
        doc().layout = "Layout1";
        // Neither value is used for drawing here. The list and the hot grip are there so that a
        // test can see whether a switch of space cleared them.
        state.main_list = DisplayList{};
        state.hot_grips = {GripRef{Handle{1}, 0}};
    }
    // The sheet from (0, 0) to (20, 10).
    const ViewMap sheet = ViewMap::of_view(rect, zendral_engine::View{{10, 5}, 10});
    PointerFrame double_click(Vec2 at) {
        PointerFrame p;
        p.pos = at;
        p.primary_double = true;
        return p;
    }
    Handle add_viewport() {
        zendral_model::Viewport vp;
        vp.center = {5, 5, 0};
        vp.width = 4;
        vp.height = 4;
        vp.viewCenter = {0, 0};
        vp.viewHeight = 4;
        auto d = s.doc_mut();
        auto h =
            (*d)->add(zendral_model::Space::paper("Layout1"), zendral_model::Common{}, EntityKind{vp});
        EXPECT_TRUE(h);
        // Marks the viewport as the one being worked in. The replacement pspace just records its
        // call and leaves this set, so a test can go on with the viewport still active.
        doc().active_viewport = *h;
        return *h;
    }
};

TEST_F(CanvasDoubleClick, OnASheetWithoutViewportRunsModelSpaceAtThePaperPoint) {
    // The model map and the sheet map are passed apart, and the place handed to mspace comes from
    // the sheet: (50, 50) on screen is (5, 5) on paper. The result is true although mspace failed,
    // and the list is dropped all the same.
    EXPECT_TRUE(pointer_actions(state, s, view(), sheet, double_click({50, 50}), true));
    ASSERT_EQ(space_runs().size(), 1u); // no pspace: no viewport was active
    EXPECT_EQ(space_runs()[0].first, "mspace");
    EXPECT_EQ(space_runs()[0].second.dump(), R"({"at":[5.0,5.0]})");
    EXPECT_FALSE(state.main_list); // rebuilt next frame
    EXPECT_TRUE(state.hot_grips.empty());
}

TEST_F(CanvasDoubleClick, OutsideTheActiveViewportFallsBackToPaperSpace) {
    add_viewport(); // paper (3, 3) to (7, 7)
    EXPECT_TRUE(pointer_actions(state, s, view(), sheet, double_click({150, 50}), true));
    // mspace is tried first, at paper (15, 5), which lies outside the viewport. Its failure
    // together with an active viewport brings the pspace call.
    ASSERT_EQ(space_runs().size(), 2u);
    EXPECT_EQ(space_runs()[1].first, "pspace");
    // Inside the viewport the double-click stays with the model space.
    space_runs().clear();
    state.main_list = DisplayList{};
    EXPECT_FALSE(pointer_actions(state, s, view(), sheet, double_click({50, 50}), true));
    EXPECT_TRUE(space_runs().empty());
    EXPECT_TRUE(state.main_list);
}

TEST_F(CanvasDoubleClick, ModelSpaceAndRunningCommandsKeepTheirDoubleClicks) {
    doc().layout.reset();
    EXPECT_FALSE(pointer_actions(state, s, view(), sheet, double_click({50, 50}), true));
    doc().layout = "Layout1";
    ASSERT_TRUE(s.start("tpoints"));
    EXPECT_FALSE(pointer_actions(state, s, view(), sheet, double_click({50, 50}), true));
    EXPECT_TRUE(space_runs().empty());
}

// The blocks of a drawing, made in the session's document.
void add_block(Session& s, const std::string& name, std::vector<EntityKind> kinds) {
    auto b = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
    auto d = s.doc_mut();
    ASSERT_TRUE(d);
    for (EntityKind& k : kinds) {
        zendral_model::Entity e;
        // The number is taken from the drawing and moved on, so entities inside blocks share one
        // sequence with the rest and no two get the same handle.
        e.handle = Handle{(*d)->next_handle++};
        e.kind = std::move(k);
        b->entities.push(std::move(e));
    }
    (*d)->blocks[name] = std::move(b);
}

EntityKind reference(const std::string& block, Vec2 at) {
    zendral_model::Insert ins;
    ins.block = block;
    ins.insert = {at.x, at.y, 0};
    return EntityKind{ins};
}

// A row of a thousand references, 10 apart: the list holds the few near the
// view, and a view far along the row brings the few there.
TEST_F(CanvasUpkeep, LongRowsOfReferencesAreBuiltNearTheView) {
    add_block(s, "U", {line({0, 0}, {1, 1})});
    std::vector<EntityKind> row;
    for (int i = 0; i < 1000; ++i) row.push_back(reference("U", {10.0 * i, 0}));
    add_block(s, "Row", std::move(row));
    ASSERT_TRUE(s.add_entity(reference("Row", {0, 0})));
    const auto starts = [&] {
        std::vector<double> xs;
        for (const DPrim& p : state.main_list->prims) xs.push_back(state.main_list->points[p.first].x);
        return xs;
    };
    // Showing (0, 0)-(20, 10), built for 10 more on every side.
    settle();
    ASSERT_TRUE(state.main_list);
    // The area built is x from -10 to 30. The reference at 30 just touches its edge and is
    // included, the one at 40 is not.
    EXPECT_EQ(starts(), (std::vector<double>{0, 10, 20, 30}));
    set_view({{5005, 5}, 10});
    settle();
    // The view shows 4995 to 5015 and the area built reaches from 4985 to 5025, which holds these
    // four. The first four are gone, so the list does not grow as the view travels along the row.
    EXPECT_EQ(starts(), (std::vector<double>{4990, 5000, 5010, 5020}));
}

// A deep fan-out as the hostile drawings make it (ten references per block
// over eight levels, 0.001 apart: a hundred million lines on 73 places): a
// zoom to extents and the first frame's list on the canvas of 1600 × 1000
// points draw each place once, with a few thousand units of block work, and
// the drawing's query reports the extents from the blocks' boxes.
TEST(CanvasFanout, ZoomExtentsAndTheFirstListStayBounded) {
    Session s = Session::empty();
    s.new_drawing(false);
    s.canvas_size = {1600, 1000};
    add_block(s, "F0", {line({0, 0}, {1, 1})});
    // Each level can shift the line by 0 to 9 steps of 0.001. Over eight levels the shifts add up
    // to 0 to 72 steps, which makes 73 places for the 10 to the power of 8 paths through the
    // blocks.
    for (int k = 1; k <= 8; ++k) {
        std::vector<EntityKind> refs;
        for (int i = 0; i < 10; ++i) refs.push_back(reference("F" + std::to_string(k - 1), {0.001 * i, 0}));
        add_block(s, "F" + std::to_string(k), std::move(refs));
    }
    ASSERT_TRUE(s.add_entity(reference("F8", {0, 0})));
    ASSERT_TRUE(s.execute("zoom", nlohmann::json{{"mode", "extents"}}));

    CanvasState state;
    // Built within the single keep_list call below, as this test runs no further frames to wait
    // for a thread.
    state.first_aside = false;
    const ViewMap view = ViewMap::of_view(Rect{0, 0, 1600, 1000}, s.docs[s.current].view());
    keep_list(state, s, std::vector<std::pair<Bounds2, double>>{{view.visible(), 1.0 / view.scale}});
    ASSERT_TRUE(state.main_list);
    EXPECT_EQ(state.main_list->prims.size(), 73u);
    // Counts the references gone through. Following each path would take a hundred million, so
    // this bound fails if repeated places are dropped just at the end instead of on the way down.
    EXPECT_LT(state.main_list->inserts, 10'000u);
    // The line is 1 unit wide and the largest shift is 72 steps of 0.001, hence 1.072. Dropping
    // repeated places must not lose the outermost one.
    EXPECT_NEAR(state.main_list->bounds.max.x, 1.072, 1e-9);

    auto inspected = s.execute("drawing.inspect", nlohmann::json{{"entities", false}});
    ASSERT_TRUE(inspected);
    const nlohmann::json& extents = inspected->get()["extents"];
    ASSERT_TRUE(extents.is_array());
    EXPECT_NEAR(extents[0][0].get<double>(), 0.0, 1e-9);
    EXPECT_NEAR(extents[1][0].get<double>(), 1.072, 1e-9);
    EXPECT_NEAR(extents[1][1].get<double>(), 1.0, 1e-9);
}

} // namespace
} // namespace zendral_ui::canvas
