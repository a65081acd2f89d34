// The typed LAYOUT command: an option, then the names it needs, carried out
// through the layout operations and the command "layout.set"; and the typed
// "layout.new", which only asks for the new layout's name.
//
//   layout
//   Enter layout option [Copy/Delete/New/Template/Rename/SAveas/Set/?] <set>: c
//   Enter name of layout to copy <Layout1>:
//   Enter layout name for copy <Layout1 (2)>:
//   Layout "Layout1" copied to "Layout1 (2)".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"

namespace zendral_engine::cmd::layout::prompts {

// Where the LAYOUT dialogue stands. The stages that ask for a second name
// carry the layout the first answer found, by its stored name.
namespace stage {
struct Option {};
struct CopyFrom {};
struct CopyTo {
    std::string from;
};
struct Delete {};
struct New {};
struct RenameFrom {};
struct RenameTo {
    std::string from;
};
struct Set {};
struct List {};
} // namespace stage

using Stage = std::variant<stage::Option, stage::CopyFrom, stage::CopyTo, stage::Delete, stage::New,
                           stage::RenameFrom, stage::RenameTo, stage::Set, stage::List>;

class LayoutM final : public Interactive {
  public:
    Stage stage;

    std::string name() const override { return "LAYOUT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Goes to the stage a keyword of the option prompt asks for; "Template"
    // and "SAveas" say they are not available yet and end the command.
    EngineResult<Step> option(Session& session, std::string_view keyword);
};

// The layout a name prompt offers: the current layout, or on the Model tab
// the first layout in tab order; none without a drawing or a layout.
std::optional<std::string> current_layout(const Session& session);

EngineResult<std::unique_ptr<Interactive>> start_layout(const Session& session);

} // namespace zendral_engine::cmd::layout::prompts

namespace zendral_engine::cmd::layout {

// The typed "layout.new": asks for the name, Enter takes the next free one.
class NewLayoutM final : public Interactive {
  public:
    std::string name() const override { return "LAYOUT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_new_layout(const Session& session);

} // namespace zendral_engine::cmd::layout
