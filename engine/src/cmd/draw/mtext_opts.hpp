// The options of one MTEXT run and the questions that change them (text
// height, justification, line spacing, rotation, style, width and columns),
// the multiline-text entity they build from the corners of its frame, and the
// readers of the JSON form's attachment, paragraph and column arguments.
//
//   MTextOpts o = MTextOpts::make(session);          // TEXTSIZE, TEXTSTYLE
//   MTextAsk ask = *MTextAsk::from_keyword("Justify");
//   ask.input(session, Input{Input::Text{"mc"}}, o, first);   // o.attach == 5
//   o.mtext(Vec2{10, -5}, {0, 0}, "a\\Pb");          // insert (5, -2.5), width 10
//   attach_code(" br ");                             // 9
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity/text.hpp"

namespace zendral_engine::cmd::mtext_opts {

struct MTextOpts {
    // The frame width given by the Width question or by the column questions.
    std::optional<double> width;
    std::string style = "Standard";
    std::optional<zendral_model::MTextColumns> columns;
    double height = 0.2;
    double line_spacing = 1.0;
    double rotation = 0.0;    // radians
    double total_width = 0.0; // all static columns with their gutters
    bool exact = false;       // line spacing "Exactly" rather than "At least"
    std::uint8_t attach = 1;  // 1..9: TL TC TR ML MC MR BL BC BR

    // The options a run starts with: the height from TEXTSIZE (0.2 when it
    // does not read as a finite number or there is no drawing), the style
    // from TEXTSTYLE ("Standard" when it is not a text), the rest default.
    static MTextOpts make(const Session& session);

    // The entity these options give. With an opposite corner the frame is the
    // rectangle the two corners span in the text's rotated axes: its width is
    // the extent along the text direction and the insertion point is the
    // corner or edge midpoint the attachment names. Without one the insertion
    // point is the first corner and the width is `width` (0 when unset).
    // Columns are kept only for a width above 0.
    zendral_model::MText mtext(std::optional<zendral_geom::Vec2> opposite, zendral_geom::Vec2 first,
                               std::string contents) const;
};

// An open option question.
struct MTextAsk {
    enum Kind : std::uint8_t {
        Height = 0,
        Justify = 1,
        LineSpacingType = 2,
        LineSpacingFactor = 3,
        Rotation = 4,
        Style = 5,
        Width = 6,
        ColumnType = 7,
        ColumnWidth = 8, // the total width of static columns, the width of dynamic ones
        ColumnCount = 9,
        Gutter = 10,
        ColumnHeight = 11,
    };
    Kind kind = Height;

    // The question a keyword of the opposite-corner prompt opens ("Height",
    // "Justify", "Line spacing", "Rotation", "Style", "Width", "Columns",
    // compared exactly); none for any other word.
    static std::optional<MTextAsk> from_keyword(std::string_view keyword);

    // The question as the command line shows it; value questions draw their
    // rubber band from the first corner.
    Prompt prompt(const MTextOpts& opts, zendral_geom::Vec2 first) const;

    // Applies one answer to the options. Gives the question that follows, or
    // none when this one is closed; a refused answer is an error (the
    // session echoes it), with the options unchanged and this question still
    // open. An input kind the question does not take leaves it open as it is.
    // The height answer also stores TEXTSIZE in the drawing.
    EngineResult<std::optional<MTextAsk>> input(Session& session, const Input& input,
                                                MTextOpts& opts, zendral_geom::Vec2 first) const;

    friend bool operator==(const MTextAsk&, const MTextAsk&) = default;
};

// 1..9 for TL, TC, TR, ML, MC, MR, BL, BC, BR (trimmed, ASCII case ignored).
std::optional<std::uint8_t> attach_code(std::string_view text);

// The contents with the paragraph arguments of `mtext` applied: `list` makes
// a list of the paragraphs (cut at each "\P"), else `indent`, `firstIndent`,
// `rightIndent`, `align` and `tabs` put one paragraph code in front of the
// text (none when all are at their defaults). Errors are the invalid-parameters
// errors of `mtext`.
EngineResult<std::string> json_paragraphs(const nlohmann::json& args, std::string text,
                                          double height);

// The columns the `columns` argument describes for a text of this height and
// a frame (one column) of this width; none when absent, null or of type none.
EngineResult<std::optional<zendral_model::MTextColumns>> json_columns(const nlohmann::json& args,
                                                                      double height, double width);

} // namespace zendral_engine::cmd::mtext_opts
