// Single-line text, multiline text and attributes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zendral_geom/mat.hpp"
#include "zendral_model/entity/common.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {

enum class HAlign : std::uint8_t {
    left = 0,
    center = 1,
    right = 2,
    aligned = 3,
    middle = 4,
    fit = 5
};
enum class VAlign : std::uint8_t { baseline = 0, bottom = 1, middle = 2, top = 3 };

struct Text {
    Vec3 insert;
    std::optional<Vec3> alignPt;
    double height = 0.0;
    std::string value;
    double rotation = 0.0;
    double widthFactor = 1.0;
    double oblique = 0.0;
    std::string style;
    HAlign halign = HAlign::left;
    VAlign valign = VAlign::baseline;
    friend bool operator==(const Text&, const Text&) = default;
};

enum class MTextColumnType : std::uint8_t { static_ = 0, dynamic = 1 };

struct MTextColumns {
    MTextColumnType type = MTextColumnType::static_;
    std::uint16_t count = 0;
    double gutter = 0.0;
    double height = 0.0;
    bool autoHeight = false;
    std::vector<double> heights;
    bool flowReversed = false;
    friend bool operator==(const MTextColumns&, const MTextColumns&) = default;
};

// The box of a multiline text: a fill behind the text, a frame around it, or
// both. The flags are those of the file (1 fill in `color`, 2 fill in the
// colour of the drawing window, 16 frame) and are kept whole.
struct MTextFill {
    static constexpr std::uint32_t kFill = 1;
    static constexpr std::uint32_t kWindowColor = 2;
    static constexpr std::uint32_t kFrame = 16;

    std::uint32_t flags = 0;
    // By layer (and by block) when the file names no colour: such a fill
    // shows in the window's colour, never in the text's own.
    Color color;
    std::string colorName; // a colour-book name given with a true colour, else empty
    // The box reaches (scale - 1) text heights beyond the text on every side.
    double scale = 1.5;
    std::optional<std::int64_t> transparency; // as the file gives it
    bool fills() const { return (flags & (kFill | kWindowColor)) != 0; }
    bool framed() const { return (flags & kFrame) != 0; }
    friend bool operator==(const MTextFill&, const MTextFill&) = default;
};

struct MText {
    Vec3 insert;
    double height = 0.0;
    double width = 0.0;
    std::uint8_t attach = 1; // 1..9, top left to bottom right
    double rotation = 0.0;
    std::string style;
    std::string contents;
    double lineSpacing = 1.0;
    bool lineSpacingExact = false;
    std::optional<MTextColumns> columns;
    std::optional<MTextFill> fill; // absent: neither fill nor frame
    friend bool operator==(const MText&, const MText&) = default;
};

// An attribute's own properties where they differ from its base.
struct AttribProps {
    std::optional<std::string> layer;
    std::optional<Color> color;
    std::optional<std::string> linetype;
    std::optional<Lineweight> lineweight;

    bool is_default() const { return !layer && !color && !linetype && !lineweight; }
    // These overrides laid over a base set of common properties.
    Common over(const Common& base) const;

    friend bool operator==(const AttribProps&, const AttribProps&) = default;
};

struct AttribModes {
    bool verify = false;
    bool preset = false;
    bool lockPosition = false;
    bool any() const { return verify || preset || lockPosition; }
    friend bool operator==(const AttribModes&, const AttribModes&) = default;
};

struct MultilineAttrib {
    MText mtext;
    std::string readAs; // plain reading of mtext.contents when it was stored

    // The multiline text carried through a transform by the multiline text
    // rule; readAs is kept as it is.
    MultilineAttrib transformed(const zendral_geom::Mat3& m) const;

    friend bool operator==(const MultilineAttrib&, const MultilineAttrib&) = default;
};

// The ATTRIB record an attribute of a block reference was read from: its
// handle, the block reference it came with and where it lay. What the file
// kept for that record (its extension dictionary, other programs' extended
// data) goes back with the attribute under the same handle while the
// attribute is still that reference's; where it lay tells whether what the
// kept data repeats of its place still holds.
struct AttribRecord {
    Handle handle;
    Handle reference;
    Vec3 insert;
    double height = 0.0;
    double rotation = 0.0;
    friend bool operator==(const AttribRecord&, const AttribRecord&) = default;
};

// An attribute definition, or an attribute of a block reference.
struct Attrib {
    std::string tag;
    Text text;
    bool invisible = false;
    bool constant = false;
    std::string prompt;
    AttribProps props;
    std::optional<MultilineAttrib> multiline;
    AttribModes modes;
    std::optional<AttribRecord> readFrom = {}; // attributes of block references read from a file

    // The multiline text to show: none for a single-line attribute; the stored
    // formatted contents while the value still matches their plain reading.
    std::optional<MText> multiline_text() const;

    // Transforms the multiline text only, when there is one; `text` is left
    // to the caller.
    void transform_multiline(const zendral_geom::Mat3& m);

    friend bool operator==(const Attrib&, const Attrib&) = default;
};

namespace entity {
// MTEXT contents whose plain reading is the given text.
std::string mtext_literal(std::string_view text);
} // namespace entity

} // namespace zendral_model
