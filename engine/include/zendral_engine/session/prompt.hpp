// What a running command asks for (`Prompt`), what the user gives it
// (`Input`), how a machine answers (`Step`), keyword matching and the grammar
// of typed points.
//
//   Prompt p = Prompt::make("Specify next point", {.point = true, .enter = true})
//                  .kw({"Undo", "Close"});
//   p.display();             // "Specify next point or [Undo/Close]:"
//   p.match_keyword("c");    // "Close"
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_engine/session/user_text.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine {

namespace units {
struct AngleSettings;
}

// The kinds of input a prompt takes. As JSON the keys are `point`, `number`,
// `text`, `select` and `enter`.
struct Accept {
    bool point = false;
    bool number = false; // typed numeric text is a number before it is a keyword
    bool text = false;   // with neither point nor number: the whole line is one text
    bool select = false; // a "Select objects" prompt
    bool enter = false;  // an empty input is accepted

    friend bool operator==(const Accept&, const Accept&) = default;
};

// {"enter":…,"number":…,"point":…,"select":…,"text":…}
void to_json(nlohmann::json& j, const Accept& accept);

// The entity grip being edited at a prompt.
struct GripRef {
    zendral_model::Handle handle;
    std::size_t index = 0;

    friend bool operator==(const GripRef&, const GripRef&) = default;
};

// A placeholder's name and its value: {"name", "Door"} for "{name}".
using PromptValue = std::pair<std::string, std::string>;

// The template with each {name} replaced by the value of the first pair of
// that name; a placeholder no pair names stays as written, and a value is
// never scanned again. The interface's message formatting does the same
// after translating the template.
std::string fill_template(std::string_view templ, const std::vector<PromptValue>& values);

struct Prompt {
    // The English text: what the control channel, Lisp and the history read.
    std::string message;
    // For a message that holds values: the English template and its values,
    // which `message` is filled from, so that the command line can show the
    // template translated with the values put in. Empty for a fixed message.
    std::string templ;
    std::vector<PromptValue> values;
    // Each written with its abbreviation in capitals: "Undo", "conVert to arc".
    std::vector<std::string> keywords;
    // Keywords taken but not shown, as a whole word or by abbreviation only:
    // a machine that accepts both of a pair ("Close" and "Open") shows one
    // and still takes the other, before a shown keyword's prefix could.
    std::vector<std::string> unshown;
    // Taken on Enter, shown in angle brackets.
    std::optional<std::string> default_;
    // The point the current step is measured from.
    std::optional<zendral_geom::Vec2> base;
    std::optional<GripRef> grip;
    // Set when the prompt asks for a hatch pattern name: the name chosen now.
    std::optional<std::string> pattern;
    Accept accept;
    // Takes a tangent or perpendicular snap as a deferred snap while there is
    // no base point yet.
    bool deferred_snap = false;
    // Ortho mode is ignored at this prompt.
    bool no_ortho = false;
    // The message is shown as written: no keywords, default or colon.
    bool raw = false;
    // A selection prompt whose machine reads clicks, window corners and
    // selection words itself, because it keeps the windows it was given: the
    // canvas drags windows as at any selection prompt, and the session hands
    // the input on unchanged instead of turning it into a selection.
    bool own_selection = false;

    // A prompt with that message and those kinds, nothing else set.
    static Prompt make(std::string message, Accept accept);
    // A prompt whose message is the template filled with the values:
    //   Prompt::filled("Enter old {kind} name", {{"kind", "layer"}}, accept)
    // has the message "Enter old layer name".
    static Prompt filled(std::string templ, std::vector<PromptValue> values, Accept accept);
    // Builders: the keyword list or the default replaced.
    Prompt kw(std::vector<std::string> keywords) &&;
    Prompt with_default(std::string text) &&;

    // The command-line text: "Specify next point or [Undo]:",
    // "Enter a pattern name <ANSI31>:".
    std::string display() const;
    // The template and values the message is still filled from: none for a
    // fixed message, or when the message was changed after it was filled.
    bool templated() const;

    // The keyword typed text stands for, as written in the prompt: the whole
    // keyword or its abbreviation in the first pass (shown keywords, then
    // unshown ones), a prefix of a shown keyword at least as long as its
    // abbreviation in the second; case is ignored (ASCII).
    std::optional<std::string> match_keyword(std::string_view typed) const;

    friend bool operator==(const Prompt&, const Prompt&) = default;
};

// A keyword's abbreviation: its ASCII capitals and digits, lowered ("LType"
// gives "lt"); else its first character, lowered when an ASCII capital.
std::string keyword_abbreviation(std::string_view keyword);

// The curve of a deferred tangent or perpendicular snap.
struct DeferredCircle {
    zendral_geom::Vec2 center;
    double radius = 0.0;
    friend bool operator==(const DeferredCircle&, const DeferredCircle&) = default;
};
struct DeferredSegment {
    zendral_geom::Vec2 start;
    zendral_geom::Vec2 end;
    friend bool operator==(const DeferredSegment&, const DeferredSegment&) = default;
};
using DeferredCurve = std::variant<DeferredCircle, DeferredSegment>;

// One user input given to a machine. Equality compares payloads: reals
// numerically (a NaN is equal to nothing), texts byte for byte, handle lists
// in order.
struct Input {
    struct Point {
        zendral_geom::Vec2 p;
        friend bool operator==(const Point&, const Point&) = default;
    };
    // A tangent or perpendicular snap waiting for the other end of its line.
    struct Deferred {
        DeferredCurve curve;
        zendral_geom::Vec2 pick;
        std::uint32_t snap = 0; // the object-snap mode bit
        friend bool operator==(const Deferred&, const Deferred&) = default;
    };
    struct Keyword {
        std::string text; // as written in the prompt
        friend bool operator==(const Keyword&, const Keyword&) = default;
    };
    struct Text {
        std::string text;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Selection {
        std::vector<zendral_model::Handle> handles;
        friend bool operator==(const Selection&, const Selection&) = default;
    };
    struct Enter {
        friend bool operator==(const Enter&, const Enter&) = default;
    };
    struct Cancel {
        friend bool operator==(const Cancel&, const Cancel&) = default;
    };

    std::variant<Point, Deferred, Keyword, Text, Selection, Enter, Cancel> v;

    friend bool operator==(const Input&, const Input&) = default;
};

// The answer to input that fits no rule of the prompt in force.
inline constexpr std::string_view kPointOrKeywordRequired = "Point or option keyword required.";
// The same, as the message the command line shows in the user's language.
UserText point_or_keyword_required();

// Whether the prompt takes this kind of input at all. A keyword always counts:
// the session matched it against the prompt's own list, or a menu offered it.
// Typed text counts where the prompt reads text or numbers (a number arrives
// as text) or gathers a selection (whose words arrive as text); the other
// kinds need their own flag.
bool takes(const Prompt& prompt, const Input& input);

// The text of a typed answer (a text or a keyword) without surrounding white
// space; none for Enter, an empty text and every other kind of input.
std::optional<std::string> answer_text(const Input& input);

// The pieces of a comma-separated answer, trimmed, empty ones dropped, at
// most `most` of them; the rest of the text is ignored.
std::vector<std::string> comma_pieces(std::string_view text, std::size_t most);

// A machine's answer to its start or to one input.
enum class Step {
    Continue,  // stays the running command
    Done,      // ended
    Cancelled, // ended cancelled; the session echoes "*Cancel*"
};

// A typed point: absolute ("3,4", "*3,4", "#3,4", "10<90") or relative to
// `base` ("@3,4", "@10<0", "@" alone). Distances may be feet and inches;
// angles follow the drawing's angle settings. None when the text is not a
// point or a coordinate is not finite.
std::optional<zendral_geom::Vec2> parse_point_with(std::string_view text,
                                                   const units::AngleSettings& angles,
                                                   zendral_geom::Vec2 base);

// A typed relative polar point "@D<A" as (distance, angle in radians): a plain
// decimal distance and an angle in the drawing's angle units, neither base
// angle nor direction applied.
std::optional<std::pair<double, double>> parse_polar_text(std::string_view text,
                                                          const units::AngleSettings& angles);

} // namespace zendral_engine
