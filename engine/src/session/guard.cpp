/*
 * Runs an interactive command behind a wrapper that turns exceptions from its steps into error
 * results or empty answers. Calls that return a result report the failure at once; prompt,
 * preview, drag and the text query have nowhere to put an error, so they record it in failure_ and
 * the next input reports it. While failure_ is set, the inner machine gets no further input and
 * the prompt asks for Enter. On the way out, a prompt also passes through the pending point
 * modifiers, which may replace its wording, base point and accepted answers.
 */
#include "zendral_engine/session/guard.hpp"

#include <new>
#include <utility>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/pointmod.hpp"
#include "zendral_engine/snap/snap.hpp"

namespace zendral_engine {

namespace {

constexpr std::string_view kPanicInPrompt = "panic in prompt";
constexpr std::string_view kPanicInPreview = "panic in preview";

// The prompt of a modifier that asks for a point of its own.
Prompt point_prompt(std::string message, std::optional<zendral_geom::Vec2> base) {
    Prompt p = Prompt::make(std::move(message), Accept{.point = true, .enter = true});
    p.base = base;
    return p;
}

// The same with a message that holds a value.
Prompt point_prompt_filled(std::string templ, std::vector<PromptValue> values,
                           std::optional<zendral_geom::Vec2> base) {
    Prompt p = Prompt::filled(std::move(templ), std::move(values),
                              Accept{.point = true, .enter = true});
    p.base = base;
    return p;
}

// The prompt of a one-time object snap, whole for each snap so that it reads
// as one phrase in every language: "Endpoint of".
std::string_view snap_prompt_text(std::uint32_t mode) {
    // Looked up by the name that snap::kind_name gives, so an entry whose first text differs from
    // that name is never found and the prompt falls to "None of".
    static constexpr std::pair<std::string_view, std::string_view> kOf[] = {
        {"Endpoint", "Endpoint of"},
        {"Midpoint", "Midpoint of"},
        {"Center", "Center of"},
        {"Node", "Node of"},
        {"Quadrant", "Quadrant of"},
        {"Intersection", "Intersection of"},
        {"Insertion", "Insertion of"},
        {"Perpendicular", "Perpendicular of"},
        {"Tangent", "Tangent of"},
        {"Nearest", "Nearest of"},
        {"Geometric Center", "Geometric Center of"},
        {"Apparent Intersection", "Apparent Intersection of"},
        {"Extension", "Extension of"},
        {"Parallel", "Parallel of"}};
    const std::string_view name = snap::kind_name(mode);
    for (const auto& [kind, text] : kOf)
        if (kind == name) return text;
    return "None of";
}

// Gives the prompt that one pending modifier shows in place of the given one. A modifier that
// takes two points is at its second step once m.first holds a value: From asks "Base point" with
// no base, then "<Offset>" with the picked point as base.
Prompt rewrite_one(Prompt prompt, const PointModifier& m) {
    using Kind = PointModifier::Kind;
    const bool second = m.first.has_value();
    switch (m.kind) {
    case Kind::From:
        return second ? point_prompt("<Offset>", m.first) : point_prompt("Base point", {});
    case Kind::Mid:
        return second ? point_prompt("Second point of mid", m.first)
                      : point_prompt("First point of mid", {});
    case Kind::Filter:
        // A filter keeps the base of the prompt it stands in for: the point it
        // completes still belongs to that step.
        return second ? point_prompt_filled("(need {axes})", {{"axes", m.axes.letters(false)}},
                                            prompt.base)
                      : point_prompt_filled("{filter} of", {{"filter", m.axes.name()}}, prompt.base);
    case Kind::Snap:
        // A zero snap leaves the command's own prompt standing, keywords and default included.
        if (m.snap == 0) return prompt;
        prompt.message = std::string(snap_prompt_text(m.snap));
        // Unlike the cases that build a new prompt, this one keeps the base and the accepted
        // answers. The template and its values go because they no longer produce the message, and
        // keywords and default because they answer the command's question, not the snap's.
        prompt.templ.clear();
        prompt.values.clear();
        prompt.keywords.clear();
        prompt.unshown.clear();
        prompt.default_.reset();
        return prompt;
    case Kind::TemporaryTrack:
        return point_prompt("Specify temporary OTRACK point", {});
    case Kind::Tracking:
        return second ? point_prompt("Next point (Press ENTER to end tracking)", m.first)
                      : point_prompt("First tracking point", {});
    case Kind::AngleOverride:
        return prompt;
    }
    return prompt;
}

} // namespace

namespace guard {

// Rethrows the stored exception to learn its type, since an exception_ptr can't be inspected
// directly. The bad_alloc handler must stay ahead of the std::exception one, its base class, or it
// would never be reached.
std::string message(std::exception_ptr failure) {
    // Rethrowing a null exception_ptr is undefined, so it is answered first.
    if (!failure) return "panic";
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        // The library's own text ("std::bad_alloc") says nothing to a user.
        return "out of memory (the computer's memory or the program's address-space limit "
               "ran out)";
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& text) {
        return text;
    } catch (const char* text) {
        // Building a std::string from a null pointer is undefined too.
        return text != nullptr ? std::string(text) : std::string("panic");
    } catch (...) {
        return "panic";
    }
}

Prompt fallback_prompt() {
    return Prompt::make("Internal error; press Enter to end the command",
                        Accept{.text = true, .enter = true});
}

// Applies the modifiers in order, each to the result of the one before. A From that has its base,
// followed by an endpoint snap, reads "Endpoint of" and still carries the From's base. An empty
// list returns the prompt unchanged.
Prompt rewrite_prompt(Prompt prompt, std::span<const PointModifier> pending) {
    for (const PointModifier& m : pending) prompt = rewrite_one(std::move(prompt), m);
    return prompt;
}

} // namespace guard

Guarded::Guarded(std::unique_ptr<Interactive> inner, ModifierSource pending)
    : inner_(std::move(inner)), pending_(std::move(pending)) {}

std::string Guarded::name() const {
    return inner_->name();
}

EngineError Guarded::internal(std::string message) const {
    return EngineError::internal(zendral_base::utf8::ascii_lower(inner_->name()),
                                 std::move(message));
}

// The failure is kept rather than returned, because a Prompt can't carry an error. The fallback
// accepts Enter, and that input then brings the stored text out as an error.
Prompt Guarded::prompt(const Session& session) {
    if (failure_) return guard::fallback_prompt();
    Prompt p;
    try {
        p = inner_->prompt(session);
    } catch (...) {
        failure_ = kPanicInPrompt;
        return guard::fallback_prompt();
    }
    // Without a modifier source the command's prompt is shown as it is.
    if (!pending_) return p;
    const std::vector<PointModifier> mods = pending_(session);
    return guard::rewrite_prompt(std::move(p), mods);
}

EngineResult<Step> Guarded::input(Session& session, Input in) {
    // A failed machine is not asked again: the input only ends the command.
    if (failure_) return zendral_base::fail(internal(std::string(*failure_)));
    try {
        return inner_->input(session, std::move(in));
    } catch (...) {
        // current_exception gives the exception only while this handler runs; outside it the
        // pointer would be null and the text just "panic". failure_ stays unset, since the caller
        // already gets the error.
        return zendral_base::fail(internal(guard::message(std::current_exception())));
    }
}

EngineResult<Step> Guarded::begin(Session& session) {
    try {
        return inner_->begin(session);
    } catch (...) {
        return zendral_base::fail(internal(guard::message(std::current_exception())));
    }
}

std::vector<zendral_model::Entity> Guarded::preview(const Session& session,
                                                  zendral_geom::Vec2 cursor) {
    if (failure_) return {};
    try {
        return inner_->preview(session, cursor);
    } catch (...) {
        // The caller sees an empty preview; the text waits for the next input, which reports it.
        failure_ = kPanicInPreview;
        return {};
    }
}

std::optional<Drag> Guarded::drag(const Session& session, zendral_geom::Vec2 from,
                                  zendral_geom::Vec2 cursor) {
    if (failure_) return std::nullopt;
    try {
        return inner_->drag(session, from, cursor);
    } catch (...) {
        failure_ = kPanicInPreview;
        return std::nullopt;
    }
}

std::optional<zendral_model::MText> Guarded::editing_mtext() {
    if (failure_) return std::nullopt;
    try {
        return inner_->editing_mtext();
    } catch (...) {
        failure_ = kPanicInPrompt;
        return std::nullopt;
    }
}

} // namespace zendral_engine
