// One open drawing as the engine keeps it: the current drawing (shared,
// copy-on-write), the undo and redo stacks of whole-drawing snapshots with
// their UNDO control state, the selection, file name and path, the drawing as
// last saved, a change counter, the current layout tab, the paper-space
// viewport the user works through, one stored view per space, the views to go
// back to, the tiled model viewports and the block-editor session.
//
// A snapshot holds a drawing pointer, never a copy: pushing an undo step costs
// a pointer copy, and whether the drawing changed is always a question of
// pointer identity (`drawing` is not the pointer remembered earlier).
//
//   DocState doc = DocState::make(Drawing::bare(), "Drawing1", std::nullopt);
//   auto before = doc.drawing;
//   make_mut(doc.drawing).add(Space::model(), Common{}, kind);
//   if (doc.drawing != before) doc.push_undo({"Line", doc.selection, before});
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_base/file_stamp.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_base::disk {
class ClaimLock;
}

namespace zendral_engine {

// The region shown on screen: its centre and height in drawing units. The
// height is also the VIEWSIZE system variable.
struct View {
    zendral_geom::Vec2 center{6.0, 4.5};
    double height = 10.0;

    // Finite centre and a finite height above 1e-12.
    bool valid() const;

    friend bool operator==(const View&, const View&) = default;
};

// The view of a space that has never been shown: centre (6, 4.5), height 10.
inline constexpr View kDefaultView{};

// One undo or redo step: the drawing and the selection as they were before the
// step, and what the step undoes ("Line", "Group", "Block Editor"...).
struct Snapshot {
    std::string label;
    std::vector<zendral_model::Handle> selection;
    std::shared_ptr<const zendral_model::Drawing> drawing;
};

// UNDO Control: full undo, no undo, or only the last step.
enum class UndoControl : std::uint8_t { All = 0, None = 1, One = 2 };

// The state the UNDO command's Control, Auto, Begin/End and Mark options set.
struct UndoCtl {
    // Start of an open Begin/End group: the length of the undo stack when the
    // group began.
    std::optional<std::size_t> group;
    // Undo stack lengths at which marks were set, non-decreasing, at most 1000.
    std::vector<std::size_t> marks;
    // UNDO Auto. (`auto` is a C++ keyword, hence the underscore.) This flag and
    // the two combine flags are stored and reported only.
    bool auto_ = true;
    bool combine_zoom = true;  // UNDO Control Combine
    bool combine_layer = true; // UNDO Control Layer
    UndoControl mode = UndoControl::All;

    // The UNDOCTL value: 1 (All), 0 (None) or 3 (One), plus 4 for auto, 8 for
    // an open group, 16 for combine_zoom and 32 for combine_layer.
    int bits() const;
};

// The tiled model viewports the user works in, remembered beside the drawing:
// each tile's rectangle (lower-left and upper-right corner as fractions of the
// canvas), each tile's view and the current tile. Empty for an undivided model
// space and for a new document.
struct ModelTiles {
    std::vector<std::pair<zendral_geom::Vec2, zendral_geom::Vec2>> rects;
    std::vector<View> views;
    std::size_t active = 0;
};

// One live tile as the canvas shows it: its rectangle (fractions of the
// canvas, from the left and bottom edges), its view and whether it is the
// current tile.
struct ModelTile {
    zendral_geom::Vec2 lower_left;
    zendral_geom::Vec2 upper_right;
    zendral_geom::Vec2 view_center;
    double view_height = 0.0;
    bool current = false;

    friend bool operator==(const ModelTile&, const ModelTile&) = default;
};

struct DocState;

// The name that stands for the document itself in the block editor.
inline constexpr std::string_view kCurrentDrawing = "<Current Drawing>";

// The block-editor session of a document: the block being edited (its stored
// name, the name given for a new block, or "<Current Drawing>"), its entities
// in block coordinates as opened or last saved, the whole document state to
// return to, the editing drawing as it was at opening or at the last save,
// the block's base point and whether the document itself is being edited.
// Copying a block edit copies the document state inside it.
struct BlockEdit {
    std::string block_name;
    zendral_model::EntityStore stored;
    std::unique_ptr<DocState> saved; // never null
    std::shared_ptr<const zendral_model::Drawing> baseline;
    zendral_geom::Vec2 base_point;
    bool current_drawing = false;

    BlockEdit(std::string block_name, DocState saved,
              std::shared_ptr<const zendral_model::Drawing> baseline);
    BlockEdit(const BlockEdit& other);
    BlockEdit& operator=(const BlockEdit& other);
    BlockEdit(BlockEdit&&) noexcept;
    BlockEdit& operator=(BlockEdit&&) noexcept;
    ~BlockEdit();

    // The saved document's drawing with the edited block put in under the
    // target name (the block's entities taken from `editing`'s model space,
    // moved back by the base point); the document itself when the editor is
    // on it and the target is "<Current Drawing>". Refuses a block that would
    // contain a reference to itself. Changes nothing.
    EngineResult<zendral_model::Drawing> compose(const zendral_model::Drawing& editing,
                                                 std::string_view target) const;
};

// The most undo steps a document keeps, the most marks, the most views to go
// back to.
inline constexpr std::size_t kMaxUndo = 2000;
inline constexpr std::size_t kMaxMarks = 1000;
inline constexpr std::size_t kMaxPreviousViews = 50;

// Everything the engine keeps about one open drawing. Copying shares every
// drawing pointer and keeps the id.
struct DocState {
    std::shared_ptr<const zendral_model::Drawing> drawing;
    // Oldest first. Double-ended: once the undo stack is full, every new step
    // drops the oldest, which must not move every other.
    std::deque<Snapshot> undo;
    std::deque<Snapshot> redo;
    UndoCtl undo_ctl;
    std::vector<zendral_model::Handle> selection; // selection order, no duplicates
    std::vector<zendral_model::Handle> previous_selection;
    std::optional<std::string> path; // none for an untitled drawing
    std::string name;                // the tab title
    // The drawing as last opened or saved; the document has unsaved changes
    // when this is not the same pointer as `drawing`.
    std::shared_ptr<const zendral_model::Drawing> saved;
    std::uint64_t revision = 1;
    std::optional<std::string> layout; // the current layout tab; none is model space
    ModelTiles tiles;
    // The paper-space viewport through which the user works in model space.
    std::optional<zendral_model::Handle> active_viewport;
    // The stored view of each space that has been shown, one entry a space.
    std::vector<std::pair<zendral_model::Space, View>> views;
    std::vector<View> previous_views; // oldest first, at most 50
    std::uint64_t id = 0;             // unique for the life of the process
    std::uint8_t source_format = 0;   // the kind of file the drawing came from
    // The file of `path` as this drawing last read or wrote it: a save over
    // it tells by this whether someone else wrote it since. None when not
    // known (a drawing read from data, a path set by hand).
    std::optional<zendral_base::disk::Stamp> on_disk;
    // This process's claim on that file, when the session claims the files
    // it opens (Session::claim_files); shared by copies of the document.
    std::shared_ptr<const zendral_base::disk::ClaimLock> claim;
    std::optional<BlockEdit> block_edit;
    // The drawing that the newest undo or redo put back. It is a state that
    // had its after-command upkeep when it was made, so the upkeep must not
    // run on it again: compared with the state it replaced, it would take the
    // way back for an edit and, say, let an associative hatch go.
    std::weak_ptr<const zendral_model::Drawing> restored;

    // A new document on the drawing: `drawing` and `saved` the same pointer,
    // revision 1, the next id of the process-wide counter (starting at 1).
    static DocState make(zendral_model::Drawing drawing, std::string name,
                         std::optional<std::string> path);

    // Whether the document has changes not yet saved, by identity of the
    // shared drawing versions. In the block editor the host drawing kept for
    // the return is compared with the saved one, and the editor's own edits
    // count too.
    bool is_dirty() const;
    // Whether `drawing` is the very state the newest undo or redo put back.
    bool at_restored_state() const;

    // --- Spaces and viewports ---

    // Where new and edited entities go: model space while working through a
    // viewport, else the current layout's paper space, else model space.
    zendral_model::Space edit_space() const;
    // The viewport the user works through: present when `active_viewport`
    // names a viewport entity of the current layout's store whose height and
    // view height are both above 1e-12. Gives its handle and a copy of its data.
    std::optional<std::pair<zendral_model::Handle, zendral_model::Viewport>>
    active_viewport_data() const;
    // The active viewport's data when it is not locked and wider than 1e-12;
    // zooms then act on the viewport itself.
    std::optional<zendral_model::Viewport> zoom_viewport() const;
    // The width-to-height ratio zooms should fit: the zoomable viewport's, else
    // the given default (the canvas ratio).
    double zoom_aspect(double default_ratio) const;

    // --- Views ---

    // The view on screen: the current layout's stored view, or, through an
    // active viewport, the model-space region that fills the screen.
    View view() const;
    // Shows the view and records the replaced one for going back (unless it
    // is the same). False, with nothing changed, for an invalid view or one
    // that cannot be stored.
    bool set_view(View v);
    // Like set_view, without recording the replaced view.
    bool set_view_quiet(View v);
    // Stores a view with no validity check of its own and no history: the
    // current layout's stored view, or, through an active viewport, the sheet
    // (locked viewport) or the viewport's own view (unlocked). False when the
    // result would not be finite or its height not above 1e-12.
    bool store_view(View v);
    // Replaces the stored view of the current layout's space, or adds one.
    void put_paper_view(View v);
    // The view zooms work on: the zoomable viewport's own view, else view().
    View zoom_frame() const;
    // The inverse of zoom_frame, recorded for going back like set_view.
    bool set_zoom_frame(View frame);
    // Keeps `layout` meaningful after an undo or redo replaced the drawing;
    // `old_layouts` are the layouts of the drawing that was replaced. A renamed
    // layout is followed by its tab order; a vanished one sends the document
    // back to model space.
    void follow_layout(const std::vector<zendral_model::Layout>& old_layouts);

    // --- Undo stacks ---

    // Records one step: empties the redo stack, then keeps the snapshot as the
    // UNDO Control mode says (all steps, none, or only the last), trimming the
    // oldest beyond 2000 and keeping marks and the open group in step.
    void push_undo(Snapshot snapshot);
    // Closes an open Begin/End group into one step labelled "Group"; false
    // when no group was open.
    bool end_undo_group();
    // Sets the UNDO Control mode; leaving All drops the group, the marks, the
    // redo stack and all but the newest step (One) or every step (None).
    void set_undo_control(UndoControl mode);
    // Sets a mark at the current stack length; the number of marks kept.
    std::size_t undo_mark();

    // --- Block editor (the failures change nothing) ---

    // Opens the editor on the block of that name (exact, then ASCII case
    // ignored), on a new empty block when `create` is set and no block has
    // the name, or on the document itself for "<Current Drawing>" (trimmed,
    // any case). The block's entities move so that its base point sits at
    // the origin of the editing drawing's model space.
    EngineResult<void> open_block_editor(std::string_view name, bool create);
    // Switches into editor mode: the history, the selections, the tiles and
    // views are left behind (they wait in the edit's saved state) and model
    // space becomes current.
    void enter_block_editor(BlockEdit edit);
    // Puts the edited block into the saved document under `name` (default
    // the edited block's name) as one "Block Editor" undo step of it; the
    // editor stays open on the block of that name.
    EngineResult<void> save_block_editor(std::optional<std::string_view> name);
    // Leaves the editor, first saving unsaved edits when `save` is set, and
    // gives the document back its drawing, history and views.
    EngineResult<void> close_block_editor(bool save);
    // The drawing that stands for the document when it is written out: the
    // document's drawing, or while the editor is open the saved document with
    // the block as currently edited.
    std::shared_ptr<const zendral_model::Drawing> recovery_drawing() const;
};

} // namespace zendral_engine
