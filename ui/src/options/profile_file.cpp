// The user profile exported to a file and imported from one. Unlike the
// profile read at start-up, which loads what it can, an import is all or
// nothing: a damaged or wrongly shaped file is refused with its reason and
// the current profile stays as it was.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "options/options.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/settings/options.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_ui::options {

namespace {

using nlohmann::json;
using zendral_base::fail;

// The size of a profile the application itself would read.
constexpr std::uint64_t kMaxProfileFile = 65536;

constexpr const char* kUiKeys[] = {"systemCursor",    "modelBackground", "paperBackground",
                                   "selectionColor",  "snapMarkerSize",  "timeSensitiveRightClick"};

bool is_ui_key(std::string_view key) {
    for (const char* k : kUiKeys)
        if (key == k) return true;
    return false;
}

std::optional<std::string> path_param(const json& args) {
    if (!args.is_object()) return std::nullopt;
    const auto it = args.find("path");
    if (it == args.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return std::nullopt;
    return it->get<std::string>();
}

// A control request never waits on a file dialog.
std::optional<RunResult> refuse_dialog(const CadApp& app) {
    if (!app.control_call) return std::nullopt;
    return RunResult(fail(std::string("give the profile file in the arguments (`path`)")));
}

RunResult export_to(CadApp& app, const std::string& path) {
    if (auto written = zendral_base::disk::replace_file(path, app.profile_json()); !written)
        return fail("Can't export the profile to " + path + ": " + written.error());
    app.session.echo("Profile exported to " + path);
    return zendral_base::JsonBox(json{{"path", path}});
}

RunResult import_from(CadApp& app, const std::string& path) {
    const auto kept = [&](const std::string& why) {
        const std::string text =
            "Can't import the profile from " + path + ": " + why + ". The current profile is kept.";
        app.session.echo(text);
        return RunResult(fail(text));
    };
    auto bytes = zendral_base::disk::read_regular_file(path, kMaxProfileFile);
    if (!bytes) return kept(bytes.error().text);
    auto applied = import_profile(app, *bytes);
    if (!applied) return kept(applied.error());
    app.session.echo("Profile imported from " + path);
    return zendral_base::JsonBox(std::move(*applied));
}

} // namespace

zendral_base::Result<json, std::string> import_profile(CadApp& app, std::string_view text) {
    const json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) return fail(std::string("the file is not JSON text"));
    if (!doc.is_object()) return fail(std::string("a profile is a JSON object"));

    json args = json::object();
    for (const auto& [key, value] : doc.items()) {
        if (key == "version") {
            if (value != json(1)) return fail(std::string("`version` must be 1"));
        } else if (key == "sysvars") {
            if (!value.is_object()) return fail(std::string("`sysvars` must be an object"));
            for (const auto& [name, setting] : value.items()) {
                if (!zendral_engine::cmd::options::is_profile_var(name))
                    return fail("`" + name + "` is not a profile setting");
                // Without a drawing there are no spacings to set; the
                // application's own start-up skips them the same way.
                const std::string upper = zendral_base::utf8::ascii_upper(
                    zendral_base::utf8::trim(name));
                if (!app.session.has_document() && (upper == "SNAPUNIT" || upper == "GRIDUNIT"))
                    continue;
                args[name] = setting;
            }
        } else if (is_ui_key(key)) {
            args[key] = value;
        } else {
            return fail("`" + key + "` is not part of a profile");
        }
    }
    // One call: every value is checked before anything changes, and a
    // refusal leaves everything as it was.
    auto outcome = route(app, "options", args);
    if (!outcome || !*outcome) return fail(outcome ? outcome->error() : std::string("refused"));
    return (*outcome)->get();
}

std::optional<RunResult> profile_route(CadApp& app, std::string_view name, const json& args) {
    const bool exporting = name == "ui.profile.export";
    if (!exporting && name != "ui.profile.import") return std::nullopt;
    if (!args.is_null() && !args.is_object())
        return RunResult(fail(std::string(name) + ": expected an object"));
    if (auto path = path_param(args)) return exporting ? export_to(app, *path) : import_from(app, *path);
    if (args.is_object() && args.contains("path"))
        return RunResult(fail(std::string("`path` must be a file path")));
    if (auto refused = refuse_dialog(app)) return refused;
    if (exporting) {
        if (!app.services.save_dialog) return RunResult(zendral_base::JsonBox());
        std::optional<RunResult> outcome;
        const auto save = [&](const std::string& path) -> std::optional<std::string> {
            outcome = export_to(app, path);
            if (*outcome) return std::nullopt;
            return outcome->error();
        };
        if (!app.ask_save("profile.json", save) || !outcome) return RunResult(zendral_base::JsonBox());
        return std::move(*outcome);
    }
    if (!app.services.open_dialog) return RunResult(zendral_base::JsonBox());
    const std::optional<std::string> path = app.ask_open();
    if (!path) return RunResult(zendral_base::JsonBox());
    return import_from(app, *path);
}

} // namespace zendral_ui::options
