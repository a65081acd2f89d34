// RENAME: gives one named record of the drawing a new name and makes the
// drawing's references follow it, from JSON or through the typed dialogue.
//
// Layers, text styles and dimension styles are renamed by their own
// commands (`layer.set`, `style.rename`, `dimstyle.rename`); linetypes, block
// definitions, multileader and table styles, named views and UCS records here.
//
//   run_rename(session, {{"table", "block"}, {"from", "Door"}, {"to", " Window "}});
//   // null; the definition, its references and INSNAME now say "Window"
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
struct EntityKind;
class EntityStore;
} // namespace zendral_model

namespace zendral_engine::cmd::props {

// {table?: layer (default) | linetype | ltype | style | textstyle | dimstyle |
// block | mleaderstyle | multileaderstyle | tablestyle | view | ucs, from, to}
// → null.
EngineResult<JsonValue> run_rename(Session& session, const nlohmann::json& args);

namespace rename {

// A test on an entity's kind, and the change made to the kinds that pass it.
using KindTest = std::function<bool(const zendral_model::EntityKind&)>;
using KindRewrite = std::function<void(zendral_model::EntityKind&)>;

// Whether a (trimmed) name may be given to a record here: the layer-name
// rule, which also keeps names from beginning with "*".
bool valid_name(std::string_view name);

// Renames a UCS record, named view, table style or multileader style
// (`table` "ucs", "view", "tablestyle", "mleaderstyle"); the current-style
// header variable and the entities that use a style follow.
EngineResult<void> simple(Session& session, std::string_view table, std::string_view from,
                          std::string_view to);
// Renames a block definition; references, INSNAME and the dimension styles'
// arrowheads follow.
EngineResult<void> block(Session& session, std::string_view from, std::string_view to);

// Rewrites every entity whose kind passes the test: model space, the layouts,
// then the block definitions, a definition copied only when it holds one.
EngineResult<void> repoint(zendral_model::Drawing& drawing, const KindTest& test,
                           const KindRewrite& rewrite);
// The handles of the store's entities whose kind passes the test, in order.
std::vector<zendral_model::Handle> users(const zendral_model::EntityStore& store,
                                         const KindTest& test);

// Whether a record of the table (a `table` value of RENAME) matches the
// name; yes for any other table value.
bool exists(const zendral_model::Drawing& drawing, std::string_view table, std::string_view name);

// The typed dialogue: the kind of record, the old name, the new name; then
// one call of `run_rename`.
class RenameM final : public Interactive {
  public:
    enum class At { Kind, OldName, NewName };
    At at = At::Kind;
    std::size_t kind = 0; // row of the kind table
    std::string old_name; // trimmed

    std::string name() const override { return "-RENAME"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

// The starter of `rename` and `-rename`.
EngineResult<std::unique_ptr<Interactive>> start_rename(const Session& session);

} // namespace rename

} // namespace zendral_engine::cmd::props
