/*
 * Keeps one open document's state: which space is edited, what part of it the screen shows, and
 * the undo steps. Views are stored per space in sheet coordinates; with a usable active viewport,
 * view and store_view convert between those and the model coordinates seen through it. The set
 * functions go through store_view, and set_view also records the view it replaces. Undo marks and
 * the open group are depths of the undo stack, so code that shortens the stack must adjust or drop
 * them too.
 */
#include "zendral_engine/session/doc_state.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <variant>

namespace zendral_engine {

using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::Viewport;
using zendral_geom::Vec2;

namespace {

// Heights and widths at or below this count as zero, since view scales are quotients of them.
constexpr double kTiny = 1e-12;

bool finite_above_tiny(double h) {
    return std::isfinite(h) && h > kTiny;
}

// Identities of documents, unique for the life of the process whichever
// thread creates them.
std::atomic<std::uint64_t> g_next_id{1};

// A mark equal to n stays: it stands for the present top of the stack. A larger one points past
// the steps that are left.
void drop_marks_above(std::vector<std::size_t>& marks, std::size_t n) {
    std::erase_if(marks, [n](std::size_t m) { return m > n; });
}

} // namespace

bool View::valid() const {
    return center.is_finite() && finite_above_tiny(height);
}

// The mode gives 0, 1 or 3 and the flags add their own bits. Mode All with auto_ and combine_zoom
// gives 1 + 4 + 16 = 21.
int UndoCtl::bits() const {
    int b = 0;
    switch (mode) {
    case UndoControl::All:
        b = 1;
        break;
    case UndoControl::None:
        b = 0;
        break;
    case UndoControl::One:
        b = 1 + 2;
        break;
    }
    if (auto_) b += 4;
    if (group) b += 8;
    if (combine_zoom) b += 16;
    if (combine_layer) b += 32;
    return b;
}

BlockEdit::BlockEdit(std::string block_name_, DocState saved_,
                     std::shared_ptr<const Drawing> baseline_)
    : block_name(std::move(block_name_)), saved(std::make_unique<DocState>(std::move(saved_))),
      baseline(std::move(baseline_)) {}

// The saved state is owned and therefore copied in full, while the baseline drawing is shared. A
// moved-from edit has no saved state left and must not be copied.
BlockEdit::BlockEdit(const BlockEdit& other)
    : block_name(other.block_name), stored(other.stored),
      saved(std::make_unique<DocState>(*other.saved)), baseline(other.baseline),
      base_point(other.base_point), current_drawing(other.current_drawing) {}

BlockEdit& BlockEdit::operator=(const BlockEdit& other) {
    if (this != &other) {
        // Copy first: `other` may live inside the state this edit owns.
        auto copy = std::make_unique<DocState>(*other.saved);
        block_name = other.block_name;
        stored = other.stored;
        baseline = other.baseline;
        base_point = other.base_point;
        current_drawing = other.current_drawing;
        saved = std::move(copy);
    }
    return *this;
}

BlockEdit::BlockEdit(BlockEdit&&) noexcept = default;
BlockEdit& BlockEdit::operator=(BlockEdit&&) noexcept = default;
BlockEdit::~BlockEdit() = default;

// Compares pointers, not contents: a drawing changed back by hand still counts as dirty. During a
// block edit `drawing` is held against the edit's baseline, and the document's own drawing, kept
// in the edit's saved state, against the last save.
bool DocState::is_dirty() const {
    if (!block_edit) return drawing != saved;
    return block_edit->saved->drawing != saved || drawing != block_edit->baseline;
}

bool DocState::at_restored_state() const {
    // The null test matters: an expired `restored` locks to null and would otherwise equal a
    // missing drawing.
    return drawing != nullptr && restored.lock() == drawing;
}

DocState DocState::make(Drawing d, std::string name, std::optional<std::string> path) {
    DocState s;
    s.drawing = std::make_shared<Drawing>(std::move(d));
    // Sharing one pointer makes the new document start out as saved.
    s.saved = s.drawing;
    s.name = std::move(name);
    s.path = std::move(path);
    // Relaxed order is enough, as the number must only be unique and orders no other memory.
    s.id = g_next_id.fetch_add(1, std::memory_order_relaxed);
    return s;
}

// --- Spaces and viewports ---

namespace {

Space layout_space(const DocState& doc) {
    return doc.layout ? Space::paper(*doc.layout) : Space::model();
}

// The stored view of the current layout's space, or none.
const View* stored_view(const DocState& doc) {
    const Space space = layout_space(doc);
    for (const auto& [s, v] : doc.views)
        if (s == space) return &v;
    return nullptr;
}

View stored_view_or_default(const DocState& doc) {
    const View* v = stored_view(doc);
    return v ? *v : kDefaultView;
}

// The viewport zooms act on directly: active, not locked, wider than 1e-12.
bool zoomable(const Viewport& vp) {
    // The height needs no test, as active_viewport_data has already refused a viewport without
    // one.
    return !vp.locked && vp.width > kTiny;
}

} // namespace

// A usable active viewport means editing the model through the sheet. If its handle no longer
// leads to one, edits go to the layout's own space.
Space DocState::edit_space() const {
    if (active_viewport_data()) return Space::model();
    return layout_space(*this);
}

// Looks the handle up afresh on each call, so an erased viewport reads as none. The result is a
// copy and stays valid when the drawing is modified.
std::optional<std::pair<Handle, Viewport>> DocState::active_viewport_data() const {
    if (!active_viewport || !drawing) return std::nullopt;
    const zendral_model::EntityStore* store = drawing->space(layout_space(*this));
    if (!store) return std::nullopt;
    const zendral_model::EntityPtr* e = store->get(*active_viewport);
    if (!e || !*e) return std::nullopt;
    const Viewport* vp = (*e)->kind.get<Viewport>();
    // Written as negated comparisons so that NaN is refused along with zero and negative heights.
    if (!vp || !(vp->height > kTiny) || !(vp->viewHeight > kTiny)) return std::nullopt;
    return std::pair{*active_viewport, *vp};
}

std::optional<Viewport> DocState::zoom_viewport() const {
    auto vp = active_viewport_data();
    if (vp && zoomable(vp->second)) return vp->second;
    return std::nullopt;
}

double DocState::zoom_aspect(double default_ratio) const {
    auto vp = zoom_viewport();
    return vp ? vp->width / vp->height : default_ratio;
}

// --- Views ---

View DocState::view() const {
    const View v = stored_view_or_default(*this);
    auto avp = active_viewport_data();
    if (!avp) return v;
    const Viewport& vp = avp->second;
    // Model units per sheet unit.
    const double k = vp.viewHeight / vp.height;
    // With a viewport 100 high showing 200 model units, k is 2. A sheet view 150 high, centred 30
    // to the right of the viewport, then reads as 300 high and 60 to the right of viewCenter.
    return View{vp.viewCenter + k * (v.center - vp.center.xy()), k * v.height};
}

// The inverse of view. False means that the converted view was unusable or the space was missing,
// and no view was stored. Without an active viewport the view is stored unchecked, so callers test
// it first where needed.
bool DocState::store_view(View v) {
    auto avp = active_viewport_data();
    if (!avp) {
        put_paper_view(v);
        return true;
    }
    const auto& [handle, vp] = *avp;
    const Vec2 c = vp.center.xy();
    if (vp.locked) {
        // The sheet moves under a locked viewport; its content stays.
        const double k = vp.viewHeight / vp.height;
        const View paper{c + (v.center - vp.viewCenter) / k, v.height / k};
        if (!paper.center.is_finite() || !finite_above_tiny(paper.height)) return false;
        put_paper_view(paper);
        return true;
    }
    // An unlocked viewport's content moves; the sheet stays.
    View paper = stored_view_or_default(*this);
    if (paper.height <= kTiny) paper.height = kTiny;
    // r is the wanted number of model units per sheet unit. A view 300 high over a sheet view 150
    // high gives 2, so a viewport 100 high must show 200.
    const double r = v.height / paper.height;
    const Vec2 view_center = v.center - r * (paper.center - c);
    const double view_height = r * vp.height;
    if (!view_center.is_finite() || !finite_above_tiny(view_height)) return false;
    zendral_model::EntityStore* store = zendral_model::make_mut(drawing).space_mut(layout_space(*this));
    if (!store) return false;
    store->modify(handle, [&](zendral_model::Entity& e) {
        if (auto* w = e.kind.get<Viewport>()) {
            w->viewCenter = view_center;
            w->viewHeight = view_height;
        }
    });
    return true;
}

void DocState::put_paper_view(View v) {
    const Space space = layout_space(*this);
    for (auto& [s, stored] : views) {
        if (s == space) {
            stored = v;
            return;
        }
    }
    views.emplace_back(space, v);
}

bool DocState::set_view(View v) {
    if (!v.valid()) return false;
    // Read before storing, because store_view changes what view returns.
    const View old = view();
    if (!store_view(v)) return false;
    if (v == old) return true;
    previous_views.push_back(old);
    if (previous_views.size() > kMaxPreviousViews)
        previous_views.erase(previous_views.begin(),
                             previous_views.end() - static_cast<std::ptrdiff_t>(kMaxPreviousViews));
    return true;
}

// For changes that should leave no entry among the previous views.
bool DocState::set_view_quiet(View v) {
    return v.valid() && store_view(v);
}

// With a zoomable viewport the frame is what that viewport shows, not the whole screen.
View DocState::zoom_frame() const {
    if (auto vp = zoom_viewport()) return View{vp->viewCenter, vp->viewHeight};
    return view();
}

bool DocState::set_zoom_frame(View frame) {
    if (auto vp = zoom_viewport()) {
        // The screen view that shows this frame through the viewport, given
        // the sheet view that stays where it is.
        const View paper = stored_view_or_default(*this);
        const double k = frame.height / vp->height;
        // store_view divides this height by the sheet view's and gets k back, so the viewport ends
        // with exactly the centre and height of `frame`.
        return set_view(
            View{frame.center + k * (paper.center - vp->center.xy()), paper.height * k});
    }
    return set_view(frame);
}

// Called with the layouts of the drawing that was replaced. A current layout still present by name
// needs nothing; otherwise it is followed to its other name or given up for model space.
void DocState::follow_layout(const std::vector<zendral_model::Layout>& old_layouts) {
    if (!layout) return;
    const std::string& current = *layout;
    for (const auto& l : drawing->layouts)
        if (l.name == current) return;

    auto in_old = [&](const std::string& name) {
        return std::any_of(old_layouts.begin(), old_layouts.end(),
                           [&](const zendral_model::Layout& l) { return l.name == name; });
    };
    auto old = std::find_if(old_layouts.begin(), old_layouts.end(),
                            [&](const zendral_model::Layout& l) { return l.name == current; });
    if (old != old_layouts.end()) {
        // A layout with the same tab order under a name the replaced drawing
        // did not have is the same layout under its other name.
        for (const auto& l : drawing->layouts) {
            if (l.tabOrder != old->tabOrder || in_old(l.name)) continue;
            const Space from = Space::paper(current);
            const Space to = Space::paper(l.name);
            // A view still stored under the other name is stale: the one
            // followed from the current name takes its place, so that each
            // space keeps a single entry.
            const bool has_from = std::any_of(views.begin(), views.end(),
                                              [&](const auto& e) { return e.first == from; });
            if (has_from) std::erase_if(views, [&](const auto& e) { return e.first == to; });
            for (auto& [s, v] : views)
                if (s == from) s = to;
            // Assigned last, since `current` refers to this very string.
            layout = l.name;
            return;
        }
    }
    layout.reset();
    // The handle belonged to the layout that is gone.
    active_viewport.reset();
}

// --- Undo stacks ---

void DocState::push_undo(Snapshot snapshot) {
    // A new change starts another line of history, so the undone steps can no longer be redone.
    redo.clear();
    switch (undo_ctl.mode) {
    case UndoControl::None:
        undo.clear();
        return;
    case UndoControl::One:
        undo.clear();
        undo.push_back(std::move(snapshot));
        return;
    case UndoControl::All:
        break;
    }
    const std::size_t n = undo.size();
    // Marks and a group start left above the stack by earlier undos would otherwise come to point
    // at unrelated new steps.
    drop_marks_above(undo_ctl.marks, n);
    if (undo_ctl.group && *undo_ctl.group > n) undo_ctl.group = n;
    undo.push_back(std::move(snapshot));

    if (undo.size() > kMaxUndo) {
        const std::size_t excess = undo.size() - kMaxUndo;
        undo.erase(undo.begin(), undo.begin() + static_cast<std::ptrdiff_t>(excess));
        // Depths move down with the stack. With one step dropped, 5 becomes 4, and both 1 and 0
        // become 0.
        auto lower = [excess](std::size_t i) { return i > excess ? i - excess : 0; };
        for (std::size_t& m : undo_ctl.marks) m = lower(m);
        if (undo_ctl.group) undo_ctl.group = lower(*undo_ctl.group);
    }
}

// A group begun at depth 3 with 6 steps on the stack leaves 4, the last of them labelled as the
// group. A group without changes is closed too and still returns true.
bool DocState::end_undo_group() {
    if (!undo_ctl.group) return false;
    const std::size_t a = *undo_ctl.group;
    undo_ctl.group.reset();
    if (a < undo.size()) {
        // The step at `a` holds the drawing before the group's first change,
        // so one undo now takes back the whole group.
        undo.resize(a + 1);
        undo[a].label = "Group";
    }
    drop_marks_above(undo_ctl.marks, a);
    return true;
}

void DocState::set_undo_control(UndoControl mode) {
    undo_ctl.mode = mode;
    if (mode == UndoControl::All) return;
    // These depths refer to a stack that is about to be cut down to its newest step or to nothing.
    undo_ctl.group.reset();
    undo_ctl.marks.clear();
    redo.clear();
    const std::size_t keep = mode == UndoControl::One ? 1 : 0;
    if (undo.size() > keep)
        undo.erase(undo.begin(), undo.end() - static_cast<std::ptrdiff_t>(keep));
}

// Marks the present depth and returns how many marks are now set. At the limit the oldest mark
// makes room, so the count stays at kMaxMarks.
std::size_t DocState::undo_mark() {
    const std::size_t n = undo.size();
    drop_marks_above(undo_ctl.marks, n);
    const bool full = undo_ctl.marks.size() >= kMaxMarks;
    undo_ctl.marks.push_back(n);
    if (full) undo_ctl.marks.erase(undo_ctl.marks.begin());
    return undo_ctl.marks.size();
}

} // namespace zendral_engine
