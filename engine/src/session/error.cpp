/*
 * Builds the wording of an engine error in two forms: text, which marks names with backticks, and
 * user_text, which uses typed command words and double quotes. Both visit the error's variant and
 * fill a template, which a translator may replace by the interface's language. Neither visitor has
 * a catch-all case, so a new kind of error must be given wording in both before the code compiles.
 */
#include "zendral_engine/session/error.hpp"

#include <algorithm>

#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine {

using zendral_base::Overloaded;

// Only the message text is carried over, so nothing else of the document error can be asked for
// later.
EngineError::EngineError(const zendral_model::DocError& e) : v(Message{e.message()}) {}

// Reports a failure in one part of a command under that command's name. A failed write keeps its
// kind, path and reason and only has its command set. Any other error becomes an invalid parameter
// with the part's name in front, its wording fixed here without a translator.
EngineError EngineError::of_part(std::string_view command, std::string_view part,
                                 EngineError error) {
    if (auto* unwritten = std::get_if<WriteFailed>(&error.v)) {
        unwritten->command = std::string(command);
        return error;
    }
    return invalid_params(std::string(command), std::string(part) + ": " + error.text());
}

// Splits an error that carries a list into a short error, made from the list's lead, and the items
// to show as lines of their own. Any other error comes back unchanged with no items.
std::pair<EngineError, std::vector<UserText>> EngineError::echoed_lines() const {
    const auto* invalid = std::get_if<InvalidParams>(&v);
    if (invalid == nullptr || !invalid->listed) return {*this, {}};
    const Listed& listed = *invalid->listed;
    return {invalid_params(invalid->command, listed.lead), listed.items};
}

std::string EngineError::text() const {
    return text(Translator{});
}

std::string EngineError::text(const Translator& translate) const {
    // A message's own text, or its template's text in the interface's language.
    const auto said = [&](const std::optional<UserText>& m, const std::string& english) {
        // The template is preferred where there is one; an error made from plain text has just its
        // English wording.
        return m ? shown(*m, translate) : english;
    };
    return std::visit(
        Overloaded{
            [&](const UnknownCommand& e) {
                return shown(UserText("unknown command `{name}`", {{"name", e.name}}), translate);
            },
            [&](const Unavailable& e) {
                // The reason is worded first and then set into the outer template, so both are
                // translated on their own.
                return shown(UserText("command `{command}` is not available right now: {reason}",
                                      {{"command", e.command}, {"reason", said(e.said, e.reason)}}),
                             translate);
            },
            [&](const InvalidParams& e) {
                return shown(
                    UserText("invalid parameters for `{command}`: {message}",
                             {{"command", e.command}, {"message", said(e.said, e.message)}}),
                    translate);
            },
            [&](const NoDocument&) { return shown(UserText("no active document"), translate); },
            [&](const Message& e) { return translate ? said(e.said, e.text) : e.text; },
            [&](const Internal& e) {
                return shown(UserText("internal error in `{command}` (the drawing was kept as it "
                                      "was): {message}",
                                      {{"command", e.command}, {"message", e.message}}),
                             translate);
            },
            [&](const WriteFailed& e) {
                return shown(
                    UserText("`{command}` could not write {path}: {reason}",
                             {{"command", e.command}, {"path", e.path}, {"reason", e.reason}}),
                    translate);
            },
        },
        v);
}

namespace {

// A value the message marks for a JSON caller (`name`) is quoted as text
// for the user ("name").
std::string quoted(std::string text) {
    std::replace(text.begin(), text.end(), '`', '"');
    return text;
}

} // namespace

std::string EngineError::user_text() const {
    return user_text(Translator{});
}

std::string EngineError::user_text(const Translator& translate) const {
    // A message's own text, or its template's text in the interface's language.
    const auto said = [&](const std::optional<UserText>& m, const std::string& english) {
        return m ? shown(*m, translate) : english;
    };
    return std::visit(
        Overloaded{
            [&](const UnknownCommand& e) {
                return shown(UserText("Unknown command \"{name}\".", {{"name", e.name}}), translate);
            },
            [&](const Unavailable& e) {
                // Quoting comes after translation, so backticks in a translated reason are turned
                // into quotes as well.
                return shown(UserText("{command} is not available right now: {reason}",
                                      {{"command", typed_word(e.command)},
                                       {"reason", quoted(said(e.said, e.reason))}}),
                             translate);
            },
            [&](const InvalidParams& e) {
                // The command word and the colon are joined on directly; the message is the part
                // that gets translated.
                return typed_word(e.command) + ": " + quoted(said(e.said, e.message));
            },
            [&](const NoDocument&) { return shown(UserText("No drawing is open."), translate); },
            [&](const Message& e) { return said(e.said, e.text); },
            [&](const Internal& e) {
                // The message here is plain text without a template, so it stays as it was raised
                // while the sentence around it is translated.
                return shown(UserText("{command}: internal error (the drawing was kept as it was): "
                                      "{message}",
                                      {{"command", typed_word(e.command)}, {"message", quoted(e.message)}}),
                             translate);
            },
            [](const WriteFailed& e) { return typed_word(e.command) + ": " + e.path + ": " + e.reason; },
        },
        v);
}

} // namespace zendral_engine
