// The typed DRAWORDER and TEXTTOFRONT, and the starters of the family's rows.
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/draworder/draworder.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/session/user_text.hpp"

namespace zendral_engine::cmd::draworder {

using zendral_base::fail;
using zendral_model::Handle;

namespace {


// A typed word or keyword, trimmed and lower-cased; none for Enter and for
// every input that is not text.
std::optional<std::string> typed_word(const Input& input) {
    if (!std::holds_alternative<Input::Text>(input.v) &&
        !std::holds_alternative<Input::Keyword>(input.v))
        return std::nullopt;
    const std::optional<std::string> text = answer_text(input);
    return zendral_base::utf8::ascii_lower(text.value_or(""));
}

} // namespace

Prompt DrawOrderM::prompt(const Session&) {
    switch (step) {
    case Phase::Objects:
        return phase.prompt();
    case Phase::Option: {
        Accept accept;
        accept.text = true;
        accept.enter = true;
        return Prompt::make("Enter object ordering option", accept)
            .kw({"Above objects", "Under objects", "Front", "Back"})
            .with_default("Back");
    }
    case Phase::Reference: {
        Prompt p = phase.prompt();
        if (!phase.remove) p.message = "Select reference objects";
        return p;
    }
    }
    return phase.prompt();
}

EngineResult<Step> DrawOrderM::begin(Session& session) {
    phase = machines::SelectPhase::begin(session);
    if (!phase.done) return Step::Continue;
    std::vector<Handle> picked = phase.picked;
    return selected(session, std::move(picked));
}

EngineResult<Step> DrawOrderM::input(Session& session, Input in) {
    if (step == Phase::Option) {
        if (std::holds_alternative<Input::Enter>(in.v)) {
            chosen = DrawOrder::Back;
            return finish(session, {});
        }
        const std::optional<std::string> word = typed_word(in);
        if (!word) return Step::Continue; // points and picks are not options
        if (*word == "a" || *word == "above" || *word == "above objects" || *word == "u" ||
            *word == "under" || *word == "under objects") {
            chosen = word->front() == 'a' ? DrawOrder::Above : DrawOrder::Under;
            phase = machines::SelectPhase{};
            step = Phase::Reference;
            return Step::Continue;
        }
        if (*word == "f" || *word == "front" || *word == "b" || *word == "back") {
            chosen = word->front() == 'f' ? DrawOrder::Front : DrawOrder::Back;
            return finish(session, {});
        }
        session.echo(UserText("Invalid option keyword."));
        return Step::Continue;
    }

    machines::SelectOutcome outcome = phase.feed(session, in);
    if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v)) return Step::Continue;
    if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) {
        session.set_selection({});
        return Step::Done;
    }
    std::vector<Handle> picked = std::get<machines::SelectOutcome::Selected>(outcome.v).handles;
    if (step == Phase::Reference) return finish(session, picked);
    session.set_selection({});
    return selected(session, std::move(picked));
}

EngineResult<Step> DrawOrderM::selected(Session&, std::vector<Handle> handles) {
    objects = std::move(handles);
    if (!preset) {
        step = Phase::Option;
        return Step::Continue;
    }
    chosen = *preset;
    phase = machines::SelectPhase{};
    step = Phase::Reference;
    return Step::Continue;
}

EngineResult<Step> DrawOrderM::finish(Session& session, const std::vector<Handle>& refs) {
    const std::vector<Handle> moving = std::exchange(objects, {});
    auto n = reorder(session, moving, chosen, refs);
    if (!n) session.echo_text(n.error());
    session.set_selection({});
    return Step::Done;
}

Prompt TextToFrontM::prompt(const Session&) {
    Accept accept;
    accept.text = true;
    accept.enter = true;
    return Prompt::make("Bring to front", accept)
        .kw({"Text", "Dimensions", "Leaders", "All"})
        .with_default("All");
}

EngineResult<Step> TextToFrontM::input(Session& session, Input in) {
    std::optional<AnnotationKinds> kinds;
    if (std::holds_alternative<Input::Enter>(in.v)) {
        kinds = AnnotationKinds::AllAnnotations;
    } else if (const std::optional<std::string> word = typed_word(in)) {
        if (*word == "t" || *word == "text") kinds = AnnotationKinds::TextObjects;
        if (*word == "d" || *word == "dimensions") kinds = AnnotationKinds::DimensionObjects;
        if (*word == "l" || *word == "leaders") kinds = AnnotationKinds::LeaderObjects;
        if (*word == "a" || *word == "all") kinds = AnnotationKinds::AllAnnotations;
        if (!kinds) {
            session.echo(UserText("Invalid option keyword."));
            return Step::Continue;
        }
    } else {
        return Step::Continue;
    }
    auto result = annotations_to_front(session, *kinds);
    if (!result) return fail(result.error());
    echo_message(session, result->get());
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_draworder(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<DrawOrderM>(std::nullopt));
}

EngineResult<std::unique_ptr<Interactive>> start_above(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<DrawOrderM>(DrawOrder::Above));
}

EngineResult<std::unique_ptr<Interactive>> start_under(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<DrawOrderM>(DrawOrder::Under));
}

EngineResult<std::unique_ptr<Interactive>> start_front(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("draworder.front", "DRAWORDER"));
}

EngineResult<std::unique_ptr<Interactive>> start_back(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("draworder.back", "DRAWORDER"));
}

EngineResult<std::unique_ptr<Interactive>> start_texttofront(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<TextToFrontM>());
}

} // namespace zendral_engine::cmd::draworder
