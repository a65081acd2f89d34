// Text of releases before 2007 through a save: a character the file's code
// page holds is written as that page's bytes, only the others as \U+XXXX
// escapes; the save reads back with the same names and texts in this program
// and in the independent reader.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../dxf_audit_run.hpp"
#include "../io_test_util.hpp"
#include "../reader_json.hpp"
#include "../scratch_dir.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/layer.hpp"

namespace zendral_io {
namespace {

using zendral_dxf::Version;
using zendral_model::Drawing;
using zendral_model::HVal;
using zendral_model::Space;

struct Case {
    const char* code_page;
    std::string layer;
    std::string text;
    // What the file holds for the layer name and the text.
    std::string layer_bytes;
    std::string text_bytes;
};

// A drawing of the code page with a layer of that name and a text on it.
Drawing drawing_of(const Case& c) {
    Drawing d = Drawing::new_metric();
    d.header.set("DWGCODEPAGE", HVal{HVal::Str{c.code_page}});
    d.layers.push_back(zendral_model::Layer::make(c.layer));
    zendral_model::Common on_layer;
    on_layer.layer = c.layer;
    zendral_model::Text text;
    text.insert = {1, 2, 0};
    text.height = 2.5;
    text.value = c.text;
    EXPECT_TRUE(d.add(Space::model(), on_layer, zendral_model::EntityKind{text}));
    return d;
}

std::vector<std::string> texts_of(const Drawing& d) {
    std::vector<std::string> out;
    for (const auto& e : d.space(Space::model())->iter()) {
        if (const auto* t = e->kind.get<zendral_model::Text>()) out.push_back(t->value);
    }
    return out;
}

bool holds(const std::string& bytes, const std::string& part) {
    return bytes.find(part) != std::string::npos;
}

TEST(DxfCodePageSave, TextOfEarlyReleasesIsWrittenInTheFilesCodePage) {
    const std::vector<Case> cases = {
        {"ANSI_1252", "trac\u00e9", "\u00e9t\u00e9 \u03a9", "trac\xE9", "\xE9t\xE9 \\U+03A9"},
        {"ANSI_1251", "\u0441\u043b\u043e\u0439", "\u0416 \u00e9", "\xF1\xEB\xEE\xE9",
         "\xC6 \\U+00E9"},
        {"ANSI_932", "\u5c64", "\u3042 \u00e9", "\x91\x77", "\x82\xA0 \\U+00E9"},
    };
    static const test::ScratchDir dir("zendral-code-page-save");
    std::vector<std::string> files;
    std::vector<const Case*> file_cases;
    for (const Case& c : cases) {
        const Drawing d = drawing_of(c);
        for (const Version release : {Version::R2000, Version::R2004}) {
            for (const bool binary : {false, true}) {
                SCOPED_TRACE(std::string(c.code_page) + " " +
                             std::string(zendral_dxf::to_string(release)) +
                             (binary ? " binary" : " ascii"));
                const auto path = dir.path / (std::to_string(files.size()) + ".dxf");
                const auto bytes = write_with(d, path.string(), SaveAs{binary, release});
                ASSERT_TRUE(bytes);
                test::write_bytes(path, *bytes);
                EXPECT_TRUE(holds(*bytes, c.layer_bytes)) << "the layer name is not in the file";
                EXPECT_TRUE(holds(*bytes, c.text_bytes)) << "the text is not in the file";
                EXPECT_FALSE(holds(*bytes, c.layer)) << "the layer name is written as UTF-8";

                const auto back = dxf_read::read(*bytes);
                ASSERT_TRUE(back);
                EXPECT_NE(back->layer(c.layer), nullptr) << "no layer " << c.layer;
                EXPECT_EQ(texts_of(*back), std::vector<std::string>{c.text});
                files.push_back(path.string());
                file_cases.push_back(&c);
            }
        }
    }

    if (!test::independent_reader_present()) GTEST_SKIP() << "the independent reader is missing";
    const auto read =
        test::reader_arrays(zendral_test::data_dir() / "dxf_names_and_texts.py", files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!read[i]) continue;
        SCOPED_TRACE(files[i]);
        const nlohmann::json& got = (*read[i])[0];
        const auto layers = got["layers"].get<std::vector<std::string>>();
        EXPECT_NE(std::find(layers.begin(), layers.end(), file_cases[i]->layer), layers.end())
            << got.dump();
        EXPECT_EQ(got["texts"], nlohmann::json::array({file_cases[i]->text}));
    }
}

// Code-page bytes that happen to be valid UTF-8 throughout would be read as
// UTF-8 (as readers read such a file whatever its code page says): such a
// file escapes every character beyond ASCII instead.
TEST(DxfCodePageSave, AFileWhoseCodePageBytesWouldReadAsUtf8IsEscaped) {
    const Case c{"ANSI_1252", "Plan", "\u00c3\u00a9", "Plan", "\\U+00C3\\U+00A9"};
    const Drawing d = drawing_of(c);
    const auto bytes = write_with(d, "plan.dxf", SaveAs{false, Version::R2000});
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(holds(*bytes, c.text_bytes));
    const auto back = dxf_read::read(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(texts_of(*back), std::vector<std::string>{c.text});

    // With a second character that is no UTF-8 the bytes stay.
    const Case mixed{"ANSI_1252", "Plan", "\u00c3\u00a9 \u00e9", "Plan", "\xC3\xA9 \xE9"};
    const auto mixed_bytes =
        write_with(drawing_of(mixed), "plan.dxf", SaveAs{false, Version::R2000});
    ASSERT_TRUE(mixed_bytes);
    EXPECT_TRUE(holds(*mixed_bytes, mixed.text_bytes));
    const auto mixed_back = dxf_read::read(*mixed_bytes);
    ASSERT_TRUE(mixed_back);
    EXPECT_EQ(texts_of(*mixed_back), std::vector<std::string>{mixed.text});
}

} // namespace
} // namespace zendral_io
