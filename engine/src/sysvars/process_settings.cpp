/*
 * Keeps a few settings that belong to the whole process: the autosave path, the template name for
 * new drawings, the font preferences and the callback that knows hatch patterns. Each store is a
 * function-local static, built on first use and guarded by its own mutex, so no call holds two of
 * these locks. Getters hand out copies, which stay valid after the lock is released. Setters clean
 * their text before storing it, so readers need not trim again.
 */
#include "zendral_engine/sysvars/process_settings.hpp"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "zendral_base/utf8.hpp"

namespace zendral_engine {

namespace utf8 = zendral_base::utf8;

namespace {

// One text behind its own lock.
struct GuardedText {
    std::mutex mutex;
    std::string text;

    std::string get() {
        std::lock_guard lock(mutex);
        return text;
    }
    void put(std::string value) {
        std::lock_guard lock(mutex);
        text = std::move(value);
    }
};

GuardedText& savefilepath_store() {
    static GuardedText store;
    return store;
}

GuardedText& qnew_template_store() {
    static GuardedText store;
    return store;
}

// The font preferences, read from the environment the first time they are used.
struct FontPrefs {
    std::mutex mutex;
    std::string font_alt;
    std::vector<std::string> fallback;

    FontPrefs();
};

// Unset and invalid UTF-8 both come back as empty text. The view points into the environment's own
// storage, so it must be copied before the environment changes; the constructor below does so at
// once.
std::string_view env_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return {};
    const std::string_view text(value);
    return utf8::is_valid(text) ? text : std::string_view{};
}

FontPrefs::FontPrefs()
    : font_alt(fonts::ttf::clean_name(env_text("ZENDRAL_FONTALT"))),
      fallback(fonts::ttf::split_list(env_text("ZENDRAL_FONTFALLBACK"))) {}

// Setters come through here too, so the environment is read before their value is stored and
// cannot replace it later.
FontPrefs& font_prefs() {
    static FontPrefs prefs;
    return prefs;
}

struct PatternRegistry {
    std::mutex mutex;
    PatternLookup lookup;
};

PatternRegistry& pattern_registry() {
    static PatternRegistry registry;
    return registry;
}

} // namespace

namespace autosave {

std::string savefilepath() {
    return savefilepath_store().get();
}

void set_savefilepath(std::string_view text) {
    savefilepath_store().put(std::string(utf8::trim(text)));
}

} // namespace autosave

std::string qnew_template() {
    return qnew_template_store().get();
}

void set_qnew_template(std::string_view text) {
    const std::string_view trimmed = utf8::trim(text);
    // A lone "." clears the template, so it is stored as empty text.
    qnew_template_store().put(trimmed == "." ? std::string() : std::string(trimmed));
}

namespace fonts::ttf {

std::string clean_name(std::string_view text) {
    const std::string_view trimmed = utf8::trim(text);
    if (trimmed == ".") return {};
    // Cut after the 255th code point, never inside one.
    return std::string(utf8::first_chars(trimmed, kMaxFontNameChars));
}

std::vector<std::string> split_list(std::string_view text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // The `<=` lets an empty last piece through after a trailing separator; it is dropped like
    // other empty names. "A, B;;C" gives A, B and C, and only names that are kept count towards
    // the limit.
    while (start <= text.size() && names.size() < kMaxFallbackFonts) {
        std::size_t end = text.find_first_of(",;", start);
        if (end == std::string_view::npos) end = text.size();
        std::string name = clean_name(text.substr(start, end - start));
        if (!name.empty()) names.push_back(std::move(name));
        start = end + 1;
    }
    return names;
}

std::string font_alt() {
    FontPrefs& prefs = font_prefs();
    std::lock_guard lock(prefs.mutex);
    return prefs.font_alt;
}

void set_font_alt(std::string_view text) {
    // Cleaned before the lock is taken, which keeps the locked part down to a move.
    std::string name = clean_name(text);
    FontPrefs& prefs = font_prefs();
    std::lock_guard lock(prefs.mutex);
    prefs.font_alt = std::move(name);
}

std::string fallback_fonts() {
    FontPrefs& prefs = font_prefs();
    std::lock_guard lock(prefs.mutex);
    std::string joined;
    for (const std::string& name : prefs.fallback) {
        // Stored names are not empty, so an empty `joined` means the first name. They hold no
        // comma or semicolon either, so split_list can take the joined text apart again.
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return joined;
}

void set_fallback_fonts(std::string_view text) {
    std::vector<std::string> names = split_list(text);
    FontPrefs& prefs = font_prefs();
    std::lock_guard lock(prefs.mutex);
    prefs.fallback = std::move(names);
}

} // namespace fonts::ttf

void set_pattern_lookup(PatternLookup lookup) {
    PatternRegistry& registry = pattern_registry();
    std::lock_guard lock(registry.mutex);
    registry.lookup = std::move(lookup);
}

bool known_pattern(std::string_view name) {
    // An empty lookup means none has been registered, and then no pattern is known.
    PatternLookup lookup;
    {
        PatternRegistry& registry = pattern_registry();
        std::lock_guard lock(registry.mutex);
        lookup = registry.lookup;
    }
    // Called outside the lock, so a lookup may itself register another.
    return lookup && lookup(name);
}

} // namespace zendral_engine
