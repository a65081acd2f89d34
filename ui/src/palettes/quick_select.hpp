// The Quick Select dialog: a selection built from a property test. The user
// chooses where to look (the entire drawing, which the engine takes as the
// current space, or the current selection), an object type, a property, an
// operator and a value, and how the result is applied; OK runs `qselect`
// with those choices through the application. The dialog asks the engine
// which types and properties exist (`qselect.info`) once per change of
// drawing, Apply to or Object type, and never changes the drawing or the
// selection itself.
//
//   quick::qselect_dialog(app, open);   // drawn by the dialog host for "qselect"
//
// Its choices are kept in the toolkit context ("qselect_state") for the rest
// of the run, so the dialog reopens with its last choices; nothing is saved.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/json_box.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_ui {

struct CadApp;

namespace quick {

// For which drawing instance, Apply-to choice and object type the stored
// `qselect.info` reply was fetched. The drawing is held weakly: another
// drawing, or a new copy of the same one, is another instance; no drawing
// open is the empty pointer.
struct QsInfoKey {
    std::weak_ptr<const zendral_model::Drawing> drawing;
    bool apply_to_selection = false;
    std::string object_type;
};

struct QsState {
    std::string object_type = "Multiple"; // a kind's display name, or "Multiple" for all
    std::string property_key = "color";   // as `qselect.info` lists it
    std::string operator_sign = "=";      // "=", "!=", ">", "<" or "*"
    std::string value_text;               // as typed
    std::optional<QsInfoKey> info_key;
    zendral_base::JsonBox info_reply; // the last `qselect.info` reply; null when it failed
    bool apply_to_selection = false;  // "Current selection" rather than "Entire drawing"
    bool exclude_from_new = false;    // "Exclude from new selection set"
    bool append_to_current = false;   // "Append to current selection set"
};

// The operators in list order with their labels.
inline constexpr std::pair<std::string_view, std::string_view> kOperators[] = {
    {"=", "= Equals"},    {"!=", "<> Not Equal"},    {">", "> Greater than"},
    {"<", "< Less than"}, {"*", "* Wildcard Match"},
};

// The label of a property key: the first character in upper case (its full
// Unicode mapping) and a space before every later upper-case letter:
// "startAngle" is "Start Angle", "ABC" is "A B C".
std::string pretty(std::string_view key);

// The `qselect` arguments of the dialog's choices: `applyTo` and `mode`
// always, `type` unless it is "Multiple", and the property test when a
// property is chosen and the value is not blank (or the operator is "*").
nlohmann::json request(const QsState& state);

// The value typed, trimmed: a number when it reads as a finite decimal
// number, null when it reads as one that is not finite, else the text.
nlohmann::json value_json(std::string_view text);

// The object types of an info reply with their counts (0 where the count is
// not a non-negative integer), and its property keys; elements of other
// shapes are skipped.
std::vector<std::pair<std::string, std::uint64_t>> type_list(const nlohmann::json& info);
std::vector<std::string> property_list(const nlohmann::json& info);

// The values the Value field offers for a property: the nine colour names
// for "color", the drawing's layer or linetype names in table order for
// "layer" and "linetype" (none without a drawing), the type names for
// "type", none for anything else.
std::vector<std::string>
suggestions(std::string_view property_key, const zendral_model::Drawing* drawing,
            const std::vector<std::pair<std::string, std::uint64_t>>& types);

// The dialog's window for this frame; clears `open` when it closes itself
// (OK, Cancel or the title bar's close control).
void qselect_dialog(CadApp& app, bool& open);

// The dialog's state in the current toolkit context, made with the defaults
// on first use.
QsState& held_state();

} // namespace quick
} // namespace zendral_ui
