// A polyline mesh is one entity to the ordinary commands: picked, windowed
// and crossed as one, moved, copied and erased whole.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_geom::Vec3;
using zendral_model::Handle;
using zendral_model::PolyMesh;

// A 2 by 3 polygon mesh over (0, 0) to (20, 10), its rows 5 apart in height.
PolyMesh grid() {
    PolyMesh m;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) m.vertices.push_back({10.0 * j, 10.0 * i, 5.0 * i});
    m.m = 2;
    m.n = 3;
    return m;
}

struct MeshEdit : ::testing::Test {
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    Handle mesh;

    void SetUp() override {
        auto added = make_mut(s.docs[s.current].drawing)
                         .add(zendral_model::Space::model(), {},
                              zendral_model::EntityKind{zendral_model::Boxed<PolyMesh>(grid())});
        ASSERT_TRUE(added);
        mesh = *added;
        s.docs[s.current].set_zoom_frame(zendral_engine::View{{10, 5}, 40});
        s.canvas_size = {1200, 800};
    }
    const zendral_model::Drawing& drawing() const { return *s.docs[s.current].drawing; }
    json run(const char* name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_TRUE(r.ok()) << name << " " << args.dump() << ": "
                            << (r.ok() ? "" : r.error().text());
        return r.ok() ? r->get() : json();
    }
    const PolyMesh* payload(Handle h) const {
        const zendral_model::EntityPtr* e = drawing().entity(h);
        return e ? (*e)->kind.get<PolyMesh>() : nullptr;
    }
};

TEST_F(MeshEdit, SelectedAsOne) {
    const json one{{"handles", {mesh.hex()}}, {"selected", 1}};
    // On an edge of the grid (the middle column), away from any vertex.
    EXPECT_EQ(run("select", {{"at", {10, 4}}}), one);
    // Inside a cell no edge is hit.
    EXPECT_EQ(run("select", {{"at", {5, 5}}})["selected"], 0);
    EXPECT_EQ(run("select", {{"window", {{-1, -1}, {21, 11}}}}), one);
    // A window round half of it takes nothing; a crossing one takes it whole.
    EXPECT_EQ(run("select", {{"window", {{-1, -1}, {12, 11}}}})["selected"], 0);
    EXPECT_EQ(run("select", {{"window", {{-1, -1}, {12, 11}}}, {"crossing", true}}), one);
}

TEST_F(MeshEdit, MovedCopiedAndErasedWhole) {
    EXPECT_EQ(run("move", {{"handles", {mesh.hex()}}, {"delta", {3, 4}}}), (json{{"moved", 1}}));
    const PolyMesh* moved = payload(mesh);
    ASSERT_NE(moved, nullptr);
    PolyMesh expected = grid();
    for (Vec3& p : expected.vertices) p = {p.x + 3, p.y + 4, p.z};
    EXPECT_EQ(*moved, expected);

    const json copied = run("copy", {{"handles", {mesh.hex()}}, {"delta", {0, 20}}});
    ASSERT_EQ(copied.at("handles").size(), 1u);
    const Handle copy = *Handle::parse_hex(copied["handles"][0].get<std::string>());
    const PolyMesh* made = payload(copy);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->vertices[4], (Vec3{13, 34, 5}));
    EXPECT_EQ(made->m, 2u);
    EXPECT_EQ(made->n, 3u);
    EXPECT_EQ(drawing().model.size(), 2u);

    run("erase", {{"handles", {mesh.hex(), copy.hex()}}});
    EXPECT_EQ(drawing().model.size(), 0u);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(drawing().model.size(), 2u);
}

} // namespace
