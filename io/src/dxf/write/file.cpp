// One writing run: preparation, the sections in file order, and the final pass
// over the finished list (handle seed, kept records, data store, class counts,
// external-reference blocks).

#include "zendral_io/dxf_write_file.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "dxf/kept/bodies.hpp"
#include "dxf/kept/put_back.hpp"
#include "dxf/write/generated.hpp"
#include "dxf/write/header.hpp"
#include "dxf/write/prepare.hpp"
#include "dxf/write/sections.hpp"
#include "dxf/write/state.hpp"
#include "dxf/write/tables.hpp"
#include "zendral_base/huge_pages.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/space.hpp"
#include "zendral_dxf/codepage.hpp"
#include "zendral_dxf/writer.hpp"

namespace zendral_io::dxf_write {

using zendral_base::utf8::ascii_upper;
using zendral_model::Drawing;
using zendral_model::KindId;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_dxf::Version;

namespace {

// Which optional classes the entities of the drawing as saved bring.
ClassUse class_use(const Prep& prep, const Ctx& ctx) {
    ClassUse use;
    for (const zendral_model::Entity* e : prep.entity_list) {
        switch (e->kind.id()) {
        case KindId::Helix:
            use.helix = true;
            break;
        case KindId::MLeader:
            use.multileader = true;
            break;
        case KindId::Wipeout:
            use.wipeout = true;
            break;
        default:
            break;
        }
    }
    use.dim_assoc = !ctx.assoc_objects.empty();
    use.images = ctx.image_plan.has_definitions();
    use.sort_tables = !prep.sort_ents.empty();
    return use;
}

} // namespace

namespace {

// The records of a stretch of the list by type, and where its CLASS records
// are. Types are held as the list's own text (the list does not change while
// they are counted) and folded to upper case once each afterwards.
struct RecordCensus {
    std::unordered_map<std::string_view, std::int64_t> written;
    std::unordered_map<std::string, std::int64_t> other; // types that are not text, upper-cased
    std::vector<std::size_t> classes;
};

void take_census(std::span<const Tag> tags, std::size_t offset, RecordCensus& out) {
    std::string_view last;
    std::int64_t* last_count = nullptr;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        if (t.code != 0) continue;
        // A marker of deferred records is no record; `more` counts what it writes.
        if (std::holds_alternative<Value::Int>(t.value.v)) continue;
        const auto* text = std::get_if<Value::Str>(&t.value.v);
        if (!text) {
            // Not text: counted by its text form.
            const std::string type = t.str();
            if (type != "CLASS")
                ++out.other[ascii_upper(type)];
            else
                out.classes.push_back(offset + i);
            continue;
        }
        const std::string_view type = text->value;
        if (type == "CLASS") out.classes.push_back(offset + i);
        // Records of one type come in runs.
        if (!last_count || type != last) {
            last = type;
            last_count = &out.written[type];
        }
        ++*last_count;
    }
}

// Groups one census takes; a list of millions is read in such stretches side
// by side, its reading being bound by the memory it spans.
constexpr std::size_t kCensusStretch = std::size_t{1} << 16;

} // namespace

void count_classes(std::vector<Tag>& tags,
                   const std::unordered_map<std::string, std::int64_t>& more) {
    // One reading of the list counts the records by type and notes where the
    // CLASS records are, rather than a second reading to find them.
    const std::size_t stretches = (tags.size() + kCensusStretch - 1) / kCensusStretch;
    std::vector<RecordCensus> census(stretches);
    const std::span<const Tag> all(tags);
    tbb::parallel_for(std::size_t{0}, stretches, [&](std::size_t k) {
        const std::size_t from = k * kCensusStretch;
        take_census(all.subspan(from, std::min(kCensusStretch, all.size() - from)), from,
                    census[k]);
    });
    std::unordered_map<std::string_view, std::int64_t> written;
    std::unordered_map<std::string, std::int64_t> counts;
    std::vector<std::size_t> classes;
    for (const RecordCensus& c : census) {
        for (const auto& [type, n] : c.written) written[type] += n;
        for (const auto& [type, n] : c.other) counts[type] += n;
        classes.insert(classes.end(), c.classes.begin(), c.classes.end());
    }
    for (const auto& [type, n] : written)
        if (type != "CLASS") counts[ascii_upper(type)] += n;
    for (const auto& [type, n] : more) counts[ascii_upper(type)] += n;

    // The counts replace a 91 group in place or go in after the 90 group;
    // the groups that go in are gathered first and put in with one pass
    // from the end, so that the list moves once however many classes it has.
    std::vector<std::pair<std::size_t, Tag>> inserts; // (insert before, group), in list order
    for (const std::size_t i : classes) {
        std::size_t end = i + 1;
        while (end < tags.size() && tags[end].code != 0) ++end;

        std::string name;
        std::size_t first_90 = end;
        std::size_t first_91 = end;
        bool named = false;
        for (std::size_t k = i + 1; k < end; ++k) {
            if (tags[k].code == 1 && !named) {
                name = ascii_upper(tags[k].str());
                named = true;
            } else if (tags[k].code == 90 && first_90 == end) {
                first_90 = k;
            } else if (tags[k].code == 91 && first_91 == end) {
                first_91 = k;
            }
        }
        const auto it = counts.find(name);
        const std::int64_t count = it == counts.end() ? 0 : it->second;
        Tag count_tag{91, Value{Value::Int{count}}};
        if (first_91 != end) {
            tags[first_91] = std::move(count_tag);
        } else if (first_90 != end) {
            inserts.emplace_back(first_90 + 1, std::move(count_tag));
        }
    }
    if (inserts.empty()) return;
    std::size_t read = tags.size();
    tags.resize(tags.size() + inserts.size());
    std::size_t write = tags.size();
    for (auto ins = inserts.rbegin(); ins != inserts.rend(); ++ins) {
        while (read > ins->first) tags[--write] = std::move(tags[--read]);
        tags[--write] = std::move(ins->second);
    }
}

void mark_xrefs(std::vector<Tag>& tags, const Drawing& drawing) {
    struct Xref {
        std::string path;
        std::int64_t flags = 0;
    };
    std::unordered_map<std::string, Xref> xrefs;
    for (const auto& [name, block] : drawing.blocks) {
        if (!block || !block->path) continue;
        xrefs.try_emplace(ascii_upper(name), Xref{*block->path, block->overlay ? 12 : 4});
    }
    if (xrefs.empty()) return;

    bool in_block = false;
    const Xref* matched = nullptr;
    for (Tag& t : tags) {
        if (t.code == 0) {
            in_block = t.str() == "BLOCK";
            matched = nullptr;
            continue;
        }
        if (!in_block) continue;
        if (matched == nullptr) {
            if (t.code != 2) continue;
            const auto it = xrefs.find(ascii_upper(t.str()));
            if (it != xrefs.end()) matched = &it->second;
            continue;
        }
        if (t.code == 1) {
            t.value = Value{Value::Str{matched->path}};
        } else if (t.code == 70) {
            t.value = Value{Value::Int{t.value.as_i64() | matched->flags}};
        }
    }
}

namespace {

// One writing run, kept until the file's bytes are made: deferred pieces
// write from its drawing and context.
struct Run {
    W w;
    Ctx ctx;
    Prep prep;
};

// The writing run up to its finished list of groups (with the markers of
// deferred pieces when `run.w.streaming` is set).
void write_run(Run& run, const Drawing& drawing, Version header_release, Version record_release) {
    W& w = run.w;
    Ctx& ctx = run.ctx;
    Prep& prep = run.prep;
    // Takes the committed drawing, sets the counter and hands out every
    // prepared record's handle, "*Model_Space" first.
    prepare(prep, w, ctx, drawing, record_release);
    const Drawing& saved = prep.saved();
    // The entity records go into bytes as they are made unless something
    // after the sections reads or edits them in the list: the sort tables'
    // entries, the data store's references, kept data put into or beside
    // them.
    const bool edits_entities = dxf_raw::edits_entity_records(saved);
    w.entities_as_bytes =
        w.streaming && prep.sort_ents.empty() &&
        !(record_release >= Version::R2013 && !saved.foreign->acds_data.empty()) &&
        !edits_entities;

    // Room for every group at once: growing a list of millions of groups
    // step by step moves it many times over.
    // The entities made for this file's blocks (a table's cells and lines)
    // count as well, unless they are written as the bytes are.
    std::size_t made = 0;
    for (const auto* list : {&prep.dim_blocks, &prep.arrow_blocks, &prep.table_blocks}) {
        for (const GeneratedBlock& g : *list) {
            made += g.entities.size();
            if (g.table && !w.streaming) made += g.table->count();
        }
    }
    // So do a layout's records (its block record, block and layout object)
    // and the boundary of a hatch, a few groups for each vertex: a drawing
    // of many layouts or a hatch of many islands fills the list in one go.
    std::size_t more = 128 * saved.layouts.size();
    std::size_t listed = prep.entity_list.size();
    if (w.entities_as_bytes) {
        listed -= std::min(listed, saved.model.size());
        if (!prep.layouts.empty() && prep.layouts.front().index < saved.layouts.size())
            listed -= std::min(listed, saved.layouts[prep.layouts.front().index].entities.size());
    }
    for (const zendral_model::Entity* e : prep.entity_list) {
        if (const auto* h = std::get_if<zendral_model::Boxed<zendral_model::Hatch>>(&e->kind.v)) {
            for (const zendral_model::HatchLoop& loop : (*h)->loops)
                more += 8 + 3 * loop.vertices.size();
        }
    }
    // So does what goes back in once the sections are listed: the objects
    // kept from the file read, and a sort table's two groups for each
    // record of its space. Growing the finished list for them moved every
    // group of it once more.
    for (const zendral_model::ForeignObject& o : saved.foreign->objects) more += 1 + o.tags.size();
    if (!prep.sort_ents.empty()) more += 2 * prep.entity_list.size();
    w.tags.reserve(w.tags.size() + 4096 + 32 * (listed + made) + more);
    zendral_base::advise_huge_pages(w.tags.data(), w.tags.capacity() * sizeof(Tag));
    // Computed once: the header and the viewport table both need them.
    const zendral_geom::Bounds2 model_extents = saved.extents(zendral_model::Space::model());
    const std::size_t seed = write_header(w, saved, header_release, model_extents);
    write_classes(w, ctx, class_use(prep, ctx));

    TablesState tables;
    begin_tables(w);
    write_vport_table(w, saved.header, saved.vport_configs, model_extents);
    write_ltype_table(w, ctx, saved.linetypes, tables);
    write_layer_table(w, saved.layers);
    write_style_tables(w, ctx, saved, tables, header_release);
    write_block_record_table(w, prep);

    write_blocks(w, ctx, prep);
    write_entities(w, ctx, prep);

    write_objects_head(w, ctx, prep, tables);
    write_objects_tail(w, ctx, prep);
    w.s(0, "ENDSEC");
    w.s(0, "EOF");

    // The next handle not yet given out, and held by no entity.
    w.tags[seed] = Tag{5, Value{Value::Str{zendral_model::Handle{w.next_free()}.hex()}}};
    std::vector<dxf_raw::Outside> outside;
    for (W::Deferred& piece : w.deferred) {
        if (!piece.outside) continue;
        outside.push_back(std::move(*piece.outside));
        piece.outside.reset();
    }
    // A drawing that kept nothing from a file has nothing to put back.
    if (edits_entities || !saved.foreign->empty()) dxf_raw::finish(w.tags, saved, nullptr, outside);
    fill_sort_tables(w.tags, prep);
    // Files of 2013 and later carry the bodies' data in the data store,
    // older ones in the bodies' records. The text for the DWG writer (2000
    // in its header, the records of a later release) keeps its records as
    // they were: the DWG save reports on its own what that writer leaves out.
    const bool modern = record_release >= Version::R2013;
    const bool bodies_moved = header_release == record_release;
    std::vector<zendral_model::RawTag> stored;
    if (modern && bodies_moved) stored = dxf_raw::store_bodies(w.tags, saved);
    dxf_raw::data_store(w.tags, saved, modern, stored);
    dxf_raw::texts_in_file_form(w.tags, saved, w.binary);
    if (!modern && bodies_moved) dxf_raw::inline_bodies(w.tags, saved, w.binary);
    std::unordered_map<std::string, std::int64_t> deferred_types;
    for (const W::Deferred& piece : w.deferred)
        for (const auto& [type, n] : piece.types) deferred_types[type] += n;
    count_classes(w.tags, deferred_types);
    mark_xrefs(w.tags, saved);
}

} // namespace

std::vector<Tag> tags_for(const Drawing& drawing, Version header_release, Version record_release,
                          bool binary) {
    Run run;
    run.w.binary = binary;
    write_run(run, drawing, header_release, record_release);
    return std::move(run.w.tags);
}

namespace {

std::string file_bytes_as(const Drawing& drawing, Version release, bool binary,
                          const zendral_dxf::TextForm& form) {
    Run run;
    run.w.streaming = true;
    run.w.binary = binary;
    run.w.text = form;
    write_run(run, drawing, release, release);

    std::string out = binary ? zendral_dxf::begin_binary() : std::string();
    // Room for the bytes of the listed groups at once, as the whole-list
    // writers make it: a file of a hundred megabytes grown step by step is
    // copied many times over.
    std::size_t made = 0;
    for (const W::Deferred& piece : run.w.deferred) made += piece.bytes.size();
    out.reserve(out.size() + (binary ? 12 : 16) * run.w.tags.size() + made);
    zendral_base::advise_huge_pages(out.data(), out.capacity());
    const auto put = [&](std::span<const Tag> groups) {
        if (binary)
            zendral_dxf::append_binary(out, groups, form);
        else
            zendral_dxf::append_ascii(out, groups, form);
    };
    // The list, but for the deferred pieces, is small next to the bytes; the
    // pieces write into the emptied list of the run, a few groups at a time.
    const std::vector<Tag> list = std::move(run.w.tags);
    run.w.tags = {};
    const auto flush = [&] {
        put(run.w.tags);
        run.w.tags.clear();
    };
    std::size_t from = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const W::Deferred* piece = run.w.marker(list[i]);
        if (piece == nullptr) continue;
        put(std::span<const Tag>(list).subspan(from, i - from));
        auto& slot = run.w.deferred[static_cast<std::size_t>(piece - run.w.deferred.data())];
        if (slot.bytes.size() > out.size() &&
            slot.bytes.capacity() - slot.bytes.size() >= out.size()) {
            // Bytes made with the groups, most of the file: they become the
            // file's buffer and what came before moves in front of them once,
            // rather than all of them being copied into fresh memory.
            std::string head = std::move(out);
            out = std::move(slot.bytes);
            out.insert(0, head);
        } else {
            out += slot.bytes;
        }
        slot.bytes = std::string();
        // What the piece holds (a table's geometry) goes once it is written.
        const auto write = std::move(slot.write);
        slot.write = nullptr;
        if (write) write(run.w, flush);
        flush();
        from = i + 1;
    }
    put(std::span<const Tag>(list).subspan(from));
    return out;
}

} // namespace

zendral_dxf::TextForm text_form(const Drawing& drawing, Version release) {
    if (release >= Version::R2007) return zendral_dxf::TextForm{true, std::nullopt};
    // Before 2007 text is in the code page the header names: what it holds
    // as its bytes, the rest escaped.
    zendral_dxf::TextForm form{
        false, zendral_dxf::codepage::decoder(header_codepage(drawing.header, release))};
    if (form.page && std::holds_alternative<zendral_dxf::codepage::Utf8>(*form.page))
        form.page.reset();
    return form;
}

std::string file_bytes(const Drawing& drawing, Version release, bool binary) {
    const zendral_dxf::TextForm form = text_form(drawing, release);
    std::string out = file_bytes_as(drawing, release, binary, form);
    // A reader takes an ASCII file that is valid UTF-8 as UTF-8, whatever
    // its code page: code-page bytes that happen to form UTF-8 throughout
    // would read as other characters, so such a file escapes them all.
    if (!binary && form.page &&
        std::any_of(out.begin(), out.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) &&
        zendral_base::utf8::is_valid(out)) {
        out = file_bytes_as(drawing, release, binary, zendral_dxf::TextForm{false, std::nullopt});
    }
    return out;
}

std::string dwg_bridge(const Drawing& drawing, Version release) {
    std::vector<Tag> tags = tags_for(drawing, Version::R2000, release);
    constexpr std::string_view kLookup = "AcDbBlockLookupParameter";
    for (Tag& t : tags) {
        if (t.code != 100) continue;
        if (zendral_base::utf8::ascii_iequal(zendral_base::utf8::trim(t.str()), kLookup)) {
            t.value = Value{Value::Str{std::string(kLookup)}};
        }
    }
    // The DWG writer reads text of the oldest releases: everything beyond
    // ASCII is escaped.
    return zendral_dxf::write_ascii_as(tags, false);
}

Version save_release(const Drawing& drawing) {
    if (const zendral_model::HVal* v = drawing.header.get("ACADVER")) {
        if (const auto* text = std::get_if<zendral_model::HVal::Str>(&v->value)) {
            if (const auto release = Version::for_acadver(text->value)) return *release;
        }
    }
    return Version::R2018;
}

} // namespace zendral_io::dxf_write
