// The clipboard on the system pasteboard: the text of a DXF file, written and
// read through the file hooks, so that other copies of the application and
// other programs can exchange objects with this one.
#include <cmath>
#include <string>
#include <utility>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/edit/clipboard.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::clipboard {

using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::HVal;

namespace {

// The line that starts at `from` without its line end (a carriage return
// before the line feed included), and where the next line starts; none when
// no line feed ends it.
std::optional<std::pair<std::string_view, std::size_t>> line_at(std::string_view text,
                                                                std::size_t from) {
    const std::size_t lf = text.find('\n', from);
    if (lf == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(from, lf - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::pair{line, lf + 1};
}

} // namespace

// Whether the text starts as a DXF file does: a group code 0 and SECTION.
// Everything else is turned away before any parsing.
bool is_drawing_text(std::string_view text) {
    const auto first = line_at(text, 0);
    if (!first || zendral_base::utf8::trim(first->first) != "0") return false;
    const auto second = line_at(text, first->second);
    // The last line of a text may lack its line feed.
    const std::string_view rest =
        second ? second->first : text.substr(std::min(first->second, text.size()));
    return zendral_base::utf8::trim(rest) == "SECTION";
}

std::optional<std::string> system_text(const Session& session) {
    const std::size_t count = session.clipboard.size();
    if (count < 1 || count > kSystemEntityLimit) return std::nullopt;
    const file::IoHooks* io = file::IO.get();
    if (io == nullptr || !io->write) return std::nullopt;

    Drawing d = Drawing::bare();
    d.header = zendral_model::Header::imperial();
    RenameMap renamed;
    if (session.clip_source && session.clip_source->defs) {
        const Drawing& defs = *session.clip_source->defs;
        d.header = defs.header;
        renamed = merge(d, defs);
    }
    const zendral_geom::Vec2 base = session.clip_base;
    d.header.set("INSBASE", HVal::Point{{base.x, base.y, 0.0}});
    for (const Entity& e : session.clipboard) {
        Entity adopted = adopt(d, e, renamed);
        d.ensure_layer(adopted.common.layer);
        d.model.push(std::move(adopted));
    }

    auto bytes = io->write(d, kSystemFileName);
    if (!bytes || !zendral_base::utf8::is_valid(*bytes)) return std::nullopt;
    return std::move(*bytes);
}

bool load_system_text(Session& session, std::string_view text) {
    // Ordinary text is passed over without a word; the paste then takes what
    // the clipboard holds.
    if (!is_drawing_text(text)) return false;
    // Text that claims to be a drawing but cannot be taken is said so.
    const auto refuse = [&](const UserText& why) {
        session.echo(why);
        return false;
    };
    if (text.size() > kSystemTextLimit) {
        return refuse(
            UserText("Nothing taken from the pasteboard: its text is longer than {n} bytes.",
                     {{"n", std::to_string(kSystemTextLimit)}}));
    }
    const file::IoHooks* io = file::IO.get();
    if (io == nullptr || !io->read) return false;

    auto read = io->read(text, kSystemFileName);
    // The reader's own sentence stays as it gives it.
    if (!read)
        return refuse(
            UserText("Nothing taken from the pasteboard: {reason}", {{"reason", read.error()}}));
    const Drawing& d = *read;
    const std::size_t count = d.model.size();
    if (count < 1)
        return refuse(UserText(
            "Nothing taken from the pasteboard: its drawing has no objects in model space."));
    if (count > kSystemEntityLimit) {
        return refuse(UserText("Nothing taken from the pasteboard: its drawing has more than {n} "
                               "objects in model space.",
                               {{"n", std::to_string(kSystemEntityLimit)}}));
    }

    std::vector<Entity> entities;
    entities.reserve(count);
    for (const zendral_model::EntityPtr& e : d.model) entities.push_back(*e);

    zendral_geom::Vec2 base{0.0, 0.0};
    if (const HVal* insbase = d.header.get("INSBASE")) {
        if (const auto* p = std::get_if<HVal::Point>(&insbase->value)) {
            if (std::isfinite(p->value.x) && std::isfinite(p->value.y))
                base = {p->value.x, p->value.y};
        }
    }
    Drawing defs = defs_for(d, entities);
    set(session, std::move(entities), std::move(defs), std::nullopt, base);
    return true;
}

} // namespace zendral_engine::cmd::clipboard
