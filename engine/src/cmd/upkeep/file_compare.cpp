// COMPARE: finding the other drawing, collecting and pairing the objects of
// the shown space, and the result with its lists, counts and change areas.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "../file_detail.hpp"
#include "session/result_message.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/upkeep/compare.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::file::compare {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;

namespace {

// Compares the objects of the space shown in the current drawing with the same space of another
// drawing. Control starts in run_compare: other_drawing finds the second drawing, objects signs
// what each side shows, and pair matches the two lists by handle and signature. The pairs are
// indexes into those lists, so the lists must outlive them. The outcome leaves in two forms, a
// JSON result with capped lists and session.comparison with the full handle lists, which later
// stepping through the change areas relies on.
constexpr std::string_view kCompare = "compare";

// Folds only A to Z, so the result doesn't depend on the locale; any other byte, such as part of
// an accented letter, must match exactly.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The document a `document` member names, or none.
std::optional<std::size_t> named_document(const Session& session, const json& value) {
    if (value.is_string()) {
        const std::string_view wanted = trim(value.get_ref<const std::string&>());
        for (std::size_t i = 0; i < session.docs.size(); ++i)
            if (same_ignoring_ascii_case(session.docs[i].name, wanted)) return i;
        return std::nullopt;
    }
    // Whole numbers written as such; 2.0 or 1e0 name no document.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n < session.docs.size()) return static_cast<std::size_t>(n);
    } else if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n >= 0 && static_cast<std::uint64_t>(n) < session.docs.size())
            return static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

// The part of a path after its last slash or back-slash.
std::string display_name(std::string_view path) {
    // Both separators count on every platform: "plans\a/b.dxf" gives "b.dxf". A path that ends in
    // a separator gives an empty name.
    const std::size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// `name` goes to the reader, while `shown` is the name for the user and stands in front of each
// error. IO.get() must be set, which other_drawing tests before it calls here.
zendral_base::Result<Other, std::string> read_other(std::string_view bytes, std::string_view name,
                                                    std::string shown) {
    const IoHooks* io = IO.get();
    try {
        ReadResult read = io->read(bytes, name);
        if (!read) return fail(shown + ": " + read.error());
        return Other{std::make_shared<const Drawing>(std::move(*read)), std::move(shown)};
    } catch (...) {
        // A reader fault loses nothing: this drawing and the session are untouched.
        return fail(shown + ": the file could not be read");
    }
}

json handle_text(Handle h) {
    return h.hex();
}

json number(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

json region_json(const zendral_geom::Bounds2& b) {
    return json::array({json::array({number(b.min.x), number(b.min.y)}),
                        json::array({number(b.max.x), number(b.max.y)})});
}

// {handle, type} of the first kMaxListed handles found in the drawing.
json listed(const Drawing& drawing, std::span<const Handle> handles) {
    json out = json::array();
    // The cap counts handles visited, not entries written, so a handle that is skipped shortens
    // the list and doesn't pull in a later one.
    const std::size_t n = std::min(handles.size(), kMaxListed);
    for (std::size_t i = 0; i < n; ++i) {
        const zendral_model::EntityPtr* e = drawing.entity(handles[i]);
        if (e == nullptr || !*e) continue;
        out.push_back({{"handle", handle_text(handles[i])}, {"type", (*e)->kind.type_name()}});
    }
    return out;
}

} // namespace

// Signs the model space when no layout is given, else the layout of exactly that name. A layout
// the drawing lacks gives an empty list, not an error, so all objects of the other side then count
// as added or removed. `truncated` is only ever set here, so one flag can serve both drawings. The
// list points at entities held by the drawing, which must stay alive while the list is used.
std::vector<Obj> objects(const Drawing& drawing, const std::optional<std::string>& layout,
                         bool& truncated) {
    std::vector<Obj> out;
    // One Signer for the whole list lets later references to a block reuse the content hash in its
    // memo.
    Signer signer(drawing);
    const zendral_model::EntityStore* store = nullptr;
    if (!layout) {
        store = &drawing.model;
    } else {
        for (const zendral_model::Layout& l : drawing.layouts) {
            if (l.name == *layout) {
                store = &l.entities;
                break;
            }
        }
    }
    if (store == nullptr) return out;
    out.reserve(std::min(store->size(), kMaxObjects));
    for (const zendral_model::EntityPtr& e : *store) {
        // Tested before an object is added, so a space with exactly kMaxObjects objects isn't
        // reported as truncated.
        if (out.size() >= kMaxObjects) {
            truncated = true;
            break;
        }
        out.push_back(Obj{e.get(), signer.geometry(*e, 0), properties(*e)});
    }
    return out;
}

// Sources are tried in the order `document`, `path`, `data`. The first one present decides, and
// its failure is returned without trying the next. A null `document` counts as absent.
zendral_base::Result<Other, std::string> other_drawing(const Session& session, const json& args) {
    if (const json* doc = member(args, "document"); doc != nullptr && !doc->is_null()) {
        const std::optional<std::size_t> index = named_document(session, *doc);
        if (!index) {
            return fail("no open drawing " +
                        doc->dump(-1, ' ', false, json::error_handler_t::replace));
        }
        // Shares ownership of the open drawing, so it stays alive for the comparison even if that
        // document is closed.
        const DocState& chosen = session.docs[*index];
        return Other{chosen.drawing, chosen.name};
    }
    // Checked only after `document`, so two open drawings can be compared even when no file reader
    // is installed.
    if (IO.get() == nullptr) return fail(std::string(kNoFileFormats));
    if (const auto path = str_param(args, "path")) {
        // The system would end the name at a NUL and read another file.
        if (path->find('\0') != std::string_view::npos)
            return fail(std::string("`path` must not contain a NUL character"));
        const std::string p(*path);
        auto bytes = detail::read_whole_file(p);
        if (!bytes) return fail(p + ": " + bytes.error());
        return read_other(*bytes, p, display_name(p));
    }
    if (const auto data = str_param(args, "data")) {
        auto bytes = base64_decode(*data);
        if (!bytes) return fail(std::string("invalid base64"));
        std::string name(str_param(args, "name").value_or("Drawing.dxf"));
        const std::string shown = name;
        return read_other(*bytes, name, shown);
    }
    return fail(std::string("`path`, `data` (base64) or `document` is required"));
}

// Matches in three passes, and each object is used at most once. Afterwards here.size() equals
// common + changed + added, and there.size() equals common + changed + removed. The order of the
// passes matters: if A1 and A2 are identical copies here and only A2 exists there, matching
// handles first pairs A2 with A2 and reports A1 as added. Matching by content first would pair A1
// with A2 and report A2 instead.
Pairing pair(std::span<const Obj> here, std::span<const Obj> there) {
    Pairing out;
    std::vector<bool> here_paired(here.size(), false);
    std::vector<bool> there_paired(there.size(), false);
    std::unordered_map<std::uint64_t, std::size_t> there_by_handle;
    there_by_handle.reserve(there.size());
    // When a handle occurs twice, emplace keeps the first position.
    for (std::size_t j = 0; j < there.size(); ++j)
        there_by_handle.emplace(there[j].entity->handle.value, j);

    // Same handle, same content.
    for (std::size_t i = 0; i < here.size(); ++i) {
        const auto found = there_by_handle.find(here[i].entity->handle.value);
        if (found == there_by_handle.end()) continue;
        const Obj& o = there[found->second];
        if (there_paired[found->second]) continue;
        if (o.geometry == here[i].geometry && o.properties == here[i].properties) {
            here_paired[i] = there_paired[found->second] = true;
            ++out.common;
        }
    }

    // Same content under another handle: the unpaired objects of the other
    // list by signature pair, taken lowest position first.
    struct PairHash {
        // Multiplying one half makes the hash depend on the order; a plain XOR would give (a, b)
        // and (b, a) the same value and turn every (x, x) into 0. A collision costs only time,
        // since the map still compares the full pairs.
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& k) const {
            return static_cast<std::size_t>(k.first ^ (k.second * 0x9E3779B97F4A7C15ULL));
        }
    };
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>,
                       std::pair<std::size_t, std::vector<std::size_t>>, PairHash>
        free_by_content;
    for (std::size_t j = 0; j < there.size(); ++j) {
        if (there_paired[j]) continue;
        free_by_content[{there[j].geometry, there[j].properties}].second.push_back(j);
    }
    for (std::size_t i = 0; i < here.size(); ++i) {
        if (here_paired[i]) continue;
        const auto found = free_by_content.find({here[i].geometry, here[i].properties});
        if (found == free_by_content.end()) continue;
        // Bound by reference so that the advanced cursor stays in the map. With positions 4, 7 and
        // 9 and two matching objects here, the first takes 4 and the second 7; 9 is left for the
        // handle pass below or the removed list.
        auto& [next, positions] = found->second;
        if (next == positions.size()) continue;
        const std::size_t j = positions[next++];
        here_paired[i] = there_paired[j] = true;
        ++out.common;
    }

    // Same handle and kind, changed content.
    for (std::size_t i = 0; i < here.size(); ++i) {
        if (here_paired[i]) continue;
        const auto found = there_by_handle.find(here[i].entity->handle.value);
        if (found == there_by_handle.end() || there_paired[found->second]) continue;
        const Obj& o = there[found->second];
        // type_name() gives C strings, so their text is compared, not their pointers. A handle
        // that is a line here and a circle there stays unpaired and is reported as one added and
        // one removed object.
        if (std::strcmp(o.entity->kind.type_name(), here[i].entity->kind.type_name()) != 0)
            continue;
        here_paired[i] = there_paired[found->second] = true;
        // At least one flag is true: with equal signatures the first pass would have paired these
        // two, as a partner that is free now was free then too.
        out.changed.push_back(Changed{i, found->second, o.geometry != here[i].geometry,
                                      o.properties != here[i].properties});
    }

    for (std::size_t i = 0; i < here.size(); ++i)
        if (!here_paired[i]) out.added.push_back(i);
    for (std::size_t j = 0; j < there.size(); ++j)
        if (!there_paired[j]) out.removed.push_back(j);
    return out;
}

EngineResult<JsonValue> run_compare(Session& session, const json& args) {
    auto other = other_drawing(session, args);
    if (!other) return fail(bad(kCompare, other.error()));
    if (!session.has_document()) return fail(EngineError::no_document());
    DocState& doc = session.docs[session.current];
    // Holds its own reference to the drawing, because the object lists below keep plain pointers
    // to its entities.
    const std::shared_ptr<const Drawing> here_drawing = doc.drawing;
    // Compares the objects, not their names: the same file read again from disk is a separate
    // Drawing and gets past this test.
    if (here_drawing.get() == other->drawing.get())
        return fail(bad(kCompare, UserText("a drawing can't be compared with itself")));
    const std::optional<std::string> layout = doc.layout;
    const Drawing& there_drawing = *other->drawing;

    bool truncated = false;
    const std::vector<Obj> here = objects(*here_drawing, layout, truncated);
    const std::vector<Obj> there = objects(there_drawing, layout, truncated);
    const Pairing p = pair(here, there);

    Comparison c;
    c.other_name = other->name;
    c.added.reserve(p.added.size());
    for (const std::size_t i : p.added) c.added.push_back(here[i].entity->handle);
    c.removed.reserve(p.removed.size());
    for (const std::size_t j : p.removed) c.removed.push_back(there[j].entity->handle);
    c.changed.reserve(p.changed.size());
    for (const Changed& ch : p.changed)
        c.changed.emplace_back(here[ch.here].entity->handle, there[ch.there].entity->handle);
    c.regions = regions(*here_drawing, there_drawing, c.added, c.removed, c.changed);
    c.layout = layout;
    c.other = other->drawing;
    // step() checks this id against the current document, so the areas are offered only in the
    // drawing they were computed for.
    c.doc = doc.id;
    c.common = p.common;
    c.truncated = truncated;

    json changed = json::array();
    for (std::size_t k = 0; k < p.changed.size() && k < kMaxListed; ++k) {
        const Changed& ch = p.changed[k];
        const Handle h = here[ch.here].entity->handle;
        const zendral_model::EntityPtr* e = here_drawing->entity(h);
        if (e == nullptr || !*e) continue;
        // The last branch needs no test of its own, because pair() sets at least one of the two
        // flags.
        const char* what = ch.geometry && ch.properties ? "geometry and properties"
                           : ch.geometry                ? "geometry"
                                                        : "properties";
        changed.push_back({{"handle", handle_text(h)},
                           {"other", handle_text(there[ch.there].entity->handle)},
                           {"type", (*e)->kind.type_name()},
                           {"what", what}});
    }
    json regions_out = json::array();
    for (const zendral_geom::Bounds2& b : c.regions) regions_out.push_back(region_json(b));

    std::vector<UserText::Value> values{{"other", c.other_name},
                                        {"added", std::to_string(c.added.size())},
                                        {"removed", std::to_string(c.removed.size())},
                                        {"changed", std::to_string(c.changed.size())},
                                        {"common", std::to_string(c.common)},
                                        {"most", std::to_string(kMaxObjects)}};
    // Just one arm of the conditional is evaluated, so `values` is moved from once although both
    // arms name it.
    std::string message = said_message(
        session, {truncated ? UserText("Compared with {other}: {added} only in this drawing, "
                                       "{removed} only in {other}, {changed} changed, {common} the "
                                       "same (only the first {most} objects of each were compared).",
                                       std::move(values))
                            : UserText("Compared with {other}: {added} only in this drawing, "
                                       "{removed} only in {other}, {changed} changed, {common} the "
                                       "same.",
                                       std::move(values))});

    // The counts come from the full handle lists: with more than kMaxListed added objects, "added"
    // is cut short while counts.added still gives the whole number.
    json result = {
        {"other", c.other_name},
        {"added", listed(*here_drawing, c.added)},
        {"removed", listed(there_drawing, c.removed)},
        {"changed", std::move(changed)},
        {"counts",
         {{"added", c.added.size()},
          {"removed", c.removed.size()},
          {"changed", c.changed.size()},
          {"common", c.common}}},
        {"regions", std::move(regions_out)},
        {"truncated", truncated},
        {"message", std::move(message)},
    };

    // Stored last, because the result above still reads c, and a call that fails earlier leaves
    // the previous comparison in place.
    session.comparison = std::move(c);
    session.touch();
    return JsonValue(std::move(result));
}

} // namespace zendral_engine::cmd::file::compare
