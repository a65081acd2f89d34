// The names of autosave copies and lock files, and the session tag.
#include "zendral_engine/autosave/autosave.hpp"

#include <unicode/uchar.h>

#include <charconv>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "zendral_base/disk_file.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_engine::autosave {

namespace utf8 = zendral_base::utf8;

namespace {

// Builds and takes apart the names that autosave copies and session locks have on disk. A copy is
// named stem_tag_id.sv$ and a lock tag.lock, so the tag ties both to one session. The stem may
// hold underscores, but a well-formed tag and an id can't, which is why parsing works from the
// right. Both parsers return views into the caller's string, which must outlive them.
constexpr std::string_view kExtension = ".sv$";
// Counted in decoded characters, not bytes, and a replaced character counts too.
constexpr std::size_t kMaxStemChars = 80;

bool all_digits(std::string_view s) {
    // The loop below would accept an empty string, so it is refused here.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A letter or a digit in the Unicode sense: alphabetic, or any kind of number.
bool letter_or_digit(char32_t cp) {
    const auto c = static_cast<UChar32>(cp);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const auto type = static_cast<UCharCategory>(u_charType(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

} // namespace

std::string session_tag(std::uint64_t pid, std::uint64_t unix_ms) {
    char hex[32];
    // Lower-case hex is the form well_formed_tag accepts: pid 4242 and 255 ms give "4242-ff".
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(unix_ms));
    return std::to_string(pid) + "-" + hex;
}

std::string session_tag() {
    // The temporary files of the process carry the same tag, so that a lock
    // and the files a killed session left name the same session.
    return zendral_base::disk::process_tag();
}

bool well_formed_tag(std::string_view tag) {
    const std::size_t dash = tag.find('-');
    // Ten digits are enough for any 32-bit process id. A second dash would land in the hex part
    // and be refused there.
    if (dash == std::string_view::npos || dash == 0 || dash > 10) return false;
    if (!all_digits(tag.substr(0, dash))) return false;
    const std::string_view hex = tag.substr(dash + 1);
    if (hex.empty() || hex.size() > 32) return false;
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string file_name(std::string_view doc_name, std::string_view tag, std::uint64_t id) {
    std::string mapped;
    std::size_t pos = 0;
    for (std::size_t n = 0; n < kMaxStemChars && pos < doc_name.size(); ++n) {
        const char32_t cp = utf8::decode(doc_name, pos);
        const bool keep = letter_or_digit(cp) || cp == U' ' || cp == U'.' || cp == U'-' ||
                          cp == U'_' || cp == U'(' || cp == U')';
        // A slash isn't kept but becomes '-', so the result stays a single path component.
        if (keep) {
            utf8::append(mapped, cp);
        } else {
            mapped += '-';
        }
    }
    // White space first, then dots: ". ." keeps its inner space.
    std::string_view stem = utf8::trim(mapped);
    while (!stem.empty() && stem.front() == '.') stem.remove_prefix(1);
    while (!stem.empty() && stem.back() == '.') stem.remove_suffix(1);
    // "plan/a" with tag 4242-ff and id 3 becomes "plan-a_4242-ff_3.sv$"; a name of dots only
    // becomes "Drawing_4242-ff_3.sv$".
    std::string out = stem.empty() ? std::string("Drawing") : std::string(stem);
    out += '_';
    out += tag;
    out += '_';
    out += std::to_string(id);
    out += kExtension;
    return out;
}

std::optional<ParsedName> parse_file_name(std::string_view name) {
    if (name.size() <= kExtension.size() || !name.ends_with(kExtension)) return std::nullopt;
    const std::string_view base = name.substr(0, name.size() - kExtension.size());
    // For "a_b_4242-ff_3.sv$" the last underscore cuts off id "3", the one before it cuts off tag
    // "4242-ff", and "a_b" remains as the stem.
    const std::size_t last = base.rfind('_');
    if (last == std::string_view::npos) return std::nullopt;
    const std::string_view id_text = base.substr(last + 1);
    const std::string_view rest = base.substr(0, last);
    const std::size_t before = rest.rfind('_');
    if (before == std::string_view::npos) return std::nullopt;
    ParsedName parsed{rest.substr(0, before), rest.substr(before + 1), 0};
    if (parsed.stem.empty() || !well_formed_tag(parsed.tag) || !all_digits(id_text))
        return std::nullopt;
    const auto [end, ec] =
        std::from_chars(id_text.data(), id_text.data() + id_text.size(), parsed.id);
    // The text is all digits by now, so what can still fail is a number too large for the id.
    if (ec != std::errc() || end != id_text.data() + id_text.size()) return std::nullopt;
    return parsed;
}

std::optional<std::string_view> parse_lock_name(std::string_view name) {
    constexpr std::string_view kLock = ".lock";
    // A bare ".lock" passes this test; its empty tag is refused by well_formed_tag.
    if (name.size() < kLock.size() || !name.ends_with(kLock)) return std::nullopt;
    const std::string_view tag = name.substr(0, name.size() - kLock.size());
    if (!well_formed_tag(tag)) return std::nullopt;
    return tag;
}

nlohmann::json to_json(const std::vector<Recoverable>& list) {
    nlohmann::json out = nlohmann::json::array();
    for (const Recoverable& r : list)
        out.push_back(nlohmann::json{{"path", r.path},
                                     {"drawing", r.drawing},
                                     {"modified", r.modified},
                                     {"bytes", r.bytes}});
    return out;
}

} // namespace zendral_engine::autosave
