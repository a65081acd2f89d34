// The error of the code that reads and writes drawing files. Callers show
// only its display text.
#pragma once

#include <string>
#include <variant>

namespace zendral_model {
struct DocError;
}

namespace zendral_io {

struct IoError {
    // A sentence shown to the user as it is.
    struct Message {
        std::string text;
        friend bool operator==(const Message&, const Message&) = default;
    };
    // A file of a type that no reader or writer handles: its extension, in
    // lower case, possibly empty.
    struct Unsupported {
        std::string ext;
        friend bool operator==(const Unsupported&, const Unsupported&) = default;
    };

    std::variant<Message, Unsupported> v;

    static IoError message(std::string text) { return {Message{std::move(text)}}; }
    static IoError unsupported(std::string ext) { return {Unsupported{std::move(ext)}}; }
    // A document error, as its display text.
    static IoError from(const zendral_model::DocError& error);

    // The message unchanged, or "unsupported file type `{ext}`".
    std::string display() const;

    friend bool operator==(const IoError&, const IoError&) = default;
};

} // namespace zendral_io
