// PURGE by JSON: the kinds and their keywords, deleting one candidate, the run
// over a kind or all of them, and the report of what went.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "cmd/xref/purge.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::purge {

using nlohmann::json;
using zendral_base::fail;
using zendral_base::utf8::ascii_iequal;
using zendral_model::Drawing;

namespace {

constexpr std::string_view kPurge = "purge";

// Removes every record whose name matches; true when the list got shorter.
template <class Table>
bool retain(Table& table, std::string_view name) {
    // The size is taken before the erase because the result is judged by the change in length.
    // Names compare without regard to ASCII case, so "Dashed" also removes a record stored as
    // "DASHED", and every record that matches goes, not just the first.
    const std::size_t before = table.size();
    if (std::none_of(table.begin(), table.end(),
                     [&](const auto& r) { return ascii_iequal(r.name, name); }))
        return false;
    // records_mut is reached only when at least one record matches; a name that is not in the
    // table leaves it untouched.
    std::erase_if(table.records_mut(), [&](const auto& r) { return ascii_iequal(r.name, name); });
    return table.size() < before;
}

// Runs a delete command of another family through its JSON runner; its
// refusal means the candidate stays.
bool by_command(Session& session, std::string_view command, std::string_view name) {
    // A command that is not in the table, or has no JSON runner, gives the same false as a
    // refusal, so the caller goes on to its next candidate.
    const CommandSpec* spec = find_command(command);
    if (spec == nullptr || spec->run == nullptr) return false;
    // Only success or failure is kept. The other command's own message and error text are dropped,
    // and the purge report supplies its own sentence.
    return spec->run(session, json{{"name", std::string(name)}}).ok();
}

} // namespace

// Report files names under these strings and counts by them, so two kinds that can be deleted must
// not share one. Unsupported and All do share "other".
std::string_view json_key(Kind kind) {
    switch (kind) {
    case Kind::Blocks:
        return "blocks";
    case Kind::DimStyles:
        return "dimstyles";
    case Kind::Groups:
        return "groups";
    case Kind::Layers:
        return "layers";
    case Kind::Linetypes:
        return "linetypes";
    case Kind::MLeaderStyles:
        return "mleaderstyles";
    case Kind::MLineStyles:
        return "mlinestyles";
    case Kind::TableStyles:
        return "tablestyles";
    case Kind::TextStyles:
        return "textstyles";
    case Kind::ZeroLength:
        return "zeroLength";
    case Kind::EmptyText:
        return "emptyText";
    case Kind::Unsupported:
    case Kind::All:
        break;
    }
    return "other";
}

// The rows are built on the first call and live until the program ends, which keeps the span, and
// the row pointers that row_of hands out, valid.
std::span<const KeywordRow> keyword_rows() {
    // Aliases must be written in the form norm produces, lower case with no spaces or hyphens,
    // because row_of compares them as they stand. An alias spelled "zero-length" would match
    // nothing, while the keyword itself may hold capitals and punctuation since it is normalised
    // there.
    static const std::vector<KeywordRow> rows{
        {"Blocks", {"blocks", "block"}, Kind::Blocks},
        {"DEtailviewstyles", {"detailviewstyles"}, Kind::Unsupported},
        {"Dimstyles", {"dimstyles", "dimstyle"}, Kind::DimStyles},
        {"Groups", {"groups", "group"}, Kind::Groups},
        {"LAyers", {"layers", "layer"}, Kind::Layers},
        {"LTypes", {"ltypes", "linetypes", "linetype"}, Kind::Linetypes},
        {"MAterials", {"materials"}, Kind::Unsupported},
        {"MUltileaderstyles",
         {"multileaderstyles", "mleaderstyles", "mleaderstyle"},
         Kind::MLeaderStyles},
        {"Plotstyles", {"plotstyles"}, Kind::Unsupported},
        {"SHapes", {"shapes"}, Kind::Unsupported},
        {"textSTyles", {"textstyles", "textstyle", "styles", "style"}, Kind::TextStyles},
        {"Mlinestyles", {"mlinestyles", "mlinestyle"}, Kind::MLineStyles},
        {"SEctionviewstyles", {"sectionviewstyles"}, Kind::Unsupported},
        {"Tablestyles", {"tablestyles", "tablestyle"}, Kind::TableStyles},
        {"Visualstyles", {"visualstyles"}, Kind::Unsupported},
        {"Regapps", {"regapps"}, Kind::Unsupported},
        {"Zero-length geometry", {"zerolengthgeometry", "zerolength"}, Kind::ZeroLength},
        {"Empty text objects", {"emptytextobjects", "emptytext"}, Kind::EmptyText},
        {"Orphaned data", {"orphaneddata", "orphaned"}, Kind::Unsupported},
        {"All", {"all"}, Kind::All},
    };
    return rows;
}

// Works on bytes and ignores the locale; the bytes of a non-ASCII character are dropped, not
// folded. A text of punctuation alone gives an empty string, which equals no keyword or alias.
std::string norm(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z')
            out.push_back(char(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out.push_back(c);
    }
    return out;
}

// Rows are tried in prompt order and the first hit wins. "Line-Type" becomes "linetype", fails
// against the keyword "ltypes" and then hits the third alias of the LTypes row; "LT" becomes "lt"
// and finds no row.
const KeywordRow* row_of(std::string_view text) {
    const std::string wanted = norm(text);
    for (const KeywordRow& row : keyword_rows()) {
        if (norm(row.keyword) == wanted) return &row;
        for (std::string_view alias : row.aliases)
            if (alias == wanted) return &row;
    }
    return nullptr;
}

// An empty result means the word is unknown, which run reports as an error. A known keyword with
// nothing to purge gives Kind::Unsupported instead, and that purge succeeds.
std::optional<Kind> kind_of(std::string_view text) {
    const KeywordRow* row = row_of(text);
    if (row == nullptr) return std::nullopt;
    return row->kind;
}

namespace {

// The report's sentences for one kind of record, each a whole template: the
// kind's name is part of the sentence, never a word put into one.
struct Forms {
    UserText deleting; // {name}
    UserText none;
    UserText one;
    UserText many; // {n}
};

Forms forms(Kind kind) {
    switch (kind) {
    case Kind::Blocks:
        return {UserText("Deleting block \"{name}\"."), UserText("No unreferenced blocks found."),
                UserText("1 block deleted."), UserText("{n} blocks deleted.")};
    case Kind::DimStyles:
        return {UserText("Deleting dimension style \"{name}\"."), UserText("No unreferenced dimension styles found."),
                UserText("1 dimension style deleted."), UserText("{n} dimension styles deleted.")};
    case Kind::Groups:
        return {UserText("Deleting group \"{name}\"."), UserText("No unreferenced groups found."),
                UserText("1 group deleted."), UserText("{n} groups deleted.")};
    case Kind::Layers:
        return {UserText("Deleting layer \"{name}\"."), UserText("No unreferenced layers found."),
                UserText("1 layer deleted."), UserText("{n} layers deleted.")};
    case Kind::Linetypes:
        return {UserText("Deleting linetype \"{name}\"."), UserText("No unreferenced linetypes found."),
                UserText("1 linetype deleted."), UserText("{n} linetypes deleted.")};
    case Kind::MLeaderStyles:
        return {UserText("Deleting multileader style \"{name}\"."), UserText("No unreferenced multileader styles found."),
                UserText("1 multileader style deleted."), UserText("{n} multileader styles deleted.")};
    case Kind::MLineStyles:
        return {UserText("Deleting multiline style \"{name}\"."), UserText("No unreferenced multiline styles found."),
                UserText("1 multiline style deleted."), UserText("{n} multiline styles deleted.")};
    case Kind::TableStyles:
        return {UserText("Deleting table style \"{name}\"."), UserText("No unreferenced table styles found."),
                UserText("1 table style deleted."), UserText("{n} table styles deleted.")};
    case Kind::TextStyles:
        return {UserText("Deleting text style \"{name}\"."), UserText("No unreferenced text styles found."),
                UserText("1 text style deleted."), UserText("{n} text styles deleted.")};
    case Kind::ZeroLength:
        return {UserText("Deleting zero-length object \"{name}\"."), UserText("No unreferenced zero-length objects found."),
                UserText("1 zero-length object deleted."), UserText("{n} zero-length objects deleted.")};
    case Kind::EmptyText:
        return {UserText("Deleting empty text object \"{name}\"."), UserText("No unreferenced empty text objects found."),
                UserText("1 empty text object deleted."), UserText("{n} empty text objects deleted.")};
    case Kind::Unsupported:
    case Kind::All:
        break;
    }
    // General wording for the two kinds that have no records of their own. purge_kind returns
    // before it reports on either of them.
    return {UserText("Deleting object \"{name}\"."), UserText("No unreferenced objects found."),
            UserText("1 object deleted."), UserText("{n} objects deleted.")};
}

} // namespace

// The sentence and the purged entry are added together, so the count in the summary agrees with
// the "Deleting" lines above it. Call it only after the deletion has succeeded.
void Report::add(Kind kind, std::string_view name) {
    UserText line = forms(kind).deleting;
    line.values = {{"name", std::string(name)}};
    lines.push_back(std::move(line));
    purged[std::string(json_key(kind))].emplace_back(name);
}

std::size_t Report::count(Kind kind) const {
    // Looks up with find so that asking about a kind does not create an empty key; a key in purged
    // means something of that kind went.
    const auto it = purged.find(std::string(json_key(kind)));
    return it == purged.end() ? 0 : it->second.size();
}

// Call it after the last add for the kind. The count covers the whole report, so purging the same
// kind twice into one report would make the second summary include the first run's deletions.
void Report::summary(Kind kind) {
    const std::size_t n = count(kind);
    Forms said = forms(kind);
    if (n == 0) {
        lines.push_back(std::move(said.none));
    } else if (n == 1) {
        lines.push_back(std::move(said.one));
    } else {
        said.many.values = {{"n", std::to_string(n)}};
        lines.push_back(std::move(said.many));
    }
}

// Does not check again whether the definition is in use before it edits the drawing directly, so
// the name must come from a fresh candidate search. False means nothing was deleted and the caller
// may go on; an error means the drawing could not be opened for writing and the run stops.
EngineResult<bool> purge_one(Session& session, Kind kind, std::string_view name) {
    // This first switch settles the kinds that need no direct write access here: two go through
    // their own commands, and four are not named definitions. The other seven fall through to the
    // edit below.
    switch (kind) {
    case Kind::Layers:
        return by_command(session, "layer.delete", name);
    case Kind::TextStyles:
        return by_command(session, "style.delete", name);
    case Kind::ZeroLength:
    case Kind::EmptyText:
    case Kind::Unsupported:
    case Kind::All:
        return false;
    default:
        break;
    }
    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;
    switch (kind) {
    case Kind::Blocks: {
        // Blocks are held as key and definition pairs, so the key is compared rather than a
        // record's name, and a single entry is erased.
        const auto it = std::find_if(d.blocks.begin(), d.blocks.end(),
                                     [&](const auto& b) { return ascii_iequal(b.first, name); });
        if (it == d.blocks.end()) return false;
        d.blocks.erase(it);
        return true;
    }
    case Kind::DimStyles:
        return retain(d.dim_styles, name);
    case Kind::Linetypes:
        return retain(d.linetypes, name);
    case Kind::MLeaderStyles:
        return retain(d.mleader_styles, name);
    case Kind::MLineStyles:
        return retain(d.mline_styles, name);
    case Kind::TableStyles:
        return retain(d.table_styles, name);
    case Kind::Groups: {
        const std::size_t before = d.groups.size();
        std::erase_if(d.groups, [&](const auto& g) { return ascii_iequal(g.name, name); });
        return d.groups.size() < before;
    }
    default:
        return false;
    }
}

EngineResult<void> purge_kind(Session& session, Kind kind, std::string_view names, Report& report) {
    switch (kind) {
    case Kind::Unsupported:
        report.lines.push_back(UserText("No unreferenced objects of this type found."));
        return {};
    // The recursion is one level deep, since kAllKinds does not contain All. Each kind searches
    // again when its turn comes, so a layer used only inside a block purged earlier in the run can
    // now be offered. Zero-length geometry and empty texts are not in the list and have to be
    // asked for by name. The first failure ends the run, with earlier deletions left in place.
    case Kind::All:
        for (Kind each : kAllKinds)
            if (auto done = purge_kind(session, each, names, report); !done) return done;
        return {};
    // The names text plays no part for these two kinds, because entities have handles and no
    // names. degenerate returns a finished list of handles, so removing entities does not disturb
    // the stores while they are being walked.
    case Kind::ZeroLength:
    case Kind::EmptyText: {
        auto writable = session.doc_mut();
        if (!writable) return fail(writable.error());
        Drawing& d = **writable;
        for (zendral_model::Handle h : degenerate(d, kind))
            if (d.remove_entity(h)) report.add(kind, h.hex());
        report.summary(kind);
        return {};
    }
    default:
        break;
    }
    auto state = session.state();
    if (!state) return fail(state.error());
    // The names are taken before any goes: deleting one never makes another
    // of the same kind a candidate, and the drawing changes under the loop.
    const std::vector<std::string> found = matching(*(*state)->drawing, kind, names);
    for (const std::string& name : found) {
        auto gone = purge_one(session, kind, name);
        if (!gone) return fail(gone.error());
        // Only real deletions are recorded. If three layers match and "layer.delete" refuses one,
        // the report lists two names and ends with "2 layers deleted."
        if (*gone) report.add(kind, name);
    }
    report.summary(kind);
    return {};
}

EngineResult<JsonValue> run(Session& session, const json& args) {
    const std::string type(str_param(args, "type").value_or("all"));
    const std::optional<Kind> kind = kind_of(type);
    // An unknown type fails here, before anything in the drawing has changed.
    if (!kind)
        return fail(bad(kPurge, UserText("unknown type `{type}`", {{"type", std::string(type)}})));
    // A missing names argument means "*", but a blank one yields no patterns and so purges no
    // named definitions.
    const std::string names(str_param(args, "names").value_or("*"));

    Report report;
    if (auto done = purge_kind(session, *kind, names, report); !done) return fail(done.error());
    // Done after every successful run, even one that deleted nothing, so that no removed entity
    // stays selected.
    session.set_selection({});

    // Starts as an object so that a run without deletions gives {} and not null. The lists are
    // copied, not moved, because the counts below still read report.purged.
    json purged = json::object();
    for (const auto& [key, list] : report.purged) purged[key] = list;
    std::string message = said_message(session, std::move(report.lines));
    // The three counts are present whatever type was asked for; other kinds appear only under
    // "purged". Purging two layers gives blocks 0, layers 2, linetypes 0 and a single "layers"
    // list.
    return JsonValue(json{{"blocks", report.count(Kind::Blocks)},
                          {"layers", report.count(Kind::Layers)},
                          {"linetypes", report.count(Kind::Linetypes)},
                          {"purged", std::move(purged)},
                          {"message", std::move(message)}});
}

} // namespace zendral_engine::cmd::purge
