// The interface fonts: which font files the interface draws with for an
// interface language, and whether a language can be shown at all.
//
// The system's font folders (ZENDRAL_FONT_DIR alone when set, else Linux's)
// are searched once per process for an interface font, Japanese and Chinese
// fonts, an Arabic font and a Korean face; `install_fonts` (theme.hpp) turns
// what was found into the toolkit's font set. The pieces below are the steps
// of that, open to tests with fixture paths in place of the cached lookups.
//
//   theme::FontSet set = theme::font_set("zh", theme::found_fonts());
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_fonts/face.hpp"

struct ImFontAtlas;

namespace zendral_ui::theme {

// A script font file is read only up to this size.
inline constexpr std::size_t kScriptFontCap = 96u * 1024u * 1024u;

// One font of the set: the file's bytes and the face inside it. No bytes
// stands for the toolkit's own built-in font.
struct FontData {
    zendral_fonts::FontBytes bytes;
    std::uint32_t index = 0;
};

// The toolkit's font set: fonts by name and the two families, each an ordered
// list of names where later names serve the characters earlier ones lack.
struct FontSet {
    std::map<std::string, FontData> fonts;
    std::vector<std::string> proportional;
    std::vector<std::string> monospace;
};

// The name of the toolkit's built-in font in a font set.
inline constexpr std::string_view kBuiltinFont = "builtin";

// What the one-time lookups found.
struct FoundFonts {
    std::vector<std::filesystem::path> ui_candidates; // interface fonts, in order
    std::optional<std::filesystem::path> japanese;
    std::optional<std::filesystem::path> cjk;
    std::optional<std::filesystem::path> arabic;
    std::optional<zendral_fonts::Face> korean;
    bool cjk_covers_hangul = false;
    // The Chinese font's bytes as the lookup read them: the font set takes
    // these instead of reading the file again, so the process holds one copy
    // (the font reader keeps the faces it opened, and their bytes, alive).
    zendral_fonts::FontBytes cjk_bytes;
};

// The whole file when it holds between 1 and `cap` bytes; nothing on any
// error, for an empty file and for one over the cap.
std::optional<std::vector<std::uint8_t>> read_capped(const std::filesystem::path& path,
                                                     std::size_t cap);

// Every Hangul character of a catalog's translations (the third
// tab-separated field of each line) and of the language's name "한국어".
std::set<char32_t> hangul_in_catalog(std::string_view catalog);
// The Hangul letters of the Korean interface, worked out once.
const std::set<char32_t>& hangul_letters();

// Whether the face has a glyph for every letter (true for none).
bool covers_hangul(const zendral_fonts::Face& face, const std::set<char32_t>& letters);
bool covers_hangul(const zendral_fonts::Face& face);
// The first face of a font file or collection that covers the letters.
std::optional<zendral_fonts::Face> korean_face(const zendral_fonts::FontBytes& bytes,
                                               const std::set<char32_t>& letters);
std::optional<zendral_fonts::Face> korean_face(const zendral_fonts::FontBytes& bytes);

// The lookups over the given font folders (the last folder wins, as the
// drawing fonts' search has it): each candidate is looked for by its path
// under a folder, then by its file name directly in the folder.
FoundFonts find_fonts(const std::vector<std::string>& folders,
                      const std::set<char32_t>& letters);
// The same lookups by the files' metadata alone: no font is read, so there
// is no Korean face, no Chinese font's bytes and no Hangul coverage.
FoundFonts find_font_files(const std::vector<std::string>& folders);
// The lookups over the system's folders, each made once per process, when
// first asked for.
const FoundFonts& found_fonts();
const FoundFonts& found_font_files();

// Whether the interface of a language needs fonts beyond the interface
// font: Chinese, Korean and Arabic.
bool needs_script_fonts(std::string_view language);

// The font set for a language from what was found. The Chinese and Japanese
// fonts come with the Chinese and Korean interfaces, and with any other
// when characters beyond the interface font are `wanted`.
FontSet font_set(std::string_view language, const FoundFonts& found, bool wanted);
// Whether a language can be shown with what was found.
bool can_show(std::string_view language, const FoundFonts& found);

// The characters the interface draws with its Latin font: Latin, Greek,
// Cyrillic, punctuation, arrows and the symbols of the chrome; as toolkit
// glyph ranges (pairs of first and last, ending with 0).
const std::vector<std::uint32_t>& interface_ranges();

// Hands a font set to the toolkit as install_fonts does: the next
// apply_pending_fonts (theme.hpp) builds the atlas from it. A font the
// toolkit cannot read is left out.
void install_font_set(FontSet set);

// What the atlas was last built from (defined with the atlas code).
struct AtlasInput;

// A font atlas baked ahead, and the set it was baked from.
struct PrebuiltFonts {
    ImFontAtlas* atlas = nullptr;
    std::shared_ptr<AtlasInput> input;
};
// Bakes the font set of a Latin interface (the interface font and the
// toolkit's own) into `atlas`, on whatever thread calls it: the start does so
// on a worker thread while the window system comes up, before the interface
// knows its language. Nothing else may touch the atlas meanwhile.
PrebuiltFonts prebuild_latin_fonts(ImFontAtlas& atlas);
// Hands a baked atlas to this (the interface) thread. The next
// apply_pending_fonts (theme.hpp) on that atlas keeps it when the set
// installed by then is the one it was baked from, and otherwise clears it
// and goes on as without it, so that the atlas is the same either way.
void offer_prebuilt_fonts(PrebuiltFonts prebuilt);

// Characters to bake into the script fonts, such as those of the drawing
// names in use. Adding a character that is new answers true: the fonts are
// then installed again (and the script fonts read, if they were not).
bool want_characters(std::string_view utf8_text);
// Asks for the characters of the language names, each in its own script,
// as the language choice shows them: called when that list is drawn, so
// that a Latin interface reads and bakes no script font before.
bool want_language_names();

} // namespace zendral_ui::theme
