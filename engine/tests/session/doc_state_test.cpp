/*
 * Checks how DocState starts and copies a document, keeps undo and redo snapshots, maps views
 * through a paper-space viewport, and follows the shown layout when the drawing is swapped.
 * Drawings sit behind shared pointers to const. An edit goes through make_mut, which gives the
 * document a new drawing while snapshots and copies keep the old one, so many checks compare
 * pointers rather than contents. Undo marks and the open group are stored as lengths of the undo
 * stack, so they have to be adjusted whenever the stack loses steps. Views are stored per space,
 * and with a usable active viewport the view on screen is in model units, derived from the sheet
 * view and the viewport together.
 */
#include "zendral_engine/session/doc_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace zendral_engine;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Line;
using zendral_model::Space;
using zendral_model::Viewport;
using zendral_geom::Vec2;

using DrawingPtr = std::shared_ptr<const Drawing>;

} // namespace

namespace zendral_engine {
// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of View and
// not in the anonymous one. With it a failed comparison prints the centre and height instead of
// raw bytes.
void PrintTo(const View& v, std::ostream* os) {
    *os << "View{(" << v.center.x << ", " << v.center.y << "), " << v.height << "}";
}
} // namespace zendral_engine

namespace {

DocState fresh() {
    return DocState::make(Drawing::bare(), "Drawing1", std::nullopt);
}

// What a command does to the document: change the drawing through
// copy-on-write and give the snapshot of the state before it.
Snapshot add_line(DocState& doc, std::string label) {
    // The snapshot must be taken before make_mut runs. Its copy of the pointer makes the drawing
    // shared, which forces make_mut to clone; the line then lands in the clone and the snapshot
    // keeps the drawing without it.
    Snapshot before{std::move(label), doc.selection, doc.drawing};
    auto h = zendral_model::make_mut(doc.drawing).add(Space::model(), Common{}, EntityKind{Line{}});
    EXPECT_TRUE(h.ok());
    return before;
}

// Pushes a step that only carries a label; the drawing is left alone.
void push_label(DocState& doc, std::string label) {
    // The snapshot shares the current drawing, so tests can push thousands of steps without
    // cloning one. All these steps hold the same pointer and differ only in their label.
    doc.push_undo(Snapshot{std::move(label), {}, doc.drawing});
}

// Reduces a stack to its labels, oldest first, so one comparison covers both the number of steps
// and their order.
std::vector<std::string> labels(const std::deque<Snapshot>& stack) {
    std::vector<std::string> out;
    for (const Snapshot& s : stack) out.push_back(s.label);
    return out;
}

// --- Creation and copy ---

TEST(DocState, NewDocument) {
    DocState a = DocState::make(Drawing::bare(), "plan", std::string("/tmp/plan.dxf"));
    DocState b = fresh();
    EXPECT_NE(a.drawing, nullptr);
    EXPECT_EQ(a.saved, a.drawing); // no unsaved changes
    EXPECT_EQ(a.name, "plan");
    EXPECT_EQ(a.path, "/tmp/plan.dxf");
    EXPECT_EQ(b.path, std::nullopt);
    EXPECT_EQ(a.revision, 1u);
    EXPECT_GE(a.id, 1u);
    // Only the order of ids is checked, not their values, so the test holds however many documents
    // other tests in the same process created first.
    EXPECT_GT(b.id, a.id);
    EXPECT_TRUE(a.undo.empty() && a.redo.empty() && a.selection.empty());
    EXPECT_EQ(a.layout, std::nullopt);
    EXPECT_EQ(a.active_viewport, std::nullopt);
    EXPECT_TRUE(a.views.empty() && a.previous_views.empty());
    EXPECT_TRUE(a.tiles.rects.empty() && a.tiles.views.empty());
    EXPECT_EQ(a.tiles.active, 0u);
    EXPECT_EQ(a.source_format, 0u);
    EXPECT_FALSE(a.block_edit.has_value());
    // 53 is 1 for mode All plus 4 + 16 + 32 for the three options that are on by default; no group
    // is open, so 8 is missing.
    EXPECT_EQ(a.undo_ctl.bits(), 53);
    EXPECT_EQ(a.view(), (View{{6.0, 4.5}, 10.0}));
}

TEST(DocState, CopySharesDrawingsAndKeepsTheId) {
    DocState doc = fresh();
    // The argument is evaluated before push_undo runs, so the drawing has already changed when the
    // step is pushed. The snapshot passed in is what still describes the earlier state.
    doc.push_undo(add_line(doc, "Line"));
    doc.block_edit.emplace("Door", doc, doc.drawing);

    DocState copy = doc;
    EXPECT_EQ(copy.id, doc.id);
    EXPECT_EQ(copy.drawing, doc.drawing);
    EXPECT_EQ(copy.saved, doc.saved);
    EXPECT_EQ(copy.undo.at(0).drawing, doc.undo.at(0).drawing);
    ASSERT_TRUE(copy.block_edit.has_value());
    // The inner document state is a copy of its own that shares the drawings.
    EXPECT_NE(copy.block_edit->saved.get(), doc.block_edit->saved.get());
    EXPECT_EQ(copy.block_edit->saved->drawing, doc.drawing);
    EXPECT_EQ(copy.block_edit->baseline, doc.drawing);
    EXPECT_EQ(copy.block_edit->block_name, "Door");

    // A change through the copy leaves the original's drawing as it was.
    const DrawingPtr original = doc.drawing;
    // Both documents share the drawing at this point, so the edit has to clone it: the copy goes
    // from one entity to two while the original stays at one. The returned snapshot is not needed
    // here.
    add_line(copy, "Line");
    EXPECT_NE(copy.drawing, original);
    EXPECT_EQ(doc.drawing, original);
    EXPECT_EQ(doc.drawing->model.size(), 1u);
    EXPECT_EQ(copy.drawing->model.size(), 2u);
}

// --- Undo stacks ---

TEST(UndoStack, StepsKeepTheDrawingsAndSelectionsBeforeEachStep) {
    DocState doc = fresh();
    // Starts with the bare drawing and gets one more after each step, so drawings[i] is the one
    // that was current before step i and holds i lines.
    std::vector<DrawingPtr> drawings{doc.drawing};
    std::vector<std::vector<Handle>> selections;
    for (int i = 0; i < 3; ++i) {
        // The selection is set before add_line because the snapshot copies it there. A distinct
        // handle per step shows that each snapshot keeps its own selection.
        doc.selection = {Handle{static_cast<std::uint64_t>(0x100 + i)}};
        selections.push_back(doc.selection);
        doc.push_undo(add_line(doc, "Line " + std::to_string(i)));
        drawings.push_back(doc.drawing);
    }
    ASSERT_EQ(doc.undo.size(), 3u);
    EXPECT_EQ(labels(doc.undo), (std::vector<std::string>{"Line 0", "Line 1", "Line 2"}));
    for (std::size_t i = 0; i < 3; ++i) {
        // The very pointer that was current before the step, not an equal copy.
        EXPECT_EQ(doc.undo[i].drawing, drawings[i]) << i;
        EXPECT_EQ(doc.undo[i].drawing->model.size(), i) << i;
        EXPECT_EQ(doc.undo[i].selection, selections[i]) << i;
    }
    // Every step made a new drawing; the saved one is the first.
    EXPECT_NE(doc.drawing, doc.saved);
    EXPECT_EQ(doc.saved, drawings[0]);
}

// Redo has to go even in mode None, where the pushed step itself is thrown away: the drawing has
// changed, so the redo snapshots no longer follow from it.
TEST(UndoStack, NewStepEmptiesRedoInEveryMode) {
    for (UndoControl mode : {UndoControl::All, UndoControl::One, UndoControl::None}) {
        DocState doc = fresh();
        doc.set_undo_control(mode);
        auto redone = std::make_shared<const Drawing>(Drawing::bare());
        // A weak pointer watches the drawing without owning it. Since redone is moved into the
        // redo entry, that entry is the sole owner, and expired() proves that the drawing was
        // really freed.
        std::weak_ptr<const Drawing> watch = redone;
        doc.redo.push_back(Snapshot{"Line", {}, std::move(redone)});
        doc.push_undo(add_line(doc, "Circle"));
        EXPECT_TRUE(doc.redo.empty()) << static_cast<int>(mode);
        EXPECT_TRUE(watch.expired()) << static_cast<int>(mode); // released, not kept
    }
}

TEST(UndoStack, ModeNoneDiscardsAndModeOneKeepsTheNewest) {
    DocState none = fresh();
    none.set_undo_control(UndoControl::None);
    // This first step is needed for the check below. Until it runs, the current drawing is also
    // held by saved, and a weak pointer to it could not expire.
    none.push_undo(add_line(none, "Line"));
    // A drawing that only the next snapshot will hold.
    std::weak_ptr<const Drawing> before = none.drawing;
    none.push_undo(add_line(none, "Line"));
    EXPECT_TRUE(none.undo.empty());
    EXPECT_TRUE(before.expired());
    EXPECT_EQ(none.undo_ctl.bits(), 0 + 4 + 16 + 32);

    DocState one = fresh();
    one.set_undo_control(UndoControl::One);
    for (int i = 0; i < 5; ++i) one.push_undo(add_line(one, "Line " + std::to_string(i)));
    ASSERT_EQ(one.undo.size(), 1u);
    // The surviving step is the fifth one. Its snapshot was taken before that line was added, so
    // its drawing holds four lines, not five.
    EXPECT_EQ(one.undo[0].label, "Line 4");
    EXPECT_EQ(one.undo[0].drawing->model.size(), 4u);
    EXPECT_EQ(one.undo_ctl.bits(), 3 + 4 + 16 + 32);
}

// The stack holds at most 2000 steps. When one more push drops the oldest, every remaining step
// moves down by one, and the marks and the group start must move with it to keep pointing at the
// same step.
TEST(UndoStack, TheOldestStepsGoBeyondTwoThousand) {
    DocState doc = fresh();
    // The return value is the number of marks now held, not the position of the new one.
    EXPECT_EQ(doc.undo_mark(), 1u); // at 0
    for (int i = 0; i < 5; ++i) push_label(doc, std::to_string(i));
    EXPECT_EQ(doc.undo_mark(), 2u); // at 5
    for (int i = 5; i < 7; ++i) push_label(doc, std::to_string(i));
    doc.undo_ctl.group = 7; // UNDO Begin at 7
    for (int i = 7; i < 2000; ++i) push_label(doc, std::to_string(i));
    EXPECT_EQ(doc.undo.size(), 2000u);
    EXPECT_EQ(doc.undo.front().label, "0");
    EXPECT_EQ(doc.undo_ctl.marks, (std::vector<std::size_t>{0, 5}));

    push_label(doc, "2000");
    EXPECT_EQ(doc.undo.size(), 2000u);
    EXPECT_EQ(doc.undo.front().label, "1");
    EXPECT_EQ(doc.undo.back().label, "2000");
    // The mark at 5 moves to 4 and the group start from 7 to 6. The mark at 0 cannot go lower, so
    // it stays where it is and is not dropped.
    EXPECT_EQ(doc.undo_ctl.marks, (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(doc.undo_ctl.group, 6u);
}

TEST(UndoStack, PushDropsMarksAndLowersTheGroupAboveTheStack) {
    DocState doc = fresh();
    for (int i = 0; i < 4; ++i) push_label(doc, std::to_string(i));
    doc.undo_mark(); // at 4
    doc.undo_ctl.group = 4;
    // Two steps undone (as the session's undo takes them off the stack).
    doc.undo.resize(2);
    push_label(doc, "after");
    // The stack was 2 long when the step was pushed. The mark at 4 lay above that and is dropped,
    // while the group stays open with its start lowered from 4 to 2, so the new step counts as
    // part of the group.
    EXPECT_TRUE(doc.undo_ctl.marks.empty());
    EXPECT_EQ(doc.undo_ctl.group, 2u);
    EXPECT_EQ(doc.undo.size(), 3u);
}

TEST(UndoStack, Marks) {
    DocState doc = fresh();
    push_label(doc, "a");
    EXPECT_EQ(doc.undo_mark(), 1u);
    EXPECT_EQ(doc.undo_mark(), 2u); // the same length twice keeps both
    EXPECT_EQ(doc.undo_ctl.marks, (std::vector<std::size_t>{1, 1}));

    // A mark above the current length is dropped when the next one is set.
    push_label(doc, "b");
    doc.undo_mark(); // at 2
    doc.undo.resize(1);
    // The marks were 1, 1 and 2. With the stack cut to one step the mark at 2 is stale and goes,
    // then the new one is set at 1, which makes three again.
    EXPECT_EQ(doc.undo_mark(), 3u);
    EXPECT_EQ(doc.undo_ctl.marks, (std::vector<std::size_t>{1, 1, 1}));

    // The 1001st mark drops the oldest.
    DocState many = fresh();
    // Each mark is set before its push, so the marks end up at 0 to 999 and the stack at 1000
    // steps.
    for (std::size_t i = 0; i < 1000; ++i) {
        EXPECT_EQ(many.undo_mark(), i + 1);
        push_label(many, "step");
    }
    EXPECT_EQ(many.undo_ctl.marks.front(), 0u);
    // The count stays at the limit of 1000: the mark at 0 makes room for the new one at 1000.
    EXPECT_EQ(many.undo_mark(), 1000u);
    EXPECT_EQ(many.undo_ctl.marks.front(), 1u);
    EXPECT_EQ(many.undo_ctl.marks.back(), 1000u);
}

TEST(UndoStack, ClosingAGroupLeavesOneStep) {
    DocState doc = fresh();
    for (int i = 0; i < 3; ++i) doc.push_undo(add_line(doc, "Before " + std::to_string(i)));
    // The group start is the stack length at the time it opens, so the steps from index 3 on
    // belong to the group.
    doc.undo_ctl.group = doc.undo.size(); // UNDO Begin at 3
    EXPECT_EQ(doc.undo_ctl.bits(), 53 + 8);
    const DrawingPtr at_begin = doc.drawing;
    doc.push_undo(add_line(doc, "Line"));
    doc.undo_mark(); // at 4: inside the group
    for (int i = 0; i < 3; ++i) doc.push_undo(add_line(doc, "Circle"));
    ASSERT_EQ(doc.undo.size(), 7u);

    // The four steps at index 3 to 6 collapse into one labelled "Group", so the stack goes from 7
    // to 4. That step carries the snapshot of the group's first step, and the mark at 4 is dropped
    // because it pointed inside the collapsed range.
    EXPECT_TRUE(doc.end_undo_group());
    EXPECT_EQ(labels(doc.undo),
              (std::vector<std::string>{"Before 0", "Before 1", "Before 2", "Group"}));
    // One undo now brings back the drawing from before the group.
    EXPECT_EQ(doc.undo.back().drawing, at_begin);
    EXPECT_TRUE(doc.undo_ctl.marks.empty());
    EXPECT_EQ(doc.undo_ctl.group, std::nullopt);
    EXPECT_EQ(doc.undo_ctl.bits(), 53);

    // The return value says whether a group was open, not whether any steps were merged.
    EXPECT_FALSE(doc.end_undo_group()); // none open
}

// With the group start equal to the stack length there is nothing to merge, so no "Group" step is
// added. An empty one would cost the user an undo that changes nothing.
TEST(UndoStack, ClosingAGroupWithoutStepsChangesNothing) {
    DocState doc = fresh();
    for (int i = 0; i < 3; ++i) push_label(doc, "Line");
    doc.undo_ctl.group = 3;
    doc.undo_mark(); // at 3: not above the group's start, kept
    EXPECT_TRUE(doc.end_undo_group());
    EXPECT_EQ(labels(doc.undo), (std::vector<std::string>{"Line", "Line", "Line"}));
    EXPECT_EQ(doc.undo_ctl.marks, (std::vector<std::size_t>{3}));
}

TEST(UndoStack, LeavingModeAllDropsGroupMarksRedoAndOlderSteps) {
    DocState doc = fresh();
    for (int i = 0; i < 4; ++i) push_label(doc, std::to_string(i));
    doc.undo_mark();
    doc.undo_ctl.group = 2;
    doc.redo.push_back(Snapshot{"r", {}, doc.drawing});

    // Of the four steps only the newest, "3", remains. The mark at 4 and the group start at 2
    // would refer to a longer stack, so both are cleared along with redo.
    doc.set_undo_control(UndoControl::One);
    EXPECT_EQ(labels(doc.undo), (std::vector<std::string>{"3"}));
    EXPECT_TRUE(doc.redo.empty());
    EXPECT_TRUE(doc.undo_ctl.marks.empty());
    EXPECT_EQ(doc.undo_ctl.group, std::nullopt);

    doc.set_undo_control(UndoControl::None);
    EXPECT_TRUE(doc.undo.empty());
    // 4 + 16 + 32: mode None adds nothing, while the three options keep their values through the
    // mode changes.
    EXPECT_EQ(doc.undo_ctl.bits(), 52);

    // Back to All: the stack grows again.
    doc.set_undo_control(UndoControl::All);
    push_label(doc, "a");
    push_label(doc, "b");
    EXPECT_EQ(doc.undo.size(), 2u);
    EXPECT_EQ(doc.undo_ctl.bits(), 53);
}

// The options are switched off first so that the mode shows alone: 1 for All, 3 for One, 0 for
// None. An open group adds 8 and combine_layer adds 32.
TEST(UndoCtl, Bits) {
    UndoCtl c;
    c.auto_ = false;
    c.combine_zoom = false;
    c.combine_layer = false;
    EXPECT_EQ(c.bits(), 1);
    c.mode = UndoControl::One;
    EXPECT_EQ(c.bits(), 3);
    c.mode = UndoControl::None;
    EXPECT_EQ(c.bits(), 0);
    // A group that starts at 0 was opened on an empty stack and still counts as open. The test for
    // an open group must therefore ask whether there is a value, not whether it is nonzero.
    c.group = 0;
    EXPECT_EQ(c.bits(), 8);
    c.combine_layer = true;
    EXPECT_EQ(c.bits(), 40);
}

// --- Views ---

TEST(Views, SetViewRecordsTheReplacedView) {
    DocState doc = fresh();
    // Nothing has been stored for model space yet, so the view being replaced is the default one,
    // and that is what gets recorded.
    EXPECT_TRUE(doc.set_view({{1.0, 2.0}, 20.0}));
    EXPECT_EQ(doc.view(), (View{{1.0, 2.0}, 20.0}));
    EXPECT_EQ(doc.previous_views, (std::vector<View>{kDefaultView}));

    // The view already shown: accepted, not recorded.
    EXPECT_TRUE(doc.set_view({{1.0, 2.0}, 20.0}));
    EXPECT_EQ(doc.previous_views.size(), 1u);

    // Quietly: shown, not recorded.
    EXPECT_TRUE(doc.set_view_quiet({{3.0, 3.0}, 5.0}));
    EXPECT_EQ(doc.view(), (View{{3.0, 3.0}, 5.0}));
    EXPECT_EQ(doc.previous_views.size(), 1u);
}

TEST(Views, AtMostFiftyPreviousViews) {
    DocState doc = fresh();
    // Call number i records the view that call i - 1 set, and the first call records the default.
    // The 51 calls thus produce 51 entries, one more than the limit.
    for (int i = 1; i <= 51; ++i) ASSERT_TRUE(doc.set_view({{double(i), 0.0}, 10.0}));
    ASSERT_EQ(doc.previous_views.size(), 50u);
    // The default view (recorded first) was dropped by the 51st.
    EXPECT_EQ(doc.previous_views.front(), (View{{1.0, 0.0}, 10.0}));
    EXPECT_EQ(doc.previous_views.back(), (View{{50.0, 0.0}, 10.0}));
}

// A view needs finite centre coordinates and a finite height strictly above 1e-12: exactly 1e-12
// is refused and 2e-12 is accepted. Both setters apply the same rule.
TEST(Views, InvalidViewsAreRejectedWithNothingChanged) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    struct Case {
        View v;
        bool ok;
    };
    for (const Case c : {
             Case{{{0.0, 0.0}, 1e-12}, false},
             Case{{{0.0, 0.0}, 2e-12}, true},
             Case{{{0.0, 0.0}, 0.0}, false},
             Case{{{0.0, 0.0}, -5.0}, false},
             Case{{{0.0, 0.0}, inf}, false},
             Case{{{0.0, 0.0}, nan}, false},
             Case{{{nan, 0.0}, 10.0}, false},
             Case{{{0.0, -inf}, 10.0}, false},
         }) {
        DocState doc = fresh();
        EXPECT_EQ(doc.set_view(c.v), c.ok) << c.v.center.x << " " << c.v.height;
        EXPECT_EQ(doc.set_view_quiet(c.v), c.ok);
        if (!c.ok) {
            // An empty list is a stronger check than view() alone, which would also return the
            // default if a default view had been stored by mistake.
            EXPECT_TRUE(doc.views.empty());
            EXPECT_TRUE(doc.previous_views.empty());
            EXPECT_EQ(doc.view(), kDefaultView);
        }
    }
}

TEST(Views, OneStoredViewPerSpace) {
    DocState doc = fresh();
    ASSERT_TRUE(doc.set_view({{1.0, 1.0}, 1.0}));
    // The layout name selects the space whose view is read and written; no name means model space.
    doc.layout = "Layout1";
    EXPECT_EQ(doc.view(), kDefaultView); // never shown yet
    ASSERT_TRUE(doc.set_view({{2.0, 2.0}, 2.0}));
    ASSERT_TRUE(doc.set_view({{3.0, 3.0}, 3.0}));
    doc.layout = "layout1"; // names are matched byte for byte
    EXPECT_EQ(doc.view(), kDefaultView);
    doc.layout = "Layout1";
    EXPECT_EQ(doc.view(), (View{{3.0, 3.0}, 3.0}));
    doc.layout.reset();
    EXPECT_EQ(doc.view(), (View{{1.0, 1.0}, 1.0}));

    // The second set_view on Layout1 replaced its entry instead of adding one, and looking up
    // "layout1" did not create one either.
    ASSERT_EQ(doc.views.size(), 2u);
    EXPECT_EQ(doc.views[0].first, Space::model());
    EXPECT_EQ(doc.views[1].first, Space::paper("Layout1"));
    // store_view has no validity check of its own without a viewport.
    EXPECT_TRUE(doc.store_view({{0.0, 0.0}, 0.0}));
    // The value is stored as given, even a height of 0, so callers without a viewport have to
    // validate first, as set_view does.
    EXPECT_EQ(doc.views[0].second.height, 0.0);
    EXPECT_EQ(doc.views.size(), 2u);
}

// --- Views through a paper-space viewport ---

// Layout1 with a viewport centred at (5, 4) on the sheet, 10 wide and 8 high,
// showing the model region around (100, 200) 80 high: ten model units per
// sheet unit. The sheet view is centred at (6, 4), 10 high.
struct ViewportDoc {
    DocState doc = fresh();
    Handle vp;

    explicit ViewportDoc(bool locked) {
        Viewport v;
        v.center = {5.0, 4.0, 0.0};
        v.width = 10.0;
        v.height = 8.0;
        v.viewCenter = {100.0, 200.0};
        v.viewHeight = 80.0;
        v.locked = locked;
        auto h = zendral_model::make_mut(doc.drawing)
                     .add(Space::paper("Layout1"), Common{}, EntityKind{v});
        EXPECT_TRUE(h.ok());
        vp = *h;
        doc.layout = "Layout1";
        doc.put_paper_view({{6.0, 4.0}, 10.0});
        // From here on, views are converted through the viewport. The model region seen on screen
        // depends on the sheet view, the viewport's rectangle and its own view.
        doc.active_viewport = vp;
    }
    // Looks the viewport up in the current drawing on each call, because an edit replaces the
    // drawing and a pointer kept from earlier would show the old values. The handle must still
    // name a viewport on Layout1, since the lookups are dereferenced directly.
    Viewport data() const {
        return *(*doc.drawing->space(Space::paper("Layout1"))->get(vp))->kind.get<Viewport>();
    }
};

TEST(ViewportViews, TheViewOnScreenIsTheModelRegionThatFillsIt) {
    ViewportDoc f(false);
    ASSERT_TRUE(f.doc.active_viewport_data().has_value());
    EXPECT_EQ(f.doc.active_viewport_data()->first, f.vp);
    EXPECT_EQ(f.doc.edit_space(), Space::model());
    // (100, 200) + 10 * ((6, 4) - (5, 4)), 10 * 10.
    EXPECT_EQ(f.doc.view(), (View{{110.0, 200.0}, 100.0}));
    // The zoom frame is the viewport's own view rather than the whole screen, so the aspect that
    // goes with it is the viewport's, 10 / 8 = 1.25, and the 1.6 passed in is ignored.
    EXPECT_EQ(f.doc.zoom_frame(), (View{{100.0, 200.0}, 80.0}));
    EXPECT_DOUBLE_EQ(f.doc.zoom_aspect(1.6), 1.25);
}

TEST(ViewportViews, UnlockedViewportMovesItsContent) {
    ViewportDoc f(false);
    const DrawingPtr before = f.doc.drawing;
    ASSERT_TRUE(f.doc.set_view({{120.0, 210.0}, 50.0}));
    // The sheet stays; the viewport's view changed through copy-on-write.
    EXPECT_EQ(f.doc.views.at(0).second, (View{{6.0, 4.0}, 10.0}));
    EXPECT_NE(f.doc.drawing, before);
    const Viewport v = f.data();
    // A screen height of 50 over a sheet height of 10 gives 5 model units per sheet unit. The
    // screen centre is one sheet unit right of the viewport's centre, so the viewport's view
    // centre is (120 - 5, 210), and its height is 5 * 8 = 40.
    EXPECT_DOUBLE_EQ(v.viewCenter.x, 115.0);
    EXPECT_DOUBLE_EQ(v.viewCenter.y, 210.0);
    EXPECT_DOUBLE_EQ(v.viewHeight, 40.0);
    EXPECT_EQ(
        (*before->space(Space::paper("Layout1"))->get(f.vp))->kind.get<Viewport>()->viewHeight,
        80.0);
    EXPECT_DOUBLE_EQ(f.doc.view().center.x, 120.0);
    EXPECT_DOUBLE_EQ(f.doc.view().center.y, 210.0);
    EXPECT_DOUBLE_EQ(f.doc.view().height, 50.0);
    // The recorded view is the region that was on screen, in model units, and not the sheet view.
    EXPECT_EQ(f.doc.previous_views, (std::vector<View>{{{110.0, 200.0}, 100.0}}));
}

TEST(ViewportViews, LockedViewportMovesTheSheet) {
    ViewportDoc f(true);
    const DrawingPtr before = f.doc.drawing;
    // A locked viewport cannot be zoomed itself, so the zoom helpers fall back to the screen: the
    // aspect passes through unchanged and the frame equals the view.
    EXPECT_FALSE(f.doc.zoom_viewport().has_value());
    EXPECT_EQ(f.doc.zoom_aspect(1.6), 1.6);
    EXPECT_EQ(f.doc.zoom_frame(), f.doc.view());

    ASSERT_TRUE(f.doc.set_view({{120.0, 210.0}, 50.0}));
    EXPECT_EQ(f.doc.drawing, before); // the viewport is untouched
    const View paper = f.doc.views.at(0).second;
    // The scale stays at 10 because the viewport must not change. The wanted centre is (20, 10)
    // model units from the viewport's view centre, which is (2, 1) on the sheet, so the sheet
    // centre becomes (5 + 2, 4 + 1) and its height 50 / 10 = 5.
    EXPECT_DOUBLE_EQ(paper.center.x, 7.0);
    EXPECT_DOUBLE_EQ(paper.center.y, 5.0);
    EXPECT_DOUBLE_EQ(paper.height, 5.0);
    EXPECT_EQ(f.data().viewCenter, (Vec2{100.0, 200.0}));
    EXPECT_EQ(f.data().viewHeight, 80.0);
}

TEST(ViewportViews, ZoomFrameRoundTrips) {
    ViewportDoc f(false);
    // Takes a view of the viewport's content rather than of the screen. A height of 40 over 8
    // sheet units gives a scale of 5, so the screen itself then shows (135, 220) at a height of
    // 50.
    ASSERT_TRUE(f.doc.set_zoom_frame({{130.0, 220.0}, 40.0}));
    const View frame = f.doc.zoom_frame();
    EXPECT_DOUBLE_EQ(frame.center.x, 130.0);
    EXPECT_DOUBLE_EQ(frame.center.y, 220.0);
    EXPECT_DOUBLE_EQ(frame.height, 40.0);
    EXPECT_EQ(f.doc.views.at(0).second, (View{{6.0, 4.0}, 10.0}));
    EXPECT_EQ(f.doc.previous_views.size(), 1u);

    // Without a zoomable viewport the frame is the view on screen.
    DocState plain = fresh();
    ASSERT_TRUE(plain.set_zoom_frame({{1.0, 1.0}, 3.0}));
    EXPECT_EQ(plain.view(), (View{{1.0, 1.0}, 3.0}));
    EXPECT_FALSE(plain.set_zoom_frame({{1.0, 1.0}, 0.0}));
}

TEST(ViewportViews, ResultsThatCannotBeStoredAreRejected) {
    ViewportDoc locked(true);
    // Valid on screen, but the sheet height would be 1.5e-12 / 10.
    EXPECT_FALSE(locked.doc.set_view({{0.0, 0.0}, 1.5e-12}));
    EXPECT_EQ(locked.doc.views.at(0).second, (View{{6.0, 4.0}, 10.0}));
    // With a viewport the conversion is validated here as well, unlike a direct store_view in a
    // plain space.
    EXPECT_FALSE(locked.doc.store_view({{0.0, 0.0}, INFINITY}));

    ViewportDoc unlocked(false);
    const DrawingPtr before = unlocked.doc.drawing;
    EXPECT_FALSE(unlocked.doc.store_view({{0.0, 0.0}, -1.0}));
    EXPECT_FALSE(unlocked.doc.store_view({{NAN, 0.0}, 1.0}));
    EXPECT_EQ(unlocked.doc.drawing, before);
    EXPECT_TRUE(unlocked.doc.previous_views.empty());
}

// The scale is viewHeight / height, so a zero in either leaves no usable mapping. The other cases
// remove, replace or hide the viewport.
TEST(ViewportViews, UnusableViewportCountsAsNoneAndStaysSet) {
    struct Case {
        const char* what;
        // The lambdas below capture nothing, so they convert to a plain function pointer and the
        // cases fit in a simple table.
        void (*spoil)(ViewportDoc&);
    };
    for (const Case c : {
             Case{"deleted",
                  [](ViewportDoc& f) { zendral_model::make_mut(f.doc.drawing).remove_entity(f.vp); }},
             Case{"zero view height",
                  [](ViewportDoc& f) {
                      (void)zendral_model::make_mut(f.doc.drawing)
                          .modify_entity(f.vp, [](zendral_model::Entity& e) {
                              e.kind.get<Viewport>()->viewHeight = 0.0;
                          });
                  }},
             Case{"zero height",
                  [](ViewportDoc& f) {
                      (void)zendral_model::make_mut(f.doc.drawing)
                          .modify_entity(f.vp, [](zendral_model::Entity& e) {
                              e.kind.get<Viewport>()->height = 0.0;
                          });
                  }},
             Case{"not a viewport",
                  [](ViewportDoc& f) {
                      (void)zendral_model::make_mut(f.doc.drawing)
                          .modify_entity(
                              f.vp, [](zendral_model::Entity& e) { e.kind = EntityKind{Line{}}; });
                  }},
             Case{"another layout shown", [](ViewportDoc& f) { f.doc.layout = "Layout2"; }},
         }) {
        ViewportDoc f(false);
        c.spoil(f);
        EXPECT_FALSE(f.doc.active_viewport_data().has_value()) << c.what;
        // The handle is kept although it is unusable, so code that needs a working viewport must
        // ask active_viewport_data() and not just test active_viewport.
        EXPECT_EQ(f.doc.active_viewport, f.vp) << c.what;
        EXPECT_EQ(f.doc.zoom_aspect(1.6), 1.6) << c.what;
        EXPECT_EQ(f.doc.edit_space(), Space::paper(*f.doc.layout)) << c.what;
        EXPECT_EQ(f.doc.view(), f.doc.zoom_frame()) << c.what;
    }
}

TEST(ViewportViews, NarrowViewportIsNotZoomedDirectly) {
    ViewportDoc f(false);
    (void)zendral_model::make_mut(f.doc.drawing).modify_entity(f.vp, [](zendral_model::Entity& e) {
        // The scale uses only the heights, so the mapping still works and the viewport still
        // counts as active. Its aspect, however, would be 0 / 8, which rules it out as a zoom
        // target.
        e.kind.get<Viewport>()->width = 0.0;
    });
    EXPECT_TRUE(f.doc.active_viewport_data().has_value());
    EXPECT_FALSE(f.doc.zoom_viewport().has_value());
    EXPECT_EQ(f.doc.zoom_aspect(2.0), 2.0);
    EXPECT_EQ(f.doc.zoom_frame(), f.doc.view());
}

// --- Following the layout after an undo or redo ---

// A drawing whose layouts are the given (name, tab order) pairs.
DrawingPtr with_layouts(std::vector<std::pair<std::string, std::uint32_t>> layouts) {
    Drawing d = Drawing::bare();
    // The bare drawing's own layouts are removed first, so only the given pairs can take part in
    // the matching.
    d.layouts.clear();
    for (auto& [name, tab] : layouts) d.layouts.push_back(zendral_model::Layout::make(name, tab));
    return std::make_shared<const Drawing>(std::move(d));
}

TEST(FollowLayout, RenamedLayoutIsFollowedWithItsView) {
    DocState doc = fresh();
    // This pointer keeps the replaced drawing alive: its layouts are still read by follow_layout
    // after doc.drawing has been swapped.
    const DrawingPtr newer = with_layouts({{"Layout1", 1}, {"Layout2", 2}});
    doc.drawing = newer;
    doc.layout = "Layout1";
    doc.active_viewport = Handle{0x300};
    // The handle names no viewport in this drawing, so it counts as none and the view is stored
    // for the sheet of Layout1.
    ASSERT_TRUE(doc.set_view({{7.0, 7.0}, 7.0}));

    // The undo brings back the drawing in which Layout1 was still "Sheet".
    doc.drawing = with_layouts({{"Sheet", 1}, {"Layout2", 2}});
    // Call this after the swap, with the layouts of the replaced drawing. Layout1 is gone from the
    // new one, its old tab order was 1, and "Sheet" has tab order 1 there and is a new name, so it
    // is taken as the same layout and the stored view is moved to its name.
    doc.follow_layout(newer->layouts);
    EXPECT_EQ(doc.layout, "Sheet");
    EXPECT_EQ(doc.active_viewport, Handle{0x300});
    EXPECT_EQ(doc.views.at(0).first, Space::paper("Sheet"));
    EXPECT_EQ(doc.view(), (View{{7.0, 7.0}, 7.0}));
}

TEST(FollowLayout, RemovedLayoutSendsTheDocumentToModelSpace) {
    DocState doc = fresh();
    const DrawingPtr newer = with_layouts({{"Layout1", 1}, {"Layout2", 2}, {"Layout3", 3}});
    doc.drawing = newer;
    doc.layout = "Layout3";
    doc.active_viewport = Handle{0x300};
    doc.drawing = with_layouts({{"Layout1", 1}, {"Layout2", 2}});
    // Layout3 had tab order 3 and the new drawing has no layout there, so there is nothing to
    // follow. The viewport is cleared too, since it belonged to the sheet that is gone.
    doc.follow_layout(newer->layouts);
    EXPECT_EQ(doc.layout, std::nullopt);
    EXPECT_EQ(doc.active_viewport, std::nullopt);
    EXPECT_EQ(doc.edit_space(), Space::model());
}

TEST(FollowLayout, LeavesAnExistingLayoutOrModelSpaceAlone) {
    const DrawingPtr old = with_layouts({{"A", 1}});
    DocState doc = fresh();
    // "B" shares the tab order of "A" and is new, which would look like a rename, but the shown
    // name still exists and so no match is sought.
    doc.drawing = with_layouts({{"A", 1}, {"B", 1}});
    doc.layout = "A";
    doc.active_viewport = Handle{0x300};
    doc.follow_layout(old->layouts);
    EXPECT_EQ(doc.layout, "A");
    EXPECT_EQ(doc.active_viewport, Handle{0x300});

    doc.layout.reset();
    // In model space there is no layout to follow, so the call leaves even the active viewport as
    // it is.
    doc.follow_layout(old->layouts);
    EXPECT_EQ(doc.layout, std::nullopt);
    EXPECT_EQ(doc.active_viewport, Handle{0x300});
}

TEST(FollowLayout, ANameOfTheReplacedDrawingIsNotARename) {
    // "B" has the same tab order but existed before as well: not a rename.
    const DrawingPtr old = with_layouts({{"A", 1}, {"B", 1}});
    DocState doc = fresh();
    doc.drawing = with_layouts({{"B", 1}});
    doc.layout = "A";
    doc.follow_layout(old->layouts);
    EXPECT_EQ(doc.layout, std::nullopt);

    // Matching is byte for byte: "a" is not "A".
    doc.drawing = with_layouts({{"a", 1}});
    doc.layout = "A";
    // To a byte-wise comparison "A" is gone and "a" is new at the same tab order, so this is
    // followed as a rename and does not end in model space.
    doc.follow_layout(with_layouts({{"A", 1}})->layouts);
    EXPECT_EQ(doc.layout, "a");
}

TEST(FollowLayout, AStaleViewOfTheNewNameGivesWayToTheFollowedOne) {
    DocState doc = fresh();
    const DrawingPtr newer = with_layouts({{"Layout1", 1}});
    doc.drawing = newer;
    // An entry already stored under the name that the layout is about to get back. Moving the
    // Layout1 view to "Sheet" would leave two entries for one space, and a lookup could return the
    // wrong one.
    doc.views.emplace_back(Space::paper("Sheet"), View{{1.0, 1.0}, 1.0});
    doc.layout = "Layout1";
    ASSERT_TRUE(doc.set_view({{7.0, 7.0}, 7.0}));

    doc.drawing = with_layouts({{"Sheet", 1}});
    doc.follow_layout(newer->layouts);
    EXPECT_EQ(doc.layout, "Sheet");
    // One entry is left: the old (1, 1) view was removed and the followed (7, 7) view took over
    // the name.
    ASSERT_EQ(doc.views.size(), 1u);
    EXPECT_EQ(doc.view(), (View{{7.0, 7.0}, 7.0}));
}

} // namespace
