// The typed RENAME: the kind of record, its old name (refused at once when
// no record has it), its new name, then one call of the JSON runner. A
// refused new name is asked for again with the runner's own words.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/properties/rename.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::props::rename {

namespace {

using zendral_base::fail;

struct RenameKind {
    std::string_view keyword;
    std::string_view table; // empty: this kind cannot be renamed yet
    std::string_view display;
    // The two name prompts, whole for each kind so that each reads as one
    // sentence in every language.
    std::string_view old_prompt;
    std::string_view new_prompt;
};

constexpr std::array<RenameKind, 12> kRenameKinds{{
    {"Block", "block", "block", "\nEnter old block name", "\nEnter new block name"},
    {"Dimstyle", "dimstyle", "dimension style", "\nEnter old dimension style name",
     "\nEnter new dimension style name"},
    {"LAyer", "layer", "layer", "\nEnter old layer name", "\nEnter new layer name"},
    {"LType", "linetype", "linetype", "\nEnter old linetype name", "\nEnter new linetype name"},
    {"Material", "", "material", "\nEnter old material name", "\nEnter new material name"},
    {"multileadeRstyle", "mleaderstyle", "multileader style", "\nEnter old multileader style name",
     "\nEnter new multileader style name"},
    {"Plotstyle", "", "plot style", "\nEnter old plot style name", "\nEnter new plot style name"},
    {"textStyle", "style", "text style", "\nEnter old text style name",
     "\nEnter new text style name"},
    {"Tablestyle", "tablestyle", "table style", "\nEnter old table style name",
     "\nEnter new table style name"},
    {"Ucs", "ucs", "UCS", "\nEnter old UCS name", "\nEnter new UCS name"},
    {"VIew", "view", "view", "\nEnter old view name", "\nEnter new view name"},
    {"VPort", "", "viewport configuration", "\nEnter old viewport configuration name",
     "\nEnter new viewport configuration name"},
}};

// The trimmed text of a typed name; none for inputs that carry no text.
std::optional<std::string> typed_name(const Input& in) {
    if (const auto* t = std::get_if<Input::Text>(&in.v))
        return std::string(zendral_base::utf8::trim(t->text));
    if (const auto* k = std::get_if<Input::Keyword>(&in.v))
        return std::string(zendral_base::utf8::trim(k->text));
    return std::nullopt;
}

// What the dialogue says of a refused rename: the message alone for a
// refused argument (the command is this one), else the whole text.
std::string refusal_text(const EngineError& e) {
    if (const auto* p = std::get_if<EngineError::InvalidParams>(&e.v)) return p->message;
    return e.text();
}

// "No layer named "x".", whole for each kind that can be renamed.
UserText no_such_to_rename(std::string_view display, const std::string& name) {
    std::vector<UserText::Value> v{{"name", name}};
    if (display == "block") return UserText("No block named \"{name}\".", std::move(v));
    if (display == "dimension style")
        return UserText("No dimension style named \"{name}\".", std::move(v));
    if (display == "layer") return UserText("No layer named \"{name}\".", std::move(v));
    if (display == "linetype") return UserText("No linetype named \"{name}\".", std::move(v));
    if (display == "multileader style")
        return UserText("No multileader style named \"{name}\".", std::move(v));
    if (display == "text style") return UserText("No text style named \"{name}\".", std::move(v));
    if (display == "table style") return UserText("No table style named \"{name}\".", std::move(v));
    if (display == "UCS") return UserText("No UCS named \"{name}\".", std::move(v));
    return UserText("No view named \"{name}\".", std::move(v));
}

// "Renaming a material is not available yet.", whole for each kind that
// cannot be renamed yet.
UserText rename_not_yet(std::string_view display) {
    if (display == "material") return UserText("Renaming a material is not available yet.");
    if (display == "plot style") return UserText("Renaming a plot style is not available yet.");
    return UserText("Renaming a viewport configuration is not available yet.");
}

} // namespace

Prompt RenameM::prompt(const Session&) {
    const RenameKind& k = kRenameKinds[kind];
    switch (at) {
    case At::Kind: {
        std::vector<std::string> keywords;
        for (const RenameKind& each : kRenameKinds) keywords.emplace_back(each.keyword);
        return Prompt::make("Enter object type to rename", {.enter = true}).kw(std::move(keywords));
    }
    case At::OldName:
        return Prompt::make(std::string(k.old_prompt), {.text = true, .enter = true});
    case At::NewName:
        return Prompt::make(std::string(k.new_prompt), {.text = true, .enter = true});
    }
    return Prompt::make("Enter object type to rename", {.enter = true});
}

EngineResult<Step> RenameM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;

    if (at == At::Kind) {
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
            for (std::size_t i = 0; i < kRenameKinds.size(); ++i) {
                if (k->text == kRenameKinds[i].keyword) {
                    kind = i;
                    at = At::OldName;
                    return Step::Continue;
                }
            }
        }
        return fail(EngineError::message(UserText("Invalid option keyword.")));
    }

    const std::optional<std::string> name = typed_name(in);
    if (!name || name->empty()) return Step::Continue;
    const RenameKind& k = kRenameKinds[kind];

    if (at == At::OldName) {
        if (!k.table.empty()) {
            auto state = session.state();
            if (!state) return fail(state.error());
            if (!exists(*(*state)->drawing, k.table, *name))
                return fail(EngineError::message(no_such_to_rename(k.display, *name)));
        }
        old_name = *name;
        at = At::NewName;
        return Step::Continue;
    }

    if (k.table.empty()) {
        session.echo(rename_not_yet(k.display));
        return Step::Done;
    }
    const nlohmann::json args{{"table", k.table}, {"from", old_name}, {"to", *name}};
    // Whatever the runner got done before it failed goes, so the question
    // is asked again of the drawing as it was.
    auto renamed = all_or_nothing(session, [&] { return run_rename(session, args); });
    if (!renamed) return fail(EngineError::message(refusal_text(renamed.error())));
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_rename(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<RenameM>());
}

} // namespace zendral_engine::cmd::props::rename
