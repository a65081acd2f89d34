/*
 * Gives blocks, layouts, viewport configurations and page setups their small helpers: construction
 * from a name, ordering by tab, a test for the active configuration, status wording and JSON
 * output. The functions do not depend on one another.
 */
#include "zendral_model/block.hpp"

#include <algorithm>

#include "record_json.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_model {

const char* xref_status_text(XrefStatus status) {
    switch (status) {
    case XrefStatus::notLoaded:
        return "Not loaded";
    case XrefStatus::loaded:
        return "Loaded";
    case XrefStatus::unloaded:
        return "Unloaded";
    case XrefStatus::notFound:
        return "Not Found";
    case XrefStatus::unresolved:
        return "Unresolved";
    }
    // Reached only by a value outside the listed enumerators, for instance one cast from an
    // integer.
    return "Not loaded";
}

Block Block::make(std::string name) {
    Block b;
    // The name must be examined before the next line moves it away. "*U1" makes an anonymous
    // block, while an empty name does not.
    b.anonymous = !name.empty() && name.front() == '*';
    b.name = std::move(name);
    return b;
}

Layout Layout::make(std::string name, std::uint32_t tabOrder) {
    Layout l;
    l.name = std::move(name);
    l.tabOrder = tabOrder;
    return l;
}

void sort_by_tab_order(std::vector<Layout>& layouts) {
    // The sort is stable, so layouts with the same tab order keep their present sequence.
    std::stable_sort(layouts.begin(), layouts.end(),
                     [](const Layout& a, const Layout& b) { return a.tabOrder < b.tabOrder; });
}

bool VportConfig::is_active() const {
    // Letter case is ignored, so "*ACTIVE" and "*Active" both count.
    return zendral_base::utf8::ascii_lower(name) == "*active";
}

nlohmann::json to_json_value(const PageSetup& p) {
    using record_json::number;
    return nlohmann::json{
        {"device", p.device},
        {"paper", p.paper},
        {"widthMm", number(p.widthMm)},
        {"heightMm", number(p.heightMm)},
        {"marginsMm", nlohmann::json::array({number(p.marginsMm[0]), number(p.marginsMm[1]),
                                             number(p.marginsMm[2]), number(p.marginsMm[3])})},
        {"landscape", p.landscape},
        {"plotArea", p.plotArea},
        {"scaleToFit", p.scaleToFit},
        {"scale", number(p.scale)},
        {"plotStyleTable", p.plotStyleTable},
        {"center", p.center},
        {"lineweights", p.lineweights},
        {"showPlotStyles", p.showPlotStyles},
        {"plotTransparency", p.plotTransparency},
    };
}

} // namespace zendral_model
