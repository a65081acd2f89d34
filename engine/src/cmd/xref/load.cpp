// Finding and loading the files of external references, recursively, within
// the limits of one load.
#include "zendral_engine/cmd/xref/load.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include "zendral_base/disk_file.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"

namespace zendral_engine::cmd::xref::load {

namespace fs = std::filesystem;
using zendral_model::Block;
using zendral_model::Drawing;

namespace {

bool is_regular(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The key a file is known by on the chain: its canonical form, or the path
// itself when it cannot be made canonical.
std::string file_key(const fs::path& p) {
    std::error_code ec;
    fs::path canonical = fs::canonical(p, ec);
    return ec ? p.string() : canonical.string();
}

// The next line of `text` from `at` (its end of line left out, a carriage
// return too), moving `at` past it.
std::string_view next_line(std::string_view text, std::size_t& at) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end < text.size() ? end + 1 : end;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::string_view trim_ascii(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Whether the bytes begin as a drawing file does: a DWG file's version mark,
// the binary DXF sentinel, an ASCII DXF file whose first group (after any
// comments) opens a section, or, for a file named as SVG, markup or its
// compressed form. A reference names a file the sender of the drawing does
// not own, so anything else is refused without letting a reader quote a byte
// of it back into the history, the log or a reply.
bool looks_like_drawing(std::string_view bytes, const fs::path& found) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (bytes.size() >= 6 && bytes.starts_with("AC10") && digit(bytes[4]) && digit(bytes[5]))
        return true;
    if (bytes.starts_with("AutoCAD Binary DXF")) return true;
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);

    std::string ext = found.extension().string();
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    if (ext == ".svg" || ext == ".svgz") {
        if (bytes.starts_with("\x1f\x8b")) return true;
        const std::size_t first = bytes.find_first_not_of(" \t\r\n");
        return first != std::string_view::npos && bytes[first] == '<';
    }

    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::string_view code = trim_ascii(next_line(bytes, at));
        if (code.empty()) continue; // blank lines before the first group
        if (code == "999") {
            next_line(bytes, at); // a comment
            continue;
        }
        if (code != "0") return false;
        return zendral_base::utf8::ascii_iequal(trim_ascii(next_line(bytes, at)), "SECTION");
    }
    return false;
}

// A read file, or the sentence that says why not.
zendral_base::Result<Drawing, std::string> fetch(const fs::path& found) {
    const std::string shown = zendral_base::utf8::lossy(found.string());
    const file::IoHooks* io = file::IO.get();
    if (io == nullptr || !io->read) return zendral_base::fail(shown + ": " + std::string(file::kNoFileFormats));
    auto bytes = zendral_base::disk::read_regular_file(found.string(), kMaxFileBytes);
    if (!bytes) {
        if (bytes.error().fault == zendral_base::disk::ReadFault::too_large)
            return zendral_base::fail(shown + ": the file is larger than " +
                                      std::to_string(kMaxFileBytes / (1024 * 1024)) + " MB");
        return zendral_base::fail(shown + ": " + bytes.error().text);
    }
    if (!looks_like_drawing(*bytes, found)) return zendral_base::fail(shown + ": not a drawing file");
    try {
        auto drawing = io->read(*bytes, shown);
        if (!drawing) return zendral_base::fail(shown + ": " + drawing.error());
        return std::move(*drawing);
    } catch (...) {
        // A fault of the reader must not take the host drawing down with it.
        return zendral_base::fail(shown + ": the file could not be read");
    }
}

// The drawing a file holds, read through the pass's cache: only the first
// reference to a file reads it.
zendral_base::Result<Drawing, std::string> fetch_once(const fs::path& found, const std::string& key,
                                                      ReadCache& cache) {
    auto it = cache.files.find(key);
    if (it == cache.files.end()) it = cache.files.emplace(key, fetch(found)).first;
    return it->second;
}

std::string objects_message() { return "more than " + std::to_string(kMaxObjects) + " objects"; }

// Whether a file loaded before in the pass, with the loads nested in it,
// would load the same at `depth` with `ctx` as it stands: no level below it
// too deep, no file below it already on the chain, and room for the files
// its nested loads count. Nothing else of where a load stands changes what
// it makes.
bool still_holds(const LoadedFile& file, const LoadContext& ctx, unsigned depth) {
    if (depth + file.height > kMaxDepth) return false;
    if (file.files > kMaxFiles || ctx.files > kMaxFiles - file.files) return false;
    for (const std::string& k : file.keys)
        if (std::find(ctx.chain.begin(), ctx.chain.end(), k) != ctx.chain.end()) return false;
    return true;
}

// The block whose key is exactly `name`, made private for a change; null
// when there is none.
Block* exact_block_mut(Drawing& d, const std::string& name) {
    auto it = d.blocks.find(name);
    if (it == d.blocks.end()) return nullptr;
    return &zendral_model::make_mut(it->second);
}

} // namespace

bool has_dependent_prefix(std::string_view name, std::string_view owner) {
    // The bytes compared end with the bar, an ASCII byte, so an equal run
    // never ends inside a multi-byte character of the name.
    if (name.size() <= owner.size() || name[owner.size()] != '|') return false;
    return zendral_base::utf8::ascii_iequal(name.substr(0, owner.size()), owner);
}

std::optional<fs::path> find(std::string_view saved, const std::optional<fs::path>& host_folder) {
    if (zendral_base::utf8::trim(saved).empty()) return std::nullopt;
    // A NUL would end the name early at the system and name another file.
    if (saved.find('\0') != std::string_view::npos) return std::nullopt;
    std::string slashed(saved);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const fs::path p(std::string(zendral_base::utf8::trim(slashed)));

    std::vector<fs::path> candidates;
    if (host_folder && !p.string().starts_with('/')) {
        candidates.push_back(*host_folder / p);
    } else {
        candidates.push_back(p);
    }
    if (host_folder && p.has_filename()) candidates.push_back(*host_folder / p.filename());
    for (const fs::path& c : candidates)
        if (is_regular(c)) return c;
    return std::nullopt;
}

std::optional<fs::path> host_folder(const std::optional<std::string>& host_path) {
    if (!host_path) return std::nullopt;
    const fs::path p(*host_path);
    if (!p.has_relative_path()) return std::nullopt; // a root, or nothing at all
    fs::path parent = p.parent_path();
    if (parent.empty()) return fs::path(".");
    return parent;
}

void clear(Drawing& drawing, std::string_view name) {
    std::erase_if(drawing.blocks,
                  [name](const auto& entry) { return has_dependent_prefix(entry.first, name); });
    auto it = drawing.blocks.find(std::string(name));
    if (it != drawing.blocks.end() && !it->second->entities.empty())
        zendral_model::make_mut(it->second).entities = zendral_model::EntityStore{};
}

std::pair<XrefStatus, std::string> load_in(Drawing& drawing, std::string_view name,
                                           const std::optional<fs::path>& folder, LoadContext& ctx,
                                           unsigned depth) {
    const std::shared_ptr<const Block>* found_block = drawing.block(name);
    if (found_block == nullptr) return {XrefStatus::notFound, "no such xref"};
    const std::string own = (*found_block)->name;
    const std::optional<std::string> saved = (*found_block)->path;
    if (!saved) return {XrefStatus::unresolved, "not an xref"};

    clear(drawing, own);

    // Runs the steps that can fail; each failure gives its status and detail.
    const auto attempt = [&]() -> std::pair<XrefStatus, std::string> {
        // A failure that depends on where the load stands rather than on
        // the files: a file whose nested loads met one is not kept.
        const auto placed = [&ctx](std::string detail) -> std::pair<XrefStatus, std::string> {
            ++ctx.placed_faults;
            return {XrefStatus::unresolved, std::move(detail)};
        };
        ctx.deepest = std::max(ctx.deepest, depth);
        if (depth > kMaxDepth) return placed("xrefs are nested too deeply");
        const std::optional<fs::path> found = find(*saved, folder);
        if (!found) return {XrefStatus::notFound, *saved + ": file not found"};
        const std::string key = file_key(*found);
        if (std::find(ctx.chain.begin(), ctx.chain.end(), key) != ctx.chain.end())
            return placed("circular reference");
        if (ctx.files >= kMaxFiles) return placed("too many referenced files");
        ++ctx.files;
        // Once the pass holds more than it may, nothing more is read.
        if (ctx.objects > kMaxObjects) return placed(objects_message());
        ctx.keys.push_back(key);

        const fs::path nested_folder = found->parent_path();
        std::string loaded_key = key;
        loaded_key += '\0';
        loaded_key += nested_folder.string();
        Drawing foreign;
        auto kept = ctx.cache->loaded.find(loaded_key);
        if (kept != ctx.cache->loaded.end() && still_holds(kept->second, ctx, depth)) {
            // The file was loaded before in this pass, and loading it again
            // here would come out the same: its nested loads are not run
            // again, and what they reported is reported again.
            const LoadedFile& file = kept->second;
            ctx.notes.insert(ctx.notes.end(), file.notes.begin(), file.notes.end());
            ctx.keys.insert(ctx.keys.end(), file.keys.begin(), file.keys.end());
            ctx.files += file.files;
            ctx.deepest = std::max(ctx.deepest, depth + file.height);
            foreign = file.drawing;
        } else {
            auto read = fetch_once(*found, key, *ctx.cache);
            if (!read) return {XrefStatus::unresolved, read.error()};
            foreign = std::move(*read);

            const std::size_t notes_before = ctx.notes.size();
            const std::size_t keys_before = ctx.keys.size();
            const std::uint64_t faults_before = ctx.placed_faults;
            const std::uint64_t files_before = ctx.files;
            const unsigned deepest_before = ctx.deepest;
            ctx.deepest = depth;

            ctx.chain.push_back(key);
            // Overlays inside a referenced drawing are never followed, and
            // dependent definitions are the foreign drawing's own loaded copies.
            std::vector<std::string> nested;
            for (const auto& [key_name, block] : foreign.blocks)
                if (block->path && !block->overlay && block->name.find('|') == std::string::npos)
                    nested.push_back(block->name);
            // The nested references import into the foreign drawing, which
            // shares the copies made for it among them.
            StoreShare nested_share;
            StoreShare* const outer_share = std::exchange(ctx.share, &nested_share);
            for (const std::string& m : nested) {
                auto [status, detail] = load_in(foreign, m, nested_folder, ctx, depth + 1);
                if (status != XrefStatus::loaded)
                    ctx.notes.push_back("nested xref \"" + m + "\" not loaded: " + detail);
            }
            ctx.share = outer_share;
            ctx.chain.pop_back();

            if (ctx.placed_faults == faults_before) {
                LoadedFile file;
                file.drawing = foreign;
                file.notes.assign(ctx.notes.begin() + static_cast<std::ptrdiff_t>(notes_before), ctx.notes.end());
                file.keys.assign(ctx.keys.begin() + static_cast<std::ptrdiff_t>(keys_before), ctx.keys.end());
                file.height = ctx.deepest - depth;
                file.files = ctx.files - files_before;
                ctx.cache->loaded.insert_or_assign(std::move(loaded_key), std::move(file));
            }
            ctx.deepest = std::max(ctx.deepest, deepest_before);
        }

        auto imported = import(drawing, own, std::move(foreign), ctx);
        if (!imported) return placed(imported.error());
        return {XrefStatus::loaded, zendral_base::utf8::lossy(found->string())};
    };
    auto result = attempt();

    // A failed load leaves the reference empty.
    if (result.first != XrefStatus::loaded) clear(drawing, own);
    if (Block* b = exact_block_mut(drawing, own)) b->xrefStatus = result.first;
    return result;
}

std::vector<Outcome> load(Drawing& drawing, std::string_view name,
                          const std::optional<std::string>& host_path, ReadCache* cache) {
    ReadCache own_cache;
    LoadContext ctx;
    ctx.cache = cache != nullptr ? cache : &own_cache;
    ctx.share = &ctx.cache->host;
    ctx.objects = ctx.cache->objects;
    if (host_path && fs::path(*host_path).has_filename()) {
        std::error_code ec;
        fs::path canonical = fs::canonical(*host_path, ec);
        ctx.chain.push_back(ec ? *host_path : canonical.string());
    }
    const std::optional<fs::path> folder = host_folder(host_path);
    auto [status, detail] = load_in(drawing, name, folder, ctx, 0);
    ctx.cache->objects = ctx.objects;

    std::vector<Outcome> out;
    const std::shared_ptr<const Block>* b = drawing.block(name);
    out.push_back(Outcome{b ? (*b)->name : std::string(name), std::move(detail), status});
    for (std::string& note : ctx.notes)
        out.push_back(Outcome{std::string(), std::move(note), XrefStatus::unresolved});
    return out;
}

std::vector<Outcome> load_all(Drawing& drawing, const std::optional<std::string>& host_path) {
    std::vector<std::string> names;
    for (const auto& [key, block] : drawing.blocks)
        if (block->path && block->xrefStatus != XrefStatus::unloaded &&
            block->name.find('|') == std::string::npos)
            names.push_back(block->name);
    ReadCache cache;
    std::vector<Outcome> out;
    for (const std::string& n : names) {
        std::vector<Outcome> one = load(drawing, n, host_path, &cache);
        out.insert(out.end(), std::make_move_iterator(one.begin()),
                   std::make_move_iterator(one.end()));
    }
    return out;
}

} // namespace zendral_engine::cmd::xref::load
