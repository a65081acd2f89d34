/*
 * Edits two kinds of scale lists: the drawing's own list and the one each annotative object
 * carries. The JSON runners that change them check their arguments, work on a copy of the current
 * drawing and hand it to commit when something differs. The two prompt machines keep their place
 * in `at` and end in the same helpers: ScaleListM through edit_list, ObjectScaleM by building a
 * JSON request for run_objectscale. Setting the current scale or the visibility variable instead
 * writes through the session's doc_mut. A pointer taken from a drawing must not be used once that
 * drawing has been changed or replaced.
 */
#include "cmd/annotate/annoscale.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::annoscale {

namespace {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_model::AnnoScale;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityPtr;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::KindId;
namespace anno = zendral_model::anno;
namespace utf8 = zendral_base::utf8;

// Command names carried by errors. The list helpers report under the first one even when the typed
// machine calls them.
constexpr std::string_view kScaleList = "scalelistedit";
constexpr std::string_view kObjectScale = "objectscale";

// Only the annotative kinds count, whatever another kind's list holds.
bool annotative(const Entity& e) {
    // The list itself is the flag: an object of a capable kind with no scales counts as not
    // annotative. Emptying a list would therefore turn the property off, which is why remove_scale
    // refuses to take the last one.
    return anno::annotation_capable(e) && !e.common.annoScales.empty();
}

// The object of model space or of a layout with the handle; null when none.
const Entity* object(const Drawing& d, Handle h) {
    // The result is borrowed from the drawing. Don't read through it after modify_entity, which
    // may put a changed copy in the object's place.
    const EntityPtr* e = d.entity(h);
    return e != nullptr ? e->get() : nullptr;
}

// A handle that names no object counts as not annotative, so callers can filter a list of handles
// without checking first that each still exists.
bool is_annotative(const Drawing& d, Handle h) {
    const Entity* e = object(d, h);
    return e != nullptr && annotative(*e);
}

// The returned pointer borrows from the session's shared drawing. It is good for reading until
// commit or doc_mut; whatever is needed afterwards has to be copied out first.
EngineResult<const Drawing*> current(const Session& session) {
    auto state = session.state();
    if (!state) return fail(state.error());
    return (*state)->drawing.get();
}

// Puts a working copy of the current drawing in its place. Runners copy the
// drawing, change the copy and call this only once everything succeeded, so
// that a failure part way leaves the drawing as it was, and a run that
// changed nothing leaves the very same drawing (and so no undo step).
void commit(Session& session, Drawing&& work) {
    // The callers have already read the current drawing through current(), so a session without
    // one is passed over here without an error.
    auto state = session.state_mut();
    if (!state) return;
    (*state)->drawing = std::make_shared<Drawing>(std::move(work));
}

// Only the value 1 means metric. A missing variable reads as 0 and so leads to the imperial
// defaults.
bool measurement_metric(const Drawing& d) {
    return d.header.i64("MEASUREMENT", 0) == 1;
}

// A unit count of a listing: rounded to six decimal places, written without
// an exponent, whole numbers without a fraction.
std::string unit_text(double v) {
    // Past 1e15 every double is whole already, and scaling could overflow.
    if (std::isfinite(v) && std::abs(v) < 1e15) v = std::round(v * 1e6) / 1e6;
    // The largest double has 309 digits in fixed notation, so the buffer is big enough and the
    // error code is not looked at. For example 50.0 is written as "50" and 0.1234567, after the
    // rounding above, as "0.123457".
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// The trimmed text of a typed answer, "" for Enter; none for inputs that
// are not text.
std::optional<std::string> answer(const Input& in) {
    // Text of blanks trims to "" and so reads the same as Enter, which the machines take as the
    // default answer or as a step back.
    if (const auto* t = std::get_if<Input::Text>(&in.v)) return std::string(utf8::trim(t->text));
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return std::string(utf8::trim(k->text));
    if (std::holds_alternative<Input::Enter>(in.v)) return std::string();
    return std::nullopt;
}

// What the typed questions here accept, apart from object selection: a line of text or Enter.
constexpr Accept kLine{.text = true, .enter = true};

// Runs one list operation on a copy of the current drawing and keeps the
// copy's list when the operation succeeded and the list changed.
template <class Op>
EngineResult<void> edit_list(Session& session, Op op) {
    auto d = current(session);
    if (!d) return fail(d.error());
    // The operation works on this copy, so a refusal part way simply drops it and the session
    // still holds the old drawing.
    Drawing work = **d;
    if (auto done = op(work); !done) return done;
    // Only the scale lists are compared. An operation that changed something else in the drawing
    // but left the list equal would lose that change here, so operations passed in must limit
    // themselves to the list.
    if (!(work.anno_scales == (*d)->anno_scales)) commit(session, std::move(work));
    return {};
}

// One list edit typed at the command line: a refusal is echoed and the
// command goes on; only a missing drawing ends it.
template <class Op>
EngineResult<void> typed_edit(Session& session, Op op) {
    // A refusal and a success both come back as success, so the machine can return to its option
    // question without telling them apart.
    auto done = edit_list(session, op);
    if (done) return {};
    if (std::holds_alternative<EngineError::NoDocument>(done.error().v)) return done;
    session.echo_text(done.error());
    return {};
}

} // namespace

// --- The drawing's scale list ---

std::optional<std::pair<double, double>> parse_ratio(std::string_view text) {
    // The first colon separates the two sides; an equals sign is looked for only when there is no
    // colon. Both "1:50" and "1=50" give 1 paper unit to 50 drawing units. A second separator
    // stays in the right-hand part, where parse_distance has to deal with it.
    std::size_t sep = text.find(':');
    if (sep == std::string_view::npos) sep = text.find('=');
    if (sep == std::string_view::npos) return std::nullopt;
    const auto paper = units::parse_distance(text.substr(0, sep));
    const auto drawing = units::parse_distance(text.substr(sep + 1));
    // Both sides must be finite and above zero, since a zero on either side would make the factor
    // between them zero or undefined.
    const auto usable = [](const std::optional<double>& v) {
        return v && std::isfinite(*v) && *v > 0.0;
    };
    if (!usable(paper) || !usable(drawing)) return std::nullopt;
    return std::pair{*paper, *drawing};
}

// Checks run in the order name length, units, duplicate, full list, and the first that fails gives
// the message. Nothing is changed until all of them have passed.
EngineResult<void> add_to_list(Drawing& drawing, const AnnoScale& scale) {
    const std::string_view trimmed = utf8::trim(scale.name);
    // The length is taken from the trimmed name and counted in characters, not bytes, so accented
    // letters do not use up the limit faster.
    const std::size_t chars = utf8::count(trimmed);
    if (chars < 1 || chars > kMaxNameChars)
        return fail(bad(kScaleList, UserText("a scale name has 1 to 255 characters")));
    if (!scale.has_factor())
        return fail(bad(kScaleList, UserText("paper and drawing units must be positive")));
    // An empty list can hold no duplicate and is not full, so both lookups are skipped for it.
    if (!drawing.anno_scales.empty()) {
        if (drawing.anno_scales.find(trimmed) != nullptr)
            return fail(bad(kScaleList, UserText("a scale named `{name}` already exists",
                                                 {{"name", std::string(trimmed)}})));
        if (drawing.anno_scales.size() >= kMaxScales)
            return fail(bad(kScaleList, UserText("the scale list is full")));
    }
    // A new record is made instead of storing the one passed in, so that the list holds the
    // trimmed name: " 1:50 " is stored as "1:50".
    drawing.anno_scales.push_back(
        AnnoScale::make(std::string(trimmed), scale.paperUnits, scale.drawingUnits));
    return {};
}

// Refuses a scale that is missing from the list, is the current one, or is carried by an
// annotative object. The tests come before the erase, so a refusal leaves the list untouched.
EngineResult<void> delete_from_list(Drawing& drawing, std::string_view name) {
    const AnnoScale* found = drawing.anno_scales.find(name);
    if (found == nullptr)
        return fail(bad(kScaleList, UserText("`{name}` is not in the scale list",
                                             {{"name", std::string(name)}})));
    // Copied because `found` points into the list that the erase below rearranges. The later
    // messages also show the list's own spelling this way, not the one that was typed.
    const std::string stored = found->name;
    // The current scale heads the scales in use; it gets its own message.
    if (utf8::ascii_iequal(stored, drawing.current_anno_scale().name))
        return fail(bad(kScaleList, UserText("`{name}` is the current annotation scale",
                                             {{"name", std::string(stored)}})));
    // This walks the objects of model space and of the layouts, so a deletion costs time in
    // proportion to the size of the drawing.
    for (const AnnoScale& used : in_use(drawing)) {
        if (utf8::ascii_iequal(stored, used.name))
            return fail(bad(kScaleList, UserText("`{name}` is used by annotative objects",
                                                 {{"name", std::string(stored)}})));
    }
    // Erases each record whose name matches apart from ASCII case, not just the one that was
    // found, so spellings such as "Half" and "HALF" go together.
    std::erase_if(drawing.anno_scales.records_mut(),
                  [&](const AnnoScale& s) { return utf8::ascii_iequal(s.name, stored); });
    return {};
}

// Replaces the list by the metric or imperial defaults without losing scales in use. Those whose
// name is not among the defaults are appended after them, so the current scale and the scales
// carried by objects stay listed.
void reset_list(Drawing& drawing, bool metric) {
    const std::vector<AnnoScale> used = in_use(drawing);
    zendral_model::NamedTable<AnnoScale, zendral_model::TrimmedAsciiFold> fresh(
        metric ? anno::metric_scales() : anno::imperial_scales());
    for (const AnnoScale& s : used) {
        // Stored names are compared as they are, not trimmed.
        const bool listed = std::any_of(fresh.begin(), fresh.end(), [&](const AnnoScale& f) {
            return utf8::ascii_iequal(f.name, s.name);
        });
        // When a default has the same name, the default's units stay and the record in use is not
        // added. The objects themselves keep the units they carry, because only the drawing's list
        // is rebuilt.
        if (!listed) fresh.push_back(s);
    }
    drawing.anno_scales = std::move(fresh);
}

// Gathers the different scales in use, the current one first, then those of model space, then
// those of the layouts in order. delete_from_list and reset_list both rest on this result.
std::vector<AnnoScale> in_use(const Drawing& drawing) {
    std::vector<AnnoScale> out{drawing.current_anno_scale()};
    // Seeding the set with the current scale's name keeps an object that carries the same scale
    // from adding it a second time.
    zendral_model::FoldedSet seen{out.front().name};
    const auto walk = [&](const zendral_model::EntityStore& store) {
        for (const EntityPtr& e : store) {
            // The limit is tested for each object and again for each scale. Once it is reached,
            // the walk of each remaining layout ends at its first object.
            if (out.size() >= kMaxScales) return;
            if (!annotative(*e)) continue;
            for (const AnnoScale& s : e->common.annoScales) {
                if (out.size() >= kMaxScales) return;
                // Only the first record met under a name is kept, so if objects carry different
                // units under one name, the units met first are returned.
                if (seen.insert(s.name).second) out.push_back(s);
            }
        }
    };
    walk(drawing.model);
    for (const zendral_model::Layout& layout : drawing.layouts) walk(layout.entities);
    return out;
}

// Returns a copy, which stays usable after the drawing changes. `command` only decides under which
// command name the error is reported.
EngineResult<AnnoScale> find_scale(const Drawing& drawing, std::string_view command,
                                   std::string_view name) {
    if (const AnnoScale* s = drawing.anno_scales.find(name)) return *s;
    return fail(
        bad(command, UserText("`{name}` is not in the scale list", {{"name", std::string(name)}})));
}

// Reads an argument that may be one name or an array of names. A missing or null value gives an
// empty list, while an empty string gives a list with one empty name, which then goes on to the
// caller's lookup.
EngineResult<std::vector<std::string>> names(std::string_view command, const json* value) {
    std::vector<std::string> out;
    if (value == nullptr || value->is_null()) return out;
    if (value->is_string()) {
        out.emplace_back(utf8::trim(value->get_ref<const std::string&>()));
        return out;
    }
    // An array with more than kMaxScales items is not cut short; it falls through to the general
    // error at the end.
    if (value->is_array() && value->size() <= kMaxScales) {
        for (const json& item : *value) {
            // One item that is not a string fails the whole argument, so no caller acts on part of
            // a list.
            if (!item.is_string())
                return fail(bad(command, UserText("scale names must be strings")));
            out.emplace_back(utf8::trim(item.get_ref<const std::string&>()));
        }
        return out;
    }
    return fail(bad(command, UserText("expected a scale name or an array of scale names")));
}

json scale_json(const AnnoScale& scale) {
    // JSON has no infinity or NaN, so such a unit count is given as null.
    const auto number = [](double v) { return std::isfinite(v) ? json(v) : json(nullptr); };
    return json{{"name", scale.name},
                {"paperUnits", number(scale.paperUnits)},
                {"drawingUnits", number(scale.drawingUnits)}};
}

// Reads the drawing it is given and not the session's, which lets run_scalelistedit describe its
// working copy before that is committed.
json list_json(const Drawing& drawing) {
    json scales = json::array();
    for (const AnnoScale& s : drawing.anno_scales) scales.push_back(scale_json(s));
    return json{{"scales", std::move(scales)}, {"current", drawing.current_anno_scale().name}};
}

void echo_list(Session& session) {
    if (!session.has_document()) return;
    // Holding a shared pointer keeps this drawing and its list alive during the loop, whatever
    // echoing does to the session.
    const std::shared_ptr<const Drawing> held = session.docs[session.current].drawing;
    for (const AnnoScale& s : held->anno_scales) {
        session.echo("  " + s.name + "  (" + unit_text(s.paperUnits) +
                     " paper = " + unit_text(s.drawingUnits) + " drawing)");
    }
}

// Makes a listed scale the current one and, when the annoautoscale setting is on, also adds it to
// the annotative objects of model space.
EngineResult<void> set_current(Session& session, std::string_view name) {
    auto d = current(session);
    if (!d) return fail(d.error());
    const AnnoScale* found = (*d)->anno_scales.find(name);
    if (found == nullptr)
        return fail(bad("setvar", UserText("`{name}` is not in the scale list",
                                           {{"name", std::string(name)}})));
    // Copied before doc_mut is called, because `found` points into the drawing as it was read and
    // the call may put another in its place.
    const AnnoScale scale = *found;

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    Drawing& dw = **drawing;
    // Stores the name as the list spells it, which can differ from the spelling the caller passed.
    dw.header.set("CANNOSCALE", HVal::Str{scale.name});
    if (!session.settings.annoautoscale) return {};

    // Objects on a layer that is off, frozen or locked keep their scales; an
    // object whose layer is missing from the table counts as on one that is
    // not. Paper space is left alone.
    std::vector<Handle> handles;
    // Handles are collected first and the objects changed in a second loop, since changing an
    // object while walking the store could disturb the walk.
    for (const EntityPtr& e : dw.model) {
        if (!annotative(*e)) continue;
        const zendral_model::Layer* layer = dw.layer(e->common.layer);
        if (layer == nullptr || (layer->on && !layer->frozen && !layer->locked))
            handles.push_back(e->handle);
    }
    for (Handle h : handles) {
        bool changed = false;
        (void)add_scale(dw, h, scale, changed); // an object's failure is passed over
    }
    return {};
}

// Sets `changed` to true when the scale was added and otherwise leaves it alone, so a caller can
// pass one flag through several calls and learn whether at least one of them did something. The
// caller has to start it at false.
EngineResult<void> add_scale(Drawing& drawing, Handle handle, const AnnoScale& scale,
                             bool& changed) {
    const Entity* e = object(drawing, handle);
    if (e == nullptr) {
        // The drawing's own error for a missing object.
        auto missing = drawing.modify_entity(handle, [](Entity&) {});
        // The edit passed above is empty, so the call serves only to obtain the error. Should it
        // succeed, nothing was changed and the handle is passed over.
        if (!missing) return fail(EngineError(missing.error()));
        return {};
    }
    // Nothing to add: the object is not copied for change.
    if (!annotative(*e) || e->common.annoScales.size() >= kMaxScales ||
        e->common.supports_scale(scale.name))
        return {};
    // The scale is appended, so the object's earlier scales keep their order. `e` is not read
    // again after this call.
    auto done =
        drawing.modify_entity(handle, [&](Entity& x) { x.common.annoScales.push_back(scale); });
    if (!done) return fail(EngineError(done.error()));
    changed = true;
    return {};
}

// Applies the reset first, then the deletions, then the addition, whatever the order of the keys.
// One call can thus replace an unused scale: delete "1:50" and add "1:50" with other units. The
// arguments are parsed before the drawing is copied.
EngineResult<JsonValue> run_scalelistedit(Session& session, const json& args) {
    auto d = current(session);
    if (!d) return fail(d.error());

    // Three states: empty for no reset, true for the metric defaults, false for the imperial ones.
    std::optional<bool> reset_metric;
    if (const json* reset = member(args, "reset"); reset != nullptr && !reset->is_null()) {
        if (reset->is_boolean()) {
            // Plain true follows the drawing's own MEASUREMENT variable, while false is accepted
            // and means no reset.
            if (reset->get<bool>()) reset_metric = measurement_metric(**d);
        } else if (reset->is_string() &&
                   utf8::ascii_iequal(reset->get_ref<const std::string&>(), "metric")) {
            reset_metric = true;
        } else if (reset->is_string() &&
                   utf8::ascii_iequal(reset->get_ref<const std::string&>(), "imperial")) {
            reset_metric = false;
        } else {
            return fail(bad(kScaleList, "`reset` is true, \"metric\" or \"imperial\""));
        }
    }

    auto deletions = names(kScaleList, member(args, "delete"));
    if (!deletions) return fail(deletions.error());

    std::optional<AnnoScale> addition;
    if (const json* add = member(args, "add"); add != nullptr && !add->is_null()) {
        const auto name = str_param(*add, "name");
        if (!add->is_object() || !name) return fail(bad(kScaleList, "`add.name` is required"));
        // A `ratio` text takes precedence over the two unit numbers; without one, both numbers are
        // required.
        if (const auto ratio = str_param(*add, "ratio")) {
            const auto units = parse_ratio(*ratio);
            if (!units)
                return fail(bad(kScaleList, UserText("`{ratio}` is not a ratio such as 1:50",
                                                     {{"ratio", std::string(*ratio)}})));
            addition = AnnoScale::make(std::string(*name), units->first, units->second);
        } else {
            auto paper = f64_req(kScaleList, *add, "paperUnits");
            if (!paper) return fail(paper.error());
            auto drawing = f64_req(kScaleList, *add, "drawingUnits");
            if (!drawing) return fail(drawing.error());
            // The numbers may still be zero or negative at this point. add_to_list refuses them on
            // the working copy.
            addition = AnnoScale::make(std::string(*name), *paper, *drawing);
        }
    }

    // The reset, the deletions and the addition are all made on a copy: any
    // failure among them leaves the list as it was before the call.
    Drawing work = **d;
    if (reset_metric) reset_list(work, *reset_metric);
    // The names are looked up in the list as the reset left it, so deleting a scale that the reset
    // has just dropped is an error and undoes the whole call.
    for (const std::string& name : *deletions) {
        if (auto done = delete_from_list(work, name); !done) return fail(done.error());
    }
    if (addition) {
        if (auto done = add_to_list(work, *addition); !done) return fail(done.error());
    }
    // Built before the commit, which moves the working copy away.
    JsonValue result(list_json(work));
    if (!(work.anno_scales == (*d)->anno_scales)) commit(session, std::move(work));
    return result;
}

// --- ScaleListM ---

Prompt ScaleListM::prompt(const Session&) {
    // The option question leads to a new name and then its ratio, to a deletion or to a reset, and
    // each of these leads back to it. `new_name` carries the name from its question to the ratio
    // question.
    switch (at) {
    case At::Option:
        return Prompt::make("Enter option", kLine)
            .kw({"?", "Add", "Delete", "Reset", "Exit"})
            .with_default("Exit");
    case At::NewName:
        return Prompt::make("Enter name for new scale", kLine);
    case At::Ratio:
        // input() gives an empty answer the same meaning on its own, so the default shown here and
        // the one used there have to be kept in step. The same goes for Exit and No.
        return Prompt::make("Enter scale ratio (paper units:drawing units)", kLine)
            .with_default("1:1");
    case At::Delete:
        return Prompt::make("Enter name of scale to delete", kLine).kw({"?"});
    case At::Reset:
        return Prompt::make("Reset the scale list to the defaults?", kLine)
            .kw({"Yes", "No"})
            .with_default("No");
    }
    return Prompt::make("Enter option", kLine);
}

EngineResult<Step> ScaleListM::input(Session& session, Input in) {
    // Leaves without taking back list edits that earlier answers have already committed.
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    const std::optional<std::string> text = answer(in);
    // An input that is not text leaves `at` as it is, so the same question is asked again.
    if (!text) return Step::Continue;

    switch (at) {
    case At::Option: {
        const std::string word = utf8::ascii_lower(*text);
        // Enter counts as Exit, the default shown. The words are matched in lower case, in full or
        // by their first letter.
        if (word.empty() || word == "e" || word == "exit") return Step::Done;
        if (word == "?") {
            echo_list(session);
        } else if (word == "a" || word == "add") {
            at = At::NewName;
        } else if (word == "d" || word == "delete") {
            at = At::Delete;
        } else if (word == "r" || word == "reset") {
            at = At::Reset;
        } else {
            session.echo(UserText("Invalid option keyword."));
        }
        return Step::Continue;
    }
    case At::NewName: {
        if (text->empty()) {
            at = At::Option;
            return Step::Continue;
        }
        auto d = current(session);
        if (!d) return fail(d.error());
        // Tested here so that nobody is asked for the ratio of a name that is already taken. The
        // length of the name is checked later, by add_to_list, once the ratio is known.
        if ((*d)->anno_scales.find(*text) != nullptr) {
            session.echo(UserText("A scale named \"{name}\" already exists.", {{"name", *text}}));
            at = At::Option;
            return Step::Continue;
        }
        new_name = *text;
        at = At::Ratio;
        return Step::Continue;
    }
    case At::Ratio: {
        // Enter stands for 1:1. An unreadable ratio keeps both the state and `new_name`, so only
        // the ratio is asked for again.
        const auto units = parse_ratio(text->empty() ? std::string_view("1:1") : *text);
        if (!units) {
            session.echo(UserText("Enter a ratio such as 1:50."));
            return Step::Continue;
        }
        auto done = typed_edit(session, [&](Drawing& work) {
            return add_to_list(work, AnnoScale::make(new_name, units->first, units->second));
        });
        if (!done) return fail(done.error());
        // Reached after a refusal too, so a name that add_to_list turned down has to be entered
        // anew through Add.
        at = At::Option;
        return Step::Continue;
    }
    case At::Delete: {
        if (text->empty()) {
            at = At::Option;
            return Step::Continue;
        }
        // Lists the scales and stays at this question, so a name can be read off and then typed.
        if (*text == "?") {
            echo_list(session);
            return Step::Continue;
        }
        auto done =
            typed_edit(session, [&](Drawing& work) { return delete_from_list(work, *text); });
        if (!done) return fail(done.error());
        at = At::Option;
        return Step::Continue;
    }
    case At::Reset: {
        const std::string word = utf8::ascii_lower(*text);
        if (word == "y" || word == "yes") {
            // Uses edit_list directly because reset_list refuses nothing; an error can only come
            // from fetching the current drawing, and that ends the command.
            auto done = edit_list(session, [](Drawing& work) -> EngineResult<void> {
                reset_list(work, measurement_metric(work));
                return {};
            });
            if (!done) return fail(done.error());
        }
        // Any answer other than y or yes, Enter included, comes here with the list unchanged.
        at = At::Option;
        return Step::Continue;
    }
    }
    return Step::Continue;
}

// --- The scales of objects ---

EngineResult<AnnoTargets> annotative_targets(Session& session, const json& args,
                                             std::string_view command) {
    // Having no targets at all is an error, but targets without an annotative object among them
    // are not: the result then has an empty list and a total above zero, which lets the caller
    // report how many were passed over.
    const std::vector<Handle> selection = session.selection();
    auto handles = targets(args, selection);
    if (!handles) return fail(handles.error());
    if (handles->empty()) return fail(bad(command, UserText("nothing selected")));
    auto d = current(session);
    if (!d) return fail(d.error());
    AnnoTargets out;
    out.total = handles->size();
    for (Handle h : *handles)
        if (is_annotative(**d, h)) out.annotative.push_back(h);
    return out;
}

// Writes the targets into the request as an explicit array of hex handles. When they cannot be
// worked out, the array is left empty and no error is given here.
json with_handles(const Session& session, const json& args, json object) {
    json list = json::array();
    const std::vector<Handle> selection = session.selection();
    if (auto handles = targets(args, selection)) {
        for (Handle h : *handles) list.push_back(h.hex());
    }
    object["handles"] = std::move(list);
    return object;
}

json objects_json(const Drawing& drawing, std::span<const Handle> handles) {
    json out = json::array();
    // At most kMaxScales handles are described, so the array can be shorter than the count
    // reported beside it. Handles without an object are skipped as well.
    for (Handle h : handles.first(std::min(handles.size(), kMaxScales))) {
        const Entity* e = object(drawing, h);
        if (e == nullptr) continue;
        json scales = json::array();
        for (const AnnoScale& s : e->common.annoScales) scales.push_back(s.name);
        out.push_back(json{{"handle", h.hex()}, {"scales", std::move(scales)}});
    }
    return out;
}

// Tells three cases apart through `outcome`: removed, kept because it is the object's only scale,
// or nothing to do. An object that is not annotative or lacks the scale is no error.
EngineResult<void> remove_scale(Drawing& drawing, Handle handle, std::string_view name,
                                Removal& outcome) {
    // Set before the first return, so that a value left from an earlier call cannot be mistaken
    // for this one's result.
    outcome = Removal::NotApplicable;
    const Entity* e = object(drawing, handle);
    if (e == nullptr) {
        auto missing = drawing.modify_entity(handle, [](Entity&) {});
        if (!missing) return fail(EngineError(missing.error()));
        return {};
    }
    if (!annotative(*e) || !e->common.supports_scale(name)) return {};
    // Every scale of the list may carry the name (in several spellings of
    // case); removing them would leave the object without a scale, so it
    // counts as its only one.
    const auto named = [&](const AnnoScale& s) { return utf8::ascii_iequal(s.name, name); };
    // An object with just "1:50" keeps it and reports OnlyScale, while one with "1:50" and "1:100"
    // is left with "1:100".
    if (std::all_of(e->common.annoScales.begin(), e->common.annoScales.end(), named)) {
        outcome = Removal::OnlyScale;
        return {};
    }
    auto done = drawing.modify_entity(
        handle, [&](Entity& x) { std::erase_if(x.common.annoScales.mut(), named); });
    if (!done) return fail(EngineError(done.error()));
    outcome = Removal::Removed;
    return {};
}

// Adds and removes named scales on the annotative targets. A bad argument fails the call before
// anything is copied, whereas trouble with a single object is passed over and the others are still
// changed.
EngineResult<JsonValue> run_objectscale(Session& session, const json& args) {
    auto found = annotative_targets(session, args, kObjectScale);
    if (!found) return fail(found.error());
    auto d = current(session);
    if (!d) return fail(d.error());

    auto add_names = names(kObjectScale, member(args, "add"));
    if (!add_names) return fail(add_names.error());
    std::vector<AnnoScale> additions;
    // Names to add must be in the drawing's list, since the units come from there. Names to delete
    // are not looked up, so an object can also lose a scale that the list no longer holds.
    for (const std::string& name : *add_names) {
        auto scale = find_scale(**d, kObjectScale, name);
        if (!scale) return fail(scale.error());
        additions.push_back(std::move(*scale));
    }
    auto deletions = names(kObjectScale, member(args, "delete"));
    if (!deletions) return fail(deletions.error());

    Drawing work = **d;
    std::size_t changed_count = 0;
    std::size_t kept = 0;
    for (Handle h : found->annotative) {
        bool changed = false;
        // Additions come before deletions so that an object's only scale can be swapped: with
        // "1:50" on the object, adding "1:100" and deleting "1:50" leaves "1:100". In the other
        // order the deletion would be refused and both would remain.
        for (const AnnoScale& s : additions) (void)add_scale(work, h, s, changed);
        for (const std::string& name : *deletions) {
            Removal outcome = Removal::NotApplicable;
            if (!remove_scale(work, h, name, outcome)) continue;
            if (outcome == Removal::Removed) changed = true;
            // Counts refused removals, not objects: two objects that each keep their only scale
            // add 2.
            if (outcome == Removal::OnlyScale) ++kept;
        }
        // An object counts once, however many of its scales were added or removed.
        if (changed) ++changed_count;
    }

    const std::size_t total = found->total;
    const std::size_t annotative_count = found->annotative.size();
    // One whole sentence for each of the clauses that apply.
    std::vector<UserText::Value> values{{"n", std::to_string(changed_count)},
                                        {"total", std::to_string(total)},
                                        {"plain", std::to_string(total - annotative_count)},
                                        {"kept", std::to_string(kept)}};
    // Together with `kept` this picks one of four sentences. With 10 targets, 7 of them
    // annotative, 3 changed and 1 scale kept, it reads "3 of 10 object(s) changed, 3 not
    // annotative, 1 scale(s) kept as an object's only scale".
    const bool some_plain = annotative_count < total;
    UserText said =
        some_plain && kept != 0
            ? UserText("{n} of {total} object(s) changed, {plain} not annotative, {kept} scale(s) "
                       "kept as an object's only scale",
                       std::move(values))
        : some_plain
            ? UserText("{n} of {total} object(s) changed, {plain} not annotative", std::move(values))
        : kept != 0 ? UserText("{n} of {total} object(s) changed, {kept} scale(s) kept as an "
                               "object's only scale",
                               std::move(values))
                    : UserText("{n} of {total} object(s) changed", std::move(values));
    std::string message = said_message(session, {std::move(said)});

    // The object list is read from the working copy, so it has to be built before the commit moves
    // that copy away.
    json result{{"changed", changed_count},
                {"annotative", annotative_count},
                {"objects", objects_json(work, found->annotative)},
                {"message", std::move(message)}};
    if (changed_count != 0) commit(session, std::move(work));
    return JsonValue(std::move(result));
}

namespace {

EngineResult<JsonValue> run_with_current(Session& session, const json& args, const char* key) {
    auto d = current(session);
    if (!d) return fail(d.error());
    // Builds a new request with just the current scale's name under `key` and the handles; other
    // arguments are not passed on. With "add", the current scale must be in the drawing's list,
    // because run_objectscale looks it up there.
    const json request = with_handles(session, args, json{{key, (*d)->current_anno_scale().name}});
    return run_objectscale(session, request);
}

} // namespace

EngineResult<JsonValue> run_add_current(Session& session, const json& args) {
    return run_with_current(session, args, "add");
}

EngineResult<JsonValue> run_remove_current(Session& session, const json& args) {
    return run_with_current(session, args, "delete");
}

EngineResult<JsonValue> run_annoreset(Session& session, const json& args) {
    auto found = annotative_targets(session, args, "annoreset");
    if (!found) return fail(found.error());
    const std::size_t count = found->annotative.size();
    return JsonValue(
        json{{"objects", count},
             {"message", said_message(session, {UserText("{n} annotative object(s) synchronized",
                                                         {{"n", std::to_string(count)}})})}});
}

// Brings each target in line with its style: an object whose style is annotative gains the
// property, and one whose style is not loses it.
EngineResult<JsonValue> run_annoupdate(Session& session, const json& args) {
    const std::vector<Handle> selection = session.selection();
    auto handles = targets(args, selection);
    if (!handles) return fail(handles.error());
    if (handles->empty()) return fail(bad("annoupdate", UserText("nothing selected")));
    auto d = current(session);
    if (!d) return fail(d.error());
    const Drawing& drawing = **d;
    // A copy, used for each object that becomes annotative further down.
    const AnnoScale scale = drawing.current_anno_scale();

    // Hatches are left to their own command.
    std::vector<std::pair<Handle, bool>> pending;
    for (Handle h : *handles) {
        const Entity* e = object(drawing, h);
        if (e == nullptr) continue;
        switch (e->kind.id()) {
        case KindId::Text:
        case KindId::MText:
        case KindId::Insert:
        case KindId::Dimension:
        case KindId::MLeader:
            // Leaves the switch and goes on to the style check; the default branch moves on to the
            // next handle instead.
            break;
        default:
            continue;
        }
        const bool should = drawing.annotative_by_style(e->kind);
        // Only objects that disagree with their style are noted. A style that is annotative with
        // an empty scale list gives the pair (h, true), a plain style with scales present gives
        // (h, false), and matching pairs are skipped.
        if (should != !e->common.annoScales.empty()) pending.emplace_back(h, should);
    }

    // On a copy: an object that cannot be changed leaves every object as it was.
    Drawing work = drawing;
    for (const auto& [h, should] : pending) {
        auto done = work.modify_entity(
            h, [&, on = should](Entity& e) { anno::set_annotative(e, on, scale); });
        if (!done) return fail(EngineError(done.error()));
    }
    if (!pending.empty()) commit(session, std::move(work));
    return JsonValue(json{
        {"updated", pending.size()},
        {"message", said_message(session, {UserText("{n} object(s) updated",
                                                    {{"n", std::to_string(pending.size())}})})}});
}

// Mode 0 writes 0, mode 1 writes 1 and mode 2 switches between them. The value reported is the one
// that holds afterwards, also when nothing had to be written.
EngineResult<JsonValue> set_all_visible(Session& session, int mode) {
    auto d = current(session);
    if (!d) return fail(d.error());
    std::int64_t value = mode == 1 ? 1 : 0;
    if (mode == 2) {
        const HVal* now = (*d)->header.get("ANNOALLVISIBLE");
        const auto i = now != nullptr ? now->as_i64() : std::nullopt;
        // Only a stored 0 switches to 1. A missing variable or one without an integer value gives
        // no number, which does not equal 0, so it counts as on and the first switch turns it off.
        value = i == 0 ? 1 : 0;
    }
    const HVal wanted = HVal::Int{value};
    const HVal* stored = (*d)->header.get("ANNOALLVISIBLE");
    // Setting the value it has already is no change to the drawing.
    if (stored == nullptr || !(*stored == wanted)) {
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        (*drawing)->header.set("ANNOALLVISIBLE", wanted);
    }
    return JsonValue(json{{"annoallvisible", value}});
}

EngineResult<JsonValue> run_annovisible_current(Session& session, const json&) {
    return set_all_visible(session, 0);
}

EngineResult<JsonValue> run_annovisible_all(Session& session, const json&) {
    return set_all_visible(session, 1);
}

EngineResult<JsonValue> run_annovisible_toggle(Session& session, const json&) {
    return set_all_visible(session, 2);
}

// --- ObjectScaleM ---

EngineResult<Step> ObjectScaleM::begin(Session& session) {
    // The selection phase may be finished at once with objects already picked. They then go
    // straight to take() and the selection question is not asked.
    phase = machines::SelectPhase::begin(session);
    if (phase.done) return take(session, phase.picked);
    at = At::Selecting;
    return Step::Continue;
}

// Keeps the annotative objects and moves on to the options. With none left the command ends, so
// `objects` is not empty in the later states.
EngineResult<Step> ObjectScaleM::take(Session& session, const std::vector<Handle>& handles) {
    auto d = current(session);
    if (!d) return fail(d.error());
    std::vector<Handle> kept;
    for (Handle h : handles)
        if (is_annotative(**d, h)) kept.push_back(h);
    if (kept.empty()) {
        session.echo(UserText("No annotative objects selected."));
        return Step::Done;
    }
    objects = std::move(kept);
    at = At::Option;
    return Step::Continue;
}

// Lists the union of the objects' scales in the order first met, not the scales they share.
// Objects with "1:50, 1:100" and "1:50, 1:20" give "1:50, 1:100, 1:20".
void ObjectScaleM::echo_supported(Session& session) const {
    auto d = current(session);
    if (!d) return;
    std::string listed;
    zendral_model::FoldedSet seen;
    for (Handle h : objects) {
        if (seen.size() >= kMaxScales) break;
        const Entity* e = object(**d, h);
        if (e == nullptr) continue;
        for (const AnnoScale& s : e->common.annoScales) {
            if (seen.size() >= kMaxScales) break;
            if (!seen.insert(s.name).second) continue;
            if (!listed.empty()) listed += ", ";
            listed += s.name;
        }
    }
    session.echo(UserText("Scales of the selected objects: {names}", {{"names", listed}}));
}

Prompt ObjectScaleM::prompt(const Session& session) {
    // Worked out afresh for each question that shows it, so the default follows the drawing's
    // current scale. Without a document it falls back to "1:1".
    const auto current_name = [&session] {
        return session.has_document()
                   ? session.docs[session.current].drawing->current_anno_scale().name
                   : std::string("1:1");
    };
    switch (at) {
    case At::Selecting:
        return Prompt::make(phase.remove ? "Remove objects" : "Select annotative objects",
                            Accept{.point = true, .select = true, .enter = true});
    case At::Option:
        return Prompt::make("Enter an option", kLine).kw({"Add", "Delete", "?"});
    case At::Add:
        return Prompt::make("Enter named scale to add", kLine)
            .kw({"?"})
            .with_default(current_name());
    case At::Delete:
        return Prompt::make("Enter named scale to delete", kLine)
            .kw({"?"})
            .with_default(current_name());
    }
    return Prompt::make("Enter an option", kLine);
}

EngineResult<Step> ObjectScaleM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;

    if (at == At::Selecting) {
        // Selection inputs, Enter among them, belong to the phase until it reports an outcome, so
        // this has to come before answer(), which would drop picks.
        machines::SelectOutcome outcome = phase.feed(session, in);
        if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v))
            return Step::Continue;
        // Finishing the selection with nothing in it ends the command normally, not as a
        // cancellation.
        if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
        return take(session, std::get<machines::SelectOutcome::Selected>(outcome.v).handles);
    }

    const std::optional<std::string> text = answer(in);
    if (!text) return Step::Continue;

    if (at == At::Option) {
        const std::string word = utf8::ascii_lower(*text);
        // Enter ends the command here; there is no Exit word in this machine.
        if (word.empty()) return Step::Done;
        if (word == "a" || word == "add") {
            at = At::Add;
        } else if (word == "d" || word == "delete") {
            at = At::Delete;
        } else if (word == "?") {
            echo_supported(session);
        } else {
            session.echo(UserText("Invalid option keyword."));
        }
        return Step::Continue;
    }

    // From here on the state is Add or Delete. At these questions "?" shows the drawing's whole
    // list, while at the option question it shows only the scales on the selected objects.
    if (*text == "?") {
        echo_list(session);
        return Step::Continue;
    }
    std::string name = *text;
    // Enter means the current scale, in agreement with the default that prompt() shows.
    if (name.empty()) {
        auto d = current(session);
        if (!d) return fail(d.error());
        name = (*d)->current_anno_scale().name;
    }
    json handles = json::array();
    // The objects are named by handle, so the request covers those picked in this command and does
    // not depend on the session's selection.
    for (Handle h : objects) handles.push_back(h.hex());
    // `at` picks the key, so it must not be set back to Option before this line.
    const json request{{"handles", std::move(handles)},
                       {at == At::Add ? "add" : "delete", std::move(name)}};
    auto ran = run_objectscale(session, request);
    // An error, such as a name missing from the list, is only echoed. The command then returns to
    // the options with the same objects.
    if (ran) {
        echo_message(session, ran->get());
    } else {
        session.echo_text(ran.error());
    }
    at = At::Option;
    return Step::Continue;
}

// --- Starters ---

EngineResult<std::unique_ptr<Interactive>> start_scalelistedit(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<ScaleListM>());
}

EngineResult<std::unique_ptr<Interactive>> start_objectscale(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<ObjectScaleM>());
}

// This starter and the three after it differ only in the two names passed to SelectRun; they need
// no machine of their own because they ask nothing about scales.
EngineResult<std::unique_ptr<Interactive>> start_aiobjectscaleadd(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("aiobjectscaleadd", "AIOBJECTSCALEADD"));
}

EngineResult<std::unique_ptr<Interactive>> start_aiobjectscaleremove(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("aiobjectscaleremove", "AIOBJECTSCALEREMOVE"));
}

EngineResult<std::unique_ptr<Interactive>> start_annoreset(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("annoreset", "ANNORESET"));
}

EngineResult<std::unique_ptr<Interactive>> start_annoupdate(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("annoupdate", "ANNOUPDATE"));
}

} // namespace zendral_engine::cmd::annoscale
