// Font names matched to installed faces, the substitute and fallback font
// preferences, and the face that supplies a character the requested font
// lacks.

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string_view>
#include <tuple>

#include "zendral_base/utf8.hpp"
#include "zendral_fonts/detail/font_db.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts {
namespace {

namespace utf8 = zendral_base::utf8;
using std::string_view_literals::operator""sv;

constexpr std::size_t kMaxNameChars = 255;
constexpr std::size_t kMaxFallbackNames = 16;
// Size at which find_in empties its table of answers before adding the next one, so the table
// holds at most 4096 names.
constexpr std::size_t kMaxFound = 4096;
constexpr std::size_t kMaxCharCache = 49999;
// Limits how many open faces are asked for a glyph. The list itself can grow past 256, because the
// faces of a collection are appended together; fallback_in then ignores those beyond the limit.
constexpr std::size_t kMaxFallbackFaces = 256;
constexpr std::size_t kMaxRankedFiles = 23;        // loading goes on while at or below
constexpr std::size_t kMaxRankedBytes = 167772159; // one byte under 160 MiB
constexpr std::size_t kPrefixCandidates = 6;
constexpr std::size_t kFirstWordCandidates = 24;
constexpr std::size_t kScriptCandidates = 4;

// Compared as substrings, so one name can score more than once: "semibold" also contains "bold"
// and counts as two.
constexpr std::array kStyleWords = {"thin"sv,    "light"sv, "medium"sv,   "semibold"sv,
                                    "bold"sv,    "black"sv, "heavy"sv,    "italic"sv,
                                    "oblique"sv, "mono"sv,  "condensed"sv};

// Order is preference, and the fragments are searched for in the output of norm(), so a new entry
// must be spelled the way norm() writes names.
constexpr std::array kArabicFonts = {
    "vazirmatn"sv, "vazir"sv, "notonaskharabic"sv, "notosansarabic"sv, "notokufiarabic"sv,
    "amiri"sv,     "sahel"sv, "samim"sv,           "geezapro"sv,       "segoeui"sv,
    "tahoma"sv,    "arial"sv, "dejavusans"sv};
constexpr std::array kHebrewFonts = {"notosanshebrew"sv, "notoserifhebrew"sv, "arial"sv,
                                     "tahoma"sv,         "segoeui"sv,         "dejavusans"sv};
// A longer fragment has to stand before a shorter one it contains: "notosanscjk" is at 0 and
// "notosans" at 18, "arialuni" at 17 and "arial" at 21. The other way round, the shorter one would
// claim the name first.
constexpr std::array kGeneralFonts = {"notosanscjk"sv,
                                      "sourcehansans"sv,
                                      "notoserifcjk"sv,
                                      "sourcehanserif"sv,
                                      "wqyzenhei"sv,
                                      "wqymicrohei"sv,
                                      "droidsansfallback"sv,
                                      "pingfang"sv,
                                      "hiraginosans"sv,
                                      "stheiti"sv,
                                      "msjh"sv,
                                      "msyh"sv,
                                      "yugoth"sv,
                                      "msgothic"sv,
                                      "malgun"sv,
                                      "simsun"sv,
                                      "mingliu"sv,
                                      "arialuni"sv,
                                      "notosans"sv,
                                      "dejavusans"sv,
                                      "segoeui"sv,
                                      "arial"sv};

using Candidate = std::tuple<std::size_t, std::size_t, std::string>;

// Sorted on all fields, consecutive repeats of a name removed.
std::vector<std::string> sorted_names(std::vector<Candidate> cands, std::size_t keep) {
    std::sort(cands.begin(), cands.end());
    std::vector<std::string> out;
    for (auto& c : cands) {
        // Callers compute both ranks from the name alone, so a name listed in sources and in
        // loaded yields two equal tuples, which the sort puts side by side. Comparing with the
        // last kept name is therefore enough, and keep counts distinct names.
        if (!out.empty() && out.back() == std::get<2>(c)) continue;
        if (out.size() == keep) break;
        out.push_back(std::move(std::get<2>(c)));
    }
    return out;
}

// The keys of sources, then of loaded (a name may appear twice).
std::vector<std::string> known_names(const Db& db) {
    std::vector<std::string> out;
    out.reserve(db.sources.size() + db.loaded.size());
    for (const auto& [k, v] : db.sources) out.push_back(k);
    for (const auto& [k, v] : db.loaded) out.push_back(k);
    return out;
}

template <std::size_t N>
std::optional<std::size_t> first_fragment(std::string_view normalized,
                                          const std::array<std::string_view, N>& list) {
    // The answer is the lowest list index that matches, wherever in the name the fragment occurs.
    for (std::size_t i = 0; i < N; ++i)
        if (normalized.find(list[i]) != std::string_view::npos) return i;
    return std::nullopt;
}

struct PrefsState {
    std::mutex guard;
    std::optional<Prefs> prefs;
};

PrefsState& prefs_state() {
    static PrefsState state;
    return state;
}

// The preferences under their lock, read from the environment on first use.
template <class F>
auto with_prefs(F&& f) {
    // The mutex is not recursive and is held while f runs, so f must not call prefs() or a setter.
    // The plain auto return type makes the result a copy, so no reference to the guarded state
    // gets out. A setter called first still reads the environment, and then replaces only its own
    // field.
    PrefsState& state = prefs_state();
    std::lock_guard<std::mutex> held(state.guard);
    if (!state.prefs) state.prefs = ttf::detail::prefs_from_environment();
    return f(*state.prefs);
}

bool is_arabic(char32_t c) {
    // The first range runs on past Arabic proper and takes in Syriac, Thaana and other neighbours.
    // That only decides which fonts are tried first, since has_glyph still has to confirm the
    // character.
    return (c >= 0x0600 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}
bool is_hebrew(char32_t c) {
    return (c >= 0x0590 && c <= 0x05FF) || (c >= 0xFB1D && c <= 0xFB4F);
}

std::string without_blanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out.push_back(c);
    return out;
}

void remove_suffix_repeats(std::string& s, std::string_view suffix) {
    // Strips repeats as well, so "a.ttf.ttf" becomes "a". The suffix must not be empty, or the
    // loop would not end.
    while (s.size() >= suffix.size() &&
           std::string_view(s).substr(s.size() - suffix.size()) == suffix)
        s.resize(s.size() - suffix.size());
}

// The first face of the file, when the file loads and has faces.
std::optional<Face> first_face(Db& db, const std::string& name) {
    FontBytes bytes = db.file(name);
    if (!bytes) return std::nullopt;
    std::vector<Face> fs = ttf::faces(bytes);
    if (fs.empty()) return std::nullopt;
    return fs.front();
}

} // namespace

std::optional<Face> Db::by_family(std::string_view key) {
    std::string nkey = ttf::norm(key);
    // family_candidates wants more than four shared characters for a prefix match, and shorter
    // keys are turned away here before any file is loaded.
    if (nkey.size() < 5) return std::nullopt;
    std::string regular = nkey + "regular";
    // At most 30 files are tried, 6 from the prefix pass and 24 from the first-word pass. Being a
    // candidate is not enough: one of the face's own names must equal the key, or the key followed
    // by "regular".
    for (const std::string& name : ttf::family_candidates(*this, key)) {
        FontBytes bytes = file(name);
        if (!bytes) continue;
        for (const Face& face : ttf::faces(bytes)) {
            for (const std::string& n : face.names())
                if (n == nkey || n == regular) return face;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> Db::search_script_fallback(char32_t ch) {
    std::vector<Candidate> cands;
    for (std::string& n : known_names(*this)) {
        std::string nn = ttf::norm(n);
        std::optional<std::size_t> pos = is_arabic(ch)   ? first_fragment(nn, kArabicFonts)
                                         : is_hebrew(ch) ? first_fragment(nn, kHebrewFonts)
                                                         : std::nullopt;
        // Style penalty comes before list position here, so a plain "arial" (0, 11) is tried ahead
        // of a bold "vazirmatn" (1, 0). rank_fallback orders the two the other way round.
        // std::move is only a cast, and the string is taken inside emplace_back, after
        // weight_penalty has read it.
        if (pos) cands.emplace_back(ttf::weight_penalty(n, ""), *pos, std::move(n));
    }
    for (const std::string& name : sorted_names(std::move(cands), kScriptCandidates)) {
        FontBytes bytes = file(name);
        if (!bytes) continue;
        for (const Face& face : ttf::faces(bytes)) {
            if (!face.has_glyph(ch)) continue;
            // A face already in the list keeps its index instead of being added twice. Files
            // loaded by this search are not counted in ranked_files or ranked_bytes, so they leave
            // the general search its full budget.
            auto same = std::find(fallback_faces.begin(), fallback_faces.end(), face);
            if (same != fallback_faces.end())
                return static_cast<std::size_t>(same - fallback_faces.begin());
            if (fallback_faces.size() >= kMaxFallbackFaces) return std::nullopt;
            fallback_faces.push_back(face);
            return fallback_faces.size() - 1;
        }
    }
    return std::nullopt;
}

namespace ttf {

std::string clean_name(std::string_view text) {
    std::string_view t = utf8::trim(text);
    // A lone dot stands for no name. As a substitute font it gives the empty string, for which
    // request_key has no key, so find returns nothing.
    if (t == ".") return {};
    return std::string(utf8::first_chars(t, kMaxNameChars));
}

std::vector<std::string> split_list(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The test is <= so that the piece after the last separator is still read; with no separator
    // left, start becomes size + 1 and the loop ends. "A,;B" gives A and B, and the empty piece
    // between them does not count towards the 16 names.
    while (start <= text.size() && out.size() < kMaxFallbackNames) {
        std::size_t end = text.find_first_of(",;", start);
        if (end == std::string_view::npos) end = text.size();
        std::string name = clean_name(text.substr(start, end - start));
        if (!name.empty()) out.push_back(std::move(name));
        start = end + 1;
    }
    return out;
}

Prefs prefs() {
    return with_prefs([](const Prefs& p) { return p; });
}

std::string font_alt() {
    return with_prefs([](const Prefs& p) { return p.font_alt; });
}

void set_font_alt(std::string_view text) {
    std::string cleaned = clean_name(text);
    with_prefs([&](Prefs& p) { p.font_alt = std::move(cleaned); });
}

std::string fallback_fonts() {
    return with_prefs([](const Prefs& p) {
        std::string out;
        for (const std::string& n : p.fallback) {
            // Stored names hold no comma or semicolon, because both ways of filling the list go
            // through split_list, so this text can be split again into the same entries.
            if (!out.empty()) out += ", ";
            out += n;
        }
        return out;
    });
}

void set_fallback_fonts(std::string_view text) {
    std::vector<std::string> list = split_list(text);
    with_prefs([&](Prefs& p) { p.fallback = std::move(list); });
}

std::size_t weight_penalty(std::string_view file_key, std::string_view target) {
    // Only file_key is normalized here; target must arrive normalized. A style word counts only
    // when the target lacks it: "xbolditalic" against "xbold" scores 1, for "italic". An empty
    // target makes every style word in the name count.
    std::string key = norm(file_key);
    std::size_t n = 0;
    for (std::string_view w : kStyleWords)
        if (key.find(w) != std::string::npos && target.find(w) == std::string_view::npos) ++n;
    return n;
}

std::size_t common_prefix(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0, n = 0;
    // The result counts characters, not bytes: decode moves i and j past a whole sequence each
    // time. "arialbold" and "arialnarrow" share 5.
    while (i < a.size() && j < b.size()) {
        std::size_t si = i, sj = j;
        char32_t ca = utf8::decode(a, i);
        char32_t cb = utf8::decode(b, j);
        // Two malformed bytes both decode to U+FFFD; only equal bytes match.
        if (ca != cb || a.substr(si, i - si) != b.substr(sj, j - sj)) break;
        ++n;
    }
    return n;
}

std::vector<std::string> family_candidates(const Db& db, std::string_view key) {
    std::string nkey = norm(key);
    std::vector<std::string> names = known_names(db);
    std::vector<std::string> normalized;
    normalized.reserve(names.size());
    for (const std::string& n : names) normalized.push_back(norm(n));

    std::vector<Candidate> by_prefix;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::size_t shared = common_prefix(normalized[i], nkey);
        // Longer shared prefixes sort first.
        if (shared > 4)
            by_prefix.emplace_back(weight_penalty(names[i], nkey),
                                   std::numeric_limits<std::size_t>::max() - shared, names[i]);
    }
    std::vector<std::string> out = sorted_names(std::move(by_prefix), kPrefixCandidates);

    std::string_view trimmed = utf8::trim(key);
    std::size_t word_end = 0;
    while (word_end < trimmed.size()) {
        // decode advances next past the character, and word_end follows only when that character
        // is not white space, so the cut falls on a character boundary.
        std::size_t next = word_end;
        if (utf8::is_white_space(utf8::decode(trimmed, next))) break;
        word_end = next;
    }
    std::string first = norm(trimmed.substr(0, word_end));
    // A first word of three characters or fewer would match too many unrelated files, so the
    // prefix candidates then stand alone.
    if (utf8::count(first) >= 4) {
        std::vector<Candidate> by_word;
        std::size_t kept = out.size();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (normalized[i].rfind(first, 0) != 0) continue;
            // Names the prefix pass already chose are left out, so the combined list has no
            // repeats and no file is tried twice for one request.
            if (std::find(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(kept), names[i]) !=
                out.begin() + static_cast<std::ptrdiff_t>(kept))
                continue;
            // Among equal penalties the shorter file name sorts first, as it carries the fewest
            // additions to the family's first word.
            by_word.emplace_back(weight_penalty(names[i], nkey), names[i].size(), names[i]);
        }
        for (std::string& n : sorted_names(std::move(by_word), kFirstWordCandidates))
            out.push_back(std::move(n));
    }
    return out;
}

std::vector<std::string> rank_fallback(const Db& db) {
    std::vector<Candidate> cands;
    for (std::string& n : known_names(db)) {
        // A name with none of the fragments gets 22, the size of the list, and so sorts after
        // every listed font but stays in the ranking as a last resort.
        std::size_t pos = first_fragment(norm(n), kGeneralFonts).value_or(kGeneralFonts.size());
        cands.emplace_back(pos, weight_penalty(n, ""), std::move(n));
    }
    return sorted_names(std::move(cands), std::numeric_limits<std::size_t>::max());
}

namespace detail {

Prefs prefs_from_environment() {
    // An unset variable and one that is not valid UTF-8 both read as empty. The view points into
    // the environment's own storage, so it is copied into strings at once by clean_name and
    // split_list.
    auto var = [](const char* name) {
        const char* v = std::getenv(name);
        std::string_view text = v ? std::string_view(v) : std::string_view();
        return utf8::is_valid(text) ? text : std::string_view();
    };
    return Prefs{clean_name(var("ZENDRAL_FONTALT")), split_list(var("ZENDRAL_FONTFALLBACK"))};
}

std::optional<std::string> request_key(std::string_view name) {
    std::string key = utf8::ascii_lower(utf8::trim(name));
    // Suffixes go before the names are compared, so "txt.ttf" is refused just like "txt".
    for (std::string_view suffix : {".ttf"sv, ".otf"sv, ".ttc"sv, ".otc"sv})
        remove_suffix_repeats(key, suffix);
    if (key.empty() || key == "zendral stroke" || key == "txt" || key == "romans" ||
        key == "simplex")
        return std::nullopt;
    if (key.size() >= 4 && std::string_view(key).substr(key.size() - 4) == ".shx")
        return std::nullopt;
    return key;
}

std::optional<Face> find_in(Db& db, std::string_view name) {
    std::optional<std::string> key = request_key(name);
    if (!key) return std::nullopt;
    // Misses are stored too, as an empty optional, so a font that is not installed costs one
    // search and not one per request.
    if (auto it = db.found.find(*key); it != db.found.end()) return it->second;

    std::optional<Face> answer;
    std::string bare = without_blanks(*key);
    // For "open sans" the file keys tried are "open sans", "opensans", "open sans regular" and
    // "opensans-regular", in that order. The costlier family search runs only when none of them
    // yields a face.
    for (const std::string& direct : {*key, bare, *key + " regular", bare + "-regular"}) {
        answer = first_face(db, direct);
        if (answer) break;
    }
    if (!answer) answer = db.by_family(*key);

    if (db.found.size() >= kMaxFound) db.found.clear();
    db.found.emplace(*key, answer);
    return answer;
}

bool never_falls_back(char32_t ch) {
    // The mask catches the last two code points of every plane, such as U+FFFE and U+1FFFF, which
    // are noncharacters. Private use characters are excluded because their meaning belongs to the
    // font that was requested.
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || (ch & 0xFFFE) == 0xFFFE ||
           (ch >= 0xE000 && ch <= 0xF8FF) || ch > 0xEFFFF || utf8::is_white_space(ch);
}

std::optional<Face> fallback_in(Db& db, char32_t ch) {
    // The cache holds positions in fallback_faces, not faces, so that list may only be appended
    // to: removing or reordering entries would make remembered characters point at other faces. An
    // empty position records that no face was found.
    if (auto it = db.char_cache.find(ch); it != db.char_cache.end()) {
        if (!it->second) return std::nullopt;
        return db.fallback_faces[*it->second];
    }

    std::optional<std::size_t> pos;
    if (is_arabic(ch) || is_hebrew(ch)) pos = db.search_script_fallback(ch);
    if (!pos) {
        // Faces already open first, then more in ranking order, while the
        // general fallback's budget lasts.
        std::size_t i = 0;
        while (!pos) {
            // i is kept between rounds, so after more files are loaded only the new faces are
            // asked.
            for (; i < db.fallback_faces.size() && i < kMaxFallbackFaces; ++i)
                if (db.fallback_faces[i].has_glyph(ch)) break;
            if (i < db.fallback_faces.size() && i < kMaxFallbackFaces) {
                pos = i;
                break;
            }
            if (i >= kMaxFallbackFaces) break;
            if (!db.ranked) db.ranked = rank_fallback(db);
            bool added = false;
            // Both limits are tested before a load, so the 24th file still loads when 23 are
            // counted, and the file that crosses the byte limit is kept. The counters and
            // next_ranked live in the database, so the budget is shared by all characters and a
            // file that fails to load is passed once and not tried again.
            while (!added && db.ranked_files <= kMaxRankedFiles &&
                   db.ranked_bytes <= kMaxRankedBytes && db.next_ranked < db.ranked->size()) {
                FontBytes bytes = db.file((*db.ranked)[db.next_ranked++]);
                if (!bytes) continue;
                db.ranked_files += 1;
                // The sum stops at the largest value instead of wrapping, since a wrapped total
                // would look small and reopen the budget.
                db.ranked_bytes =
                    bytes->size() > std::numeric_limits<std::size_t>::max() - db.ranked_bytes
                        ? std::numeric_limits<std::size_t>::max()
                        : db.ranked_bytes + bytes->size();
                std::vector<Face> more = faces(bytes);
                db.fallback_faces.insert(db.fallback_faces.end(), more.begin(), more.end());
                added = !more.empty();
            }
            if (!added) break;
        }
    }

    // Cleared on reaching 50000 entries, before the insertion, so the cache does not grow beyond
    // that.
    if (db.char_cache.size() > kMaxCharCache) db.char_cache.clear();
    db.char_cache.emplace(ch, pos);
    if (!pos) return std::nullopt;
    return db.fallback_faces[*pos];
}

} // namespace detail

std::optional<Face> find(std::string_view name) {
    // Names no outline face stands for are answered without the database.
    if (!detail::request_key(name)) return std::nullopt;
    DbLock db = lock();
    return detail::find_in(*db, name);
}

void prepare_fallback() {
    DbLock db = lock();
    // The ranking depends only on the scan's files, so taking it now gives
    // the one the first search would take.
    if (!db->ranked) db->ranked = rank_fallback(*db);
    // Starts where the general search will continue but leaves next_ranked and the budget counters
    // alone, so that search still takes this file itself. Files that do not load are skipped, and
    // the first one that does ends the work.
    for (std::size_t i = db->next_ranked; i < db->ranked->size(); ++i) {
        const FontBytes bytes = db->file((*db->ranked)[i]);
        if (!bytes) continue;
        // Asking a face for a glyph opens it in this thread's face cache.
        for (const Face& face : faces(bytes)) (void)face.has_glyph(U'?');
        return;
    }
}

std::optional<Face> fallback_for(char32_t ch) {
    if (detail::never_falls_back(ch)) return std::nullopt;
    // Copied out so that the preferences' lock is free before the database's
    // is taken; not remembered, so a changed preference counts at once.
    Prefs p = prefs();
    // The user's list comes first, then the substitute font, then the general search. A font that
    // is installed but lacks the character does not stop the walk. find takes the database lock
    // for each name on its own.
    for (const std::string& name : p.fallback) {
        std::optional<Face> face = find(name);
        if (face && face->has_glyph(ch)) return face;
    }
    if (std::optional<Face> face = find(p.font_alt); face && face->has_glyph(ch)) return face;
    DbLock db = lock();
    return detail::fallback_in(*db, ch);
}

} // namespace ttf
} // namespace zendral_fonts
