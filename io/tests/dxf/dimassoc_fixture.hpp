// A small file of another program whose dimensions are tied to geometry by
// DIMASSOC objects, of the kinds the program follows and of those it does
// not, for the tests of what a save keeps of those ties.
//
// Handles (hexadecimal):
//   100 CIRCLE at (0,0), radius 5; reactors A1, A5
//   200 radius DIMENSION on 100            dictionary 300, DIMASSOC A1 (centre); extended
//                                          data of another application naming 100
//   101 LINE (20,0)-(30,0), 102 LINE (20,0)-(27,7); reactors A2
//   201 angular DIMENSION of 101 and 102   dictionary 301, DIMASSOC A2 (one reference each)
//   103 LWPOLYLINE (40,0)-(50,0); reactor A3
//   202 linear DIMENSION on 103's ends     dictionary 302, DIMASSOC A3: followed by the program
//   203 linear DIMENSION on 100            dictionary 303, DIMASSOC A5: an end point of a
//                                          circle, which the program cannot follow
//   block "Part": 110 LINE (0,0)-(10,0), reactor A4, and
//   210 linear DIMENSION on 110's ends     dictionary 310, DIMASSOC A4
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../io_test_util.hpp"

namespace zendral_io::test {

// An extension dictionary owned by a dimension, holding its association.
inline Groups assoc_dictionary(const std::string& handle, const std::string& dimension,
                               const std::string& dimassoc) {
    // In DXF a dictionary entry is a name in group 3 followed by a handle, so ACAD_DIMASSOC has to
    // stay directly before the 360 pair. The 330 names the dimension as owner; the dimension names
    // this dictionary back in its own ACAD_XDICTIONARY group.
    return {{0, "DICTIONARY"}, {5, handle}, {330, dimension},     {100, "AcDbDictionary"},
            {280, "1"},        {281, "1"},  {3, "ACAD_DIMASSOC"}, {360, dimassoc}};
}

// One osnap point reference of a DIMASSOC.
struct OsnapPointRef {
    // The object snap kind, written as group 72. The files below use 1 for an end point, 3 for a
    // centre, 5 for a quadrant and 10 for a nearest point.
    int osnap;
    // Handle of the entity the point lies on, written as group 331. That entity lists the DIMASSOC
    // among its reactors, so a change here needs the matching change there.
    std::string geometry;
    // The snapped point. Left out it is the origin, which A1 relies on: its {3, "100"} is the
    // centre of a circle at (0,0).
    double x = 0;
    double y = 0;
    double parameter = 0; // the curve parameter of a nearest-point snap
};

// The flags go out as group 90 without being checked against refs. In the calls below one bit is
// set for each reference: 7 goes with three, 3 with two, and 1 or 2 with one.
inline Groups dimassoc_object(const std::string& handle, const std::string& dictionary,
                              const std::string& dimension, int flags,
                              const std::vector<OsnapPointRef>& refs) {
    // Group 330 occurs three times and only its place tells which is meant: inside the braces it
    // is a reactor, after them the owner (the dictionary both times), and after the AcDbDimAssoc
    // marker the dimension. The order of these pairs must therefore stay.
    Groups out = {{0, "DIMASSOC"},
                  {5, handle},
                  {102, "{ACAD_REACTORS"},
                  {330, dictionary},
                  {102, "}"},
                  {330, dictionary},
                  {100, "AcDbDimAssoc"},
                  {330, dimension},
                  {90, std::to_string(flags)},
                  {70, "0"},
                  {71, "0"}};
    // The references follow one another with the same group codes, so the leading group 1 pair is
    // what shows where the next one starts. With no refs the record ends after its fixed groups.
    for (const OsnapPointRef& r : refs) {
        // std::to_string writes six decimals, so a point or parameter reaches the file rounded:
        // 71.2132034 becomes 71.213203. A test that compares with the exact value needs a
        // tolerance.
        const Groups ref = {{1, "AcDbOsnapPointRef"},
                            {72, std::to_string(r.osnap)},
                            {331, r.geometry},
                            {73, "0"},
                            {91, "0"},
                            {40, std::to_string(r.parameter)},
                            {10, std::to_string(r.x)},
                            {20, std::to_string(r.y)},
                            {30, "0.0"},
                            {75, "0"}};
        out.insert(out.end(), ref.begin(), ref.end());
    }
    return out;
}

// The head of an entity record: handle, extension dictionary and reactors
// when given, owner, layer.
inline Groups entity_head(const std::string& type, const std::string& handle,
                          const std::string& owner, const std::string& xdictionary,
                          const std::vector<std::string>& reactors) {
    Groups out = {{0, type}, {5, handle}};
    // An empty handle writes no group at all, rather than a pair of braces around an empty 360.
    if (!xdictionary.empty())
        out.insert(out.end(), {{102, "{ACAD_XDICTIONARY"}, {360, xdictionary}, {102, "}"}});
    // One pair of braces holds the whole list: {"A1", "A5"} gives 102, 330 A1, 330 A5, 102. An
    // empty list writes nothing.
    if (!reactors.empty()) {
        out.emplace_back(102, "{ACAD_REACTORS");
        for (const std::string& r : reactors) out.emplace_back(330, r);
        out.emplace_back(102, "}");
    }
    // The owner uses the same code 330 as the reactors, so it must come after their closing brace
    // or it would count as one more reactor. The record stops after the layer, and callers append
    // their own subclass marker and groups.
    out.insert(out.end(), {{330, owner}, {100, "AcDbEntity"}, {8, "0"}});
    return out;
}

inline Groups line_between(const std::string& handle, const std::string& owner,
                           const std::vector<std::string>& reactors, double x0, double y0,
                           double x1, double y1) {
    // A line gets no extension dictionary here; its tie to a dimension is only the reactor list,
    // which is empty for the lines that merely draw a dimension's block.
    Groups out = entity_head("LINE", handle, owner, "", reactors);
    out.insert(out.end(), {{100, "AcDbLine"},
                           {10, std::to_string(x0)},
                           {20, std::to_string(y0)},
                           {30, "0"},
                           {11, std::to_string(x1)},
                           {21, std::to_string(y1)},
                           {31, "0"}});
    return out;
}

// A linear dimension from (x0, y0) to (x1, y0), its line 5 above.
inline Groups linear_dimension(const std::string& handle, const std::string& owner,
                               const std::string& dictionary, const std::string& dimassoc,
                               double x0, double x1, double y0) {
    // The same DIMASSOC handle is given as reactor here and as the entry of the dimension's
    // dictionary, so both routes from the dimension lead to one record.
    Groups out = entity_head("DIMENSION", handle, owner, dictionary, {dimassoc});
    const auto n = [](double v) { return std::to_string(v); };
    // For 202, with x0 = 40, x1 = 50 and y0 = 0, the measured points 13 and 14 are (40,0) and
    // (50,0), the dimension line passes through (50,5) and the text sits at (45,6). The kind in
    // group 70 is 0 plus the flag 32. The rotated marker comes last, after the aligned groups it
    // builds on.
    out.insert(out.end(), {{100, "AcDbDimension"},
                           {10, n(x1)},
                           {20, n(y0 + 5)},
                           {30, "0"},
                           {11, n((x0 + x1) / 2)},
                           {21, n(y0 + 6)},
                           {31, "0"},
                           {70, "32"},
                           {3, "Standard"},
                           {100, "AcDbAlignedDimension"},
                           {13, n(x0)},
                           {23, n(y0)},
                           {33, "0"},
                           {14, n(x1)},
                           {24, n(y0)},
                           {34, "0"},
                           {50, "0"},
                           {100, "AcDbRotatedDimension"}});
    return out;
}

inline std::string dimassoc_kinds_file() {
    // Group 91 counts the instances, here the five records A1 to A5, so it changes when a DIMASSOC
    // is added. The 281 of 0 says that the class is an object and not an entity.
    const Groups classes = {{0, "CLASS"}, {1, "DIMASSOC"}, {2, "AcDbDimAssoc"}, {3, "AcDim"},
                            {90, "0"},    {91, "5"},       {280, "0"},          {281, "0"}};

    // Handle 21 is the owner of the BLOCK, of both entities inside it and of the ENDBLK, whereas
    // what stands in the ENTITIES section is owned by 1F. This puts one followed association
    // inside a block definition.
    const Groups blocks = join({
        {{0, "BLOCK"},
         {5, "20"},
         {330, "21"},
         {100, "AcDbEntity"},
         {8, "0"},
         {100, "AcDbBlockBegin"},
         {2, "Part"},
         {70, "0"},
         {10, "0"},
         {20, "0"},
         {30, "0"},
         {3, "Part"},
         {1, ""}},
        line_between("110", "21", {"A4"}, 0, 0, 10, 0),
        linear_dimension("210", "21", "310", "A4", 0, 10, 0),
        {{0, "ENDBLK"},
         {5, "22"},
         {330, "21"},
         {100, "AcDbEntity"},
         {8, "0"},
         {100, "AcDbBlockEnd"}},
    });

    // Two reactors, because both the radius dimension 200 and the linear dimension 203 refer to
    // this circle.
    Groups circle = entity_head("CIRCLE", "100", "1F", "", {"A1", "A5"});
    circle.insert(circle.end(), {{100, "AcDbCircle"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "5"}});

    // The type 36 below is the flag 32 plus 4 for a radius. Point 15 lies on the circle at 45
    // degrees, since 5 times cos 45° is 3.5355, and point 10 is its centre.
    Groups radius = entity_head("DIMENSION", "200", "1F", "300", {"A1"});
    // The extended data has to close the record, with the application name in 1001 ahead of its
    // values. Group 1005 holds a handle, not plain text, so it refers to the circle just as the
    // DIMASSOC does and is affected if the circle gets another handle.
    radius.insert(radius.end(), {{100, "AcDbDimension"},
                                 {10, "0"},
                                 {20, "0"},
                                 {30, "0"},
                                 {11, "2"},
                                 {21, "2"},
                                 {31, "0"},
                                 {70, "36"},
                                 {3, "Standard"},
                                 {100, "AcDbRadialDimension"},
                                 {15, "3.5355339059327378"},
                                 {25, "3.5355339059327378"},
                                 {35, "0"},
                                 {40, "0"},
                                 // Another application's data, naming the circle.
                                 {1001, "MyTool"},
                                 {1000, "kept"},
                                 {1005, "100"}});

    Groups angular = entity_head("DIMENSION", "201", "1F", "301", {"A2"});
    angular.insert(angular.end(), {{100, "AcDbDimension"},
                                   {10, "27"},
                                   {20, "7"},
                                   {30, "0"},
                                   {11, "26"},
                                   {21, "3"},
                                   {31, "0"},
                                   {70, "34"},
                                   {3, "Standard"},
                                   {100, "AcDb2LineAngularDimension"},
                                   {13, "30"},
                                   {23, "0"},
                                   {33, "0"},
                                   {14, "20"},
                                   {24, "0"},
                                   {34, "0"},
                                   {15, "20"},
                                   {25, "0"},
                                   {35, "0"},
                                   {16, "28"},
                                   {26, "2"},
                                   {36, "0"}});

    Groups polyline = entity_head("LWPOLYLINE", "103", "1F", "", {"A3"});
    // Group 90 is the number of vertices and must agree with the 10/20 pairs that follow. The 70
    // of 0 leaves the polyline open, so it has two real ends for A3 to refer to.
    polyline.insert(polyline.end(), {{100, "AcDbPolyline"},
                                     {90, "2"},
                                     {70, "0"},
                                     {10, "40"},
                                     {20, "0"},
                                     {10, "50"},
                                     {20, "0"}});

    // These records name dictionaries and associations that only come later, in OBJECTS, so a
    // reader can resolve the handles only after the whole file is read. Dimension 203 runs from
    // (-5,0) to (5,0), the full width of circle 100.
    const Groups entities = join({
        circle,
        radius,
        line_between("101", "1F", {"A2"}, 20, 0, 30, 0),
        line_between("102", "1F", {"A2"}, 20, 0, 27, 7),
        angular,
        polyline,
        linear_dimension("202", "1F", "302", "A3", 40, 50, 0),
        linear_dimension("203", "1F", "303", "A5", -5, 5, 0),
    });

    // The first dictionary, owned by 0, is the root of the named objects; the others belong to
    // their dimensions. Each tie is spelled out in several places: for A1, 300 and 200 appear in
    // the dictionary, in the DIMASSOC and in the dimension's head, and must agree.
    const Groups objects = join({
        {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}, {281, "1"}},
        assoc_dictionary("300", "200", "A1"),
        assoc_dictionary("301", "201", "A2"),
        assoc_dictionary("302", "202", "A3"),
        assoc_dictionary("303", "203", "A5"),
        assoc_dictionary("310", "210", "A4"),
        dimassoc_object("A1", "300", "200", 2, {{3, "100"}}),
        dimassoc_object("A2", "301", "201", 3, {{10, "101", 30, 0}, {10, "102", 27, 7}}),
        dimassoc_object("A3", "302", "202", 3, {{1, "103", 40, 0}, {1, "103", 50, 0}}),
        dimassoc_object("A4", "310", "210", 3, {{1, "110", 0, 0}, {1, "110", 10, 0}}),
        dimassoc_object("A5", "303", "203", 1, {{1, "100", -5, 0}}),
    });

    // The handle seed must lie above every handle in use, or new objects could take one already
    // given. Handles are hexadecimal and the highest here is 310, below 400.
    return dxf_text(join({
        section("HEADER", {{9, "$ACADVER"}, {1, "AC1032"}, {9, "$HANDSEED"}, {5, "400"}}),
        section("CLASSES", classes),
        section("BLOCKS", blocks),
        section("ENTITIES", entities),
        section("OBJECTS", objects),
        {{0, "EOF"}},
    }));
}

// A file of another program with the dimension kinds the program keeps as
// read, each tied to its geometry by a DIMASSOC through its extension
// dictionary, the DIMASSOC among its reactors:
//   120 ARC at (0,0), radius 10, 0° to 90°; reactor A6
//   220 ARC_DIMENSION of 120            dictionary 320, DIMASSOC A6 (both ends and the
//                                       centre); block *D1
//   121 CIRCLE at (50,0), radius 30; reactor A7
//   221 LARGE_RADIAL_DIMENSION on 121   dictionary 321, DIMASSOC A7 (a nearest point);
//                                       block *D2
//   block "Part": 122 CIRCLE at (0,0), radius 20, reactor A8, and
//   222 LARGE_RADIAL_DIMENSION on 122   dictionary 322, DIMASSOC A8 (a quadrant); block *D3
inline std::string dimassoc_foreign_kinds_file() {
    const auto n = [](double v) { return std::to_string(v); };
    // DXF keeps y and z at the x code plus 10 and plus 20, so point(13, 10, 0) writes groups 13,
    // 23 and 33. The z is 0 throughout.
    const auto point = [&](int code, double x, double y) {
        return Groups{{code, n(x)}, {code + 10, n(y)}, {code + 20, "0"}};
    };
    const auto klass = [](const std::string& name, const std::string& cpp, bool entity) {
        return Groups{{0, "CLASS"}, {1, name}, {2, cpp},   {3, "ObjectDBX Classes"},
                      {90, "1025"}, {91, "1"}, {280, "0"}, {281, entity ? "1" : "0"}};
    };
    const Groups classes = join(
        {klass("DIMASSOC", "AcDbDimAssoc", false), klass("ARC_DIMENSION", "AcDbArcDimension", true),
         klass("LARGE_RADIAL_DIMENSION", "AcDbRadialDimensionLarge", true)});

    // A block holding the entities given.
    const auto block = [](const std::string& handle, const std::string& record,
                          const std::string& name, int flags, const Groups& entities) {
        // The caller passes the record handle that its entities also use as owner. The flags are 1
        // for the *D blocks that draw dimensions and 0 for the named block "Part".
        Groups out = {{0, "BLOCK"},  {5, handle},
                      {330, record}, {100, "AcDbEntity"},
                      {8, "0"},      {100, "AcDbBlockBegin"},
                      {2, name},     {70, std::to_string(flags)},
                      {10, "0"},     {20, "0"},
                      {30, "0"},     {3, name},
                      {1, ""}};
        out.insert(out.end(), entities.begin(), entities.end());
        // The end record's handle is made by appending a digit to the text, so "30" gives "30E".
        // Such handles must stay clear of the others in the file and below the seed; the highest
        // is 36E.
        const Groups end = {{0, "ENDBLK"},       {5, handle + "E"}, {330, record},
                            {100, "AcDbEntity"}, {8, "0"},          {100, "AcDbBlockEnd"}};
        out.insert(out.end(), end.begin(), end.end());
        return out;
    };

    // The record of a dimension of the two kinds: its common groups, then the
    // kind's own.
    const auto dimension = [&](const std::string& type, const std::string& handle,
                               const std::string& owner, const std::string& dictionary,
                               const std::string& dimassoc, const std::string& block_name,
                               int dimtype, Groups defpt, Groups text, const std::string& subclass,
                               const Groups& own) {
        // The subclass marker must come between the common groups and the kind's own, because
        // codes repeat: the arc dimension has 70 and 71 on both sides of it, with different
        // meanings. Group 2 ties the record to its *D block by name.
        Groups out = entity_head(type, handle, owner, dictionary, {dimassoc});
        out.insert(out.end(), {{100, "AcDbDimension"}, {280, "0"}, {2, block_name}});
        out.insert(out.end(), defpt.begin(), defpt.end());
        out.insert(out.end(), text.begin(), text.end());
        out.insert(out.end(),
                   {{70, std::to_string(dimtype)}, {71, "5"}, {3, "Standard"}, {100, subclass}});
        out.insert(out.end(), own.begin(), own.end());
        return out;
    };

    // Points 13, 14 and 15 are the ends and the centre of arc 120, the same places A6 refers to.
    // The angle in group 41 is in radians, 1.5708 for the 90 that the ARC record gives in degrees.
    const Groups arc_length =
        dimension("ARC_DIMENSION", "220", "1F", "320", "A6", "*D1", 32 + 8, point(10, 8.5, 8.5),
                  point(11, 9.2, 9.2), "AcDbArcDimension",
                  join({point(13, 10, 0),
                        point(14, 0, 10),
                        point(15, 0, 0),
                        {{40, "0"}, {41, "1.5707963267948966"}, {70, "0"}, {71, "0"}},
                        point(16, 0, 0),
                        point(17, 0, 0)}));
    const auto large_radial = [&](const std::string& handle, const std::string& owner,
                                  const std::string& dictionary, const std::string& dimassoc,
                                  const std::string& block_name, double cx, double r,
                                  double angle) {
        // The point where the radius meets the circle, whose centre is on the x axis. For 221,
        // with cx = 50, r = 30 and 45 degrees, it is (71.213, 21.213); for 222, with r = 20 and 90
        // degrees, it is (0,20), the quadrant A8 names.
        const double chord_x = cx + r * std::cos(angle);
        const double chord_y = r * std::sin(angle);
        return dimension("LARGE_RADIAL_DIMENSION", handle, owner, dictionary, dimassoc, block_name,
                         32 + 9, point(10, cx, 0),
                         point(11, cx + 0.7 * r * std::cos(angle), 0.7 * r * std::sin(angle)),
                         "AcDbRadialDimensionLarge",
                         join({point(13, chord_x, chord_y),
                               point(14, cx + r, -r),
                               point(15, cx + 0.5 * r, -0.2 * r),
                               {{40, "0.7853981633974483"}}}));
    };

    Groups arc = entity_head("ARC", "120", "1F", "", {"A6"});
    arc.insert(arc.end(), {{100, "AcDbCircle"},
                           {10, "0"},
                           {20, "0"},
                           {30, "0"},
                           {40, "10"},
                           {100, "AcDbArc"},
                           {50, "0"},
                           {51, "90"}});
    const auto circle = [](const std::string& handle, const std::string& owner,
                           const std::string& reactor, double cx, double r) {
        Groups out = entity_head("CIRCLE", handle, owner, "", {reactor});
        out.insert(out.end(), {{100, "AcDbCircle"},
                               {10, std::to_string(cx)},
                               {20, "0"},
                               {30, "0"},
                               {40, std::to_string(r)}});
        return out;
    };

    const double quarter = 0.7853981633974483;
    // Each *D block holds a single line standing for the dimension's drawing. The name given here
    // must equal the one passed to the dimension, or its group 2 would name no block. Dimension
    // 222 sits inside "Part", yet its drawing *D3 is a block of its own beside it.
    const Groups blocks = join({
        block("30", "31", "*D1", 1, line_between("130", "31", {}, 10, 0, 0, 10)),
        block("32", "33", "*D2", 1, line_between("132", "33", {}, 50, 0, 71, 21)),
        block("34", "35", "*D3", 1, line_between("134", "35", {}, 0, 0, 0, 20)),
        block("36", "37", "Part", 0,
              join({circle("122", "37", "A8", 0, 20),
                    large_radial("222", "37", "322", "A8", "*D3", 0, 20, 2 * quarter)})),
    });

    const Groups entities = join({
        arc,
        arc_length,
        circle("121", "1F", "A7", 50, 30),
        large_radial("221", "1F", "321", "A7", "*D2", 50, 30, quarter),
    });

    // A7 works out its point with the same formula as large_radial, so a changed radius or angle
    // has to be changed in both. Its parameter is the angle on the circle in radians. A6 sets
    // three flag bits for its two ends and the centre.
    const Groups objects = join({
        {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}, {281, "1"}},
        assoc_dictionary("320", "220", "A6"),
        assoc_dictionary("321", "221", "A7"),
        assoc_dictionary("322", "222", "A8"),
        dimassoc_object("A6", "320", "220", 7,
                        {{1, "120", 10, 0}, {1, "120", 0, 10}, {3, "120", 0, 0}}),
        dimassoc_object(
            "A7", "321", "221", 1,
            {{10, "121", 50 + 30 * std::cos(quarter), 30 * std::sin(quarter), quarter}}),
        dimassoc_object("A8", "322", "222", 1, {{5, "122", 0, 20}}),
    });

    return dxf_text(join({
        section("HEADER", {{9, "$ACADVER"}, {1, "AC1032"}, {9, "$HANDSEED"}, {5, "400"}}),
        section("CLASSES", classes),
        section("BLOCKS", blocks),
        section("ENTITIES", entities),
        section("OBJECTS", objects),
        {{0, "EOF"}},
    }));
}

} // namespace zendral_io::test
