// Drawing files inserted as blocks: which typed texts name files, file
// stems, the definition from a file (tables, nested and anonymous blocks,
// base point, redefinition, self-reference, missing files), the redefine
// question of the typed INSERT, failures that leave the drawing as it was,
// and real and hostile DXF files of the sample corpus.
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "cmd/blocks/insert.hpp"
#include "cmd/blocks/insert_file.hpp"
#include "insert_fixture.hpp"
#include "zendral_engine/cmd/blocks/block_define.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace zendral_engine::insert_test;
using zendral_engine::edit_test::line_kind;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::HVal;
using zendral_model::Space;
namespace insert_file = zendral_engine::cmd::blocks::insert_file;
using insert_file::FileRef;

// The environment variable `ZENDRAL_CORPUS` picks the corpus folder and the fixed path is used
// only when it is unset; a variable set to nothing makes the result relative to the working
// folder. Existence is not checked here, so the corpus tests check it themselves and skip when the
// sample is absent.
std::string corpus_file(std::string_view name) {
    const char* dir = std::getenv("ZENDRAL_CORPUS");
    return (std::filesystem::path(dir ? dir : "/work/shared/corpus") / std::string(name)).string();
}

// Circles mark contents that came from a file, with the radius telling which one, while the
// drawing's own blocks are mostly given lines. A test can then tell from the first entity of a
// block which definition it has.
EntityKind circle_kind(Vec2 c, double r) {
    return EntityKind{zendral_model::Circle{{c.x, c.y, 0}, r}};
}

Common on_layer(std::string layer) {
    Common c;
    c.layer = std::move(layer);
    return c;
}

// Contents take their handles from the drawing's own counter, so entities added to the same
// drawing later do not share them. The block is written straight into the map, past the checks a
// command makes, which is how anonymous names such as *U1 get in; an entry already under the same
// key is replaced.
void add_block(Drawing& d, const std::string& name, std::vector<EntityKind> contents) {
    Block b = Block::make(name);
    for (EntityKind& k : contents)
        b.entities.push(Entity{Handle{d.next_handle++}, {}, std::move(k)});
    d.blocks[name] = std::make_shared<Block>(std::move(b));
}

// A drawing whose files are drawings held in memory: each path given to
// `file` exists on disk (its bytes only stand in), and reading it gives the
// drawing. Every read is counted by the name it was asked for.
struct FileSheet : InsertSheet {
    file_test::Routed io;
    file_test::TempDir dir;
    // Keyed by the full path that `file` returns. A file that exists on disk but has no entry here
    // is one the reader refuses.
    std::map<std::string, Drawing> files;
    std::vector<std::string> reads;

    // The reader keeps a pointer to this sheet, so a sheet must stay where it was constructed: a
    // copied or moved one would still look up and count in the old object.
    FileSheet() {
        io.route().read = [this](std::string_view,
                                 std::string_view name) -> file_test::fl::ReadResult {
            reads.emplace_back(name);
            auto it = files.find(std::string(name));
            // A relative name is resolved against the working folder at the moment of the read.
            // With the temporary folder as working folder, "Gate.dxf" becomes the full path under
            // which the drawing was registered.
            if (it == files.end()) it = files.find(std::filesystem::absolute(name).string());
            if (it == files.end()) return zendral_base::fail(std::string("not a drawing"));
            return it->second;
        };
    }
    // The bytes on disk matter because a path is looked for on disk before it reaches the reader:
    // without them the insert would end in "No such file or directory" and the drawing in memory
    // would not be asked for. The drawing is moved in, so the caller's copy must not be used
    // afterwards.
    std::string file(const std::string& name, Drawing d) {
        const std::string path = dir.file(name);
        file_test::spit(path, "stand-in");
        files[path] = std::move(d);
        return path;
    }
    // A file whose model space is one circle of radius r.
    std::string circle_file(const std::string& name, double r) {
        Drawing d = Drawing::bare();
        EXPECT_TRUE(d.add(Space::model(), {}, circle_kind({0, 0}, r)));
        return file(name, std::move(d));
    }
    // Tests compare this pointer before and after a command: the same pointer means that no new
    // drawing took its place. Holding the earlier one keeps that drawing alive, so a new drawing
    // cannot turn up at the same address and pass for it.
    std::shared_ptr<const Drawing> current() const { return s.docs[s.current].drawing; }
    // Gives null when the block is missing, is empty or begins with something other than a circle.
    // Null is therefore also the sign that a block which began with a line was not replaced. The
    // pointer belongs to the block's entity, so fetch it again after a command that may redefine
    // the block.
    const zendral_model::Circle* first_circle(const std::string& block) const {
        const Block* b = def(block);
        if (b == nullptr || b->entities.empty()) return nullptr;
        return (*b->entities.iter().begin())->kind.get<zendral_model::Circle>();
    }
};

TEST(InsertFileNames, StemIsTheFileNameWithoutExtension) {
    // Both kinds of slash separate folders, whatever the platform, and only the last dot after the
    // last separator starts an extension. In "plans\\x.y/z.dxf" the name is "z.dxf" and the dot in
    // the folder is ignored, giving "z". A leading dot starts no extension, and a path that ends
    // in a separator has an empty stem.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b/door.v2.dxf", "door.v2"},
        {"C:\\plans\\Gate.DWG", "Gate"},
        {"door", "door"},
        {".hidden", ".hidden"},
        {"a/b/", ""},
        {"a.b/c", "c"},
        {"plans\\x.y/z.dxf", "z"},
        {"door.", "door"},
    };
    for (const auto& [path, stem] : cases) EXPECT_EQ(insert_file::stem(path), stem) << path;
}

TEST(InsertFileNames, TypedTextsThatNameFiles) {
    InsertSheet f;
    f.block("Door", {}, {});
    // This block's name looks like a file name, which sets up the two last cases below, where the
    // block is found in spite of different letter case.
    f.block("door.DXF", {}, {});
    struct Case {
        const char* typed;
        std::optional<FileRef> ref;
    };
    // A text names a file when it has a separator, ends in .dwg or .dxf in whatever letter case,
    // or has an equals sign after a name. The first equals sign splits it, so "Door=a=b.dxf" gives
    // the path "a=b.dxf"; with nothing to its right the name doubles as the path. The last member
    // of FileRef is true when the name was given with an equals sign.
    const std::vector<Case> cases = {
        {"plans/door.dxf", FileRef{"door", "plans/door.dxf", false}},
        {"C:\\plans\\Gate.DWG", FileRef{"Gate", "C:\\plans\\Gate.DWG", false}},
        {"gate.Dxf", FileRef{"gate", "gate.Dxf", false}},
        {"plans/gate", FileRef{"gate", "plans/gate", false}},
        {"Gate=plans/gate", FileRef{"Gate", "plans/gate", true}},
        {" Gate = plans/gate.dxf ", FileRef{"Gate", "plans/gate.dxf", true}},
        {"Gate=", FileRef{"Gate", "Gate", true}},
        {"Door=a=b.dxf", FileRef{"Door", "a=b.dxf", true}},
        {"=plans/gate.dxf", std::nullopt},
        {"Door", std::nullopt},
        {"gate.dwgx", std::nullopt},
        // A block that bears the whole text wins over the file.
        {"door.DXF", std::nullopt},
        {"DOOR.dxf", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(insert_file::file_ref(f.s, c.typed), c.ref) << c.typed;

    // The question is due only when the block exists and its name was taken from the path. "door"
    // finds Door regardless of case and asks; the explicit "Door" does not, and "gate" has nothing
    // to replace.
    EXPECT_TRUE((FileRef{"door", "plans/door.dxf", false}).ask_redefine(f.s));
    EXPECT_FALSE((FileRef{"Door", "plans/door.dxf", true}).ask_redefine(f.s));
    EXPECT_FALSE((FileRef{"gate", "plans/gate.dxf", false}).ask_redefine(f.s));
}

TEST(InsertFileNames, BlockNamesInCapitalsInNameOrder) {
    InsertSheet f;
    f.block("b", {}, {});
    f.block("A", {}, {});
    f.block("*U1", {}, {});
    // Anonymous blocks are listed too, and the star sorts before the letters.
    EXPECT_EQ(insert_file::block_names(f.drawing()), (std::vector<std::string>{"*U1", "A", "B"}));
}

TEST(InsertNameChecks, BlockNamesSelfReferencesAndFactors) {
    // The limit is 255 characters, inclusive. Spaces around or inside a name are accepted, but a
    // name of spaces alone counts as empty. A star is refused at either end, so anonymous names
    // cannot be defined by hand.
    const std::pair<std::string, bool> names[] = {
        {"Door", true},
        {"  Door 2 ", true},
        {std::string(255, 'x'), true},
        {std::string(256, 'x'), false},
        {"", false},
        {"   ", false},
        {"*U1", false},
        {"A*", false},
        {"a/b", false},
        {"a\\b", false},
        {"a=b", false},
        {"a,b", false},
        {"a`b", false},
        {"x?", false},
    };
    for (const auto& [name, ok] : names) {
        EXPECT_EQ(zendral_engine::cmd::blocks::valid_block_name(name), ok) << name;
    }

    // A and B show each other; C shows neither.
    InsertSheet f;
    // The references differ in letter case from the block names, so following them must ignore
    // case. Because the two blocks form a loop, the search for C below can end only if it does not
    // keep re-entering blocks it has already been through.
    f.block("A", {}, {insert_of("b")});
    f.block("B", {}, {insert_of("A")});
    f.block("C", {}, {line_kind({0, 0}, {1, 0})});
    const std::vector<Entity> via_a = {Entity{Handle{1}, {}, insert_of("A")}};
    EXPECT_TRUE(zendral_engine::cmd::blocks::references_block(f.drawing(), via_a, "b"));
    EXPECT_FALSE(zendral_engine::cmd::blocks::references_block(f.drawing(), via_a, "C"));

    EXPECT_EQ(*zendral_engine::cmd::blocks::nonzero("2.5"), 2.5);
    // A foot mark makes the number feet, and the value comes back in inches: 1 foot is 12. Zero,
    // text that is no number and empty text share one message.
    EXPECT_EQ(*zendral_engine::cmd::blocks::nonzero("1'"), 12.0);
    for (const char* text : {"0", "abc", ""}) {
        auto r = zendral_engine::cmd::blocks::nonzero(text);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error().text(), "Requires a non-zero number.");
    }
}

TEST(InsertFileDefine, BringsItsBlocksAndTables) {
    FileSheet f;
    {
        // The drawing is prepared so that the file clashes with it in each way that matters: a
        // layer differing only in case, two anonymous blocks and a named block. The contents
        // differ from the file's, so the checks can tell whose version survived.
        zendral_model::Drawing& d = f.setup();
        zendral_model::Layer glass = zendral_model::Layer::make("Glass");
        glass.color = zendral_model::Color::Index{5};
        d.layers.push_back(glass);
        add_block(d, "*U1", {line_kind({0, 0}, {1, 0})});
        add_block(d, "*U2", {line_kind({0, 0}, {2, 0})});
        add_block(d, "Bolt", {line_kind({0, 0}, {3, 0})});
    }
    Drawing src = Drawing::bare();
    {
        zendral_model::Layer walls = zendral_model::Layer::make("Walls");
        walls.color = zendral_model::Color::Index{1};
        zendral_model::Layer glass = zendral_model::Layer::make("GLASS");
        glass.color = zendral_model::Color::Index{3};
        src.layers.push_back(walls);
        src.layers.push_back(glass);
        // No entity here uses this style, so its arrival shows that styles are brought from the
        // table itself and not only when something refers to them.
        zendral_model::TextStyle mono;
        mono.name = "Mono";
        src.text_styles.push_back(mono);
        add_block(src, "*U1", {circle_kind({0, 0}, 1)});
        // *U2 shows *U1, so renaming has to reach references inside the copied blocks and not just
        // those in model space. If it did not, the new *U4 would show the drawing's own *U1, a
        // line, instead of the file's circle.
        add_block(src, "*U2", {circle_kind({0, 0}, 2), insert_of("*U1")});
        add_block(src, "Bolt", {circle_kind({0, 0}, 9)});
        add_block(src, "Nut", {circle_kind({0, 0}, 4)});
        src.header.set("INSBASE", HVal::Point{{10, 5, 0}});
        for (const char* b : {"*U1", "*U2", "Bolt", "Nut"}) {
            ASSERT_TRUE(src.add(Space::model(), on_layer("Walls"), insert_of(b)));
        }
        // No layer called Hidden is pushed into the file's table above; this line is the only
        // thing that names it. The drawing must still end up with such a layer, since the copied
        // line stays on it.
        ASSERT_TRUE(src.add(Space::model(), on_layer("Hidden"), line_kind({0, 0}, {5, 5})));
        zendral_model::Dimension dim;
        dim.block = "*U2";
        // The association points at a handle of the source file. Copied entities get new handles,
        // so keeping the link could tie the dimension to an unrelated object of the drawing; the
        // copy is expected to have none.
        dim.assoc.push_back(zendral_model::DimAssoc{"p13", Handle{0x999}, {}});
        ASSERT_TRUE(src.add(Space::model(), {}, EntityKind{dim}));
        // Paper space is not taken.
        ASSERT_TRUE(src.add(Space::paper("Layout1"), {}, line_kind({0, 0}, {9, 9})));
    }
    // Read before the insert, so that a copied entity with a handle below this value would show
    // that a handle of the file or of an existing entity was reused.
    const std::uint64_t counter = f.drawing().next_handle;
    const std::string path = f.file("parts.dxf", std::move(src));

    const json result = f.run({{"file", path}, {"at", {1, 2}}});
    EXPECT_EQ(f.only_reference().block, "parts");

    const Block* parts = f.def("parts");
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->base, (Vec3{10, 5, 0}));
    std::vector<std::string> shown;
    std::set<std::uint64_t> handles;
    for (const zendral_model::EntityPtr& e : parts->entities.iter()) {
        EXPECT_GE(e->handle.value, counter);
        handles.insert(e->handle.value);
        if (const auto* i = e->kind.get<Insert>()) shown.push_back("insert " + i->block);
        if (e->kind.get<zendral_model::Line>()) shown.push_back("line on " + e->common.layer);
        if (const auto* d = e->kind.get<zendral_model::Dimension>()) {
            shown.push_back("dimension " + d->block.value_or("-"));
            EXPECT_TRUE(d->assoc.empty());
        }
    }
    // The set drops duplicates, so equal sizes mean that the copied entities have distinct
    // handles.
    EXPECT_EQ(handles.size(), parts->entities.size());
    // The file's *U1 and *U2 clash and are renumbered; its Bolt is the
    // drawing's own; Nut is new.
    EXPECT_EQ(shown, (std::vector<std::string>{"insert *U3", "insert *U4", "insert Bolt",
                                               "insert Nut", "line on Hidden", "dimension *U4"}));
    ASSERT_NE(f.first_circle("*U3"), nullptr);
    EXPECT_EQ(f.first_circle("*U3")->radius, 1.0);
    EXPECT_EQ(f.first_circle("*U4")->radius, 2.0);
    // References inside copied blocks follow the new names too.
    const Block* u4 = f.def("*U4");
    ASSERT_NE(u4, nullptr);
    bool inner_follows = false;
    for (const zendral_model::EntityPtr& e : u4->entities.iter()) {
        if (const auto* i = e->kind.get<Insert>()) inner_follows = i->block == "*U3";
    }
    EXPECT_TRUE(inner_follows);
    EXPECT_EQ(f.first_circle("Nut")->radius, 4.0);
    EXPECT_EQ(f.first_circle("Bolt"), nullptr); // still the drawing's line
    EXPECT_EQ(f.def("*U1")->entities.size(), 1u);

    const Drawing& d = f.drawing();
    ASSERT_NE(d.layer("Walls"), nullptr);
    EXPECT_EQ(d.layer("Walls")->color, (zendral_model::Color{zendral_model::Color::Index{1}}));
    EXPECT_EQ(d.layer("glass")->name, "Glass");
    EXPECT_EQ(d.layer("glass")->color, (zendral_model::Color{zendral_model::Color::Index{5}}));
    EXPECT_NE(d.layer("Hidden"), nullptr);
    EXPECT_NE(d.text_style("Mono"), nullptr);
    // Looking up a layer ignores case and would return one even if both spellings were stored, so
    // the table is counted by exact name instead.
    std::size_t glass_layers = 0;
    for (const zendral_model::Layer& l : d.layers)
        glass_layers += l.name == "Glass" || l.name == "GLASS";
    EXPECT_EQ(glass_layers, 1u);
    EXPECT_EQ(f.reads, std::vector<std::string>{path});
}

TEST(InsertFileDefine, WithoutInsBaseTheBaseIsTheOrigin) {
    FileSheet f;
    Drawing src = Drawing::bare();
    ASSERT_TRUE(src.add(Space::model(), {}, circle_kind({3, 3}, 1)));
    // The header variable is present but holds text where a point is needed. It must count as
    // absent rather than be parsed, which leaves the base at the origin.
    src.header.set("INSBASE", HVal::Str{"10,5"});
    f.run({{"file", f.file("ring.dxf", std::move(src))}, {"at", {0, 0}}});
    ASSERT_NE(f.def("ring"), nullptr);
    EXPECT_EQ(f.def("ring")->base, (Vec3{0, 0, 0}));
}

TEST(InsertFileDefine, AFileRedefinesTheBlockOfItsName) {
    FileSheet f;
    f.block("Door", {}, {line_kind({0, 0}, {1, 0})});
    const std::string path = f.circle_file("door.dxf", 7);
    f.run({{"file", path}, {"at", {0, 0}}});
    // The stored name keeps its letter case; no second block appears.
    ASSERT_NE(f.first_circle("Door"), nullptr);
    EXPECT_EQ(f.first_circle("Door")->radius, 7.0);
    // Counts the spelling taken from the file name, to catch a second definition stored beside
    // Door.
    EXPECT_EQ(f.drawing().blocks.count("door"), 0u);
    EXPECT_EQ(f.only_reference().block, "Door");
}

TEST(InsertFileDefine, AStarNameWithAFileIsExploded) {
    FileSheet f;
    const std::string path = f.circle_file("anything.dxf", 7);
    // The star asks for the contents in place of a reference, and the rest of the text names the
    // block, so the file's stem "anything" plays no part. The block Wheel is still defined in the
    // drawing.
    const json result = f.run({{"name", "*Wheel"}, {"file", path}, {"at", {4, 0}}});
    ASSERT_NE(f.first_circle("Wheel"), nullptr);
    EXPECT_TRUE(f.references().empty());
    ASSERT_EQ(result.at("handles").size(), 1u);
    const auto* c = f.kind<zendral_model::Circle>(
        *Handle::parse_hex(result.at("handles")[0].get<std::string>()));
    ASSERT_NE(c, nullptr);
    // The file's circle is centred on the origin, so after exploding its centre is the insertion
    // point itself.
    EXPECT_EQ(c->center.x, 4.0);
}

TEST(InsertFileDefine, PathsWithoutExtensionTryDwgThenDxf) {
    FileSheet f;
    // This path has no extension, so one is added while looking for the file. Both files exist for
    // the first run, and only the .dwg may be read; the .dxf gets its turn once the .dwg is gone.
    const std::string base = f.dir.file("gate");
    f.circle_file("gate.dwg", 1);
    f.circle_file("gate.dxf", 2);
    f.run({{"file", base}, {"at", {0, 0}}});
    EXPECT_EQ(f.reads, std::vector<std::string>{base + ".dwg"});
    EXPECT_EQ(f.first_circle("gate")->radius, 1.0);

    std::filesystem::remove(base + ".dwg");
    f.reads.clear();
    // A new name keeps the second run apart from the block gate, which was already defined from
    // the .dwg.
    f.run({{"name", "Gate2"}, {"file", base}, {"at", {0, 0}}});
    EXPECT_EQ(f.reads, std::vector<std::string>{base + ".dxf"});
    EXPECT_EQ(f.first_circle("Gate2")->radius, 2.0);
}

TEST(InsertFileDefine, FailuresChangeNothing) {
    FileSheet f;
    f.block("Door", {}, {line_kind({0, 0}, {1, 0})});
    // Nothing exists under this name with either extension. The expected message names the .dxf
    // path, the last one tried.
    const std::string nothing = f.dir.file("nothing");
    const std::string folder = f.dir.file("sub.dxf");
    // A folder whose name ends in .dxf passes for a drawing by name and exists on disk, so it
    // needs an error of its own.
    std::filesystem::create_directory(folder);
    const std::string garbage = f.dir.file("garbage.dxf");
    // The file exists but is not registered with the sheet, so the failure comes from the reader
    // and not from the search on disk.
    file_test::spit(garbage, "not known to the reader");
    Drawing self = Drawing::bare();
    ASSERT_TRUE(self.add(Space::model(), {}, insert_of("door")));
    const std::string direct = f.file("self.dxf", std::move(self));
    Drawing nested = Drawing::bare();
    // The reference to Door is one level down, inside a block that the file brings along. Looking
    // only at the file's model space would miss it and let Door contain itself through Frame.
    add_block(nested, "Frame", {insert_of("DOOR")});
    ASSERT_TRUE(nested.add(Space::model(), {}, insert_of("Frame")));
    const std::string through = f.file("nested.dxf", std::move(nested));
    const std::string fine = f.circle_file("fine.dxf", 1);

    struct Case {
        json args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{"file", nothing}, {"at", {0, 0}}},
         "invalid parameters for `insert`: " + nothing + ".dxf: No such file or directory"},
        {{{"file", folder}, {"at", {0, 0}}},
         "invalid parameters for `insert`: " + folder + ": Is a directory"},
        {{{"file", garbage}, {"at", {0, 0}}},
         "invalid parameters for `insert`: " + garbage + ": not a drawing"},
        {{{"name", "A<B"}, {"file", fine}, {"at", {0, 0}}},
         "invalid parameters for `insert`: \"A<B\" is not a valid block name"},
        {{{"name", "Door"}, {"file", direct}, {"at", {0, 0}}},
         "invalid parameters for `insert`: Block \"Door\" references itself."},
        {{{"name", "door"}, {"file", through}, {"at", {0, 0}}},
         "invalid parameters for `insert`: Block \"Door\" references itself."},
        // The block is defined, then the reference is refused: both go.
        {{{"file", fine}}, "invalid parameters for `insert`: `at` ([x, y]) is required"},
        {{{"file", fine}, {"at", {0, 0}}, {"scale", 0}},
         "invalid parameters for `insert`: scale cannot be 0"},
    };
    for (const Case& c : cases) {
        // Taken afresh for each case, so a failure is blamed on the case that caused it. Comparing
        // pointers also catches a drawing that was replaced by an equal one.
        const auto before = f.current();
        EXPECT_EQ(f.fails(c.args), c.error) << c.args.dump();
        EXPECT_EQ(f.current(), before) << c.args.dump();
        // The runner itself is all or nothing, outside the session's run too.
        auto direct_run = zendral_engine::cmd::blocks::run_insert(f.s, c.args);
        EXPECT_FALSE(direct_run.ok());
        EXPECT_EQ(f.current(), before) << c.args.dump();
    }
}

TEST(InsertFileTyped, AFilePathDefinesAndInsertsItsBlock) {
    FileSheet f;
    const std::string path = f.circle_file("wheel.dxf", 3);
    f.type({"insert", path});
    EXPECT_EQ(f.h.prompt(), "INSERT Specify insertion point or [Basepoint/Scale/Rotate]:");
    // The three empty texts are Enter, taking the default of the questions that follow the point.
    f.type({"2,2", "", "", ""});
    EXPECT_EQ(f.only_reference().block, "wheel");
    EXPECT_EQ(f.first_circle("wheel")->radius, 3.0);
    // The header remembers the name of the block, not the path that was typed.
    EXPECT_EQ(f.drawing().header.str("INSNAME", ""), "wheel");
}

TEST(InsertFileTyped, AnExistingBlockAsksBeforeItIsReplaced) {
    struct Case {
        const char* answer; // "" is Enter
        double radius;      // of Door's first circle afterwards; 0: still the line
        std::size_t reads;
    };
    // Enter counts as No. After No the file is not read at all and the existing Door is inserted;
    // after Yes it is read exactly once, and its circle of radius 7 replaces the line.
    const std::vector<Case> cases = {
        {"No", 0, 0}, {"", 0, 0}, {"n", 0, 0}, {"Yes", 7, 1}, {"y", 7, 1}};
    for (const Case& c : cases) {
        FileSheet f;
        f.block("Door", {}, {line_kind({0, 0}, {1, 0})});
        const std::string path = f.circle_file("door.dxf", 7);
        f.type({"insert", path});
        // The question shows the name as derived from the path, "door", while the reference made
        // later uses the stored spelling, "Door".
        EXPECT_EQ(f.h.prompt(), "INSERT Block \"door\" already exists. Redefine it? [Yes/No] <N>:");
        f.type({c.answer});
        EXPECT_EQ(f.h.prompt(), "INSERT Specify insertion point or [Basepoint/Scale/Rotate]:")
            << c.answer;
        f.type({"0,0", "", "", ""});
        EXPECT_EQ(f.only_reference().block, "Door") << c.answer;
        const auto* circle = f.first_circle("Door");
        EXPECT_EQ(circle ? circle->radius : 0.0, c.radius) << c.answer;
        EXPECT_EQ(f.reads.size(), c.reads) << c.answer;
    }
}

TEST(InsertFileTyped, NameEqualsPathReplacesWithoutAsking) {
    FileSheet f;
    f.block("Door", {}, {line_kind({0, 0}, {1, 0})});
    const std::string path = f.circle_file("other.dxf", 5);
    f.type({"insert", "DOOR=" + path});
    EXPECT_EQ(f.h.prompt(), "INSERT Specify insertion point or [Basepoint/Scale/Rotate]:");
    // The file is read as soon as the name is answered: the block already has its new contents
    // while the insertion point is still being asked for.
    EXPECT_EQ(f.first_circle("Door")->radius, 5.0);
}

TEST(InsertFileTyped, NameEqualsAloneReadsTheFileOfThatName) {
    FileSheet f;
    f.circle_file("Gate.dxf", 2);
    // The name is the path, relative to the working folder.
    const std::filesystem::path was = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back straight after the
    // command and before the checks, where a failed ASSERT would leave the test early.
    std::filesystem::current_path(f.dir.path);
    f.type({"insert", "Gate="});
    std::filesystem::current_path(was);
    // The name "Gate" has no extension, so one is added as for any other path. The reader receives
    // the relative path, not a full one.
    EXPECT_EQ(f.reads, (std::vector<std::string>{"Gate.dxf"}));
    EXPECT_EQ(f.h.prompt(), "INSERT Specify insertion point or [Basepoint/Scale/Rotate]:");
    ASSERT_NE(f.first_circle("Gate"), nullptr);
}

TEST(InsertFileTyped, AFailedReadIsEchoedAndTheNameAskedAgain) {
    FileSheet f;
    const std::string missing = f.dir.file("missing.dxf");
    f.type({"insert", missing});
    // The typed command reports the failure behind its own name and stays active, whereas the same
    // failure with arguments ends in "invalid parameters for `insert`".
    EXPECT_TRUE(
        f.said("INSERT: " + missing + ": No such file or directory"));
    EXPECT_EQ(f.h.prompt(), "INSERT Enter block name or [?]:");
}

TEST(InsertFileTyped, AReferenceThatCannotBePlacedTakesTheFileBlockBack) {
    FileSheet f;
    const std::string path = f.circle_file("wheel.dxf", 3);
    // One handle is left: the file's circle takes it, the reference finds none.
    f.setup().next_handle = std::numeric_limits<std::uint64_t>::max() - 1;
    // No free handle is left below the counter either.
    f.setup().free_from = std::numeric_limits<std::uint64_t>::max();
    // Taken after the counters have been changed, so that the changed counters are part of the
    // state that must come back.
    const auto before = f.current();
    // The block is defined when the path is entered, but the failure comes only after the last
    // answer. Taking the definition back therefore has to reach across several prompts.
    f.type({"insert", path, "0,0", "", "", ""});
    EXPECT_TRUE(f.said("no handle is left for a new entity"));
    EXPECT_EQ(f.h.prompt(), "INSERT Enter block name or [?]:");
    EXPECT_EQ(f.current(), before);
    EXPECT_EQ(f.def("wheel"), nullptr);
}

TEST(InsertFileExplode, ReplacesAReferenceByItsPieces) {
    InsertSheet f;
    f.block("Pair", {}, {line_kind({0, 0}, {1, 0}), circle_kind({0, 0}, 1)});
    const Handle ref = f.add(insert_of("Pair", {5, 5}));
    // The pieces come in the order of the block's contents and the reference itself is removed.
    // The line starts at 0 in the block and the reference stands at x = 5, so the piece starts at
    // 5.
    auto pieces = insert_file::explode_insert(f.s, ref);
    ASSERT_TRUE(pieces.ok()) << pieces.error().text();
    ASSERT_EQ(pieces->size(), 2u);
    EXPECT_EQ(f.get(ref), nullptr);
    ASSERT_NE(f.kind<zendral_model::Line>((*pieces)[0]), nullptr);
    EXPECT_EQ(f.kind<zendral_model::Line>((*pieces)[0])->a.x, 5.0);
    ASSERT_NE(f.kind<zendral_model::Circle>((*pieces)[1]), nullptr);

    // A handle that belongs to nothing is reported as an error result, which the caller has to
    // check before using the pieces.
    auto missing = insert_file::explode_insert(f.s, Handle{0xFFFF});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), "no such object");
}

// --- Files of the sample corpus, through the DXF reader ---

TEST(InsertFileCorpus, RealDrawingsBecomeBlocksOfTheirModelSpace) {
    // Unlike in FileSheet, no read function is set here, so the bytes on disk go through the DXF
    // reader.
    file_test::Routed io;
    for (const char* name : {"sample_AC1015_ascii.dxf", "sample_AC1032_binary.dxf"}) {
        const std::string path = corpus_file(name);
        // Skipping leaves the whole test, so if the first sample is missing the second is not
        // tried either.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << path;
        // The file is also read separately, to get a count to compare with: the block must have as
        // many entities as the file's model space.
        auto read = file_test::dxf_read(file_test::slurp(path), path);
        ASSERT_TRUE(read.ok()) << read.error();
        InsertSheet f;
        const json result = f.run({{"file", path}, {"at", {0, 0}}});
        const std::string block = insert_file::stem(path);
        ASSERT_NE(f.def(block), nullptr) << name;
        EXPECT_EQ(f.def(block)->entities.size(), read->model.size()) << name;
        EXPECT_EQ(f.only_reference().block, block);
        // Every reference of the new block names a block the drawing has.
        for (const zendral_model::EntityPtr& e : f.def(block)->entities.iter()) {
            if (const auto* i = e->kind.get<Insert>()) {
                EXPECT_NE(f.def(i->block), nullptr) << i->block;
            }
        }
    }
}

TEST(InsertFileCorpus, HostileDrawingsInsertWithoutHanging) {
    file_test::Routed io;
    const std::string dir = corpus_file("hostile");
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
    for (const char* name : {"cycle_2.dxf", "cycle_50.dxf", "dimension_block_self.dxf",
                             "fanout_100x5.dxf", "fanout_10x9.dxf", "minsert_32767x32767.dxf",
                             "minsert_nested.dxf", "self_insert_plain.dxf"}) {
        // Each file gets a new sheet, so blocks left by one file cannot clash with those of the
        // next or change what its references show.
        InsertSheet f;
        const std::string path = dir + "/" + name;
        f.run({{"file", path}, {"at", {0, 0}}});
        EXPECT_EQ(f.only_reference().block, insert_file::stem(path)) << name;
        // Exploded: one level of the contents, whatever nests below.
        InsertSheet g;
        const json exploded = g.run({{"name", "*x"}, {"file", path}, {"at", {0, 0}}});
        EXPECT_TRUE(exploded.contains("handles")) << name;
    }
    // The file's model space shows its block SELF: defining SELF from it
    // would make SELF contain itself.
    InsertSheet f;
    // The message uses the name as typed because this drawing has no block of that name yet. When
    // one exists, as in the failure cases for Door, its stored spelling is shown instead.
    EXPECT_EQ(f.fails({{"name", "self"}, {"file", dir + "/self_insert_plain.dxf"}, {"at", {0, 0}}}),
              "invalid parameters for `insert`: Block \"self\" references itself.");
    EXPECT_EQ(f.def("SELF"), nullptr);
}

} // namespace
