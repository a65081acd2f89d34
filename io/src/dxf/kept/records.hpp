// The record vocabulary shared by the code that keeps what a DXF file holds
// beyond the model (on reading) and puts it back (on writing): the two forms
// of a group, the normal text of a handle, a group list cut into records, the
// head of a record (handle, owner, reactors, extension dictionary), the
// entries of a dictionary, the records of a written file, and the names that
// identify table records, blocks and dictionary entries whatever their handle.
//
//   for (const Record& r : split(section_groups))
//       if (const Head h = head(r.body); h.handle) ...
//
// Everything here is a pure function of its arguments and never fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zendral_dxf/tag.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io::dxf_raw {

using Tags = std::vector<zendral_dxf::Tag>;
using Body = std::span<const zendral_dxf::Tag>;
using zendral_model::Identity;

// A kept group as a typed group, by the value kind of its code: a real,
// integer or boolean code whose text reads as one gives that value, a binary
// code its trimmed text; everything else (and text that does not read) stays
// text exactly as kept.
zendral_dxf::Tag tag(const zendral_model::RawTag& raw);

// A typed group as a kept group: its code and its text form.
zendral_model::RawTag raw(const zendral_dxf::Tag& t);
// The same, the text of a text or binary value moved out of the group.
zendral_model::RawTag raw(zendral_dxf::Tag&& t);

// The text under which handles are compared and used as keys: a text that
// reads as a handle becomes upper-case hexadecimal without leading zeros, any
// other text is trimmed and upper-cased (ASCII letters only).
std::string norm(std::string_view text);

// The most records one walk up a kept object's owners visits, on reading and
// on writing alike: a file that reads back must keep what the reader keeps.
inline constexpr std::size_t kMaxOwnerWalk = 64;

// The text of a group without a copy when it is held as text; other values
// are formatted into `scratch`.
std::string_view text_of(const zendral_dxf::Tag& t, std::string& scratch);

// Whether a record type is a dictionary ("DICTIONARY" or
// "ACDBDICTIONARYWDFLT").
bool is_dictionary(std::string_view type);

// Group codes whose value points at another record and is mapped on writing:
// 320 to 369, 390 to 399, 480, 481 and 1005.
bool pointer_code(std::int32_t code);

// The handle a text names when it reads as one from 1 to 2^48; none for 0,
// larger numbers and texts that are no handle.
std::optional<zendral_model::Handle> valid_handle(std::string_view text);
// The same for a handle number.
std::optional<zendral_model::Handle> valid_handle(std::uint64_t value);

// One record of a group list: the text of its 0 group as read, the index of
// that group, and the groups after it up to the next 0 group (a view).
struct Record {
    std::string type;
    std::size_t index = 0;
    Body body;
};

// The records of a group list in order; groups before the first 0 group
// belong to none.
std::vector<Record> split(Body tags);

// The head of a record, read from its groups before the extended data.
struct Head {
    std::optional<std::string> handle;      // first 5 or 105 outside 102 groups
    std::optional<std::string> owner;       // first 330 outside 102 groups
    std::vector<std::string> reactors;      // members of "{ACAD_REACTORS"
    std::optional<std::string> xdictionary; // first member of "{ACAD_XDICTIONARY"
    bool has_reactors = false;              // an "{ACAD_REACTORS" group, even empty
};
// Every text in a head is in normal form.
Head head(Body body);

// One entry of a dictionary: its name as written and the handle (normal form).
struct Entry {
    std::string name;
    std::string handle;
};
// The entries of a DICTIONARY record's body in order: each 350 or 360 group
// after a pending 3 group, before the extended data.
std::vector<Entry> entries(Body body);

// The text of the first code-2 group before the extended data, trimmed and
// upper-cased; empty when there is none.
std::string record_name(Body body);

// The scale a SCALE object's body names: the text of its first code-300
// group before the extended data, as written; none when there is none.
std::optional<std::string> scale_name(Body body);

// One record of a written file: the section it lies in (the section an
// ENDSEC closes is still its section; records between sections have none),
// its type, the index of its 0 group and one past its last group.
struct Rec {
    std::string section;
    std::string kind;
    std::size_t start = 0;
    std::size_t end = 0;
};

// The name of the section a SECTION record at `at` opens: the text of the
// first code-2 group of the record; empty without one.
std::string section_name(const Tags& tags, std::size_t at);

// The records of a whole file's group list.
std::vector<Rec> written_records(const Tags& tags);

// The groups after a record's 0 group; empty when its range lies outside.
Body body_of(const Tags& tags, const Rec& r);

// The records of one section, the SECTION and ENDSEC records left out, as
// records whose `index` is their start.
std::vector<Record> section_records(const Tags& tags, const std::vector<Rec>& recs,
                                    std::string_view section);

// The application names (trimmed, upper-case) of the run of APPID records
// that begins at `position` in `recs`.
std::unordered_set<std::string> appid_names(const Tags& tags, const std::vector<Rec>& recs,
                                            std::size_t position);

// The names (trimmed, upper-case, first code-1 group) of every CLASS record.
std::unordered_set<std::string> class_names(const Tags& tags, const std::vector<Rec>& recs);

// The handles of the heads of every record that has one.
std::unordered_set<std::string> record_handles(const Tags& tags, const std::vector<Rec>& recs);

// Every entity of a drawing: model space, each layout in list order, then
// each block definition in ascending byte order of name; store order within.
void all_entities(const zendral_model::Drawing& drawing,
                  const std::function<void(const zendral_model::Entity&)>& visit);

// The upper-case hexadecimal handles of every proxy entity.
std::unordered_set<std::string> unknown_handles(const zendral_model::Drawing& drawing);

struct IdentityHash {
    std::size_t operator()(const Identity& id) const noexcept {
        return std::hash<std::string>{}(id.first) * 31 + std::hash<std::string>{}(id.second);
    }
};

// Handle text (normal form) -> identity of the record behind it: table
// records and table headers of TABLES, BLOCK and ENDBLK records of BLOCKS,
// and in OBJECTS the root dictionary ("NOD", ""), its entries ("NOD", name)
// and the entries of the dictionaries they name ("NOD/" + root name, name).
// Names are trimmed and upper-cased; the first record that claims a handle
// keeps it.
std::unordered_map<std::string, Identity> identities(const std::vector<Record>& tables,
                                                     const std::vector<Record>& blocks,
                                                     const std::vector<Record>& objects);

// Whether an identity names a table record: not a table header ("TABLE"), a
// block definition ("BLOCK", "ENDBLK") or an object ("NOD"...).
bool is_table_record(const Identity& id);
// The same, told by the identity's first text alone.
bool is_table_record(std::string_view table);

} // namespace zendral_io::dxf_raw
