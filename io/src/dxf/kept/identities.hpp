// The identities of records (see `identities`) indexed by handle, each kept
// as where it comes from and made into its texts only when asked: a file of
// many thousands of layouts has an identity for every block record, block,
// block end and layout, and nearly all are only ever asked whether they are
// there.
//
//   const IdentityIndex ids(tables, blocks, objects); // the lists must outlive it
//   if (const IdentityRef* r = ids.find(handle_text)) {
//       if (is_table_record(ids.table(*r))) ...
//       store.by_name.try_emplace(ids.identity(*r), ...);
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/kept/records.hpp"
#include "zendral_io/dxf_handle_keyed.hpp"

namespace zendral_io::dxf_raw {

struct IdentityRef {
    enum class From : std::uint8_t {
        table,      // the table record `at` of the tables: (its type, its name)
        block,      // the BLOCK record `at` of the blocks: ("BLOCK", its name)
        block_end,  // an ENDBLK after the BLOCK record `at` ("ENDBLK", its name), or
                    // before any (`at` is kNone): ("ENDBLK", "")
        root,       // the root dictionary: ("NOD", "")
        root_entry, // the root's entry `at`: ("NOD", its name)
        sub_entry,  // entry `sub` of the dictionary that the root's entry `at` names:
                    // ("NOD/" + the root entry's name, its name)
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    From from = From::root;
    // Positions in lists that a file's groups fill: far fewer than 2^32.
    std::uint32_t at = 0;
    std::uint32_t sub = 0;
};

// What the identities take of the OBJECTS records: the handle and entries
// of the root dictionary (the first record, when it is a dictionary), and for
// each of its entries the entries of the dictionary it names (the first
// record of that handle; none when that is no dictionary).
struct RootObjects {
    std::optional<std::string> handle;
    std::vector<Entry> entries;
    std::vector<std::vector<Entry>> named; // by root entry
};

// The same, from `count` records in order, each reached through its type,
// its handle and its entries. Only the records the root names are looked
// for, and the walk stops once every one is found: the root names a few
// dictionaries among what may be many thousands of objects.
//
// The entries of the scale list ("ACAD_SCALELIST") are named by the scale
// each SCALE object holds (`scale_name_of`: its group 300, none for a record
// that has none) rather than by their entry names, which writers give out as
// they please: so the scale a kept record points at is found in a file that
// lists it under another entry name. An entry whose record is no SCALE or
// holds no name keeps its entry name.
RootObjects
root_objects(std::size_t count, const std::function<std::string_view(std::size_t)>& type_of,
             const std::function<std::optional<std::string>(std::size_t)>& handle_of,
             const std::function<std::vector<Entry>(std::size_t)>& entries_of,
             const std::function<std::optional<std::string>(std::size_t)>& scale_name_of);

class IdentityIndex {
  public:
    // The same identities as `identities` of the same lists.
    IdentityIndex(const std::vector<Record>& tables, const std::vector<Record>& blocks,
                  const std::vector<Record>& objects);
    // The same with what the identities take of the objects.
    IdentityIndex(const std::vector<Record>& tables, const std::vector<Record>& blocks,
                  RootObjects objects);

    // By handle text in normal form.
    const IdentityRef* find(std::string_view handle) const { return by_handle_.find(handle); }
    bool contains(std::string_view handle) const { return by_handle_.contains(handle); }

    // The identity's first text (the table, "BLOCK", "NOD", ...) and second (the name).
    std::string_view table(const IdentityRef& r) const;
    std::string name(const IdentityRef& r) const;
    Identity identity(const IdentityRef& r) const { return {std::string(table(r)), name(r)}; }

    // Every handle with its identity, as `identities` gives them.
    std::unordered_map<std::string, Identity> all() const;

  private:
    const std::vector<Record>& tables_;
    const std::vector<Record>& blocks_;
    std::vector<Entry> root_entries_;
    std::vector<std::string> root_names_;         // trimmed, upper-case, by root entry
    std::vector<std::string> sub_tables_;         // "NOD/" + root name, by root entry
    std::vector<std::vector<Entry>> sub_entries_; // of the dictionary each root entry names
    detail::HandleKeyed<IdentityRef> by_handle_;
};

} // namespace zendral_io::dxf_raw
