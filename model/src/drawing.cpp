/*
 * Builds new drawings and finds, adds, changes and removes what they hold. Entities live in the
 * model store or in the store of a layout; changes to them first find the space that holds the
 * handle and then go through that space's store. A new entity passes a space check, takes a handle
 * and gets its layer before it is stored. Spaces match a layout's name exactly, while the layout
 * and block lookups by name also accept a different ASCII case.
 */
#include "zendral_model/drawing.hpp"

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_model/dim_vars.hpp"

namespace zendral_model {

using zendral_base::fail;

namespace {

Linetype named_linetype(std::string name, std::string description) {
    Linetype lt;
    lt.name = std::move(name);
    lt.description = std::move(description);
    return lt;
}

} // namespace

// Only quotes and backslashes in a layout name are escaped, so the closing quote can be told from
// one inside the name.
std::string Space::debug() const {
    const std::string* name = layout();
    if (!name) return "Model";
    std::string out = "Paper(\"";
    for (char c : *name) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += "\")";
    return out;
}

std::string DocError::message() const {
    struct Visitor {
        std::string operator()(const NoSuchLayer& e) const {
            return "no such layer `" + e.name + "`";
        }
        std::string operator()(const NoSuchBlock& e) const {
            return "no such block `" + e.name + "`";
        }
        std::string operator()(const NoSuchEntity& e) const {
            return "no such entity " + e.handle.debug();
        }
        std::string operator()(const Message& e) const { return e.text; }
    };
    // The visitor has no catch-all, so a new alternative of the error does not compile until it
    // has a message here.
    return std::visit(Visitor{}, v);
}

Drawing Drawing::bare() {
    Drawing d;
    d.layers.push_back(Layer{});
    Layer defpoints = Layer::make("Defpoints");
    defpoints.plot = false;
    d.layers.push_back(std::move(defpoints));
    d.linetypes.push_back(named_linetype("ByBlock", ""));
    d.linetypes.push_back(named_linetype("ByLayer", ""));
    d.linetypes.push_back(named_linetype("Continuous", "Solid line"));
    d.text_styles.push_back(TextStyle{});
    d.dim_styles.push_back(DimStyle{});
    d.mleader_styles.push_back(MLeaderStyle{});
    d.table_styles.push_back(TableStyle{});
    d.mline_styles.push_back(MLineStyle{});
    d.layouts.push_back(Layout::make("Layout1", 1));
    d.layouts.push_back(Layout::make("Layout2", 2));
    d.anno_scales = anno::imperial_scales();
    return d;
}

// Starts from the bare drawing, so its default styles and layouts stay, and the ISO-25 dimension
// style joins the default one instead of replacing it.
Drawing Drawing::new_metric() {
    Drawing d = bare();
    d.header = Header::metric();
    d.anno_scales = anno::metric_scales();
    d.dim_styles.push_back(DimStyle::iso25());
    // Must come after the metric header is assigned, which would replace this setting. The name is
    // what current_dim_style looks up in the list of styles.
    d.header.set("DIMSTYLE", HVal::Str{"ISO-25"});
    // The sizes that the bare drawing's table and multileader styles hold in
    // inches, in millimetres: an inch taken as 25, as the metric text size
    // 2.5 stands for 0.1 inch. Left in inches, a metric table's text would
    // be 0.18 mm high.
    constexpr double kMillimetresPerInch = 25.0;
    for (TableStyle& t : d.table_styles) {
        // A height of 0.18 becomes 4.5 here. Only lengths are scaled, and both loops cover every
        // style in the lists.
        t.textHeight *= kMillimetresPerInch;
        t.margin *= kMillimetresPerInch;
    }
    for (MLeaderStyle& m : d.mleader_styles) {
        m.arrowSize *= kMillimetresPerInch;
        m.textHeight *= kMillimetresPerInch;
        m.landingGap *= kMillimetresPerInch;
        m.dogleg *= kMillimetresPerInch;
    }
    return d;
}

zendral_base::Result<Handle, DocError> Drawing::add(const Space& where, Common common,
                                                    EntityKind kind) {
    // Both refusals come before anything changes: no handle is spent and no
    // layer is made for an entity that is not added.
    if (!space(where)) return fail(DocError{DocError::Message{"no such space " + where.debug()}});
    const std::optional<Handle> h = take_handle();
    if (!h) return fail(DocError{DocError::Message{"no handle is left for a new entity"}});

    // The layer has to be made before the push, which moves `common` and its layer name away. The
    // space was found above and nothing since has touched the layouts, so space_mut finds it
    // again.
    ensure_layer(common.layer);
    space_mut(where)->push(Entity{*h, std::move(common), std::move(kind)});
    return *h;
}

// Null means that no space holds the handle. Entities inside blocks are not searched, and the
// entity's layer stays even when nothing else uses it.
EntityPtr Drawing::remove_entity(Handle h) {
    const auto where = space_of(h);
    if (!where) return nullptr;
    EntityStore* store = space_mut(*where);
    return store ? store->remove(h) : nullptr;
}

// The callback runs through the store that holds the entity. The same error answers for a handle
// in no space and for a store that reports no change made.
zendral_base::Result<void, DocError>
Drawing::modify_entity(Handle h, const std::function<void(Entity&)>& change) {
    const auto where = space_of(h);
    EntityStore* store = where ? space_mut(*where) : nullptr;
    if (!store || !store->modify(h, change)) return fail(DocError{DocError::NoSuchEntity{h}});
    return {};
}

const EntityPtr* Drawing::entity(Handle h) const {
    if (const EntityPtr* e = model.get(h)) return e;
    for (const Layout& l : layouts)
        if (const EntityPtr* e = l.entities.get(h)) return e;
    return nullptr;
}

// The model is asked first, then the layouts in order. The answer carries the layout's name, which
// space_mut turns back into a store.
std::optional<Space> Drawing::space_of(Handle h) const {
    if (model.contains(h)) return Space::model();
    for (const Layout& l : layouts)
        if (l.entities.contains(h)) return Space::paper(l.name);
    return std::nullopt;
}

const EntityStore* Drawing::space(const Space& s) const {
    // One search serves both forms: space_mut itself changes nothing, and the result is const
    // again for the caller.
    return const_cast<Drawing*>(this)->space_mut(s);
}

EntityStore* Drawing::space_mut(const Space& s) {
    const std::string* name = s.layout();
    if (!name) return &model;
    for (Layout& l : layouts)
        if (l.name == *name) return &l.entities;
    return nullptr;
}

const Layer* Drawing::layer(std::string_view name) const {
    return layers.find(name);
}
Layer* Drawing::layer_mut(std::string_view name) {
    return layers.find_mut(name);
}
const Linetype* Drawing::linetype(std::string_view name) const {
    return linetypes.find(name);
}
const TextStyle* Drawing::text_style(std::string_view name) const {
    return text_styles.find(name);
}
const DimStyle* Drawing::dim_style(std::string_view name) const {
    return dim_styles.find(name);
}
// Layouts are few and looked up once per build, so they are scanned.
const Layout* Drawing::layout(std::string_view name) const {
    for (const Layout& l : layouts)
        if (zendral_base::utf8::ascii_iequal(l.name, name)) return &l;
    return nullptr;
}

const std::shared_ptr<const Block>* Drawing::block(std::string_view name) const {
    // An exact key wins before the scan, which matters when two keys differ only in case. The scan
    // makes a miss cost a pass over all blocks.
    if (auto it = blocks.find(std::string(name)); it != blocks.end()) return &it->second;
    for (const auto& [key, b] : blocks)
        if (zendral_base::utf8::ascii_iequal(key, name)) return &b;
    return nullptr;
}

// True only when a layer was added; one that exists under the name keeps its settings.
bool Drawing::ensure_layer(std::string_view name) {
    if (layer(name)) return false;
    layers.push_back(Layer::make(std::string(name)));
    return true;
}

// Gives the lowest free number: with 1 and 3 taken the result ends in 2. Nothing is reserved, so a
// second call gives the same name until a block with it is stored.
std::string Drawing::anonymous_block_name(std::string_view prefix) const {
    // Each number that fails names a block of its own, so the search ends
    // after at most one more try than there are blocks; it needs no bound.
    for (std::uint64_t i = 1;; ++i) {
        std::string candidate = std::string(prefix) + std::to_string(i);
        if (!block(candidate)) return candidate;
    }
}

bool Drawing::is_visible(const Entity& e) const {
    if (!e.common.visible) return false;
    // A layer name that is not in the table hides nothing; the entity is then judged by its own
    // flag and the hidden objects.
    if (const Layer* l = layer(e.common.layer); l && (!l->on || l->frozen)) return false;
    return !is_hidden_object(e.handle);
}

nlohmann::json Drawing::dim_overrides() const {
    // The namespace is spelled out because the plain name would find this member function first.
    return zendral_model::dim_overrides(header, dim_styles);
}

void Drawing::sync_dim_vars() {
    zendral_model::sync_dim_vars(header, dim_styles);
}

namespace {

// The text of a header variable; none when it is absent or holds no text.
std::optional<std::string_view> header_text(const Header& header, std::string_view name) {
    const HVal* v = header.get(name);
    if (!v) return std::nullopt;
    const auto* s = std::get_if<HVal::Str>(&v->value);
    if (!s) return std::nullopt;
    // The view points into the header's own string and holds only while that variable is left
    // unchanged.
    return std::string_view(s->value);
}

} // namespace

const AnnoScale* Drawing::anno_scale(std::string_view name) const {
    return anno_scales.find(name);
}

AnnoScale Drawing::current_anno_scale() const {
    // A missing or non-text variable falls back to "1:1". A name without a scale in the list
    // passes a null pointer on to anno::current_scale.
    return anno::current_scale(anno_scale(header_text(header, "CANNOSCALE").value_or("1:1")));
}

const MLineStyle* Drawing::mline_style(std::string_view name) const {
    return mline_styles.find(name);
}

MLineStyle Drawing::current_mline_style() const {
    // Both the wanted style and STANDARD are looked up, and either may be null; the choice between
    // them is made in the function called here.
    const auto wanted = header_text(header, "CMLSTYLE");
    return zendral_model::current_mline_style(mline_style(wanted.value_or("STANDARD")),
                                              mline_style("STANDARD"));
}

} // namespace zendral_model
