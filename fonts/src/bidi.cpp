// Embedding levels and visual runs through ICU's implementation of the
// Unicode Bidirectional Algorithm, and the Arabic joining tables.

#include "zendral_fonts/bidi.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>

#include "zendral_base/utf8.hpp"

namespace zendral_fonts::bidi {
namespace {

namespace utf8 = zendral_base::utf8;

static_assert(static_cast<int>(Class::PDI) == U_POP_DIRECTIONAL_ISOLATE,
              "Class follows ICU's order of directions");

// Text as ICU takes it: UTF-16, with the code-unit offset at which every
// character starts and the length at the end.
struct Utf16 {
    std::u16string text;
    std::vector<std::size_t> starts;
};

void push(Utf16& out, char32_t ch) {
    out.starts.push_back(out.text.size());
    // Surrogates and values beyond Unicode cannot be encoded; they count as
    // the replacement character, as malformed UTF-8 does.
    if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) ch = utf8::kReplacement;
    if (ch < 0x10000) {
        out.text.push_back(static_cast<char16_t>(ch));
    } else {
        ch -= 0x10000;
        out.text.push_back(static_cast<char16_t>(0xD800 + (ch >> 10)));
        out.text.push_back(static_cast<char16_t>(0xDC00 + (ch & 0x3FF)));
    }
}

UBiDiLevel para_level(std::uint8_t direction) {
    if (direction == kLtr) return 0;
    if (direction == kRtl) return 1;
    return UBIDI_DEFAULT_LTR;
}

using BidiPtr = std::unique_ptr<UBiDi, decltype(&ubidi_close)>;

// The text resolved as one paragraph; null when ICU fails (out of memory, or
// a text longer than it can index).
BidiPtr resolve(const Utf16& t, std::uint8_t direction) {
    if (t.text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return {nullptr, &ubidi_close};
    UErrorCode err = U_ZERO_ERROR;
    BidiPtr b(ubidi_openSized(static_cast<int32_t>(t.text.size()), 0, &err), &ubidi_close);
    if (!b || U_FAILURE(err)) return {nullptr, &ubidi_close};
    ubidi_setPara(b.get(), reinterpret_cast<const UChar*>(t.text.data()),
                  static_cast<int32_t>(t.text.size()), para_level(direction), nullptr, &err);
    if (U_FAILURE(err)) return {nullptr, &ubidi_close};
    return b;
}

struct Range {
    char32_t lo;
    char32_t hi;
};

template <std::size_t N>
bool in(const Range (&ranges)[N], char32_t ch) {
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [&](const Range& r) { return ch >= r.lo && ch <= r.hi; });
}

constexpr Range kDual[] = {
    {0x0620, 0x0620}, {0x0626, 0x0626}, {0x0628, 0x0628}, {0x062A, 0x062E}, {0x0633, 0x063F},
    {0x0641, 0x0647}, {0x0649, 0x064A}, {0x066E, 0x066F}, {0x0678, 0x0687}, {0x069A, 0x06BF},
    {0x06C1, 0x06C2}, {0x06CC, 0x06CC}, {0x06CE, 0x06CE}, {0x06D0, 0x06D1}, {0x06FA, 0x06FC},
    {0x06FF, 0x06FF}, {0x0750, 0x0758}, {0x075C, 0x076A}, {0x076D, 0x0770}, {0x0772, 0x0772},
    {0x0775, 0x0777}, {0x077A, 0x077F},
};

constexpr Range kRight[] = {
    {0x0622, 0x0625}, {0x0627, 0x0627}, {0x0629, 0x0629}, {0x062F, 0x0632}, {0x0648, 0x0648},
    {0x0671, 0x0673}, {0x0675, 0x0677}, {0x0688, 0x0699}, {0x06C0, 0x06C0}, {0x06C3, 0x06CB},
    {0x06CD, 0x06CD}, {0x06CF, 0x06CF}, {0x06D2, 0x06D3}, {0x06D5, 0x06D5}, {0x06EE, 0x06EF},
    {0x0759, 0x075B}, {0x076B, 0x076C}, {0x0771, 0x0771}, {0x0773, 0x0774}, {0x0778, 0x0779},
};

// The number of presentation forms of the letters U+0621 to U+064A in Arabic
// Presentation Forms-B, which lays them out one after another from U+FE80;
// 0 for the code points in between that have none.
constexpr std::uint8_t forms_b(char32_t ch) {
    if (ch == 0x0621) return 1;
    if ((ch >= 0x0622 && ch <= 0x0625) || ch == 0x0627 || ch == 0x0629 ||
        (ch >= 0x062F && ch <= 0x0632) || ch == 0x0648 || ch == 0x0649)
        return 2;
    if ((ch >= 0x0626 && ch <= 0x063A) || (ch >= 0x0641 && ch <= 0x064A)) return 4;
    return 0;
}

struct Forms {
    char32_t letter;
    char32_t first;
    std::uint8_t count;
};

constexpr std::array<Forms, 15> kFormsA = {{
    {0x0671, 0xFB50, 2},
    {0x067E, 0xFB56, 4},
    {0x0679, 0xFB66, 4},
    {0x0686, 0xFB7A, 4},
    {0x0688, 0xFB88, 2},
    {0x0698, 0xFB8A, 2},
    {0x0691, 0xFB8C, 2},
    {0x06A9, 0xFB8E, 4},
    {0x06AF, 0xFB92, 4},
    {0x06BA, 0xFB9E, 2},
    {0x06C0, 0xFBA4, 2},
    {0x06C1, 0xFBA6, 4},
    {0x06BE, 0xFBAA, 4},
    {0x06D2, 0xFBAE, 2},
    {0x06CC, 0xFBFC, 4},
}};

std::optional<Forms> forms_of(char32_t ch) {
    if (ch >= 0x0621 && ch <= 0x064A && forms_b(ch) > 0) {
        char32_t first = 0xFE80;
        for (char32_t c = 0x0621; c < ch; ++c) first += forms_b(c);
        return Forms{ch, first, forms_b(ch)};
    }
    for (const Forms& f : kFormsA)
        if (f.letter == ch) return f;
    return std::nullopt;
}

} // namespace

Class bidi_class(char32_t ch) {
    const auto d = u_charDirection(static_cast<UChar32>(ch));
    if (d < 0 || d > U_POP_DIRECTIONAL_ISOLATE) return Class::L;
    return static_cast<Class>(d);
}

bool is_rtl_trigger(char32_t ch) {
    switch (bidi_class(ch)) {
    case Class::R:
    case Class::AL:
    case Class::RLE:
    case Class::RLI:
    case Class::RLO:
        return true;
    default:
        return false;
    }
}

bool has_rtl(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = utf8::decode(text, pos);
        // No character before the Hebrew block is of class R, AL, RLE, RLI
        // or RLO; most text is answered without asking for the class.
        if (c >= 0x0590 && is_rtl_trigger(c)) return true;
    }
    return false;
}

std::vector<std::size_t> byte_starts(std::string_view text) {
    std::vector<std::size_t> out;
    for (std::size_t pos = 0; pos < text.size();) {
        out.push_back(pos);
        utf8::decode(text, pos);
    }
    out.push_back(text.size());
    return out;
}

std::vector<std::uint8_t> char_levels(std::string_view text, std::uint8_t direction) {
    Utf16 t;
    for (std::size_t pos = 0; pos < text.size();) push(t, utf8::decode(text, pos));
    if (t.starts.empty()) return {};
    // Every character keeps a level even when ICU cannot resolve the text:
    // the paragraph's own, as for text without strong characters.
    std::vector<std::uint8_t> out(t.starts.size(), direction == kRtl ? 1 : 0);
    BidiPtr b = resolve(t, direction);
    if (!b) return out;
    UErrorCode err = U_ZERO_ERROR;
    // On the paragraph object the levels are those of one line covering the
    // whole text, with rule L1 applied.
    const UBiDiLevel* levels = ubidi_getLevels(b.get(), &err);
    if (U_FAILURE(err) || !levels) return out;
    for (std::size_t i = 0; i < t.starts.size(); ++i) out[i] = levels[t.starts[i]];
    return out;
}

std::vector<VisualRun> visual_runs(const std::vector<char32_t>& chars, std::uint8_t direction) {
    std::vector<VisualRun> out;
    if (chars.empty()) return out;
    Utf16 t;
    for (char32_t c : chars) push(t, c);
    t.starts.push_back(t.text.size());
    BidiPtr b = resolve(t, direction);
    if (!b) {
        out.push_back({0, chars.size(), direction == kRtl});
        return out;
    }
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ubidi_countRuns(b.get(), &err);
    if (U_FAILURE(err)) {
        out.push_back({0, chars.size(), direction == kRtl});
        return out;
    }
    // The character whose code units hold this offset.
    auto char_at = [&](std::size_t unit) {
        auto it = std::upper_bound(t.starts.begin(), t.starts.end(), unit);
        return static_cast<std::size_t>(it - t.starts.begin()) - 1;
    };
    for (int32_t r = 0; r < n; ++r) {
        int32_t start = 0;
        int32_t length = 0;
        const UBiDiDirection dir = ubidi_getVisualRun(b.get(), r, &start, &length);
        if (length <= 0) continue;
        const std::size_t first = char_at(static_cast<std::size_t>(start));
        const std::size_t last = char_at(static_cast<std::size_t>(start + length - 1));
        out.push_back({first, last + 1, dir == UBIDI_RTL});
    }
    return out;
}

std::vector<std::size_t> visual_order(const std::vector<std::uint8_t>& levels) {
    std::vector<std::size_t> out(levels.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = i;
    if (levels.empty() || levels.size() > static_cast<std::size_t>(INT32_MAX)) return out;
    // ICU reorders levels up to one above its deepest explicit embedding.
    std::vector<UBiDiLevel> clamped(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i)
        clamped[i] =
            static_cast<UBiDiLevel>(std::min<int>(levels[i], UBIDI_MAX_EXPLICIT_LEVEL + 1));
    std::vector<int32_t> map(levels.size());
    ubidi_reorderVisual(clamped.data(), static_cast<int32_t>(levels.size()), map.data());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::size_t>(map[i]);
    return out;
}

Jt joining_type(char32_t ch) {
    if (ch == 0x0640 || ch == 0x200D) return Jt::JoinCausing;
    if (in(kDual, ch)) return Jt::DualJoining;
    if (in(kRight, ch)) return Jt::RightJoining;
    if (u_charDirection(static_cast<UChar32>(ch)) == U_DIR_NON_SPACING_MARK) return Jt::Transparent;
    return Jt::NonJoining;
}

std::vector<std::optional<Form>> joining_forms(const std::vector<char32_t>& chars) {
    std::vector<Jt> types;
    types.reserve(chars.size());
    for (char32_t c : chars) types.push_back(joining_type(c));

    std::vector<std::optional<Form>> out(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (types[i] != Jt::RightJoining && types[i] != Jt::DualJoining) continue;
        bool joins_prev = false;
        for (std::size_t j = i; j-- > 0;) {
            if (types[j] == Jt::Transparent) continue;
            joins_prev = types[j] == Jt::DualJoining || types[j] == Jt::JoinCausing;
            break;
        }
        bool joins_next = false;
        if (types[i] == Jt::DualJoining) {
            for (std::size_t j = i + 1; j < chars.size(); ++j) {
                if (types[j] == Jt::Transparent) continue;
                joins_next = types[j] != Jt::NonJoining;
                break;
            }
        }
        out[i] = static_cast<Form>((joins_prev ? 1 : 0) | (joins_next ? 2 : 0));
    }
    return out;
}

std::optional<char32_t> presentation_form(char32_t ch, Form form) {
    const std::optional<Forms> f = forms_of(ch);
    if (!f) return std::nullopt;
    unsigned n = static_cast<unsigned>(form);
    if (n >= f->count) n &= ~2u;
    // A letter of a single form (hamza) has no final one either.
    if (n >= f->count) n = 0;
    return f->first + n;
}

std::optional<char32_t> lam_alef(char32_t alef, bool joins_previous) {
    char32_t isolated = 0;
    switch (alef) {
    case 0x0622:
        isolated = 0xFEF5;
        break;
    case 0x0623:
        isolated = 0xFEF7;
        break;
    case 0x0625:
        isolated = 0xFEF9;
        break;
    case 0x0627:
        isolated = 0xFEFB;
        break;
    default:
        return std::nullopt;
    }
    return joins_previous ? isolated + 1 : isolated;
}

} // namespace zendral_fonts::bidi
