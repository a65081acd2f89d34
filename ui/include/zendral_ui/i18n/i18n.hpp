// Interface languages: the user's language preference and the lookups every
// visible label goes through. Code writes its labels in English and hands
// the English text to one of these; the English text is the key, and a
// lookup never fails (a missing catalog or entry shows the English text).
//
//   i18n::set_current("de");
//   ImGui::Button(std::string(i18n::t("Cancel")).c_str());
//   i18n::count(3, "{n} commit", "{n} commits");          // "3 Commits"
//   i18n::format("References: {n}", {{"n", "4"}});
//
// The language table, the catalogs and their parser are in i18n_catalog.hpp.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace zendral_ui::i18n {

// The interface-language preference: Auto follows the system's preferred
// languages, the others name one language each, in the language table's
// order.
enum class Preference { Auto, En, Uk, PtBr, De, Es, Cs, Ru, Fr, Zh, It, Ko, Sv, Ar };
inline constexpr std::size_t kPreferenceCount = 14;

// "auto", or the language code ("en", "pt-BR", ...).
std::string_view code(Preference pref);
// The preference whose code equals the text byte for byte; no trimming, no
// case folding.
std::optional<Preference> parse_preference(std::string_view text);
// "auto, en, uk, ... sv or ar": the valid codes for error messages.
std::string codes();
// The language code the preference stands for: its own, or for Auto the
// first system tag (most preferred first) that names an interface language,
// else "en". Whether the fonts can show it is the caller's question.
std::string resolve(Preference pref, std::span<const std::string> system_tags);
// The text a preference is listed under in the language menus: Auto in the
// current language, every language in its own name, Korean as "Korean"
// unless a font that shows Hangul was found.
std::string preference_name(Preference pref);
// The same with the font findings given: whether the CJK font covers the
// Hangul letters, and whether a Korean font was found.
std::string preference_name(Preference pref, bool cjk_covers_hangul, bool korean_font);

// The interface language code a system locale tag names ("de_AT.UTF-8" is
// "de", any Portuguese is "pt-BR"), or none.
std::optional<std::string_view> locale_language(std::string_view tag);

// The current language of the calling thread; "en" until set.
std::string_view current();
void set_current(std::string_view code);

// The translation of (empty context, label) in the language `code`, or the
// label. The answer is a slice of the catalog, or the label itself.
std::string_view tr(std::string_view code, std::string_view label);
// tr into the current language.
std::string_view t(std::string_view label);
// A menu-bar heading: the ("menu", heading) entry first, then tr.
std::string_view tr_menu(std::string_view code, std::string_view heading);

using Arg = std::pair<std::string_view, std::string_view>;
// Translates the template into the current language, then puts each
// argument's value in place of its {name}. A placeholder no argument names
// stays as written; there is no escape for braces.
std::string format(std::string_view english, std::initializer_list<Arg> args);
std::string format(std::string_view english, std::span<const Arg> args);
// The counted message for n in the current language: `singular` and
// `plural` are the English forms, both holding "{n}".
std::string count(std::uint64_t n, std::string_view singular, std::string_view plural);

} // namespace zendral_ui::i18n
