// The steps of the font database on a database given by the caller, and the
// byte-level readers behind the face questions. ttf::lock, ttf::find and
// ttf::fallback_for run these on the process-wide database; tests run them on
// databases of their own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts::ttf::detail {

// Scan limit: directory entries examined over all folders together.
inline constexpr std::size_t kMaxScanEntries = 20000;

// The folders to scan, bottom of the stack first (the last one is listed
// first, so its files win): ZENDRAL_FONT_DIR alone when set and not empty.
std::vector<std::string> font_folders();
// Every font file under the folders (and their subfolders), by file key; the
// first file found under a key wins.
std::map<std::string, Source> scan(std::vector<std::string> stack);
// The key of a file name whose extension is .ttf, .otf, .ttc or .otc in any
// letter case; none for other names.
std::optional<std::string> font_file_key(std::string_view file_name);

// The text of a naming-table record: UTF-16BE for Unicode and Windows
// records, Mac Roman for Macintosh Roman ones; none for other encodings.
std::optional<std::string> decode_name(std::uint16_t platform, std::uint16_t encoding,
                                       std::string_view bytes);
// Whether a glyph substitution table lists an init, medi or fina feature.
bool gsub_has_joining(std::span<const std::uint8_t> gsub);

// The preferences as the environment gives them now.
Prefs prefs_from_environment();

// The request key of a font name: trimmed, ASCII lowered, trailing .ttf,
// .otf, .ttc and .otc removed. None for names no outline face stands for
// (empty, .shx and the stroke font names).
std::optional<std::string> request_key(std::string_view name);
// ttf::find on the given database (the caller holds it).
std::optional<Face> find_in(Db& db, std::string_view name);
// Characters that never get a fallback face (white space, controls,
// noncharacters, private use, beyond U+EFFFF).
bool never_falls_back(char32_t ch);
// The remembered, script and general fallback for a character, on the given
// database (the caller holds it); the user's fonts are not consulted.
std::optional<Face> fallback_in(Db& db, char32_t ch);

} // namespace zendral_fonts::ttf::detail
