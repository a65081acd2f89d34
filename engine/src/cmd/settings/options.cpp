/*
 * Reports, changes, resets and restores the session variables named in PROFILE_VARS, the one list
 * that decides both what is reported and what may be written. Changes through apply and
 * run_options are all or nothing: both copy the settings and the two header spacings first, then
 * send each member through sysvars::set, and put everything back at the first refusal. restore is
 * lenient instead, skipping what it cannot use and keeping the rest.
 */
#include "zendral_engine/cmd/settings/options.hpp"

#include <cstddef>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/settings.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"

namespace zendral_engine::cmd::options {

using nlohmann::json;
using zendral_base::fail;
namespace utf8 = zendral_base::utf8;

namespace {

// A stored profile is read no further than this many members.
constexpr std::size_t kRestoreLimit = 256;

// Errors from apply carry the command name "options" too, since both entry points build their
// messages here.
EngineError bad(std::string message) {
    return EngineError::invalid_params("options", std::move(message));
}

// The drawing-header spacings that a profile may write. They live outside
// the session's settings, so a refused change puts them back by hand and a
// failed command leaves the drawing as it was.
struct HeaderSnapshot {
    // An empty value means there was no drawing or nothing to read, and put_back then leaves that
    // spacing alone.
    std::optional<json> snapunit;
    std::optional<json> gridunit;

    // Has to run before the first write, or the snapshot would hold the new spacing.
    static HeaderSnapshot take(const Session& session) {
        if (!session.has_document()) return {};
        return {sysvars::get(session, "SNAPUNIT"), sysvars::get(session, "GRIDUNIT")};
    }
    // Compares before writing, so a refusal that came before any spacing changed causes no write
    // to the drawing.
    void put_back(Session& session) const {
        if (!session.has_document()) return;
        if (snapunit && sysvars::get(session, "SNAPUNIT") != snapunit)
            (void)sysvars::set(session, "SNAPUNIT", *snapunit);
        if (gridunit && sysvars::get(session, "GRIDUNIT") != gridunit)
            (void)sysvars::set(session, "GRIDUNIT", *gridunit);
    }
};

// The reset defaults; the other profile variables keep their values.
void reset_defaults(Settings& s) {
    // 4096 + 32 + 4 + 1, which in the snap mode table of SETTINGS is Extension, Intersection,
    // Center and Endpoint.
    s.osmode = 4133;
    s.polarmode = true;
    s.otrack = true;
    s.polarFlags = 0;
    // Held in radians, so this is 90 degrees.
    s.polarang = std::numbers::pi / 2.0;
    s.polaraddang.clear();
    s.orthomode = false;
    s.gridmode = true;
    s.snapmode = false;
    s.gridmajor = 5;
    s.dynmode = true;
    s.dynpiCartesian = false;
    s.dynpiAbsolute = false;
    s.osnaphatch = false;
    s.lwdisplay = false;
    s.qpmode = false;
    s.pickbox = 3.0;
    s.aperture = 10.0;
    s.gripsize = 5.0;
    s.cursorsize = 5.0;
    s.pickfirst = true;
    s.pickadd = true;
    s.maxarray = 100000;
}

// Applies the members in byte order of their names; the first refusal ends
// the walk with its error, leaving the putting back to the caller.
EngineResult<void> apply_members(Session& session, const json& object) {
    for (const auto& [name, value] : object.items()) {
        // Checked before the write, so a system variable outside the profile is refused untouched.
        // Members sorted before the refused one have already been set by then.
        if (!is_profile_var(name)) return fail(bad(name + " is not a profile setting"));
        if (auto set = sysvars::set(session, name, value); !set)
            return fail(bad("invalid value for " + utf8::ascii_upper(name) + ": " +
                            set.error().text()));
    }
    return {};
}

} // namespace

bool is_profile_var(std::string_view name) {
    // Surrounding space and letter case do not count, so " osmode " matches OSMODE.
    const std::string_view trimmed = utf8::trim(name);
    for (std::string_view var : PROFILE_VARS)
        if (utf8::ascii_iequal(trimmed, var)) return true;
    return false;
}

json profile(const Session& session) {
    json out = json::object();
    // A variable without a readable value is left out, not reported as null.
    for (std::string_view name : PROFILE_VARS)
        if (auto value = sysvars::get(session, name)) out[std::string(name)] = std::move(*value);
    return out;
}

EngineResult<void> apply(Session& session, const json& value) {
    if (!value.is_object()) return fail(bad("expected an object of profile variables"));
    const Settings before = session.settings;
    const HeaderSnapshot header = HeaderSnapshot::take(session);
    if (auto r = apply_members(session, value); !r) {
        session.settings = before;
        header.put_back(session);
        return r;
    }
    return {};
}

void restore(Session& session, const json& value) {
    if (!value.is_object()) return;
    std::size_t seen = 0;
    for (const auto& [name, member] : value.items()) {
        // Skipped members count towards the limit as well: with 300 members, the first 256 in name
        // order are looked at.
        if (seen++ == kRestoreLimit) break;
        if (!is_profile_var(name)) continue;
        // Copied anew for each member, so a refusal gives up that member alone and keeps those set
        // before it.
        const Settings before = session.settings;
        if (!sysvars::set(session, name, member)) session.settings = before;
    }
}

EngineResult<JsonValue> run_options(Session& session, const json& args) {
    // Null arguments only report. An empty object takes the longer path: it changes nothing, but
    // touches the session and gets no message.
    if (args.is_null()) {
        json out = profile(session);
        out["message"] = R"(Options: change profile settings with SETVAR, or OPTIONS {"NAME": value})";
        return JsonValue(std::move(out));
    }
    if (!args.is_object()) return fail(bad("expected an object"));

    // Picked out before anything is applied, because upper-case names sort ahead of "reset" and a
    // single walk would let the defaults overwrite them.
    bool reset = false;
    json members = json::object(); // kept sorted by name, as JSON objects are
    for (const auto& [name, value] : args.items()) {
        if (name != "reset") {
            members[name] = value;
            continue;
        }
        if (value.is_boolean()) {
            reset = value.get<bool>();
        } else if (!value.is_null()) {
            return fail(bad("`reset` must be true or false"));
        }
    }

    const Settings before = session.settings;
    const HeaderSnapshot header = HeaderSnapshot::take(session);
    // Defaults go in first so that given members win: reset with PICKBOX 5 sets the default 3 and
    // then applies 5.
    if (reset) reset_defaults(session.settings);
    if (auto r = apply_members(session, members); !r) {
        // Undoes the reset as well.
        session.settings = before;
        header.put_back(session);
        return fail(r.error());
    }
    session.touch();
    return JsonValue(profile(session));
}

} // namespace zendral_engine::cmd::options
