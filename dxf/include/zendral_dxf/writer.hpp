// From groups to the bytes of an ASCII or binary DXF file. The writers add no
// groups of their own (the caller's list ends with 0/EOF); the binary sentinel
// is the only content that does not come from the list.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_dxf/codepage.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_dxf {

// How string values are written. From release 2007 on (`utf8`) they stay
// UTF-8; before, a character the file's code page (`page`, the decoder of
// the $DWGCODEPAGE the file names) holds is written as its bytes there and
// every other one beyond ASCII as \U+XXXX escapes. Without a page every
// character beyond ASCII is escaped.
struct TextForm {
    bool utf8 = true;
    std::optional<codepage::Decoder> page{};
};

// ASCII DXF with CR LF line ends. With `utf8` off (releases before 2007)
// strings are written with \U+XXXX escapes; CR and LF inside a string always
// become spaces.
std::string write_ascii_as(const std::vector<Tag>& tags, bool utf8);
// Binary DXF: values encoded by the code's value kind; codes outside 16 bits
// are left out.
std::string write_binary(const std::vector<Tag>& tags, bool utf8);
std::string write_ascii_as(const std::vector<Tag>& tags, const TextForm& form);
std::string write_binary(const std::vector<Tag>& tags, const TextForm& form);

// The same bytes in pieces, for a file whose groups are made a few at a time:
// `begin_binary` is the sentinel that opens a binary file, and each
// `append_ascii` / `append_binary` adds what the whole-list writer above
// writes for those groups, so that the pieces one after the other give the
// bytes of the whole list.
std::string begin_binary();
void append_ascii(std::string& out, std::span<const Tag> tags, bool utf8);
void append_binary(std::string& out, std::span<const Tag> tags, bool utf8);
void append_ascii(std::string& out, std::span<const Tag> tags, const TextForm& form);
void append_binary(std::string& out, std::span<const Tag> tags, const TextForm& form);

// The values (0-15) of the hexadecimal digits of `text`, in order; every other
// character skipped.
std::vector<std::uint8_t> hex_bytes(std::string_view text);

} // namespace zendral_dxf
