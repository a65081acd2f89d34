#include "pdf/document.hpp"

#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <deque>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "pdf/primitives.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_io/pdf/sheet.hpp"
#include "zendral_model/layer.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/space.hpp"

namespace zendral_io::pdf {

namespace {

constexpr char kDocHex[] = "0123456789ABCDEF";

// What `assemble` keeps of a page until the fonts are written.
struct DocPageRecord {
    std::size_t object = 0;
    std::vector<std::uint32_t> fonts; // ascending, distinct
    std::string properties;           // " /L<i> <n> 0 R" entries
    std::string ext_gstate;           // " /ExtGState << … >>" or empty
    std::string box;                  // "/MediaBox […] /Contents … [/Annots […]]"
};

bool doc_scheme_shaped(std::string_view s) {
    if (s.empty()) return false;
    const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(s[0])) return false;
    return std::all_of(s.begin() + 1, s.end(), [&](char c) {
        return alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

std::string doc_num(double v) {
    std::string out;
    num(out, v);
    return out;
}

// A page's operators come in pieces of about a megabyte. Each piece becomes
// a content stream of its own, deflated on the shared worker pool as soon as
// it is written while the next ones are: the page's /Contents lists them in
// order, and a reader draws them as one. So neither the page's operators
// nor a second copy of its compressed bytes are ever in memory whole.

// One piece: the stream object's body and what its operators used, made on
// a worker.
struct DocFlight {
    std::optional<std::string> body;
    std::vector<std::uint8_t> transparencies; // first use first
    std::vector<std::uint32_t> fonts;         // first use first
    std::atomic<bool> done{false};
};

// Appends the values not yet in `to`, in order.
template <class T>
void doc_first_uses(std::vector<T>& to, const std::vector<T>& from) {
    for (const T& v : from)
        if (std::find(to.begin(), to.end(), v) == to.end()) to.push_back(v);
}

// The content streams of one page in order, and what they used in order
// of first use.
struct DocPacked {
    std::vector<std::string> bodies;
    std::vector<std::uint8_t> transparencies;
    std::vector<std::uint32_t> fonts;
};

// The content streams of one page, from pieces made on the worker pool, at
// most `in_flight` at a time, taken in the order they were given.
class DocContentPacker {
  public:
    explicit DocContentPacker(std::size_t in_flight)
        : in_flight_(std::max<std::size_t>(in_flight, 1)) {}
    DocContentPacker(const DocContentPacker&) = delete;
    DocContentPacker& operator=(const DocContentPacker&) = delete;
    ~DocContentPacker() { tasks_.wait(); }

    // Deflates one piece of operators written on this thread.
    void push(std::string_view piece) {
        run([bytes = std::string(piece)](DocFlight& f) {
            f.body = deflated_stream_body(bytes, kDeflateLevel);
        });
    }

    // `work` fills in a flight's body (none when it failed) and what it used.
    template <class Work>
    void run(Work work) {
        collect(flight_.size() >= in_flight_);
        DocFlight& f = flight_.emplace_back();
        // The deque keeps `f` where it is while later pieces are added.
        tasks_.run([&f, work = std::move(work)] {
            work(f);
            f.done.store(true, std::memory_order_release);
        });
    }

    // The stream bodies in page order; none when a piece failed (out of
    // memory).
    std::optional<DocPacked> finish() {
        tasks_.wait();
        collect(false);
        if (failed_) return std::nullopt;
        return std::move(packed_);
    }

  private:
    // Takes the finished pieces at the front; with `room` needed and none
    // finished, first waits for those in flight (running some of them on
    // this thread, so that a pool without workers still gets through).
    void collect(bool room) {
        const auto front_done = [this] {
            return !flight_.empty() && flight_.front().done.load(std::memory_order_acquire);
        };
        if (room && !front_done()) tasks_.wait();
        while (front_done()) {
            DocFlight& f = flight_.front();
            if (!f.body) {
                failed_ = true;
            } else if (!failed_) {
                packed_.bodies.push_back(std::move(*f.body));
                doc_first_uses(packed_.transparencies, f.transparencies);
                doc_first_uses(packed_.fonts, f.fonts);
            }
            flight_.pop_front();
        }
    }

    std::size_t in_flight_;
    std::deque<DocFlight> flight_;
    DocPacked packed_;
    tbb::task_group tasks_;
    bool failed_ = false;
};

std::size_t doc_workers() {
    return static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
}

// The page's content stream bodies, deflated while written. None when the
// compressor failed.
std::optional<std::vector<std::string>> doc_packed_content(const SheetPage& page,
                                                           const PagePlacement& at,
                                                           std::span<const std::uint32_t> oc,
                                                           const TextMap& texts, Content& content) {
    DocContentPacker z(2 * doc_workers());
    content = content_stream(page.display_list, at, oc, texts,
                             [&z](std::string_view piece) { z.push(piece); });
    std::optional<DocPacked> packed = z.finish();
    if (!packed) return std::nullopt;
    return std::move(packed->bodies);
}

// One piece of a page drawn in pieces, made on a worker: its stream object's
// body and what its operators used.
struct DocPiece {
    std::string body;
    std::vector<std::uint8_t> transparencies; // first use first
    std::vector<std::uint32_t> fonts;         // first use first
};

// The content streams of a page drawn in pieces: each piece drawn, written
// and (with `compress`) deflated on a worker, its list and operators dropped
// as soon as its stream is made, and its body handed to `take` in page
// order. A piece the compressor fails on (out of memory) is left
// uncompressed: the pieces before it may already be written. Once `going`
// says no (the file stopped taking bytes: a failed write, a cancel), no
// further piece is begun, so a stopped export ends within the pieces in
// flight instead of drawing the rest of its page for nothing.
DocPacked doc_piece_content(const SheetPieces& pieces, const PagePlacement& at,
                            std::span<const std::uint32_t> oc, const fonts::Fonts& fonts,
                            bool compress, const std::function<void(std::string&&)>& take,
                            const std::function<bool()>& going) {
    const std::span<const zendral_model::Entity* const> entities(pieces.entities);
    const std::size_t n = pieces.starts.size();
    DocPacked out;
    // Asked only where the streams are taken, after each one, so that the
    // file is only ever touched from one place at a time.
    std::atomic<bool> more{going()};
    std::size_t next = 0;
    // A pipeline rather than a fixed window waited on as a whole: each
    // worker begins the next piece as soon as it is done with one, and a
    // finished piece is taken as soon as those before it are, so no core
    // waits for the slowest piece of a window. A piece in flight holds its
    // list and its operators: a few more than there are workers keep them
    // all busy.
    tbb::parallel_pipeline(
        doc_workers() + 2,
        tbb::make_filter<void, std::size_t>(
            tbb::filter_mode::serial_in_order,
            [&](tbb::flow_control& fc) -> std::size_t {
                if (next >= n || !more.load(std::memory_order_acquire)) {
                    fc.stop();
                    return 0;
                }
                return next++;
            }) &
            tbb::make_filter<std::size_t, DocPiece>(
                tbb::filter_mode::parallel,
                [&](std::size_t k) {
                    const std::size_t begin = std::min(pieces.starts[k], entities.size());
                    const std::size_t end = k + 1 < n ? std::clamp(pieces.starts[k + 1], begin,
                                                                   entities.size())
                                                      : entities.size();
                    Content c;
                    {
                        const zendral_render::DisplayList list = zendral_render::build_run(
                            *pieces.drawing, entities.subspan(begin, end - begin), pieces.render,
                            true);
                        c = content_piece(list, at, oc, text_map(list, fonts), k == 0, k + 1 == n);
                    }
                    std::optional<std::string> packed;
                    if (compress) packed = deflated_stream_body(c.bytes, kPieceDeflateLevel);
                    DocPiece piece;
                    piece.body = packed ? std::move(*packed) : stream_body(c.bytes, false, "");
                    piece.transparencies = std::move(c.transparencies);
                    piece.fonts = std::move(c.fonts);
                    return piece;
                }) &
            tbb::make_filter<DocPiece, void>(tbb::filter_mode::serial_in_order,
                                             [&](DocPiece piece) {
                                                 take(std::move(piece.body));
                                                 doc_first_uses(out.transparencies,
                                                                piece.transparencies);
                                                 doc_first_uses(out.fonts, piece.fonts);
                                                 more.store(going(), std::memory_order_release);
                                             }));
    return out;
}

// The file as its objects are written: where each one begins, for the
// cross-reference table, and whether the sink still takes bytes.
struct DocOut {
    const Sink& sink;
    std::size_t at = 0;
    bool ok = true;
    std::vector<std::size_t> offsets; // by object number - 1; 0: not yet written

    void put(std::string_view bytes) {
        if (ok && !sink.put(bytes)) ok = false;
        at += bytes.size();
    }
    void object(std::size_t number, std::string_view body) {
        if (offsets.size() < number) offsets.resize(number, 0);
        offsets[number - 1] = at;
        put(std::to_string(number));
        put(" 0 obj\n");
        put(body);
        put("\nendobj\n");
    }
};

void doc_append_offset(std::string& out, std::size_t offset) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%010zu", offset);
    out += buf;
}

} // namespace

PagePlacement placement_of(const SheetPage& page) {
    PagePlacement at;
    at.origin = {page.origin[0], page.origin[1]};
    at.offset = {page.offset[0], page.offset[1]};
    at.scale = page.scale;
    at.unit = page.unit;
    at.clip = page.clip;
    return at;
}

TextMap text_map(const zendral_render::DisplayList& list, const fonts::Fonts& fonts) {
    TextMap out;
    if (fonts.fonts.empty()) return out;
    for (const zendral_render::PlotText& t : list.texts) {
        if (!fonts::shown_as_text(list, t)) continue;
        const std::optional<std::uint32_t> number = fonts.font_of(t);
        if (!number || *number >= fonts.fonts.size()) continue;
        out.insert_or_assign(t.prim, TextEntry{*number, &t});
    }
    return out;
}

std::optional<std::string> link_address(std::string_view address) {
    const std::string_view a = zendral_base::utf8::trim(address);
    if (a.empty() || a.size() > kMaxLinkAddress) return std::nullopt;
    const std::size_t colon = a.find(':');
    const std::string_view prefix = a.substr(0, colon);
    const std::string scheme = zendral_base::utf8::ascii_lower(prefix);
    // Script and inline-data addresses are refused even without a colon.
    if (scheme == "data" || scheme == "vbscript" || scheme == "javascript") return std::nullopt;
    if (colon != std::string_view::npos) {
        if (doc_scheme_shaped(prefix)) {
            // Web, mail and telephone addresses may leave the document; local
            // files and custom launchers would let a drawing's text start
            // programs on the reader's machine, so they stay plain text.
            if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "tel")
                return std::nullopt;
        } else if (prefix.find_first_of("/?#") == std::string_view::npos) {
            return std::nullopt; // neither a scheme nor a colon inside a relative path
        }
    } else if (a.starts_with("//") || a.starts_with("\\")) {
        return std::nullopt; // a network path, not a target beside the document
    }
    std::string out;
    out.reserve(a.size() + 2);
    out += '(';
    for (char ch : a) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '(' || b == ')' || b == '\\') {
            out += '\\';
            out += ch;
        } else if (b < 33 || b > 126) {
            out += '%';
            out += kDocHex[b >> 4];
            out += kDocHex[b & 0xF];
        } else {
            out += ch;
        }
    }
    out += ')';
    return out;
}

std::string assemble(std::span<const zendral_model::Layer> layers, std::span<const SheetPage> pages,
                     const fonts::Fonts& fonts, bool compress, std::string_view title,
                     FontWriter write_font) {
    std::string out;
    const Sink sink{[&out](std::string_view bytes) {
                        out.append(bytes);
                        return true;
                    },
                    [&out](std::size_t more) { out.reserve(out.size() + more); }};
    (void)assemble_to(sink, layers, pages, fonts, compress, title, write_font);
    return out;
}

bool assemble_to(const Sink& sink, std::span<const zendral_model::Layer> layers,
                 std::span<const SheetPage> pages, const fonts::Fonts& fonts, bool compress,
                 std::string_view title, FontWriter write_font) {
    DocOut out{sink, 0, true, {}};
    out.put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    std::vector<std::string> objects(2); // 1 catalog, 2 page tree: filled last
    std::unordered_map<std::uint32_t, std::size_t> group_of;
    std::vector<std::pair<std::uint32_t, std::size_t>> groups; // creation order
    std::vector<DocPageRecord> records;
    records.reserve(pages.size());

    for (const SheetPage& page : pages) {
        DocPageRecord rec;
        objects.emplace_back();
        rec.object = objects.size();

        // Only layers of the table are marked: a group the page resources
        // cannot name would leave the content pointing at nothing.
        // A layer listed twice is named once: a repeated key would make the
        // page's /Properties dictionary invalid.
        std::vector<std::uint32_t> oc;
        oc.reserve(page.oc_layers.size());
        std::unordered_set<std::uint32_t> listed;
        for (std::uint32_t l : page.oc_layers)
            if (l < layers.size() && listed.insert(l).second) oc.push_back(l);

        const PagePlacement at = placement_of(page);
        Content content;
        std::optional<std::vector<std::string>> packed;
        std::vector<std::size_t> contents;
        if (page.pieces) {
            // Each stream is final once deflated, and goes out at once, ahead
            // of the objects numbered before it: only the cross-reference
            // table says where an object is, so a large page's compressed
            // bytes are never held whole.
            DocPacked made = doc_piece_content(
                *page.pieces, at, oc, fonts, compress, [&](std::string&& body) {
                    objects.emplace_back();
                    contents.push_back(objects.size());
                    out.object(objects.size(), body);
                    std::string().swap(body);
                },
                [&out] { return out.ok; });
            content.transparencies = std::move(made.transparencies);
            content.fonts = std::move(made.fonts);
        }
        const TextMap texts = page.pieces ? TextMap{} : text_map(page.display_list, fonts);
        // Compressed while written: the operators of a large page never sit
        // in memory whole.
        if (compress && !page.pieces) packed = doc_packed_content(page, at, oc, texts, content);
        if (page.pieces) {
            // Its streams are written already.
        } else if (packed) {
            for (std::string& body : *packed) {
                objects.push_back(std::move(body));
                contents.push_back(objects.size());
            }
            packed.reset();
        } else {
            // Uncompressed on request, or because the compressor failed (out
            // of memory).
            content = content_stream(page.display_list, at, oc, texts);
            objects.push_back(stream_body(content.bytes, false, ""));
            contents.push_back(objects.size());
            content.bytes = std::string();
        }

        rec.fonts = std::move(content.fonts);
        std::sort(rec.fonts.begin(), rec.fonts.end());
        rec.fonts.erase(std::unique(rec.fonts.begin(), rec.fonts.end()), rec.fonts.end());

        for (std::uint32_t l : oc) {
            auto it = group_of.find(l);
            if (it == group_of.end()) {
                objects.push_back("<< /Type /OCG /Name " + pdf_string(layers[l].name) + " >>");
                it = group_of.emplace(l, objects.size()).first;
                groups.emplace_back(l, objects.size());
            }
            rec.properties += " /L" + std::to_string(l) + " " + std::to_string(it->second) + " 0 R";
        }

        std::vector<std::size_t> annots;
        for (const PageLink& link : page.links) {
            const std::optional<std::string> uri = link_address(link.url);
            if (!uri) continue;
            objects.push_back("<< /Type /Annot /Subtype /Link /Rect [" + doc_num(link.rect[0]) +
                              " " + doc_num(link.rect[1]) + " " + doc_num(link.rect[2]) + " " +
                              doc_num(link.rect[3]) + "] /Border [0 0 0] /A << /S /URI /URI " +
                              *uri + " >> >>");
            annots.push_back(objects.size());
        }

        // A page of one piece keeps the plain form.
        rec.box = "/MediaBox [0 0 " + doc_num(page.page_size[0]) + " " +
                  doc_num(page.page_size[1]) + "] /Contents " +
                  (contents.size() == 1 ? refs(contents) : "[" + refs(contents) + "]");
        if (!annots.empty()) rec.box += " /Annots [" + refs(annots) + "]";

        if (!content.transparencies.empty()) {
            rec.ext_gstate = " /ExtGState <<";
            for (std::uint8_t t : content.transparencies) {
                const std::string a =
                    doc_num((100.0 - std::min<double>(t, kMaxTransparency)) / 100.0);
                rec.ext_gstate += " /T" + std::to_string(t) + " << /Type /ExtGState /CA " + a +
                                  " /ca " + a + " >>";
            }
            rec.ext_gstate += " >>";
        }
        records.push_back(std::move(rec));
    }

    std::vector<std::size_t> font_objects;
    font_objects.reserve(fonts.fonts.size());
    for (const fonts::Font& f : fonts.fonts)
        font_objects.push_back(write_font(objects, f, compress));

    std::vector<std::size_t> kids;
    kids.reserve(records.size());
    for (const DocPageRecord& rec : records) {
        std::string resources;
        if (!rec.properties.empty()) resources += " /Properties <<" + rec.properties + " >>";
        resources += rec.ext_gstate;
        std::string font_entries;
        for (std::uint32_t i : rec.fonts) {
            if (i >= font_objects.size()) continue;
            if (!font_entries.empty()) font_entries += ' ';
            font_entries +=
                "/F" + std::to_string(i) + " " + std::to_string(font_objects[i]) + " 0 R";
        }
        if (!font_entries.empty()) resources += " /Font << " + font_entries + " >>";
        objects[rec.object - 1] =
            "<< /Type /Page /Parent 2 0 R /Resources <<" + resources + " >> " + rec.box + " >>";
        kids.push_back(rec.object);
    }
    objects[1] =
        "<< /Type /Pages /Kids [" + refs(kids) + "] /Count " + std::to_string(pages.size()) + " >>";

    std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
    if (!groups.empty()) {
        std::vector<std::size_t> all, off;
        for (const auto& [layer, number] : groups) {
            all.push_back(number);
            if (!layers[layer].on) off.push_back(number);
        }
        const std::string g = refs(all);
        catalog += " /Version /1.5 /OCProperties << /OCGs [" + g +
                   "] /D << /Name (Layers) /Order [" + g + "] /OFF [" + refs(off) + "] >> >>";
        if (pages.size() == 1) catalog += " /PageMode /UseOC";
    }
    catalog += " /PageLabels << /Nums [";
    for (std::size_t k = 0; k < pages.size(); ++k) {
        if (k > 0) catalog += ' ';
        catalog += std::to_string(k) + " << /P " + pdf_string(pages[k].name) + " >>";
    }
    catalog += "] >> >>";
    objects[0] = std::move(catalog);

    objects.push_back("<< /Producer (Zendral) /Creator (Zendral) /Title " + pdf_string(title) +
                      " >>");

    // The objects not yet written, in number order, then the table.
    const std::size_t n = objects.size();
    out.offsets.resize(n, 0);
    if (sink.expect) {
        std::size_t total = 256;
        for (const std::string& body : objects) total += body.size() + 64;
        total += 20 * (n + 1);
        sink.expect(total);
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (out.offsets[k] == 0) out.object(k + 1, objects[k]);
        std::string().swap(objects[k]); // keep the peak near one copy of the file
    }
    const std::size_t xref = out.at;
    std::string table = "xref\n0 " + std::to_string(n + 1) + "\n0000000000 65535 f \n";
    table.reserve(table.size() + 20 * n + 128);
    for (std::size_t off : out.offsets) {
        doc_append_offset(table, off);
        table += " 00000 n \n";
    }
    table += "trailer\n<< /Size " + std::to_string(n + 1) + " /Root 1 0 R /Info " +
             std::to_string(n) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    out.put(table);
    return out.ok;
}

} // namespace zendral_io::pdf
