// The Block Attribute Manager: the attribute definitions of one block,
// reordered, removed and edited in place, and the block's references
// brought in line with them. The window reads the drawing every frame and
// keeps no copy of it; each action leaves one `battman` command in the
// managers host's pending slot, which the host runs after the window.
//
//   std::optional<managers::Request> pending;
//   managers::battman::dialog(app, open, pending);
//   if (pending) app.run(pending->command, pending->args.get());
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_ui/managers/manager_fields.hpp"

namespace zendral_model {
struct Drawing;
}
namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::managers::battman {

// One attribute definition as the window lists it.
struct Row {
    std::string tag{};
    std::string prompt{};
    std::string default_{}; // the definition's default value
    std::string layer{};
    double height = 0.0;
    bool invisible = false;
    bool constant = false;
};

// The named blocks (not anonymous) that hold at least one attribute
// definition, sorted by the name with a-z upper-cased, byte by byte; names
// with equal keys keep the block table's order.
std::vector<std::string> block_list(const zendral_model::Drawing& drawing);

// The attribute definitions of the block (found exactly, then ignoring
// ASCII case) in store order; none when there is no such block.
std::vector<Row> rows(const zendral_model::Drawing& drawing, std::string_view block);

// The layer names in table order.
std::vector<std::string> layer_list(const zendral_model::Drawing& drawing);

// The references to the block in model space, every layout and every other
// block definition; one inside another definition counts once.
std::size_t count_references(const zendral_model::Drawing& drawing, std::string_view block);

// The modes column: "I" for invisible, then "C" for constant.
std::string modes(const Row& row);

// The chosen block: the stored name when listed, else the first, else "".
std::string chosen_block(const std::vector<std::string>& blocks,
                         const std::optional<std::string>& stored);
// The selected tag: the stored tag when a row has exactly it, else the
// first row's tag, else none.
std::optional<std::string> selected_tag(const std::vector<Row>& rows,
                                        const std::optional<std::string>& stored);

// The argument object of a `battman` action ("sync", "up", "down",
// "remove"); `tag` is left out when empty.
nlohmann::json action_args(std::string_view block, std::string_view action, std::string_view tag,
                           bool sync);
// The argument object of an edit of one key of the definition `tag`.
nlohmann::json edit_args(std::string_view block, std::string_view tag, std::string_view key,
                         const nlohmann::json& value, bool sync);

// A committed height text: trimmed, a finite decimal number above zero.
std::optional<double> parse_height(std::string_view text);
// The tag the selection follows after a rename: trimmed and upper-cased.
std::string renamed_tag(std::string_view typed);

// A bool in the toolkit's temporary memory under an id made from `id`.
std::optional<bool> temp(std::string_view id);
void set_temp(std::string_view id, bool value);

// A 180-point text field whose edit buffer lives under `field_id` only
// while it has the focus; the typed text in the frame it lets the focus go
// with a text that differs from `current`, else none.
std::optional<std::string> text_field(std::string_view field_id, std::string_view current);

// The editing section for the selected definition: each committed change
// becomes one "edit" command in `pending`; a new tag moves `selected`.
void edit_section(std::string_view block, const Row& row, std::string& selected,
                  const std::vector<std::string>& layers, bool apply,
                  std::optional<Request>& pending);

// The window for one frame, titled "Block Attribute Manager".
void dialog(CadApp& app, bool& open, std::optional<Request>& pending);

} // namespace zendral_ui::managers::battman
