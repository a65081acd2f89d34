// The typed -VPORTS: asks for an option, then an arrangement, a name, name
// patterns or the two tiles of a join, and hands the answer to the JSON
// runner as the argument object it takes. Every change goes through that
// runner, so the checks and the undo step are the same as from JSON.
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmd/view/vports.hpp"
#include "session/result_message.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::view::vports {

using nlohmann::json;
using zendral_base::fail;

namespace {

namespace utf8 = zendral_base::utf8;

// Shared by the prompts answered in words. Points are left out, so only the two tile questions
// take a pick.
constexpr Accept kVpText{.text = true, .enter = true};
// A typed tile number still arrives as Input::Text, which is why tile() reads its digits from
// text.
constexpr Accept kVpTile{.point = true, .number = true, .enter = true};

// A small state machine. step_ holds the open question; prompt() words it and input() answers it.
// An answer either moves step_ on and returns Continue, or builds the JSON arguments and ends
// through run(). A failed answer leaves step_ as it was, so the same question stays open.
class VportsM final : public Interactive {
  public:
    explicit VportsM(std::optional<std::size_t> preset) : preset_(preset) {}

    std::string name() const override { return "VPORTS"; }

    // The visit has no catch-all arm, so a new alternative in At does not compile until both this
    // visit and the one in input() handle it.
    Prompt prompt(const Session&) override {
        return std::visit(
            zendral_base::Overloaded{
                [](const AtOption&) {
                    // The default shown here and the Enter branch of option() spell the same
                    // choice separately; change them together.
                    return Prompt::make("Enter an option", kVpText)
                        .kw({"Save", "Restore", "Delete", "Join", "SIngle", "?", "2", "3", "4"})
                        .with_default("3");
                },
                [](const AtArrangement& a) {
                    // The option prompt brings only 2 or 3 here, as count() runs 4 at once. Any
                    // count other than 2 gets the six-word list. Both defaults are repeated in
                    // arrangement(), which supplies them on Enter.
                    if (a.count == 2) {
                        return Prompt::make("Enter a configuration option", kVpText)
                            .kw({"Horizontal", "Vertical"})
                            .with_default("Vertical");
                    }
                    return Prompt::make("Enter a configuration option", kVpText)
                        .kw({"Horizontal", "Vertical", "Above", "Below", "Left", "Right"})
                        .with_default("Right");
                },
                [](const AtSaveName&) {
                    return Prompt::make("Enter name for new viewport configuration", kVpText)
                        .kw({"?"});
                },
                [](const AtRestoreName&) {
                    return Prompt::make("Enter name of viewport configuration to restore", kVpText)
                        .kw({"?"});
                },
                [](const AtDeleteNames&) {
                    // Enter carries no words, so input() ends the command without calling the
                    // runner, which is what "none" stands for.
                    return Prompt::make("Enter name(s) of viewport configurations to delete",
                                        kVpText)
                        .with_default("none");
                },
                [](const AtListNames&) {
                    return Prompt::make("Enter name(s) of viewport configurations to list", kVpText)
                        .with_default("*");
                },
                [](const AtJoinDominant&) {
                    return Prompt::make("Select dominant viewport", kVpTile)
                        .with_default("current viewport");
                },
                [](const AtJoinOther&) { return Prompt::make("Select viewport to join", kVpTile); },
            },
            step_);
    }

    // A preset count skips the option question. With 2 or 3 the first prompt is the arrangement;
    // with 4, 1 or 0 the runner is called right here and the command may end before it has asked
    // anything.
    EngineResult<Step> begin(Session& session) override {
        if (preset_) return count(session, *preset_);
        return Step::Continue;
    }

    // Cancel is handled ahead of the visit so that no step has to. Nothing needs rolling back,
    // because no step alters viewports before its final call to the runner. An arm must not use
    // its step reference after assigning step_: the assignment replaces the object it refers to.
    EngineResult<Step> input(Session& session, Input in) override {
        if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
        return std::visit(
            zendral_base::Overloaded{
                [&](const AtOption&) { return option(session, in); },
                [&](const AtArrangement& a) { return arrangement(session, a.count, in); },
                [&](const AtSaveName&) { return named(session, "save", in); },
                [&](const AtRestoreName&) { return named(session, "restore", in); },
                [&](const AtDeleteNames&) -> EngineResult<Step> {
                    const auto t = words(in);
                    // Enter and blank text both leave here, so the runner is never asked to delete
                    // with an empty pattern.
                    if (!t || t->empty()) return Step::Done;
                    return run(session, json{{"option", "delete"}, {"names", *t}});
                },
                [&](const AtListNames&) {
                    const auto t = words(in);
                    // Unlike deleting, listing with no answer goes ahead and takes every name,
                    // matching the "*" shown as the default.
                    const std::string patterns = t && !t->empty() ? *t : std::string("*");
                    return run(session, json{{"option", "list"}, {"names", patterns}});
                },
                [&](const AtJoinDominant&) -> EngineResult<Step> {
                    auto d = tile(session, in);
                    // Returning before step_ changes keeps the dominant tile question open after a
                    // bad number.
                    if (!d) return fail(d.error());
                    step_ = AtJoinOther{*d};
                    return Step::Continue;
                },
                [&](const AtJoinOther& j) -> EngineResult<Step> {
                    auto o = tile(session, in);
                    if (!o) return fail(o.error());
                    // Tiles count from 0 inside this class and from 1 in the JSON arguments, hence
                    // both additions. A dominant tile 0 joined with tile 2 is sent as "dominant":
                    // 1 and "join": 3.
                    return run(
                        session,
                        json{{"option", "join"}, {"join", *o + 1}, {"dominant", j.dominant + 1}});
                },
            },
            step_);
    }

  private:
    struct AtOption {};
    struct AtArrangement {
        // Kept in the step because the arrangement answer is sent together with this count.
        std::size_t count = 2;
    };
    struct AtSaveName {};
    struct AtRestoreName {};
    struct AtDeleteNames {};
    struct AtListNames {};
    struct AtJoinDominant {};
    struct AtJoinOther {
        std::size_t dominant = 0; // from 0
    };
    using At = std::variant<AtOption, AtArrangement, AtSaveName, AtRestoreName, AtDeleteNames,
                            AtListNames, AtJoinDominant, AtJoinOther>;

    // A keyword or typed text, trimmed; none for any other input.
    static std::optional<std::string> words(const Input& in) {
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
            return std::string(utf8::trim(k->text));
        }
        if (const auto* t = std::get_if<Input::Text>(&in.v))
            return std::string(utf8::trim(t->text));
        // No value means the input held no words at all, such as Enter or a point. Blank text
        // gives an empty string instead, so callers that treat the two alike test for both.
        return std::nullopt;
    }

    // Runs the JSON runner and echoes its message; the command then ends.
    static EngineResult<Step> run(Session& session, const json& args) {
        // An error goes back to the caller instead of ending the step with Done, and step_ is not
        // touched.
        auto done = run_vports(session, args);
        if (!done) return fail(done.error());
        echo_message(session, done->get());
        return Step::Done;
    }

    // Turns a tile count into the next move. Four has no arrangement to choose and runs directly,
    // so it must be tested before the general n > 1 case. Counts 0 and 1 both mean a single
    // viewport.
    EngineResult<Step> count(Session& session, std::size_t n) {
        if (n == 4) return run(session, json{{"option", "4"}});
        if (n > 1) {
            step_ = AtArrangement{n};
            return Step::Continue;
        }
        return run(session, json{{"option", "single"}});
    }

    EngineResult<Step> option(Session& session, const Input& in) {
        // Enter must be caught before words(), which gives no value for it and would turn the
        // default into an error.
        if (std::holds_alternative<Input::Enter>(in.v)) return count(session, 3);
        const auto typed = words(in);
        if (!typed) return fail(EngineError::message(UserText("Invalid option keyword.")));
        const std::string w = utf8::ascii_lower(*typed);
        // The comparison admits exactly one digit, so subtracting '0' is enough: "4" gives 4.
        if (w == "2" || w == "3" || w == "4")
            return count(session, static_cast<std::size_t>(w[0] - '0'));
        // Whole words are compared, so "s" is Save and "si" is Single whatever the order of the
        // branches. A partial word such as "sav" matches nothing and fails.
        if (w == "s" || w == "save") {
            step_ = AtSaveName{};
        } else if (w == "r" || w == "restore") {
            step_ = AtRestoreName{};
        } else if (w == "d" || w == "delete") {
            step_ = AtDeleteNames{};
        } else if (w == "?") {
            step_ = AtListNames{};
        } else if (w == "j" || w == "join") {
            // Checked before any tile is asked for, so a refusal comes at once and step_ stays on
            // the option question.
            if (auto ok = model_only(session); !ok) return fail(ok.error());
            step_ = AtJoinDominant{};
        } else if (w == "si" || w == "single") {
            return run(session, json{{"option", "single"}});
        } else {
            return fail(EngineError::message(UserText("Invalid option keyword.")));
        }
        return Step::Continue;
    }

    // The word is only lowercased here; judging it is left to the runner. The count travels as a
    // string because it is the option itself: Enter with n = 3 sends "option": "3" and
    // "arrangement": "right".
    EngineResult<Step> arrangement(Session& session, std::size_t n, const Input& in) {
        std::string a;
        if (std::holds_alternative<Input::Enter>(in.v)) {
            a = n == 2 ? "vertical" : "right";
        } else if (const auto typed = words(in)) {
            a = utf8::ascii_lower(*typed);
        } else {
            return fail(EngineError::message(UserText("Invalid option keyword.")));
        }
        return run(session, json{{"option", std::to_string(n)}, {"arrangement", a}});
    }

    // Serves both Save and Restore; `what` becomes the option. Enter or a blank name ends the
    // command without calling the runner for either. The name keeps the case it was typed in.
    EngineResult<Step> named(Session& session, std::string_view what, const Input& in) {
        const auto typed = words(in);
        if (!typed || typed->empty()) return Step::Done;
        if (*typed == "?") {
            // Calls the runner directly because run() would return Done. Continue with step_
            // unchanged asks for the name again after the list.
            auto listed = run_vports(session, json{{"option", "list"}});
            if (!listed) return fail(listed.error());
            echo_message(session, listed->get());
            return Step::Continue;
        }
        return run(session, json{{"option", what}, {"name", *typed}});
    }

    // The tile a tile prompt's input names, from 0: the current one for a
    // point or Enter, else the typed tile number.
    static EngineResult<std::size_t> tile(const Session& session, const Input& in) {
        auto doc = session.state();
        if (!doc) return fail(doc.error());
        // The coordinates of a point are not read, and a deferred input counts as a point too.
        if (std::holds_alternative<Input::Point>(in.v) ||
            std::holds_alternative<Input::Deferred>(in.v) ||
            std::holds_alternative<Input::Enter>(in.v)) {
            return live(**doc, session.canvas_size.x, session.canvas_size.y).current;
        }
        const auto* t = std::get_if<Input::Text>(&in.v);
        if (t == nullptr) return fail(EngineError::message(UserText("Requires a viewport.")));
        // Without a drawing or an active configuration there is one tile, so the count falls back
        // to 1.
        const zendral_model::VportConfig* config =
            (*doc)->drawing ? active_config(*(*doc)->drawing) : nullptr;
        const std::size_t tiles = config ? config->tiles.size() : 1;
        // Wrapping the text as a JSON "tile" argument lets typed numbers go through the same
        // reader as JSON ones. With four tiles, "3" comes back as 2.
        auto n = tile_param(json{{"tile", std::string(utf8::trim(t->text))}}, "tile", tiles);
        if (!n) return fail(n.error());
        // A text always names a tile or fails: tile_param gives none only for
        // a missing key.
        return n->value_or(0);
    }

    // Read once, by begin(). Empty means the option question is asked.
    std::optional<std::size_t> preset_;
    At step_ = AtOption{};
};

} // namespace

std::unique_ptr<Interactive> vports_machine(std::optional<std::size_t> preset) {
    return std::make_unique<VportsM>(preset);
}

// On a layout the command hands over to the starter of "mview" and this class is not used.
// has_document() must come first, since the test after it indexes docs.
EngineResult<std::unique_ptr<Interactive>> vports_factory(const Session& session) {
    if (session.has_document() && session.docs[session.current].layout) {
        const CommandSpec* mview = session.find_spec("mview");
        if (mview == nullptr || mview->starter == nullptr) {
            return fail(EngineError::unknown_command("mview"));
        }
        return mview->starter(session);
    }
    return vports_machine(std::nullopt);
}

} // namespace zendral_engine::cmd::view::vports
