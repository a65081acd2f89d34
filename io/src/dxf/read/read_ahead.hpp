// The ENTITIES section of a large file read on several threads: its body cut
// into pieces at record starts, each piece tokenized and walked on a thread
// of its own, and the pieces that the read in order would have read the same
// way handed back in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dxf/kept/read.hpp"
#include "dxf/read/place.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io::dxf_read {

// A run of whole records of an ENTITIES body, read and walked apart.
struct AheadPiece {
    WalkedPiece walked;
    std::size_t start = 0; // where its first record begins
    std::size_t end = 0;   // where the group after its last record begins
    std::uint64_t lines = 0;  // lines from `start` to `end`
    std::uint64_t groups = 0; // groups from `start` to `end`
    // The largest handle that a group 5 or 105 of its records gives.
    std::optional<std::uint64_t> largest_handle;
    // What the capture keeps of its records, in order.
    std::vector<dxf_raw::Capture::Candidate> kept;
};

// The pieces of the ENTITIES body of the ASCII text `text` that begins at
// `start`, cut about every `piece_bytes` bytes; none when the body is smaller
// than two pieces. What comes back is a run of records from `start` on, each
// piece beginning where the one before it ends, that the read in order would
// read into the same groups and walk into the same entities; it ends before
// the first record that only the read in order takes: one that ends the
// section or the file, a table entity (whose block the read must know of
// before its blocks), a group that does not tokenize, or one past
// `groups_left` groups; or before a piece whose walk noted a handle it handed
// out from its own counter (the first of a multiline-text column set without
// a handle of its own), which joining could not replace. The walk looks names up in `names`; the
// capture's records are looked at when `capture` is set.
std::vector<AheadPiece> read_ahead(std::string_view text, std::size_t start,
                                   std::size_t piece_bytes, std::uint64_t groups_left,
                                   const Rx& names, bool capture);

} // namespace zendral_io::dxf_read
