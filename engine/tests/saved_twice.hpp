// A drawing saved through the program's own `saveas` command in two ways
// (2018 ASCII and 2000 binary), each file opened again in a program of its
// own and saved again the same way: the second save must hold the very
// bytes of the first.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dxf/corpus_saves.hpp"
#include "file_test_io.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::test {

// Saves the session's drawing into the folder as "<stem>_<way>.dxf", hands
// each file as the program opens it to `opened`, and gives the paths of the
// first saves (for the independent reader). Needs the file hooks installed.
inline std::vector<std::string>
saved_twice(Session& s, const file_test::TempDir& dir, const std::string& stem,
            const std::function<void(const zendral_model::Drawing&, const std::string&)>& opened) {
    std::vector<std::string> files;
    for (const auto& [version, binary] : {std::pair{"2018", false}, std::pair{"2000", true}}) {
        const std::string way = std::string(version) + (binary ? "_binary" : "_ascii");
        const std::string first = dir.file(stem + "_" + way + ".dxf");
        const std::string second = dir.file(stem + "_again_" + way + ".dxf");
        const nlohmann::json how = {{"version", version}, {"binary", binary}};
        nlohmann::json args = how;
        args["path"] = first;
        auto saved = s.execute("saveas", args);
        EXPECT_TRUE(saved.ok()) << first << ": " << (saved.ok() ? "" : saved.error().text());
        if (!saved.ok()) continue;
        files.push_back(first);

        testing::Harness again;
        auto r = again.session().execute("open", {{"path", first}});
        EXPECT_TRUE(r.ok()) << first << ": " << (r.ok() ? "" : r.error().text());
        if (!r.ok()) continue;
        opened(again.drawing(), first);
        args["path"] = second;
        r = again.session().execute("saveas", args);
        EXPECT_TRUE(r.ok()) << second << ": " << (r.ok() ? "" : r.error().text());
        if (!r.ok()) continue;
        EXPECT_EQ(zendral_io::test::first_difference(zendral_io::test::file_bytes(first),
                                                     zendral_io::test::file_bytes(second)),
                  "")
            << "the second save differs from the first: " << second;
    }
    return files;
}

} // namespace zendral_engine::test
