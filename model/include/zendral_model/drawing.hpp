// One document: header variables, tables and styles, block definitions, the
// entities of model space and of every layout, pass-through DXF data, the
// parametric data, annotation scales, hidden objects, a pending reference edit
// and the counter that hands out new handles.
//
// Copying a drawing is cheap: the entity stores share their chunks, and the
// block definitions and the foreign store are shared by pointer. A shared
// piece is copied only when a holder changes it (`make_mut`).
//
//   Drawing d = Drawing::new_metric();
//   auto h = d.add(Space::model(), Common{}, EntityKind{Line{}});  // Handle 256
//   Drawing snapshot = d;                                          // shares everything
//   d.modify_entity(*h, [](Entity& e) { e.common.layer = "Walls"; });
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_model/anno_display.hpp"
#include "zendral_model/anno_scale.hpp"
#include "zendral_model/constraint.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/make_mut.hpp"
#include "zendral_model/named_table.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_model/refedit.hpp"
#include "zendral_model/space.hpp"
#include "zendral_model/store.hpp"
#include "zendral_model/tables.hpp"
#include "zendral_geom/bounds.hpp"

namespace zendral_model {

// The error of document operations.
struct DocError {
    struct NoSuchLayer {
        std::string name;
        friend bool operator==(const NoSuchLayer&, const NoSuchLayer&) = default;
    };
    struct NoSuchBlock {
        std::string name;
        friend bool operator==(const NoSuchBlock&, const NoSuchBlock&) = default;
    };
    struct NoSuchEntity {
        Handle handle;
        friend bool operator==(const NoSuchEntity&, const NoSuchEntity&) = default;
    };
    struct Message {
        std::string text;
        friend bool operator==(const Message&, const Message&) = default;
    };

    std::variant<NoSuchLayer, NoSuchBlock, NoSuchEntity, Message> v;

    // "no such layer `A`", "no such block `B`", "no such entity Handle(4660)",
    // or the message text.
    std::string message() const;

    friend bool operator==(const DocError&, const DocError&) = default;
};

// An object of a DXF file that the model does not represent, kept verbatim.
struct ForeignObject {
    std::string kind; // the record type, as read
    std::vector<RawTag> tags; // the groups after its 0 group, in file order
    Handle handle;            // its handle in the file it was read from
    friend bool operator==(const ForeignObject&, const ForeignObject&) = default;
};

// Extra DXF data of one modelled entity, table record or block definition,
// kept as read: links to kept objects, other applications' extended data,
// a colour-book name and the common groups the model has no field for.
struct ForeignExtra {
    std::optional<Handle> xdictionary;
    std::vector<Handle> reactors;
    std::vector<RawTag> xdata;
    std::optional<std::pair<std::string, std::string>> book_color; // (420 text, 430 text)
    std::vector<RawTag> groups;
    friend bool operator==(const ForeignExtra&, const ForeignExtra&) = default;
};

// A record named independently of its handle: (table, upper-case name), such
// as ("LAYER", "WALLS") or ("NOD", "ACAD_GROUP").
using Identity = std::pair<std::string, std::string>;

// What the DXF reader found in a file and the model does not represent, so
// that the writer can put it back.
struct Foreign {
    std::vector<std::vector<RawTag>> classes; // kept CLASS records, groups after the 0 group
    std::vector<ForeignObject> objects;       // kept OBJECTS records, in file order
    // Kept objects the root dictionary names: (entry name as written, handle).
    std::vector<std::pair<std::string, Handle>> root_entries;
    std::map<Handle, ForeignExtra> by_handle;  // entities
    std::map<Identity, ForeignExtra> by_name;  // table records, table headers, blocks
    // The identity of each modelled record the kept data refers to, by its
    // handle in the file read.
    std::map<Handle, Identity> handle_identities;
    std::vector<RawTag> acds_data; // the data-store section, in file order
    // The STYLE records that declare shape files (no name, flag 1): the
    // shapes of the drawing draw from them, and the model has no text style
    // for them. Each holds the groups after its subclass markers, as read.
    // The STYLE table writes them back; they are no concern of the pass
    // that puts the rest back, and `empty` does not look at them.
    std::vector<std::vector<RawTag>> shape_files;

    // The handles named by the 320 groups of the data-store section; values
    // that do not read as hexadecimal handles are skipped.
    std::set<Handle> data_store_entities() const;

    // The blocks a record kept as read names, upper-cased, in the order it
    // names them: the text of its group 2 groups, and the blocks whose BLOCK
    // or BLOCK_RECORD held a handle its pointer groups give. Extended data is
    // not looked at. Whether such a block exists is the caller's question.
    std::vector<std::string> kept_block_refs(const std::vector<RawTag>& tags) const;

    bool empty() const {
        return classes.empty() && objects.empty() && root_entries.empty() && by_handle.empty() &&
               by_name.empty() && handle_identities.empty() && acds_data.empty();
    }

    friend bool operator==(const Foreign&, const Foreign&) = default;
};

class Committed;

// New handles taken at once (`Drawing::take_handles`), the k-th as given
// k-th: a run from the counter when it had room for all of them (no list is
// made for a million), else the list of them.
struct NewHandles {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::vector<Handle> listed; // the handles, unless they are the run

    std::size_t size() const { return static_cast<std::size_t>(count); }
    Handle operator[](std::size_t k) const { return listed.empty() ? Handle{first + k} : listed[k]; }
};

struct Drawing {
    Header header;
    std::shared_ptr<const Foreign> foreign = std::make_shared<Foreign>();
    // The symbol tables, in table order, each with its index by name (the
    // copies of a drawing share the indexes until a table changes).
    NamedTable<Layer> layers;
    NamedTable<Linetype> linetypes;
    NamedTable<TextStyle> text_styles;
    NamedTable<DimStyle> dim_styles;
    NamedTable<MLeaderStyle> mleader_styles;
    NamedTable<TableStyle> table_styles;
    NamedTable<MLineStyle, TrimmedAsciiFold> mline_styles;
    // Keyed by the exact bytes of the name; each block holds its own store.
    std::map<std::string, std::shared_ptr<const Block>> blocks;
    EntityStore model;           // model-space entities in draw order
    std::vector<Layout> layouts; // in table order, each with its own store
    std::vector<NamedView> views;
    std::vector<VportConfig> vport_configs;
    std::vector<Ucs> ucs;
    std::vector<LayerState> layer_states;
    std::vector<Group> groups;
    NamedTable<PlotStyleTable, TrimmedAsciiFold> plot_style_tables;
    std::vector<Constraint> constraints;
    Parametric parametric;
    NamedTable<AnnoScale, TrimmedAsciiFold> anno_scales;
    std::uint64_t next_handle = 256; // the handle the next added entity receives
    // Once the counter has reached the largest handle (a file read with a
    // handle or a seed there), new handles come from the free ranges below
    // it: the search for one starts here and only moves up, so that no
    // handle is given twice. A file written from such a drawing numbers its
    // own records from here too, and stores this as the drawing's counter.
    std::uint64_t free_from = 256;
    // Where the run of handles that nothing held from `free_from` on ended
    // when the search last looked at every record (exclusive): the search
    // takes the next handle of the run without looking again. Not above
    // `free_from` when unknown.
    std::uint64_t free_to = 0;
    // The counter a file written from this drawing numbers its own records
    // from, when below next_handle; 0 when it is next_handle. A drawing read
    // from a file this system wrote in a release without multileaders holds
    // the records written in place of them as entities, under handles the
    // writer gave them: numbered from that file's counter again, passing over
    // them, the file comes out as it was.
    std::uint64_t writer_base = 0;
    std::set<Handle> hidden;         // hidden by the object hide and isolate commands
    std::vector<std::string> notes;  // conversion notes of a drawing read from DWG
    std::optional<RefEdit> refedit;  // the pending in-place reference edit
    // The DXF reader's count of records it dropped, by section name.
    std::map<std::string, std::uint64_t> dropped_records;

    // Minimal tables: layers "0" and "Defpoints", three linetypes, one of each
    // style named "Standard", layouts "Layout1" and "Layout2", the imperial
    // annotation scales and an empty header.
    static Drawing bare();
    // The bare drawing with the metric header, the metric scales and the
    // current dimension style "ISO-25".
    static Drawing new_metric();

    // Adds an entity with a new handle to a space, creating its layer when no
    // layer matches. Fails, with nothing changed, when the space does not exist
    // or no new handle is left.
    zendral_base::Result<Handle, DocError> add(const Space& space, Common common, EntityKind kind);
    // A handle for a new record: the counter's, which moves on; once the
    // counter is at the largest handle (which is never given), the first
    // handle from `free_from` up that nothing of the drawing holds (nor names
    // as an attribute's record, a data-store entry, a hidden object or a
    // group member), and `free_from` moves past it. None only when every
    // handle is held.
    std::optional<Handle> take_handle();
    // `count` handles for new records, each as `take_handle` would give it in
    // turn, looking at the drawing's records at most once; none, with the
    // counter as it was, when fewer are left.
    std::optional<NewHandles> take_handles(std::uint64_t count);
    // Whether `take_handle` may still give a handle, without looking at the
    // records: false once the counter is at the top and a search found every
    // handle from `free_from` up held.
    bool has_free_handle() const;
    // Whether an entity of a space or a block definition holds the handle,
    // or the foreign store keeps a record or extra data under it.
    bool holds_handle(Handle h) const;
    // Where the counter stands now; at the largest handle, with the run of
    // free handles the search gives from looked up, so that `given_since`
    // tells exactly which handles were given after it.
    HandleMark handle_mark();
    // Whether `take_handle` or `take_handles` may have given the handle after
    // the mark was taken: from the counter, or from the run of free handles
    // the search stood in then. A record of the drawing that held one of
    // those handles before stays the caller's to tell apart.
    bool given_since(const HandleMark& mark, Handle h) const;
    // Whether the handle was given after `earlier`, an earlier state of this
    // drawing: from the counter, or by the search from what nothing of
    // `earlier` held.
    bool given_since(const Drawing& earlier, Handle h) const;
    // Removes an entity of model space or a layout; null when none has the handle.
    EntityPtr remove_entity(Handle h);
    // Runs `change` once on a private copy of the entity; NoSuchEntity when no
    // space holds it. The change must not alter the handle.
    zendral_base::Result<void, DocError> modify_entity(Handle h,
                                                       const std::function<void(Entity&)>& change);

    // The entity of model space or a layout (model space first); null when none.
    const EntityPtr* entity(Handle h) const;
    // The space whose store holds the handle; block contents are not searched.
    std::optional<Space> space_of(Handle h) const;
    // The store of a space; a layout name must match byte for byte.
    const EntityStore* space(const Space& s) const;
    EntityStore* space_mut(const Space& s);

    // Lookups by name, ignoring the case of ASCII letters; first match in
    // table order, null when none.
    const Layer* layer(std::string_view name) const;
    Layer* layer_mut(std::string_view name);
    const Linetype* linetype(std::string_view name) const;
    const TextStyle* text_style(std::string_view name) const;
    const DimStyle* dim_style(std::string_view name) const;
    const Layout* layout(std::string_view name) const;
    // The exact name first, then the first block in name order that matches
    // ignoring the case of ASCII letters.
    const std::shared_ptr<const Block>* block(std::string_view name) const;
    // The associative-array parameters behind a block reference: a copy of
    // those its block carries, with the block names synchronised against the
    // item references the block holds. None for any other entity, for an
    // ordinary block, and for an array block whose items do not match.
    std::optional<ArrayParams> array_params(const Entity& e) const;

    // Appends a default layer of that name unless one matches; true when it did.
    bool ensure_layer(std::string_view name);
    // The prefix followed by the smallest number from 1 up that names no block
    // (ignoring the case of ASCII letters).
    std::string anonymous_block_name(std::string_view prefix) const;
    // False when the entity is invisible, its layer is off or frozen, or it is
    // hidden; an entity on a layer that does not exist is shown.
    bool is_visible(const Entity& e) const;
    bool is_hidden_object(Handle h) const { return hidden.contains(h); }

    // The settings in which the header's dimension variables differ from the
    // current dimension style: a JSON object from style field key to value.
    nlohmann::json dim_overrides() const;
    // Copies the current dimension style into the dimension variables the
    // header holds.
    void sync_dim_vars();

    // The drawing as it would be without the pending reference edit: the
    // drawing itself when none is pending, else a discarded copy.
    Committed committed() const;
    // Ends the edit the record describes without saving it: working copies of
    // block entities and faded copies are removed, the reference shows as it
    // did before, and the pending edit is cleared. `edit` may be this
    // drawing's own record or that of a drawing this one was copied from.
    void end_refedit_discard(const RefEdit& edit);

    // The box of every shown entity of model space or of one layout's paper
    // space (the layout named byte for byte), as displayed at the current
    // annotation scale; empty when nothing shows or the layout is missing.
    // Each block definition is measured once per call.
    zendral_geom::Bounds2 extents(const Space& space) const;

    // The first scale of the drawing's list named `name` (trimmed, ASCII
    // letters folded); null when none.
    const AnnoScale* anno_scale(std::string_view name) const;
    // The scale CANNOSCALE names when its units are usable, else 1:1.
    AnnoScale current_anno_scale() const;
    // How the entity shows at the current annotation scale: as stored, as a
    // scaled copy, or not at all (ANNOALLVISIBLE 0 and no scale matches).
    AnnoDisplay anno_draw(const Entity& e) const;
    // Whether the style, block definition or (for hatches) HPANNOTATIVE that
    // a new entity of this kind follows makes it annotative.
    bool annotative_by_style(const EntityKind& kind) const;

    // The first multiline style named `name` (trimmed, ASCII letters folded);
    // null when none.
    const MLineStyle* mline_style(std::string_view name) const;
    // The style CMLSTYLE names, else "STANDARD", else the default style.
    MLineStyle current_mline_style() const;
};

// The result of Drawing::committed: the drawing itself, or an owned copy.
class Committed {
  public:
    // Refers to the drawing, which must outlive this value.
    explicit Committed(const Drawing* self) : self_(self) {}
    explicit Committed(Drawing&& owned) : owned_(std::move(owned)) {}

    const Drawing& get() const { return owned_ ? *owned_ : *self_; }
    const Drawing& operator*() const { return get(); }
    const Drawing* operator->() const { return &get(); }
    // True when the result is a copy, not the drawing itself.
    bool is_copy() const { return owned_.has_value(); }

  private:
    const Drawing* self_ = nullptr;
    std::optional<Drawing> owned_;
};

} // namespace zendral_model
