// The typed VPLAYER command: option prompts turned into calls of the
// "viewport.set", "layer.new" and "layer.set" runners.
#include "cmd/layout/vp_layer.hpp"

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/layers/layer_prompts.hpp"
#include "cmd/layout/vp_clip.hpp"
#include "cmd/layout/vp_props.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::layout::vplayer {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Color;
using zendral_model::Handle;
using zendral_model::Viewport;
namespace utf8 = zendral_base::utf8;

namespace {

using At = VplayerM::At;

// Besides their keywords the option prompts take only Enter, which ends the command at the main
// prompt and picks the offered default at the scope and visibility prompts.
constexpr Accept kVplOptionAnswer{.enter = true};
// Numbers are accepted next to text because a palette index is a valid answer at the colour
// prompts, which share this constant with the layer name prompts.
constexpr Accept kVplNameAnswer{.number = true, .text = true, .enter = true};
constexpr Accept kVplPickAnswer{.point = true, .enter = true};
// Limit handed to comma_pieces when Newfrz splits its list of new names.
constexpr std::size_t kVplMaxNames = 1000;

EngineError vpl_refuse(UserText said) {
    return EngineError::message(std::move(said));
}

EngineError vpl_bad_option() {
    return vpl_refuse(UserText("Invalid option keyword."));
}

EngineError vpl_bad_pick() {
    return vpl_refuse(UserText("Requires a point inside a viewport."));
}

UserText vpl_no_viewport() {
    return UserText("No viewport found there.");
}

// The handle of the viewport the user works through, if any.
std::optional<Handle> vpl_active(const Session& session) {
    auto state = session.state();
    if (!state) return std::nullopt;
    auto data = (*state)->active_viewport_data();
    if (!data) return std::nullopt;
    return data->first;
}

// The usable viewports of the current layout, in draw order; none when there
// is no layout tab.
std::vector<Handle> vpl_usable(const Session& session) {
    // An empty result also stands for a failed listing, and apply() then makes no call, so callers
    // need no separate error path.
    std::vector<Handle> out;
    auto listed = layout_viewports(session);
    if (!listed) return out;
    for (const auto& entry : *listed) out.push_back(entry.first);
    return out;
}

// Null for anything but a keyword. The pointer aims into `in`, so it may be used only as long as
// that input lives.
const std::string* vpl_keyword(const Input& in) {
    const auto* k = std::get_if<Input::Keyword>(&in.v);
    return k != nullptr ? &k->text : nullptr;
}

// Handles cross the JSON boundary as hex text, in the order given.
json vpl_handles(const std::vector<Handle>& handles) {
    json out = json::array();
    for (Handle h : handles) out.push_back(h.hex());
    return out;
}

// The argument object of "viewport.set" for one operation.
json vpl_arguments(const Session& session, const Operation& operation,
                   const std::vector<std::string>& layers, const std::vector<Handle>& viewports) {
    // Freeze, Thaw and Colour each add one key of their own next to the handles. Reset has no key:
    // it is expressed as a freeze list plus a thaw list.
    json args{{"handles", vpl_handles(viewports)}};
    if (std::holds_alternative<Freeze>(operation)) {
        args["freeze"] = layers;
    } else if (std::holds_alternative<Thaw>(operation)) {
        args["thaw"] = layers;
    } else if (std::holds_alternative<Reset>(operation)) {
        auto state = session.state();
        const zendral_model::Drawing* d = state ? (*state)->drawing.get() : nullptr;
        // Reset sorts the layers by their own flag. With layers A (vpFreezeNew set) and B (not
        // set), the call carries freeze ["A"] and thaw ["B"].
        json freeze = json::array();
        json thaw = json::array();
        for (const std::string& name : layers) {
            // A name the drawing does not hold, or a session without a state, gives null here and
            // sends the name to the thaw list.
            const zendral_model::Layer* layer = d != nullptr ? d->layer(name) : nullptr;
            (layer != nullptr && layer->vpFreezeNew ? freeze : thaw).push_back(name);
        }
        // Both lists are sent even when one of them is empty.
        args["freeze"] = std::move(freeze);
        args["thaw"] = std::move(thaw);
    } else if (const auto* c = std::get_if<Colour>(&operation)) {
        json colours = json::object(); // keys in byte order
        // The operation carries one colour, so each chosen layer is mapped to the same value.
        for (const std::string& name : layers) colours[name] = color_value(c->color);
        args["colors"] = std::move(colours);
    }
    return args;
}

// Runs a layer or viewport runner; a refusal leaves the drawing as it was.
EngineResult<JsonValue> vpl_call(Session& session, std::string_view command, const json& args) {
    return all_or_nothing(session, [&] { return layer::prompts::call(session, command, args); });
}

// A colour the user typed that a viewport can give a layer.
std::optional<Color> vpl_colour(std::string_view text) {
    // Parsing accepts more than a viewport override can take, so the result is narrowed afterwards
    // to palette indexes other than 0 and true colours.
    auto c = Color::parse(text);
    if (!c) return std::nullopt;
    if (const auto* i = std::get_if<Color::Index>(&c->value)) {
        // Index 0 lies outside the 1 to 255 the prompt offers, so it is refused like text that
        // cannot be read.
        if (i->index == 0) return std::nullopt;
        return c;
    }
    if (std::holds_alternative<Color::True>(c->value)) return c;
    return std::nullopt; // ByLayer, ByBlock
}

std::string vpl_names_prompt(const Operation& operation) {
    if (std::holds_alternative<Freeze>(operation)) return "Enter layer name(s) to freeze";
    if (std::holds_alternative<Thaw>(operation)) return "Enter layer name(s) to thaw";
    if (std::holds_alternative<Reset>(operation)) return "Enter layer name(s) to reset";
    // Colour is the one alternative left at this point. A further operation added to the variant
    // would silently get this text, so it needs its own test above.
    return "Enter layer name(s) to change color";
}

// Every viewport of every layout but the sheets' own, in layout order and
// draw order, switched-off ones included.
std::vector<Handle> vpl_all_viewports(const Session& session) {
    // Unlike vpl_usable, this is not limited to the current layout, because Newfrz promises that
    // its layers are frozen in all viewports.
    std::vector<Handle> out;
    auto state = session.state();
    if (!state) return out;
    for (const zendral_model::Layout& l : (*state)->drawing->layouts) {
        for (const auto& e : l.entities) {
            const Viewport* vp = e->kind.get<Viewport>();
            // The sheet's own viewport carries id 1 and is left out, so freezing a new layer here
            // does not touch the sheet itself.
            if (vp != nullptr && vp->id != 1) out.push_back(e->handle);
        }
    }
    return out;
}

} // namespace

// --- Routines ---

std::vector<std::string> matching(Session& session, std::string_view text) {
    // The layer command's name list reads names exactly so: pieces at commas,
    // wildcards, each layer once whatever its letter case, one message per
    // piece that finds nothing.
    return layer::prompts::matching(session, text);
}

json color_value(const Color& color) {
    // Index 1 becomes the number 1 and the true colour (255, 128, 0) becomes the text "255,128,0".
    // The final branch catches the remaining alternatives, so one added to Color later would also
    // come out as null.
    return std::visit(
        []<class T>(const T& v) -> json {
            if constexpr (std::is_same_v<T, Color::Index>) {
                return v.index;
            } else if constexpr (std::is_same_v<T, Color::True>) {
                return std::to_string(v.rgb.r) + "," + std::to_string(v.rgb.g) + "," +
                       std::to_string(v.rgb.b);
            } else {
                return nullptr;
            }
        },
        color.value);
}

std::optional<Handle> viewport_at(const Session& session, Vec2 point) {
    auto state = session.state();
    if (!state) return std::nullopt;
    // With no active viewport the point already lies on the sheet and is used unchanged.
    Vec2 sheet = point;
    if (auto active = (*state)->active_viewport_data()) {
        // A model point, carried back to the sheet through the viewport.
        const Viewport& vp = active->second;
        // Sheet units per model unit. A viewport 100 high showing 50 model units gives k = 2, so a
        // point 10 to the right of viewCenter lands 20 to the right of the viewport's centre on
        // the sheet.
        const double k = vp.height / vp.viewHeight;
        sheet = {(point.x - vp.viewCenter.x) * k + vp.center.x,
                 (point.y - vp.viewCenter.y) * k + vp.center.y};
    }
    // The search covers the sheet rather than the active viewport alone, so a model point beyond
    // the active viewport's edges can find a neighbouring one.
    return viewports::viewport_at(session, sheet);
}

// The session is not looked at here. The tab check waits for begin(), which has a session it can
// echo to.
EngineResult<std::unique_ptr<Interactive>> start_vplayer(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<VplayerM>());
}

// --- The machine ---

void VplayerM::list(Session& session, Handle viewport) {
    auto listed = layout_viewports(session);
    if (!listed) return;
    // The handle is looked up among the usable viewports again, so one that is not in the current
    // layout's list prints nothing at all.
    const auto found = std::find_if(listed->begin(), listed->end(), [viewport](const auto& entry) {
        return entry.first == viewport;
    });
    if (found == listed->end()) return;
    // `vp` refers into `listed`, which has to stay alive until the last name is echoed.
    const Viewport& vp = found->second;
    session.echo(
        UserText("Layers currently frozen in viewport {id}:", {{"id", std::to_string(vp.id)}}));
    if (vp.frozenLayers.empty()) session.echo(UserText("  (none)"));
    for (const std::string& name : vp.frozenLayers) session.echo("  " + name);
}

void VplayerM::apply(Session& session, const Operation& operation,
                     const std::vector<std::string>& layers, const std::vector<Handle>& viewports) {
    if (layers.empty() || viewports.empty()) return;
    const json args = vpl_arguments(session, operation, layers, viewports);
    auto r = vpl_call(session, "viewport.set", args);
    // The refusal is echoed and not returned, so the callers go back to the options whether or not
    // the change was made.
    if (!r) session.echo(layer::prompts::as_message(r.error()));
}

EngineResult<Step> VplayerM::begin(Session& session) {
    auto state = session.state();
    // A missing state and the Model tab end the same way: a message and Done, not an error.
    if (!state || !(*state)->layout) {
        session.echo(UserText("** Command not allowed in Model Tab ** (switch to a layout first)"));
        return Step::Done;
    }
    at = At::Options;
    return Step::Continue;
}

Prompt VplayerM::prompt(const Session& session) {
    switch (at) {
    case At::Options:
        // No default is shown because Enter at this prompt leaves the command.
        return Prompt::make("Enter an option", kVplOptionAnswer)
            .kw({"?", "Color", "Freeze", "Thaw", "Reset", "Newfrz", "Vpvisdflt"});
    case At::ListPick:
        return Prompt::make("Select a viewport", kVplPickAnswer);
    case At::Colour:
        return Prompt::make("Enter color name or number (1-255)", kVplNameAnswer).kw({"Truecolor"});
    case At::TrueColour:
        return Prompt::make("Red, Green, Blue", kVplNameAnswer);
    case At::LayerNames:
        return Prompt::make(vpl_names_prompt(operation), kVplNameAnswer);
    case At::Scope:
        // The current viewport can be named only while the user works through one. scope() asks
        // vpl_active again for the meaning of Enter, so these two defaults and the choice made
        // there must be kept in step.
        if (vpl_active(session)) {
            return Prompt::make("Enter an option", kVplOptionAnswer)
                .kw({"All", "Select", "Current", "Except current"})
                .with_default("Current");
        }
        return Prompt::make("Enter an option", kVplOptionAnswer)
            .kw({"All", "Select"})
            .with_default("Select");
    case At::ViewportPick:
        return Prompt::make("Select viewports", kVplPickAnswer);
    case At::NewFrozen:
        return Prompt::make("Enter name(s) of new layers frozen in all viewports", kVplNameAnswer);
    case At::DefaultLayers:
        return Prompt::make("Enter layer name(s) to change default viewport visibility",
                            kVplNameAnswer);
    case At::DefaultChoice:
        return Prompt::make("Enter a default viewport visibility option", kVplOptionAnswer)
            .kw({"Frozen", "Thawed"})
            .with_default("Thawed");
    }
    // The switch names each value of At. This return only serves a value outside the enum, and
    // gives the compiler a result on each path.
    return Prompt::make("Enter an option", kVplOptionAnswer);
}

EngineResult<Step> VplayerM::input(Session& session, Input in) {
    // Tested before the switch, so Cancel leaves the command from whichever step it is at.
    // Operations applied earlier in the same run are not taken back here.
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    switch (at) {
    case At::Options:
        return options(session, in);
    case At::ListPick: {
        if (const auto* p = std::get_if<Input::Point>(&in.v)) {
            // One pick is enough: hit or miss, the machine returns to the options afterwards.
            if (auto found = viewport_at(session, p->p)) {
                list(session, *found);
            } else {
                session.echo(vpl_no_viewport());
            }
            at = At::Options;
            return Step::Continue;
        }
        if (std::holds_alternative<Input::Enter>(in.v)) {
            at = At::Options;
            return Step::Continue;
        }
        // `at` is left alone, so after the error the same viewport prompt is asked again.
        return fail(vpl_bad_pick());
    }
    case At::Colour:
    case At::TrueColour:
        return colour(session, in);
    case At::LayerNames:
    case At::DefaultLayers: {
        // The typed names pick the layers for the next step; when they find
        // none the machine goes back to the options.
        const At next = at == At::LayerNames ? At::Scope : At::DefaultChoice;
        const auto text = answer_text(in);
        // An answer without text counts as an empty list, just like patterns that find no layer,
        // and both lead back to the options. The list is kept in a member because scope(), pick()
        // or default_choice() uses it in a later step.
        layers = text ? matching(session, *text) : std::vector<std::string>{};
        at = layers.empty() ? At::Options : next;
        return Step::Continue;
    }
    case At::Scope:
        return scope(session, in);
    case At::ViewportPick:
        return pick(session, in);
    case At::NewFrozen:
        return new_frozen(session, in);
    case At::DefaultChoice:
        return default_choice(session, in);
    }
    return Step::Continue;
}

EngineResult<Step> VplayerM::options(Session& session, const Input& in) {
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    // Keywords are compared in the exact spelling given to prompt(), letter case included.
    // Renaming one there without changing it here turns it into an invalid option.
    const std::string* k = vpl_keyword(in);
    if (k == nullptr) return fail(vpl_bad_option());
    if (*k == "?") {
        // Inside a viewport the list is printed at once and the machine stays at the options.
        // Otherwise a pick is needed first.
        if (auto active = vpl_active(session)) {
            list(session, *active);
        } else {
            at = At::ListPick;
        }
    } else if (*k == "Color") {
        at = At::Colour;
    } else if (*k == "Freeze" || *k == "Thaw" || *k == "Reset") {
        // The operation is only remembered here. It takes effect once layers and viewports are
        // known, through apply() in scope() or pick().
        operation = *k == "Freeze" ? Operation{Freeze{}}
                    : *k == "Thaw" ? Operation{Thaw{}}
                                   : Operation{Reset{}};
        at = At::LayerNames;
    } else if (*k == "Newfrz") {
        at = At::NewFrozen;
    } else if (*k == "Vpvisdflt") {
        at = At::DefaultLayers;
    } else {
        return fail(vpl_bad_option());
    }
    return Step::Continue;
}

EngineResult<Step> VplayerM::colour(Session&, const Input& in) {
    // The two colour steps differ in their prompt and in this keyword only. Both read the answer
    // through vpl_colour, so any colour it takes passes at either one.
    if (at == At::Colour) {
        if (const std::string* k = vpl_keyword(in); k != nullptr && *k == "Truecolor") {
            at = At::TrueColour;
            return Step::Continue;
        }
    }
    const auto text = answer_text(in);
    // An answer without text drops the colour change and leaves `operation` as it was.
    if (!text) {
        at = At::Options;
        return Step::Continue;
    }
    const auto c = vpl_colour(*text);
    // A colour it cannot read stays in the same step.
    if (!c)
        return fail(vpl_refuse(
            UserText("Requires a color name, a number from 1 to 255 or Red,Green,Blue.")));
    // Stored only after the colour has been checked, so `operation` never holds an index of 0,
    // ByLayer or ByBlock from this step.
    operation = Colour{*c};
    at = At::LayerNames;
    return Step::Continue;
}

EngineResult<Step> VplayerM::scope(Session& session, const Input& in) {
    const std::optional<Handle> active = vpl_active(session);
    std::string choice;
    if (std::holds_alternative<Input::Enter>(in.v)) {
        // Enter stands for the default that prompt() shows in the same situation.
        choice = active ? "Current" : "Select";
    } else if (const std::string* k = vpl_keyword(in)) {
        choice = *k;
    } else {
        return fail(vpl_bad_option());
    }

    std::vector<Handle> viewports;
    if (choice == "All") {
        viewports = vpl_usable(session);
    } else if (choice == "Current") {
        // Without an active viewport the list stays empty and apply() does nothing.
        if (active) viewports.push_back(*active);
    } else if (choice == "Except current") {
        viewports = vpl_usable(session);
        // With usable viewports 2A, 2B and 2C and 2B active, 2A and 2C remain in their order. With
        // no active viewport this equals All.
        if (active) std::erase(viewports, *active);
    } else if (choice == "Select") {
        // Clears picks left from an earlier operation, for instance one broken off during picking.
        // The change itself is then made by pick() on Enter, not below.
        picked.clear();
        at = At::ViewportPick;
        return Step::Continue;
    } else {
        return fail(vpl_bad_option());
    }
    apply(session, operation, layers, viewports);
    at = At::Options;
    return Step::Continue;
}

EngineResult<Step> VplayerM::pick(Session& session, const Input& in) {
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        const auto found = viewport_at(session, p->p);
        // A miss is only reported. The step goes on, and the viewports picked so far are kept.
        if (!found) {
            session.echo(vpl_no_viewport());
        } else if (std::find(picked.begin(), picked.end(), *found) == picked.end()) {
            picked.push_back(*found);
            session.echo(
                UserText("{n} viewport(s) selected.", {{"n", std::to_string(picked.size())}}));
        }
        return Step::Continue;
    }
    if (std::holds_alternative<Input::Enter>(in.v)) {
        // Enter with nothing picked reaches apply() with an empty list, which changes nothing, and
        // the command returns to the options.
        apply(session, operation, layers, picked);
        picked.clear();
        at = At::Options;
        return Step::Continue;
    }
    return fail(vpl_bad_pick());
}

EngineResult<Step> VplayerM::new_frozen(Session& session, const Input& in) {
    // Set before anything else, so each way out of this method, refusals included, leads back to
    // the options.
    at = At::Options;
    const auto text = answer_text(in);
    if (!text) return Step::Continue;
    // The new layers and their freezing are one step: when the freezing is
    // refused, the layers made for it go too, and the drawing is as it was.
    auto made = all_or_nothing(session, [&]() -> EngineResult<void> {
        std::vector<std::string> created;
        for (const std::string& name : comma_pieces(*text, kVplMaxNames)) {
            // The flag covers viewports made later, while the "viewport.set" call below covers the
            // existing ones. Each name runs in its own all_or_nothing, so a refused name undoes
            // just itself and the others carry on.
            auto r = vpl_call(session, "layer.new", json{{"name", name}, {"newVpFreeze", true}});
            if (r) {
                created.push_back(name);
            } else {
                session.echo(layer::prompts::refused_for(name, r.error()));
            }
        }
        const std::vector<Handle> viewports = vpl_all_viewports(session);
        // With no viewport to freeze in, this is a success: the created layers stay, with their
        // flag set. Only a failure returned from this lambda undoes them.
        if (created.empty() || viewports.empty()) return {};
        // Called without vpl_call's own wrapper, because the failure has to reach the outer
        // all_or_nothing, which then removes the new layers too.
        auto r = layer::prompts::call(session, "viewport.set",
                                      vpl_arguments(session, Freeze{}, created, viewports));
        if (!r) return fail(r.error());
        return {};
    });
    if (!made) session.echo(layer::prompts::as_message(made.error()));
    return Step::Continue;
}

EngineResult<Step> VplayerM::default_choice(Session& session, const Input& in) {
    bool frozen = false;
    if (const std::string* k = vpl_keyword(in); k != nullptr && *k == "Frozen") {
        frozen = true;
    } else if (k != nullptr && *k == "Thawed") {
        frozen = false;
    } else if (!std::holds_alternative<Input::Enter>(in.v)) {
        return fail(vpl_bad_option());
    }
    for (const std::string& name : layers) {
        // One call per layer, so a refusal for one is echoed by name and the rest are still
        // changed. No "viewport.set" call follows: this sets the layer's default, not a viewport's
        // own list.
        auto r = vpl_call(session, "layer.set", json{{"name", name}, {"newVpFreeze", frozen}});
        if (!r) session.echo(layer::prompts::refused_for(name, r.error()));
    }
    at = At::Options;
    return Step::Continue;
}

} // namespace zendral_engine::cmd::layout::vplayer
