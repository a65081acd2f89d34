#include "zendral_dxf/codepage.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include "zendral_base/utf8.hpp"

namespace zendral_dxf::codepage {
namespace {

namespace utf8 = zendral_base::utf8;

constexpr char32_t kReplacement = utf8::kReplacement;

// ---------------------------------------------------------------------------
// The published encodings and the converters that provide them.

struct EncodingInfo {
    Published which;
    std::string_view whatwg;
    // The converter of the conversion library that carries this encoding's mapping.
    const char* converter;
    bool single_byte;
};

// Shift_JIS, Big5, EUC-KR and GBK are the Windows-compatible supersets that the
// Encoding Standard means by those names: Windows-31J with the NEC and IBM rows,
// Big5 with the Hong Kong additions, the unified Hangul code, and the full
// GB 18030 decoder.
constexpr std::array<EncodingInfo, 23> kEncodings = {{
    {Published::Windows874, "windows-874", "windows-874", true},
    {Published::Windows1250, "windows-1250", "windows-1250", true},
    {Published::Windows1251, "windows-1251", "windows-1251", true},
    {Published::Windows1252, "windows-1252", "windows-1252", true},
    {Published::Windows1253, "windows-1253", "windows-1253", true},
    {Published::Windows1254, "windows-1254", "windows-1254", true},
    {Published::Windows1255, "windows-1255", "windows-1255", true},
    {Published::Windows1256, "windows-1256", "windows-1256", true},
    {Published::Windows1257, "windows-1257", "windows-1257", true},
    {Published::Windows1258, "windows-1258", "windows-1258", true},
    {Published::ShiftJis, "Shift_JIS", "ibm-943_P15A-2003", false},
    {Published::Gbk, "GBK", "gb18030", false},
    {Published::EucKr, "EUC-KR", "windows-949-2000", false},
    {Published::Big5, "Big5", "ibm-1375_P100-2008", false},
    {Published::Ibm866, "IBM866", "ibm-866_P100-1995", true},
    {Published::Iso8859_2, "ISO-8859-2", "ISO-8859-2", true},
    {Published::Iso8859_3, "ISO-8859-3", "ISO-8859-3", true},
    {Published::Iso8859_4, "ISO-8859-4", "ISO-8859-4", true},
    {Published::Iso8859_5, "ISO-8859-5", "ISO-8859-5", true},
    {Published::Iso8859_6, "ISO-8859-6", "ISO-8859-6", true},
    {Published::Iso8859_7, "ISO-8859-7", "ISO-8859-7", true},
    {Published::Iso8859_8, "ISO-8859-8", "ISO-8859-8", true},
    {Published::Macintosh, "macintosh", "macos-0_2-10.2", true},
}};

const EncodingInfo& info(Published which) {
    return kEncodings[static_cast<size_t>(which)];
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr open_converter(const char* name) {
    UErrorCode err = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open(name, &err));
    if (U_FAILURE(err)) return nullptr;
    return c;
}

// ---------------------------------------------------------------------------
// Single-byte encodings: the upper half as a table, read once from the
// converter. The lower half is ASCII in every one of them (the converter's DOS
// tables swap some control codes, which the Encoding Standard does not).

using HighHalf = std::array<char32_t, 128>; // kReplacement marks an unmapped byte

// Where the converter's tables differ from the Encoding Standard's indexes.
struct Correction {
    Published which;
    unsigned char byte;
    char32_t cp;
};
constexpr std::array<Correction, 10> kCorrections = {{
    // Private-use characters of the vendor table; unmapped in the standard.
    {Published::Windows874, 0xDB, kReplacement},
    {Published::Windows874, 0xDC, kReplacement},
    {Published::Windows874, 0xDD, kReplacement},
    {Published::Windows874, 0xDE, kReplacement},
    {Published::Windows874, 0xFC, kReplacement},
    {Published::Windows874, 0xFD, kReplacement},
    {Published::Windows874, 0xFE, kReplacement},
    {Published::Windows874, 0xFF, kReplacement},
    // A hole of the standard that the converter fills with the Latin ordinal.
    {Published::Windows1253, 0xAA, kReplacement},
    // HEBREW POINT HOLAM HASER FOR VAV, which Windows maps and the converter lacks.
    {Published::Windows1255, 0xCA, 0x05BA},
}};

HighHalf build_high_half(const EncodingInfo& enc) {
    HighHalf table;
    table.fill(kReplacement);
    ConverterPtr cnv = open_converter(enc.converter);
    if (cnv) {
        UErrorCode err = U_ZERO_ERROR;
        ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        for (int b = 0x80; b <= 0xFF; ++b) {
            ucnv_reset(cnv.get());
            const char byte = static_cast<char>(b);
            UChar out[4];
            err = U_ZERO_ERROR;
            const int32_t n = ucnv_toUChars(cnv.get(), out, 4, &byte, 1, &err);
            if (U_SUCCESS(err) && n == 1) table[b - 0x80] = out[0];
        }
    }
    for (const Correction& c : kCorrections) {
        if (c.which == enc.which) table[c.byte - 0x80] = c.cp;
    }
    return table;
}

const HighHalf& high_half(Published which) {
    // Built once for all single-byte encodings; static initialisation is thread-safe.
    static const std::array<HighHalf, kEncodings.size()> tables = [] {
        std::array<HighHalf, kEncodings.size()> t{};
        for (const EncodingInfo& enc : kEncodings) {
            if (enc.single_byte) t[static_cast<size_t>(enc.which)] = build_high_half(enc);
        }
        return t;
    }();
    return tables[static_cast<size_t>(which)];
}

// Decodes with a table of the upper half; an unmapped byte gives U+FFFD, or
// fails the whole decoding when `strict`.
template <class Table>
std::optional<std::string> decode_with_table(std::string_view bytes, const Table& high,
                                             bool strict) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out.push_back(ch);
            continue;
        }
        const char32_t cp = high[b - 0x80];
        if (cp == kReplacement && strict) return std::nullopt;
        utf8::append(out, cp);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Multi-byte encodings, streamed through the converter.

struct CallbackState {
    Published which;
    bool strict;
};

// Called by the converter for a malformed or unmapped sequence.
void on_bad_sequence(const void* context, UConverterToUnicodeArgs* args, const char* units,
                     int32_t length, UConverterCallbackReason reason, UErrorCode* err) {
    if (reason > UCNV_IRREGULAR) return; // reset, close and clone need nothing
    const auto* state = static_cast<const CallbackState*>(context);
    // Lone bytes that the standard's decoders read but the converters refuse:
    // 0x80 is the euro sign in GBK (the Windows code page 936 byte) and U+0080
    // in Shift_JIS.
    if (length == 1 && static_cast<unsigned char>(units[0]) == 0x80 &&
        (state->which == Published::Gbk || state->which == Published::ShiftJis)) {
        *err = U_ZERO_ERROR;
        const UChar cp = state->which == Published::Gbk ? 0x20AC : 0x0080;
        ucnv_cbToUWriteUChars(args, &cp, 1, 0, err);
        return;
    }
    if (state->strict) return; // the error stays set and the conversion stops
    *err = U_ZERO_ERROR;
    const UChar replacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, err);
}

// Whether a unit the converter produced is outside the standard's index of
// this encoding: the Big5 and EUC-KR indexes hold no private-use characters
// (the vendor tables map user-defined areas there), and EUC-KR has no single
// byte 0x80.
bool outside_standard(Published which, char16_t unit) {
    if (which != Published::Big5 && which != Published::EucKr) return false;
    if (unit >= 0xE000 && unit <= 0xF8FF) return true;
    return which == Published::EucKr && unit == 0x80;
}

std::optional<std::string> decode_multi_byte(std::string_view bytes, Published which, bool strict) {
    ConverterPtr cnv = open_converter(info(which).converter);
    if (!cnv) {
        if (strict) return std::nullopt;
        std::string out;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b < 0x80)
                out.push_back(bytes[i]);
            else
                utf8::append(out, kReplacement);
        }
        return out;
    }
    CallbackState state{which, strict};
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv.get(), on_bad_sequence, &state, nullptr, nullptr, &err);
    if (U_FAILURE(err)) return std::nullopt;

    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    char16_t pending_high = 0; // a high surrogate waiting for its low half
    bool failed = false;
    auto emit = [&](char16_t unit) {
        if (outside_standard(which, unit)) {
            if (strict) {
                failed = true;
                return;
            }
            unit = 0xFFFD;
        }
        if (pending_high != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                utf8::append(out, 0x10000 + ((char32_t(pending_high) - 0xD800) << 10) +
                                      (char32_t(unit) - 0xDC00));
                pending_high = 0;
                return;
            }
            utf8::append(out, kReplacement);
            pending_high = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
            pending_high = unit;
        else if (unit >= 0xDC00 && unit <= 0xDFFF)
            utf8::append(out, kReplacement);
        else
            utf8::append(out, unit);
    };

    constexpr int32_t kChunk = 1024;
    UChar units[kChunk];
    int32_t offsets[kChunk];
    const char* source = bytes.data();
    const char* const source_end = bytes.data() + bytes.size();
    for (;;) {
        const char* const call_start = source;
        UChar* target = units;
        err = U_ZERO_ERROR;
        ucnv_toUnicode(cnv.get(), &target, units + kChunk, &source, source_end, offsets, true,
                       &err);
        for (UChar* u = units; u != target && !failed; ++u) {
            const int32_t off = offsets[u - units];
            // A unit that comes from a byte below 0x80 is that byte: those are
            // ASCII in every encoding here, and the vendor tables swap a few
            // control codes.
            if (off >= 0) {
                const auto b = static_cast<unsigned char>(call_start[off]);
                if (b < 0x80) {
                    emit(b);
                    continue;
                }
            }
            emit(static_cast<char16_t>(*u));
        }
        if (failed) return std::nullopt;
        if (err == U_BUFFER_OVERFLOW_ERROR) continue;
        if (U_FAILURE(err)) return std::nullopt; // strict: a malformed sequence stopped it
        break;
    }
    if (pending_high != 0) {
        if (strict) return std::nullopt;
        utf8::append(out, kReplacement);
    }
    return out;
}

std::optional<std::string> decode_published(std::string_view bytes, Published which, bool strict) {
    if (info(which).single_byte) return decode_with_table(bytes, high_half(which), strict);
    return decode_multi_byte(bytes, which, strict);
}

// ---------------------------------------------------------------------------
// Writing in a code page: the decoding tables above read backwards, so that
// whatever is written reads back through them as it was.

// The characters of a table's upper half with their bytes, sorted by
// character; unmapped bytes are left out.
using Reverse = std::vector<std::pair<char32_t, unsigned char>>;

template <class Table>
Reverse reverse_of(const Table& high) {
    Reverse out;
    for (std::size_t i = 0; i < high.size(); ++i) {
        const char32_t cp = high[i];
        if (cp == kReplacement) continue;
        out.emplace_back(cp, static_cast<unsigned char>(0x80 + i));
    }
    // A character two bytes stand for takes the lower byte.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

bool append_reverse(std::string& out, char32_t cp, const Reverse& reverse) {
    const auto at = std::lower_bound(reverse.begin(), reverse.end(), cp,
                                     [](const auto& entry, char32_t c) { return entry.first < c; });
    if (at == reverse.end() || at->first != cp) return false;
    out.push_back(static_cast<char>(at->second));
    return true;
}

const Reverse& published_reverse(Published which) {
    static const std::array<Reverse, kEncodings.size()> tables = [] {
        std::array<Reverse, kEncodings.size()> t{};
        for (const EncodingInfo& enc : kEncodings) {
            if (enc.single_byte)
                t[static_cast<size_t>(enc.which)] = reverse_of(high_half(enc.which));
        }
        return t;
    }();
    return tables[static_cast<size_t>(which)];
}

bool append_dos(std::string& out, char32_t cp, const std::array<char16_t, 128>* high) {
    static const Reverse ibm437 = reverse_of(kIbm437);
    static const Reverse ibm850 = reverse_of(kIbm850);
    static const Reverse ibm852 = reverse_of(kIbm852);
    if (high == nullptr || high == &kIbm437) return append_reverse(out, cp, ibm437);
    if (high == &kIbm850) return append_reverse(out, cp, ibm850);
    if (high == &kIbm852) return append_reverse(out, cp, ibm852);
    // A table of the caller's own is searched as it is.
    for (std::size_t i = 0; i < high->size(); ++i) {
        if ((*high)[i] != cp) continue;
        out.push_back(static_cast<char>(0x80 + i));
        return true;
    }
    return false;
}

// The double-byte form of `cp` in a multi-byte encoding, through the same
// converter that reads it, kept only when the reading gives `cp` back (the
// converters map a few characters to ASCII bytes or to sequences the
// standard's decoders refuse).
bool append_multi_byte(std::string& out, char32_t cp, Published which) {
    thread_local std::array<ConverterPtr, kEncodings.size()> converters{};
    ConverterPtr& cnv = converters[static_cast<size_t>(which)];
    if (!cnv) {
        cnv = open_converter(info(which).converter);
        if (!cnv) return false;
        UErrorCode err = U_ZERO_ERROR;
        ucnv_setFromUCallBack(cnv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                              &err);
        if (U_FAILURE(err)) {
            cnv.reset();
            return false;
        }
    }
    UChar units[2];
    int32_t length = 0;
    if (cp <= 0xFFFF) {
        units[length++] = static_cast<UChar>(cp);
    } else {
        units[length++] = static_cast<UChar>(0xD800 + ((cp - 0x10000) >> 10));
        units[length++] = static_cast<UChar>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
    ucnv_resetFromUnicode(cnv.get());
    char bytes[8];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(cnv.get(), bytes, sizeof bytes, units, length, &err);
    if (U_FAILURE(err) || n != 2) return false;
    const std::string_view encoded(bytes, 2);
    const auto back = decode_published(encoded, which, true);
    std::string expected;
    utf8::append(expected, cp);
    if (!back || *back != expected) return false;
    out.append(encoded);
    return true;
}

bool is_ascii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ---------------------------------------------------------------------------
// Code-page names.

struct NamedDecoder {
    std::string_view name;
    Decoder decoder;
};

const std::vector<NamedDecoder>& name_table() {
    static const std::vector<NamedDecoder> table = [] {
        auto enc = [](Published p) { return Decoder{Encoding{p}}; };
        return std::vector<NamedDecoder>{
            {"UTF8", Utf8{}},
            {"UTF_8", Utf8{}},
            {"UNICODE", Utf8{}},
            {"ASCII", enc(Published::Windows1252)},
            {"ANSI_1252", enc(Published::Windows1252)},
            {"ISO8859_1", enc(Published::Windows1252)},
            {"ISO_8859_1", enc(Published::Windows1252)},
            {"ANSI_874", enc(Published::Windows874)},
            {"ANSI_1250", enc(Published::Windows1250)},
            {"ANSI_1251", enc(Published::Windows1251)},
            {"ANSI_1253", enc(Published::Windows1253)},
            {"ANSI_1254", enc(Published::Windows1254)},
            {"ISO8859_9", enc(Published::Windows1254)},
            {"ISO_8859_9", enc(Published::Windows1254)},
            {"ANSI_1255", enc(Published::Windows1255)},
            {"ANSI_1256", enc(Published::Windows1256)},
            {"ANSI_1257", enc(Published::Windows1257)},
            {"ANSI_1258", enc(Published::Windows1258)},
            {"ANSI_932", enc(Published::ShiftJis)},
            {"DOS932", enc(Published::ShiftJis)},
            {"SHIFT_JIS", enc(Published::ShiftJis)},
            {"ANSI_936", enc(Published::Gbk)},
            {"GB2312", enc(Published::Gbk)},
            {"GBK", enc(Published::Gbk)},
            {"ANSI_949", enc(Published::EucKr)},
            {"KOREAN", enc(Published::EucKr)},
            {"KSC5601", enc(Published::EucKr)},
            {"ANSI_950", enc(Published::Big5)},
            {"BIG5", enc(Published::Big5)},
            {"DOS866", enc(Published::Ibm866)},
            {"DOS437", Dos{&kIbm437}},
            {"DOS850", Dos{&kIbm850}},
            {"DOS852", Dos{&kIbm852}},
            {"ISO8859_2", enc(Published::Iso8859_2)},
            {"ISO_8859_2", enc(Published::Iso8859_2)},
            {"ISO8859_3", enc(Published::Iso8859_3)},
            {"ISO_8859_3", enc(Published::Iso8859_3)},
            {"ISO8859_4", enc(Published::Iso8859_4)},
            {"ISO_8859_4", enc(Published::Iso8859_4)},
            {"ISO8859_5", enc(Published::Iso8859_5)},
            {"ISO_8859_5", enc(Published::Iso8859_5)},
            {"ISO8859_6", enc(Published::Iso8859_6)},
            {"ISO_8859_6", enc(Published::Iso8859_6)},
            {"ISO8859_7", enc(Published::Iso8859_7)},
            {"ISO_8859_7", enc(Published::Iso8859_7)},
            {"ISO8859_8", enc(Published::Iso8859_8)},
            {"ISO_8859_8", enc(Published::Iso8859_8)},
            {"MACINTOSH", enc(Published::Macintosh)},
            {"MAC_ROMAN", enc(Published::Macintosh)},
        };
    }();
    return table;
}

// ---------------------------------------------------------------------------
// The warning hook.

std::atomic<WarningHook> g_warning_hook{nullptr};

void warn_unknown(std::string_view name) {
    const WarningHook hook = g_warning_hook.load(std::memory_order_acquire);
    if (hook == nullptr) return;
    std::string message = "DXF: unknown code page `";
    message += name;
    message += "`; reading the text as ANSI_1252";
    hook(kLogTarget, message);
}

// Trimmed of ASCII white space: space, tab, LF, form feed and CR.
std::string_view trim_ascii(std::string_view s) {
    auto white = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    };
    while (!s.empty() && white(s.front())) s.remove_prefix(1);
    while (!s.empty() && white(s.back())) s.remove_suffix(1);
    return s;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    return utf8::ascii_iequal(a, b);
}

// The decoder that the header of a file that is not valid UTF-8 names.
Decoder header_decoder(std::string_view bytes) {
    size_t pos = 0;
    // The next line (without its LF), or none at the end of the file.
    auto next_line = [&]() -> std::optional<std::string_view> {
        if (pos >= bytes.size()) return std::nullopt;
        const size_t lf = bytes.find('\n', pos);
        const size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        std::string_view line = bytes.substr(pos, end - pos);
        pos = lf == std::string_view::npos ? bytes.size() : lf + 1;
        return trim_ascii(line);
    };
    while (auto line = next_line()) {
        if (*line == "ENDSEC") return Utf8{};
        if (!ascii_iequal(*line, "$DWGCODEPAGE")) continue;
        const auto code = next_line();
        if (!code || *code != "3") return Utf8{};
        const auto name_line = next_line();
        if (!name_line) return Utf8{};
        const std::string name = utf8::lossy(*name_line);
        if (auto d = decoder(name)) return *d;
        warn_unknown(name);
        return Utf8{};
    }
    return Utf8{};
}

} // namespace

std::string_view whatwg_name(Published encoding) {
    return info(encoding).whatwg;
}

std::optional<Decoder> decoder(std::string_view name) {
    std::string key(utf8::trim(name));
    for (char& c : key) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c == ' ' || c == '-')
            c = '_';
    }
    for (const NamedDecoder& entry : name_table()) {
        if (entry.name == key) return entry.decoder;
    }
    return std::nullopt;
}

Decoded decode(std::string_view bytes, const Decoder& decoder) {
    // Every encoding here is ASCII below 0x80.
    if (is_ascii(bytes)) return {bytes, std::nullopt};
    if (std::holds_alternative<Utf8>(decoder)) {
        if (utf8::is_valid(bytes)) return {bytes, std::nullopt};
        return {bytes, decode_with_table(bytes, high_half(Published::Windows1252), false)};
    }
    if (const Dos* dos = std::get_if<Dos>(&decoder)) {
        if (dos->high == nullptr) return {bytes, decode_with_table(bytes, kIbm437, false)};
        return {bytes, decode_with_table(bytes, *dos->high, false)};
    }
    return {bytes, decode_published(bytes, std::get<Encoding>(decoder).which, false)};
}

bool append_encoded(std::string& out, char32_t cp, const Decoder& page) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return true;
    }
    if (cp == kReplacement || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (std::holds_alternative<Utf8>(page)) return false;
    if (const Dos* dos = std::get_if<Dos>(&page)) return append_dos(out, cp, dos->high);
    const Published which = std::get<Encoding>(page).which;
    if (info(which).single_byte) return append_reverse(out, cp, published_reverse(which));
    return append_multi_byte(out, cp, which);
}

std::optional<std::string> decode_strict(std::string_view bytes, Published encoding) {
    return decode_published(bytes, encoding, true);
}

Decoded decode_ascii_file(std::string_view bytes) {
    return decode_ascii_file(bytes, utf8::is_valid(bytes));
}

Decoded decode_ascii_file(std::string_view bytes, bool valid_utf8) {
    if (valid_utf8) return {bytes, std::nullopt};
    return decode(bytes, header_decoder(bytes));
}

WarningHook set_warning_hook(WarningHook hook) {
    return g_warning_hook.exchange(hook, std::memory_order_acq_rel);
}

} // namespace zendral_dxf::codepage

namespace zendral_dxf {
namespace {

namespace utf8 = zendral_base::utf8;

std::optional<unsigned> hex_digit(char c) {
    if (c >= '0' && c <= '9') return unsigned(c - '0');
    if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
    return std::nullopt;
}

// Exactly four hexadecimal digits at `pos` as a 16-bit number.
std::optional<std::uint16_t> hex4(std::string_view text, size_t pos) {
    if (pos + 4 > text.size()) return std::nullopt;
    unsigned v = 0;
    for (size_t i = pos; i < pos + 4; ++i) {
        const auto d = hex_digit(text[i]);
        if (!d) return std::nullopt;
        v = v * 16 + *d;
    }
    return static_cast<std::uint16_t>(v);
}

// "AC" followed by an unsigned 32-bit decimal number (optional plus sign) of
// at least 1021: release 2007 or later.
bool names_utf8_release(std::string_view text) {
    if (text.size() < 3 || text.substr(0, 2) != "AC") return false;
    std::string_view digits = text.substr(2);
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return false;
    std::uint32_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    return n >= 1021;
}

void append_unit_escape(std::string& out, std::uint16_t unit) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\U+";
    out.push_back(kHex[(unit >> 12) & 0xF]);
    out.push_back(kHex[(unit >> 8) & 0xF]);
    out.push_back(kHex[(unit >> 4) & 0xF]);
    out.push_back(kHex[unit & 0xF]);
}

} // namespace

std::string BinaryText::string(std::int32_t code, std::string_view bytes) {
    const codepage::Decoder active = utf8 ? codepage::Decoder{codepage::Utf8{}}
                                          : decoder.value_or(codepage::Decoder{codepage::Utf8{}});
    std::string text = codepage::decode(bytes, active).into_string();

    const Previous before = std::exchange(previous, Previous::Other);
    const std::string_view trimmed = zendral_base::utf8::trim(text);
    if (code == 9) {
        if (trimmed == "$ACADVER")
            previous = Previous::AcadVer;
        else if (trimmed == "$DWGCODEPAGE")
            previous = Previous::DwgCodePage;
    } else if (code == 3 && before == Previous::DwgCodePage) {
        decoder = codepage::decoder(trimmed);
        if (!decoder) codepage::warn_unknown(trimmed);
    } else if (code == 1 && before == Previous::AcadVer) {
        utf8 = names_utf8_release(trimmed);
    }
    return text;
}

std::optional<std::uint16_t> escape_at(std::string_view text, std::size_t pos) {
    if (pos + 7 > text.size()) return std::nullopt;
    if (text[pos] != '\\' || text[pos + 1] != 'U' || text[pos + 2] != '+') return std::nullopt;
    return hex4(text, pos + 3);
}

std::optional<char32_t> mif_escape_at(std::string_view text, std::size_t pos) {
    if (pos + 8 > text.size()) return std::nullopt;
    if (text[pos] != '\\' || text[pos + 1] != 'M' || text[pos + 2] != '+') return std::nullopt;
    codepage::Published page;
    switch (text[pos + 3]) {
    case '1':
        page = codepage::Published::ShiftJis;
        break;
    case '2':
        page = codepage::Published::Big5;
        break;
    case '3':
        page = codepage::Published::EucKr;
        break;
    case '5':
        page = codepage::Published::Gbk;
        break;
    default:
        return std::nullopt;
    }
    const auto v = hex4(text, pos + 4);
    if (!v) return std::nullopt;
    const char pair[2] = {static_cast<char>(*v >> 8), static_cast<char>(*v & 0xFF)};
    const auto decoded = codepage::decode_strict(std::string_view(pair, 2), page);
    if (!decoded || decoded->empty()) return std::nullopt;
    size_t i = 0;
    const char32_t cp = utf8::decode(*decoded, i);
    if (i != decoded->size()) return std::nullopt; // more than one character
    return cp;
}

std::string unescape_unicode(std::string_view text) {
    // Nearly every text has no backslash at all: one search tells.
    if (text.find('\\') == std::string_view::npos || (text.find("\\U+") == std::string_view::npos &&
                                                      text.find("\\M+") == std::string_view::npos))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\\') {
            if (const auto c = mif_escape_at(text, i)) {
                utf8::append(out, *c);
                i += 8;
                continue;
            }
            if (const auto v = escape_at(text, i)) {
                if (*v < 0xD800 || *v > 0xDFFF) {
                    utf8::append(out, *v);
                    i += 7;
                    continue;
                }
                if (*v <= 0xDBFF) {
                    const auto low = escape_at(text, i + 7);
                    if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                        utf8::append(out, 0x10000 + ((char32_t(*v) - 0xD800) << 10) +
                                              (char32_t(*low) - 0xDC00));
                        i += 14;
                        continue;
                    }
                }
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

void escape_unicode(std::string_view text, std::string& out) {
    escape_unicode(text, codepage::Decoder{codepage::Utf8{}}, out);
}

void escape_unicode(std::string_view text, const codepage::Decoder& page, std::string& out) {
    size_t i = 0;
    while (i < text.size()) {
        const char32_t cp = utf8::decode(text, i);
        if (cp == '\r' || cp == '\n') {
            out.push_back(' ');
        } else if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (codepage::append_encoded(out, cp, page)) {
            // held by the file's code page
        } else if (cp <= 0xFFFF) {
            append_unit_escape(out, static_cast<std::uint16_t>(cp));
        } else {
            const char32_t v = cp - 0x10000;
            append_unit_escape(out, static_cast<std::uint16_t>(0xD800 + (v >> 10)));
            append_unit_escape(out, static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
}

} // namespace zendral_dxf
