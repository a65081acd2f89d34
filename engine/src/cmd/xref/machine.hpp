// The typed state machines of the reference commands. XATTACH starts XrefM at
// its file stage: the file is asked for, attached (loaded on a copy of the
// drawing) and then placed by INSERT's own machine. -XREF starts it at the
// option prompt, which leads to the names, the new paths or the file stage.
// XBIND asks for the symbol type, then for the dependent names.
//
//   XATTACH Enter name of file to attach: ../lib/site.dxf
//   "site" loaded from /w/lib/site.dxf.
//   XATTACH Specify insertion point or [Basepoint/Scale/Rotate]: 0,0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cmd/blocks/insert.hpp"
#include "zendral_engine/session/interactive.hpp"

namespace zendral_engine::cmd::xref {

class XrefM final : public Interactive {
  public:
    // Asks for the -XREF option.
    struct Choose {};
    // Asks which references the verb ("?", "bind", "detach", "unload" or
    // "reload") acts on.
    struct Names {
        std::string verb;
    };
    // Asks which references get a new path.
    struct PathNames {};
    // Asks for the new path of each reference still listed, first one next.
    struct NewPath {
        std::vector<std::string> names;
    };
    // Asks for the file to attach, or to overlay.
    struct File {
        bool overlay = false;
    };
    // Places the reference just attached.
    struct Place {
        std::unique_ptr<blocks::InsertM> insert;
    };
    using XStage = std::variant<Choose, Names, PathNames, NewPath, File, Place>;

    XrefM(std::string reported, XStage stage) : reported(std::move(reported)), stage(std::move(stage)) {}

    std::string reported; // "XATTACH" or "-XREF"
    XStage stage;

    std::string name() const override { return reported; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

  private:
    EngineResult<Step> file_input(Session& session, bool overlay, const Input& input);
    // The prompts and inputs of the stages before the file stage.
    Prompt option_prompt(const Session& session) const;
    EngineResult<Step> option_input(Session& session, Input input);
};

class XbindM final : public Interactive {
  public:
    // "block", "dimstyle", "layer", "linetype" or "style" once chosen.
    std::optional<std::string> type;

    std::string name() const override { return "XBIND"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

} // namespace zendral_engine::cmd::xref
