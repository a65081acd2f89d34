// Putting back, after the writer has finished, what a drawing kept from the
// DXF file it was read from and the writer does not model: class records,
// objects, proxy entities, extension dictionaries, reactors, other
// applications' extended data and common groups, with every handle of the old
// file turned into the handle of the record written for it.
//
//   std::vector<Tag> tags = ...; // the writer's whole file, up to 0 EOF
//   dxf_raw::finish(tags, drawing);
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
#include <utility>
#include <variant>
#include <vector>

#include "dxf/kept/records.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_raw {

// The work of one `finish`, for tests that check it grows with the file and
// not faster: the written records looked at while placing proxy entities.
struct Work {
    std::uint64_t records = 0;
};

// From the handles of the file a drawing was read from to the handles of the
// file being written. Every text is in normal form (`norm`).
struct Map {
    const zendral_model::Foreign* foreign = nullptr;
    // Old handle of a kept object -> the handle it is written under.
    std::unordered_map<std::string, std::string> renames;
    // Old handles of every kept object, written again or not.
    std::unordered_set<std::string> foreign_handles;
    // Identity of a written record -> its handle in the written file.
    std::unordered_map<Identity, std::string, IdentityHash> identities;
    // Handles of the drawing's entities that the file holds; when `live` is
    // set it answers instead (so that the set is built only if asked).
    std::unordered_set<std::string> live_entities;
    std::function<bool(const std::string&)> live;
    // Root-dictionary entries beside the kept ones: (name, old handle) of
    // kept objects that are written under the root dictionary because their
    // own owner chain is too deep.
    std::vector<std::pair<std::string, std::string>> added_root_entries;

    // The handle to write for an old handle text: "0" for a null reference,
    // nothing when what it named is not in the written file.
    std::optional<std::string> get(std::string_view text) const;
    // A kept group ready to write: a pointer code carries the mapped handle
    // ("0" when nothing), everything else goes through `tag`.
    zendral_dxf::Tag group(const zendral_model::RawTag& raw) const;
    // Appends 102 "{name", one `code` group per handle that maps to something
    // other than "0", 102 "}"; nothing when no handle maps.
    void handle_group(Tags& out, std::string_view name, std::int32_t code,
                      const std::vector<std::string>& handles) const;
};

// Kept extra data found for a record: nothing, the stored value, or a copy
// whose extended data is the entity's current one.
class ExtraRef {
  public:
    ExtraRef() = default;
    static ExtraRef stored(const zendral_model::ForeignExtra& extra) {
        ExtraRef r;
        r.v_ = &extra;
        return r;
    }
    static ExtraRef owned(zendral_model::ForeignExtra extra) {
        ExtraRef r;
        r.v_ = std::move(extra);
        return r;
    }

    const zendral_model::ForeignExtra* get() const {
        if (const auto* p = std::get_if<const zendral_model::ForeignExtra*>(&v_)) return *p;
        return std::get_if<zendral_model::ForeignExtra>(&v_);
    }
    explicit operator bool() const { return get() != nullptr; }
    const zendral_model::ForeignExtra& operator*() const { return *get(); }
    const zendral_model::ForeignExtra* operator->() const { return get(); }

  private:
    std::variant<std::monostate, const zendral_model::ForeignExtra*, zendral_model::ForeignExtra>
        v_;
};

// Entity handle -> the entity's kept extended data, for every entity that has any.
using XdataMap = std::unordered_map<zendral_model::Handle, const std::vector<zendral_model::RawTag>*>;
XdataMap entity_xdata(const zendral_model::Drawing& drawing);

// The extra data of an entity: the stored one, or, when the entity carries
// extended data, a copy (of an empty one when none is stored) holding it.
ExtraRef entity_extra(const std::map<zendral_model::Handle, zendral_model::ForeignExtra>& by_handle,
                      const XdataMap& xdata, zendral_model::Handle handle);

// The extra data that belongs to a written record: entities by handle, BLOCK
// records by (BLOCK, `block`), table records by (type, name).
ExtraRef extra_for(const zendral_model::Foreign& foreign, const XdataMap& xdata, const Rec& rec,
                   Body body, std::string_view block);

// Appends kept extended data, the blocks of the applications in `skip`
// (trimmed, upper-case) left out, handles mapped.
void xdata(const Map& map, const std::vector<zendral_model::RawTag>& groups,
           const std::unordered_set<std::string>& skip, Tags& out);

// Appends the body of one record (its 0 group is the caller's) with `extra`
// merged in: reactors and extension dictionary after its handle, kept groups
// and colour name where the entity's common groups end (or before the
// extended data), kept extended data of applications it does not carry.
// `map_own` maps the record's own pointer groups but its owner; `root` adds the
// kept entries of the root dictionary.
void record(const Map& map, const Rec& rec, Body body, const zendral_model::ForeignExtra* extra,
            bool map_own, bool root, Tags& out);

// The position of the $HANDSEED value: the first 5 group right after 9 "$HANDSEED".
std::optional<std::size_t> seed_index(const Tags& tags);
// The $HANDSEED value as a number; 0 when there is none or it is no handle.
std::uint64_t seed(const Tags& tags);
// The largest handle of the 5 and 105 groups, the $HANDSEED value aside; 0 when none.
std::uint64_t max_handle(const Tags& tags);

// Registers in the APPID table every application name of the list's 1001
// groups that it lacks (a table is added when the file has none).
void add_appids(Tags& tags);

// What `finish` needs of entity records that the list does not hold, because
// they were written straight into the file's bytes: a code-0 group in the
// ENTITIES section with the integer value `marker` stands for them. Filled
// from those records by `note_outside`, in file order.
struct Outside {
    std::int64_t marker = 0;
    // The own handle of each entity record (its first 5 or 105 group outside
    // application groups and before extended data), in file order.
    std::vector<std::uint64_t> entities;
    // The largest handle of their 5 and 105 groups; 0 when none.
    std::uint64_t top = 0;
    // The applications their 1001 groups name: trimmed and upper-cased ->
    // trimmed as last met.
    std::map<std::string, std::string> apps;
};
// Adds what the whole entity records of `records` (from a 0 group on, none of
// them SECTION or ENDSEC) bring to `out`.
void note_outside(std::span<const zendral_dxf::Tag> records, Outside& out);

// Whether `finish` puts anything into or beside the entity records of the
// drawing's spaces (proxies among them, kept extra data into them); when it
// does not, it needs of them only what `note_outside` keeps.
bool edits_entity_records(const zendral_model::Drawing& drawing);

// Edits the finished group list (after 0 EOF): puts back the kept records,
// proxy entities among them, registers their applications and finally raises
// the $HANDSEED value, when smaller, above every handle of the list. A
// drawing without kept data leaves the list as it is. Never fails; what cannot
// be put back as read is repaired or, when nothing can reach it, left out,
// and either is logged as a warning. `work`, when given, counts what was
// looked at.
// Entity records written into the bytes instead of the list are described by
// `outside`, each at its marker; it is given only for a drawing whose
// entities `edits_entity_records` finds nothing to edit in.
void finish(std::vector<zendral_dxf::Tag>& tags, const zendral_model::Drawing& drawing,
            Work* work = nullptr, std::span<const Outside> outside = {});

// For release 2013 and later (`modern`), puts a kept data-store section back
// as an "ACDSDATA" section just before the last 0 EOF, with the records of
// `added` after the kept ones. `added` is in the form of a kept section: the
// section's header groups before its first record when the drawing kept
// none (its schemas then among its records), its records alone otherwise.
void data_store(std::vector<zendral_dxf::Tag>& tags, const zendral_model::Drawing& drawing,
                bool modern, std::span<const zendral_model::RawTag> added = {});

} // namespace zendral_io::dxf_raw
