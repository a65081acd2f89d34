// Saving a drawing every way a user can (every release, ASCII and binary,
// through the save of the file dispatch, which streams its records into the
// bytes, and as one whole list of groups) and reading each save back: in the
// program, and with the independent reader's record census
// (data/dxf_save_census.py).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../io_test_util.hpp"
#include "../reader_json.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io::test {

// One way of saving: a release, ASCII or binary, and whether the bytes come
// from the dispatch's save (records streamed into the bytes) or from the
// whole list of groups written by the tag codec.
struct SaveWay {
    SaveRelease release;
    bool binary = false;
    bool streamed = true;

    // "2018 binary streamed", for messages and file names.
    std::string name() const {
        return std::string(release.name) + (binary ? " binary" : " ascii") +
               (streamed ? " streamed" : " listed");
    }
};

// Every release, ASCII then binary, streamed then listed.
inline std::vector<SaveWay> every_save_way() {
    std::vector<SaveWay> out;
    for (const SaveRelease& r : kSaveReleases)
        for (const bool binary : {false, true})
            for (const bool streamed : {true, false}) out.push_back({r, binary, streamed});
    return out;
}

// The bytes of the save; empty, with a test failure, when the save fails.
inline std::string save_bytes(const zendral_model::Drawing& drawing, const SaveWay& way) {
    if (way.streamed) {
        auto bytes = write_with(drawing, "saved.dxf", {way.binary, way.release.version});
        if (!bytes) {
            ADD_FAILURE() << way.name() << ": the save failed: " << bytes.error().display();
            return {};
        }
        return std::move(*bytes);
    }
    const zendral_dxf::Version v = way.release.version;
    const auto tags = dxf_write::tags_for(drawing, v, v);
    const zendral_dxf::TextForm form = dxf_write::text_form(drawing, v);
    return way.binary ? zendral_dxf::write_binary(tags, form)
                      : zendral_dxf::write_ascii_as(tags, form);
}

// The drawing the bytes open as, as the program opens a file; none, with a
// test failure, when they do not open.
inline std::optional<zendral_model::Drawing> open_bytes(const std::string& bytes,
                                                        const std::string& what) {
    auto d = read(bytes, "opened.dxf");
    if (!d) {
        ADD_FAILURE() << what << ": does not open again: " << d.error().display();
        return std::nullopt;
    }
    return std::move(*d);
}

// Writes the bytes of one save into the folder under the way's name
// ("2018_binary_streamed.dxf") and gives the file's path.
inline std::filesystem::path keep_save(const std::filesystem::path& folder, const SaveWay& way,
                                       const std::string& bytes) {
    std::string file_name = way.name() + ".dxf";
    std::replace(file_name.begin(), file_name.end(), ' ', '_');
    const std::filesystem::path path = folder / file_name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Saves the drawing each way into the folder and hands each save, opened
// again in the program, to `opened`; gives the files' paths in the order of
// `ways`.
inline std::vector<std::string>
save_each_way(const zendral_model::Drawing& drawing, const std::vector<SaveWay>& ways,
              const std::filesystem::path& folder,
              const std::function<void(const zendral_model::Drawing&)>& opened) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (const SaveWay& way : ways) {
        SCOPED_TRACE(way.name());
        const std::string bytes = save_bytes(drawing, way);
        files.push_back(keep_save(folder, way, bytes).string());
        if (const auto again = open_bytes(bytes, way.name()); again && opened) opened(*again);
    }
    return files;
}

// A folder of this test program's own, gone when the program ends.
struct SaveFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("zendral-save-round-trip-" + std::to_string(::getpid()));
    SaveFolder() { std::filesystem::create_directories(path); }
    ~SaveFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;
};

inline const std::filesystem::path& save_folder() {
    static const SaveFolder folder;
    return folder.path;
}

// One drawing saved one way: the way, the save's file and the drawing it
// opens as.
struct Saved {
    SaveWay way;
    std::string file;
    zendral_model::Drawing opened = zendral_model::Drawing::bare();
};

// Saves the drawing each way, opens each save and saves it again the same
// way; the second save must be the first, byte for byte.
inline std::vector<Saved> saved_twice(const zendral_model::Drawing& d,
                                      const std::vector<SaveWay>& ways, const std::string& what) {
    std::vector<Saved> out;
    const std::filesystem::path folder = save_folder() / what;
    std::filesystem::create_directories(folder);
    for (const SaveWay& way : ways) {
        SCOPED_TRACE(what + ", " + way.name());
        const std::string first = save_bytes(d, way);
        std::optional<zendral_model::Drawing> opened = open_bytes(first, way.name());
        if (!opened) continue;
        const std::string second = save_bytes(*opened, way);
        EXPECT_TRUE(second == first) << "the save of the opened save differs from it";
        out.push_back({way, keep_save(folder, way, first).string(), std::move(*opened)});
    }
    return out;
}

// What the independent reader's census (data/dxf_save_census.py) finds in
// each file, from one Python process; a test failure, and null, for each file
// it cannot read or that does not audit clean. The tests of other libraries
// give the script's place in this library's data folder.
inline std::vector<nlohmann::json>
census_of(const std::vector<std::string>& files,
          const std::filesystem::path& script = zendral_test::data_dir() / "dxf_save_census.py") {
    std::vector<nlohmann::json> out;
    for (auto& array : reader_arrays(script, files))
        out.push_back(array && array->size() == 1 ? (*array)[0] : nlohmann::json());
    return out;
}

// A count in a census map ("records", "pointers", "nulls", ...); 0 when
// absent. (The maps of a census are read with `value` or `contains`: a
// missing key of a const JSON object is no value to compare.)
inline std::int64_t census_count(const nlohmann::json& census, const char* map,
                                 const std::string& key) {
    if (!census.is_object() || !census.contains(map)) return 0;
    const nlohmann::json& m = census[map];
    return m.contains(key) ? m[key].get<std::int64_t>() : 0;
}

} // namespace zendral_io::test
