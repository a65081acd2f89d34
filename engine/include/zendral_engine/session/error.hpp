// The engine's error: its text is what JSON callers receive, its user text
// what the command line echoes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "zendral_base/result.hpp"

namespace zendral_model {
struct DocError;
}

namespace zendral_engine {

struct EngineError {
    struct UnknownCommand {
        std::string name;
    };
    struct Unavailable {
        std::string command;
        std::string reason;
    };
    struct InvalidParams {
        std::string command;
        std::string message;
    };
    struct NoDocument {};
    struct Message {
        std::string text;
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
    static EngineError invalid_params(std::string command, std::string message) {
        return {InvalidParams{std::move(command), std::move(message)}};
    }
    static EngineError no_document() { return {NoDocument{}}; }
    static EngineError message(std::string text) { return {Message{std::move(text)}}; }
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
    // The same error as the window's command line and dialogs show it: the
    // command as a user types it, values in plain quotes ("BLOCK: what",
    // "CLAYER: no layer \"x\"", "LAYER is not available right now: why",
    // "Unknown command \"x\"." as typed, "No drawing is open.", "SAVE:
    // /path: No space left on device"); a plain message is itself. JSON
    // callers and scripts keep `text`.
    std::string user_text() const;
};

template <class T>
using EngineResult = zendral_base::Result<T, EngineError>;

} // namespace zendral_engine
