#include "zendral_base/loaded_libraries.hpp"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace zendral_base {

namespace {

struct Walk {
    std::initializer_list<std::string_view> parts;
    std::vector<std::string> paths;
};

} // namespace

void keep_loaded(std::initializer_list<std::string_view> parts) {
    // The walk only notes the paths. dl_iterate_phdr holds the loader's list
    // lock while it calls back, and a dlopen made from there waits for the
    // loader's own lock; a thread in the middle of loading a library holds
    // that one and waits for the list. Both would wait for good.
    Walk walk{parts, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& w = *static_cast<Walk*>(data);
            const std::string_view path = info->dlpi_name != nullptr ? info->dlpi_name : "";
            for (const std::string_view part : w.parts) {
                if (path.find(part) == std::string_view::npos) continue;
                w.paths.emplace_back(path);
                break;
            }
            return 0;
        },
        &walk);
    // A library unloaded since the walk is not loaded again: RTLD_NOLOAD.
    // The handle is dropped on purpose, and with it the way to close it.
    for (const std::string& path : walk.paths)
        (void)dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace zendral_base
