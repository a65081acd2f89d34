// The command guard: every command's state machine runs wrapped in a
// `Guarded`, which forwards each operation and traps anything the machine
// throws. A failure in `prompt`, `preview`, `drag` or `editing_mtext` leaves
// the guard failed: from then on it shows the fallback prompt and answers the
// next input with the internal error. A failure in `begin` or `input` becomes
// the internal error at once. The guard also shows pending point modifiers in
// the prompt.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_engine/interactive.hpp"

namespace zendral_engine {

// A point modifier typed at a point prompt and not used yet, as far as the
// prompt shows it.
struct PendingModifier {
    enum class Kind {
        FromBase,      // a base point, then an offset
        Midpoint,      // the midpoint between two points
        Filter,        // a point filter (.X, .XY ...)
        SnapOverride,  // an object-snap override
        TempTrack,     // a temporary tracking point
        Tracking,      // tracking
        AngleOverride, // "<" angle
    };
    // The axes a point filter takes.
    struct Axes {
        bool x = false;
        bool y = false;
        bool z = false;
        friend bool operator==(const Axes&, const Axes&) = default;
    };

    Kind kind = Kind::FromBase;
    // The modifier's first point once given (the base point of a from-base,
    // the first point of a midpoint, the last tracking point); none while it
    // waits for it.
    std::optional<zendral_geom::Vec2> first;
    Axes axes;                    // point filter
    std::uint32_t snap_modes = 0; // object-snap override: the mode word
    // Angle override: the unit direction the next point is held to, measured
    // from `first`.
    zendral_geom::Vec2 direction{0.0, 0.0};

    friend bool operator==(const PendingModifier&, const PendingModifier&) = default;
};

// Where the guard reads the pending point modifiers, oldest first.
using ModifierSource = std::function<std::vector<PendingModifier>(const Session&)>;

namespace guard {

// The text of a trapped failure: the exception's what(), a thrown text
// (std::string or C string), else "panic".
std::string message(std::exception_ptr failure);

// "Internal error; press Enter to end the command", taking text and Enter.
Prompt fallback_prompt();

// The name of the single object-snap mode in a mode word ("Endpoint" for 1);
// "None" for several bits or a bit above 13.
std::string snap_mode_name(std::uint32_t modes);

// The prompt as the pending modifiers show it, each rewriting the result of
// the one before.
Prompt rewrite_prompt(Prompt prompt, std::span<const PendingModifier> pending);

} // namespace guard

class Guarded final : public Interactive {
  public:
    explicit Guarded(std::unique_ptr<Interactive> inner, ModifierSource pending = {});

    std::string name() const override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    EngineResult<Step> begin(Session& session) override;
    std::vector<zendral_doc::Entity> preview(const Session& session,
                                             zendral_geom::Vec2 cursor) override;
    std::optional<Drag> drag(const Session& session, zendral_geom::Vec2 from,
                             zendral_geom::Vec2 cursor) override;
    std::optional<zendral_doc::MText> editing_mtext() override;

    // "panic in prompt" or "panic in preview" once a failure was trapped there.
    std::optional<std::string_view> failure() const { return failure_; }

  private:
    EngineError internal(std::string message) const;

    std::unique_ptr<Interactive> inner_;
    std::optional<std::string_view> failure_;
    ModifierSource pending_;
};

} // namespace zendral_engine
