// Saving a drawing that kept what another program's file held beyond the
// model, for the tests that check it survives: each save way through the
// file dispatch, the save opened again and saved once more (the second save
// must be the first, byte for byte), and what the independent reader lists
// of the original file and of each save with one of its scripts.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../reader_json.hpp"
#include "save_round_trip.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io::test {

// The saves a drawing gets: the newest release in ASCII, the first one with
// multileader records in binary, and release 2000 written as one list.
inline std::vector<SaveWay> kept_save_ways() {
    using zendral_dxf::Version;
    return {{{Version::R2018, "2018"}, false, true},
            {{Version::R2007, "2007"}, true, true},
            {{Version::R2000, "2000"}, false, false}};
}

// One drawing saved one way, and the saves of a drawing each way with their
// second saves compared (`saved_twice`), as the other save tests make them.
using KeptSave = Saved;

// What the independent reader's script lists of the file a drawing was
// opened from and of each of its saves, in the order of the saves; null,
// with a test failure, for a file it cannot read.
struct KeptListing {
    nlohmann::json original;
    std::vector<nlohmann::json> saves;
};

inline KeptListing listed(const std::filesystem::path& script, const std::string& source,
                          const std::vector<KeptSave>& saves, const std::string& what) {
    const std::filesystem::path file = save_folder() / what / "source.dxf";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << source;
    std::vector<std::string> files;
    for (const KeptSave& s : saves) files.push_back(s.file);
    files.push_back(file.string());
    KeptListing out;
    for (auto& one : reader_arrays(script, files))
        out.saves.push_back(one && one->size() == 1 ? (*one)[0] : nlohmann::json());
    out.original = out.saves.back();
    out.saves.pop_back();
    return out;
}

// The entity of a handle in model space or a layout; null when none has it.
inline const zendral_model::Entity* entity_of(const zendral_model::Drawing& d,
                                              std::string_view handle) {
    const auto h = zendral_model::Handle::parse_hex(handle);
    const zendral_model::EntityPtr* e = h ? d.entity(*h) : nullptr;
    return e ? e->get() : nullptr;
}

} // namespace zendral_io::test
