// The interface of every command's state machine, and what a machine moves
// with the cursor.
//
// The session asks the running machine for its prompt, hands it each input
// and asks it for rubber-band and drag geometry. Machines are owned through
// this interface and always wrapped by the command guard (guard.hpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zendral_model/entity.hpp"
#include "zendral_model/entity/text.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine {

// Entities and shapes drawn under a transform that follows the cursor.
struct Drag {
    std::vector<zendral_model::Handle> handles; // entities of the drawing
    // Extra geometry; the session gives it the current layer, colour and other
    // common properties before it is drawn.
    std::vector<zendral_model::EntityKind> shapes;
    zendral_geom::Mat3 transform; // a translation by the cursor offset for move and paste
    bool clipboard = false;       // also draw the engine clipboard's entities
};

class Interactive {
  public:
    virtual ~Interactive() = default;

    // The command's name as in the command table (machines answer in capitals).
    virtual std::string name() const = 0;
    // What the machine asks for next.
    virtual Prompt prompt(const Session& session) = 0;
    // One input; the machine goes on, ends or is cancelled, or reports an error
    // that the session echoes while the machine keeps running.
    virtual EngineResult<Step> input(Session& session, Input input) = 0;

    // Called once when the machine becomes the running command, before its
    // first prompt, so that it can finish at once.
    virtual EngineResult<Step> begin(Session&) { return Step::Continue; }
    // Rubber-band geometry for the cursor point.
    virtual std::vector<zendral_model::Entity> preview(const Session&, zendral_geom::Vec2) {
        return {};
    }
    // What to move with the cursor while dragging from `from`.
    virtual std::optional<Drag> drag(const Session&, zendral_geom::Vec2 /*from*/,
                                     zendral_geom::Vec2 /*cursor*/) {
        return std::nullopt;
    }
    // The multiline text being typed in place, shown by the in-place editor.
    virtual std::optional<zendral_model::MText> editing_mtext() { return std::nullopt; }
    // Whether Escape takes back everything the command changed. Commands that
    // edit existing objects over many prompts say yes, so that a cancelled
    // edit leaves the drawing as it was; drawing commands keep what they drew.
    virtual bool undo_on_cancel() const { return false; }

  protected:
    Interactive() = default;
    Interactive(const Interactive&) = default;
    Interactive& operator=(const Interactive&) = default;
};

} // namespace zendral_engine
