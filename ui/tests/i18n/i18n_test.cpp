// Interface languages: plural rules, the catalog parser, the lookups,
// placeholders and counted messages, locale tags and the preference, and the
// twelve catalogs against every English text the interface translates.
#include "zendral_ui/i18n/i18n.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/closing.hpp"
#include "canvas/canvas_dyninput.hpp"
#include "i18n/rtl.hpp"
#include "menus/shortcut_menus.hpp"
#include "options/options_dialog.hpp"
#include "palettes/quick_select.hpp"
#include "palettes/tool_palettes.hpp"
#include "source_scan.hpp"
#include "test_data_dir.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/grips/grips.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity_json.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/app/menus.hpp"
#include "zendral_ui/dialogs/file_browser.hpp"
#include "zendral_ui/i18n/i18n_catalog.hpp"

namespace zendral_ui::i18n {
namespace i18n_test {

using source_scan::each_match;
using source_scan::Pattern;
using source_scan::unescape;

// Sets the current language for one test and puts English back after it.
struct Current {
    explicit Current(std::string_view code) { set_current(code); }
    ~Current() { set_current("en"); }
};

TEST(I18nPlural, RulesGiveTheFormOfEachCount) {
    struct Case {
        PluralRule rule;
        std::vector<std::pair<std::uint64_t, std::size_t>> counts;
    };
    const Case cases[] = {
        {plural_en, {{0, 1}, {1, 0}, {2, 1}, {21, 1}}},
        {plural_pt, {{0, 0}, {1, 0}, {2, 1}, {100, 1}}},
        {plural_cs, {{0, 2}, {1, 0}, {2, 1}, {4, 1}, {5, 2}, {22, 2}}},
        {plural_uk,
         {{1, 0}, {2, 1}, {5, 2}, {11, 2}, {12, 2}, {21, 0}, {22, 1}, {111, 2}, {14, 2}, {0, 2}}},
        {plural_ko, {{0, 0}, {1, 0}, {7, 0}}},
        {plural_arabic,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {10, 3}, {11, 4}, {99, 4}, {100, 5}, {102, 5}, {103, 3},
          {111, 4}}},
    };
    for (const Case& c : cases)
        for (auto [n, form] : c.counts) EXPECT_EQ(c.rule(n), form) << "n = " << n;
    // The largest count does not overflow any rule.
    EXPECT_EQ(plural_uk(UINT64_MAX), 2u);     // ...615: mod 10 is 5
    EXPECT_EQ(plural_arabic(UINT64_MAX), 4u); // mod 100 is 15
}

TEST(I18nTable, ThirteenLanguagesInMenuOrder) {
    const std::vector<std::string_view> want = {"en", "uk", "pt-BR", "de", "es", "cs", "ru",
                                                "fr", "zh", "it",    "ko", "sv", "ar"};
    std::vector<std::string_view> got;
    for (const Language& l : languages()) got.push_back(l.code);
    EXPECT_EQ(got, want);
    EXPECT_TRUE(languages()[0].catalog.empty());
    EXPECT_EQ(catalog("en"), nullptr);
    for (const Language& l : languages().subspan(1)) EXPECT_NE(catalog(l.code), nullptr) << l.code;
    // Codes match exactly.
    EXPECT_EQ(catalog("DE"), nullptr);
    EXPECT_EQ(catalog("pt"), nullptr);
    EXPECT_EQ(catalog(""), nullptr);
}

TEST(I18nParse, EntriesCommentsAndProblems) {
    const std::string text = "# comment\n"
                             "\n"
                             "\tCancel\tAbbrechen\n"
                             "\t  Cancel  \t  Abbrechen  \r\n"
                             "menu\tView\tVisualizza\n"
                             "a\tb\tc\td\n"          // four fields
                             "\tonly two\n"          // two fields
                             "\tEmpty\t\n"           // empty translation
                             "\t\tno source\n"       // empty source
                             "\tCancel\tAbbruch\n"   // duplicate: replaces
                             "@plural\t{n} commit\t{n} Commit|{n} Commits";
    const Parsed p = parse(text);
    ASSERT_EQ(p.map.size(), 4u);
    EXPECT_EQ(p.map.at(Key{"", "Cancel"}), "Abbruch");
    EXPECT_EQ(p.map.at(Key{"", "  Cancel  "}), "  Abbrechen  "); // the CR belongs to the break
    EXPECT_EQ(p.map.at(Key{"menu", "View"}), "Visualizza");
    EXPECT_FALSE(p.map.contains(Key{"", "View"}));
    const std::vector<std::string> problems = {
        "line 6: expected context, source, translation",
        "line 7: expected context, source, translation",
        "line 8: expected context, source, translation",
        "line 9: expected context, source, translation",
        "line 10: duplicate key Cancel",
    };
    EXPECT_EQ(p.problems, problems);
    // The map's texts are slices of the catalog text, not copies.
    const auto it = p.map.find(Key{"menu", "View"});
    EXPECT_GE(it->second.data(), text.data());
    EXPECT_LT(it->second.data(), text.data() + text.size());
}

TEST(I18nLookup, EnglishAndMissingEntriesShowTheEnglishText) {
    EXPECT_EQ(current(), "en");
    EXPECT_EQ(t("Cancel"), "Cancel");
    EXPECT_EQ(tr_menu("en", "View"), "View");
    EXPECT_EQ(tr("de", "A text no catalog has"), "A text no catalog has");
    EXPECT_EQ(tr("DE", "Cancel"), "Cancel");
    EXPECT_EQ(tr("pt", "Cancel"), "Cancel");
    EXPECT_EQ(count(1, "{n} commit", "{n} commits"), "1 commit");
    EXPECT_EQ(count(0, "{n} commit", "{n} commits"), "0 commits");
}

TEST(I18nLookup, CatalogsTranslateAndMenuHeadingsHaveTheirOwnWord) {
    EXPECT_EQ(tr("de", "Cancel"), "Abbrechen");
    EXPECT_EQ(tr("de", "  Cancel  "), "  Abbrechen  ");
    EXPECT_EQ(tr("it", "View"), "Vista");
    EXPECT_EQ(tr_menu("it", "View"), "Visualizza");
    // Without a "menu" entry the ordinary translation is the heading.
    EXPECT_EQ(tr_menu("de", "View"), tr("de", "View"));
    const Current de("de");
    EXPECT_EQ(t("Cancel"), "Abbrechen");
    EXPECT_EQ(count(1, "{n} commit", "{n} commits"), "1 Commit");
    EXPECT_EQ(count(3, "{n} commit", "{n} commits"), "3 Commits");
}

TEST(I18nLookup, ThreadsStartInEnglish) {
    const Current de("de");
    std::string_view other;
    std::thread([&] { other = t("Cancel"); }).join();
    EXPECT_EQ(other, "Cancel");
    EXPECT_EQ(t("Cancel"), "Abbrechen");
}

TEST(I18nCount, FormsFollowTheLanguageRule) {
    struct Case {
        std::string_view code;
        std::vector<std::pair<std::uint64_t, std::size_t>> counts; // n, form index
    };
    const Case cases[] = {
        {"uk", {{1, 0}, {2, 1}, {5, 2}, {11, 2}, {12, 2}, {21, 0}, {22, 1}, {111, 2}}},
        {"ar", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {11, 4}, {100, 5}, {102, 5}}},
        {"cs", {{0, 2}, {1, 0}, {3, 1}}},
        {"pt-BR", {{0, 0}, {1, 0}, {2, 1}}},
        {"fr", {{0, 0}, {1, 0}, {2, 1}}},
        {"ko", {{0, 0}, {1, 0}, {5, 0}}},
    };
    for (const Case& c : cases) {
        const Map* map = catalog(c.code);
        ASSERT_NE(map, nullptr);
        const std::string_view forms = map->at(Key{"@plural", "{n} commit"});
        std::vector<std::string> pieces;
        std::stringstream in{std::string(forms)};
        for (std::string piece; std::getline(in, piece, '|');) pieces.push_back(piece);
        const Current cur(c.code);
        for (auto [n, k] : c.counts) {
            ASSERT_LT(k, pieces.size()) << c.code;
            std::string want = pieces[k];
            want.replace(want.find("{n}"), 3, std::to_string(n));
            EXPECT_EQ(count(n, "{n} commit", "{n} commits"), want) << c.code << " n = " << n;
        }
    }
}

TEST(I18nCount, TooFewFormsFallBackToEnglishForThoseCountsOnly) {
    const Parsed p = parse("@plural\t{n} frog\tone {n}|few {n}\n"
                           "@plural\t{n} toad\tone {n}||many {n}\n");
    const std::string_view frog = "{n} frog", frogs = "{n} frogs";
    // Ukrainian counts: 1 takes form 0, 3 form 1, 5 form 2 (missing).
    EXPECT_EQ(counted_form(&p.map, plural_uk, 1, frog, frogs), "one {n}");
    EXPECT_EQ(counted_form(&p.map, plural_uk, 3, frog, frogs), "few {n}");
    EXPECT_EQ(counted_form(&p.map, plural_uk, 5, frog, frogs), frogs);
    EXPECT_EQ(counted_form(&p.map, plural_uk, 21, frog, frogs), "one {n}");
    // A piece that exists but is empty gives an empty message.
    EXPECT_EQ(counted_form(&p.map, plural_uk, 3, "{n} toad", "{n} toads"), "");
    // No entry, or no map: English by n = 1.
    EXPECT_EQ(counted_form(&p.map, plural_uk, 1, "{n} cat", "{n} cats"), "{n} cat");
    EXPECT_EQ(counted_form(nullptr, plural_uk, 2, "{n} cat", "{n} cats"), "{n} cats");
    // A message with no entry in a real catalog falls back the same way.
    const Current uk("uk");
    EXPECT_EQ(count(1, "{n} frog", "{n} frogs"), "1 frog");
    EXPECT_EQ(count(5, "{n} frog", "{n} frogs"), "5 frogs");
}

TEST(I18nFormat, PlaceholdersAreFilledByName) {
    EXPECT_EQ(format("{a} and {b}", {{"b", "B"}}), "{a} and B");
    EXPECT_EQ(format("{b}{b}", {{"b", "x"}, {"b", "y"}}), "xx");
    EXPECT_EQ(format("end {open", {{"open", "no"}}), "end {open");
    EXPECT_EQ(format("{{n}}", {{"n", "5"}}), "{{n}}");
    EXPECT_EQ(format("no braces", {}), "no braces");
    EXPECT_EQ(format("{}", {{"", "empty"}}), "empty");
    const Current de("de");
    EXPECT_EQ(format("References: {n}", {{"n", "4"}}), std::string(t("References: {n}")).replace(
                                                           t("References: {n}").find("{n}"), 3, "4"));
}

TEST(I18nLocale, TagsNameInterfaceLanguages) {
    struct Case {
        std::string_view tag;
        std::optional<std::string_view> code;
    };
    const Case cases[] = {
        {"de_AT.UTF-8", "de"},   {"en_US", "en"},      {"pt_PT", "pt-BR"},
        {"pt-BR", "pt-BR"},      {"zh-Hans-CN", "zh"}, {"DE_DE", "de"},
        {" fr_CA@euro ", "fr"},  {"nb_NO.UTF-8", {}},  {"C", {}},
        {"", {}},                {"-de", {}},          {"ar_EG.UTF-8", "ar"},
        {"KO", "ko"},            {"sv", "sv"},         {"\tcs_CZ\n", "cs"},
    };
    for (const Case& c : cases) EXPECT_EQ(locale_language(c.tag), c.code) << c.tag;
}

TEST(I18nPreference, CodesParseAndResolve) {
    EXPECT_EQ(codes(), "auto, en, uk, pt-BR, de, es, cs, ru, fr, zh, it, ko, sv or ar");
    EXPECT_EQ(parse_preference("pt-BR"), Preference::PtBr);
    EXPECT_EQ(parse_preference("auto"), Preference::Auto);
    EXPECT_EQ(parse_preference("Auto"), std::nullopt);
    EXPECT_EQ(parse_preference(" en"), std::nullopt);
    EXPECT_EQ(parse_preference("pt-br"), std::nullopt);
    for (std::size_t i = 0; i < kPreferenceCount; ++i)
        EXPECT_EQ(parse_preference(code(Preference(i))), Preference(i));

    const std::vector<std::string> tags = {"nb_NO.UTF-8", "sv_SE.UTF-8", "de_DE.UTF-8"};
    EXPECT_EQ(resolve(Preference::Auto, tags), "sv");
    EXPECT_EQ(resolve(Preference::Auto, {}), "en");
    EXPECT_EQ(resolve(Preference::Auto, std::vector<std::string>{"C", "POSIX"}), "en");
    EXPECT_EQ(resolve(Preference::Ko, tags), "ko");
}

TEST(I18nPreference, NamesInTheirOwnLanguage) {
    EXPECT_EQ(preference_name(Preference::Auto, false, false), "Auto (system language)");
    EXPECT_EQ(preference_name(Preference::De, false, false), "Deutsch");
    EXPECT_EQ(preference_name(Preference::Ar, false, false), "العربية");
    EXPECT_EQ(preference_name(Preference::Ko, false, false), "Korean");
    EXPECT_EQ(preference_name(Preference::Ko, true, false), "한국어");
    // A Korean font alone names it in Hangul only while the interface is Korean.
    EXPECT_EQ(preference_name(Preference::Ko, false, true), "Korean");
    const Current ko("ko");
    EXPECT_EQ(preference_name(Preference::Ko, false, true), "한국어");
    EXPECT_NE(preference_name(Preference::Auto, false, false), "Auto (system language)");
    EXPECT_EQ(preference_name(Preference::De, false, false), "Deutsch");
}

// --- The catalogs against the interface's texts ---------------------------------

void add_menu_texts(const std::vector<menus::Entry>& entries, std::set<std::string>& out) {
    for (const menus::Entry& e : entries) {
        if (const auto* sub = std::get_if<menus::Submenu>(&e.v)) {
            out.insert(sub->label);
            add_menu_texts(sub->children, out);
        } else {
            const auto& item = std::get<menus::Item>(e.v);
            if (!item.command.starts_with("ui.recent.") || item.command == "ui.recent.clear")
                out.insert(item.label);
        }
    }
}

struct NoDoc final : zendral_engine::SessionView {
    bool has_document() const override { return true; }
    bool selection_empty() const override { return true; }
};

// The English literal of every call of the translation functions in the
// interface's sources: tr("..."), t("..."), format("...", both messages of
// count(n, "...", "..."), and the command line's pieces marked `translate`.
void add_source_texts(std::set<std::string>& out) {
    const std::filesystem::path src = zendral_test::data_dir() / ".." / ".." / "src";
    const Pattern one{std::regex(R"re(\b(?:tr|t|format|tr_text)\("((?:[^"\\]|\\.)*)")re"),
                      {"tr(\"", "t(\"", "format(\"", "tr_text(\""}};
    const Pattern two{
        std::regex(R"re(\bcount\([^,()]+,\s*"((?:[^"\\]|\\.)*)",\s*"((?:[^"\\]|\\.)*)")re"), {"count("}};
    const Pattern ternary{
        std::regex(R"re(\btr\([^()"]*\?\s*"((?:[^"\\]|\\.)*)"\s*:\s*"((?:[^"\\]|\\.)*)"\))re"), {"tr("}};
    // The command line's pieces marked for translation.
    const Pattern piece{std::regex(R"re(\.text = "((?:[^"\\]|\\.)*)"[^;]*\.translate = true)re"),
                        {".text = \""}};
    // Helpers that translate the label they are given as their first
    // argument (the palettes' rows, the shortcut menus' entries), and the two
    // that take it later: tab(state, "Drafting"), subsection_header(fill, text, "General").
    // Its match begins at the name, the character before it, or
    // "context_menu::" before it.
    const Pattern labelled{
        std::regex(
            R"re((?:^|[^.\w>:]|context_menu::)(?:(?:fixed|sub|run|tab|button|prop_row|number_row|shown_row|name_row|read_only_row|)re"
            R"re(edited_row|coordinate_row|qp_number|qp_text|qp_read_only|qs_row_label|label_cell|)re"
            R"re(picker_tab|picker_format|section_header)\(|tab\(state,|subsection_header\([^"();]*,)re"
            R"re()\s*"((?:[^"\\]|\\.)*)")re"),
        {"fixed(",         "sub(",         "run(",           "tab(",          "button(",
         "prop_row(",      "number_row(",  "shown_row(",     "name_row(",     "read_only_row(",
         "edited_row(",    "coordinate_row(", "qp_number(",  "qp_text(",      "qp_read_only(",
         "qs_row_label(",  "label_cell(",  "picker_tab(",    "picker_format(", "section_header(",
         "subsection_header("},
        {0, 1, std::string_view("context_menu::").size()}};
    // Shortcut menu items named apart from their command: item(app, "pedit", "Polyline Edit").
    const Pattern menu_item{std::regex(R"re(\bitem\(app, "[^"]*", "((?:[^"\\]|\\.)*)"\))re"),
                            {"item(app, \""}};
    // Button tables, the label beside a command and an icon:
    // {"grid", Icon::Grid, "Label"}, {"open", "Label", Icon::Open, ...} and
    // {"Label", "laymcur", Icon::LayerMakeCurrent}.
    const Pattern button_row{
        std::regex(R"re(\{(?:"[a-z0-9._]*",\s*Icon::\w+,\s*"((?:[^"\\]|\\.)*)"|)re"
                   R"re("[a-z0-9._]*",\s*"((?:[^"\\]|\\.)*)",\s*Icon::|"((?:[^"\\]|\\.)*)",\s*"[a-z0-9._]*",\s*Icon::))re"),
        {"{\""}};
    // Tooltips of icon buttons: icons::button(icon, "Tip", ...), flag_button(icon, "Tip").
    const Pattern tip_button{
        std::regex(R"re(\b(?:icons::button|flag_button)\([^";]*?,\s*"((?:[^"\\]|\\.)*)")re"),
        {"icons::button(", "flag_button("}};
    // A label or tip chosen by a state before it is translated:
    // label = on ? "A" : "B", tip = a ? "A" : b ? "B" : "C", and a row's
    // value: edited_row("Closed", closed ? "Yes" : "No", ...).
    const Pattern chosen{std::regex(R"re(\b(?:label|tip|type) = [^;"?]*\?\s*"((?:[^"\\]|\\.)*)"\s*:\s*)re"
                                    R"re((?:[^;"?]*\?\s*"((?:[^"\\]|\\.)*)"\s*:\s*)?"((?:[^"\\]|\\.)*)")re"),
                         {"label = ", "tip = ", "type = "}};
    const Pattern chosen_value{
        std::regex(R"re(_row\("[^"]*",\s*[\w.]+\s*\?\s*"((?:[^"\\]|\\.)*)"\s*:\s*"((?:[^"\\]|\\.)*)")re"),
        {"_row(\""}};
    // Action tables: {"Label", "command"} (the start tab) and
    // {"Label", enabled, "Tooltip", action} (the external references' row buttons).
    const Pattern action_row{std::regex(R"re(\{"([A-Z][^"]*)",\s*"[a-z.]+"\})re"), {"{\""}};
    const Pattern xref_action{
        std::regex(R"re(\{"([A-Z][^"]*)",\s*(?:true|can_\w+\(row\)),\s*"((?:[^"\\]|\\.)*)")re"), {"{\""}};
    // Named colour tables: {"Red", 1}.
    const Pattern numbered{std::regex(R"re(\{"([A-Z][^"]*)",\s*\d+\})re"), {"{\""}};
    // A label kept in a variable of its own before it is translated, and the
    // external references' statuses the palette compares with.
    const Pattern kept{std::regex(R"re(\bconst char\* none = "((?:[^"\\]|\\.)*)")re"),
                       {"const char* none = \""}};
    const Pattern status{std::regex(R"re(\bstatus [!=]= "([A-Z][^"]*)")re"), {"status "}};
    // Loops over literal labels: for (const char* heading : {"Name", "Status"}).
    const Pattern label_loop{
        std::regex(
            R"re(\bfor \(const char\* (?:heading|head|word|mode|english) :\s*\{[^}]*\}\))re"),
        {"for (const char* "}};
    // The Properties palette's measured rows: {"Label", "key", dist(...)}.
    const Pattern measured{
        std::regex(R"re(\{"((?:[^"\\]|\\.)*)",\s*"[A-Za-z]+",\s*(?:dist|deg|four_decimals)\()re"), {"{\""}};
    // The Layer Properties Manager's column headings, every literal of headers().
    const Pattern headings{std::regex(R"re(\bheaders\(bool viewport\) \{[\s\S]*?\n\})re"),
                           {"headers(bool viewport) {"}};
    const Pattern constant{std::regex(R"re(\b(?:tr|t)\((k[A-Z]\w*)\))re"), {"tr(k", "t(k"}};
    const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    // The Block Attribute Manager and Drawing Units are English in every
    // language: their helpers' labels are not translated. The plot
    // parameters hold no labels, only the values the Plot window sends.
    auto english_only = [](const std::filesystem::path& file) {
        const std::string stem = file.stem().string();
        return stem.starts_with("battman") || stem == "plot_params" ||
               (stem == "units" && file.parent_path().filename() == "dialogs");
    };
    for (const auto& f : std::filesystem::recursive_directory_iterator(src)) {
        if (f.path().extension() != ".cpp" || f.path().parent_path().filename() == "i18n") continue;
        if (english_only(f.path())) continue;
        std::ifstream in(f.path());
        std::stringstream buf;
        buf << in.rdbuf();
        const std::string text = buf.str();
        for (const Pattern* re :
             {&one, &two, &ternary, &piece, &labelled, &menu_item, &button_row, &tip_button, &chosen, &chosen_value,
              &action_row, &xref_action, &numbered, &kept, &status, &measured})
            each_match(text, *re, [&](const std::smatch& m) {
                // A counted message's entry is its singular form, under "@plural".
                for (std::size_t g = 1; g < (re == &two ? 2 : m.size()); ++g) {
                    if (!m[g].matched) continue;
                    const std::string found = unescape(m[g].str());
                    // Helpers also take ids and symbols ("close", "="); a label
                    // starts with a capital.
                    if (re == &labelled &&
                        (found.empty() || !std::isupper(static_cast<unsigned char>(found[0]))))
                        continue;
                    out.insert(found);
                }
            });
        // A label kept in a constant of the file and translated by its name:
        // constexpr const char* kMultiple = "Multiple"; ... tr(kMultiple).
        each_match(text, constant, [&](const std::smatch& m) {
            const std::string defined = " " + m[1].str() + " = \"";
            const std::size_t at = text.find(defined);
            if (at == std::string::npos) return;
            const std::size_t from = at + defined.size();
            const std::size_t end = text.find('"', from);
            if (end != std::string::npos) out.insert(unescape(text.substr(from, end - from)));
        });
        // Every literal of a list of labels.
        for (const Pattern* lists : {&headings, &label_loop}) {
            each_match(text, *lists, [&](const std::smatch& h) {
                const std::string body = h.str();
                for (auto it = std::sregex_iterator(body.begin(), body.end(), literal);
                     it != std::sregex_iterator(); ++it)
                    out.insert(unescape((*it)[1].str()));
            });
        }
    }
}

// Every English text the interface passes through the translation: menus,
// command titles (the command line's suggestions), the grip menu, the Options
// tabs and the literals in the sources.
std::set<std::string> interface_texts() {
    std::set<std::string> out;
    const NoDoc view;
    for (const menus::Menu& m : menus::build_tree(zendral_engine::command_specs(), view,
                                                  menus::ui_commands(), {})) {
        out.insert(m.heading);
        add_menu_texts(m.entries, out);
    }
    for (const zendral_engine::CommandSpec& spec : zendral_engine::command_specs())
        out.insert(std::string(spec.title));
    using zendral_engine::grips::GripAction;
    const GripAction all[] = {GripAction::AddVertex, GripAction::RemoveVertex, GripAction::ToArc,
                              GripAction::ToLine,    GripAction::Lengthen,     GripAction::Radius};
    for (const auto& e : canvas::grip_menu_entries(all)) out.insert(e.text);
    for (const auto& e : canvas::grip_menu_entries({})) out.insert(e.text);
    // The Options tab titles are a table, translated where they are drawn.
    for (const options::dialog::TabRow& row : options::dialog::TABS)
        out.insert(std::string(row.label));
    // The Tool Sets palette: category headings and the tools' tooltips.
    auto add_tools = [&](std::span<const palettes::ToolCategory> categories) {
        for (const palettes::ToolCategory& c : categories) {
            out.insert(std::string(c.name));
            for (const palettes::Tool& tool : c.main) out.insert(std::string(tool.label));
            for (const palettes::Tool& tool : c.more) out.insert(std::string(tool.label));
        }
    };
    add_tools(palettes::DRAFTING_TOOLS);
    add_tools(palettes::MODELING_TOOLS);
    // The external references palette shows a reference's status translated.
    using zendral_model::XrefStatus;
    for (XrefStatus s : {XrefStatus::notLoaded, XrefStatus::loaded, XrefStatus::unloaded,
                         XrefStatus::notFound, XrefStatus::unresolved})
        out.insert(zendral_model::xref_status_text(s));
    // The file dialogs: the name field's hint and the file types they offer
    // (the type names alone, "SVG", "PNG" and "PDF", stay as they are).
    out.insert("File name");
    const std::string_view template_title = kTemplateDialogTitle;
    out.insert(std::string(template_title.substr(0, template_title.find("###"))));
    for (const std::vector<BrowserFilter>& types : {drawing_types(), save_types(""),
                                                    save_types("profile.json"), linetype_types(),
                                                    template_types()})
        for (const BrowserFilter& type : types)
            if (type.label != "SVG" && type.label != "PNG" && type.label != "PDF")
                out.insert(type.label);
    // The command line's own menu, which takes the interface commands'
    // captions from their table ("Clear Command History"); the numbers of
    // its history lines stay as they are.
    {
        CadApp app = CadApp::make(zendral_engine::Session::empty());
        app.session.new_drawing(false);
        std::set<std::string> menu;
        for (const std::vector<menus::Entry>& section : shortcut_menus::command_line_entries(app))
            add_menu_texts(section, menu);
        for (const std::string& text : menu)
            if (std::any_of(text.begin(), text.end(),
                            [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
                out.insert(text);
    }
    // The close prompt's warning, kept in its header.
    out.insert(std::string(closing::kWarning));
    // Quick Select: the operators and the labels of the properties it lists
    // for a line and for an annotative text.
    for (const auto& [sign, label] : quick::kOperators) out.insert(std::string(label));
    {
        zendral_model::Drawing drawing;
        for (zendral_model::EntityKind kind : {zendral_model::EntityKind{zendral_model::Line{}},
                                               zendral_model::EntityKind{zendral_model::Text{}}}) {
            const auto h = drawing.add(zendral_model::Space::model(), zendral_model::Common{},
                                       std::move(kind));
            if (!h) continue;
            // The kind's own values ("Insert X", "Width Factor") are named
            // by their JSON and are not checked here.
            const zendral_model::Entity& e = **drawing.entity(*h);
            const nlohmann::json own = zendral_model::to_json_value(e.kind);
            const auto own_value = [&own](const std::string& name) {
                for (const auto& [key, value] : own.items())
                    if (key == name || (value.is_object() && name.size() == key.size() + 1 &&
                                        name.starts_with(key)))
                        return true;
                return false;
            };
            for (const auto& [name, value] :
                 zendral_engine::cmd::qselect::quick_properties(drawing, e))
                if (!own_value(name)) out.insert(quick::pretty(name));
        }
    }
    add_source_texts(out);
    out.erase("");
    return out;
}

std::vector<std::string> placeholders(std::string_view s) {
    std::vector<std::string> out;
    for (std::size_t i = s.find('{'); i != std::string_view::npos; i = s.find('{', i + 1)) {
        const std::size_t close = s.find('}', i + 1);
        if (close == std::string_view::npos) break;
        out.emplace_back(s.substr(i, close - i + 1));
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(I18nCatalogs, EveryInterfaceTextHasAnEntryInEveryCatalog) {
    const std::set<std::string> texts = interface_texts();
    ASSERT_GT(texts.size(), 100u);
    for (const Language& lang : languages().subspan(1)) {
        const Map* map = catalog(lang.code);
        ASSERT_NE(map, nullptr);
        std::string missing;
        std::size_t n = 0;
        for (const std::string& text : texts)
            if (!map->contains(Key{"", text}) && !map->contains(Key{"@plural", text})) {
                missing += "\t" + text + "\t\n";
                ++n;
            }
        EXPECT_EQ(n, 0u) << lang.code << " lacks:\n" << missing;
    }
}

TEST(I18nCatalogs, ParseCleanlyAndKeepPlaceholdersAndFormCounts) {
    for (const Language& lang : languages().subspan(1)) {
        const Parsed p = parse(lang.catalog);
        EXPECT_TRUE(p.problems.empty()) << lang.code << ": " << p.problems.front();
        EXPECT_TRUE(lang.catalog.starts_with("#")) << lang.code << " opens without its comments";
        std::size_t plurals = 0;
        for (const auto& [key, value] : p.map) {
            ASSERT_TRUE(key.context.empty() || key.context == "menu" || key.context == "@plural")
                << lang.code << ": context " << key.context;
            if (key.context == "@plural") {
                ++plurals;
                const std::size_t forms = 1 + std::count(value.begin(), value.end(), '|');
                EXPECT_EQ(forms, lang.forms) << lang.code << ": " << key.source;
                std::stringstream in{std::string(value)};
                for (std::string piece; std::getline(in, piece, '|');)
                    EXPECT_NE(piece.find("{n}"), std::string::npos) << lang.code << ": " << value;
                continue;
            }
            EXPECT_EQ(placeholders(key.source), placeholders(value))
                << lang.code << ": " << key.source << " -> " << value;
            // Spaces at either end are part of the text and stay.
            EXPECT_EQ(key.source.front() == ' ', value.front() == ' ') << lang.code << ": [" << key.source << "]";
            EXPECT_EQ(key.source.back() == ' ', value.back() == ' ') << lang.code << ": [" << key.source << "]";
        }
        EXPECT_EQ(plurals, 2u) << lang.code;
        EXPECT_TRUE(p.map.contains(Key{"@plural", "{n} commit"})) << lang.code;
        EXPECT_TRUE(p.map.contains(Key{"@plural", "{n} contributor"})) << lang.code;
    }
}

// --- Right-to-left labels ---

// Two Arabic words ("كلمة", "عربية") and "حول" (about).
const std::string kWord1 = "\u0643\u0644\u0645\u0629";
const std::string kWord2 = "\u0639\u0631\u0628\u064A\u0629";
const std::string kAbout = "\u062D\u0648\u0644";

TEST(I18nRightToLeft, LabelsComeInTheOrderTheToolkitDrawsThemRightToLeft) {
    struct Case {
        std::string logical;
        std::string for_toolkit; // each Arabic run left in logical order
    };
    const Case cases[] = {
        // The words of a phrase from right to left.
        {kWord1 + " " + kWord2, kWord2 + " " + kWord1},
        {kWord1 + " " + kWord2 + " " + kAbout, kAbout + " " + kWord2 + " " + kWord1},
        // A Latin name inside keeps its own order, at the phrase's left end.
        {kAbout + " Vantor CAD", "Vantor CAD " + kAbout},
        // Brackets of a right-to-left run mirrored, so they still enclose.
        {kWord1 + " (1)", "(1) " + kWord1},
        // Nothing to reorder.
        {"Vantor CAD 0.6.2", "Vantor CAD 0.6.2"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(visual_for_toolkit(c.logical), c.for_toolkit) << c.logical;
}

TEST(I18nRightToLeft, OnlyARightToLeftLanguageReordersAndIdsStayAsTheyAre) {
    const std::string phrase = kWord1 + " " + kWord2;
    {
        const Current ar("ar");
        EXPECT_TRUE(right_to_left());
        EXPECT_EQ(shown(phrase), kWord2 + " " + kWord1);
        EXPECT_EQ(shown(phrase + "##" + kWord1 + " x"), kWord2 + " " + kWord1 + "##" + kWord1 + " x");
        // Each line on its own.
        EXPECT_EQ(shown(phrase + "\n" + kAbout + " 2"), kWord2 + " " + kWord1 + "\n2 " + kAbout);
    }
    const Current de("de");
    EXPECT_FALSE(right_to_left());
    EXPECT_EQ(shown(phrase), phrase);
}

TEST(I18nRightToLeft, AWrappedParagraphBreaksInReadingOrderThenEachLineIsReordered) {
    // One point per character, so that a width is a count of characters.
    const auto measure = [](std::string_view s) {
        return static_cast<float>(zendral_base::utf8::count(s));
    };
    const std::string three = kWord1 + " " + kWord2 + " " + kAbout; // 4 + 1 + 5 + 1 + 3
    const Current ar("ar");
    struct Case {
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // The first two words fill the first line, read from right to left.
        {three, 10.0f, {kWord2 + " " + kWord1, kAbout}},
        {three, 15.0f, {kAbout + " " + kWord2 + " " + kWord1}},
        // A word wider than the line stays whole on a line of its own.
        {three, 2.0f, {kWord1, kWord2, kAbout}},
        // Each line of the text wraps on its own; spaces at a break go.
        {kWord1 + "  " + kWord2 + "\n" + kAbout, 6.0f, {kWord1, kWord2, kAbout}},
        {"", 10.0f, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown_lines(c.text, c.width, measure), c.lines) << c.text << " in " << c.width;
}

} // namespace i18n_test
} // namespace zendral_ui::i18n
