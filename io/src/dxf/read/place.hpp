// Blocks, layouts and entity placement: the BLOCKS section cut into block
// bodies, and after the section walk the layouts built, every block body
// turned into model-space content, a layout's paper-space content or a block
// definition, and every ENTITIES entity put into model space or a layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dxf/read/walker.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io::dxf_read {

// Entities read but not yet placed, in file order, held in chunks so that
// placement can free each chunk as soon as its entities are in their stores:
// the pending entities and the filled stores never both exist in full.
class PendingList {
  public:
    static constexpr std::size_t kChunk = 1024;

    PendingList() = default;
    // The entities of a vector, moved in as they are.
    PendingList(std::vector<PendingEntity> entities); // NOLINT: implicit on purpose

    void push_back(PendingEntity e);
    // Appends the entities of a vector as they are, as one chunk.
    void append(std::vector<PendingEntity> entities);
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Removes the entities at the given positions (ascending).
    void erase_at(const std::vector<std::size_t>& positions);
    // Calls `f` on every entity from position `from` on, in order.
    void for_each_from(std::size_t from, const std::function<void(std::size_t, PendingEntity&)>& f);
    // Calls `f` on every entity in order, freeing each chunk after it; the
    // list is empty afterwards.
    void consume(const std::function<void(PendingEntity&)>& f);
    // Calls `f` on runs of whole chunks in order, each holding at least
    // `at_least` entities but the last, freeing the chunks of a run after
    // it; the list is empty afterwards.
    void consume_runs(std::size_t at_least,
                      const std::function<void(std::span<std::vector<PendingEntity>>)>& f);

  private:
    std::vector<std::vector<PendingEntity>> chunks_;
    std::size_t size_ = 0;
};

// The handles of the entities read so far in a file. Files give nearly all
// their handles rising, so those are kept in one sorted array, and only the
// handles that come out of order in a hash set: adding a rising handle
// allocates nothing, and looking one up is a comparison or a binary search.
class HandleSet {
  public:
    bool contains(zendral_model::Handle h) const;
    // Adds the handle; false when it was there already.
    bool insert(zendral_model::Handle h);
    // Room for `count` more rising handles. The room grows at least twofold,
    // so that reserving for each of many small runs in turn (one block body
    // after another) does not copy all the handles before each time.
    void reserve(std::size_t count);
    std::size_t size() const { return rising_.size() + others_.size(); }

  private:
    std::vector<std::uint64_t> rising_;
    std::unordered_set<zendral_model::Handle> others_;
};

// `keep_handles_unique` over the entities from position `from` on; each
// handle handed out from the counter adds one to `taken` when given.
std::uint64_t keep_handles_unique(PendingList& entities, std::size_t from, HandleSet& seen,
                                  zendral_model::Drawing& d, std::uint64_t* taken = nullptr);

// The records of a section body one at a time: the next one into `out`,
// false at the end of the body. The record `out` held is overwritten, and
// the room of its group list is used again, so that a reader taking record
// after record into the same place allocates nothing for most of them.
using RecordSource = std::function<bool(zendral_dxf::Section& out)>;

// How many records the entity walk takes at once when a section is read
// record by record.
inline constexpr std::size_t kWalkBatch = 2048;

// One BLOCK record with the entities up to its ENDBLK.
struct BlockBody {
    std::string name;        // group 2, empty when absent
    std::string description; // group 4
    PendingList entities;
    zendral_model::Vec3 base;      // groups 10, 20, 30
    std::int64_t xref_flags = 0; // group 70 masked with 12: 4 external reference, 8 overlay
};

// One LAYOUT object of the OBJECTS section.
struct LayoutRecord {
    std::string name;
    std::uint32_t tab_order = 0;
    std::string block_record; // handle text of its block record, upper case
    zendral_model::PageSetup page;
};

// One SORTENTSTABLE object: the block record whose contents it orders and
// the sort handle of each entity it lists.
struct SortTable {
    std::string owner; // block-record handle text, upper case
    std::unordered_map<zendral_model::Handle, std::uint64_t> keys;
};

// The BLOCKS step: appends the section's block bodies to `bodies`, notes the
// paths of external references in `rx.xref_paths`, and counts records
// outside every block and records the walker cannot read under "BLOCKS".
// `seen` holds the handles of entities read so far in the file; block
// entities that repeat one get new handles.
// Records are read one at a time; each block body is walked in batches of
// about `batch` records. The body of a block in `rx.ahead_table_blocks`
// (which placement drops) keeps no entities: its plain records are taken for
// their handles alone, with the same effect on the counter, `seen` and the
// counts as their walk.
void blocks_section(const RecordSource& records, zendral_model::Drawing& d, Rx& rx,
                    std::vector<BlockBody>& bodies, HandleSet& seen,
                    std::map<std::string, std::uint64_t>& dropped, std::size_t batch);

// Marks the entities whose layer name one before them in the section has:
// placement ensures a layer for each name once, and most entities share
// their layer with many others. Kept across the batches of one section (or
// of one piece of it read ahead).
struct LayerRepeats {
    std::unordered_set<std::string> names;
    std::string last;
    bool any = false;

    void mark(std::vector<PendingEntity>& walked);
};

// A run of ENTITIES records walked apart from the rest of the section, with
// a counter and a read context of its own (names looked up in the read's):
// what the walk of those records in order would have given and changed,
// but for the handles the walk handed out from its own counter, which the
// drawing's counter replaces as the piece joins.
struct WalkedPiece {
    // The entities in record order, a list for each batch walked. Their
    // `layer_repeats` says whether an entity before them in the piece has
    // their layer name.
    std::vector<std::vector<PendingEntity>> entities;
    std::uint64_t unread = 0;
    std::vector<std::string> notes;
    // What the walk added to the read context.
    Rx rx;
};

// The ENTITIES step from records read one at a time: the walk takes them in
// batches of about half of `batch` records (never splitting a record from
// the VERTEX, ATTRIB and SEQEND records after it), each walked on another
// thread while the next is read, appends the entities to
// `entities`, makes their handles unique as one walk of the whole section
// would, and counts what it cannot read under "ENTITIES". The records of
// `ahead`, when given, come first in the section, before those of `records`:
// they join as their walk in order would have.
void entities_section(const RecordSource& records, zendral_model::Drawing& d, Rx& rx,
                      PendingList& entities, HandleSet& seen,
                      std::map<std::string, std::uint64_t>& dropped, std::size_t batch,
                      std::vector<WalkedPiece> ahead = {});

// `read` with the batch size of the entity walk given: for tests.
zendral_base::Result<zendral_model::Drawing, IoError> read_in_batches(std::string_view bytes,
                                                                    std::size_t batch);

// The bytes of each piece of an ENTITIES section that a read in one pass
// reads and walks ahead, several pieces at once, when the section holds at
// least two of them.
inline constexpr std::size_t kAheadPieceBytes = 256 * 1024;

// `read` with the batch size of the entity walk and the bytes of a piece
// read ahead given (0: the sections are read in order only): for tests.
zendral_base::Result<zendral_model::Drawing, IoError>
read_in_pieces(std::string_view bytes, std::size_t batch, std::size_t piece_bytes);

// The blocks (upper-cased names) that the first pass of a read over the
// bytes finds the table entities of the entity walks to name, so that the
// BLOCKS step takes their records for their handles only; none when the
// bytes do not tokenize. For tests.
std::unordered_set<std::string> table_blocks_ahead(std::string_view bytes);

// The placement step, after every section was read: layouts from the layout
// records (or the one fallback layout "Layout1"), then the block bodies in
// file order, then the entities of the ENTITIES sections in file order, and
// last the draw order that the sort tables give model space, layouts and
// block definitions. After a walk by `blocks_section` or `entities_section`
// the next-handle counter ends one past the largest handle of the entities
// kept (never below `rx.counter_before_walk`): the entities of dropped table
// graphics and unused arrowhead blocks do not raise it.
void place(std::vector<LayoutRecord> layouts, std::vector<BlockBody> bodies,
           PendingList entities, const std::vector<SortTable>& sort_tables, zendral_model::Drawing& d,
           Rx& rx);

// A default layer "0" put in front of all others when no layer has that name.
void ensure_layer_zero(zendral_model::Drawing& d);

} // namespace zendral_io::dxf_read
