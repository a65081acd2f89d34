// What the reference commands show about references and how they choose them
// by name: patterns, listing records, the "?" table, outcome lines, and the
// `xref` listing.
#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/cmd/xref/load.hpp"
#include "zendral_engine/cmd/xref/xref.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity/insert.hpp"

namespace zendral_engine::cmd::xref {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::XrefStatus;

namespace {

// The text padded with spaces to `width` characters; a longer one is kept whole.
std::string padded(std::string text, std::size_t width) {
    // Counts characters, not bytes, so a name with accented letters still lines up. The comparison
    // also keeps the unsigned subtraction from wrapping.
    const std::size_t chars = zendral_base::utf8::count(text);
    if (chars < width) text.append(width - chars, ' ');
    return text;
}

// A missing key, a null or another type gives an empty string; `describe` writes null for a path
// that is absent.
std::string text_member(const json& row, const char* key) {
    if (!row.is_object()) return {};
    auto it = row.find(key);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string table_line(const std::string& name, const std::string& type, const std::string& status,
                       const std::string& path) {
    // The path comes last and unpadded, since its length is open. A name over 24 characters is
    // kept whole and pushes the later columns right.
    return padded(name, 24) + " " + padded(type, 8) + " " + padded(status, 12) + " " + path;
}

} // namespace

// Zero references matter only for a loaded xref; a reference that was not found keeps that status
// even when nothing inserts it.
std::string status_word(XrefStatus status, std::uint64_t references) {
    if (status == XrefStatus::loaded && references == 0) return "Unreferenced";
    return zendral_model::xref_status_text(status);
}

// A saved path is what marks a block as a reference. Dependent names with a bar are not filtered
// out here, unlike in `matching`.
std::vector<std::shared_ptr<const Block>> xrefs(const Drawing& drawing) {
    std::vector<std::shared_ptr<const Block>> out;
    for (const auto& [key, block] : drawing.blocks)
        if (block->path) out.push_back(block);
    return out;
}

std::vector<std::string> matching(const Drawing& drawing, std::string_view pattern) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The bound includes the end so that the last piece is taken, and the step past it ends the
    // loop. For "A*, B", of length 5, the pieces are "A*" from 0 and "B" from 3; start then
    // becomes 6. Empty pieces are dropped, so "," chooses nothing.
    while (start <= pattern.size()) {
        std::size_t comma = pattern.find(',', start);
        if (comma == std::string_view::npos) comma = pattern.size();
        const std::string_view piece = zendral_base::utf8::trim(pattern.substr(start, comma - start));
        if (!piece.empty()) pieces.push_back(piece);
        start = comma + 1;
    }
    std::vector<std::string> out;
    if (pieces.empty()) return out;
    for (const auto& [key, block] : drawing.blocks) {
        // Names with a bar came in with another reference and cannot be chosen on their own.
        if (!block->path || block->name.find('|') != std::string::npos) continue;
        for (std::string_view p : pieces) {
            if (qselect::wildcard(p, block->name)) {
                out.push_back(block->name);
                // One match is enough, so a block that fits several pieces is listed once. The
                // result follows the order of the drawing's blocks, not that of the pattern.
                break;
            }
        }
    }
    return out;
}

// Builds one comma-separated pattern for `matching`. `names` as a string or array takes precedence
// over `name`, and with neither usable every reference is chosen. A string may itself hold commas
// and wildcards. Choosing nothing is an error, so a successful result is never empty.
EngineResult<std::vector<std::string>> named(Session& session, const json& args) {
    std::string pattern = "*";
    if (args.is_object()) {
        const json* names = member(args, "names");
        const json* name = member(args, "name");
        if (names != nullptr && names->is_string()) {
            pattern = names->get<std::string>();
        } else if (names != nullptr && names->is_array()) {
            // Drops the default "*", so an array that is empty or holds no strings chooses nothing
            // instead of everything.
            pattern.clear();
            bool first = true;
            for (const json& v : *names) {
                if (!v.is_string()) continue;
                if (!first) pattern += ',';
                pattern += v.get<std::string>();
                first = false;
            }
        } else if (name != nullptr && name->is_string()) {
            pattern = name->get<std::string>();
        }
    }
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    std::vector<std::string> chosen = matching(*(*state)->drawing, pattern);
    if (chosen.empty())
        return fail(bad("-xref", UserText("no xref matches \"{pattern}\"",
                                          {{"pattern", std::string(pattern)}})));
    return chosen;
}

// Counts the inserts directly in this store, comparing block names without regard to ASCII case.
// It does not follow inserts into the blocks they name.
std::uint64_t reference_count(const zendral_model::EntityStore& store, std::string_view name) {
    std::uint64_t n = 0;
    for (const zendral_model::EntityPtr& e : store.iter()) {
        const auto* insert = e->kind.get<zendral_model::Insert>();
        if (insert != nullptr && zendral_base::utf8::ascii_iequal(insert->block, name)) ++n;
    }
    return n;
}

json describe(const Drawing& drawing, const Block& block, const std::optional<std::string>& host_path) {
    // The total covers the model space, the layouts and the host's own block definitions.
    // Dependent definitions are left out, so an insert inside a referenced drawing does not make
    // the reference count as used here.
    std::uint64_t references = reference_count(drawing.model, block.name);
    for (const zendral_model::Layout& layout : drawing.layouts)
        references += reference_count(layout.entities, block.name);
    for (const auto& [key, def] : drawing.blocks)
        if (def->name.find('|') == std::string::npos)
            references += reference_count(def->entities, block.name);

    // A bare file name has an empty parent, so that a relative saved path is
    // taken from the working folder.
    std::optional<std::filesystem::path> folder;
    if (host_path) {
        const std::filesystem::path p(*host_path);
        if (p.has_relative_path()) folder = p.parent_path();
    }
    json found_at = nullptr;
    // Searched anew for each listing, independently of the load status: a loaded reference whose
    // file has since moved shows null here.
    if (block.path) {
        if (auto found = load::find(*block.path, folder))
            found_at = zendral_base::utf8::lossy(found->string());
    }
    json record = json::object();
    // Names and paths are made valid UTF-8 first, because the JSON library by default throws when
    // it writes out a string that is not.
    record["name"] = zendral_base::utf8::lossy(block.name);
    record["path"] = block.path ? json(zendral_base::utf8::lossy(*block.path)) : json(nullptr);
    record["foundAt"] = std::move(found_at);
    record["type"] = block.overlay ? "Overlay" : "Attach";
    record["status"] = status_word(block.xrefStatus, references);
    record["references"] = references;
    // Counts what the reference block itself holds, which is 0 after a failed load has emptied it.
    record["objects"] = static_cast<std::uint64_t>(block.entities.size());
    return record;
}

// Expects the object that run_xref returns. With a null or differently shaped listing, the heading
// and a total of 0 are still shown.
void list(Session& session, const json* listing) {
    const json* rows = nullptr;
    if (listing != nullptr && listing->is_object()) {
        auto it = listing->find("xrefs");
        if (it != listing->end() && it->is_array()) rows = &*it;
    }
    session.echo(table_line("Xref name", "Type", "Status", "Path"));
    std::size_t count = 0;
    if (rows != nullptr) {
        for (const json& row : *rows) {
            session.echo(table_line(text_member(row, "name"), text_member(row, "type"),
                                    text_member(row, "status"), text_member(row, "path")));
            ++count;
        }
    }
    session.echo(UserText("Total xref(s): {n}", {{"n", std::to_string(count)}}));
}

void echo_all(Session& session, const std::vector<load::Outcome>& outcomes) {
    for (const load::Outcome& o : outcomes) {
        // `detail` depends on the status: the path of the file for a loaded reference, the reason
        // for any other.
        if (o.status == XrefStatus::loaded) {
            session.echo(
                UserText("\"{name}\" loaded from {path}.", {{"name", o.name}, {"path", o.detail}}));
        } else {
            session.echo(UserText("Xref \"{name}\" not loaded: {reason}.",
                                  {{"name", o.name}, {"reason", o.detail}}));
        }
    }
}

// Both separators are accepted on every platform, since a saved path may come from another system.
// "C:\plans\site.v2.dwg" gives "site.v2": only the last extension goes. A leading dot is not taken
// as an extension, so ".dwg" stays whole.
std::string stem(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view part = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = part.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(part);
    return std::string(part.substr(0, dot));
}

// Takes no arguments and changes nothing in the drawing. The rows go into the result under
// "xrefs", the key `list` reads; only the empty case is echoed from here.
EngineResult<JsonValue> run_xref(Session& session, const json&) {
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& drawing = *(*state)->drawing;
    const std::optional<std::string>& host = (*state)->path;
    json rows = json::array();
    for (const std::string& name : matching(drawing, "*")) {
        if (const auto* b = drawing.block(name)) rows.push_back(describe(drawing, **b, host));
    }
    if (rows.empty()) session.echo(UserText("No xrefs are attached."));
    return JsonValue(json{{"xrefs", std::move(rows)}});
}

} // namespace zendral_engine::cmd::xref
