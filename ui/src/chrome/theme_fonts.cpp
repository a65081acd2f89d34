// The interface fonts for each interface language, found once per process in
// the system's font folders, and the toolkit's font atlas built from them.
#include "chrome/theme_fonts.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

#include "zendral_base/utf8.hpp"
#include "zendral_fonts/detail/font_db.hpp"
#include "zendral_fonts/ttf.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/i18n/i18n_catalog.hpp"

namespace zendral_ui::theme {

namespace fs = std::filesystem;
namespace utf8 = zendral_base::utf8;
using zendral_fonts::Face;
using zendral_fonts::FontBytes;

namespace {

// Candidates as paths under a font folder, in the order they are tried. The
// Debian packages put them under these paths; a fixture folder may hold the
// files directly.
constexpr std::array<std::string_view, 3> kUiFonts{
    "truetype/dejavu/DejaVuSans.ttf", "dejavu/DejaVuSans.ttf", "truetype/freefont/FreeSans.ttf"};
constexpr std::array<std::string_view, 3> kJapaneseFonts{
    "opentype/ipafont-gothic/ipag.ttf", "truetype/takao-gothic/TakaoPGothic.ttf",
    "opentype/noto/NotoSansCJK-Regular.ttc"};
constexpr std::array<std::string_view, 3> kCjkFonts{"truetype/wqy/wqy-microhei.ttc",
                                                    "truetype/wqy/wqy-zenhei.ttc",
                                                    "opentype/noto/NotoSansCJK-Regular.ttc"};
constexpr std::array<std::string_view, 3> kArabicFonts{"truetype/kacst/KacstBook.ttf",
                                                       "truetype/kacst-one/KacstOne.ttf",
                                                       "truetype/noto/NotoSansArabic-Regular.ttf"};
constexpr std::array<std::string_view, 3> kKoreanFonts{"truetype/nanum/NanumGothic.ttf",
                                                       "truetype/unfonts-core/UnDotum.ttf",
                                                       "opentype/noto/NotoSansCJK-Regular.ttc"};

// The language names the language choice shows, as it spells them, so that
// each can be drawn whatever the interface language.
constexpr std::string_view kLanguageNames =
    "English Українська Português (Brasil) Deutsch Español Čeština Русский Français 简体中文 "
    "Italiano 한국어 Svenska العربية";

bool is_hangul(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
           (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF);
}

void add_hangul(std::set<char32_t>& out, std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = utf8::decode(text, pos);
        if (is_hangul(c)) out.insert(c);
    }
}

// A path exists when it names a regular file; metadata only.
bool regular_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

template <std::size_t N>
std::vector<fs::path> existing(const std::vector<std::string>& folders,
                               const std::array<std::string_view, N>& candidates) {
    std::vector<fs::path> out;
    for (std::string_view rel : candidates) {
        // The last folder wins, as in the drawing fonts' search.
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
            const fs::path under = fs::path(*folder) / rel;
            const fs::path direct = fs::path(*folder) / fs::path(rel).filename();
            if (regular_file(under)) {
                out.push_back(under);
                break;
            }
            if (regular_file(direct)) {
                out.push_back(direct);
                break;
            }
        }
    }
    return out;
}

template <std::size_t N>
std::optional<fs::path> first_existing(const std::vector<std::string>& folders,
                                       const std::array<std::string_view, N>& candidates) {
    std::vector<fs::path> all = existing(folders, candidates);
    if (all.empty()) return std::nullopt;
    return all.front();
}

FontBytes shared_bytes(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// Closes the descriptor on every path out of read_capped.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Extra characters for the script fonts; the interface thread's own.
thread_local std::set<char32_t> tl_wanted;
// The characters of the installed language's translations that the script
// fonts are baked with (the Chinese interface's ideographs, for one).
thread_local std::set<char32_t> tl_language_letters;

std::set<char32_t> catalog_letters(std::string_view language) {
    std::set<char32_t> out;
    const i18n::Language* lang = i18n::language(language);
    if (lang == nullptr) return out;
    const std::string_view text = lang->catalog;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = utf8::decode(text, pos);
        if (c >= 0x0250 && c <= 0xFFFF && c != 0xFFFD) out.insert(c);
    }
    return out;
}

} // namespace

std::optional<std::vector<std::uint8_t>> read_capped(const fs::path& path, std::size_t cap) {
    // Not blocking on open: a FIFO must not hang the interface.
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (f.fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size == 0 || size > cap) return std::nullopt;
    const std::size_t limit = cap == std::numeric_limits<std::size_t>::max() ? cap : cap + 1;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    std::array<std::uint8_t, 65536> chunk{};
    while (bytes.size() < limit) {
        const std::size_t want = std::min(chunk.size(), limit - bytes.size());
        const ssize_t got = ::read(f.fd, chunk.data(), want);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    // A file that grew or shrank to nothing while being read is refused.
    if (bytes.empty() || bytes.size() > cap) return std::nullopt;
    return bytes;
}

std::set<char32_t> hangul_in_catalog(std::string_view catalog) {
    std::set<char32_t> out;
    while (!catalog.empty()) {
        const std::size_t end = catalog.find('\n');
        std::string_view line = catalog.substr(0, end);
        catalog = end == std::string_view::npos ? std::string_view{} : catalog.substr(end + 1);
        const std::size_t first = line.find('\t');
        if (first == std::string_view::npos) continue;
        const std::size_t second = line.find('\t', first + 1);
        if (second == std::string_view::npos) continue;
        std::string_view translation = line.substr(second + 1);
        translation = translation.substr(0, translation.find('\t'));
        add_hangul(out, translation);
    }
    add_hangul(out, "한국어");
    return out;
}

const std::set<char32_t>& hangul_letters() {
    static const std::set<char32_t> letters = hangul_in_catalog(i18n::language("ko")->catalog);
    return letters;
}

bool covers_hangul(const Face& face, const std::set<char32_t>& letters) {
    for (char32_t c : letters)
        if (!face.has_glyph(c)) return false;
    return true;
}

bool covers_hangul(const Face& face) {
    return covers_hangul(face, hangul_letters());
}

std::optional<Face> korean_face(const FontBytes& bytes, const std::set<char32_t>& letters) {
    if (!bytes) return std::nullopt;
    for (const Face& face : zendral_fonts::ttf::faces(bytes))
        if (covers_hangul(face, letters)) return face;
    return std::nullopt;
}

std::optional<Face> korean_face(const FontBytes& bytes) {
    return korean_face(bytes, hangul_letters());
}

FoundFonts find_font_files(const std::vector<std::string>& folders) {
    FoundFonts found;
    found.ui_candidates = existing(folders, kUiFonts);
    found.japanese = first_existing(folders, kJapaneseFonts);
    found.cjk = first_existing(folders, kCjkFonts);
    found.arabic = first_existing(folders, kArabicFonts);
    return found;
}

FoundFonts find_fonts(const std::vector<std::string>& folders,
                      const std::set<char32_t>& letters) {
    FoundFonts found = find_font_files(folders);
    for (const fs::path& path : existing(folders, kKoreanFonts)) {
        auto bytes = read_capped(path, kScriptFontCap);
        if (!bytes) continue;
        if (auto face = korean_face(shared_bytes(std::move(*bytes)), letters)) {
            found.korean = std::move(face);
            break;
        }
    }
    if (found.cjk) {
        if (auto bytes = read_capped(*found.cjk, kScriptFontCap)) {
            found.cjk_bytes = shared_bytes(std::move(*bytes));
            found.cjk_covers_hangul = covers_hangul(Face{found.cjk_bytes, 0}, letters);
        }
    }
    return found;
}

const FoundFonts& found_fonts() {
    // A function-local static: computed once, other callers wait for it.
    static const FoundFonts found =
        find_fonts(zendral_fonts::ttf::detail::font_folders(), hangul_letters());
    return found;
}

const FoundFonts& found_font_files() {
    static const FoundFonts found = find_font_files(zendral_fonts::ttf::detail::font_folders());
    return found;
}

bool needs_script_fonts(std::string_view language) {
    return language.starts_with("zh") || language == "ko" || language == "ar";
}

namespace {

// Whether an Arabic letter or presentation form is among the wanted characters.
bool arabic_wanted() {
    for (const char32_t c : tl_wanted)
        if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
            (c >= 0xFE70 && c <= 0xFEFF))
            return true;
    return false;
}

} // namespace

FontSet font_set(std::string_view language, const FoundFonts& found, bool wanted) {
    FontSet set;
    set.fonts.emplace(std::string(kBuiltinFont), FontData{});
    set.proportional.emplace_back(kBuiltinFont);
    set.monospace.emplace_back(kBuiltinFont);

    for (const fs::path& path : found.ui_candidates) {
        auto bytes = read_capped(path, std::numeric_limits<std::size_t>::max());
        if (!bytes) continue;
        set.fonts["system-ui"] = FontData{shared_bytes(std::move(*bytes)), 0};
        set.proportional.insert(set.proportional.begin(), "system-ui");
        break;
    }

    std::vector<std::pair<std::string, FontData>> extra;
    std::vector<fs::path> cjk;
    // The Chinese and Japanese fonts serve the Chinese and Korean interfaces,
    // and the characters asked for beyond the interface font; a Latin
    // interface that asked for none goes without them.
    const bool scripts = wanted || language.starts_with("zh") || language == "ko";
    if (scripts && !language.starts_with("zh") && found.japanese) cjk.push_back(*found.japanese);
    if (scripts && found.cjk && (cjk.empty() || cjk.back() != *found.cjk))
        cjk.push_back(*found.cjk);
    for (const fs::path& path : cjk) {
        FontBytes kept = path == found.cjk ? found.cjk_bytes : nullptr;
        if (!kept) {
            auto bytes = read_capped(path, kScriptFontCap);
            if (!bytes) continue;
            kept = shared_bytes(std::move(*bytes));
        }
        extra.emplace_back("system-cjk-" + std::to_string(extra.size()), FontData{kept, 0});
    }
    // Arabic comes with its interface, and with Arabic letters asked for
    // (typed in a text editor, say) in any other.
    if ((language == "ar" || (wanted && arabic_wanted())) && found.arabic)
        if (auto bytes = read_capped(*found.arabic, kScriptFontCap))
            extra.emplace_back("system-arabic", FontData{shared_bytes(std::move(*bytes)), 0});
    // This build carries no built-in font collection, so no collection face
    // comes next.
    if (language == "ko" && !found.cjk_covers_hangul && found.korean)
        extra.emplace_back("korean-ui", FontData{found.korean->font, found.korean->index});

    for (auto& [name, data] : extra) {
        set.fonts[name] = std::move(data);
        set.proportional.push_back(name);
        set.monospace.push_back(name);
    }
    return set;
}

bool can_show(std::string_view language, const FoundFonts& found) {
    if (language == "ko") return found.cjk_covers_hangul || found.korean.has_value();
    if (language == "ar") return found.arabic.has_value();
    if (language.starts_with("zh")) return found.cjk.has_value();
    return true;
}

bool can_show(std::string_view language) {
    // Only the Korean interface needs a font read (to see whether it covers
    // the Hangul letters); the others are decided by which files exist.
    return can_show(language, language == "ko" ? found_fonts() : found_font_files());
}

const std::vector<std::uint32_t>& interface_ranges() {
    static const std::vector<std::uint32_t> ranges{
        0x0020, 0x024F, // Latin, Latin-1, Latin Extended-A and B
        0x0370, 0x03FF, // Greek
        0x0400, 0x052F, // Cyrillic
        0x2000, 0x206F, // general punctuation (… – ‘ ’ “ ” •)
        0x20AC, 0x20AC, // €
        0x2190, 0x21FF, // arrows (← → ⇧)
        0x2212, 0x2212, // minus
        0x221E, 0x221E, // ∞
        0x2300, 0x23FF, // technical symbols (⌄ ⌘ ⌫)
        0x25A0, 0x25FF, // geometric shapes
        0x2713, 0x2713, // ✓
        0x2744, 0x2744, // ❄
        0};
    return ranges;
}

bool want_language_names() {
    return want_characters(kLanguageNames);
}

bool want_characters(std::string_view text) {
    bool added = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = utf8::decode(text, pos);
        // Only what the Latin font's ranges leave out, and what the toolkit's
        // 16-bit characters can hold.
        if (c < 0x0250 || c > 0xFFFF || c == 0xFFFD) continue;
        bool in_ui = false;
        const auto& r = interface_ranges();
        for (std::size_t i = 0; i + 1 < r.size(); i += 2)
            if (c >= r[i] && c <= r[i + 1]) in_ui = true;
        if (!in_ui && tl_wanted.insert(c).second) added = true;
    }
    return added;
}

// --- The toolkit's atlas ------------------------------------------------------

// What the atlas reads from while it is built and rebuilt: the glyph ranges,
// kept until the next set replaces them. The font bytes are let go once the
// atlas is built, since the toolkit keeps a copy of each font it is given.
struct AtlasInput {
    FontSet set;
    std::vector<ImWchar> ui_ranges;
    std::vector<ImWchar> script_ranges;
};

namespace {

// The pixel height every font is baked at: the toolkit's own font's, so
// widget sizes stay as they were.
constexpr float kBakeSize = 13.0f;

thread_local std::optional<FontSet> tl_pending;
thread_local std::shared_ptr<AtlasInput> tl_installed;
thread_local PrebuiltFonts tl_prebuilt;

std::vector<ImWchar> to_ranges(const std::vector<std::uint32_t>& r) {
    std::vector<ImWchar> out;
    for (std::uint32_t v : r) out.push_back(static_cast<ImWchar>(v));
    return out;
}

// The characters the script fonts are baked with: the wanted characters
// and the Korean interface's letters, as single-character ranges.
std::vector<ImWchar> script_ranges() {
    std::set<char32_t> chars = tl_wanted;
    for (char32_t c : hangul_letters()) chars.insert(c);
    for (char32_t c : tl_language_letters) chars.insert(c);
    std::vector<ImWchar> out;
    for (char32_t c : chars) {
        if (c < 0x0250 || c > 0xFFFF) continue;
        out.push_back(static_cast<ImWchar>(c));
        out.push_back(static_cast<ImWchar>(c));
    }
    out.push_back(0);
    return out;
}

} // namespace

void install_font_set(FontSet set) {
    tl_pending = std::move(set);
}

void install_fonts(ImGuiContext* ctx, std::string_view language) {
    (void)ctx; // the set is handed over between frames, to the current context
    // The script fonts are read only when the language or the wanted
    // characters call for them: a Latin interface at start reads the
    // interface font alone.
    const bool wanted = !tl_wanted.empty();
    const bool scripts = wanted || needs_script_fonts(language);
    tl_language_letters =
        needs_script_fonts(language) ? catalog_letters(language) : std::set<char32_t>{};
    install_font_set(font_set(language, scripts ? found_fonts() : found_font_files(), wanted));
}

namespace {

// Whether two sets bake the same atlas: the same fonts in the same order,
// each the same face of the same bytes.
bool same_atlas(const FontSet& a, const FontSet& b) {
    if (a.proportional != b.proportional) return false;
    for (const std::string& name : a.proportional) {
        const auto x = a.fonts.find(name);
        const auto y = b.fonts.find(name);
        if (x == a.fonts.end() || y == b.fonts.end()) return false;
        const FontData& p = x->second;
        const FontData& q = y->second;
        if (p.index != q.index || !p.bytes != !q.bytes) return false;
        if (p.bytes && p.bytes != q.bytes && *p.bytes != *q.bytes) return false;
    }
    return true;
}

// Bakes the set into the atlas. Reads no thread's own state: the start runs
// it on a worker thread.
void build_atlas(ImFontAtlas& atlas, const AtlasInput& input) {
    atlas.Clear();
    // The proportional family becomes the one font the interface draws with:
    // the first member as the font, the others merged in behind it, so a
    // character the first lacks comes from the next that has it.
    bool first = true;
    for (const std::string& name : input.set.proportional) {
        const FontData& data = input.set.fonts.at(name);
        ImFontConfig cfg;
        cfg.MergeMode = !first;
        cfg.SizePixels = kBakeSize;
        if (!data.bytes) {
            atlas.AddFontDefault(&cfg);
        } else {
            // The toolkit asserts on a face it cannot find: only faces the
            // font reader finds in the file are handed over.
            const auto faces = zendral_fonts::ttf::faces(data.bytes);
            if (data.index >= faces.size()) continue;
            cfg.FontDataOwnedByAtlas = false; // the toolkit copies the bytes
            cfg.FontNo = static_cast<int>(data.index);
            const bool script = name != "system-ui";
            const ImWchar* ranges = script ? input.script_ranges.data() : input.ui_ranges.data();
            // The font's data pointer is only read by the toolkit.
            void* bytes = const_cast<std::uint8_t*>(data.bytes->data());
            atlas.AddFontFromMemoryTTF(bytes, static_cast<int>(data.bytes->size()), kBakeSize,
                                       &cfg, ranges);
        }
        first = false;
    }
    if (!atlas.Build()) {
        // A font the toolkit cannot read: its own font alone.
        atlas.Clear();
        atlas.AddFontDefault();
        atlas.Build();
    }
}

// Makes the set the installed one, its bytes let go: the toolkit builds
// again from its own copies, and the file of the interface font was read
// for this set alone.
void keep_installed(std::shared_ptr<AtlasInput> input) {
    for (auto& entry : input->set.fonts) entry.second.bytes.reset();
    tl_installed = std::move(input);
}

} // namespace

PrebuiltFonts prebuild_latin_fonts(ImFontAtlas& atlas) {
    auto input = std::make_shared<AtlasInput>();
    // Every language but Chinese, Korean and Arabic has this set while no
    // characters beyond the interface font are asked for.
    input->set = font_set("en", found_font_files(), false);
    input->ui_ranges = to_ranges(interface_ranges());
    input->script_ranges = {0}; // the set has no script font
    build_atlas(atlas, *input);
    return PrebuiltFonts{&atlas, std::move(input)};
}

void offer_prebuilt_fonts(PrebuiltFonts prebuilt) {
    tl_prebuilt = std::move(prebuilt);
}

bool apply_pending_fonts() {
    if (ImGui::GetCurrentContext() == nullptr) return false;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (tl_prebuilt.input) {
        PrebuiltFonts offered = std::exchange(tl_prebuilt, PrebuiltFonts{});
        if (offered.atlas == atlas) {
            if (tl_pending && same_atlas(offered.input->set, *tl_pending)) {
                tl_pending.reset();
                keep_installed(std::move(offered.input));
                return true;
            }
            // Another set, or none yet: the atlas is left as the toolkit made
            // it, and the set asked for is built below as without the offer.
            atlas->Clear();
        }
    }
    if (!tl_pending) return false;
    auto input = std::make_shared<AtlasInput>();
    input->set = std::move(*tl_pending);
    tl_pending.reset();
    input->ui_ranges = to_ranges(interface_ranges());
    // Only the script fonts are baked with the script ranges: a set without
    // one (a Latin interface) does not work out the Korean letters.
    const bool any_script =
        std::any_of(input->set.proportional.begin(), input->set.proportional.end(),
                    [](const std::string& name) {
                        return name != kBuiltinFont && name != "system-ui";
                    });
    if (any_script) {
        // The Arabic letters are few enough to bake whole.
        input->script_ranges = script_ranges();
        input->script_ranges.pop_back();
        if (input->set.fonts.contains("system-arabic")) {
            input->script_ranges.push_back(0x0600);
            input->script_ranges.push_back(0x06FF);
        }
    }
    input->script_ranges.push_back(0);
    build_atlas(*atlas, *input);
    keep_installed(std::move(input));
    return true;
}

} // namespace zendral_ui::theme
