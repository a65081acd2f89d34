// The error of the code that reads and writes drawing files.
#pragma once

#include <string>
#include <variant>

namespace zendral_io {

struct IoError {
    // A sentence shown to the user as it is.
    struct Message {
        std::string text;
        friend bool operator==(const Message&, const Message&) = default;
    };
    // A file of a type that no reader or writer handles.
    struct UnsupportedType {
        std::string type;
        friend bool operator==(const UnsupportedType&, const UnsupportedType&) = default;
    };

    std::variant<Message, UnsupportedType> v;

    friend bool operator==(const IoError&, const IoError&) = default;
};

} // namespace zendral_io
