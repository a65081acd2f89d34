// The small writers every part of the PDF output shares: numbers, colour
// operators, string tokens, stream objects and lists of object references.
//
//   std::string out;
//   pdf::num(out, 841.8897637795);          // "841.89"
//   pdf::color(out, {255, 0, 0}, "RG");     // "1 0 0 RG\n"
//   auto body = pdf::stream(data, true, {}); // "<< /Length … /Filter /FlateDecode >>\nstream\n…"
//
// Everything here is a pure function of its input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zendral_io::pdf {

// The largest magnitude a number is written with; larger values are clamped.
inline constexpr double kMaxNumber = 10'000'000.0;
// The characters of a text that a string token keeps.
inline constexpr std::size_t kMaxStringChars = 1000;

// Appends the value with at most three decimals and no trailing zeros
// ("12.5", "3", "-0.25"); a non-finite value is written as 0, and the value
// is clamped to ±kMaxNumber first. Negative zero is written "0".
void num(std::string& out, double value);

// The most characters `num` writes for one value.
inline constexpr std::size_t kNumChars = 24;

// As `num`, into `to`, which has room for kNumChars characters; gives the
// end of what it wrote.
char* num_to(char* to, double value);

// Appends the three components divided by 255, separated by spaces, then a
// space, the operator ("RG" to stroke, "rg" to fill) and a line feed.
void color(std::string& out, std::array<std::uint8_t, 3> rgb, std::string_view op);

// Appends the 16-bit value as four upper-case hexadecimal digits ("00E9").
void hex4(std::string& out, std::uint16_t unit);

// Appends the character in UTF-16 as upper-case hexadecimal: four digits, or
// eight (a surrogate pair) beyond U+FFFF. The character must be a Unicode
// scalar value.
void utf16_hex(std::string& out, char32_t ch);

// The string token of a UTF-8 text, cut to its first kMaxStringChars
// characters: the literal form "(…)" with "(", ")" and "\" escaped when every
// character is printable ASCII (32 to 126), else the UTF-16 hexadecimal form
// "<FEFF…>". Malformed UTF-8 bytes count as U+FFFD.
std::string pdf_string(std::string_view text);

// The deflate level of the streams written: libdeflate's level 2 packs page
// operators within a few percent of zlib's default level at about eight
// times its speed, so the compression no longer outweighs the drawing.
inline constexpr int kDeflateLevel = 2;

// The deflate level of the content streams of a page drawn in pieces, the
// largest output there is, deflated a megabyte at a time on every core:
// level 1 packs such operators about 3 % larger than level 2 in about 60 %
// of its time, which is most of what the page's export spends beyond
// drawing it.
inline constexpr int kPieceDeflateLevel = 1;

// The data deflated in the zlib wrapping at `level`, in one call; none
// when the compressor cannot be made (out of memory).
std::optional<std::string> deflate_zlib(std::string_view data, int level = kDeflateLevel);

// `stream_body` of the data deflated at `level` (`deflate_zlib`), with
// `extra`, its compressed bytes copied only into the body; none when the
// compressor cannot be made.
std::optional<std::string> deflated_stream_body(std::string_view data, int level,
                                                std::string_view extra = "");

// The body of a stream object: the dictionary with /Length (of the written
// bytes), /Filter /FlateDecode when compressing (`deflate_zlib`), then
// `extra` (dictionary entries, each starting with a space), followed by the
// data between "stream" and "endstream".
std::string stream(std::string_view data, bool compress, std::string_view extra);

// As `stream`, for data that is already deflated (`deflated`) or plain.
std::string stream_body(std::string_view bytes, bool deflated, std::string_view extra);

// "4 0 R 9 0 R" for the object numbers 4 and 9; empty for none.
std::string refs(std::span<const std::size_t> numbers);

} // namespace zendral_io::pdf
