// What the tests of drawings whose handle counter is at the top look at: how
// many records of a drawing hold each handle, and the independent reader's
// listing of the handles of a saved file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../corpus_files.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/insert.hpp"

namespace file_test {

// The independent reader's handle listing, beside the file library's other
// scripts.
inline std::filesystem::path handles_script() {
    const auto root = zendral_test::data_dir().parent_path().parent_path().parent_path();
    return root / "io/tests/data/dxf_handles.py";
}

// How many entities of the spaces and blocks hold each handle, with the
// attributes that keep the handle of the record they were read from.
inline std::map<zendral_model::Handle, int> held_handles(const zendral_model::Drawing& d) {
    std::map<zendral_model::Handle, int> out;
    const auto add = [&](const zendral_model::EntityStore& store) {
        for (const zendral_model::EntityPtr& e : store) {
            ++out[e->handle];
            if (const auto* insert = e->kind.get<zendral_model::Insert>())
                for (const zendral_model::Attrib& a : insert->attribs)
                    if (a.readFrom && a.readFrom->reference == e->handle) ++out[a.readFrom->handle];
        }
    };
    add(d.model);
    for (const zendral_model::Layout& l : d.layouts) add(l.entities);
    for (const auto& [name, block] : d.blocks)
        if (block) add(block->entities);
    return out;
}

// The independent reader's listing of a save, checked: every handle held
// once, the file's seed above all of them, and the counter the program
// stored for itself (the one the save numbered from) below the seed and held
// by no record. Gives the handles held.
inline std::set<std::uint64_t> expect_listing_sound(const nlohmann::json& listing) {
    std::set<std::uint64_t> held;
    for (const auto& [handle, count] : listing["held"].items()) {
        EXPECT_EQ(count.get<int>(), 1) << handle << " is held " << count << " times";
        const std::optional<zendral_model::Handle> parsed = zendral_model::Handle::parse_hex(handle);
        EXPECT_TRUE(parsed) << handle;
        if (parsed) held.insert(parsed->value);
    }
    const auto hex = [&](const char* key) {
        EXPECT_TRUE(listing[key].is_string()) << key << ": " << listing.dump();
        const std::optional<zendral_model::Handle> parsed =
            listing[key].is_string() ? zendral_model::Handle::parse_hex(listing[key].get<std::string>())
                                     : std::nullopt;
        EXPECT_TRUE(parsed) << key << ": " << listing.dump();
        return parsed;
    };
    const std::optional<zendral_model::Handle> seed = hex("seed");
    const std::optional<zendral_model::Handle> stored = hex("stored_seed");
    if (!seed || !stored) return held;
    EXPECT_FALSE(held.empty());
    if (!held.empty()) {
        EXPECT_GT(seed->value, *held.rbegin()) << "the seed is not above every handle";
    }
    EXPECT_LT(stored->value, seed->value) << stored->hex();
    EXPECT_FALSE(held.contains(stored->value)) << stored->hex();
    return held;
}

} // namespace file_test
