// The file hooks the executable installs and the reader of background
// openings.
#include "zendral_app/file_io.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/session/session.hpp"
#include "test_data_dir.hpp"

namespace zendral {
namespace {

namespace file = zendral_engine::cmd::file;

TEST(FileIo, HooksCarryTheFileCodesErrorsAsText) {
    install_io();
    install_io(); // a filled cell keeps its value
    const file::IoHooks* io = file::IO.get();
    ASSERT_NE(io, nullptr);
    ASSERT_NE(file::WRITE_AS.get(), nullptr);
    ASSERT_NE(file::CODEC.get(), nullptr);
    ASSERT_TRUE(io->plot);

    const auto drawing = zendral_model::Drawing::bare();
    auto unsupported = io->write(drawing, "plan.xyz");
    ASSERT_FALSE(unsupported);
    EXPECT_EQ(unsupported.error(), "unsupported file type `xyz`");

    auto bytes = io->write(drawing, "plan.dxf");
    ASSERT_TRUE(bytes) << bytes.error();
    auto back = io->read(*bytes, "plan.dxf");
    EXPECT_TRUE(back) << back.error();
    EXPECT_FALSE(io->read("garbage", "plan.dxf"));

    auto image = io->plot(drawing, zendral_model::Space::model(),
                          {{"output", "png"}, {"resolution", 50}});
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->substr(0, 4), "\x89PNG");
    auto tiff = io->plot(drawing, zendral_model::Space::model(), {{"output", "TIFF"}});
    ASSERT_FALSE(tiff);
    EXPECT_EQ(tiff.error(), "unsupported file type `tiff`");
    auto no_layout = io->plot(drawing, zendral_model::Space::paper("Nope"), {{"output", "svg"}});
    ASSERT_FALSE(no_layout);
    EXPECT_EQ(no_layout.error(), "no layout `Nope`");
}

TEST(FileIo, OpeningReaderAdoptsIntoTheSessionOrNamesTheFailure) {
    install_io();
    auto missing = read_drawing_file("/no/such/folder/plan.dxf");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("/no/such/folder/plan.dxf"), std::string::npos)
        << missing.error();

    const auto fixture =
        zendral_test::data_dir() / "../../../../io/tests/data" / "small_drawing.dxf";
    auto good = read_drawing_file(fixture.string());
    ASSERT_TRUE(good) << good.error();
    auto session = zendral_engine::Session::empty();
    auto opened = (*good)(session);
    ASSERT_TRUE(opened) << opened.error().text();
    EXPECT_EQ(opened->get().at("index"), 0);
    ASSERT_EQ(session.docs.size(), 1u);
    EXPECT_TRUE(session.docs[0].path.has_value());
}

} // namespace
} // namespace zendral
