// The font database of the installed outline fonts and the questions asked of
// it: which face a font name stands for, the substitute for missing fonts and
// the per-character fallback.
//
// Font folders: ZENDRAL_FONT_DIR when set and not empty (tests point it at a
// fixture folder), else Linux's: /usr/share/fonts, /usr/local/share/fonts,
// ~/.local/share/fonts and ~/.fonts.
//
//   std::optional<Face> f = ttf::find("DejaVu Sans");
//   std::optional<Face> g = ttf::fallback_for(U'\u0627');
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_fonts/face.hpp"

namespace zendral_fonts {

// Where a known font file lives.
struct Source {
    std::string path;
};

// The process-wide font database; reached only through ttf::lock.
struct Db {
    std::vector<Face> fallback_faces;
    std::optional<std::vector<std::string>> ranked;
    std::map<char32_t, std::optional<std::size_t>> char_cache;
    std::size_t next_ranked = 0;
    std::size_t ranked_files = 0;
    std::size_t ranked_bytes = 0;
    std::map<std::string, Source> sources;
    std::map<std::string, FontBytes> loaded;
    std::map<std::string, std::optional<Face>> found;
    std::size_t loaded_bytes = 0;
    bool scanned = false;

    // The bytes of the file known under that key, loaded at most once.
    FontBytes file(const std::string& name);
    // The face whose family or full name is the request (a key as ttf::find
    // makes it), among the files ttf::family_candidates chooses.
    std::optional<Face> by_family(std::string_view key);
    // For an Arabic or Hebrew character: the position in fallback_faces of a
    // face from the fonts known to cover the script that has a glyph for it.
    std::optional<std::size_t> search_script_fallback(char32_t ch);
};

// The font preferences: the substitute for missing fonts (empty: none) and
// the fonts tried first for characters the requested font lacks.
struct Prefs {
    std::string font_alt;
    std::vector<std::string> fallback;
};

namespace ttf {

// Exclusive access to the database; the first call scans the folders.
struct DbLock {
    std::unique_lock<std::mutex> guard;
    Db* db = nullptr;
    Db* operator->() const { return db; }
    Db& operator*() const { return *db; }
};
DbLock lock();
// Keeps the scan of the font folders in this file from one run to the next
// (checked against the folders' change times before it is used); set before
// the first `lock` to take effect. Without it every process scans.
void use_scan_cache(std::string file);

// The faces of a font file (a collection gives up to 32).
std::vector<Face> faces(const FontBytes& bytes);
// Blanks, '-' and '_' removed, the rest in full Unicode lower case.
std::string norm(std::string_view text);

// The outline face a font name stands for, remembered per name.
std::optional<Face> find(std::string_view name);
std::string font_alt();
void set_font_alt(std::string_view text);
std::string fallback_fonts();
void set_fallback_fonts(std::string_view text);
// A face that has a glyph for the character, for text whose font lacks it.
std::optional<Face> fallback_for(char32_t ch);
// Scans the font folders, as the first `lock` does, and reads the file that
// the search of `fallback_for` opens first, with its faces opened on this
// thread: the first text with a character its font lacks (a symbol the
// stroke font does not draw) then waits for neither. Changes no answer.
void prepare_fallback();
// A copy of the preferences, read from ZENDRAL_FONTALT and
// ZENDRAL_FONTFALLBACK on first use.
Prefs prefs();
std::string clean_name(std::string_view text);
std::vector<std::string> split_list(std::string_view text);
std::size_t weight_penalty(std::string_view file_key, std::string_view target);
std::size_t common_prefix(std::string_view a, std::string_view b);
// The file keys the family search of a request key opens, in order.
std::vector<std::string> family_candidates(const Db& db, std::string_view key);
// Every known file key in general-fallback order.
std::vector<std::string> rank_fallback(const Db& db);

} // namespace ttf
} // namespace zendral_fonts
