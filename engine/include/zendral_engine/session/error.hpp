// The engine's error: its text is what JSON callers receive, its user text
// what the command line echoes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_engine/session/user_text.hpp"

namespace zendral_model {
struct DocError;
}

namespace zendral_engine {

// A kind that bears a message may keep it as a template and its values
// (`said`, whose English text is the message): the command line shows that
// one in the interface's language.
struct EngineError {
    struct UnknownCommand {
        std::string name;
    };
    struct Unavailable {
        std::string command;
        std::string reason;
        std::optional<UserText> said{};
    };
    // A message that ends in a list of problems (a file's warnings), kept
    // apart: the sentence that leads the list and each problem, every one a
    // whole template, so that the command line shows the lead and then each
    // problem on a line of its own. The whole message stays the error's
    // `message` and `said`, which JSON callers read.
    struct Listed {
        UserText lead;
        std::vector<UserText> items;
    };
    struct InvalidParams {
        std::string command;
        std::string message;
        std::optional<UserText> said{};
        std::optional<Listed> listed{};
    };
    struct NoDocument {};
    struct Message {
        std::string text;
        std::optional<UserText> said{};
    };
    struct Internal {
        std::string command;
        std::string message;
    };
    // A file the command was right to write could not be written: the disk
    // is full, the folder went or may not be written, the file is too large.
    struct WriteFailed {
        std::string command;
        std::string path;
        std::string reason; // the system's sentence
    };

    using Variant = std::variant<UnknownCommand, Unavailable, InvalidParams, NoDocument, Message,
                                 Internal, WriteFailed>;
    Variant v;

    EngineError() = default;
    EngineError(Variant value) : v(std::move(value)) {}
    // A document error becomes a plain message with the document error's own
    // text, so that document operations fail straight into engine results.
    EngineError(const zendral_model::DocError& e);

    static EngineError unknown_command(std::string name) {
        return {UnknownCommand{std::move(name)}};
    }
    static EngineError unavailable(std::string command, std::string reason) {
        return {Unavailable{std::move(command), std::move(reason)}};
    }
    static EngineError unavailable(std::string command, UserText reason) {
        std::string english = reason.text();
        return {Unavailable{std::move(command), std::move(english), std::move(reason)}};
    }
    static EngineError invalid_params(std::string command, std::string message) {
        return {InvalidParams{std::move(command), std::move(message)}};
    }
    static EngineError invalid_params(std::string command, UserText message) {
        std::string english = message.text();
        return {InvalidParams{std::move(command), std::move(english), std::move(message)}};
    }
    static EngineError invalid_params(std::string command, UserText message, Listed listed) {
        std::string english = message.text();
        return {InvalidParams{std::move(command), std::move(english), std::move(message),
                              std::move(listed)}};
    }
    static EngineError no_document() { return {NoDocument{}}; }
    static EngineError message(std::string text) { return {Message{std::move(text)}}; }
    static EngineError message(UserText said) {
        std::string english = said.text();
        return {Message{std::move(english), std::move(said)}};
    }
    static EngineError internal(std::string command, std::string message) {
        return {Internal{std::move(command), std::move(message)}};
    }
    static EngineError write_failed(std::string command, std::string path, std::string reason) {
        return {WriteFailed{std::move(command), std::move(path), std::move(reason)}};
    }
    // The error of one part of a command that does many (a sheet it
    // publishes, a book it writes), told as that command's: a file that
    // could not be written is named by its path; anything else is the
    // part's, "invalid parameters for `command`: part: <the error>".
    static EngineError of_part(std::string_view command, std::string_view part,
                               EngineError error);

    // "unknown command `x`", "command `x` is not available right now: why",
    // "invalid parameters for `x`: what", "no active document", the message
    // itself, "internal error in `x` (the drawing was kept as it was): what",
    // "`x` could not write /path: No space left on device".
    std::string text() const;
    // `text` in the interface's language: the frame of each kind and the
    // messages that have a template go through the translator; names, paths
    // and the system's sentences stay as they are. Without a translator it
    // is `text`. The command line echoes a refusal so where its English line
    // is the one JSON callers read.
    std::string text(const Translator& translate) const;
    // The same error as the window's command line and dialogs show it: the
    // command as a user types it, values in plain quotes ("BLOCK: what",
    // "CLAYER: no layer \"x\"", "LAYER is not available right now: why",
    // "Unknown command \"x\"." as typed, "No drawing is open.", "SAVE:
    // /path: No space left on device"); a plain message is itself. JSON
    // callers and scripts keep `text`.
    std::string user_text() const;
    // `user_text` in the interface's language: the messages that have a
    // template go through the translator; names, paths and the system's
    // sentences stay as they are. Without a translator it is `user_text`.
    std::string user_text(const Translator& translate) const;

    // The error as the command line echoes it, in lines: the error of the
    // first line and the lines after it. A message that lists problems
    // leads with its lead sentence alone, then lists one problem a line;
    // any other error is one line, itself.
    std::pair<EngineError, std::vector<UserText>> echoed_lines() const;
};

template <class T>
using EngineResult = zendral_base::Result<T, EngineError>;

} // namespace zendral_engine
