// XOPEN: the reference named or picked, its file found as the loader finds
// it and opened as a document of its own, and the refusals.
#include <gtest/gtest.h>

#include "xref_fixture.hpp"

namespace {

using namespace zendral_engine::xref_test;

struct Opening : XrefSheet {
    std::string plan;
    Handle line_handle;
    Handle ref_handle;
    Opening() {
        plan = write("plan.dxf", part({}, 2));
        file_test::ok(s, "xattach", json{{"path", "plan.dxf"}, {"name", "PLAN"}});
        ref_handle = drawing().model.handles().back();
        line_handle = line({0, 0}, {1, 1});
        setup().blocks["DOOR"] = std::make_shared<Block>(Block::make("DOOR"));
    }
};

TEST(Xopen, OpensTheReferencesFileAsANewDocument) {
    Opening t;
    const auto host = t.s.docs[0].drawing;
    const json r = file_test::ok(t.s, "xopen", json{{"name", "plan"}});
    EXPECT_EQ(r["index"], 1);
    ASSERT_EQ(t.s.docs.size(), 2u);
    EXPECT_EQ(t.s.current, 1u);
    EXPECT_EQ(t.s.docs[1].path, std::optional<std::string>(t.plan));
    EXPECT_EQ(t.s.docs[1].drawing->model.size(), 2u);
    EXPECT_EQ(t.s.docs[0].drawing, host);

    // Picked through a block reference, passing over a line; twice gives two documents.
    t.s.current = 0;
    file_test::ok(t.s, "xopen", json{{"handles", json::array({t.line_handle.hex(), t.ref_handle.hex()})}});
    EXPECT_EQ(t.s.docs.size(), 3u);
    EXPECT_EQ(t.s.docs[2].path, t.s.docs[1].path);
}

TEST(Xopen, Refusals) {
    Opening t;
    // A reference to PLAN inside a block definition is not a target.
    Block holder = Block::make("Holder");
    holder.entities.push({Handle{80000}, {}, insert_of("PLAN")});
    t.setup().blocks["Holder"] = std::make_shared<Block>(holder);
    const Handle door_ref = t.add(insert_of("DOOR"));

    const std::string p = "invalid parameters for `xopen`: ";
    const std::vector<std::pair<json, std::string>> cases = {
        {json{{"name", "DOOR"}}, p + "\"DOOR\" is not an xref"},
        {json{{"name", "NONE"}}, p + "no xref \"NONE\""},
        {json::object(), p + "the selected object is not an xref"},
        {json{{"handles", json::array({door_ref.hex(), "80000", "FFFFFF"})}},
         p + "the selected object is not an xref"},
    };
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(file_test::error_of(t.s, "xopen", args), message) << args.dump();
        EXPECT_EQ(t.s.docs.size(), 1u);
    }
    EXPECT_FALSE(file_test::error_of(t.s, "xopen", json{{"handles", "12"}}).empty());

    // A moved file: refused with the saved path although the contents are loaded.
    std::filesystem::rename(t.plan, t.dir.file("moved.dxf"));
    EXPECT_EQ(file_test::error_of(t.s, "xopen", json{{"name", "PLAN"}}), p + "plan.dxf: file not found");
    EXPECT_EQ(t.block("PLAN")->entities.size(), 2u);
}

TEST(Xopen, TypedSelectsTheReference) {
    Opening t;
    t.type({"xopen"});
    EXPECT_EQ(t.h.prompt(), "XOPEN Select xref:");
    // A pick on one of the reference's lines.
    ASSERT_TRUE(t.h.click({5.0, 1.0}));
    ASSERT_EQ(t.s.docs.size(), 2u);
    EXPECT_EQ(t.s.docs[1].path, std::optional<std::string>(t.plan));
}

} // namespace
