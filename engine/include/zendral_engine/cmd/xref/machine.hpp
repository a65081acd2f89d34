// The typed state machine of the reference commands. XATTACH starts it at its
// file stage: the file is asked for, attached (loaded on a copy of the drawing)
// and then placed by INSERT's own machine.
//
//   XATTACH Enter name of file to attach: ../lib/site.dxf
//   "site" loaded from /w/lib/site.dxf.
//   XATTACH Specify insertion point or [Basepoint/Scale/Rotate]: 0,0
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "zendral_engine/cmd/blocks/insert.hpp"
#include "zendral_engine/interactive.hpp"

namespace zendral_engine::cmd::xref {

class XrefM final : public Interactive {
  public:
    // Asks for the file to attach, or to overlay.
    struct File {
        bool overlay = false;
    };
    // Places the reference just attached.
    struct Place {
        std::unique_ptr<blocks::InsertM> insert;
    };
    using XStage = std::variant<File, Place>;

    XrefM(std::string reported, XStage stage) : reported(std::move(reported)), stage(std::move(stage)) {}

    std::string reported; // "XATTACH"
    XStage stage;

    std::string name() const override { return reported; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

  private:
    EngineResult<Step> file_input(Session& session, bool overlay, const Input& input);
};

} // namespace zendral_engine::cmd::xref
