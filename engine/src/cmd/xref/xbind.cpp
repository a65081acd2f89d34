// XBIND: single dependent symbols of loaded references copied into the host
// under names of its own (X|Walls gives X$0$Walls) while the references stay
// attached, each with the dependent symbols it uses, by JSON and typed.
//
//   Command: XBIND
//   Enter symbol type to bind [Block/Dimstyle/LAyer/LType/Style]: LA
//   Enter dependent layer name(s): X|*
//   2 symbol(s) bound.
#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/xref/bind.hpp"
#include "cmd/xref/machine.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/cmd/xref/load.hpp"
#include "zendral_engine/cmd/xref/xref.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::xref {

namespace bind {

using zendral_model::Block;
using zendral_model::Drawing;
using Failure = zendral_base::Result<std::string, std::string>;

namespace {

// Depths 0 to 16 bind; a block that keeps using itself stops here.
constexpr unsigned kMaxXbindDepth = 16;

// A copy of the first record named `name` (ASCII case ignored), renamed.
template <class Table>
auto renamed_copy(const Table& table, std::string_view name, const std::string& new_name) {
    // The result of the search is used unchecked, so the name must exist; xbind_in tests that with
    // `taken` first. Returning a copy also lets the caller push it into the very table it came
    // from.
    auto record = *std::find_if(table.begin(), table.end(), [name](const auto& r) {
        return zendral_base::utf8::ascii_iequal(r.name, name);
    });
    record.name = new_name;
    return record;
}

// The bound copy M of block N: what its contents use is bound first, then the
// contents are copied with new handles and the bound names.
zendral_base::Result<void, std::string> bind_block(Drawing& d, std::string_view n,
                                                   const std::string& m, unsigned depth) {
    // Held here: the inner binds add to the block map.
    const std::shared_ptr<const Block> source = *d.block(n);

    // A set, so a name used by many entities is bound once. The first pass only gathers names: it
    // runs on throwaway copies because the source block is const, and `collect` offers no new
    // name.
    std::set<std::pair<Sym, std::string>> used;
    const load::Rename collect = [&used](Sym sym, std::string_view name) -> std::optional<std::string> {
        if (name.find('|') != std::string_view::npos) used.emplace(sym, std::string(name));
        return std::nullopt;
    };
    for (const zendral_model::EntityPtr& e : source->entities.iter()) {
        zendral_model::Entity copy = *e;
        load::rename_refs(copy, collect);
    }

    RenameMap renames;
    for (const auto& [sym, name] : used) {
        // The block's own bound name is not in the map yet, so a block that inserts itself is not
        // caught by the reuse test in xbind_in. It comes back here one level deeper each time
        // until the depth limit ends it with an error.
        auto bound = xbind_in(d, sym, name, depth + 1);
        if (!bound) return zendral_base::fail(bound.error());
        renames.record(sym, name, std::move(*bound));
    }

    // Only these fields are carried over. The reference's path and status are not, so the copy
    // stands as a block of the host.
    Block out = Block::make(m);
    out.base = source->base;
    out.description = source->description;
    out.units = source->units;
    out.explodable = source->explodable;
    out.anonymous = false;
    out.entities.reserve(source->entities.size());
    const load::Rename lookup = [&renames](Sym sym, std::string_view name) {
        return renames.lookup(sym, name);
    };
    for (const zendral_model::EntityPtr& e : source->entities.iter()) {
        zendral_model::Entity copy = *e;
        // The source block stays in the same drawing, so its entities keep their handles and each
        // copy needs a fresh one.
        const std::optional<zendral_model::Handle> handle = d.take_handle();
        if (!handle) return zendral_base::fail(std::string("no handle is left for a new entity"));
        copy.handle = *handle;
        load::rename_refs(copy, lookup);
        out.entities.push(std::move(copy));
    }
    // Stored last, when all contents are complete. Symbols bound on the way are already in `d` if
    // a later step fails, which is why run_xbind works on a copy of the drawing.
    d.blocks[m] = std::make_shared<Block>(std::move(out));
    return {};
}

} // namespace

// Returns the host name that now stands for `n`, adding the record and what it depends on if
// needed. It calls itself for a layer's linetype and a dimension style's text style, and through
// bind_block for block contents. Each such step adds one to the depth, so 16 is still accepted and
// 17 fails.
Failure xbind_in(Drawing& d, Sym sym, std::string_view n, unsigned depth) {
    if (depth > kMaxXbindDepth) return zendral_base::fail(std::string("blocks are nested too deeply"));
    const std::size_t bar = n.find('|');
    // Both sides of the first bar must have text: "Walls", "|Walls" and "X|" are all refused.
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == n.size())
        return zendral_base::fail("\"" + std::string(n) + "\" is not an xref-dependent name");
    const std::string owner(n.substr(0, bar));
    const std::string rest(n.substr(bar + 1));

    const std::shared_ptr<const Block>* ref = d.block(owner);
    if (ref == nullptr || !(*ref)->path || (*ref)->xrefStatus != zendral_model::XrefStatus::loaded)
        return zendral_base::fail("xref \"" + owner + "\" is not loaded");
    if (!taken(d, sym, n)) return zendral_base::fail("no symbol \"" + std::string(n) + "\"");

    // Always the digit 0: a name bound before is the same symbol, reused.
    std::string m = owner + "$0$";
    // Later bars are replaced as well, so the result holds none: "X|Y|Walls" has owner "X" and
    // rest "Y|Walls", and becomes "X$0$Y$0$Walls".
    for (char c : rest) {
        if (c == '|') m += "$0$";
        else m += c;
    }
    // This also lets symbols share a dependency: when two layers use X|Dashed, the first adds
    // X$0$Dashed and the second only takes its name.
    if (taken(d, sym, m)) return m;

    switch (sym) {
    case Sym::Linetype: d.linetypes.push_back(renamed_copy(d.linetypes, n, m)); break;
    case Sym::TextStyle: d.text_styles.push_back(renamed_copy(d.text_styles, n, m)); break;
    case Sym::Layer: {
        // The linetype is bound before the layer is added, so the new layer never points at a
        // dependent name. If that fails, the layer is not added.
        auto layer = renamed_copy(d.layers, n, m);
        if (layer.linetype.find('|') != std::string::npos) {
            auto lt = xbind_in(d, Sym::Linetype, layer.linetype, depth + 1);
            if (!lt) return lt;
            layer.linetype = std::move(*lt);
        }
        d.layers.push_back(std::move(layer));
        break;
    }
    case Sym::DimStyle: {
        auto style = renamed_copy(d.dim_styles, n, m);
        if (style.textStyle.find('|') != std::string::npos) {
            auto ts = xbind_in(d, Sym::TextStyle, style.textStyle, depth + 1);
            if (!ts) return ts;
            style.textStyle = std::move(*ts);
        }
        d.dim_styles.push_back(std::move(style));
        break;
    }
    case Sym::Block: {
        auto done = bind_block(d, n, m, depth);
        if (!done) return zendral_base::fail(done.error());
        break;
    }
    // These kinds cannot be bound even as a dependency, so a block whose contents yield such a
    // name fails as a whole.
    case Sym::MLeaderStyle:
    case Sym::TableStyle:
        return zendral_base::fail(
            std::string("only blocks, dimension styles, layers, linetypes and text styles can be bound"));
    }
    return m;
}

} // namespace bind

using nlohmann::json;
using zendral_base::fail;
using load::Sym;

namespace {

constexpr std::string_view kXbind = "xbind";

// The match is exact and in lower case, so callers fold the word first: "LA" arrives as "la" and
// gives Layer. A lone "l" is not accepted, as layer and ltype both begin with it.
std::optional<Sym> type_of(std::string_view word) {
    struct Row {
        std::string_view word;
        Sym sym;
    };
    static constexpr Row kRows[] = {
        {"b", Sym::Block},         {"block", Sym::Block},     {"d", Sym::DimStyle},
        {"dimstyle", Sym::DimStyle}, {"s", Sym::TextStyle},   {"style", Sym::TextStyle},
        {"la", Sym::Layer},        {"layer", Sym::Layer},     {"lt", Sym::Linetype},
        {"ltype", Sym::Linetype},  {"linetype", Sym::Linetype},
    };
    for (const Row& r : kRows)
        if (r.word == word) return r.sym;
    return std::nullopt;
}

} // namespace

std::vector<std::string> dependents(const zendral_model::Drawing& drawing, Sym sym,
                                    std::string_view names) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The comparison includes the end, so an empty list or a trailing comma gives one last empty
    // piece, which is skipped. "X|A*, Y|B" gives the pieces "X|A*" and "Y|B".
    while (start <= names.size()) {
        std::size_t comma = names.find(',', start);
        if (comma == std::string_view::npos) comma = names.size();
        const std::string_view piece = zendral_base::utf8::trim(names.substr(start, comma - start));
        if (!piece.empty()) pieces.push_back(piece);
        start = comma + 1;
    }
    std::vector<std::string> out;
    if (pieces.empty()) return out;
    for (std::string& n : bind::names(drawing, sym)) {
        // Even the pattern "*" therefore leaves the host's own symbols out.
        if (n.find('|') == std::string::npos) continue;
        for (std::string_view p : pieces) {
            if (qselect::wildcard(p, n)) {
                // The name is moved away on its first match, so the loop must stop here: another
                // test would read an emptied string, and a name matching two patterns would be
                // listed twice.
                out.push_back(std::move(n));
                break;
            }
        }
    }
    return out;
}

EngineResult<JsonValue> run_xbind(Session& session, const json& args) {
    std::optional<Sym> sym;
    if (auto given = str_param(args, "type"))
        sym = type_of(zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(*given)));
    if (!sym) return fail(bad(kXbind, "`type` must be block, dimstyle, layer, linetype or style"));

    std::optional<std::string> names;
    if (const json* given = member(args, "names")) {
        if (given->is_string()) {
            names = given->get<std::string>();
        } else if (given->is_array()) {
            // Strings in the array are joined with commas and other values are skipped: ["X|A",
            // "X|B"] becomes "X|A,X|B". An empty array gives an empty string, which counts as
            // given but matches nothing.
            names.emplace();
            bool first = true;
            for (const json& v : *given) {
                if (!v.is_string()) continue;
                if (!first) *names += ',';
                *names += v.get<std::string>();
                first = false;
            }
        }
    }
    if (!names) return fail(bad(kXbind, "`names` is required"));

    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const std::vector<std::string> candidates = dependents(*(*state)->drawing, *sym, *names);
    if (candidates.empty())
        return fail(bad(kXbind, UserText("no xref-dependent symbol matches \"{names}\"",
                                         {{"names", std::string(*names)}})));

    // Bound on a copy, which takes the document's place only when every
    // symbol is bound.
    zendral_model::Drawing copy = *(*state)->drawing;
    json bound = json::array();
    for (const std::string& n : candidates) {
        auto m = bind::xbind_in(copy, *sym, n, 0);
        if (!m) return fail(bad(kXbind, m.error()));
        // Holds one name per candidate, including names that were bound before and are reused.
        // Dependencies are not listed: binding X|Walls may also add its linetype, yet only
        // X$0$Walls is reported and counted.
        bound.push_back(zendral_base::utf8::lossy(*m));
    }
    // The document is asked for writing only now, so a bind that fails never reaches it.
    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    **doc = std::move(copy);
    session.echo(UserText("{n} symbol(s) bound.", {{"n", std::to_string(bound.size())}}));
    return JsonValue(json{{"bound", std::move(bound)}});
}

EngineResult<std::unique_ptr<Interactive>> start_xbind(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<XbindM>());
}

Prompt XbindM::prompt(const Session&) {
    if (!type)
        return Prompt::make("Enter symbol type to bind", {.enter = true})
            .kw({"Block", "Dimstyle", "LAyer", "LType", "Style"});
    // The type is a word of this code's own: each has its whole message.
    return Prompt::make(*type == "block"      ? "Enter dependent block name(s)"
                        : *type == "dimstyle" ? "Enter dependent dimstyle name(s)"
                        : *type == "layer"    ? "Enter dependent layer name(s)"
                        : *type == "linetype" ? "Enter dependent linetype name(s)"
                                              : "Enter dependent style name(s)",
                        {.text = true, .enter = true});
}

EngineResult<Step> XbindM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    if (!type) {
        // Enter at the first question cancels, while an empty answer to the names question ends
        // the command as done.
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Cancelled;
        std::optional<std::string> word;
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) word = k->text;
        // Typed text is matched against the keywords of the current prompt, which is the type
        // question as long as `type` is not set. Without a match `word` stays empty, equals none
        // of the options, and the question is asked again.
        if (const auto* t = std::get_if<Input::Text>(&in.v)) word = prompt(session).match_keyword(t->text);
        if (word == "Block") type = "block";
        else if (word == "Dimstyle") type = "dimstyle";
        else if (word == "LAyer") type = "layer";
        else if (word == "LType") type = "linetype";
        else if (word == "Style") type = "style";
        else
            session.echo(UserText("Invalid option keyword."));
        return Step::Continue;
    }

    const std::optional<std::string> text = answer_text(in);
    if (!text || text->empty()) return Step::Done;
    // The typed form goes through the same JSON entry, so patterns and errors work alike in both.
    auto result = all_or_nothing(session, [&] {
        return run_xbind(session, json{{"type", *type}, {"names", *text}});
    });
    if (result) return Step::Done;
    // Bad arguments, such as a pattern that matches nothing, are shown as a message and end the
    // command normally. Other errors are passed on to the caller.
    if (const auto* p = std::get_if<EngineError::InvalidParams>(&result.error().v)) {
        session.echo(p->message);
        return Step::Done;
    }
    return fail(result.error());
}

} // namespace zendral_engine::cmd::xref
