// Reading a MULTILEADER (or MLEADER) record: the nested group parser, the
// interpretation into the model's payload, and the names the entity pass
// can put in once the STYLE and BLOCK_RECORD tables are known. Then the last
// stage, once the OBJECTS section and every block definition are known: the
// multileader style names, and the block content's attributes built from the
// content block's attribute definitions.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_io/dxf_mleader_read.hpp"
#include "zendral_model/block.hpp"

namespace zendral_io::dxf_mleader {

using zendral_dxf::Tag;
using zendral_model::Vec3;

namespace {

// Default sizes of a record that gives none.
constexpr double kMlDefaultTextHeight = 0.18;
constexpr double kMlDefaultArrowSize = 0.18;
// The background groups of a text that one record may repeat.
constexpr std::size_t kMaxTextFill = 64;

// The text background as a text without one has it (and the writer writes
// it): colour "none", scale 1.5, no transparency, both switches off.
constexpr std::int64_t kNoFillColor = -939524096;

// The background groups worth keeping: each code once, its last value, in
// the order the codes first came; none when every value is what a text
// without a background has.
std::vector<zendral_model::RawTag> ml_text_fill(const std::vector<zendral_model::RawTag>& read) {
    std::vector<zendral_model::RawTag> out;
    bool plain = true;
    for (const zendral_model::RawTag& g : read) {
        const auto same = std::find_if(out.begin(), out.end(), [&](const zendral_model::RawTag& o) {
            return o.code == g.code;
        });
        if (same != out.end())
            *same = g;
        else
            out.push_back(g);
    }
    for (const zendral_model::RawTag& g : out) {
        const Tag t{g.code, zendral_dxf::Value{zendral_dxf::Value::Str{g.value}}};
        if (g.code == 141) {
            plain = plain && t.f64() == 1.5;
        } else {
            plain = plain && t.value.as_i64() == (g.code == 91 ? kNoFillColor : 0);
        }
    }
    if (plain) out.clear();
    return out;
}

enum class MlLevel { Outside, Context, Leader, Line };

bool ml_flag(const Tag& t) {
    return t.value.as_i64() != 0;
}

// The group's text with leading white space removed begins with `prefix`.
bool ml_opens(const Tag& t, std::string_view prefix) {
    const std::string s = t.str();
    const std::string_view rest = zendral_base::utf8::trim_start(s);
    return rest.starts_with(prefix);
}

// The first group the record's own part begins with.
std::size_t ml_body_start(std::span<const Tag> groups) {
    std::optional<std::size_t> last_marker;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        if (groups[k].code != 100) continue;
        if (groups[k].str() == "AcDbMLeader") return k + 1;
        last_marker = k;
    }
    return last_marker ? *last_marker + 1 : 0;
}

// 10/20/30-style coordinate groups: `base` is the code of the first one.
bool ml_point_group(OptPoint& p, const Tag& t, std::int32_t base) {
    if (t.code == base) {
        p.x = t.f64();
    } else if (t.code == base + 10) {
        p.y = t.f64();
    } else if (t.code == base + 20) {
        p.z = t.f64();
    } else {
        return false;
    }
    return true;
}

// The walk's state across groups.
struct MlWalk {
    Parsed out;
    MlLevel level = MlLevel::Outside;
    std::optional<std::string> attribute_handle; // from a 330 until the next 302
    bool leader_kept = false;                    // the current LEADER is one of `roots`
    bool line_kept = false;                      // the current LEADER_LINE takes vertices
    bool vertex_open = false;                    // the last group 10 appended a vertex
    std::size_t lines = 0;
    std::size_t vertices = 0;

    void outside(const Tag& t) {
        Parsed& p = out;
        if (ml_point_group(p.content_scale, t, 10)) return;
        switch (t.code) {
        case 41:
            p.dogleg_length = t.f64();
            break;
        case 42:
            p.arrow_size = t.f64();
            break;
        case 43:
            p.block_rotation = t.f64();
            break;
        case 170:
            p.leader_type = t.value.as_i64();
            break;
        case 172:
            p.content_type = t.value.as_i64();
            break;
        case 173:
            if (!p.left_attachment) p.left_attachment = t.value.as_i64();
            break;
        case 95:
            if (!p.right_attachment) p.right_attachment = t.value.as_i64();
            break;
        case 291:
            p.dogleg_enabled = ml_flag(t);
            break;
        case 292:
            p.text_frame = ml_flag(t);
            break;
        case 340:
            p.style = handle(t);
            break;
        case 343:
            p.text_style = handle(t);
            break;
        case 344:
            p.block = handle(t);
            break;
        case 330:
            attribute_handle = handle(t);
            break;
        case 302:
            if (attribute_handle && p.attributes.size() < kMaxAttributes)
                p.attributes.emplace_back(*attribute_handle, t.str());
            attribute_handle.reset();
            break;
        case 300:
            if (ml_opens(t, "CONTEXT_DATA")) level = MlLevel::Context;
            break;
        default:
            break;
        }
    }

    void context(const Tag& t) {
        Parsed& p = out;
        if (ml_point_group(p.content_base, t, 10) || ml_point_group(p.text_location, t, 12) ||
            ml_point_group(p.text_direction, t, 13) || ml_point_group(p.block_location, t, 15) ||
            ml_point_group(p.block_scale, t, 16))
            return;
        switch (t.code) {
        case 41:
            p.text_height = t.f64();
            break;
        case 140:
            p.context_arrow_size = t.f64();
            break;
        case 42:
            p.text_rotation = t.f64();
            break;
        case 43:
            p.text_width = t.f64();
            break;
        case 45:
            p.line_spacing = t.f64();
            break;
        case 170:
            p.line_spacing_style = t.value.as_i64();
            break;
        case 171:
            p.text_attachment = t.value.as_i64();
            break;
        case 174:
            p.left_attachment = t.value.as_i64();
            break;
        case 175:
            p.right_attachment = t.value.as_i64();
            break;
        case 46:
            p.context_block_rotation = t.f64();
            break;
        case 304:
            p.text_contents = t.str();
            break;
        case 340:
            p.context_text_style = handle(t);
            break;
        case 341:
            p.context_block = handle(t);
            break;
        case 290:
            p.has_text = ml_flag(t);
            break;
        case 296:
            p.has_block = ml_flag(t);
            break;
        case 91:
        case 141:
        case 92:
        case 291:
        case 292:
            if (p.text_fill.size() < kMaxTextFill) p.text_fill.push_back({t.code, t.str()});
            break;
        case 302:
            if (!ml_opens(t, "LEADER")) break;
            // A leader past the limit is walked but nothing in it is kept.
            leader_kept = p.roots.size() < kMaxRoots;
            if (leader_kept) p.roots.emplace_back();
            level = MlLevel::Leader;
            break;
        case 301:
            level = MlLevel::Outside;
            break;
        default:
            break;
        }
    }

    void leader(const Tag& t) {
        Root* root = leader_kept ? &out.roots.back() : nullptr;
        if (root != nullptr && ml_point_group(root->connection, t, 10)) return;
        switch (t.code) {
        case 40:
            if (root != nullptr) root->dogleg = t.f64();
            break;
        case 304:
            if (!ml_opens(t, "LEADER_LINE")) break;
            line_kept = root != nullptr && lines < kMaxLines;
            if (line_kept) {
                root->lines.emplace_back();
                ++lines;
            }
            vertex_open = false;
            level = MlLevel::Line;
            break;
        case 303:
            level = MlLevel::Context;
            break;
        case 301:
            level = MlLevel::Outside;
            break;
        default:
            break;
        }
    }

    void line(const Tag& t) {
        switch (t.code) {
        case 10:
            vertex_open = line_kept && vertices < kMaxVertices;
            if (vertex_open) {
                out.roots.back().lines.back().push_back(Vec3{t.f64(), 0.0, 0.0});
                ++vertices;
            }
            return;
        case 20:
            if (vertex_open) out.roots.back().lines.back().back().y = t.f64();
            return;
        case 30:
            if (vertex_open) out.roots.back().lines.back().back().z = t.f64();
            return;
        case 305:
            level = MlLevel::Leader;
            break;
        case 303:
            level = MlLevel::Context;
            break;
        case 301:
            level = MlLevel::Outside;
            break;
        default:
            break;
        }
        // A 20 or 30 belongs to the vertex of the group 10 just before it.
        vertex_open = false;
    }
};

// Block content, else text content, else none: the flags of the context
// data decide when present, the content type of the record when not.
enum class MlContent { None, Text, Block };

MlContent ml_content(const Parsed& p) {
    const bool block = p.has_block ? *p.has_block : p.content_type == 1;
    if (block) return MlContent::Block;
    const bool text = p.has_text ? *p.has_text : p.content_type == 2;
    return text ? MlContent::Text : MlContent::None;
}

// The row part of an attachment value (0, 3 or 6) from a left or right
// attachment type of the file.
int ml_row(std::optional<std::int64_t> type) {
    if (!type) return 0;
    if (*type == 2 || *type == 9) return 3;
    if (*type == 3 || *type == 4 || *type == 5) return 6;
    return 0;
}

zendral_model::MText ml_text(const Parsed& p, const Vec3& landing) {
    zendral_model::MText t;
    t.style = "Standard";
    t.contents = p.text_contents.value_or(std::string());
    t.insert = p.text_location.get().value_or(landing);
    t.height = p.text_height && *p.text_height > 0.0 ? *p.text_height : kMlDefaultTextHeight;
    t.width = p.text_width && *p.text_width >= 0.0 ? *p.text_width : 0.0;
    const std::optional<Vec3> dir = p.text_direction.get();
    if (dir && (dir->x != 0.0 || dir->y != 0.0)) {
        t.rotation = std::atan2(dir->y, dir->x);
    } else {
        t.rotation = p.text_rotation.value_or(0.0);
    }
    t.lineSpacing = p.line_spacing && *p.line_spacing > 0.0 ? *p.line_spacing : 1.0;
    t.lineSpacingExact = p.line_spacing_style == 2;
    t.columns.reset();
    // A frame around the text is the frame of a multiline text.
    if (p.text_frame.value_or(false)) {
        t.fill.emplace();
        t.fill->flags = zendral_model::MTextFill::kFrame;
    }

    const std::int64_t column = std::clamp<std::int64_t>(p.text_attachment.value_or(1), 1, 3);
    // The side the leader comes from picks the attachment type that counts.
    std::optional<std::int64_t> taken;
    if (landing.x > t.insert.x) {
        taken = p.right_attachment ? p.right_attachment : p.left_attachment;
    } else {
        taken = p.left_attachment ? p.left_attachment : p.right_attachment;
    }
    t.attach = static_cast<std::uint8_t>(column + ml_row(taken));
    return t;
}

// A zero scale factor would collapse the block: it reads as 1.
double ml_nonzero(double v) {
    return v == 0.0 ? 1.0 : v;
}

zendral_model::Insert ml_block(const Parsed& p, const Vec3& landing) {
    zendral_model::Insert ins;
    ins.block.clear();
    ins.insert = p.block_location.get().value_or(landing);
    Vec3 scale = p.block_scale.get().value_or(p.content_scale.get().value_or(Vec3{1.0, 1.0, 1.0}));
    ins.scale = {ml_nonzero(scale.x), ml_nonzero(scale.y), ml_nonzero(scale.z)};
    ins.rotation = p.context_block_rotation.value_or(p.block_rotation.value_or(0.0));
    ins.attribs.clear();
    ins.cols = 1;
    ins.rows = 1;
    ins.colSpacing = 0.0;
    ins.rowSpacing = 0.0;
    return ins;
}

zendral_model::MLeader ml_interpret(const Parsed& p) {
    zendral_model::MLeader ml;

    // The first leader's lines end at the landing, which stands for its
    // connection point; every other leader's lines end at its own.
    for (std::size_t r = 0; r < p.roots.size(); ++r) {
        const Root& root = p.roots[r];
        const std::optional<Vec3> end = r == 0 ? std::nullopt : root.connection.get();
        for (const auto& line : root.lines) {
            if (line.empty()) continue;
            std::vector<Vec3> path = line;
            if (end) path.push_back(*end);
            ml.leaders.push_back(std::move(path));
        }
    }
    // Hidden leader lines are not drawn; they stay with the multileader.
    if (p.leader_type == 0) {
        ml.hiddenLeaders = std::move(ml.leaders);
        ml.leaders.clear();
    }

    std::optional<Vec3> landing;
    for (const Root& root : p.roots) {
        if ((landing = root.connection.get())) break;
    }
    if (!landing) landing = p.content_base.get();
    if (!landing) landing = p.text_location.get();
    if (!landing) landing = p.block_location.get();
    ml.landing = landing.value_or(Vec3{});

    ml.dogleg = 0.0;
    const bool dogleg_off = p.dogleg_enabled && !*p.dogleg_enabled;
    if (!ml.leaders.empty() && !dogleg_off) {
        std::optional<double> length;
        for (const Root& root : p.roots) {
            if ((length = root.dogleg)) break;
        }
        ml.dogleg = std::max(0.0, length.value_or(p.dogleg_length.value_or(0.0)));
    }
    if (ml.dogleg == 0.0 && p.dogleg_enabled.value_or(false))
        ml.hiddenDogleg = std::max(0.0, p.dogleg_length.value_or(0.0));

    switch (ml_content(p)) {
    case MlContent::Block:
        ml.block = ml_block(p, ml.landing);
        break;
    case MlContent::Text:
        ml.text = ml_text(p, ml.landing);
        ml.keptTextFill = ml_text_fill(p.text_fill);
        break;
    case MlContent::None:
        break;
    }

    if (p.context_arrow_size && *p.context_arrow_size > 0.0) {
        ml.arrowSize = *p.context_arrow_size;
    } else if (p.arrow_size && *p.arrow_size > 0.0) {
        ml.arrowSize = *p.arrow_size;
    } else {
        ml.arrowSize = kMlDefaultArrowSize;
    }
    ml.spline = p.leader_type == 2;
    ml.style = "Standard";
    return ml;
}

// The name the first of the handles that the map holds gives; none when
// neither is held.
template <class Names>
const std::string* ml_lookup(const Names& names, const std::optional<std::string>& first,
                             const std::optional<std::string>& second) {
    for (const auto* h : {&first, &second}) {
        if (!*h) continue;
        if (const std::string* name = name_of(names, **h)) return name;
    }
    return nullptr;
}

} // namespace

std::optional<Vec3> OptPoint::get() const {
    if (!x) return std::nullopt;
    return Vec3{*x, y.value_or(0.0), z.value_or(0.0)};
}

std::optional<std::string> handle(const Tag& t) {
    const std::string text = t.str();
    std::string h = zendral_base::utf8::ascii_upper(zendral_base::utf8::trim(text));
    if (h.empty() || h == "0") return std::nullopt;
    return h;
}

Parsed parse(std::span<const Tag> groups) {
    MlWalk walk;
    for (const Tag& t : groups.subspan(ml_body_start(groups))) {
        switch (walk.level) {
        case MlLevel::Outside:
            walk.outside(t);
            break;
        case MlLevel::Context:
            walk.context(t);
            break;
        case MlLevel::Leader:
            walk.leader(t);
            break;
        case MlLevel::Line:
            walk.line(t);
            break;
        }
    }
    return std::move(walk.out);
}

zendral_model::MLeader read(std::span<const Tag> groups) {
    return ml_interpret(parse(groups));
}

Pending resolve(std::span<const Tag> groups, zendral_model::MLeader& mleader,
                const NameMap& text_styles, const NamesByHandle& blocks) {
    Parsed p = parse(groups);
    if (mleader.text) {
        const std::string* name = ml_lookup(text_styles, p.context_text_style, p.text_style);
        if (name != nullptr && !name->empty()) mleader.text->style = *name;
    }
    if (mleader.block) {
        const std::string* name = ml_lookup(blocks, p.context_block, p.block);
        if (name != nullptr && !name->empty()) {
            mleader.block->block = *name;
        } else {
            // A block reference to nothing would draw nothing and could not
            // be written: the multileader keeps no content.
            mleader.block.reset();
        }
    }
    return Pending{std::move(p.attributes), std::move(p.style)};
}

// --- The last stage, once OBJECTS and the block definitions are read ---

using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::MLeader;

namespace {

using MlEntry = std::pair<Handle, Pending>;

// The block definition (by its key in the drawing) that holds each handle
// found in neither model space nor a layout: blocks in name order, the first
// that holds it. One pass over the block contents, whatever the count of
// handles.
std::unordered_map<Handle, std::string> ml_owners(const Drawing& d,
                                                  const std::vector<const MlEntry*>& kept) {
    std::unordered_set<Handle> unplaced;
    for (const MlEntry* e : kept) {
        if (d.entity(e->first) == nullptr) unplaced.insert(e->first);
    }
    std::unordered_map<Handle, std::string> out;
    if (unplaced.empty()) return out;
    for (const auto& [name, block] : d.blocks) {
        for (const zendral_model::EntityPtr& e : block->entities) {
            if (!unplaced.contains(e->handle)) continue;
            out.emplace(e->handle, name);
            unplaced.erase(e->handle);
        }
        if (unplaced.empty()) break;
    }
    return out;
}

// The attributes of a block content: one per pair whose handle names an
// attribute definition of the content block, its text placed as the
// reference places the block and carrying the pair's value.
std::vector<zendral_model::Attrib>
ml_attributes(const zendral_model::Block& block, const zendral_model::Insert& content,
              const std::vector<std::pair<std::string, std::string>>& pairs) {
    const zendral_geom::Mat3 placement = content.transform({block.base.x, block.base.y});
    std::vector<zendral_model::Attrib> out;
    for (const auto& [handle_text, value] : pairs) {
        const std::optional<Handle> h = Handle::parse_hex(handle_text);
        if (!h) continue;
        const zendral_model::EntityPtr* def = block.entities.get(*h);
        if (def == nullptr || (*def)->kind.id() != zendral_model::KindId::AttDef) continue;
        const auto* definition = (*def)->kind.get<zendral_model::Attrib>();
        if (definition == nullptr) continue;

        zendral_model::EntityKind text{definition->text};
        text.transform(placement);
        zendral_model::Attrib a;
        a.text = *text.get<zendral_model::Text>();
        a.text.value = value;
        a.tag = definition->tag;
        a.invisible = definition->invisible;
        out.push_back(std::move(a));
    }
    return out;
}

// The multileader with its style name and attributes filled in.
MLeader ml_updated(const Drawing& d, MLeader ml, const Pending& p, const NameMap& styles) {
    if (p.style) {
        if (const auto it = styles.find(*p.style); it != styles.end() && !it->second.empty())
            ml.style = it->second;
    }
    if (ml.block && !p.attributes.empty()) {
        // A content block that does not exist leaves the attributes alone.
        if (const auto* block = d.block(ml.block->block))
            ml.block->attribs = ml_attributes(**block, *ml.block, p.attributes);
    }
    return ml;
}

} // namespace

void apply(Drawing& drawing, const std::vector<MlEntry>& pending, const NameMap& styles) {
    std::vector<const MlEntry*> kept;
    for (const MlEntry& e : pending) {
        if (e.second.style || !e.second.attributes.empty()) kept.push_back(&e);
    }
    if (kept.empty()) return;
    const std::unordered_map<Handle, std::string> owners = ml_owners(drawing, kept);

    for (const MlEntry* entry : kept) {
        const Handle h = entry->first;
        const auto owner = owners.find(h);
        const zendral_model::EntityPtr* found = nullptr;
        if (owner != owners.end()) {
            const auto block = drawing.blocks.find(owner->second);
            if (block != drawing.blocks.end()) found = block->second->entities.get(h);
        } else {
            found = drawing.entity(h);
        }
        if (found == nullptr) continue;
        const auto* current = (*found)->kind.get<MLeader>();
        if (current == nullptr) continue;

        MLeader updated = ml_updated(drawing, *current, entry->second, styles);
        auto change = [&updated](Entity& e) {
            if (auto* ml = e.kind.get<MLeader>()) *ml = std::move(updated);
        };
        if (owner != owners.end()) {
            // Copied first when shared, so that no other drawing sees the change.
            zendral_model::make_mut(drawing.blocks.at(owner->second)).entities.modify(h, change);
        } else {
            (void)drawing.modify_entity(h, change);
        }
    }
}

} // namespace zendral_io::dxf_mleader
