#include "cmd/layout/layout_lookup.hpp"

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::layout {

EngineResult<std::string> layout_name(std::string_view command, const zendral_model::Drawing& d,
                                      std::string_view name) {
    // A file may carry a layout record called "Model"; the name still means
    // model space and must not select it.
    const zendral_model::Layout* found =
        zendral_base::utf8::ascii_iequal(name, "Model") ? nullptr : d.layout(name);
    if (!found) return zendral_base::fail(bad(command, "no layout `" + std::string(name) + "`"));
    return found->name;
}

EngineResult<std::string> target_layout(const Session& session, std::string_view command,
                                        const nlohmann::json& args) {
    if (args.is_object()) {
        if (auto it = args.find("layout"); it != args.end() && !it->is_null()) {
            if (!it->is_string())
                return zendral_base::fail(
                    bad(command, "`layout` must be a layout name, got " + it->dump()));
            auto st = session.state();
            if (!st) return zendral_base::fail(st.error());
            return layout_name(command, *(*st)->drawing, it->get_ref<const std::string&>());
        }
    }
    // The current tab's name is the stored one already; no second lookup.
    if (auto current = session.layout_space()) return *current;
    return zendral_base::fail(bad(command, kModelTabRefusal));
}

} // namespace zendral_engine::cmd::layout
