// Records' groups held packed: each group as its code, its value's kind and
// the value's bytes, records one after another in a few large blocks.
//
// A file of many layouts holds an OBJECTS record for each, and the reader
// keeps every record until the end of the read, when it decides what is kept
// aside. As groups those copies take more than twice the file (a group is 48
// bytes, where the file spends about 15 on it) and a heap block each; packed
// they take less than the file, and a finish that unpacks only the few
// records it reads the groups of no longer walks them all from memory.
//
//   PackedGroups packed;
//   const std::size_t i = packed.add(groups); // records in order, from 0
//   const std::vector<Tag> again = packed.unpack(i);  // the same groups
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "zendral_dxf/tag.hpp"
#include "zendral_model/entity/common.hpp"

namespace zendral_io::dxf_raw {

class PackedGroups {
  public:
    // Appends a copy of one record's groups and returns its index.
    std::size_t add(std::span<const zendral_dxf::Tag> groups);
    // The groups of record i, equal to those added.
    std::vector<zendral_dxf::Tag> unpack(std::size_t i) const;
    // The same as kept groups, as `raw` makes them of each.
    std::vector<zendral_model::RawTag> unpack_raw(std::size_t i) const;
    std::size_t size() const { return records_.size(); }

  private:
    struct Place {
        std::uint32_t block = 0;
        std::size_t offset = 0;
        std::size_t groups = 0;
    };
    // A block never grows past the room it was made with, so a record's
    // bytes lie in one block and stay where they were written. The first
    // blocks are small, for the few records of most files; each block has
    // twice the room of the one before, up to a megabyte.
    static constexpr std::size_t kFirstBlockBytes = std::size_t{64} << 10;
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    struct Block {
        std::unique_ptr<char[]> bytes; // not cleared: every byte used is written
        std::size_t used = 0;
        std::size_t room = 0;
    };
    std::vector<Block> blocks_;
    std::vector<Place> records_;

    // Record i's groups, each made into what `make` gives of it.
    template <class F>
    auto unpack_as(std::size_t i, F&& make) const;
};

} // namespace zendral_io::dxf_raw
