// The DXF writer's state for one writing run: the growing group list, the
// handle counter, the name-to-handle maps, and the group writers every record
// writer appends with; and the context that tells record writers about other
// records. Both live for one run and are dropped with it.
//
//   W w = W::starting_at(drawing.next_handle);
//   const std::string layers = table_head(w, "LAYER", 2);
//   record_head(w, "LAYER", layers, "AcDbLayerTableRecord");
//   w.s(2, "0");
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "dxf/image.hpp"
#include "dxf/mline.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_io::dxf_raw {
struct Outside;
}

namespace zendral_model {
struct Attrib;
struct Entity;
}

namespace zendral_io::dxf_write {

// One encoded dimension-style value: a real, an integer, a text or a handle text.
struct DimValue {
    struct Real {
        double value = 0.0;
    };
    struct Int {
        std::int64_t value = 0;
    };
    struct Text {
        std::string value;
    };
    struct HandleText {
        std::string value;
    };
    std::variant<Real, Int, Text, HandleText> v;
};

// The writer state of one run.
struct W {
    std::vector<zendral_dxf::Tag> tags; // the output, in file order
    // Upper-case plot-style name -> handle text (filled while preparing).
    std::unordered_map<std::string, std::string> plot_style_handles;
    // Upper-case layer name -> layer-record handle text (the last record wins).
    std::unordered_map<std::string, std::string> layer_handles;
    // Entity -> handle texts of the records that react to it.
    std::unordered_map<zendral_model::Handle, std::vector<std::string>> reactors;
    // Entity -> handle text of the extension dictionary the writer gives it.
    std::unordered_map<zendral_model::Handle, std::string> xdictionaries;
    // A multileader written as records of other kinds (before 2007) -> the
    // handles of those records, in order: what a group of it holds instead.
    std::unordered_map<zendral_model::Handle, std::vector<std::uint64_t>> stand_ins;
    // The OBJECTS records of the multiline attributes written so far in the
    // form of releases before 2007 (their extension dictionaries and what
    // those name), whole, in the order of their attributes.
    std::vector<zendral_dxf::Tag> attrib_forms;
    std::uint64_t next = 0; // the next free handle
    // Handles the file holds that the writer does not give out (the
    // drawing's entities), in ascending order, when the writer numbers its
    // records among them: allocation passes over each. Empty when the
    // writer's handles start above all of the drawing's.
    std::vector<std::uint64_t> taken;
    std::size_t taken_at = 0; // the first of `taken` not yet passed
    // A writer whose first handle is the larger of the drawing's counter and
    // 256, plus 4096 (saturating): records of the file never take a handle
    // the drawing may still hand out.
    static W starting_at(std::uint64_t drawing_counter);

    // The counter's value as a handle, then one more, passing over the
    // handles of `taken`; at the largest value the counter stays there.
    std::uint64_t allocate();
    // `allocate` as upper-case hexadecimal text.
    std::string allocate_hex();
    // The first of `count` (at least 1) consecutive handles, none of them in
    // `taken`, all given out at once.
    std::uint64_t allocate_run(std::uint64_t count);
    // The handle `allocate` would give next, without giving it.
    std::uint64_t next_free() const;

    // Pieces of the file made only when its bytes are. A table's cells and
    // the entities of its block run to millions of groups: in a streaming
    // run, `tags` keeps one marker group for such a piece and `deferred` its
    // writer, which the byte writer calls at the marker's place so that its
    // groups go into the bytes a few at a time and are let go. Outside a
    // streaming run (the groups of one entity, a whole list of groups) the
    // writer runs at once and its groups land in `tags` like any others.
    struct Deferred {
        // Adds the piece's groups to the writer's `tags`, calling `flush`
        // now and then; `flush` takes every group out of `tags`. Called once.
        std::function<void(W&, const std::function<void()>& flush)> write;
        // Whole records (the marker is a record of its own), or groups inside
        // the record that the marker stands in.
        bool records = false;
        // The records the piece writes, by type: the class counts take them.
        std::unordered_map<std::string, std::int64_t> types;
        // The piece's bytes when they were made as its groups were (`write`
        // is then empty), and what the put-back of kept data needs of its
        // records.
        std::string bytes{};
        std::shared_ptr<dxf_raw::Outside> outside{};
    };
    // The code of the marker of groups inside a record; the marker of whole
    // records is a code-0 group. Either holds the piece's index in `deferred`
    // as an integer value, which no group the writers make has at these codes.
    static constexpr std::int32_t kInRecordMarker = std::numeric_limits<std::int32_t>::min();
    bool streaming = false;
    std::vector<Deferred> deferred;
    // How a streaming run's bytes are encoded, and whether the records of the
    // ENTITIES section go into bytes as they are made, a few thousand groups
    // at a time, rather than into `tags` (set when nothing after the sections
    // edits or reads them in the list).
    bool binary = false;
    zendral_dxf::TextForm text{};
    bool entities_as_bytes = false;

    // Writes the piece now, or defers it in a streaming run.
    void defer(Deferred piece);
    // The piece `tag` stands in for, or null when it is a group of its own.
    const Deferred* marker(const zendral_dxf::Tag& tag) const;

    void s(std::int32_t code, std::string_view text);
    // Not finite is written as 0.0.
    void f(std::int32_t code, double value);
    void i(std::int32_t code, std::int64_t value);
    // x, y, z at code, code + 10, code + 20.
    void p(std::int32_t code, const zendral_geom::Vec3& point);
    void p2(std::int32_t code, double x, double y);
    // 102 "{APP", one group of `code` per text, 102 "}"; written also when
    // `texts` is empty.
    void group(std::string_view app, std::int32_t code, const std::vector<std::string>& texts);
    // A dimension value at its style group code, or in extended data (1040,
    // 1070, 1000, 1005). In a style record an empty text and the handle "0"
    // write nothing; in extended data they are written.
    void dimval(std::int32_t code, const DimValue& value, bool xdata);
};

// One point reference of a dimension's associativity object.
struct OsnapRef {
    std::optional<zendral_model::Handle> other; // second entity of an intersection
    std::int64_t snap_type = 0;
    zendral_model::Handle entity;
    double parameter = 0.0; // near-snap parameter, 0 when unused
    zendral_geom::Vec3 point;
    // The graphics marker of the edge of the geometry the point is at (a
    // polyline's segment, counted from 1); 0 when the reference names no edge.
    std::int64_t edge = 0;
};

// The extension dictionary and DIMASSOC object of one associative dimension.
struct AssocObj {
    std::string dictionary; // handle of the dimension's extension dictionary
    std::string dimassoc;   // handle of the DIMASSOC object
    std::vector<OsnapRef> refs;
    std::uint64_t bits = 0; // bit i: definition point i has a reference
};

// The records that mark one entity annotative for other programs: its
// extension dictionary (its associativity object's, when it has one), the
// context data manager that dictionary names, the dictionary of its scales,
// and one context data record per scale the file lists.
struct AnnoObj {
    const zendral_model::Entity* entity = nullptr;
    std::string dictionary;
    bool shared = false; // the dictionary is the associativity object's
    std::string manager;
    std::string scales;
    // The type of its context data records; empty when none is written (the
    // releases before 2007, and the kinds whose records the file does not get).
    std::string_view record_type;
    struct Context {
        std::string handle;
        std::string scale; // the SCALE object
        double factor = 1.0;
    };
    std::vector<Context> contexts;
};

// The entity a leader record names as the one it points out, and what kind
// of annotation that is (group 73: 0 multiline text, 1 feature control
// frame, 2 block reference).
struct LeaderTarget {
    zendral_model::Handle entity;
    std::int64_t kind = 0;
};

// A name -> optional handle text lookup, as the dimension-value encoder
// takes them.
using NameLookup = std::function<std::optional<std::string>(std::string_view)>;
struct EncodeLookups {
    NameLookup text_style;
    NameLookup arrow_block;
    NameLookup linetype;
};

// What record writers must know about other records. Maps keyed by names
// hold the names upper-cased in ASCII.
struct Ctx {
    std::vector<std::pair<std::string, std::string>> table_styles;   // (name, handle)
    std::vector<std::pair<std::string, std::string>> mleader_styles; // (name, handle)
    std::unordered_map<zendral_model::Handle, std::size_t> viewport_layouts;
    std::unordered_map<zendral_model::Handle, std::string> dimension_blocks;
    // The dimensions whose block the writer draws from their definition
    // points: it stands where they are, whatever offset the dimension kept.
    std::unordered_set<zendral_model::Handle> drawn_dimension_blocks;
    std::unordered_map<std::string, std::string> text_styles;
    std::unordered_map<std::string, std::string> arrow_blocks; // block-record handles
    std::unordered_map<std::string, std::string> linetypes;
    // Table entity -> (its block name, block-record handle).
    std::unordered_map<zendral_model::Handle, std::pair<std::string, std::string>> table_blocks;
    std::unordered_map<std::string, std::string> block_handles; // user blocks
    dxf_mline::Plan mline_plan;
    dxf_image::Plan image_plan;
    std::unordered_map<zendral_model::Handle, AssocObj> assoc_objects; // by dimension
    std::unordered_map<zendral_model::Handle, AnnoObj> anno_objects;   // by annotative entity
    // Leader -> the entity it names (only those written in the leader's own
    // space, one leader each).
    std::unordered_map<zendral_model::Handle, LeaderTarget> leader_targets;
    // The attributes of block references written under the handle they were
    // read with, by that handle (`dxf_attribs::kept_handles`).
    std::unordered_map<zendral_model::Handle, const zendral_model::Attrib*> kept_attribs;
    zendral_dxf::Version version = zendral_dxf::Version::R2018;      // the record release

    // The handle of the first entry named `name` (ASCII case ignored), else
    // of the first entry, else "0".
    static std::string named(const std::vector<std::pair<std::string, std::string>>& list,
                             std::string_view name);
    // The text-style handle of `name`, upper-cased, not trimmed.
    std::optional<std::string> style(std::string_view name) const;
    // The arrow-block and linetype handles of a name, trimmed and upper-cased.
    std::optional<std::string> arrow_block(std::string_view name) const;
    std::optional<std::string> linetype(std::string_view name) const;
    // The three lookups of the dimension-value encoder over this context:
    // text style as `style`, arrow block and linetype as above.
    EncodeLookups encode() const;
};

// Opens a symbol table: 0 TABLE, 2 name, 5 a new handle, 330 "0", 100
// "AcDbSymbolTable", 70 entry count. Returns the table's handle text.
std::string table_head(W& w, std::string_view table, std::int64_t count);

// Starts a table record: 0 type, 5 a new handle (105 for DIMSTYLE), 330 the
// owner table, 100 "AcDbSymbolTableRecord", 100 the subclass. Returns the
// record's handle text.
std::string record_head(W& w, std::string_view type, std::string_view owner,
                        std::string_view subclass);

} // namespace zendral_io::dxf_write
