// Text at the DXF file boundary: legacy code pages, the \U+XXXX and \M+nXXXX
// escapes, and the text state of a binary file. Inside the system every DXF
// string is UTF-8; these functions are the only place where other forms exist.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace zendral_dxf::codepage {

// The log target of this module's warnings.
inline constexpr std::string_view kLogTarget = "zendral_dxf::codepage";

// The published encodings that a DXF code-page name can select; each is the
// encoding of that name in the WHATWG Encoding Standard (`whatwg_name`).
enum class Published : std::uint8_t {
    Windows874,
    Windows1250,
    Windows1251,
    Windows1252,
    Windows1253,
    Windows1254,
    Windows1255,
    Windows1256,
    Windows1257,
    Windows1258,
    ShiftJis,
    Gbk,
    EucKr,
    Big5,
    Ibm866,
    Iso8859_2,
    Iso8859_3,
    Iso8859_4,
    Iso8859_5,
    Iso8859_6,
    Iso8859_7,
    Iso8859_8,
    Macintosh,
};

// "windows-1252", "Shift_JIS", "ISO-8859-5", "macintosh" ...
std::string_view whatwg_name(Published encoding);

// The bytes as UTF-8 when they are valid UTF-8, else as windows-1252.
struct Utf8 {
    bool operator==(const Utf8&) const = default;
};

// One published encoding.
struct Encoding {
    Published which = Published::Windows1252;
    bool operator==(const Encoding&) const = default;
};

// A DOS code page: the characters of the bytes 0x80-0xFF; bytes below 0x80
// stand for themselves. Without a table, code page 437 (the DOS default).
struct Dos {
    const std::array<char16_t, 128>* high = nullptr;
    bool operator==(const Dos&) const = default;
};

using Decoder = std::variant<Utf8, Encoding, Dos>;

// The upper halves of IBM code pages 437, 850 and 852.
extern const std::array<char16_t, 128> kIbm437;
extern const std::array<char16_t, 128> kIbm850;
extern const std::array<char16_t, 128> kIbm852;

// The decoder of a $DWGCODEPAGE name, or none for an unknown name. The name is
// trimmed, upper-cased in ASCII and its spaces and hyphens read as underscores,
// so "ansi 1251", "Shift-JIS" and " iso-8859-5 " are recognised.
std::optional<Decoder> decoder(std::string_view name);

// Decoded text: the input itself when it needed no conversion, else the
// converted text. `text()` stays valid as long as the input does.
struct Decoded {
    std::string_view input;
    std::optional<std::string> converted;

    std::string_view text() const { return converted ? std::string_view(*converted) : input; }
    std::string into_string() && { return converted ? std::move(*converted) : std::string(input); }
};

// The bytes as text. Malformed sequences of a published encoding become
// U+FFFD; a byte-order mark is data. Pure ASCII input, and valid UTF-8 under
// `Utf8`, is returned without copying.
Decoded decode(std::string_view bytes, const Decoder& decoder);

// The bytes decoded without replacement: none when any sequence is malformed
// or unmapped.
std::optional<std::string> decode_strict(std::string_view bytes, Published encoding);

// Appends the bytes that stand for `cp` in the code page `page` reads, and
// says whether it could: false, appending nothing, for a character the page
// does not hold, so that a reader of the page gets back exactly `cp`.
// Characters below 0x80 are their own byte in every page; a `Utf8` decoder
// holds nothing beyond them (files before release 2007 carry no UTF-8).
// Multi-byte pages give their double-byte characters only.
bool append_encoded(std::string& out, char32_t cp, const Decoder& page);

// The text of a whole ASCII DXF file: the file itself when it is valid UTF-8,
// else decoded by the $DWGCODEPAGE that the header names before the first
// ENDSEC (windows-1252 when it names none or an unknown one).
Decoded decode_ascii_file(std::string_view bytes);
// The same for a caller that has already checked whether the bytes are valid
// UTF-8 (`valid_utf8`) on its way through the file.
Decoded decode_ascii_file(std::string_view bytes, bool valid_utf8);

// Receives this module's warnings until the application's logging is wired:
// `target` is kLogTarget, the level is always warning.
using WarningHook = void (*)(std::string_view target, std::string_view message);
// Installs the hook (none drops the warnings, the default) and returns the
// previous one. Safe to call from any thread.
WarningHook set_warning_hook(WarningHook hook);

} // namespace zendral_dxf::codepage

namespace zendral_dxf {

// The text state of one binary DXF tokenizing run: which code page the strings
// are in, learned from the $ACADVER and $DWGCODEPAGE header values as they
// pass by.
struct BinaryText {
    enum class Previous : std::uint8_t { Other, AcadVer, DwgCodePage };

    // The last $DWGCODEPAGE lookup; unset at the start and after an unknown name.
    std::optional<codepage::Decoder> decoder;
    // Set once $ACADVER names release 2007 or later: strings are UTF-8 from then on.
    bool utf8 = false;
    // What the previous string group was.
    Previous previous = Previous::Other;

    // The text of one string group (raw bytes without the terminating NUL);
    // updates the state from it.
    std::string string(std::int32_t code, std::string_view bytes);
};

// The text with every valid \U+XXXX and \M+nXXXX escape replaced by its
// character; malformed escapes stay as they are.
std::string unescape_unicode(std::string_view text);

// The UTF-16 unit of a \U+XXXX escape (exactly four hexadecimal digits)
// starting at byte `pos`, or none.
std::optional<std::uint16_t> escape_at(std::string_view text, std::size_t pos);

// The character of a \M+nXXXX escape starting at byte `pos`: n = 1 Shift_JIS,
// 2 Big5, 3 EUC-KR, 5 GBK; the four digits are the two bytes of one
// character. None when the escape is malformed or the bytes are not exactly
// one character.
std::optional<char32_t> mif_escape_at(std::string_view text, std::size_t pos);

// Appends `text` in the form that files before release 2007 carry: CR and LF
// as spaces, ASCII unchanged, everything else as \U+XXXX per UTF-16 unit.
void escape_unicode(std::string_view text, std::string& out);
// The same in a file of the code page `page`: a character the page holds is
// written as its bytes there, only the others as \U+XXXX.
void escape_unicode(std::string_view text, const codepage::Decoder& page, std::string& out);

} // namespace zendral_dxf
