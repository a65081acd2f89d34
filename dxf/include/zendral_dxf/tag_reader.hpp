// A pull tokenizer: the groups of a DXF file one at a time, by the same rules
// and with the same errors as `parse_with_limit`, without holding them all.
//
//   auto r = zendral_dxf::TagReader::open(bytes, limit);
//   if (!r) return r.error();
//   zendral_dxf::Tag t;
//   for (;;) {
//       auto got = r->next(t);
//       if (!got) return got.error();
//       if (!*got) break;          // after 0/EOF or at the end of the input
//       use(t);
//   }
//
// A reader can note where it stands (`position`) and be put back there
// (`seek`) to read a stretch of the file again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zendral_base/result.hpp"
#include "zendral_dxf/codepage.hpp"
#include "zendral_dxf/error.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_dxf {

class TagReader {
  public:
    // Whether a group's value is wanted; the others are passed over without
    // being built and read as an empty text. Code 0 is always built, since
    // 0/EOF ends the input.
    using Want = bool (*)(std::int32_t code);

    // Everything that decides the groups still to come.
    struct Position {
        std::size_t pos = 0;
        std::uint64_t line = 0;  // ASCII: lines read so far
        std::uint64_t count = 0; // groups read so far
        BinaryText text;         // binary: the string state
        bool done = false;
        bool broken = false; // binary: one stray byte follows the last group
    };

    // The decoded text of an ASCII file.
    static TagReader ascii(std::string_view text, std::uint64_t limit);
    // The bytes after the sentinel of a binary file.
    static TagReader binary(std::string_view bytes, std::uint64_t limit);
    // File bytes, ASCII or binary as `parse_with_limit` tells them apart,
    // with its line-feed estimate refusing an oversized ASCII file at once.
    // `decoded` receives the text the reader reads (ASCII) and must outlive it.
    static zendral_base::Result<TagReader, DxfError>
    open(std::string_view bytes, std::uint64_t limit, codepage::Decoded& decoded);

    // The next group into `out`: true when there is one, false at the end.
    // The errors are those of the whole-file tokenizer, at the group where it
    // would fail; after an error the reader should not be used further.
    zendral_base::Result<bool, DxfError> next(Tag& out, Want want = nullptr);

    // What a step read: a group, the end, or nothing for an error, which
    // `error` then gives.
    enum class Step : std::uint8_t { group, end, failed };
    // `next` without a result to build and take apart for every group, for
    // the readers that take millions of them.
    Step step(Tag& out, Want want = nullptr);
    // The error of the step that failed.
    const DxfError& error() const { return error_; }

    Position position() const { return at_; }
    // Where the next group begins: `position().pos` without the copy.
    std::size_t offset() const { return at_.pos; }
    void seek(const Position& p) { at_ = p; }
    // Groups read so far.
    std::uint64_t count() const { return at_.count; }
    // Lines read so far (ASCII).
    std::uint64_t line() const { return at_.line; }

  private:
    TagReader(std::string_view data, bool binary, std::uint64_t limit)
        : data_(data), binary_(binary), limit_(limit) {}
    // A group with every value wanted, read the quick way when it can be.
    Step next_ascii(Tag& out);
    Step next_ascii_general(Tag& out, Want want);
    // The rest of a group whose code line ends before `pos`, at line `line`:
    // its value line by the general rules, then the group is counted.
    Step value_line(Tag& out, std::int32_t code, std::size_t pos, std::uint64_t line);
    Step group_read(Tag& out, std::int32_t code, std::size_t pos, std::uint64_t line);
    Step too_large();
    Step next_binary(Tag& out, Want want);
    Step failed(DxfError e);

    std::string_view data_;
    bool binary_ = false;
    bool byte_codes_ = false; // binary files of release 12 and before
    std::uint64_t limit_ = 0;
    Position at_;
    DxfError error_;
};

} // namespace zendral_dxf
