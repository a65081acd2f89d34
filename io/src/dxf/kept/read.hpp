// Keeping, when a DXF file is read, what the model does not hold: objects of
// kinds the system does not know, CLASS records they need, the ACDSDATA
// section, the extension dictionaries, reactors and groups of modelled
// records, and other applications' extended data of entities. The writer
// puts it back when the drawing is saved as DXF.
//
// The reader streams the BLOCKS and ENTITIES sections and never holds them,
// so the capture takes their records one at a time as they pass and keeps
// only what a record has worth keeping; TABLES and OBJECTS come a record at
// a time, each record in a list of its own, and CLASSES whole. Once the
// drawing is complete, `finish` decides what is kept and fills the drawing's
// foreign store:
//
//   Capture capture;
//   if (capture.open(name) == Part::tables) capture.tables(std::move(records));
//   ... blocks_section(capture.watch(Part::blocks, source), ...) ...
//   capture.finish(drawing);
//
// Nothing here fails or reports; fixed limits bound what one file can add.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dxf/kept/packed_groups.hpp"
#include "dxf/kept/records.hpp"
#include "dxf/read/place.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io::dxf_raw {

// The most one file may add to the foreign store.
struct Limits {
    std::size_t objects = 1'000'000;     // kept OBJECTS records
    std::size_t classes = 1'000'000;     // kept CLASS records
    std::size_t walk = kMaxOwnerWalk;    // records one walk up the owners visits
    std::size_t data_store = 67'108'864; // groups of the ACDSDATA section
};

// The most extended data groups kept of one record, 1001 groups included.
inline constexpr std::size_t kMaxXdataGroups = 16'384;

// Handle texts (normal form) of the kept objects.
using KeptHandles = std::unordered_set<std::string>;

// Whether a group of a modelled record's common part is kept: only codes the
// reader does not model and the writer does not write for that record, so
// that a kept group never repeats or contradicts what the writer writes.
// `layer` picks the LAYER record's rules, otherwise those of the "AcDbEntity"
// part of an entity or block definition. Handles, owners, subclass markers,
// application groups (102), the colour name (430, kept as `book_color`),
// shadow mode (284) and material (347) are never kept.
bool keeps_group(std::int32_t code, bool layer);

// The extra data of one modelled record: its extension dictionary and
// reactors when they are kept objects, its well-formed extended data blocks
// of other applications (at most kMaxXdataGroups groups), and, unless it is a
// proxy, the colour-book pair and the kept groups of its "AcDbEntity" part
// (`as_entity`: entities and BLOCK records) or, for a LAYER record, of its
// groups before the extended data.
zendral_model::ForeignExtra extra(std::string_view type, Body body, bool as_entity, bool proxy,
                                  const KeptHandles& kept);

// Extended data waiting for the entity of that handle.
using PendingXdata = std::unordered_map<zendral_model::Handle, std::vector<zendral_model::RawTag>>;

// Gives each entity of the store whose handle has pending extended data that
// list in place of its own, and removes the entry.
void put_xdata(PendingXdata& pending, zendral_model::EntityStore& store);

// The sections of a file the capture reads: the first of each name.
enum class Part { none, classes, tables, blocks, entities, objects, data_store };

class Capture {
  public:
    explicit Capture(Limits limits = {});

    // Called for every section of the file in file order: the part the
    // section is for, or none when the capture does not want it (a name it
    // does not read, or a later section of a name already met).
    Part open(std::string_view section_name);

    // A whole CLASSES body.
    void classes(std::vector<zendral_dxf::Tag> body);
    // The records of TABLES in file order, each in a list of its own, or a
    // whole TABLES body cut into its records.
    void tables(std::vector<dxf_read::SectionRecord> records);
    void tables(std::span<const zendral_dxf::Tag> body);
    // One record of OBJECTS after another, in file order. The section holds a
    // record for every layout and more; taken a record at a time, it is never
    // held as one list.
    void object(std::string type, std::span<const zendral_dxf::Tag> groups);
    // A whole OBJECTS body, cut into its records (groups before the first 0
    // group belong to none).
    void objects(std::span<const zendral_dxf::Tag> body);
    // One group of the ACDSDATA section after another; false once no more
    // are wanted.
    bool data_store(const zendral_dxf::Tag& t);
    // One record of BLOCKS or ENTITIES as it passes.
    void record(Part part, std::string_view type, Body body);
    // The records of `source` as they are, each also shown to `record` when
    // `part` is blocks or entities.
    dxf_read::RecordSource watch(Part part, dxf_read::RecordSource source);

    // The IMAGEDEF records (handle texts in normal form) that images of the
    // file use. Told, the image definitions of the image dictionary that no
    // image uses are kept as read: the model holds a definition only in the
    // images that show it.
    void images_in_use(std::unordered_set<std::string> definitions);

    // The steps after the whole file was read: decides what is kept and puts
    // it into the drawing's foreign store and its entities' extended data.
    // The drawing must be complete, with its layer "0". Run it once.
    void finish(zendral_model::Drawing& d);

    // What one record of BLOCKS or ENTITIES left for `finish`. Only records
    // with links, extended data or kept groups leave one.
    struct Candidate {
        bool block = false;  // a BLOCK record of BLOCKS: a block definition
        bool entity = false; // any record but BLOCK: an entity when the reader made one
        bool attribute = false; // an ATTRIB or ATTDEF record
        std::optional<std::string> handle;
        std::optional<std::string> xdictionary;
        std::vector<std::string> reactors;
        // Extended data, colour-book pair and kept groups, as for a record
        // that is not a proxy; the links wait for the kept objects.
        zendral_model::ForeignExtra own;
        // An entity of a kind that carries annotation scales whose
        // "AcadAnnotative" data marks it annotative.
        bool annotative = false;
    };
    // The entities of BLOCKS and ENTITIES marked annotative, each with the
    // scales its context data records name through its extension dictionary
    // ("AcDbContextDataManager", then "ACDB_ANNOTATIONSCALES", then one record
    // per scale, whose 340 names a SCALE object), in the order of that
    // dictionary; records whose scale does not read are passed over. Asked
    // before `finish`, which takes the objects.
    std::vector<dxf_read::AnnoMark> anno_marks() const;

    // For tests: the records kept so far from one stream.
    std::size_t candidates(Part part) const;

    // What `record` keeps of one record, if anything; `block` for a BLOCK
    // record of BLOCKS. It depends on the record alone, so records read
    // apart from the stream can be looked at where they are read.
    static std::optional<Candidate> candidate(std::string_view type, Body body, bool block);
    // What `record` would have kept of a run of ENTITIES records, in order,
    // appended as if each record had passed here.
    void entity_candidates(std::vector<Candidate> kept);

  private:
    Limits limits_;
    unsigned opened_ = 0; // one bit per part met
    std::vector<zendral_dxf::Tag> classes_;
    std::vector<dxf_read::SectionRecord> tables_;
    // The OBJECTS records in order: their types, their heads and their
    // groups, packed (a file of many layouts holds a record for each).
    std::vector<std::string> object_types_;
    std::vector<Head> object_heads_;
    PackedGroups object_groups_;
    std::vector<zendral_model::RawTag> data_store_;
    // The BLOCK and ENDBLK records as groups that name them (0 type, 5
    // handle, 2 name): all the identities need of the BLOCKS section.
    std::vector<zendral_dxf::Tag> block_names_;
    std::vector<Candidate> blocks_;
    std::vector<Candidate> entities_;
    std::optional<std::unordered_set<std::string>> images_in_use_;
};

// The capture over a file's sections held whole, in file order: the same as
// reading them through `Capture` section by section.
void read(const std::vector<zendral_dxf::Section>& sections, zendral_model::Drawing& d,
          const Limits& limits = {});

} // namespace zendral_io::dxf_raw
