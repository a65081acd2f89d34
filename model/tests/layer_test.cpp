#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

#include "zendral_base/json_error.hpp"
#include "zendral_model/layer.hpp"

namespace {

using namespace zendral_model;

constexpr const char* kDefaultLayerJson =
    R"({"name":"0","color":{"kind":"index","value":7},"linetype":"Continuous",)"
    R"("lineweight":"default","on":true,"frozen":false,"locked":false,"plot":true,)"
    R"("transparency":0,"description":"","plotStyle":"Normal","vpFreezeNew":false})";

std::string text_of(const Layer& l) {
    std::string out;
    append_json(out, l);
    return out;
}

Layer read_one(const std::string& text) {
    auto layers = layers_from_json_text("[" + text + "]");
    EXPECT_TRUE(layers.ok()) << text << ": " << (layers.ok() ? "" : layers.error());
    return layers.ok() && layers->size() == 1 ? (*layers)[0] : Layer::make("<failed>");
}

std::string read_error(const std::string& list_text) {
    auto layers = layers_from_json_text(list_text);
    EXPECT_FALSE(layers.ok()) << list_text;
    return layers.ok() ? std::string() : layers.error();
}

TEST(Layer, NewLayerTakesEveryDefaultButTheName) {
    const Layer l = Layer::make("Walls");
    EXPECT_EQ(l.name, "Walls");
    EXPECT_EQ(l.color, Color(Color::Index{7}));
    EXPECT_EQ(l.linetype, "Continuous");
    EXPECT_EQ(l.lineweight, Lineweight::default_weight());
    EXPECT_TRUE(l.on);
    EXPECT_FALSE(l.frozen);
    EXPECT_FALSE(l.locked);
    EXPECT_TRUE(l.plot);
    EXPECT_EQ(l.transparency, 0);
    EXPECT_EQ(l.description, "");
    EXPECT_EQ(l.plotStyle, "Normal");
    EXPECT_FALSE(l.vpFreezeNew);

    Layer renamed = l;
    renamed.name = "0";
    EXPECT_EQ(renamed, Layer{});
    EXPECT_EQ(Layer::make("").name, "");
}

TEST(Layer, DefaultLayerTextIsExact) {
    EXPECT_EQ(text_of(Layer{}), kDefaultLayerJson);
    std::string list;
    append_json(list, std::vector<Layer>{});
    EXPECT_EQ(list, "[]");
    append_json(list, std::vector<Layer>{Layer{}, Layer{}});
    EXPECT_EQ(list, std::string("[][") + kDefaultLayerJson + "," + kDefaultLayerJson + "]");
}

TEST(Layer, WrittenLayersReadBackEqual) {
    Layer a = Layer::make("Ä \"quoted\" \\ name\n");
    a.color = Color::True{{255, 128, 0}};
    a.linetype = "DASHED";
    a.lineweight = Lineweight::of_mm100(211);
    a.on = false;
    a.frozen = true;
    a.locked = true;
    a.plot = false;
    a.transparency = 255;
    a.description = "tab\there";
    a.plotStyle = "Style 1";
    a.vpFreezeNew = true;
    Layer b = Layer::make("B");
    b.color = Color::ByBlock{};
    b.lineweight = Lineweight::by_layer();
    Layer c = Layer::make("C");
    c.color = Color::ByLayer{};
    c.lineweight = Lineweight::by_block();

    const std::vector<Layer> layers{a, b, c, Layer{}};
    std::string text;
    append_json(text, layers);
    auto back = layers_from_json_text(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, layers);
}

TEST(Layer, ReadingFillsMissingKeysFromTheDefault) {
    EXPECT_EQ(read_one("{}"), Layer{});
    // The layer command's argument name is not the record key.
    EXPECT_EQ(read_one(R"({"newVpFreeze":true})"), Layer{});
    EXPECT_TRUE(read_one(R"({"vpFreezeNew":true})").vpFreezeNew);
    // Unknown keys are skipped whatever they hold.
    EXPECT_EQ(read_one(R"({"name":"A","extra":{"deep":[1,null,"x"]}})"), Layer::make("A"));
    EXPECT_EQ(read_one(R"(["Walls"])"), Layer::make("Walls"));

    Layer all = read_one(R"(["L",{"kind":"index","value":1},"HIDDEN",{"mm100":25},false,true,)"
                         R"(true,false,40,"d","P",true])");
    EXPECT_EQ(all.name, "L");
    EXPECT_EQ(all.color, Color(Color::Index{1}));
    EXPECT_EQ(all.linetype, "HIDDEN");
    EXPECT_EQ(all.lineweight, Lineweight::of_mm100(25));
    EXPECT_FALSE(all.on);
    EXPECT_TRUE(all.frozen);
    EXPECT_TRUE(all.locked);
    EXPECT_FALSE(all.plot);
    EXPECT_EQ(all.transparency, 40);
    EXPECT_EQ(all.description, "d");
    EXPECT_EQ(all.plotStyle, "P");
    EXPECT_TRUE(all.vpFreezeNew);
}

TEST(Layer, TransparencyTakesTheWholeByteRange) {
    EXPECT_EQ(read_one(R"({"transparency":90})").transparency, 90);
    EXPECT_EQ(read_one(R"({"transparency":255})").transparency, 255);
    EXPECT_EQ(read_error(R"([{"transparency":256}])"), "invalid value: integer `256`, expected u8");
    EXPECT_EQ(read_error(R"([{"transparency":-1}])"), "invalid value: integer `-1`, expected u8");
    EXPECT_EQ(read_error(R"([{"transparency":1.5}])"),
              "invalid type: floating point `1.5`, expected u8");
}

TEST(Layer, BadLayersFailTheWholeList) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {R"([{}, 5])", "invalid type: integer `5`, expected struct Layer"},
        {R"([{"name":7}])", "invalid type: integer `7`, expected a string"},
        {R"([{"on":"yes"}])", R"(invalid type: string "yes", expected a boolean)"},
        {R"([{"vpFreezeNew":1}])", "invalid type: integer `1`, expected a boolean"},
        {R"([{"color":"red"}])",
         R"(invalid type: string "red", expected adjacently tagged enum Color)"},
        {R"([{"lineweight":"thick"}])",
         "unknown variant `thick`, expected one of `byLayer`, `byBlock`, `default`, `mm100`"},
        {R"([{"lineweight":{"mm100":70000}}])", "invalid value: integer `70000`, expected u16"},
        {R"([["a",{"kind":"byLayer"},"C","default",true,false,false,true,0,"","N",false,1]])",
         "invalid length 13, expected fewer elements in array"},
        {R"({"name":"0"})", "invalid type: map, expected a sequence"},
        {"[", "unexpected end of input; expected '[', '{', or a literal at line 1 column 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;

    // A key given twice fails, wherever it is.
    const std::string twice = read_error(R"([{"frozen":true,"frozen":false}])");
    EXPECT_EQ(twice.rfind("duplicate field `frozen`", 0), 0u) << twice;
}

TEST(Layer, OnlyWhiteSpaceMayFollowTheList) {
    const std::string list = std::string("[") + kDefaultLayerJson + "]";
    auto ok = layers_from_json_text(list + " \t\r\n");
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(ok->size(), 1u);
    for (const char* tail : {"x", ",", "]", " []", "\f"}) {
        EXPECT_FALSE(layers_from_json_text(list + tail).ok()) << "[" << tail << "]";
    }
}

TEST(LayerState, WritesNameThenLayers) {
    const LayerState s{"*VIEW Front", {Layer{}, Layer::make("A")}};
    std::string text;
    append_json(text, s);
    EXPECT_EQ(text, std::string(R"({"name":"*VIEW Front","layers":[)") + kDefaultLayerJson + "," +
                        text_of(Layer::make("A")) + "]}");

    std::string list;
    append_json(list, std::vector<LayerState>{s, LayerState{"empty", {}}});
    auto back = layer_states_from_json_text(list);
    ASSERT_TRUE(back.ok()) << back.error();
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0], s);
    EXPECT_EQ((*back)[1].name, "empty");
    EXPECT_TRUE((*back)[1].layers.empty());
}

TEST(LayerState, NameAndLayersAreRequired) {
    struct Case {
        const char* text;
        const char* error; // empty when the read succeeds
    };
    const Case cases[] = {
        {R"([{"name":"S","layers":[],"other":1}])", ""},
        {R"([["S",[{}]]])", ""},
        {R"([{"name":"S"}])", "missing field `layers`"},
        {R"([{"layers":[]}])", "missing field `name`"},
        {R"([["S"]])", "invalid length 1, expected struct LayerState with 2 elements"},
        {R"([[]])", "invalid length 0, expected struct LayerState with 2 elements"},
        {R"([["S",[],3]])", "invalid length 3, expected struct LayerState with 2 elements"},
        {R"([{"name":"S","layers":{}}])", "invalid type: map, expected a sequence"},
        {R"([{"name":"S","layers":[{"plot":0}]}])",
         "invalid type: integer `0`, expected a boolean"},
        {R"(["S"])", R"(invalid type: string "S", expected struct LayerState)"},
    };
    for (const Case& c : cases) {
        auto r = layer_states_from_json_text(c.text);
        if (*c.error == '\0') {
            EXPECT_TRUE(r.ok()) << c.text << ": " << r.error();
        } else {
            ASSERT_FALSE(r.ok()) << c.text;
            EXPECT_EQ(r.error(), c.error) << c.text;
        }
    }
    auto twice = layer_states_from_json_text(R"([{"name":"a","name":"b","layers":[]}])");
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error().rfind("duplicate field `name`", 0), 0u) << twice.error();
}

} // namespace
