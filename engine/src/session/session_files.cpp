// The last step of opening a file in the background, on the interface thread.
#include <string>
#include <utility>

#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine {

EngineResult<JsonValue> Session::finish_open(cmd::file::ReadFile read) {
    const std::size_t before = docs.size();
    try {
        return cmd::file::finish_open(*this, std::move(read));
    } catch (...) {
        // Whatever the step added goes again; the documents that were open
        // stay as they were.
        if (docs.size() > before)
            docs.erase(docs.begin() + static_cast<std::ptrdiff_t>(before), docs.end());
        if (current >= docs.size()) current = docs.empty() ? 0 : docs.size() - 1;
        return zendral_base::fail(EngineError::internal("open", "panic"));
    }
}

} // namespace zendral_engine
