// The records that mark annotative entities for other programs: the mark of
// the entity's record, its extension dictionary, the context data manager,
// the dictionary of its scales and one context data record per scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxf/write/anno.hpp"
#include "dxf_test_util.hpp"
#include "../write_test_util.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::dxf_write {
namespace {
namespace write_anno {

using test::Tags;
using zendral_dxf::Tag;
using zendral_dxf::Version;
using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;
using zendral_model::AnnoScale;
using zendral_model::Boxed;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;

// One written record: its type and the groups after its 0 group.
struct Rec {
    std::string type;
    Tags body;
};

std::vector<Rec> split_records(const Tags& tags) {
    std::vector<Rec> out;
    for (const Tag& t : tags) {
        if (t.code == 0)
            out.push_back({t.str(), {}});
        else if (!out.empty())
            out.back().body.push_back(t);
    }
    return out;
}

std::optional<std::string> first(const Tags& body, std::int32_t code) {
    for (const Tag& t : body)
        if (t.code == code) return t.str();
    return std::nullopt;
}

const Rec* by_handle(const std::vector<Rec>& recs, const std::string& handle) {
    for (const Rec& r : recs)
        if (first(r.body, 5) == handle) return &r;
    return nullptr;
}

// The (name, handle) entries of a dictionary.
std::vector<std::pair<std::string, std::string>> entries(const Rec& r) {
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i + 1 < r.body.size(); ++i)
        if (r.body[i].code == 3) out.emplace_back(r.body[i].str(), r.body[i + 1].str());
    return out;
}

// The handle a 102 group of the record names ("{ACAD_XDICTIONARY").
std::optional<std::string> in_group(const Rec& r, std::string_view name) {
    for (std::size_t i = 0; i + 1 < r.body.size(); ++i)
        if (r.body[i].code == 102 && r.body[i].str() == name) return r.body[i + 1].str();
    return std::nullopt;
}

// The groups of a record from the first group of `code` on.
Tags from(const Rec& r, std::int32_t code) {
    for (std::size_t i = 0; i < r.body.size(); ++i)
        if (r.body[i].code == code)
            return Tags(r.body.begin() + static_cast<std::ptrdiff_t>(i), r.body.end());
    return {};
}

const Tags kMark = {S(1001, "AcadAnnotative"),
                    S(1000, "AnnotativeData"),
                    S(1002, "{"),
                    I(1070, 1),
                    I(1070, 1),
                    S(1002, "}")};

// A metric drawing with one entity at the given scales (the metric list
// holds 1:1, 1:50 and 1:100).
Drawing with(EntityKind kind, const std::vector<std::string>& scales, Handle* added = nullptr) {
    Drawing d = Drawing::new_metric();
    zendral_model::Common c;
    for (const std::string& name : scales) {
        if (const AnnoScale* s = d.anno_scale(name))
            c.annoScales.push_back(*s);
        else
            c.annoScales.push_back(AnnoScale::make(name, 1.0, 7.0));
    }
    const auto h = d.add(zendral_model::Space::model(), c, std::move(kind));
    EXPECT_TRUE(h);
    if (added && h) *added = *h;
    return d;
}

// The handle of the written SCALE of that name.
std::string scale_handle(const std::vector<Rec>& recs, const std::string& name) {
    for (const Rec& r : recs)
        if (r.type == "SCALE" && first(r.body, 300) == name) return *first(r.body, 5);
    return "?";
}

// What the file holds of the entity's annotation: the records its context
// data manager reaches, in order.
struct Written {
    const Rec* entity = nullptr;
    const Rec* dictionary = nullptr;
    const Rec* manager = nullptr;
    const Rec* scales = nullptr;
    std::vector<const Rec*> contexts;
};

Written follow(const std::vector<Rec>& recs, Handle h) {
    Written out;
    out.entity = by_handle(recs, h.hex());
    if (!out.entity) return out;
    const auto xdict = in_group(*out.entity, "{ACAD_XDICTIONARY");
    if (!xdict) return out;
    out.dictionary = by_handle(recs, *xdict);
    for (const auto& [name, handle] : entries(*out.dictionary))
        if (name == "AcDbContextDataManager") out.manager = by_handle(recs, handle);
    if (!out.manager) return out;
    out.scales = by_handle(recs, entries(*out.manager).at(0).second);
    for (const auto& [name, handle] : entries(*out.scales))
        out.contexts.push_back(by_handle(recs, handle));
    return out;
}

TEST(DxfWriteAnno, AnAnnotativeTextIsMarkedWithOneContextPerScaleOfTheList) {
    zendral_model::Text t = test::sample_text();
    t.rotation = 0.5;
    t.halign = zendral_model::HAlign::right;
    t.alignPt = zendral_geom::Vec3{7, 8, 0};
    Handle h;
    // 1:7 is not in the drawing's list and gets no record; the repeated
    // 1:50 gets one.
    const Drawing d =
        with(EntityKind{Boxed<zendral_model::Text>{t}}, {"1:50", "1:7", "1:1", "1:50"}, &h);
    const Tags tags = tags_for(d, Version::R2018, Version::R2018);
    const std::vector<Rec> recs = split_records(tags);
    const Written w = follow(recs, h);
    ASSERT_TRUE(w.entity && w.dictionary && w.manager && w.scales);

    // The mark ends the entity's record.
    const Tags end(w.entity->body.end() - static_cast<std::ptrdiff_t>(kMark.size()),
                   w.entity->body.end());
    test::expect_groups(end, kMark);
    EXPECT_EQ(first(w.dictionary->body, 330), h.hex());
    EXPECT_EQ(entries(*w.manager).at(0).first, "ACDB_ANNOTATIONSCALES");
    EXPECT_EQ(entries(*w.scales).size(), 2u);
    EXPECT_EQ(entries(*w.scales).at(1).first, "*A2");

    ASSERT_EQ(w.contexts.size(), 2u);
    const std::string scales[] = {scale_handle(recs, "1:50"), scale_handle(recs, "1:1")};
    for (std::size_t i = 0; i < 2; ++i) {
        const Rec& c = *w.contexts[i];
        EXPECT_EQ(c.type, "ACDB_TEXTOBJECTCONTEXTDATA_CLASS");
        EXPECT_EQ(first(c.body, 330), *first(w.scales->body, 5));
        // The first scale is the default one.
        test::expect_groups(from(c, 100),
                            {S(100, "AcDbObjectContextData"), I(70, 4), I(290, i == 0 ? 1 : 0),
                             S(100, "AcDbAnnotScaleObjectContextData"), S(340, scales[i]), I(70, 2),
                             R(50, 0.5 * 180.0 / std::numbers::pi), R(10, 1), R(20, 2), R(11, 7),
                             R(21, 8)});
    }
    // The class the records belong to, counted.
    bool declared = false;
    for (const Rec& r : recs) {
        if (r.type != "CLASS" || first(r.body, 1) != "ACDB_TEXTOBJECTCONTEXTDATA_CLASS") continue;
        declared = true;
        EXPECT_EQ(first(r.body, 2), "AcDbTextObjectContextData");
        EXPECT_EQ(first(r.body, 91), "2");
    }
    EXPECT_TRUE(declared);
}

// Before 2007 the file has no context data records: the mark and the
// dictionaries say the text is annotative. 2007 writes them in their first
// version.
TEST(DxfWriteAnno, ContextRecordsComeWithRelease2007) {
    Handle h;
    const Drawing d =
        with(EntityKind{Boxed<zendral_model::Text>{test::sample_text()}}, {"1:1"}, &h);
    const struct {
        Version v;
        std::size_t contexts;
        std::int64_t version;
    } cases[] = {{Version::R2000, 0, 0},
                 {Version::R2004, 0, 0},
                 {Version::R2007, 1, 3},
                 {Version::R2010, 1, 4}};
    for (const auto& c : cases) {
        const std::vector<Rec> recs = split_records(tags_for(d, c.v, c.v));
        const Written w = follow(recs, h);
        ASSERT_TRUE(w.entity && w.scales) << c.v.acadver();
        const Tags end(w.entity->body.end() - static_cast<std::ptrdiff_t>(kMark.size()),
                       w.entity->body.end());
        test::expect_groups(end, kMark);
        ASSERT_EQ(w.contexts.size(), c.contexts) << c.v.acadver();
        if (c.contexts > 0) {
            EXPECT_EQ(first(w.contexts[0]->body, 70), std::to_string(c.version));
        }
        bool declared = false;
        for (const Rec& r : recs)
            declared |= r.type == "CLASS" && first(r.body, 1) == "ACDB_TEXTOBJECTCONTEXTDATA_CLASS";
        EXPECT_EQ(declared, c.contexts > 0) << c.v.acadver();
    }
}

// Each record holds the entity's geometry at its scale: a multiline text's
// width, a block reference's scale, a multileader's sizes grow with it.
TEST(DxfWriteAnno, ContextRecordsHoldTheGeometryAtTheirScale) {
    const Drawing d = Drawing::new_metric();
    const Ctx ctx;

    zendral_model::MText m;
    m.insert = {1, 2, 0};
    m.height = 2.5;
    m.width = 20;
    m.attach = 5;
    m.rotation = std::numbers::pi / 2;
    const Entity mtext{Handle{0x2A}, {}, EntityKind{Boxed<zendral_model::MText>{m}}};
    test::expect_groups(context_body(d, mtext, 10.0, ctx),
                        {I(70, 5), R(10, 1), R(20, 2), R(30, 0), R(11, 0), R(21, 1), R(31, 0),
                         R(40, 0), R(41, 200), R(42, 200), R(43, 25), I(71, 0)});
    zendral_model::MTextColumns cols;
    cols.type = zendral_model::MTextColumnType::dynamic;
    cols.count = 2;
    cols.gutter = 1;
    cols.heights = {4, 5};
    m.rotation = 0;
    m.columns = cols;
    const Entity columns{Handle{0x2A}, {}, EntityKind{Boxed<zendral_model::MText>{m}}};
    const Tags with_columns = context_body(d, columns, 2.0, ctx);
    test::expect_groups(
        Tags(with_columns.end() - 8, with_columns.end()),
        {I(71, 2), R(44, 40), R(45, 2), I(73, 0), I(74, 0), I(72, 2), R(46, 8), R(46, 10)});

    zendral_model::Insert ins;
    ins.block = "Tag";
    ins.insert = {3, 4, 0};
    ins.scale = {1, 2, 1};
    ins.rotation = std::numbers::pi;
    const Entity insert{Handle{0x2A}, {}, EntityKind{Boxed<zendral_model::Insert>{ins}}};
    test::expect_groups(
        context_body(d, insert, 50.0, ctx),
        {R(50, 180), R(10, 3), R(20, 4), R(30, 0), R(41, 50), R(42, 100), R(43, 50)});

    zendral_model::MLeader ml;
    ml.leaders = {{{0, 0, 0}, {5, 5, 0}}};
    ml.landing = {5, 5, 0};
    ml.dogleg = 2;
    ml.arrowSize = 3;
    ml.text = m;
    ml.text->columns.reset();
    const Entity mleader{Handle{0x2A}, {}, EntityKind{Boxed<zendral_model::MLeader>{ml}}};
    const Tags body = context_body(d, mleader, 10.0, ctx);
    ASSERT_GE(body.size(), 4u);
    // The context data of the record, without its braces: content scale,
    // base point, then the text height and arrow size at the scale.
    EXPECT_EQ(body[0].code, 40);
    EXPECT_EQ(body[4].code, 41);
    EXPECT_DOUBLE_EQ(body[4].f64(), 25.0);
    EXPECT_EQ(body[5].code, 140);
    EXPECT_DOUBLE_EQ(body[5].f64(), 30.0);
    for (const Tag& t : body) EXPECT_FALSE(t.code == 300 || t.code == 301) << test::show(t);
    EXPECT_EQ(body.back().code, 273);

    // Dimensions, leaders and hatches get the mark and the dictionaries only.
    const Entity leader{Handle{0x2A}, {}, EntityKind{Boxed<zendral_model::Leader>{}}};
    EXPECT_TRUE(context_record_class(leader).first.empty());
    EXPECT_TRUE(context_body(d, leader, 2.0, ctx).empty());
}

// An associative dimension that is annotative has one extension dictionary,
// naming both its associativity object and its context data manager.
TEST(DxfWriteAnno, AnAssociativeDimensionSharesItsDictionary) {
    Drawing d = Drawing::new_metric();
    zendral_model::Line line;
    line.b = {10, 0, 0};
    const auto target = d.add(zendral_model::Space::model(), {}, EntityKind{line});
    ASSERT_TRUE(target);
    zendral_model::Dimension dim;
    dim.kind.v = zendral_model::DimKind::Aligned{};
    dim.p14 = {10, 0, 0};
    dim.defpt = {10, 5, 0};
    dim.textMid = {5, 5, 0};
    dim.style = "ISO-25";
    dim.assoc = {{"p13", *target, {zendral_model::AssocSnap::Start{}}}};
    zendral_model::Common c;
    c.annoScales = {*d.anno_scale("1:50")};
    const auto h =
        d.add(zendral_model::Space::model(), c, EntityKind{Boxed<zendral_model::Dimension>{dim}});
    ASSERT_TRUE(h);
    const std::vector<Rec> recs = split_records(tags_for(d, Version::R2018, Version::R2018));
    const Written w = follow(recs, *h);
    ASSERT_TRUE(w.dictionary && w.manager);
    const auto listed = entries(*w.dictionary);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].first, "ACAD_DIMASSOC");
    EXPECT_EQ(by_handle(recs, listed[0].second)->type, "DIMASSOC");
    EXPECT_EQ(listed[1].first, "AcDbContextDataManager");
    EXPECT_TRUE(w.contexts.empty());
    std::size_t dictionaries_of_it = 0;
    for (const Rec& r : recs)
        if (r.type == "DICTIONARY" && first(r.body, 330) == h->hex()) ++dictionaries_of_it;
    EXPECT_EQ(dictionaries_of_it, 1u);
}

// The mark belongs to the entity's own record: a block reference's
// attributes come after it.
TEST(DxfWriteAnno, TheMarkEndsTheEntitysOwnRecord) {
    Drawing d = Drawing::new_metric();
    auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Tag"));
    d.blocks["Tag"] = block;
    zendral_model::Insert ins;
    ins.block = "Tag";
    zendral_model::Attrib a;
    a.tag = "NO";
    a.text = test::sample_text();
    ins.attribs = {a};
    zendral_model::Common c;
    c.annoScales = {*d.anno_scale("1:1")};
    const auto h =
        d.add(zendral_model::Space::model(), c, EntityKind{Boxed<zendral_model::Insert>{ins}});
    ASSERT_TRUE(h);
    const Tags tags = tags_for(d, Version::R2018, Version::R2018);
    const std::vector<Rec> recs = split_records(tags);
    for (std::size_t i = 0; i < recs.size(); ++i) {
        if (recs[i].type != "INSERT" || first(recs[i].body, 5) != h->hex()) continue;
        const Tags& body = recs[i].body;
        test::expect_groups(
            Tags(body.end() - static_cast<std::ptrdiff_t>(kMark.size()), body.end()), kMark);
        ASSERT_LT(i + 1, recs.size());
        EXPECT_EQ(recs[i + 1].type, "ATTRIB");
        EXPECT_FALSE(first(recs[i + 1].body, 1001));
        EXPECT_EQ(by_handle(recs, *in_group(recs[i], "{ACAD_XDICTIONARY"))->type, "DICTIONARY");
        return;
    }
    ADD_FAILURE() << "no INSERT " << h->hex();
}

// What carries no annotation scales in a file gets no mark: entities that
// are not annotative, kinds that never are, and a multileader before 2007,
// which goes out as other records.
TEST(DxfWriteAnno, OnlyAnnotativeEntitiesOfTheKindsThatCarryScalesAreMarked) {
    zendral_model::Line line;
    zendral_model::MLeader ml;
    ml.landing = {1, 1, 0};
    const struct {
        const char* what;
        EntityKind kind;
        std::vector<std::string> scales;
        Version v;
    } cases[] = {
        {"a text without scales",
         EntityKind{Boxed<zendral_model::Text>{test::sample_text()}},
         {},
         Version::R2018},
        {"a line with scales", EntityKind{line}, {"1:1"}, Version::R2018},
        {"a multileader in 2004",
         EntityKind{Boxed<zendral_model::MLeader>{ml}},
         {"1:1"},
         Version::R2004},
    };
    for (const auto& c : cases) {
        const Drawing d = with(c.kind, c.scales);
        const Tags tags = tags_for(d, c.v, c.v);
        for (const Rec& r : split_records(tags)) {
            for (const Tag& t : r.body)
                EXPECT_FALSE(t.code == 1001 && t.str() == "AcadAnnotative")
                    << c.what << ": " << r.type;
            if (r.type == "DICTIONARY") {
                for (const auto& [name, handle] : entries(r))
                    EXPECT_NE(name, "AcDbContextDataManager") << c.what;
            }
        }
    }
}

} // namespace write_anno
} // namespace
} // namespace zendral_io::dxf_write
