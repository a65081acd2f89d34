// The -vports and vports.activate commands: dividing, joining and undividing
// model space, named viewport configurations, and making a tile current.
//
// Every check comes before the first change, so a command that fails leaves
// the drawing and the tiling as they were.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "../props_names.hpp"
#include "cmd/view/vports.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::view::vports {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::VportConfig;
using zendral_model::VportTile;

namespace {

constexpr std::string_view kVports = "-vports";

bool vp_is_active_name(std::string_view name) {
    return zendral_base::utf8::ascii_iequal(name, "*Active");
}

json vp_number(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

json vp_point(zendral_geom::Vec2 p) {
    return json::array({vp_number(p.x), vp_number(p.y)});
}

json vp_summary_of(const Live& live) {
    json tiles = json::array();
    for (std::size_t i = 0; i < live.tiles.size(); ++i) {
        const VportTile& t = live.tiles[i];
        // Tiles are numbered from 1 here, the same numbers that tile_param accepts.
        tiles.push_back(json{{"index", i + 1},
                             {"min", vp_point(t.lowerLeft)},
                             {"max", vp_point(t.upperRight)},
                             {"center", vp_point(t.center)},
                             {"height", vp_number(t.height)},
                             {"current", i == live.current}});
    }
    return json{{"tiles", std::move(tiles)}};
}

// Builds the answer from the session afresh, so after a change it shows the new tiling and not the
// copy the command started with.
EngineResult<JsonValue> vp_summary_result(const Session& s) {
    auto out = summary(s);
    if (!out) return fail(out.error());
    return JsonValue(std::move(*out));
}

EngineError vp_plain(std::string text) {
    return EngineError::message(std::move(text));
}

EngineError vp_plain(UserText said) {
    return EngineError::message(std::move(said));
}

// The option text: a text trimmed and lowered, a number as the JSON writer
// prints it, anything else (and nothing) the listing.
std::string vp_option(const json& args) {
    const json* v = member(args, "option");
    if (v == nullptr) return "list";
    if (v->is_string()) {
        return zendral_base::utf8::ascii_lower(
            zendral_base::utf8::trim(v->get_ref<const std::string&>()));
    }
    // An integer 2 becomes "2" and is handled like the typed option.
    if (v->is_number()) return v->dump();
    return "list";
}

// Tells the options that ask for a number of tiles from the others. run_vports needs this before
// it decides whether the request belongs to MVIEW.
std::optional<std::size_t> vp_count_option(std::string_view option) {
    if (option == "1" || option == "si" || option == "single") return 1;
    if (option == "2") return 2;
    if (option == "3") return 3;
    if (option == "4") return 4;
    return std::nullopt;
}

bool vp_shows_layout(const Session& s) {
    return s.has_document() && s.docs[s.current].layout.has_value();
}

// A count in a layout is a request for paper-space viewports.
EngineResult<JsonValue> vp_forward_to_mview(Session& s, const json& args, std::size_t count) {
    // MVIEW is reached through its command entry, and a missing entry is reported as an unknown
    // command.
    const CommandSpec* mview = s.find_spec("mview");
    if (mview == nullptr || mview->run == nullptr) {
        return fail(EngineError::unknown_command("mview"));
    }
    // The caller's arguments are copied, and a value that is not an object becomes an empty one.
    // `option` is replaced by `count`, while the remaining keys pass through unchanged.
    json forwarded = args.is_object() ? args : json::object();
    forwarded.erase("option");
    forwarded["count"] = static_cast<std::uint64_t>(count);
    return mview->run(s, forwarded);
}

// The tiles with the current one moved to the front, the others in order.
std::vector<VportTile> vp_current_first(const Live& live) {
    std::vector<VportTile> out;
    // A saved configuration has no field for the current tile. Its position at the front carries
    // that, and vp_restore relies on it.
    out.push_back(live.tiles[live.current]);
    for (std::size_t i = 0; i < live.tiles.size(); ++i) {
        if (i != live.current) out.push_back(live.tiles[i]);
    }
    return out;
}

// The aspect is merely carried along, since live works it out again from the canvas size whenever
// the tiling is read.
VportTile vp_with_view_of(const Rect& r, const VportTile& from) {
    return VportTile{r.first, r.second, from.center, from.height, from.aspect};
}

Rect vp_rect_of(const VportTile& t) {
    return Rect{t.lowerLeft, t.upperRight};
}

// Keeps the view of the current tile and spreads it over the whole area. No layout check is needed
// here, because run_vports sends counts in a layout to MVIEW first.
EngineResult<JsonValue> vp_single(Session& s, const Live& live) {
    const VportTile& cur = live.tiles[live.current];
    auto done = apply(s, {vp_with_view_of(Rect{{0.0, 0.0}, {1.0, 1.0}}, cur)}, 0);
    if (!done) return fail(done.error());
    return vp_summary_result(s);
}

EngineResult<JsonValue> vp_divide(Session& s, const json& args, const Live& live, std::size_t n) {
    if (auto ok = model_only(s); !ok) return fail(ok.error());
    const auto apply_to = str_param(args, "applyTo");
    // "display" divides the whole area and gives up the existing tiling. With another value or
    // none, just the current tile is divided.
    const bool whole = apply_to && zendral_base::utf8::ascii_iequal(*apply_to, "display");
    const VportTile& cur = live.tiles[live.current];
    const Rect target = whole ? Rect{{0.0, 0.0}, {1.0, 1.0}} : vp_rect_of(cur);
    const std::string arrangement(str_param(args, "arrangement").value_or(""));
    // Each piece will start with the view of the current tile, so a division changes the frames
    // but not what they look at.
    const auto pieces = split(target, n, arrangement);
    if (!pieces) {
        return fail(bad(kVports, "unknown arrangement `" + arrangement + "` for " +
                                     std::to_string(n) + " viewports"));
    }
    for (const Rect& p : *pieces) {
        // NaN-safe: a piece is usable only when it is provably large enough.
        if (!(p.second.x - p.first.x >= kMinPiece) || !(p.second.y - p.first.y >= kMinPiece)) {
            return fail(vp_plain(UserText("The current viewport is too small to divide.")));
        }
    }
    std::vector<VportTile> tiles;
    if (!whole) {
        for (std::size_t i = 0; i < live.tiles.size(); ++i) {
            if (i != live.current) tiles.push_back(live.tiles[i]);
        }
    }
    // `kept` is both the number of untouched tiles and the index of the first new piece. Dividing
    // one of 3 tiles in two gives kept = 2 and 4 tiles in all, and apply(…, 2) makes the first
    // piece current.
    const std::size_t kept = tiles.size();
    if (kept + pieces->size() > kMaxTiles) {
        return fail(vp_plain("At most " + std::to_string(kMaxTiles) + " viewports can be shown."));
    }
    for (const Rect& p : *pieces) tiles.push_back(vp_with_view_of(p, cur));
    auto done = apply(s, std::move(tiles), kept);
    if (!done) return fail(done.error());
    return vp_summary_result(s);
}

// The joined tile keeps the view of the dominant one, and the view of the other is lost.
EngineResult<JsonValue> vp_join(Session& s, const json& args, const Live& live) {
    if (vp_shows_layout(s)) {
        return fail(vp_plain(UserText("Tiled viewports are for the Model tab; use MVIEW in a layout.")));
    }
    const std::size_t count = live.tiles.size();
    auto dominant = tile_param(args, "dominant", count);
    if (!dominant) return fail(dominant.error());
    auto other = tile_param(args, "join", count);
    if (!other) return fail(other.error());
    if (!*other) return fail(bad(kVports, "`join` (the viewport to join) is required"));
    // The dominant tile may be left out and is then the current one, whereas `join` has no
    // default.
    const std::size_t d = dominant->value_or(live.current);
    const std::size_t o = **other;
    if (d == o) return fail(vp_plain(UserText("Select a different viewport to join.")));
    // Tested before anything is changed: two tiles that do not share a full side are refused.
    const auto merged = joined(vp_rect_of(live.tiles[d]), vp_rect_of(live.tiles[o]));
    if (!merged) return fail(vp_plain(UserText("The selected viewports do not form a rectangle.")));
    std::vector<VportTile> tiles;
    for (std::size_t i = 0; i < count; ++i) {
        if (i != d && i != o) tiles.push_back(live.tiles[i]);
    }
    tiles.push_back(vp_with_view_of(*merged, live.tiles[d]));
    // The merged tile was added last, so its index is the size less one. Joining tiles 0 and 1 of
    // 4 leaves the old 2 and 3 followed by the merged tile at index 2.
    const std::size_t current = tiles.size() - 1;
    auto done = apply(s, std::move(tiles), current);
    if (!done) return fail(done.error());
    return vp_summary_result(s);
}

std::string vp_name_arg(const json& args) {
    return std::string(zendral_base::utf8::trim(str_param(args, "name").value_or("")));
}

EngineResult<JsonValue> vp_save(Session& s, const json& args, const Live& live) {
    if (auto ok = model_only(s); !ok) return fail(ok.error());
    const std::string name = vp_name_arg(args);
    if (!valid_name(name)) {
        return fail(vp_plain("\"" + name + "\" is not a valid viewport configuration name."));
    }
    // What is saved is the live tiling, including views panned since it was installed. Undivided
    // model space is saved as a configuration of one tile.
    std::vector<VportTile> tiles = vp_current_first(live);
    auto drawing = s.doc_mut();
    if (!drawing) return fail(drawing.error());
    auto& configs = (*drawing)->vport_configs;
    // Saving under an existing name replaces that entry, whatever its case, and the new one goes
    // to the end of the list. The name check above keeps the active entry out of reach.
    std::erase_if(configs, [&name](const VportConfig& c) {
        return zendral_base::utf8::ascii_iequal(c.name, name);
    });
    configs.push_back(VportConfig{name, std::move(tiles)});
    return JsonValue(
        json{{"name", name},
             {"message", said_message(s, {UserText("Viewport configuration \"{name}\" saved.",
                                                   {{"name", std::string(name)}})})}});
}

const VportConfig* vp_find_named(const zendral_model::Drawing& d, std::string_view name) {
    for (const VportConfig& c : d.vport_configs) {
        // The active entry cannot be found by name, so restoring it is answered with the not-found
        // message.
        if (!vp_is_active_name(c.name) && zendral_base::utf8::ascii_iequal(c.name, name)) return &c;
    }
    return nullptr;
}

EngineResult<JsonValue> vp_restore(Session& s, const json& args) {
    if (auto ok = model_only(s); !ok) return fail(ok.error());
    const std::string name = vp_name_arg(args);
    const DocState& doc = s.docs[s.current];
    const VportConfig* found = doc.drawing ? vp_find_named(*doc.drawing, name) : nullptr;
    if (found == nullptr) {
        return fail(vp_plain("Could not find viewport configuration \"" + name + "\"."));
    }
    // The tiles are copied into the parameter before apply edits the list that `found` points
    // into, so `found` must not be used after this call. Index 0 fits because vp_save puts the
    // current tile first.
    auto done = apply(s, found->tiles, 0);
    if (!done) return fail(done.error());
    return vp_summary_result(s);
}

bool vp_matches_any(const std::vector<std::string>& patterns, std::string_view name) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [name](const std::string& p) { return qselect::wildcard(p, name); });
}

// Deletes saved configurations by wildcard pattern. There is no layout check, so it also works
// while a layout is shown, and the tiling on screen is not affected.
EngineResult<JsonValue> vp_delete(Session& s, const json& args) {
    const std::vector<std::string> patterns = names(args);
    if (patterns.empty()) return fail(bad(kVports, "`names` is required"));
    std::vector<std::string> matched;
    const DocState& doc = s.docs[s.current];
    if (doc.drawing) {
        for (const VportConfig& c : doc.drawing->vport_configs) {
            if (!vp_is_active_name(c.name) && vp_matches_any(patterns, c.name)) {
                matched.push_back(c.name);
            }
        }
    }
    // Checked before the drawing is taken for change, so that a miss leaves
    // the document untouched.
    if (matched.empty()) return fail(vp_plain(UserText("No matching viewport configurations found.")));
    auto drawing = s.doc_mut();
    if (!drawing) return fail(drawing.error());
    // The patterns were already resolved to names, so this compares the exact stored spelling.
    // Entries sharing one name are each counted in `matched` and all removed.
    std::erase_if((*drawing)->vport_configs, [&matched](const VportConfig& c) {
        return std::find(matched.begin(), matched.end(), c.name) != matched.end();
    });
    const std::string message =
        said_message(s, {UserText("{n} viewport configuration(s) deleted.",
                                  {{"n", std::to_string(matched.size())}})});
    return JsonValue(json{{"deleted", matched}, {"message", message}});
}

// Four fixed decimals for the listing, so 1/3 reads 0.3333. The JSON tiles keep the full values.
std::string vp_four(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

EngineResult<JsonValue> vp_list(Session& s, const json& args, const Live& live) {
    std::vector<std::string> patterns = names(args);
    // The patterns filter the saved configurations and not the current tiles. Without any, "*"
    // lets all names through.
    if (patterns.empty()) patterns.push_back("*");
    std::string message = "Current configuration:";
    for (std::size_t i = 0; i < live.tiles.size(); ++i) {
        const VportTile& t = live.tiles[i];
        // The current tile is marked with a star after its number, the others with a space so that
        // the columns line up.
        message += "\n  " + std::to_string(i + 1) + (i == live.current ? "*" : " ") + "  " +
                   vp_four(t.lowerLeft.x) + "," + vp_four(t.lowerLeft.y) + "  " +
                   vp_four(t.upperRight.x) + "," + vp_four(t.upperRight.y);
    }
    message += "\nSaved configurations:";
    json configurations = json::array();
    const DocState& doc = s.docs[s.current];
    if (doc.drawing) {
        for (const VportConfig& c : doc.drawing->vport_configs) {
            if (vp_is_active_name(c.name) || !vp_matches_any(patterns, c.name)) continue;
            configurations.push_back(json{{"name", c.name}, {"viewports", c.tiles.size()}});
            message += "\n  " + c.name + ": " + std::to_string(c.tiles.size()) + " viewport(s)";
        }
    }
    if (configurations.empty()) message += "\n  (none)";
    // The same listing is returned twice: as the tile summary with a `configurations` array, and
    // as readable text in `message`.
    json out = vp_summary_of(live);
    out["configurations"] = std::move(configurations);
    out["message"] = std::move(message);
    return JsonValue(std::move(out));
}

} // namespace

// Succeeds also when no document is open, because it rules out nothing but a shown layout.
EngineResult<void> model_only(const Session& session) {
    if (vp_shows_layout(session)) {
        return fail(vp_plain(UserText("Tiled viewports are for the Model tab; use MVIEW in a layout.")));
    }
    return {};
}

// Has three outcomes: an empty optional when the key is absent or null, an index from 0 for a
// valid number, and an error for anything else. Callers decide whether absence is allowed.
EngineResult<std::optional<std::size_t>> tile_param(const json& args, std::string_view key,
                                                    std::size_t count) {
    const json* v = member(args, key);
    if (v == nullptr || v->is_null()) return std::optional<std::size_t>{};
    std::optional<std::uint64_t> n;
    // Unsigned has to be tested first, because the JSON library also answers is_number_integer
    // with true for unsigned values.
    if (v->is_number_unsigned()) {
        n = v->get<std::uint64_t>();
    } else if (v->is_number_integer()) {
        // A negative number leaves `n` empty and so ends in the range error at the bottom.
        if (const auto i = v->get<std::int64_t>(); i >= 0) n = static_cast<std::uint64_t>(i);
    } else if (v->is_number_float()) {
        // A whole number written with a fraction part (2.0) is still a number
        // of a tile; anything beyond 2^53 is no tile number anyway.
        const double d = v->get<double>();
        // The range is checked before the cast, as converting a double that does not fit the
        // integer type is undefined. NaN fails the first comparison.
        if (d >= 0.0 && d <= 9007199254740992.0 && std::floor(d) == d) {
            n = static_cast<std::uint64_t>(d);
        }
    } else if (v->is_string()) {
        std::string_view t = zendral_base::utf8::trim(v->get_ref<const std::string&>());
        // One leading plus is allowed, since from_chars does not take one: " +3 " is read as 3,
        // while "++3" fails the digit test.
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        const bool digits = !t.empty() && std::all_of(t.begin(), t.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
        std::uint64_t parsed = 0;
        if (digits) {
            const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), parsed);
            // A number too long for 64 bits sets an error code and leaves `n` empty instead of
            // wrapping round to a small tile number.
            if (ec == std::errc{} && end == t.data() + t.size()) n = parsed;
        }
    }
    // Turns the number from 1 into an index from 0. With 3 tiles, 3 gives index 2, while 0 and 4
    // are refused.
    if (n && *n >= 1 && *n <= count) return std::optional<std::size_t>{*n - 1};
    return fail(bad(kVports, "`" + std::string(key) + "` must be a viewport number from 1 to " +
                                 std::to_string(count)));
}

std::vector<std::string> names(const json& args) {
    std::vector<std::string> out;
    const json* v = member(args, "names");
    // `name` is a fallback, read only if `names` is not there.
    if (v == nullptr) v = member(args, "name");
    if (v == nullptr) return out;
    const auto add = [&out](std::string_view piece) {
        const std::string_view t = zendral_base::utf8::trim(piece);
        // Blank pieces are dropped and the list stops growing at 1000 entries, without an error.
        if (!t.empty() && out.size() < 1000) out.emplace_back(t);
    };
    const auto add_split = [&add](std::string_view text) {
        for (std::size_t start = 0;;) {
            const std::size_t comma = text.find(',', start);
            // After the last comma the length is npos, which takes the rest of the text. "a, ,b"
            // yields a and b.
            add(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    };
    if (v->is_string()) {
        add_split(v->get_ref<const std::string&>());
    } else if (v->is_array()) {
        // Array elements are taken whole, without splitting at commas, and elements that are not
        // text are skipped.
        for (const json& e : *v) {
            if (e.is_string()) add(e.get_ref<const std::string&>());
        }
    }
    return out;
}

bool valid_name(std::string_view name) {
    // A leading star is kept for built-in names such as "*Active".
    if (name.empty() || name.front() == '*') return false;
    // The longest name accepted has a count of 255.
    if (zendral_base::utf8::count(name) >= 256) return false;
    // Control characters would break the lines of a saved drawing file.
    if (props::has_control_character(name)) return false;
    // The set includes the star, the question mark and the comma, which names and the pattern
    // matching of list and delete give a meaning of their own.
    constexpr std::string_view kForbidden = "<>/\\\":;?*|,=`";
    return name.find_first_of(kForbidden) == std::string_view::npos;
}

EngineResult<json> summary(const Session& session) {
    auto doc = session.state();
    if (!doc) return fail(doc.error());
    return vp_summary_of(live(**doc, session.canvas_size.x, session.canvas_size.y));
}

EngineResult<JsonValue> run_vports(Session& s, const json& args) {
    // The option is reduced to a trimmed, lowercase text once, and the comparisons below depend on
    // that.
    const std::string option = vp_option(args);
    if (const auto count = vp_count_option(option)) {
        // This comes before the document is read. A `layout` argument sends a count to MVIEW even
        // while model space is shown.
        if (vp_shows_layout(s) || member(args, "layout") != nullptr) {
            return vp_forward_to_mview(s, args, *count);
        }
    }
    auto doc = s.state();
    if (!doc) return fail(doc.error());
    // `now` is a copy of the tiling, so the commands can go on reading it while apply replaces the
    // configuration it came from.
    const Live now = live(**doc, s.canvas_size.x, s.canvas_size.y);

    if (option == "1" || option == "si" || option == "single") return vp_single(s, now);
    if (option == "2" || option == "3" || option == "4") {
        // The option is a single digit here, so subtracting '0' gives the count: "3" becomes 3.
        return vp_divide(s, args, now, static_cast<std::size_t>(option[0] - '0'));
    }
    if (option == "j" || option == "join") return vp_join(s, args, now);
    if (option == "s" || option == "save") return vp_save(s, args, now);
    if (option == "r" || option == "restore") return vp_restore(s, args);
    if (option == "d" || option == "delete") return vp_delete(s, args);
    if (option == "?" || option == "list") return vp_list(s, args, now);
    return fail(
        bad(kVports, "option must be single, 2, 3, 4, join, save, restore, delete or list"));
}

EngineResult<JsonValue> run_activate(Session& s, const json& args) {
    auto doc = s.state();
    if (!doc) return fail(doc.error());
    const VportConfig* config = (*doc)->drawing ? active_config(*(*doc)->drawing) : nullptr;
    // Undivided model space counts as one tile. Index 1 then passes tile_param, but activate_tile
    // refuses it because there is nothing to switch to.
    const std::size_t count = config ? config->tiles.size() : 1;
    auto index = tile_param(args, "index", count);
    if (!index) return fail(index.error());
    if (!*index) return fail(bad("vports.activate", "`index` is required"));
    if (auto done = s.activate_tile(**index); !done) return fail(done.error());
    return vp_summary_result(s);
}

// Runs the -vports command for a caller that has a count. Counts of 0 and 1 both become "single"
// and 3 becomes "3", while 5 becomes "5", which run_vports rejects as an unknown option.
EngineResult<JsonValue> tile_model(Session& s, const json& args, std::size_t count) {
    // Works on a copy, so the caller's arguments stay as they were. An `option` already among them
    // is overwritten.
    json request = args.is_object() ? args : json::object();
    request["option"] = count > 1 ? std::to_string(count) : std::string("single");
    return run_vports(s, request);
}

} // namespace zendral_engine::cmd::view::vports
