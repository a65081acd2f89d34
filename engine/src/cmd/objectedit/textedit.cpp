/*
 * Replaces the words of a text, attribute definition, multiline text or dimension, either from one
 * JSON call or through a typed dialogue, both of which end in set_text. text_of and set_text are a
 * pair: the first turns stored contents into plain lines, the second turns lines back into
 * contents and stores them through set_kind. The typed machine has three states, told apart by
 * choosing_mode and current_text, with choosing_mode tested first. A successful edit pushes the
 * object's earlier kind onto undo, and the Undo keyword pops the newest entry and writes it back.
 */
#include "cmd/objectedit/textedit.hpp"

#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::objectedit {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Attrib;
using zendral_model::Dimension;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::MText;
using zendral_model::Text;

namespace {

constexpr std::string_view kTexteditLocked = "The object is on a locked layer.";
// Stands for a dimension without an override in both directions: text_of hands it out for an empty
// string and set_text turns it back into one, so entering it unchanged adds no override.
constexpr std::string_view kTexteditNoOverride = "<>";
// How much of the old words the new-text prompt offers as its default.
constexpr std::size_t kTexteditDefaultChars = 40;

// Multiline contents as lines: each paragraph code "\P" a line feed.
std::string textedit_lines_of(std::string_view contents) {
    std::string out;
    out.reserve(contents.size());
    for (std::size_t i = 0; i < contents.size(); ++i) {
        // The test on i + 1 keeps a lone backslash at the end as an ordinary character. Only a
        // capital P counts: `a\Pb` becomes a, line feed, b, while `a\pb` is copied as it stands.
        if (contents[i] == '\\' && i + 1 < contents.size() && contents[i + 1] == 'P') {
            out += '\n';
            ++i;
        } else {
            out += contents[i];
        }
    }
    return out;
}

// Lines as multiline contents: each line feed a paragraph code; a carriage
// return is left where it is.
std::string textedit_contents_of(std::string_view lines) {
    std::string out;
    out.reserve(lines.size());
    for (char c : lines) {
        if (c == '\n')
            out += "\\P";
        else
            out += c;
    }
    return out;
}

// The match is exact, case included, and any input that is not a keyword gives false.
bool textedit_is(const Input& in, std::string_view keyword) {
    const auto* k = std::get_if<Input::Keyword>(&in.v);
    return k != nullptr && k->text == keyword;
}

} // namespace

std::optional<std::string> text_of(const EntityKind& kind) {
    if (const Text* t = kind.get<Text>()) return t->value;
    if (const Attrib* a = kind.get<Attrib>()) return a->text.value;
    if (const MText* m = kind.get<MText>()) return textedit_lines_of(m->contents);
    if (const Dimension* d = kind.get<Dimension>()) {
        if (d->text.empty()) return std::string(kTexteditNoOverride);
        return d->text;
    }
    // No value means the object has no words to edit, which pick reports as an error; an empty
    // string is still an editable text.
    return std::nullopt;
}

EngineResult<void> set_text(Session& session, Handle handle, std::string_view text) {
    // The lock is tested before the kind, so an object on a locked layer reports the lock even
    // when it has no words either.
    if (curves::is_locked(session, handle)) return fail(other(kTexteditLocked));
    auto e = curves::entity(session, handle);
    if (!e) return fail(e.error());
    // The change is made on this local kind and stored only by the set_kind call at the end, so
    // the failures before it leave the drawing as it was.
    EntityKind kind = std::move(e->kind);
    if (Text* t = kind.get<Text>()) {
        t->value = std::string(text);
    } else if (Attrib* a = kind.get<Attrib>()) {
        a->text.value = std::string(text);
    } else if (MText* m = kind.get<MText>()) {
        m->contents = textedit_contents_of(text);
    } else if (Dimension* d = kind.get<Dimension>()) {
        d->text = text == kTexteditNoOverride ? std::string() : std::string(text);
        // The drawn form is built again from the new words.
        d->block.reset();
    } else {
        return fail(other(kTexteditNotText));
    }
    return set_kind(session, handle, std::move(kind));
}

EngineResult<JsonValue> run_textedit(Session& session, const json& args) {
    const std::vector<Handle> selection = session.selection();
    auto handles = targets(args, selection);
    if (!handles) return fail(handles.error());
    if (handles->empty()) return fail(bad("textedit", "`handle` is required"));
    const json* text = member(args, "text");
    if (text == nullptr || !text->is_string()) return fail(bad("textedit", "`text` is required"));
    const std::string& words = text->get_ref<const std::string&>();
    // The size counts bytes, so a character outside ASCII uses up more than one; exactly 1,000,000
    // bytes still pass.
    if (words.size() > kTexteditMaxBytes) return fail(bad("textedit", "text is too long"));
    const Handle first = handles->front();
    if (auto set = set_text(session, first, words); !set) return fail(set.error());
    return JsonValue(json{{"handle", first.hex()}});
}

Prompt TextEditM::prompt(const Session&) {
    if (choosing_mode) {
        return Prompt::make("Enter a text edit mode option", {.enter = true})
            .kw({"Single", "Multiple"})
            .with_default(single ? "Single" : "Multiple");
    }
    if (current_text) {
        // The default is only a shortened display of the old words. Enter does not write it back:
        // new_text leaves the object untouched, so a long text is not cut to 40 characters.
        return Prompt::make("Enter new text", {.text = true, .enter = true})
            .with_default(
                std::string(zendral_base::utf8::first_chars(*current_text, kTexteditDefaultChars)));
    }
    return Prompt::make("Select an annotation object", {.point = true, .enter = true})
        .kw({"Undo", "Mode"});
}

EngineResult<Step> TextEditM::input(Session& session, Input in) {
    if (choosing_mode) {
        if (textedit_is(in, "Single") || textedit_is(in, "Multiple")) {
            single = textedit_is(in, "Single");
            choosing_mode = false;
            return Step::Continue;
        }
        // Enter accepts the default shown, which is the present mode, so `single` stays as it is.
        if (std::holds_alternative<Input::Enter>(in.v)) {
            choosing_mode = false;
            return Step::Continue;
        }
        return fail(other(UserText("Enter Single or Multiple.")));
    }
    if (current_text) return new_text(session, in);
    return pick(session, in);
}

EngineResult<Step> TextEditM::new_text(Session& session, const Input& in) {
    if (std::holds_alternative<Input::Enter>(in.v)) {
        current_text.reset();
        return next();
    }
    const auto* typed = std::get_if<Input::Text>(&in.v);
    if (typed == nullptr) return Step::Continue;
    // The old kind has to be read before set_text replaces it. It goes onto undo only after the
    // write succeeded, so a refused edit leaves no entry, and current_text stays set, so the same
    // object is still being asked about.
    auto before = curves::entity(session, picked_handle);
    if (!before) return fail(before.error());
    if (auto set = set_text(session, picked_handle, typed->text); !set) return fail(set.error());
    undo.emplace_back(picked_handle, std::move(before->kind));
    current_text.reset();
    return next();
}

std::optional<MText> TextEditM::editing_mtext() {
    // picked_mtext keeps its value after an edit ends, so current_text decides whether it still
    // counts.
    if (!current_text) return std::nullopt;
    return picked_mtext;
}

EngineResult<Step> TextEditM::pick(Session& session, const Input& in) {
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        const std::optional<Handle> hit = curves::pick_at(session, p->p);
        if (!hit) return fail(other(UserText("*Invalid selection*")));
        auto e = curves::entity(session, *hit);
        if (!e) return fail(e.error());
        std::optional<std::string> words = text_of(e->kind);
        if (!words) return fail(other(kTexteditNotText));
        picked_handle = *hit;
        current_text = std::move(words);
        // Cleared first, so that picking a dimension after a multiline text does not leave the
        // earlier one on offer to editing_mtext.
        picked_mtext.reset();
        if (const MText* m = e->kind.get<MText>()) picked_mtext = *m;
        return Step::Continue;
    }
    if (textedit_is(in, "Undo")) {
        if (undo.empty()) {
            session.echo(UserText("Everything has been undone"));
            return Step::Continue;
        }
        auto [handle, kind] = std::move(undo.back());
        undo.pop_back();
        if (auto back = set_kind(session, handle, std::move(kind)); !back)
            return fail(back.error());
        return Step::Continue;
    }
    if (textedit_is(in, "Mode")) choosing_mode = true;
    return Step::Continue;
}

EngineResult<std::unique_ptr<Interactive>> start_textedit(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<TextEditM>());
}

} // namespace zendral_engine::cmd::objectedit
