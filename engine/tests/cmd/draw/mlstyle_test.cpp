// MLSTYLE: listing, creating, changing, deleting and renaming multiline
// styles through JSON, the protection of styles that multilines use, and the
// drawing left as it was by every refused call.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/draw/mline.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_json.hpp"

// A named namespace: the unity build joins these tests with others.
namespace mlstyle_tests {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_model::Color;
using zendral_model::Drawing;
using zendral_model::HVal;
using zendral_model::MLine;
using zendral_model::MLineJust;
using zendral_model::MLineStyle;
namespace ml = zendral_engine::cmd::mline;

// The element list is cleared first so that the style has the given offsets and no others. They
// stay in the order given, and everything else keeps its default.
MLineStyle named(std::string name, std::vector<double> offsets) {
    MLineStyle s;
    s.name = std::move(name);
    s.elements.clear();
    for (double o : offsets) s.elements.push_back({o});
    return s;
}

// The multiline holds its own definition with this name, so it can use a style whether or not the
// table has an entry spelled the same way.
zendral_model::EntityKind mline_using(const std::string& style) {
    return zendral_model::EntityKind{zendral_model::Boxed<MLine>(
        MLine::make(named(style, {0.5, -0.5}), {{0, 0}, {1, 0}}, false, MLineJust::top, 1.0))};
}

// A drawing with the styles STANDARD, Wall, Used (drawn by a multiline of
// model space) and InBlock (drawn only inside a block definition).
struct Styles {
    Harness h{false};

    // STANDARD is already in the harness drawing, so the three styles added here get the positions
    // 1 to 3 that the tests index by.
    Styles() {
        Drawing& d = drawing();
        d.mline_styles.push_back(named("Wall", {1, -1}));
        d.mline_styles.push_back(named("Used", {0.5, -0.5}));
        d.mline_styles.push_back(named("InBlock", {0.5, -0.5}));
        // Lower case on purpose: the table says "Used", so the style counts as in use only if
        // names are compared without case. A constructor can't contain ASSERT, hence EXPECT.
        EXPECT_TRUE(h.session().add_entity(mline_using("used")).ok());
        // No insert of block B is placed in the model. Its style is therefore found in use only by
        // looking through the block definitions.
        auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("B"));
        block->entities.push(
            zendral_model::Entity{zendral_model::Handle{0x9000}, {}, mline_using("InBlock")});
        drawing().blocks["B"] = block;
    }
    Drawing& drawing() { return **h.session().doc_mut(); }
    const Drawing& view() const { return h.drawing(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const MLineStyle& s : view().mline_styles) out.push_back(s.name);
        return out;
    }
    const MLineStyle* style(std::string_view name) const { return view().mline_style(name); }
    // Tells an unset CMLSTYLE (none) from an empty one. The value must be text: std::get throws
    // for any other kind, so don't call this while a test has put a number there.
    std::optional<std::string> current() const {
        const HVal* v = view().header.get("CMLSTYLE");
        if (!v) return std::nullopt;
        return std::get<HVal::Str>(v->value).value;
    }
    // Goes through the session by command name, the way a script would, and not straight to the
    // runner.
    zendral_engine::EngineResult<zendral_engine::JsonValue> run(const json& args) {
        return h.session().execute("mlstyle", args);
    }
};

// The call fails with the message and leaves the styles and CMLSTYLE alone.
void expect_refused(Styles& s, const json& args, const std::string& message) {
    // Both are copied before the call, because the call is what might change them.
    const auto before = s.view().mline_styles.records();
    const auto current = s.current();
    auto r = s.run(args);
    // Inside a helper ASSERT leaves only the helper; the calling test goes on with its next line.
    ASSERT_FALSE(r.ok()) << args.dump();
    EXPECT_EQ(r.error().text(), message) << args.dump();
    EXPECT_EQ(s.view().mline_styles.records(), before) << args.dump();
    EXPECT_EQ(s.current(), current) << args.dump();
}

const std::string kBad = "invalid parameters for `mlstyle`: ";

TEST(Mlstyle, ListsTheTableWithTheCurrentName) {
    Styles s;
    // Each of these counts as a call without a name: null, an empty object, a blank name, a name
    // that isn't text, and an array. None is an error and none creates a style.
    for (const json& args : {json(nullptr), json::object(), json{{"name", ""}},
                             json{{"name", "  "}}, json{{"name", 3}}, json::array()}) {
        auto r = s.run(args);
        ASSERT_TRUE(r.ok()) << args.dump();
        const json& got = r->get();
        EXPECT_EQ(got.at("current"), "STANDARD") << args.dump();
        ASSERT_EQ(got.at("styles").size(), 4u);
        // Index 1 is Wall, so the listing follows the table's order.
        EXPECT_EQ(got.at("styles")[1], zendral_model::to_json_value(named("Wall", {1, -1})));
        // A style without a fill lists the key with null instead of leaving it out.
        EXPECT_EQ(got.at("styles")[0].at("fill"), nullptr);
        // STANDARD was reported as current, yet listing must not write that name into the header.
        EXPECT_EQ(s.current(), std::nullopt);
    }
    // An empty text is reported as it stands; a value that isn't text, such as the integer 4,
    // falls back to STANDARD.
    s.drawing().header.set_str("CMLSTYLE", "");
    EXPECT_EQ(s.run(json::object())->get().at("current"), "");
    s.drawing().header.set("CMLSTYLE", HVal::Int{4});
    EXPECT_EQ(s.run(json::object())->get().at("current"), "STANDARD");

    // Typed, the command lists and is done.
    ASSERT_TRUE(s.h.type("mlstyle").ok());
    EXPECT_EQ(s.h.prompt(), "Command:");
}

TEST(Mlstyle, CreatesFromTheDefaultOrACopyAndMakesCurrent) {
    Styles s;
    // The blanks around the name are trimmed before it is stored.
    auto r = s.run({{"name", " Brick "}});
    ASSERT_TRUE(r.ok());
    // With no copyFrom and no properties, the new style equals the built-in one in everything but
    // its name.
    MLineStyle want = MLineStyle::default_style();
    want.name = "Brick";
    ASSERT_NE(s.style("brick"), nullptr);
    EXPECT_EQ(*s.style("brick"), want);
    EXPECT_EQ(s.names().back(), "Brick");
    // Creating a style also makes it current unless "current" is false, as in the next call.
    EXPECT_EQ(s.current(), "Brick");
    EXPECT_EQ(r->get().at("current"), "Brick");
    EXPECT_EQ(r->get().at("styles").size(), 5u);

    ASSERT_TRUE(s.run({{"name", "Thick"}, {"copyFrom", "wall"}, {"current", false}}).ok());
    // The elements 1 and -1 can come only from Wall, which copyFrom found by its lower-case name.
    EXPECT_EQ(s.style("Thick")->elements, named("", {1, -1}).elements);
    EXPECT_EQ(s.current(), "Brick");

    // An existing style is changed in place under its stored name; copyFrom
    // is then ignored.
    ASSERT_TRUE(s.run({{"name", "wall"}, {"copyFrom", "nosuch"}, {"description", "outer"}}).ok());
    // The order and the spelling "Wall" are unchanged, and no second entry "wall" was appended.
    EXPECT_EQ(s.names(),
              (std::vector<std::string>{"STANDARD", "Wall", "Used", "InBlock", "Brick", "Thick"}));
    EXPECT_EQ(s.style("Wall")->description, "outer");
    // Changing a style makes it current, just as creating one does.
    EXPECT_EQ(s.current(), "Wall");

    // Without a STANDARD entry there is nothing to copy from.
    s.drawing().mline_styles.erase(s.drawing().mline_styles.begin());
    // An explicit copyFrom needs a table entry, even for STANDARD; the built-in style doesn't
    // stand in for it.
    expect_refused(s, {{"name", "New"}, {"copyFrom", "STANDARD"}},
                   "Cannot find multiline style \"STANDARD\".");
}

TEST(Mlstyle, ReadsEveryProperty) {
    Styles s;
    // Mixes accepted values with ones that are passed over. A null colour, a blank linetype and a
    // linetype of 5 all give ByLayer, and "yes" for outerArc leaves it off. The offsets come in as
    // -1, 2, 999999999999 to show the sorting.
    const json args = {
        {"name", "Full"},
        {"description", std::string(300, 'd')},
        {"elements",
         {{{"offset", -1}, {"color", 1}, {"linetype", " HIDDEN "}},
          {{"offset", 2}, {"color", "1"}, {"linetype", " "}},
          {{"offset", 999999999999.0}, {"color", nullptr}, {"linetype", 5}}}},
        {"fill", "red"},
        {"joints", true},
        {"startCaps", {{"line", true}, {"angle", 10}, {"outerArc", "yes"}}},
        {"endCaps", {{"innerArcs", true}, {"angle", 170}}},
    };
    auto r = s.run(args);
    ASSERT_TRUE(r.ok()) << r.error().text();
    const MLineStyle* got = s.style("Full");
    ASSERT_NE(got, nullptr);
    // A longer description is cut to 255 characters, not refused.
    EXPECT_EQ(got->description, std::string(255, 'd'));
    // Cleaned: largest offset first.
    ASSERT_EQ(got->elements.size(), 3u);
    // Input position 2 is now first and position 0 last, each with its own colour and linetype, so
    // whole elements are sorted and not just offsets.
    EXPECT_EQ(got->elements[0].offset, 999999999999.0);
    EXPECT_EQ(got->elements[0].color, Color{Color::ByLayer{}});
    EXPECT_EQ(got->elements[0].linetype, "ByLayer");
    EXPECT_EQ(got->elements[1].offset, 2.0);
    EXPECT_EQ(got->elements[1].color, Color{Color::Index{1}});
    EXPECT_EQ(got->elements[1].linetype, "ByLayer");
    EXPECT_EQ(got->elements[2].color, Color{Color::Index{1}});
    EXPECT_EQ(got->elements[2].linetype, "HIDDEN");
    EXPECT_EQ(got->fill, std::optional<Color>(Color::Index{1}));
    EXPECT_TRUE(got->joints);
    EXPECT_TRUE(got->startCaps.line);
    EXPECT_FALSE(got->startCaps.outerArc);
    EXPECT_TRUE(got->endCaps.innerArcs);
    // The listing shows the stored radians.
    const json& listed = r->get().at("styles").back();
    // Angles are given in degrees and stored in radians: 10 becomes 10 * pi / 180, about 0.1745.
    // Feeding a listed angle back in would need the conversion undone.
    EXPECT_EQ(listed.at("startCaps").at("angle").get<double>(), 0.17453292519943295);
    EXPECT_NEAR(listed.at("endCaps").at("angle").get<double>(), 170 * 0.017453292519943295, 1e-15);

    // fill: true keeps a colour, false removes it, null leaves it, true
    // without a fill gives ByLayer.
    ASSERT_TRUE(s.run({{"name", "Full"}, {"fill", true}}).ok());
    EXPECT_EQ(s.style("Full")->fill, std::optional<Color>(Color::Index{1}));
    ASSERT_TRUE(s.run({{"name", "Full"}, {"fill", false}}).ok());
    EXPECT_EQ(s.style("Full")->fill, std::nullopt);
    ASSERT_TRUE(s.run({{"name", "Full"}, {"fill", nullptr}}).ok());
    // Null after the removal doesn't bring the old colour back; the style stays without a fill.
    EXPECT_EQ(s.style("Full")->fill, std::nullopt);
    ASSERT_TRUE(s.run({{"name", "Full"}, {"fill", true}}).ok());
    EXPECT_EQ(s.style("Full")->fill, std::optional<Color>(Color::ByLayer{}));
}

TEST(Mlstyle, NamesAndElementCounts) {
    Styles s;
    const std::string forbidden =
        kBad + "style names have up to 31 characters and none of <>/\\\":;?*|,=`";
    EXPECT_TRUE(s.run({{"name", std::string(31, 'n')}}).ok());
    // Characters, not bytes: 31 two-byte letters pass.
    std::string wide;
    // Adds two bytes for each letter, so the name ends at 62 bytes but still 31 characters.
    for (int i = 0; i < 31; ++i) wide += "\xC3\xA9";
    EXPECT_TRUE(s.run({{"name", wide}}).ok());
    expect_refused(s, {{"name", std::string(32, 'n')}}, forbidden);
    for (const char* bad_name : {"a/b", "a<b", "a`b", "a=b", "a\\b", "a\"b"})
        expect_refused(s, {{"name", bad_name}}, forbidden);

    // Offsets 0 to 15, so the elements are all distinct and the count is exactly the upper limit.
    json sixteen = json::array();
    for (int i = 0; i < 16; ++i) sixteen.push_back({{"offset", i}});
    EXPECT_TRUE(s.run({{"name", "Sixteen"}, {"elements", sixteen}}).ok());
    EXPECT_EQ(s.style("Sixteen")->elements.size(), 16u);
    json seventeen = sixteen;
    seventeen.push_back({{"offset", 17}});
    // Sixteen exists by now, so this also checks that a refused change leaves its elements as they
    // were.
    expect_refused(s, {{"name", "Sixteen"}, {"elements", seventeen}},
                   kBad + "a style has 1 to 16 elements");
    // An empty array is an attempt to remove the elements and is refused; to keep them, leave the
    // key out.
    expect_refused(s, {{"name", "Sixteen"}, {"elements", json::array()}},
                   kBad + "a style has 1 to 16 elements");
    expect_refused(s, {{"name", "X"}, {"elements", "0.5"}}, kBad + "`elements` must be an array");
    const std::string need_offset = kBad + "each element needs a finite `offset`";
    // 1e12 is already out of range, while 999999999999 passed above. The offset must be a JSON
    // number, so the text "1" is refused too, though a colour may be given that way.
    expect_refused(s, {{"name", "X"}, {"elements", {{{"offset", 1e12}}}}}, need_offset);
    expect_refused(s, {{"name", "X"}, {"elements", {{{"offset", "1"}}}}}, need_offset);
    expect_refused(s, {{"name", "X"}, {"elements", {1}}}, need_offset);
}

TEST(Mlstyle, RefusedValues) {
    Styles s;
    // The message quotes the value in its JSON form, which is why mauve appears with quotation
    // marks and the numbers without.
    expect_refused(s, {{"name", "X"}, {"elements", {{{"offset", 0}, {"color", -1}}}}},
                   kBad + "unknown colour -1");
    expect_refused(s, {{"name", "X"}, {"elements", {{{"offset", 0}, {"color", 2.5}}}}},
                   kBad + "unknown colour 2.5");
    expect_refused(s, {{"name", "X"}, {"elements", {{{"offset", 0}, {"color", "mauve"}}}}},
                   kBad + "unknown colour \"mauve\"");
    expect_refused(s, {{"name", "X"}, {"fill", 3.5}}, kBad + "unknown fill colour 3.5");
    // Here the wrong type is refused. Only the members inside the object are lenient, as with
    // outerArc above.
    expect_refused(s, {{"name", "X"}, {"startCaps", true}}, kBad + "`startCaps` must be an object");
    expect_refused(s, {{"name", "X"}, {"endCaps", "line"}}, kBad + "`endCaps` must be an object");
    // 9.9 and 170.5 lie just outside the range; 10 and 170 themselves were accepted above.
    expect_refused(s, {{"name", "X"}, {"startCaps", {{"angle", 9.9}}}},
                   kBad + "cap angles must be 10..170 degrees");
    expect_refused(s, {{"name", "X"}, {"endCaps", {{"angle", 170.5}}}},
                   kBad + "cap angles must be 10..170 degrees");
    EXPECT_EQ(s.style("X"), nullptr);
}

TEST(Mlstyle, ColourValues) {
    // json(1) holds a signed integer and a parsed 1 an unsigned one. nlohmann keeps these as
    // different number types, so both must be tried.
    EXPECT_EQ(ml::color_value(json(1)), std::optional<Color>(Color::Index{1}));
    EXPECT_EQ(ml::color_value(json::parse("1")), std::optional<Color>(Color::Index{1}));
    EXPECT_EQ(ml::color_value(json("1")), std::optional<Color>(Color::Index{1}));
    // Hex pairs are read as red, green and blue: ff is 255, 80 is 128 and 00 is 0.
    EXPECT_EQ(ml::color_value(json("#ff8000")), std::optional<Color>(Color::True{{255, 128, 0}}));
    EXPECT_EQ(ml::color_value(json(-1)), std::nullopt);
    // 1.0 is stored as a float, so it isn't an index even though its value is whole. A boolean
    // doesn't count as 1 either.
    EXPECT_EQ(ml::color_value(json(1.0)), std::nullopt);
    EXPECT_EQ(ml::color_value(json(70000)), std::nullopt);
    EXPECT_EQ(ml::color_value(json(true)), std::nullopt);
    EXPECT_EQ(ml::color_value(json::array({1})), std::nullopt);
}

TEST(Mlstyle, StylesInUseKeepTheirGeometry) {
    Styles s;
    // The description draws nothing, so it may change while multilines use the style.
    ASSERT_TRUE(s.run({{"name", "USED"}, {"description", "still free to change"}}).ok());
    EXPECT_EQ(s.style("Used")->description, "still free to change");
    // The message shows the stored spelling "Used", not the "used" of the call.
    expect_refused(s, {{"name", "used"}, {"joints", true}},
                   "Multiline style Used is in use: its elements and properties can't be changed.");
    expect_refused(s, {{"name", "InBlock"}, {"elements", {{{"offset", 3}}}}},
                   "Multiline style InBlock is in use: its elements and properties can't be "
                   "changed.");
    // Found through the block definition alone, and without regard to case.
    EXPECT_TRUE(ml::mline_in_use(s.view(), "INBLOCK"));
    EXPECT_FALSE(ml::mline_in_use(s.view(), "Wall"));
    // This helper doesn't trim. Callers must strip the blanks first, or a style in use looks
    // unused.
    EXPECT_FALSE(ml::mline_in_use(s.view(), " used"));
}

TEST(Mlstyle, Deletes) {
    Styles s;
    const std::string protected_text =
        "The STANDARD and the current multiline style can't be deleted (";
    // CMLSTYLE is unset here; the next case repeats the call with Wall current, so STANDARD is
    // protected either way.
    expect_refused(s, {{"delete", "standard"}}, protected_text + "STANDARD).");
    s.drawing().header.set_str("CMLSTYLE", "Wall");
    expect_refused(s, {{"delete", "STANDARD"}}, protected_text + "STANDARD).");
    // No multiline uses Wall, so being current is the only thing that protects it.
    expect_refused(s, {{"delete", " WALL "}}, protected_text + "Wall).");
    expect_refused(s, {{"delete", "used"}}, "Multiline style Used is in use and can't be deleted.");
    expect_refused(s, {{"delete", "InBlock"}},
                   "Multiline style InBlock is in use and can't be deleted.");
    expect_refused(s, {{"delete", " nosuch "}}, "Cannot find multiline style \"nosuch\".");

    // Two entries that differ only in case are put in directly. One delete must take out both, or
    // the second would come to light under the same name.
    s.drawing().mline_styles.push_back(named("WALL2", {1}));
    s.drawing().mline_styles.push_back(named("wall2", {2}));
    auto r = s.run({{"delete", "Wall2"}, {"name", "ignored"}});
    ASSERT_TRUE(r.ok());
    // There is no style "ignored": when "delete" is present, the name is not acted on.
    EXPECT_EQ(s.names(), (std::vector<std::string>{"STANDARD", "Wall", "Used", "InBlock"}));
    EXPECT_EQ(r->get().at("styles").size(), 4u);
}

TEST(Mlstyle, Renames) {
    Styles s;
    s.drawing().header.set_str("CMLSTYLE", "wall");
    // The new name matches the style's own entry when case is ignored. That must not count as a
    // clash, or a style's spelling could never be changed.
    ASSERT_TRUE(s.run({{"name", "Wall"}, {"rename", " WALL "}}).ok());
    EXPECT_EQ(s.names()[1], "WALL");
    ASSERT_TRUE(s.run({{"name", "wall"}, {"rename", "a/b"}}).ok());
    EXPECT_EQ(s.names()[1], "a/b");
    // The renamed style was the current one, so CMLSTYLE has to follow, or it would name a style
    // that is no longer in the table.
    EXPECT_EQ(s.current(), "a/b");

    // A clash with another style is found without regard to case, and the message quotes the new
    // name as it was given.
    expect_refused(s, {{"name", "InBlock"}, {"rename", "used"}},
                   "A multiline style named used already exists.");
    expect_refused(s, {{"name", "Standard"}, {"rename", "Base"}},
                   "The STANDARD multiline style can't be renamed.");
    // Multilines refer to their style by name, so a rename would cut the link to the ones that use
    // it.
    expect_refused(s, {{"name", "Used"}, {"rename", "Other"}},
                   "Multiline style Used is in use and can't be renamed.");
    expect_refused(s, {{"name", "Nosuch"}, {"rename", "Other"}},
                   "Cannot find multiline style \"Nosuch\".");
    const std::string bad_rename = kBad + "`rename` needs a name of up to 31 characters";
    // A blank new name counts as empty after trimming, and 32 characters is one over the limit.
    expect_refused(s, {{"name", "InBlock"}, {"rename", " "}}, bad_rename);
    expect_refused(s, {{"name", "InBlock"}, {"rename", std::string(32, 'r')}}, bad_rename);
}

TEST(Mlstyle, NoDrawing) {
    zendral_engine::Session none = zendral_engine::Session::empty();
    // One call for each path: list, delete, create and rename. Each must report the missing
    // drawing before it complains about a style it can't find.
    for (const json& args : {json::object(), json{{"delete", "x"}}, json{{"name", "x"}},
                             json{{"name", "x"}, {"rename", "y"}}}) {
        // Calls the runner directly, since the point is its own answer for a session without a
        // drawing.
        auto r = ml::run_mlstyle(none, args);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), "no active document") << args.dump();
    }
}

} // namespace mlstyle_tests
