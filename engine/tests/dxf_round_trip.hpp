// A drawing saved in several releases, as ASCII and binary DXF, each file read
// back by our reader and handed to the test's check, then all of them audited
// by the independent reader.
//
//   test::expect_saves_read_back(d, "pedit", {Version::R2000, Version::R2018},
//       [&](const Drawing& back) { EXPECT_EQ(polylines(back), made); });
//
// The check runs under a trace naming the release and the form.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "independent_audit.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::test {

template <class Check>
void expect_saves_read_back(const zendral_model::Drawing& drawing, std::string_view name,
                            std::initializer_list<zendral_dxf::Version> versions, Check check) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zendral_" + std::string(name) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    for (zendral_dxf::Version v : versions) {
        const auto tags = zendral_io::dxf_write::tags_for(drawing, v, v);
        for (bool binary : {false, true}) {
            const std::string release(zendral_dxf::to_string(v));
            SCOPED_TRACE(release + (binary ? " binary" : " ascii"));
            const std::string bytes = binary ? zendral_dxf::write_binary(tags, true)
                                             : zendral_dxf::write_ascii_as(tags, true);
            const auto path =
                dir / (std::string(name) + "_" + release + (binary ? "_bin" : "_ascii") + ".dxf");
            std::ofstream(path, std::ios::binary) << bytes;
            paths.push_back(path.string());
            auto back = zendral_io::dxf_read::read(bytes);
            EXPECT_TRUE(back.ok());
            if (back.ok()) check(static_cast<const zendral_model::Drawing&>(*back));
        }
    }
    expect_audited_clean(dir, paths);
}

} // namespace zendral_engine::test
