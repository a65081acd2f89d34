// The JSON form of the docking model and of its actions, over panels named by
// text.
#include "loom_ui/docking_json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "docking_notation.hpp"
#include "loom_ui/docking_json_impl.hpp"
#include "zendral_base/json_error.hpp"
#include "zendral_base/json_text.hpp"

// The panels of these tests are their names, written as strings.
template <>
struct loom_ui::docking::PanelJson<std::string> {
    // The specialization has to stand ahead of the readers below that are instantiated for text
    // panels, as they reach a panel's JSON form through it.
    static nlohmann::json write(const std::string& panel) { return panel; }
    // Fails with a message of its own, which the readers of whole records pass on unchanged: the
    // number 5 as a panel gives "invalid type: integer `5`, expected a panel name".
    static zendral_base::Result<std::string> read(const nlohmann::json& value) {
        if (!value.is_string())
            return zendral_base::fail(
                zendral_base::json_error::invalid_type(value, "a panel name"));
        return value.get<std::string>();
    }
};

namespace docking_json_test {
namespace {

using namespace loom_ui::docking;
using docking_notation::show;
using nlohmann::json;
using Id = std::string;

// Reads the text with the reader given and writes what it read in compact
// JSON, or gives the reading's message.
template <class T>
std::string round(const char* text, zendral_base::Result<T> (*read)(const json&)) {
    // Malformed text makes the parser throw instead of giving a message, so the texts in the
    // tables are all well-formed JSON and only their shape is at fault.
    auto r = read(json::parse(text));
    // The prefix keeps a failure apart from a result, since no compact JSON text begins with it.
    if (!r) return "error: " + r.error();
    // Writing back what was read shows in one string which defaults were filled in, how numbers
    // were stored and in which order the keys come out.
    return zendral_base::json_text(to_json(*r));
}

using ReadFn = std::function<std::string(const char*)>;
// Hides the type that is read, so that readers of different records fit into one table. The type
// is deduced from the function pointer passed in.
template <class T>
ReadFn via(zendral_base::Result<T> (*read)(const json&)) {
    // Captures the plain function pointer by value, so the result depends on nothing that could go
    // out of scope.
    return [read](const char* text) { return round(text, read); };
}

// The tables hold pointers to these objects, which live at namespace scope and so outlast every
// table.
const ReadFn kLayout = via(&layout_from_json<Id>);
const ReadFn kNode = via(&node_from_json<Id>);
const ReadFn kEntry = via(&stack_entry_from_json<Id>);
const ReadFn kFloating = via(&floating_from_json<Id>);
const ReadFn kLocation = via(&location_from_json<Id>);
const ReadFn kPlacement = via(&placement_from_json<Id>);
// Sizes, zones and axes hold no panel, so their readers are not templates over the panel type.
const ReadFn kSize = via(&split_size_from_json);
const ReadFn kZone = via(&zone_from_json);
const ReadFn kAxis = via(&axis_from_json);
const ReadFn kAction = via(&action_from_json<Id>);

struct Case {
    // A pointer, so that a table row names its reader without copying it.
    const ReadFn* read;
    // Also printed when the row fails, which is how a row is found in a long table.
    const char* text;
    std::string expected; // the compact form written back, or "error: " and the message
};

void run(const std::vector<Case>& cases) {
    // A row that differs does not stop the others, so one run shows every mismatch in the table.
    for (const Case& c : cases) EXPECT_EQ((*c.read)(c.text), c.expected) << c.text;
}

// A record reads from an object or from an array holding its fields in a fixed order. In an
// object, unknown keys are passed over, keys match by exact case, and an absent optional field is
// written back as null. An array is stricter: ["canvas", true] fails for want of a third element,
// though the object form may leave height out. Too many elements fail as well, with a different
// message from too few.
TEST(DockingJson, RecordsReadTheirObjectAndArrayForms) {
    // Reading checks the form and not the sense: an active index of 2 beside a single panel is
    // accepted. The index must be written as a whole number, so 1.0 and 2e0 are refused as
    // floating point and -1 as a value out of range. Rectangles take exactly four numbers, and
    // whole ones come back with a decimal point, as 1.0. In a Location only the placement is
    // required. Its array form may stop after five elements, leaving the sibling list empty, but
    // not after four.
    run({
        // Layout.
        {&kLayout, R"({"floating": []})", R"({"floating":[],"root":null})"},
        {&kLayout, R"({"root": null})", "error: missing field `floating`"},
        {&kLayout, R"([null])", "error: invalid length 1, expected struct Layout with 2 elements"},
        {&kLayout, R"("x")", "error: invalid type: string \"x\", expected struct Layout"},
        {&kLayout, R"({"floating": {}})", "error: invalid type: map, expected a sequence"},
        // StackEntry.
        {&kEntry, R"(["canvas", true, null])", R"({"height":null,"open":true,"panel":"canvas"})"},
        {&kEntry, R"(["canvas", true])",
         "error: invalid length 2, expected struct StackEntry with 3 elements"},
        {&kEntry, R"(["canvas", true, null, 1])",
         "error: invalid length 4, expected fewer elements in array"},
        {&kEntry, R"({"panel": "canvas", "open": true, "extra": 5})",
         R"({"height":null,"open":true,"panel":"canvas"})"},
        {&kEntry, R"({"Panel": "canvas", "open": true})", "error: missing field `panel`"},
        {&kEntry, R"({})", "error: missing field `panel`"},
        {&kEntry, R"({"panel": "layers", "open": 1})",
         "error: invalid type: integer `1`, expected a boolean"},
        {&kEntry, R"({"panel": "layers", "open": true, "height": "1"})",
         "error: invalid type: string \"1\", expected f32"},
        {&kEntry, R"(true)", "error: invalid type: boolean `true`, expected struct StackEntry"},
        // A panel that does not read fails with its type's own message.
        {&kEntry, R"({"panel": 5, "open": true})",
         "error: invalid type: integer `5`, expected a panel name"},
        // Of two faulty fields the one whose key sorts first is named.
        {&kEntry, R"({"panel": 5, "open": 2})",
         "error: invalid type: integer `2`, expected a boolean"},
        // Floating.
        {&kFloating, R"({"panels": ["layers"], "active": 0, "rect": [1, 2, 300, 200.5]})",
         R"({"active":0,"panels":["layers"],"rect":[1.0,2.0,300.0,200.5]})"},
        {&kFloating, R"([["layers"], 0, [1, 2, 3, 4]])",
         R"({"active":0,"panels":["layers"],"rect":[1.0,2.0,3.0,4.0]})"},
        {&kFloating, R"({"panels": ["layers"], "active": 0, "rect": [1, 2, 3]})",
         "error: invalid length 3, expected an array of length 4"},
        {&kFloating, R"({"panels": ["layers"], "active": 0, "rect": [1, 2, 3, null]})",
         "error: invalid type: null, expected f32"},
        {&kFloating, R"({"panels": ["layers"], "rect": [1, 2, 3, 4]})",
         "error: missing field `active`"},
        {&kFloating, R"({"panels": ["layers"], "active": 1.0, "rect": [1, 2, 3, 4]})",
         "error: invalid type: floating point `1.0`, expected usize"},
        {&kFloating, R"({"panels": ["layers"], "active": -1, "rect": [1, 2, 3, 4]})",
         "error: invalid value: integer `-1`, expected usize"},
        {&kFloating, R"({"panels": ["layers"], "active": 2e0, "rect": [1, 2, 3, 4]})",
         "error: invalid type: floating point `2.0`, expected usize"},
        {&kFloating, R"({"panels": ["layers"], "active": 2, "rect": [1, 2, 3, 4]})",
         R"({"active":2,"panels":["layers"],"rect":[1.0,2.0,3.0,4.0]})"},
        // Location.
        {&kLocation, R"({"placement": {"Tab": {}}})",
         R"({"anchor":null,"floating":null,"placement":{"Tab":{"before":null}},"sibling":[],)"
         R"("size":null,"stack":null})"},
        {&kLocation, R"({"anchor": "canvas"})", "error: missing field `placement`"},
        {&kLocation, R"([null, "canvas", {"Split": "Left"}, {"Ratio": 0.25}, [false, 40]])",
         R"({"anchor":"canvas","floating":null,"placement":{"Split":"Left"},"sibling":[],)"
         R"("size":{"Ratio":0.25},"stack":[false,40.0]})"},
        {&kLocation, R"([null, "canvas", {"Split": "Left"}, null])",
         "error: invalid length 4, expected struct Location with 6 elements"},
        {&kLocation, R"([null, null, {"Tab": {}}, null, null, [], 7])",
         "error: invalid length 7, expected fewer elements in array"},
        {&kLocation,
         R"({"floating": [0, 0, 10, 10], "anchor": "layers", "placement": {"Tab":)"
         R"( {"before": "properties"}}, "sibling": ["canvas", "toolSets"], "stack": [true, null]})",
         R"({"anchor":"layers","floating":[0.0,0.0,10.0,10.0],"placement":{"Tab":{"before":)"
         R"("properties"}},"sibling":["canvas","toolSets"],"size":null,"stack":[true,null]})"},
        {&kLocation, R"({"placement": {"Tab": {}}, "stack": [true]})",
         "error: invalid length 1, expected a tuple of size 2"},
        {&kLocation, R"({"placement": {"Tab": {}}, "stack": [true, null, 1]})",
         "error: invalid length 3, expected fewer elements in array"},
        {&kLocation, R"({"placement": {"Tab": {}}, "stack": {"open": true}})",
         "error: invalid type: map, expected a tuple of size 2"},
        {&kLocation, R"("here")", "error: invalid type: string \"here\", expected struct Location"},
    });
}

// Variant names are matched by exact case, so "top" is not "Top", and the message lists the names
// that would do. A variant without data may be written as a string or as an object with a null
// value; both are written back as the string.
TEST(DockingJson, NamesAndTaggedUnions) {
    // A variant with data is an object with exactly one key. The message tells what was expected
    // under it: "newtype variant" for a single value, as in Ratio, and "struct variant" for named
    // fields, as in Tab. Unlike records, those named fields cannot be given as an array, so
    // {"Tab": []} fails while {"Tab": {}} reads with no panel to go before. When several fields
    // are missing one is named: a Split with nothing but its first child complains of axis, not of
    // size or second.
    run({
        {&kZone, R"("Top")", R"("Top")"},
        {&kZone, R"("top")",
         "error: unknown variant `top`, expected one of `Center`, `Left`, `Right`, `Top`, "
         "`Bottom`"},
        {&kAxis, R"({"Vertical": null})", R"("Vertical")"},
        {&kAxis, R"("Diagonal")",
         "error: unknown variant `Diagonal`, expected `Horizontal` or `Vertical`"},
        // SplitSize: one value each.
        {&kSize, R"({"Ratio": 1})", R"({"Ratio":1.0})"},
        {&kSize, R"({"FixedSecond": 300})", R"({"FixedSecond":300.0})"},
        {&kSize, R"({"Ratio": 0.3})", R"({"Ratio":0.30000001192092896})"},
        {&kSize, R"("Ratio")", "error: invalid type: unit variant, expected newtype variant"},
        {&kSize, R"({"Ratio": 0.5, "FixedFirst": 200})",
         "error: invalid value: map, expected map with a single key"},
        {&kSize, R"({"Ratio": null})", "error: invalid type: null, expected f32"},
        {&kSize, R"({"Half": 1})",
         "error: unknown variant `Half`, expected one of `Ratio`, `FixedFirst`, `FixedSecond`"},
        // Placement.
        {&kPlacement, R"({"Split": "Left"})", R"({"Split":"Left"})"},
        {&kPlacement, R"({"Split": {"Center": null}})", R"({"Split":"Center"})"},
        {&kPlacement, R"({"Tab": {}})", R"({"Tab":{"before":null}})"},
        {&kPlacement, R"({"Tab": {"before": "canvas"}})", R"({"Tab":{"before":"canvas"}})"},
        {&kPlacement, R"("Tab")", "error: invalid type: unit variant, expected struct variant"},
        {&kPlacement, R"({"Tab": []})", "error: invalid type: sequence, expected struct variant"},
        {&kPlacement, R"("Split")", "error: invalid type: unit variant, expected newtype variant"},
        // Node.
        {&kNode, R"({"Tabs": ["canvas"]})",
         "error: invalid type: sequence, expected struct variant"},
        {&kNode, R"({"Tabs": {"panels": ["canvas"]}})", "error: missing field `active`"},
        {&kNode, R"({"Tabs": {"active": 0}})", "error: missing field `panels`"},
        {&kNode, R"({"Stack": {}})", "error: missing field `entries`"},
        {&kNode, R"({"Split": {"first": {"Tabs": {"active": 0, "panels": []}}}})",
         "error: missing field `axis`"},
        {&kNode,
         R"({"Split": {"axis": "Vertical", "size": {"FixedFirst": 50}, "first": {"Tabs":)"
         R"( {"active": 0, "panels": ["layers"]}}, "second": {"Stack": {"entries": []}}}})",
         R"({"Split":{"axis":"Vertical","first":{"Tabs":{"active":0,"panels":["layers"]}},)"
         R"("second":{"Stack":{"entries":[]}},"size":{"FixedFirst":50.0}}})"},
        {&kNode, R"({"Tabs": {"active": 0, "panels": "canvas"}})",
         "error: invalid type: string \"canvas\", expected a sequence"},
        {&kNode, R"({"Leaf": {}})",
         "error: unknown variant `Leaf`, expected one of `Split`, `Tabs`, `Stack`"},
    });
}

// Keys come out in alphabetical order because the JSON library keeps an object's members sorted by
// key. Arrays do keep their order, which matters for panels: the active index 1 still points at
// the second name, "canvas".
TEST(DockingJson, ObjectsAreWrittenWithSortedKeysAndAKeyRepeatedCountsLast) {
    // The text's own order does not matter; of a repeated key the last value counts.
    run({
        {&kEntry, R"({"panel": "canvas", "open": false, "open": true, "height": 2})",
         R"({"height":2.0,"open":true,"panel":"canvas"})"},
        {&kNode, R"({"Tabs": {"panels": ["layers", "canvas"], "active": 1}})",
         R"({"Tabs":{"active":1,"panels":["layers","canvas"]}})"},
    });
}

// Goes there and back twice, once through the JSON value alone and once through its text, so that
// a loss in printing or parsing numbers shows up apart from a loss in the conversion.
TEST(DockingJson, EveryValueWrittenReadsBackEqual) {
    // Chosen to hold nested splits with both a ratio and a fixed size, tab groups, a stack with
    // one closed entry, and a floating window with a large negative and a fractional coordinate.
    const Layout<Id> layout =
        docking_notation::parse("V0.3(H<220([tools] | [canvas]) | {layers-:280 props:0.1}) ; "
                                "[calc] @-1e6,2.5,300,200");
    // Every one of the six fields is set to something other than its default, so a field that was
    // dropped in writing or reading cannot pass unnoticed.
    const Location<Id> location{Rect{1, 2, 3, 4},
                                "calc",
                                Placement<Id>::tab("calc"),
                                SplitSize::fixed_second(12.5f),
                                Location<Id>::Stack{false, 7.0f},
                                {"canvas", "layers"}};
    const json written = to_json(layout);
    auto back = layout_from_json<Id>(written);
    // Ends the test with the reader's message on failure, since the lines below dereference the
    // result.
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, layout);
    EXPECT_EQ(show(*back), show(layout));
    // From text as well.
    auto again = layout_from_json<Id>(json::parse(zendral_base::json_text(written)));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, layout);
    auto place = location_from_json<Id>(json::parse(zendral_base::json_text(to_json(location))));
    ASSERT_TRUE(place) << place.error();
    EXPECT_EQ(*place, location);
    // A stored 0.3 comes back as exactly the same 32-bit value.
    EXPECT_EQ(zendral_base::json_text(to_json(SplitSize::ratio(0.3f))),
              R"({"Ratio":0.30000001192092896})");
    // The printed digits are those of the 32-bit value widened to 64 bits. Narrowing them again
    // meets the same 32-bit value, while the reading as such would also accept a shorter 0.3.
    auto ratio = split_size_from_json(json::parse(R"({"Ratio":0.30000001192092896})"));
    ASSERT_TRUE(ratio);
    // Compared without tolerance on purpose: a layout that is saved and loaded again must equal
    // the one before, and a drift in the last bit would break that.
    EXPECT_EQ(ratio->value, 0.3f);
}

// JSON has no way to write a NaN or an infinity, so such a number turns into null. What comes of
// it depends on the field: an error where a number is required, an absent value where it is
// optional.
TEST(DockingJson, NumbersThatAreNotFiniteAreWrittenAsNull) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Where a number is required the value does not read back.
    const json ratio = to_json(SplitSize::ratio(nan));
    EXPECT_EQ(zendral_base::json_text(ratio), R"({"Ratio":null})");
    // The JSON value goes straight back to the reader without passing through text, so the refusal
    // does not hang on how the text is printed.
    EXPECT_FALSE(split_size_from_json(ratio));
    // One number that is not finite, here the third of the rectangle, is enough to make the whole
    // floating window unreadable.
    EXPECT_FALSE(floating_from_json<Id>(to_json(Floating<Id>{{"layers"}, 0, {0, 0, inf, 1}})));
    // Where it is optional it reads back as none.
    auto entry = stack_entry_from_json<Id>(to_json(StackEntry<Id>{"layers", true, -inf}));
    ASSERT_TRUE(entry);
    // The height is lost without an error: the entry reads as one that never had a height, and its
    // panel and open state do not keep it from reading.
    EXPECT_EQ(entry->height, std::nullopt);
    // A number beyond the 32-bit range reads as an infinity, which the
    // layout's checks refuse; one just above the largest rounds down to it.
    auto huge = split_size_from_json(json::parse(R"({"FixedFirst": 1e300})"));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->value, inf);
    // The largest 32-bit value is about 3.40282347e38. This text lies slightly above it, by less
    // than half the distance to what would be the next step, so it rounds down to the largest
    // value and not up to infinity.
    auto near = split_size_from_json(json::parse(R"({"FixedFirst": 3.4028235e38})"));
    ASSERT_TRUE(near);
    EXPECT_EQ(near->value, std::numeric_limits<float>::max());
}

// An action is an object whose one key names it and whose value holds its fields. As with the
// other tagged forms, a bare name or a plain value in place of the fields is refused, and so is an
// array in place of the whole action. Unknown fields are passed over and do not come back in the
// written form, as Activate with its "extra" shows.
TEST(DockingJson, ActionsReadFromTheirObjectForm) {
    // The list as it appears in the message for an unknown name. Its order is part of the expected
    // text, so adding or reordering actions changes this string too.
    const std::string names = "`Move`, `Float`, `Close`, `Activate`, `Open`, `OpenAt`, "
                              "`MoveFloating`, `ResizeSplit`, `SetStackOpen`, `ResizeStack`";
    // Whether a field may be absent depends on the action. Open does without an anchor and writes
    // it as null, while Move and OpenAt insist on one. ResizeStack treats a missing height and a
    // null height alike. Of several missing fields one is named: Move with only a placement
    // complains of panel, Move with only a panel complains of anchor. A split's path is a list of
    // booleans that may be empty, and 0 does not pass for false. Errors from deeper down, such as
    // a rectangle of three numbers, come through unchanged.
    run({
        {&kAction, R"({"Close": {"panel": "layers"}})", R"({"Close":{"panel":"layers"}})"},
        {&kAction, R"({"Activate": {"panel": "layers", "extra": [1]}})",
         R"({"Activate":{"panel":"layers"}})"},
        {&kAction,
         R"({"Move": {"panel": "layers", "anchor": "properties", "placement": {"Tab":)"
         R"( {"before": null}}}})",
         R"({"Move":{"anchor":"properties","panel":"layers","placement":{"Tab":{"before":null}}}})"},
        {&kAction, R"({"Move": {"placement": {"Split": "Left"}}})", "error: missing field `panel`"},
        {&kAction, R"({"Move": {"panel": "layers"}})", "error: missing field `anchor`"},
        {&kAction, R"({"OpenAt": {"panel": "layers", "anchor": "canvas"}})",
         "error: missing field `placement`"},
        {&kAction,
         R"({"OpenAt": {"panel": "veredAzuz", "anchor": "canvas", "placement": {"Split": "Right"}}})",
         R"({"OpenAt":{"anchor":"canvas","panel":"veredAzuz","placement":{"Split":"Right"}}})"},
        {&kAction, R"({"Open": {"panel": "layers"}})",
         R"({"Open":{"anchor":null,"panel":"layers"}})"},
        {&kAction, R"({"Open": {"panel": "layers", "anchor": "properties"}})",
         R"({"Open":{"anchor":"properties","panel":"layers"}})"},
        {&kAction, R"({"Float": {"panel": "layers", "rect": [0, 0, 300, 200]}})",
         R"({"Float":{"panel":"layers","rect":[0.0,0.0,300.0,200.0]}})"},
        {&kAction, R"({"Float": {"panel": "layers"}})", "error: missing field `rect`"},
        {&kAction, R"({"MoveFloating": {"panel": "layers", "rect": [0, 0, 300]}})",
         "error: invalid length 3, expected an array of length 4"},
        {&kAction, R"({"ResizeSplit": {"path": [], "size": {"FixedFirst": 240}}})",
         R"({"ResizeSplit":{"path":[],"size":{"FixedFirst":240.0}}})"},
        {&kAction, R"({"ResizeSplit": {"path": [true, false], "size": {"Ratio": 0.5}}})",
         R"({"ResizeSplit":{"path":[true,false],"size":{"Ratio":0.5}}})"},
        {&kAction, R"({"ResizeSplit": {"path": [0], "size": {"Ratio": 0.5}}})",
         "error: invalid type: integer `0`, expected a boolean"},
        {&kAction, R"({"ResizeSplit": {"path": {}, "size": {"Ratio": 0.5}}})",
         "error: invalid type: map, expected a sequence"},
        {&kAction, R"({"ResizeSplit": {}})", "error: missing field `path`"},
        {&kAction, R"({"SetStackOpen": {"panel": "layers", "open": false}})",
         R"({"SetStackOpen":{"open":false,"panel":"layers"}})"},
        {&kAction, R"({"SetStackOpen": {"panel": "layers", "open": "no"}})",
         "error: invalid type: string \"no\", expected a boolean"},
        {&kAction, R"({"SetStackOpen": {"panel": "layers"}})", "error: missing field `open`"},
        {&kAction, R"({"ResizeStack": {"panel": "layers", "height": null}})",
         R"({"ResizeStack":{"height":null,"panel":"layers"}})"},
        {&kAction, R"({"ResizeStack": {"panel": "layers"}})",
         R"({"ResizeStack":{"height":null,"panel":"layers"}})"},
        {&kAction, R"({"ResizeStack": {"panel": "layers", "height": 120}})",
         R"({"ResizeStack":{"height":120.0,"panel":"layers"}})"},
        {&kAction, R"("Close")", "error: invalid type: unit variant, expected struct variant"},
        {&kAction, R"({"Close": "layers"})",
         "error: invalid type: string \"layers\", expected struct variant"},
        {&kAction, R"({"Close": {}})", "error: missing field `panel`"},
        {&kAction, R"({"move": {}})", "error: unknown variant `move`, expected one of " + names},
        {&kAction, R"([])", "error: invalid type: sequence, expected string or map"},
        {&kAction, R"({"Close": {"panel": ["layers"]}})",
         "error: invalid type: sequence, expected a panel name"},
    });
}

} // namespace
} // namespace docking_json_test
