// EXPORT. The write operation picks its writer by the name "export.<format>",
// never by the user's path, so a format given beside a path of another
// extension wins. The file is made from a snapshot of the drawing, off the
// interface thread in the window. Nothing here changes the drawing or the
// document.
#include "cmd/file/exchange_export.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../file_detail.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/session/writes.hpp"

namespace zendral_engine::cmd::exchange {

namespace {

using nlohmann::json;
using zendral_base::fail;
namespace utf8 = zendral_base::utf8;

constexpr std::string_view kExport = "export";
constexpr std::array<std::string_view, 5> kExportFormats = {"dxf", "dwg", "svg", "png", "pdf"};

} // namespace

std::string export_format(std::optional<std::string_view> format,
                          std::optional<std::string_view> path) {
    if (format) {
        std::string_view text = utf8::trim(*format);
        while (text.starts_with('.')) text.remove_prefix(1);
        return utf8::ascii_lower(text);
    }
    if (!path) return {};
    const std::size_t slash = path->rfind('/');
    const std::string_view last = slash == std::string_view::npos ? *path : path->substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || last == "..") return {};
    return utf8::ascii_lower(last.substr(dot + 1));
}

EngineResult<JsonValue> run_export(Session& session, const json& args) {
    const file::IoHooks* io = file::IO.get();
    if (io == nullptr || !io->write) return fail(bad(kExport, file::kNoFileFormats));

    const std::optional<std::string_view> path = str_param(args, "path");
    const std::string format = export_format(str_param(args, "format"), path);
    if (std::find(kExportFormats.begin(), kExportFormats.end(), format) == kExportFormats.end())
        return fail(bad(kExport, "`format` must be dxf, dwg, svg, png or pdf (or give a `path` "
                                 "with one of those extensions)"));

    auto state = session.state();
    if (!state) return fail(state.error());
    // Written from the drawing as it is now, whatever is done to it while
    // the bytes are made.
    const DrawingPtr snapshot = (*state)->drawing;
    std::optional<std::string> target;
    if (path) target = std::string(*path);

    writes::Work work;
    work.verb = writes::Verb::Exporting;
    work.name = target ? writes::shown_name(*target) : (*state)->name;
    work.outputs.push_back(writes::Output{
        std::string(kExport), {}, target,
        [io, snapshot, format]() -> writes::Bytes { return io->write(*snapshot, "export." + format); },
        {}, {}});
    work.finish = [format](Session& session, std::vector<writes::Made> made) -> EngineResult<JsonValue> {
        if (made.empty()) return fail(bad(kExport, "nothing was written"));
        writes::Made& file = made.front();
        json result = {{"bytes", file.size}, {"format", format}};
        if (file.target) {
            result["path"] = *file.target;
            result["message"] =
                said_message(session, {UserText("Exported to {path}", {{"path", *file.target}})});
        } else {
            result["data"] = file::base64_encode(file.bytes);
        }
        return JsonValue(std::move(result));
    };
    return writes::perform(session, std::move(work));
}

} // namespace zendral_engine::cmd::exchange
