// Reading a DXF file, ASCII or binary, into a drawing.
//
//   auto r = zendral_io::dxf_read::read(bytes);
//   if (!r) show(std::get<IoError::Message>(r.error().v).text);
//   Drawing d = std::move(*r);
//
// Reading is tolerant: it fails only on bytes that do not tokenize and on a
// file without any section. Records it cannot read are counted, by section,
// in the drawing's `dropped_records`.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_io/dxf_handle_keyed.hpp"
#include "zendral_io/dxf_mleader_read.hpp"
#include "zendral_io/io_error.hpp"
#include "zendral_model/array.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/header.hpp"

namespace zendral_io::dxf_read {

// The most groups a file may hold.
inline constexpr std::uint64_t kGroupLimit = 50'000'000;

// The key of records found outside every section in `Drawing::dropped_records`.
inline constexpr std::string_view kNoSection = "(no section)";

// Insertion units and whether references may be exploded, from a block record.
struct BlockProps {
    std::uint8_t units = 0;
    bool explodable = true;
    friend bool operator==(const BlockProps&, const BlockProps&) = default;
};

// What a file says of the annotation scales of an entity that another
// program marked annotative: the scales its context records name, in the
// order of its scale dictionary; empty when the file names none.
struct AnnoMark {
    zendral_model::Handle entity;
    std::vector<zendral_model::AnnoScale> scales;
};

// What one phase of a read leaves for later ones. Handle texts used as keys
// are trimmed and upper-cased in ASCII; block names used as keys are
// upper-cased, not trimmed.
struct Rx {
    // (table entity, its table-style handle text)
    std::vector<std::pair<zendral_model::Handle, std::string>> table_refs;
    std::unordered_map<std::string, std::string> text_style_names; // handle -> name
    NamesByHandle block_names;                                     // block-record handle -> name
    std::unordered_map<std::string, std::string> linetype_names;   // handle -> name
    std::unordered_map<std::string, std::string> layer_names;      // handle -> name
    std::unordered_map<std::string, BlockProps> block_props; // block name -> props; none of a paper space
    std::unordered_set<std::string> table_blocks;                  // named by table entities
    // The blocks that the table entities of the file name (group 2 of every
    // ACAD_TABLE record the entity walks will read), found by the first pass
    // over the file before any section is read. Their bodies are dropped when
    // the entities are placed, so the BLOCKS section reads their simplest
    // records (lines, solids, multiline texts: a table's cells) for their
    // handles only. Empty when nothing looked ahead.
    std::unordered_set<std::string> ahead_table_blocks;
    std::unordered_set<std::string> used_blocks;                   // referenced by entities
    std::unordered_map<std::string, std::string> xref_paths;       // block name -> path
    std::unordered_map<std::string, std::string> plot_style_names; // object handle -> name
    std::unordered_map<std::string, zendral_model::ArrayParams> array_params; // block name -> params
    // IMAGE entity handle as the file gives it -> its IMAGEDEF handle text.
    std::unordered_map<zendral_model::Handle, std::string> image_links;
    // Multileaders waiting for their style names and attributes: the entity
    // walk queues what resolving each one left, placement pairs it with the
    // entity's final handle (a repeated handle is replaced by then) in
    // `mleaders`, and the step after OBJECTS applies those.
    std::vector<dxf_mleader::Pending> mleader_waiting;
    std::vector<std::pair<zendral_model::Handle, dxf_mleader::Pending>> mleaders;
    // The first record of each multiline-text column set as the file gives
    // its handle -> the follow-on records its data names, which placement
    // then joins into it.
    std::vector<std::pair<zendral_model::Handle, std::vector<std::string>>> mtext_columns;
    // The polylines that other programs write after a framed multiline text
    // as its frame (the handles its extended data lists between the text
    // border markers): the text draws its frame itself, so placement leaves
    // them out.
    std::unordered_set<zendral_model::Handle> mtext_borders;
    // The drawing's next-handle counter when the first entity walk began.
    // The walks raise the counter past every handle they read, blocks that
    // placement drops included; placement then sets it to what the kept
    // entities need, never below this value.
    std::optional<std::uint64_t> counter_before_walk;
    // What a read in one pass checks afterwards, since it reads the entities
    // before it knows the file's plot style names and largest handle: whether
    // an entity named a plot style by handle, and how many handles the
    // entity walks handed out from the counter.
    bool plot_style_asked = false;
    std::uint64_t handles_taken = 0;
    // The plot style handle (as a key) of each layer that names one, by the
    // layer's place in the drawing's list: a read in one pass gives the
    // layers their plot style names once OBJECTS has been read.
    std::map<std::size_t, std::string> layer_plot_styles;
    // The entities marked annotative, with the scales the file gives them,
    // for the step after OBJECTS (before the system's own payload, which
    // wins for the entities it lists).
    std::vector<AnnoMark> anno_marks;
    // Records of BLOCKS, ENTITIES or OBJECTS whose type names a piece of the
    // file's structure (SECTION, TABLE, ENDBLK and the like), which no record
    // inside a section can be written as, or that name no type at all: type
    // (empty for none) -> how many the read passed over, for its notes.
    std::map<std::string, std::uint64_t> structural_records;
};

// The drawing of a DXF file, or the reason it cannot be read.
zendral_base::Result<zendral_model::Drawing, IoError> read(std::string_view bytes);

// The drawing of a damaged DXF file, for recovering it: the groups before the
// first one that does not tokenize (a bad group code, or a file cut short)
// are read as a file that ends there, and a note in the drawing's `notes`
// says where reading stopped. Refused as by `read` when not even the first
// group reads, when no section starts before the damage, and on any other
// error.
zendral_base::Result<zendral_model::Drawing, IoError> read_past_damage(std::string_view bytes);

// The plot style names that the ACAD_PLOTSTYLENAME dictionary of the first
// OBJECTS section lists, by entry handle. `sections` are the file's sections.
std::unordered_map<std::string, std::string>
plot_style_names(const std::vector<zendral_dxf::Section>& sections);

// The record that names, separated by commas, the dimension variables a
// writer took from the current dimension style because the drawing's header
// lacked them (other readers look for them in the header only). Files of
// earlier saves, which took them only for a header that held none at all,
// mark the header instead, with a variable of this name.
inline constexpr std::string_view kDimVarsFromStyle = "ZENDRAL_DIMVARSFROMSTYLE";

// Reads such a header back as the drawing was: the header's mark goes, and so
// does every dimension variable named in `from_style` (every one, with the
// header's mark) that says what the current style says. One that another
// program changed since stays, as the override it now is; the variables the
// header held of its own stay as read.
void drop_style_dim_vars(zendral_model::Drawing& d, std::optional<std::string_view> from_style);

// Sets the header variables that one HEADER section body lists; a later
// value replaces an earlier one.
void header_section(const std::vector<zendral_dxf::Tag>& tags, zendral_model::Header& header);

// Raises the counter to the file's handle seed: the text stored under the
// ZENDRAL_HANDSEED entry when it is given and parses, else the header's
// HANDSEED text. The counter never falls.
void apply_handle_seed(zendral_model::Drawing& d, std::optional<std::string_view> stored_seed);

// Reads the body of a TABLES section into the drawing's symbol tables and
// fills the handle maps of `rx`. Records of the same name merge into the
// drawing's records by the rules of each table.
void tables(const std::vector<zendral_dxf::Tag>& tags, zendral_model::Drawing& d, Rx& rx);

// One record of a section read a record at a time: the text of its code-0
// group and the groups after that group, in a list of its own.
struct SectionRecord {
    std::string type;
    std::vector<zendral_dxf::Tag> groups;
};
// The same for a TABLES section read a record at a time: its records in file
// order, so that the section is never held as one list.
void tables(const std::vector<SectionRecord>& records, zendral_model::Drawing& d, Rx& rx);

// One VPORT table record as a tile of a viewport configuration; a record that
// does not qualify changes nothing.
void vport_record(zendral_model::Drawing& d, const std::vector<zendral_dxf::Tag>& tags);

} // namespace zendral_io::dxf_read
