// A message for the user, kept as its English template and its values apart,
// so that an interface can show it in the user's language with the same
// values in place:
//
//   UserText said("No group named \"{name}\".", {{"name", "walls"}});
//   said.text();            // "No group named \"walls\"." (what scripts read)
//   shown(said, translate); // the translator's text, or said.text() without one
//
// The template is always a string literal: the interface's catalogs are keyed
// by it, and a check over the sources finds every template by its literal.
// A value is data (a name, a number, a path) and is never translated.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zendral_engine {

struct UserText {
    struct Value {
        std::string_view name;
        std::string text;
    };

    std::string_view english; // the template, with {name} placeholders
    std::vector<Value> values;

    UserText() = default;
    // Only a literal names a template; a built text is no template.
    template <std::size_t N>
    explicit UserText(const char (&english_template)[N], std::vector<Value> vals = {})
        : english(english_template, N - 1), values(std::move(vals)) {}

    // The template with each {name} replaced by the first value of that name;
    // a placeholder no value names stays as written.
    std::string text() const;
};

// The template with each {name} replaced by the text `value_of(name)` gives;
// a placeholder it gives none for stays as written, and a value put in is
// never scanned again. Messages and prompts with values both fill so.
std::string fill_placeholders(std::string_view templ,
                              const std::function<const std::string*(std::string_view)>& value_of);

// Turns a message into the text the user reads in the interface's language:
// the translated template with the message's values in place.
using Translator = std::function<std::string(const UserText&)>;

// The message as the translator gives it, or its English text without one.
std::string shown(const UserText& said, const Translator& translate);

} // namespace zendral_engine
