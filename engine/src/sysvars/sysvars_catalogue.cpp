// The system variables handled by name before the setting table, the header
// and the dimension style: the drafting settings of the session, the
// process-wide settings, the state of the current document and of the
// session, and the few header variables that need a conversion.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>

#include "cmd/annotate/annoscale.hpp"
#include "sysvars_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/session/user_text.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"

namespace zendral_engine::sysvars::detail {

namespace {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_model::HVal;
using zendral_geom::Vec2;
namespace utf8 = zendral_base::utf8;

using Getter = std::function<std::optional<json>(const Session&)>;
using Setter = std::function<EngineResult<void>(Session&, std::string_view name, const json&)>;

// One catalogue name: how it reads (empty when reading falls through to the
// table and the header) and how it is set (never reached for the read-only
// names, which `set` refuses first).
struct Entry {
    // Returns none when the variable is in the catalogue but has no value at present, as when no
    // document is open. That differs from an empty function, which hands the name on to the table
    // and the header.
    Getter get;
    // Receives the name as well as the value so that setters built by one shared helper can still
    // name the right variable in their refusals. A null setter is what `catalogue_set` reports as
    // read-only.
    Setter set;
};

// A default-constructed result means success. The setters return this after storing, so a value is
// in place before success is reported.
EngineResult<void> done() {
    return {};
}

// Checks `has_document` before indexing, because `current` is only used as an index when a
// document exists. The pointer leads into the session's own list, so use it at once and do not
// keep it across anything that changes `docs`.
const DocState* current_doc(const Session& s) {
    return s.has_document() ? &s.docs[s.current] : nullptr;
}

// The points given here are planar, so z is a fixed 0.0. A coordinate that is not finite becomes
// null through `real`, and the array still has three entries.
json point3(Vec2 p) {
    return json::array({real(p.x), real(p.y), 0.0});
}
json point2(Vec2 p) {
    return json::array({real(p.x), real(p.y)});
}

// Table A: an on/off setting.
Entry flag(bool Settings::*field) {
    // Captures the member pointer and not an address, so one catalogue entry serves any session
    // passed in later. Reading gives the numbers 1 and 0 rather than JSON true and false.
    return {
        [field](const Session& s) -> std::optional<json> { return (s.settings.*field) ? 1 : 0; },
        [field](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
            const auto b = as_bool(v);
            if (!b) return fail(invalid_value(name));
            s.settings.*field = *b;
            return done();
        }};
}

// Table B: an integer setting set through `as_i` within a range.
template <class T>
Entry ranged(T Settings::*field, std::int64_t lo, std::int64_t hi) {
    // Values outside the range are refused, not pulled in, and the old setting stays. The check
    // runs on the 64-bit number before the narrowing cast, so `hi` must fit in `T` or an accepted
    // value would wrap. Reading casts to unsigned, which loses nothing while `lo` is 0 or more.
    return {
        [field](const Session& s) -> std::optional<json> {
            return static_cast<std::uint64_t>(s.settings.*field);
        },
        [field, lo, hi](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
            const auto i = as_i(v);
            if (!i || *i < lo || *i > hi) return fail(invalid_value(name));
            s.settings.*field = static_cast<T>(*i);
            return done();
        }};
}

// Table B: a byte setting set through `small`, optionally refusing 0.
Entry small_field(std::uint8_t Settings::*field, std::uint8_t max, bool nonzero) {
    return {[field](const Session& s) -> std::optional<json> {
                return static_cast<std::uint64_t>(s.settings.*field);
            },
            [field, max, nonzero](Session& s, std::string_view name,
                                  const json& v) -> EngineResult<void> {
                const auto b = small(v, max);
                // `nonzero` is for settings where 0 has to be refused although it lies below
                // `max`. With 255 and true, 1 to 255 can be stored and 0 gives the invalid-value
                // error.
                if (!b || (nonzero && *b == 0)) return fail(invalid_value(name));
                s.settings.*field = *b;
                return done();
            }};
}

// Table B: a count set through `as_f64`, clamped to its range and truncated.
template <class T>
Entry clamped_count(T Settings::*field, double lo, double hi) {
    return {
        [field](const Session& s) -> std::optional<json> {
            return static_cast<std::uint64_t>(s.settings.*field);
        },
        [field, lo, hi](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
            const auto f = as_f64(v);
            if (!f) return fail(invalid_value(name));
            // A number outside the range is accepted and moved to the nearest limit. With limits 1
            // and 100, 250 is stored as 100, 0.5 as 1 and 7.9 as 7. Clamping comes before the cast
            // because converting a double that does not fit the integer type is undefined, so both
            // limits must fit `T`.
            s.settings.*field = static_cast<T>(std::trunc(std::clamp(*f, lo, hi)));
            return done();
        }};
}

// Table D: a real setting set through `as_f64`, clamped to its range.
Entry clamped_real(double Settings::*field, double lo, double hi) {
    return {
        [field](const Session& s) -> std::optional<json> { return real(s.settings.*field); },
        [field, lo, hi](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
            const auto f = as_f64(v);
            if (!f) return fail(invalid_value(name));
            // Out-of-range numbers are not an error here: with limits 0 and 50, -3 is stored as 0
            // and 80 as 50. Unlike `clamped_count`, the fraction is kept. Only a value that
            // `as_f64` cannot turn into a number is refused.
            s.settings.*field = std::clamp(*f, lo, hi);
            return done();
        }};
}

// Table C: an on/off setting shown and set as a number.
Entry numbered_flag(bool Settings::*field, std::int64_t on_value, std::int64_t off_value,
                    std::int64_t lo, std::int64_t hi, std::function<bool(std::int64_t)> on_when) {
    // The number that was set is not kept, only the flag that `on_when` draws from it, so reading
    // returns `on_value` or `off_value` and may differ from what was written. The range is checked
    // first, so `on_when` sees only numbers from `lo` to `hi`.
    return {[=](const Session& s) -> std::optional<json> {
                return (s.settings.*field) ? on_value : off_value;
            },
            [=](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
                const auto i = as_i(v);
                if (!i || *i < lo || *i > hi) return fail(invalid_value(name));
                s.settings.*field = on_when(*i);
                return done();
            }};
}

// Table E: a process-wide text set from a JSON string.
Entry process_text(std::string (*read)(), void (*write)(std::string_view)) {
    // The session is ignored on both sides: the value lives behind the two functions, so setting
    // it through one session changes what another reads. Numbers are refused, not turned into
    // text.
    return {[read](const Session&) -> std::optional<json> { return read(); },
            [write](Session&, std::string_view name, const json& v) -> EngineResult<void> {
                if (!v.is_string()) return fail(invalid_value(name));
                write(v.get_ref<const std::string&>());
                return done();
            }};
}

// Table F: a read-only value.
Entry read_only_value(Getter get) {
    // The null setter is the read-only mark. `catalogue_set` tests for it and answers with the
    // refusal, so it is not called.
    return {std::move(get), nullptr};
}

// Stores a header variable of the current drawing; without one, "no active
// document".
EngineResult<void> store_header(Session& s, std::string_view name, HVal value) {
    // `doc_mut` gives the drawing for editing or an error, and that error is passed on unchanged.
    // Callers validate the value first, so a bad value is reported as invalid even when no
    // document is open. `name` serves as the header key; it matches the catalogue key exactly,
    // since that is how the entry was found.
    auto drawing = s.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->header.set(name, std::move(value));
    return done();
}

// DBMOD: whether the document differs from what was last saved, by pointer
// identity. In the block editor the parent document decides first; when it is
// unchanged, any change made inside the editor counts.
bool modified(const DocState& doc) {
    // While a block is being edited, `doc.saved` is not consulted; the comparison is with the
    // parent's saved state and then with the editor's `baseline`. As pointers are compared, two
    // drawings with equal content in separate objects count as different.
    if (doc.block_edit) {
        const DocState& parent = *doc.block_edit->saved;
        if (parent.drawing != parent.saved) return true;
        return doc.drawing != doc.block_edit->baseline;
    }
    return doc.drawing != doc.saved;
}

// Keys must be written in the form `normalize` produces, trimmed and in capitals, because lookup
// compares them exactly. Assigning a key twice would silently replace the first entry.
// `std::less<>` lets `find` take a `string_view` without building a string.
std::map<std::string, Entry, std::less<>> build_catalogue() {
    std::map<std::string, Entry, std::less<>> c;

    // Table A: on/off settings.
    c["ORTHOMODE"] = flag(&Settings::orthomode);
    c["GRIDMODE"] = flag(&Settings::gridmode);
    c["SNAPMODE"] = flag(&Settings::snapmode);
    c["OSNAPHATCH"] = flag(&Settings::osnaphatch);
    c["DYNMODE"] = flag(&Settings::dynmode);
    c["DYNPIFORMAT"] = flag(&Settings::dynpiCartesian);
    c["DYNPICOORDS"] = flag(&Settings::dynpiAbsolute);
    c["DYNPROMPT"] = flag(&Settings::dynprompt);
    c["LWDISPLAY"] = flag(&Settings::lwdisplay);
    c["HIGHLIGHT"] = flag(&Settings::highlight);
    c["PICKFIRST"] = flag(&Settings::pickfirst);
    c["PICKADD"] = flag(&Settings::pickadd);
    c["ACADLSPASDOC"] = flag(&Settings::acadlspasdoc);
    c["SELECTIONAREA"] = flag(&Settings::selectionarea);

    // Table B: integer settings.
    c["OSMODE"] = {[](const Session& s) -> std::optional<json> { return s.settings.osmode; },
                   [](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
                       // A non-negative integer, as a JSON integer or as unsigned
                       // decimal text; only the low 15 bits are mode bits.
                       std::optional<std::uint64_t> mode;
                       // Tested first because `is_number_integer` is also true for unsigned JSON
                       // numbers. Read as signed, a value above the 64-bit signed maximum would
                       // come out negative and be refused.
                       if (v.is_number_unsigned()) {
                           mode = v.get<std::uint64_t>();
                       } else if (v.is_number_integer()) {
                           if (v.get<std::int64_t>() >= 0) mode = v.get<std::uint64_t>();
                       } else if (v.is_string()) {
                           std::string_view text = utf8::trim(v.get_ref<const std::string&>());
                           // `std::from_chars` does not accept a plus sign, so one is removed
                           // here. The digit test that follows then refuses what is left of "+-5"
                           // or "++5", and a lone "+" becomes empty and is refused too.
                           if (text.starts_with('+')) text.remove_prefix(1);
                           const bool digits =
                               !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) {
                                   return ch >= '0' && ch <= '9';
                               });
                           if (digits) {
                               std::uint64_t n = 0;
                               const auto [end, ec] =
                                   std::from_chars(text.data(), text.data() + text.size(), n);
                               // Text of digits alone can still be too large for 64 bits.
                               // `from_chars` reports that in `ec`, `mode` stays empty and the
                               // value is refused instead of wrapping.
                               if (ec == std::errc() && end == text.data() + text.size()) mode = n;
                           }
                       }
                       if (!mode) return fail(invalid_value(name));
                       // Higher bits are dropped without an error: 32773 is 32768 + 5 and is
                       // stored as 5, while 32768 alone is stored as 0.
                       s.settings.osmode = static_cast<std::uint32_t>(*mode & 32767u);
                       return done();
                   }};
    c["POLARMODE"] = ranged(&Settings::polarFlags, 0, 15);
    // This count clamps while the `ranged` entries around it refuse: GRIDMAJOR 500 is stored as
    // 100, but ZOOMFACTOR 101 is an error and leaves the setting alone.
    c["GRIDMAJOR"] = clamped_count(&Settings::gridmajor, 1.0, 100.0);
    c["ZOOMFACTOR"] = ranged(&Settings::zoomfactor, 3, 100);
    c["DYNDIGRIP"] = ranged(&Settings::dyndigrip, 0, 31);
    c["SELECTSIMILARMODE"] = ranged(&Settings::selectsimilarmode, 0, 255);
    c["GRIPOBJLIMIT"] = ranged(&Settings::gripobjlimit, 0, 32767);
    c["DYNDIVIS"] = ranged(&Settings::dyndivis, 0, 2);
    c["PLOTTRANSPARENCYOVERRIDE"] = ranged(&Settings::plotTransparencyOverride, 0, 2);
    c["PICKSTYLE"] = ranged(&Settings::pickstyle, 0, 3);
    c["GRIPS"] = ranged(&Settings::grips, 0, 2);
    c["SELECTIONEFFECT"] = small_field(&Settings::selectioneffect, 1, false);
    c["PREVIEWEFFECT"] = small_field(&Settings::previeweffect, 2, false);
    c["SELECTIONPREVIEW"] = small_field(&Settings::selectionpreview, 3, false);
    c["PREVIEWFILTER"] = small_field(&Settings::previewfilter, 63, false);
    // For the two area colours 0 is refused, which the `true` argument asks for; the other byte
    // settings above accept it.
    c["WINDOWAREACOLOR"] = small_field(&Settings::windowareacolor, 255, true);
    c["CROSSINGAREACOLOR"] = small_field(&Settings::crossingareacolor, 255, true);
    c["SELECTIONAREAOPACITY"] = ranged(&Settings::selectionareaopacity, 0, 100);
    c["SNAPISOPAIR"] = {[](const Session& s) -> std::optional<json> {
                            return static_cast<int>(s.settings.isoplane);
                        },
                        [](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
                            const auto i = as_i(v);
                            if (!i || *i < 0 || *i > 2) return fail(invalid_value(name));
                            // The cast is valid only because the check has limited the number to
                            // 0, 1 or 2. The enumerator values of `IsoPlane` are thus visible to
                            // users, and renumbering them would change what SNAPISOPAIR reads and
                            // accepts.
                            s.settings.isoplane = static_cast<IsoPlane>(*i);
                            return done();
                        }};
    c["MAXARRAY"] = clamped_count(&Settings::maxarray, 100.0, 10'000'000.0);

    // Table C: on/off settings shown as numbers.
    c["SNAPTYPE"] =
        numbered_flag(&Settings::polarsnap, 1, 0, 0, 1, [](std::int64_t i) { return i == 1; });
    c["SNAPSTYL"] =
        numbered_flag(&Settings::isodraft, 1, 0, 0, 1, [](std::int64_t i) { return i == 1; });
    // The limits span the whole 64-bit range, so an integer is not refused for its size. Anything
    // above 0 turns the setting on and the rest turn it off: 5 reads back as 1, and -1 as 0.
    c["QPMODE"] = numbered_flag(&Settings::qpmode, 1, 0, std::numeric_limits<std::int64_t>::min(),
                                std::numeric_limits<std::int64_t>::max(),
                                [](std::int64_t i) { return i > 0; });
    // The sign decides: 1 to 4 turn the setting on and read back as 4, while -4 to 0 turn it off
    // and read back as -4.
    c["ANNOAUTOSCALE"] =
        numbered_flag(&Settings::annoautoscale, 4, -4, -4, 4, [](std::int64_t i) { return i > 0; });
    c["AUTOSNAP"] = {[](const Session& s) -> std::optional<json> { return s.settings.autosnap(); },
                     [](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
                         const auto i = as_i(v);
                         if (!i || *i < 0 || *i > 63) return fail(invalid_value(name));
                         // Two separate settings are taken from the bits of one number, 8 for
                         // `polarmode` and 16 for `otrack`. Setting 24 turns both on, 8 turns the
                         // first on and the second off, and 0 turns both off. The other bits up to
                         // 63 are accepted but not stored by this setter.
                         s.settings.polarmode = (*i & 8) != 0;
                         s.settings.otrack = (*i & 16) != 0;
                         return done();
                     }};

    // Table D: real settings.
    c["PICKBOX"] = clamped_real(&Settings::pickbox, 0.0, 50.0);
    c["APERTURE"] = clamped_real(&Settings::aperture, 1.0, 50.0);
    c["GRIPSIZE"] = clamped_real(&Settings::gripsize, 1.0, 255.0);
    c["CURSORSIZE"] = clamped_real(&Settings::cursorsize, 1.0, 100.0);
    c["POLARDIST"] = {
        [](const Session& s) -> std::optional<json> { return real(s.settings.polardist); },
        [](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
            const auto f = as_f64(v);
            // Refuses instead of clamping, unlike the four settings above. 0 is allowed, and the
            // upper limit itself is not.
            if (!f || *f < 0.0 || *f >= 1e12) return fail(invalid_value(name));
            s.settings.polardist = *f;
            return done();
        }};
    c["POLARANG"] = {[](const Session& s) -> std::optional<json> {
                         return real(s.settings.polarang * kRadToDeg);
                     },
                     [](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
                         const auto f = as_f64(v);
                         // Written as a negated comparison so that NaN is refused along with 0 and
                         // negative angles.
                         if (!f || !(*f > 0.0)) return fail(invalid_value(name));
                         // The session holds radians while the variable is in degrees: 45 is
                         // stored as about 0.7854 and the getter multiplies back.
                         s.settings.polarang = *f * kDegToRad;
                         return done();
                     }};
    c["POLARADDANG"] = {[](const Session& s) -> std::optional<json> {
                            return format_angle_list(s.settings.polaraddang);
                        },
                        [](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
                            std::optional<std::vector<double>> angles;
                            if (v.is_string()) {
                                angles = parse_angle_list(v.get_ref<const std::string&>());
                            } else if (v.is_number_integer()) {
                                // A single number is turned into text so that it passes through
                                // the same parser as a list; the integer 30 becomes "30".
                                angles = parse_angle_list(v.dump());
                            } else if (v.is_number_float() && std::isfinite(v.get<double>())) {
                                // `shortest` is used in place of `dump` because it writes no
                                // exponent: 0.000001 goes to the parser as "0.000001". Infinity
                                // and NaN have no such text, so the condition above leaves
                                // `angles` empty for them.
                                angles = parse_angle_list(shortest(v.get<double>()));
                            }
                            if (!angles) return fail(invalid_value(name));
                            s.settings.polaraddang = std::move(*angles);
                            return done();
                        }};

    // Table E: process-wide settings.
    c["SAVETIME"] = {
        [](const Session&) -> std::optional<json> { return autosave::SAVETIME.load(); },
        [](Session&, std::string_view name, const json& v) -> EngineResult<void> {
            const auto f = as_f64(v);
            if (!f || *f < 0.0 || *f > 600.0) return fail(invalid_value(name));
            // Rounding follows the range check, so 600.4 is refused although it would round to
            // 600. Halves go up: 10.5 is stored as 11, and 0.4 as 0.
            autosave::SAVETIME.store(static_cast<std::uint32_t>(std::round(*f)));
            return done();
        }};
    c["SAVEFILEPATH"] = process_text(&autosave::savefilepath, &autosave::set_savefilepath);
    c["MEASUREINIT"] = {[](const Session&) -> std::optional<json> { return MEASUREINIT.load(); },
                        [](Session&, std::string_view name, const json& v) -> EngineResult<void> {
                            const auto units = small(v, 1);
                            if (!units) return fail(invalid_value(name));
                            MEASUREINIT.store(*units);
                            return done();
                        }};
    c["QNEWTEMPLATE"] = process_text(&qnew_template, &set_qnew_template);
    c["FONTALT"] = process_text(&fonts::ttf::font_alt, &fonts::ttf::set_font_alt);
    c["FONTFALLBACK"] = process_text(&fonts::ttf::fallback_fonts, &fonts::ttf::set_fallback_fonts);

    // Table F: document and session state, read-only.
    c["CTAB"] = read_only_value([](const Session& s) -> std::optional<json> {
        const DocState* doc = current_doc(s);
        if (doc == nullptr) return "";
        // A document without a named layout is reported as "Model". With no document at all the
        // text is empty, which still counts as a value, unlike the view and extents entries below
        // that give none.
        return doc->layout ? *doc->layout : std::string("Model");
    });
    c["DWGNAME"] = read_only_value([](const Session& s) -> std::optional<json> {
        const DocState* doc = current_doc(s);
        return doc ? doc->name : std::string();
    });
    c["DBMOD"] = read_only_value([](const Session& s) -> std::optional<json> {
        const DocState* doc = current_doc(s);
        // `&&` binds tighter than `?:`, so the whole test picks 1 or 0, and `modified` is not
        // called when there is no document.
        return doc && modified(*doc) ? 1 : 0;
    });
    c["BLOCKEDITOR"] = read_only_value([](const Session& s) -> std::optional<json> {
        const DocState* doc = current_doc(s);
        return doc && doc->block_edit ? 1 : 0;
    });
    c["CMDNAMES"] = read_only_value([](const Session& s) -> std::optional<json> {
        return s.running ? zendral_base::utf8::ascii_upper(s.running->name) : std::string();
    });
    c["LASTPOINT"] = read_only_value(
        [](const Session& s) -> std::optional<json> { return point3(s.last_point); });
    c["VIEWCTR"] = read_only_value([](const Session& s) -> std::optional<json> {
        const DocState* doc = current_doc(s);
        // None here still leaves `handled` true in `catalogue_get`, so the caller can tell a known
        // variable without a value from an unknown name.
        if (doc == nullptr) return std::nullopt;
        return point3(doc->view().center);
    });
    c["VIEWSIZE"] = read_only_value([](const Session& s) -> std::optional<json> {
        const DocState* doc = current_doc(s);
        if (doc == nullptr) return std::nullopt;
        return real(doc->view().height);
    });
    c["EXTMIN"] = read_only_value([](const Session& s) -> std::optional<json> {
        const DocState* doc = current_doc(s);
        if (doc == nullptr) return std::nullopt;
        // The extents are those of the space the session is working in, so the result can change
        // when the space changes even though the drawing does not.
        return point3(doc->drawing->extents(s.space()).min);
    });
    c["EXTMAX"] = read_only_value([](const Session& s) -> std::optional<json> {
        const DocState* doc = current_doc(s);
        if (doc == nullptr) return std::nullopt;
        return point3(doc->drawing->extents(s.space()).max);
    });
    c["UNDOCTL"] = read_only_value([](const Session& s) -> std::optional<json> {
        const DocState* doc = current_doc(s);
        if (doc == nullptr) return std::nullopt;
        return doc->undo_ctl.bits();
    });
    c["UNDOMARKS"] = read_only_value([](const Session& s) -> std::optional<json> {
        const DocState* doc = current_doc(s);
        if (doc == nullptr) return std::nullopt;
        const std::size_t steps = doc->undo.size();
        // Marks are step counts, and one beyond the present length of the undo list is left out.
        // With marks at 2, 5 and 8 and five steps on the list, the result is 2.
        return std::count_if(doc->undo_ctl.marks.begin(), doc->undo_ctl.marks.end(),
                             [steps](std::size_t mark) { return mark <= steps; });
    });

    // Table G: drawing variables that need a conversion.
    c["ANGBASE"] = {[](const Session& s) -> std::optional<json> {
                        const DocState* doc = current_doc(s);
                        if (doc == nullptr) return std::nullopt;
                        return real(doc->drawing->header.f64("ANGBASE", 0.0) * kRadToDeg);
                    },
                    [](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
                        std::optional<double> radians;
                        if (v.is_string()) {
                            // Text is read in the session's angle units, while a JSON number below
                            // is taken as degrees. Text that cannot be parsed is refused and not
                            // tried again as a number.
                            const auto parsed = units::parse_units(v.get_ref<const std::string&>(),
                                                                   s.angle_settings().units);
                            if (parsed) radians = parsed->radians;
                        } else if (const auto degrees = as_f64(v)) {
                            radians = *degrees * kDegToRad;
                        }
                        if (!radians || !std::isfinite(*radians)) return fail(invalid_value(name));
                        // `full_turn` expects a finite angle, hence the check before it. The
                        // header holds radians within one turn: 450 degrees is stored as about
                        // 1.5708 and reads back as 90, and -90 reads back as 270.
                        return store_header(s, name, HVal::Real{full_turn(*radians)});
                    }};
    c["SNAPUNIT"] = {[](const Session& s) -> std::optional<json> {
                         return point2(s.drafting_settings().snapunit);
                     },
                     [](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
                         const auto p = as_pt(v);
                         // Both spacings must be above 0. GRIDUNIT below differs only in this, as
                         // it also accepts 0 for either one.
                         if (!p || !p->is_finite() || !(p->x > 0.0) || !(p->y > 0.0))
                             return fail(invalid_value(name));
                         // The header variable is a 3D point, so z is filled with 0.0; the getter
                         // returns x and y only.
                         return store_header(s, name, HVal::Point{{p->x, p->y, 0.0}});
                     }};
    c["GRIDUNIT"] = {[](const Session& s) -> std::optional<json> {
                         return point2(s.drafting_settings().gridunit);
                     },
                     [](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
                         const auto p = as_pt(v);
                         if (!p || !p->is_finite() || !(p->x >= 0.0) || !(p->y >= 0.0))
                             return fail(invalid_value(name));
                         return store_header(s, name, HVal::Point{{p->x, p->y, 0.0}});
                     }};
    c["CONSTRAINTINFER"] = {
        [](const Session& s) -> std::optional<json> {
            const DocState* doc = current_doc(s);
            if (doc == nullptr) return std::nullopt;
            return doc->drawing->parametric.settings.infer ? 1 : 0;
        },
        [](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
            const auto b = as_bool(v);
            if (!b) return fail(invalid_value(name));
            // The value is checked before the drawing is requested for editing, so a refused value
            // does not touch the document.
            auto drawing = s.doc_mut();
            if (!drawing) return fail(drawing.error());
            (*drawing)->parametric.settings.infer = *b;
            return done();
        }};
    c["CANNOSCALEVALUE"] = {
        [](const Session& s) -> std::optional<json> {
            const DocState* doc = current_doc(s);
            if (doc == nullptr) return std::nullopt;
            const zendral_model::AnnoScale scale = doc->drawing->current_anno_scale();
            const auto usable = [](double u) { return std::isfinite(u) && u > 0.0; };
            // Guards the division: a zero, negative or non-finite unit on either side gives 1.0 in
            // place of an infinite or meaningless ratio. A scale of 1 paper unit to 50 drawing
            // units gives 0.02.
            if (!usable(scale.paperUnits) || !usable(scale.drawingUnits)) return 1.0;
            return real(scale.paperUnits / scale.drawingUnits);
        },
        [](Session&, std::string_view name, const json&) -> EngineResult<void> {
            // Gives the same refusal that `catalogue_set` gives for a null setter.
            return fail(read_only(name));
        }};
    // Reading CANNOSCALE is not special; a scale is made current by the
    // annotation-scale commands, which also check that it is listed.
    c["CANNOSCALE"] = {nullptr,
                       [](Session& s, std::string_view name, const json& v) -> EngineResult<void> {
                           if (!v.is_string()) return fail(invalid_value(name));
                           return cmd::annoscale::set_current(s, v.get_ref<const std::string&>());
                       }};

    // Table H.
    c["OBJECTISOLATIONMODE"] = {
        [](const Session&) -> std::optional<json> { return 0; },
        [](Session&, std::string_view name, const json& v) -> EngineResult<void> {
            const auto i = as_i(v);
            // `i` is optional, and an empty one equals neither 0 nor 1, so a value that is not an
            // integer falls through to the invalid-value error. Setting 0 succeeds without storing
            // anything, since reading gives a constant 0.
            if (i == 0) return done();
            if (i == 1)
                return fail(EngineError::message(UserText(
                    "OBJECTISOLATIONMODE 1 (isolation saved with the drawing) is not available "
                    "yet")));
            return fail(invalid_value(name));
        }};

    return c;
}

const Entry* find_entry(std::string_view name) {
    // Built on the first lookup and then left unchanged, so the entry pointers handed out stay
    // valid while the program runs. The language guarantees that this initialisation happens once
    // even when threads arrive together.
    static const std::map<std::string, Entry, std::less<>> catalogue = build_catalogue();
    const auto it = catalogue.find(name);
    return it == catalogue.end() ? nullptr : &it->second;
}

} // namespace

// Expects a name already in normalised form; "osmode" would not be found. The result is one of
// three: not handled, handled with a value, or handled without one.
CatalogueGet catalogue_get(const Session& session, std::string_view name) {
    const Entry* entry = find_entry(name);
    if (entry == nullptr || !entry->get) return {};
    return {true, entry->get(session)};
}

std::optional<EngineResult<void>> catalogue_set(Session& session, std::string_view name,
                                                const json& value) {
    const Entry* entry = find_entry(name);
    // None means "not mine", so the caller should try the next source. It must be kept apart from
    // a failed result, which is a final refusal.
    if (entry == nullptr) return std::nullopt;
    if (!entry->set) return EngineResult<void>(fail(read_only(name)));
    return entry->set(session, name, value);
}

} // namespace zendral_engine::sysvars::detail
