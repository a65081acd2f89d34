// The tokenizer's error. Its text is what the user sees; the DXF reader passes
// it on unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace zendral_dxf {

struct DxfError {
    struct NotDxf {
        friend bool operator==(const NotDxf&, const NotDxf&) = default;
    };
    struct BadCode {
        std::uint64_t line = 0; // 1-based, blank lines counted
        std::string text;       // the code line trimmed, at most 40 characters
        friend bool operator==(const BadCode&, const BadCode&) = default;
    };
    struct UnexpectedEof {
        friend bool operator==(const UnexpectedEof&, const UnexpectedEof&) = default;
    };
    struct TooLarge {
        std::uint64_t groups = 0; // found or estimated
        std::uint64_t limit = 0;  // the caller's group limit
        friend bool operator==(const TooLarge&, const TooLarge&) = default;
    };

    using Variant = std::variant<NotDxf, BadCode, UnexpectedEof, TooLarge>;
    Variant v;

    DxfError() = default;
    DxfError(Variant value) : v(std::move(value)) {}

    friend bool operator==(const DxfError&, const DxfError&) = default;

    // "not a DXF file", "line {line}: bad group code `{text}`", "unexpected end
    // of file", "drawing too large: {groups} DXF group codes, more than the
    // {limit} Zendral reads".
    std::string text() const;
};

} // namespace zendral_dxf
