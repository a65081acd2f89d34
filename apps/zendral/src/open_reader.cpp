/*
 * Reads a DXF file in two steps: the reading and parsing need no session, and the returned
 * callback later hands the finished drawing to one. Failures of the first step come back as text,
 * most of them headed by the path, and no callback is made.
 */
#include "zendral_app/open_reader.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/session.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral {

namespace {

namespace fs = std::filesystem;
using zendral_base::fail;
using zendral_ui::opening::ReadResult;

std::string io_text(const zendral_io::IoError& e) {
    if (const auto* m = std::get_if<zendral_io::IoError::Message>(&e.v)) return m->text;
    return "unsupported file type `" + std::get<zendral_io::IoError::Unsupported>(e.v).ext + "`";
}

} // namespace

ReadResult read_drawing_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(path + ": " + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(path + ": " + std::strerror(errno));

    const fs::path p(path);
    // Lower case makes "PLAN.DXF" pass. The extension is checked after the file was read, so a
    // missing file is reported as such whatever its type.
    const std::string ext = zendral_base::utf8::ascii_lower(p.extension().string());
    if (ext != ".dxf")
        return fail("unsupported file type `" + ext.substr(ext.empty() ? 0 : 1) + "`");
    auto read = zendral_io::dxf_read::read(bytes);
    if (!read) return fail(path + ": " + io_text(read.error()));

    // Shared so that copies of the callback refer to one drawing.
    auto drawing = std::make_shared<zendral_doc::Drawing>(std::move(*read));
    std::string name = zendral_base::utf8::lossy(p.filename().string());
    return zendral_ui::opening::Adopt(
        [drawing, name, path](zendral_engine::Session& session)
            -> zendral_engine::EngineResult<zendral_engine::JsonValue> {
            // Moves the drawing out of the shared object, so the callback can deliver it only
            // once.
            const std::size_t index = session.open_drawing(std::move(*drawing), name, path);
            return zendral_engine::JsonValue(
                nlohmann::json{{"index", index}, {"warnings", nlohmann::json::array()}});
        });
}

} // namespace zendral
