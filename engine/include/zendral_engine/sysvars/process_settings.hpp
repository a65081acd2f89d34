// Settings that belong to the whole process rather than to a session or a
// drawing: the autosave interval and folder, the units and the template for
// new drawings, the font substitution preferences, and the lookup that tells
// whether a hatch pattern name is known. The system variables SAVETIME,
// SAVEFILEPATH, MEASUREINIT, QNEWTEMPLATE, FONTALT, FONTFALLBACK and HPNAME
// read and write them; the autosaver, the new-drawing command, the font code
// and the pattern library use the same values.
//
// Every value here is safe to read and write from any thread.
//
//   autosave::SAVETIME = 5;                        // minutes; 0 turns autosave off
//   autosave::set_savefilepath("  /tmp/saves ");   // stored trimmed
//   fonts::ttf::set_fallback_fonts("Noto Sans; ;Arial,");
//   fonts::ttf::fallback_fonts();                  // "Noto Sans, Arial"
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zendral_engine {

namespace autosave {

// The autosave interval in minutes, 10 when the process starts; 0 turns
// autosave off. The autosaver reads it on every tick without taking a lock.
inline std::atomic<std::uint32_t> SAVETIME{10};

// The autosave folder; the empty text when none is set.
std::string savefilepath();
// Stores the text, trimmed of white space at both ends, as the autosave folder.
void set_savefilepath(std::string_view text);

} // namespace autosave

// The units of a new drawing made from no template and without units of its
// own choosing (MEASUREINIT): 0 imperial, 1 metric. Imperial when the process
// starts; the application restores the user's choice from the preferences.
inline std::atomic<std::uint8_t> MEASUREINIT{0};

// The template path for new drawings (QNEWTEMPLATE); the empty text when none.
std::string qnew_template();
// Stores the text trimmed of white space; "." stores the empty text. Whether a
// file exists there is not checked.
void set_qnew_template(std::string_view text);

namespace fonts::ttf {

// The most fallback fonts kept, and the most characters of one font name.
inline constexpr std::size_t kMaxFallbackFonts = 16;
inline constexpr std::size_t kMaxFontNameChars = 255;

// Both preferences start, on first use, from the environment variables
// ZENDRAL_FONTALT and ZENDRAL_FONTFALLBACK (unset or not valid UTF-8 counts as
// empty); afterwards only the setters change them.

// The substitute font for fonts that are not installed (FONTALT); empty for none.
std::string font_alt();
// Stores the cleaned text (see clean_name) as the substitute font.
void set_font_alt(std::string_view text);
// The fallback font names (FONTFALLBACK) joined with ", ".
std::string fallback_fonts();
// Stores the names of the text (see split_list) as the fallback list.
void set_fallback_fonts(std::string_view text);

// Trimmed of white space; exactly "." gives the empty text; otherwise the first
// 255 characters.
std::string clean_name(std::string_view text);
// The text split at every "," and ";", each piece cleaned, empty ones dropped,
// at most the first 16.
std::vector<std::string> split_list(std::string_view text);

} // namespace fonts::ttf

// Whether a hatch pattern of the given name exists. The pattern library
// registers its lookup when it is loaded; until then no name is known.
using PatternLookup = std::function<bool(std::string_view name)>;
// Replaces the registered lookup; an empty function removes it.
void set_pattern_lookup(PatternLookup lookup);
// Asks the registered lookup; false when none is registered.
bool known_pattern(std::string_view name);

} // namespace zendral_engine
