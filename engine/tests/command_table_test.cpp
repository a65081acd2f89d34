#include "zendral_engine/command_table.hpp"

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "error_text.hpp"
#include "test_data_dir.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using zendral_engine::command_specs;
using zendral_engine::CommandSpec;
using zendral_engine::EngineError;
using zendral_engine::find_command;
using zendral_engine::Session;
using zendral_engine::SessionView;

// The two facts the availability checks read.
struct FakeSession final : SessionView {
    // The defaults describe a program with no drawing open and nothing selected. A test sets only
    // the facts it needs, so a plain FakeSession is the strictest of the states used here.
    bool doc = false;
    bool empty_selection = true;
    bool has_document() const override { return doc; }
    // Without a drawing the selection counts as empty whatever empty_selection holds: doc false
    // with empty_selection false still gives true. This keeps the two facts from contradicting
    // each other.
    bool selection_empty() const override { return !doc || empty_selection; }
};

// Gives the row itself, not a copy, so tests can compare its function pointers and call its
// runner. The name must be that of a row in the table; the case of ASCII letters does not matter,
// but an alias will not do, since find_command looks at names only.
const CommandSpec& spec(std::string_view name) {
    const CommandSpec* s = find_command(name);
    EXPECT_NE(s, nullptr) << name;
    return *s;
}

// Collects what stands between each pair of backticks, in reading order and with repeats kept.
// Everything outside the backticks is passed over, so group labels, commas and line breaks are
// free text: "file: `new`, `open`." gives new, open.
std::vector<std::string> backticked(const std::string& text) {
    std::vector<std::string> out;
    // Static, so the expression is compiled on the first call only. At least one character is
    // needed between the backticks, hence no empty name ever comes out.
    static const std::regex re("`([^`]+)`");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        // Submatch 1 is the name alone; submatch 0 would carry the backticks along and match no
        // row.
        out.push_back((*it)[1]);
    }
    return out;
}

// For lists that are asked only whether a name is in them. Order is lost and a name written twice
// counts once, so the size of the set is the number of distinct names.
std::set<std::string> name_set(const std::string& text) {
    auto names = backticked(text);
    return {names.begin(), names.end()};
}

// The groups of the table, in order, with the rows of each.
const char* const kGroups = R"(
file: `new`, `open`, `close`, `closeall`, `qsave`, `saveas`, `document.switch`, `document.bytes`, `script`.
file::pgp: `aliasedit`, `reinit`.
audit: `audit`, `recover`, `drawingrecovery`.
edit: `u`, `undo`, `redo`, `mredo`, `cutclip`, `copyclip`, `copybase`, `pasteclip`, `pasteblock`, `pasteorig`, `erase.selection`, `selectall`, `ai_deselect`, `select`.
qselect: `qselect`, `qselect.info`.
selecttools: `selectsimilar`, `isolateobjects`, `hideobjects`, `unisolateobjects`.
view: `zoom`, `zoom.realtime`, `zoom.dynamic`, `zoom.previous`, `zoom.window`, `zoom.in`, `zoom.out`, `zoom.all`, `zoom.extents`, `zoom.object`, `pan`, `pan.left`, `pan.right`, `pan.up`, `pan.down`, `regen`, `regenall`, `redraw`, `view.set`, `view.get`, `layout.set`, `view`, `-vports`, `vports.activate`.
draw: `line`, `pline`, `circle`, `arc`, `rectang`, `polygon`, `ellipse`, `point`, `point.multiple`, `xline`, `ray`, `spline`, `donut`, `text`, `mtext`.
draw2: `arc.sce`, `arc.sca`, `arc.scl`, `arc.sea`, `arc.sed`, `arc.ser`, `arc.cse`, `arc.csa`, `arc.csl`, `arc.continue`, `circle.cd`, `circle.2p`, `circle.3p`, `circle.ttr`, `circle.ttt`, `ellipse.axis`, `ellipse.arc`, `divide`, `measure`, `revcloud`, `revcloud.polygonal`, `revcloud.freehand`, `wipeout`, `3dpoly`, `helix`, `spline.cv`, `centermark`, `centerline`.
draw2::mline: `mline`, `mlstyle`, `mledit`.
annotate: `dimlinear`, `dimaligned`, `dimradius`, `dimdiameter`, `dimangular`, `dimarc`, `dimordinate`, `dimcontinue`, `dimbaseline`, `qdim`, `dim`, `mleader`, `leader`, `dimstyle.update`, `dimoverride`, `dimreassociate`, `dimdisassociate`, `dimtedit.home`, `dimtedit.angle`, `dimtedit.left`, `dimtedit.center`, `dimtedit.right`, `dimtedit`, `dimspace`.
annotate::dimedit: `dimedit`, `dimedit.oblique`, `dimjogged`, `dimjogline`, `dimbreak`, `diminspect`.
mleader_edit: `mleaderedit`, `mleaderedit.add`, `mleaderedit.remove`, `mleaderalign`, `mleadercollect`.
annoscale: `scalelistedit`, `objectscale`, `aiobjectscaleadd`, `aiobjectscaleremove`, `annoreset`, `annoupdate`, `annovisible.current`, `annovisible.all`, `annovisible.toggle`.
hatch: `hatch`, `gradient`, `boundary`, `region`, `hatchedit`, `hatchpick`.
overkill: `overkill`.
blocks: `block`, `-block`, `insert`, `attdef`, `attedit`, `-attedit`, `wblock`, `base`, `blocks.dynamic`, `blocks.reference`, `blocks.reference.set`, `blocks.reference.grips`, `blocks.reference.grip`, `purge`, `blocks.list`, `battman`, `attdisp`, `attsync`, `dataextraction`, `eattext`, `xattach`, `xref`, `-xref`, `xbind`, `xopen`.
blocks::refedit: `refedit`, `refset`, `refclose`.
blocks::bedit: `bedit`, `bsave`, `bsaveas`, `bclose`.
modify: `erase`, `move`, `copy`, `rotate`, `scale`, `mirror`, `stretch`, `offset`, `trim`, `extend`, `fillet`, `chamfer`, `explode`, `break`, `breakatpoint`, `join`.
draworder: `draworder`, `draworder.front`, `draworder.back`, `draworder.above`, `draworder.under`, `texttofront`, `texttofront.text`, `texttofront.dimensions`, `texttofront.leaders`, `texttofront.all`, `hatchtoback`.
array: `array`, `arrayrect`, `arraypolar`, `arrayedit`, `arrayclose`.
objectedit: `pedit`, `splinedit`, `lengthen`, `align`, `blend`, `reverse`, `ncopy`, `chspace`, `flatten`, `arraypath`, `textedit`.
groups: `group`, `ungroup`, `groupedit`, `groups.list`, `-group`, `pickstyle`.
gripcmds: `grip.move`, `grip.stretch`, `grip.rotate`, `grip.scale`, `grip.mirror`, `grip.option`, `grip`.
file::compare: `compare`, `compare.next`, `compare.previous`, `compareclose`.
layer: `layer`, `layer.new`, `layer.set`, `layer.current`, `layer.delete`, `laymcur`, `laymch`, `laycur`, `layiso`, `layuniso`, `layfrz`, `layoff`, `laylck`, `layulk`, `layon`, `laythw`, `layerp`, `layerstate.save`, `layerstate.restore`, `layerstate.list`, `layerstate.delete`, `layerstate.rename`, `laymrg`, `laydel`.
layout: `layout`, `layout.new`, `layout.delete`, `layout.rename`, `layout.copy`, `layout.list`, `mview`, `mview.polygonal`, `vpclip`, `vports`, `vports.1`, `vports.2`, `vports.3`, `vports.4`, `viewport.set`, `vplayer`, `pagesetup`, `plot`, `-plot`, `exportpdf`, `mspace`, `pspace`, `plotstyle`, `stylesmanager`.
plotters: `plotwindow`, `plottermanager`, `-plottermanager`.
exchange: `import`, `export`, `preview`, `publish`, `pdfbook`, `attach`, `share`, `3dorbit`.
props: `properties`, `properties.set`, `matchprop`, `color`, `linetype`, `hatch.patterns`, `-linetype`, `lweight`, `ltscale`, `units`, `-units`, `limits`, `style`, `style.list`, `style.rename`, `style.delete`, `style.current`, `dimstyle`, `dimstyle.dimension`, `dimstyle.list`, `dimstyle.rename`, `dimstyle.delete`, `dimstyle.current`, `dimstyle.override`, `tablestyle`, `mleaderstyle`, `ddptype`, `rename`.
inquiry: `dist`, `id`, `list`, `area`, `time`, `status`, `drawing.inspect`, `entities`, `texts`, `countlist`, `counttable`, `count`.
inquiry::regions: `union`, `subtract`, `intersect`, `massprop`.
settings: `ortho`, `grid`, `snap`, `polar`, `otrack`, `dynmode`, `lwdisplay`, `isodraft`, `isoplane`, `transparencydisplay`, `qpmode`, `selectioncycling`, `osnap`, `dsettings`, `setvar`, `getvar`, `sysvars`.
options: `options`.
utility: `cal`, `veredazuz.pick`, `find`, `measuregeom`, `radius.measure`, `angle.measure`.
table: `table`, `table.set`, `table.insertrow`, `table.deleterow`, `table.insertcol`, `table.deletecol`, `table.merge`, `table.unmerge`.
table::cells: `tablestyle.cellstyle`, `table.cellstyle`, `table.formula`, `table.recalc`, `tabledit`, `tableexport`.
table::breaks: `table.break`, `datalink`, `datalinkupdate`.
tolerance: `tolerance`.
constraints: `geomconstraint`, `gccoincident`, `gcperpendicular`, `gcparallel`, `gctangent`, `gchorizontal`, `gcvertical`, `gccollinear`, `gcconcentric`, `gcsmooth`, `gcsymmetric`, `gcequal`, `gcfix`, `autoconstrain`, `constraintbar`, `constraintbar.showall`, `constraintbar.hideall`, `dimconstraint`, `dcaligned`, `dchorizontal`, `dcvertical`, `dcangular`, `dcradius`, `dcdiameter`, `dclinear`, `dcdisplay`, `dcdisplay.showall`, `dcdisplay.hideall`, `delconstraint`, `parameters`, `constraintsettings`, `constraintinfer`, `constraints.inspect`, `constraints.dof`.
lisp: `appload`, `lisp`.
)";

// Compares the names as one sequence, so a row that is moved, added, dropped or renamed fails here
// even when the totals stay the same.
TEST(CommandTable, RowsStandInTheOrderOfTheGroups) {
    // Only the backticked names are read from kGroups. The group labels before the colons help the
    // reader find a place but are not checked against anything.
    const std::vector<std::string> expected = backticked(kGroups);
    std::vector<std::string> names;
    for (const CommandSpec& s : command_specs()) names.emplace_back(s.name);
    EXPECT_EQ(names, expected);
    // ASSERT rather than EXPECT, because front() and back() below are undefined on an empty vector
    // and a failed ASSERT leaves the test before reaching them.
    ASSERT_EQ(names.size(), 428u);
    EXPECT_EQ(names.front(), "new");
    EXPECT_EQ(names.back(), "lisp");
    // The same span on every call: built once.
    EXPECT_EQ(command_specs().data(), command_specs().data());
}

// Takes totals over the whole table in one pass, along with the rules that every row must meet by
// itself. Several totals have to agree: 131 dotted and 297 undotted names make 428, and so do the
// 388, 30 and 10 rows sorted by their check. Adding a row to the table means changing a number on
// each side of such a sum.
TEST(CommandTable, Counts) {
    std::size_t dotted = 0, alias_rows = 0, aliases = 0, menus = 0, shortcuts = 0, starters = 0,
                undoable = 0, transparent = 0, has_doc = 0, always = 0, other = 0;
    // Names and alias words are kept in separate sets, so a word may be both a name and an alias
    // of another row. This happens with `mledit`, which is a row and also an alias of
    // `mleaderedit`; in a single set it would be reported as a repeat.
    std::set<std::string_view> names, alias_words;
    for (const CommandSpec& s : command_specs()) {
        // insert() gives false in second when the name was there already, so this both fills the
        // set and finds repeats. The tests that key a map by name depend on names being unique.
        EXPECT_TRUE(names.insert(s.name).second) << "repeated name " << s.name;
        // Only the ASCII capitals are barred. Digits, dots and hyphens are allowed, as in
        // `3dpoly`, `zoom.in` and `-vports`.
        for (char c : s.name) EXPECT_FALSE(c >= 'A' && c <= 'Z') << s.name;
        // Adds 1 for a name with a dot in it, however many there are: `blocks.reference.grip`
        // counts once, the same as `zoom.in`.
        dotted += s.name.find('.') != std::string_view::npos;
        alias_rows += !s.aliases.empty();
        // Counts alias words, while alias_rows above counts the rows that have some. A row such as
        // `hatch` with `h`, `bh` and `-hatch` adds 3 here and 1 there, which is how 192 words come
        // from 140 rows.
        aliases += s.aliases.size();
        // An alias may appear once in the whole table, not just once in its row, as otherwise the
        // same typed word would stand for two commands.
        for (std::string_view a : s.aliases)
            EXPECT_TRUE(alias_words.insert(a).second) << "repeated alias " << a;
        menus += !s.menu.empty();
        shortcuts += s.shortcut.has_value();
        // Counts the rows flagged interactive. Whether a row has a starter function is a separate
        // field, held to its own list in OnlyRowsOfBuiltFamiliesRunOrStartMachines, so 253 is not
        // the length of that list.
        starters += s.interactive;
        undoable += s.undoable;
        transparent += s.transparent;
        // Every row needs a runner, since other tests here call run without looking. The starter
        // has no such rule and is null on many rows.
        EXPECT_NE(s.run, nullptr) << s.name;
        EXPECT_FALSE(s.title.empty()) << s.name;
        // Sorts rows by which function they point to, not by what it answers. A new function that
        // behaved just like has_doc would be counted under other. The namespace is written out
        // because the bare names has_doc and always are the local counters here.
        if (s.enabled == &zendral_engine::has_doc) {
            ++has_doc;
        } else if (s.enabled == &zendral_engine::always) {
            ++always;
        } else {
            ++other;
        }
    }
    EXPECT_EQ(dotted, 131u);
    // The rest of the table: 428 names less 131 dotted ones leaves 297.
    EXPECT_EQ(names.size() - dotted, 297u);
    EXPECT_EQ(aliases, 192u);
    EXPECT_EQ(alias_rows, 140u);
    // The same 286 rows that MenuPlacement expects from its list, so a command put into a menu
    // changes both numbers.
    EXPECT_EQ(menus, 286u);
    EXPECT_EQ(shortcuts, 24u);
    EXPECT_EQ(starters, 253u);
    // Goes with the 122 names listed as not undoable in the next flag test: 306 and 122 make 428.
    EXPECT_EQ(undoable, 306u);
    EXPECT_EQ(transparent, 32u);
    EXPECT_EQ(has_doc, 388u);
    EXPECT_EQ(always, 30u);
    EXPECT_EQ(other, 10u);
    // This row is the one that carries both flags. The other 31 transparent commands all stand in
    // the not-undoable list below, so a rule that transparent means not undoable would be wrong
    // for `setvar` alone.
    EXPECT_TRUE(spec("setvar").undoable && spec("setvar").transparent);
}

// Holds the exact text of each shortcut, including the order of the modifiers: "Ctrl+Shift+S"
// would not match "Shift+Ctrl+S".
TEST(CommandTable, ShortcutsUseCtrlOnThisPlatform) {
    const std::map<std::string, std::string> expected = {
        {"new", "Ctrl+N"},
        {"open", "Ctrl+O"},
        {"close", "Ctrl+W"},
        {"qsave", "Ctrl+S"},
        {"saveas", "Ctrl+Shift+S"},
        {"u", "Ctrl+Z"},
        {"redo", "Ctrl+Shift+Z"},
        {"cutclip", "Ctrl+X"},
        {"copyclip", "Ctrl+C"},
        {"copybase", "Ctrl+Shift+C"},
        {"pasteclip", "Ctrl+V"},
        {"pasteblock", "Ctrl+Shift+V"},
        {"erase.selection", "Delete"},
        {"selectall", "Ctrl+A"},
        {"pickstyle", "Ctrl+Shift+A"},
        {"plot", "Ctrl+P"},
        {"ortho", "F8"},
        {"grid", "F7"},
        {"snap", "F9"},
        {"polar", "F10"},
        {"otrack", "F11"},
        {"dynmode", "F12"},
        {"isoplane", "F5"},
        {"osnap", "F3"},
    };
    std::map<std::string, std::string> actual;
    for (const CommandSpec& s : command_specs()) {
        // Rows without a shortcut are left out, so comparing the two maps fails both for a
        // shortcut that has gone and for one that has been added to a row not listed.
        if (s.shortcut) actual.emplace(std::string(s.name), std::string(*s.shortcut));
    }
    EXPECT_EQ(actual, expected);
}

// Names the rows behind the totals of Counts. Two rows that swapped a flag would leave the totals
// as they were, but would both fail here by name.
TEST(CommandTable, FlagsAndChecksByName) {
    const std::set<std::string> transparent =
        name_set("`zoom`, `zoom.realtime`, `zoom.dynamic`, `zoom.previous`, `zoom.window`, "
                 "`zoom.in`, `zoom.out`, `zoom.all`, "
                 "`zoom.extents`, `zoom.object`, `pan`, `pan.left`, `pan.right`, `pan.up`, "
                 "`pan.down`, `redraw`, `pickstyle`, "
                 "`dist`, `id`, `ortho`, `grid`, `snap`, `polar`, `otrack`, `dynmode`, "
                 "`lwdisplay`, `isodraft`, `isoplane`, "
                 "`qpmode`, `osnap`, `setvar`, `cal`");
    // Lists the exceptions: a row not named here must be undoable. A new command that leaves the
    // drawing alone therefore has to be added to this list and to the 122 below.
    const std::set<std::string> not_undoable = name_set(
        "`new`, `open`, `close`, `closeall`, `qsave`, `saveas`, `document.switch`, "
        "`document.bytes`, `script`, "
        "`aliasedit`, `reinit`, `recover`, `drawingrecovery`, `u`, `undo`, `redo`, `mredo`, "
        "`copyclip`, `copybase`, "
        "`selectall`, `ai_deselect`, `select`, `qselect`, `qselect.info`, `selectsimilar`, `zoom`, "
        "`zoom.realtime`, "
        "`zoom.dynamic`, `zoom.previous`, `zoom.window`, `zoom.in`, `zoom.out`, `zoom.all`, "
        "`zoom.extents`, "
        "`zoom.object`, `pan`, `pan.left`, `pan.right`, `pan.up`, `pan.down`, `regen`, `regenall`, "
        "`redraw`, "
        "`view.set`, `view.get`, `layout.set`, `vports.activate`, `hatchpick`, `blocks.dynamic`, "
        "`blocks.reference`, `blocks.reference.grips`, `blocks.list`, `xref`, `xopen`, `bedit`, "
        "`bsave`, `bsaveas`, "
        "`bclose`, `groups.list`, `pickstyle`, `compare`, `compare.next`, `compare.previous`, "
        "`compareclose`, "
        "`layerstate.list`, `layout.list`, `plot`, `-plot`, `exportpdf`, `mspace`, `pspace`, `plotwindow`, "
        "`plottermanager`, "
        "`-plottermanager`, `export`, `preview`, `publish`, `pdfbook`, `attach`, `share`, "
        "`3dorbit`, `properties`, "
        "`hatch.patterns`, `style.list`, `dimstyle.list`, `dist`, `id`, `list`, `area`, `time`, "
        "`status`, "
        "`drawing.inspect`, `entities`, `texts`, `countlist`, `count`, `massprop`, `ortho`, "
        "`grid`, `snap`, "
        "`polar`, `otrack`, `dynmode`, `lwdisplay`, `isodraft`, `isoplane`, `transparencydisplay`, "
        "`qpmode`, "
        "`selectioncycling`, `osnap`, `getvar`, `sysvars`, `options`, `cal`, `veredazuz.pick`, "
        "`measuregeom`, "
        "`radius.measure`, `angle.measure`, `constraints.inspect`, `constraints.dof`, `appload`, "
        "`lisp`");
    // The 30 rows that run with no drawing open, such as `new`, `open` and the drafting switches.
    // They must point at the shared function always; a check of their own that let everything pass
    // would not do.
    const std::set<std::string> always =
        name_set("`new`, `open`, `closeall`, `document.switch`, `aliasedit`, `reinit`, `recover`, "
                 "`drawingrecovery`, "
                 "`pickstyle`, `plottermanager`, `-plottermanager`, `hatch.patterns`, `ortho`, "
                 "`grid`, `snap`, `polar`, "
                 "`otrack`, `dynmode`, `lwdisplay`, `isodraft`, `isoplane`, `transparencydisplay`, "
                 "`qpmode`, "
                 "`selectioncycling`, `osnap`, `dsettings`, `getvar`, `sysvars`, `options`, `cal`");
    // The 10 rows with a check other than the two shared ones. What these checks answer is tested
    // in AvailabilityChecks.
    const std::set<std::string> other_checks =
        name_set("`erase.selection`, `pasteclip`, `pasteblock`, `pasteorig`, `refset`, `refclose`, "
                 "`bedit`, `bsave`, "
                 "`bclose`, `bsaveas`");
    // Guards against a slip in the long list above: a name typed twice or a backtick left out
    // changes the number of distinct names. The ASSERT stops here rather than report row after
    // row.
    ASSERT_EQ(not_undoable.size(), 122u);
    for (const CommandSpec& s : command_specs()) {
        const std::string name(s.name);
        // Each comparison sets a flag against membership in a list, so it fails in both
        // directions: when a listed row lacks the flag and when a row that is not listed has it.
        // The row's name in the message tells which one.
        EXPECT_EQ(s.transparent, transparent.count(name) == 1) << name;
        EXPECT_EQ(s.undoable, not_undoable.count(name) == 0) << name;
        EXPECT_EQ(s.enabled == &zendral_engine::always, always.count(name) == 1) << name;
        // True for a row that uses neither shared check. Together with the line above, a row in
        // neither list is thereby held to has_doc, which needs no list of its own.
        EXPECT_EQ(s.enabled != &zendral_engine::always && s.enabled != &zendral_engine::has_doc,
                  other_checks.count(name) == 1)
            << name;
    }
    EXPECT_EQ(spec("erase.selection").enabled, &zendral_engine::has_selection);
    // Rows that share a check share the function.
    EXPECT_EQ(spec("pasteclip").enabled, spec("pasteblock").enabled);
    // Sharing is tested by pointer because the answers can't show it: two separate functions might
    // give the same text for every session tried here and still drift apart later.
    EXPECT_EQ(spec("refset").enabled, spec("refclose").enabled);
    EXPECT_EQ(spec("bsave").enabled, spec("bclose").enabled);
    // `bsaveas` has a function of its own although, for the views tried in AvailabilityChecks, it
    // gives the same two reasons as the check of `bsave` and `bclose`. Only this comparison keeps
    // them apart.
    EXPECT_NE(spec("bsave").enabled, spec("bsaveas").enabled);
}

// Every built-in alias, as command: aliases.
const char* const kAliases =
    "`new`: `qnew`; `qsave`: `save`; `script`: `scr`; `selectall`: `ai_selall`; `qselect`: `qs`; "
    "`zoom`: `z`; "
    "`pan`: `p`; `regen`: `re`; `regenall`: `rea`; `redraw`: `r`; `view`: `v`; `line`: `l`; "
    "`pline`: `pl`; "
    "`circle`: `c`; `arc`: `a`; `rectang`: `rec`, `rectangle`; `polygon`: `pol`; `ellipse`: `el`; "
    "`point`: `po`; "
    "`xline`: `xl`; `spline`: `spl`; `donut`: `do`, `doughnut`; `text`: `dt`, `dtext`; `mtext`: "
    "`t`, `mt`; "
    "`divide`: `div`; `measure`: `me`; `3dpoly`: `3p`; `mline`: `ml`; `mledit`: `-mledit`; "
    "`dimlinear`: `dli`, "
    "`dimlin`; `dimaligned`: `dal`, `dimali`; `dimradius`: `dra`, `dimrad`; `dimdiameter`: `ddi`, "
    "`dimdia`; "
    "`dimangular`: `dan`, `dimang`; `dimarc`: `dar`; `dimordinate`: `dor`, `dimord`; "
    "`dimcontinue`: `dco`, "
    "`dimcont`; `dimbaseline`: `dba`, `dimbase`; `mleader`: `mld`; `leader`: `lead`; "
    "`dimoverride`: `dov`, "
    "`dimover`; `dimreassociate`: `dre`; `dimdisassociate`: `dda`; `dimtedit`: `dimted`; "
    "`dimedit`: `ded`, "
    "`dimed`; `dimjogged`: `djo`, `jog`; `dimjogline`: `djl`; `mleaderedit`: `mledit`; "
    "`mleaderalign`: "
    "`mleadera`; `mleadercollect`: `mleaderc`; `scalelistedit`: `-scalelistedit`; `objectscale`: "
    "`-objectscale`; "
    "`hatch`: `h`, `bh`, `-hatch`; `gradient`: `gd`; `boundary`: `bo`, `bpoly`; `region`: `reg`; "
    "`hatchedit`: "
    "`he`, `-hatchedit`; `overkill`: `-overkill`; `block`: `b`, `bmake`; `-block`: `-b`; `insert`: "
    "`i`, "
    "`-insert`, `ddinsert`; `attdef`: `att`, `-attdef`; `attedit`: `ate`, `eattedit`; `-attedit`: "
    "`-ate`, "
    "`atte`; `wblock`: `w`; `purge`: `pu`, `-purge`; `dataextraction`: `dx`; `xattach`: `xa`; "
    "`xref`: `xr`, "
    "`externalreferences`; `-xref`: `-xr`; `xbind`: `-xbind`, `xb`, `-xb`; `bedit`: `be`, "
    "`-bedit`; `erase`: "
    "`e`, `delete`; `move`: `m`; `copy`: `co`, `cp`; `rotate`: `ro`; `scale`: `sc`; `mirror`: "
    "`mi`; `stretch`: "
    "`s`; `offset`: `o`; `trim`: `tr`; `extend`: `ex`; `fillet`: `f`; `chamfer`: `cha`; `explode`: "
    "`x`; `break`: "
    "`br`; `join`: `j`; `draworder`: `dr`; `array`: `ar`; `pedit`: `pe`; `splinedit`: `spe`; "
    "`lengthen`: `len`; "
    "`align`: `al`; `blend`: `blendcurves`; `textedit`: `ed`, `ddedit`; `group`: `g`; `-group`: "
    "`-g`; `layer`: "
    "`la`, `layers`, `-layer`; `layer.current`: `clayer`; `layout`: `lo`; `mview`: `mv`; `plot`: "
    "`print`; "
    "`mspace`: `ms`; `pspace`: `ps`; `import`: `imp`; `export`: `exp`; `preview`: `pre`; "
    "`pdfbook`: `printpdf`, "
    "`pdfb`; `3dorbit`: `3do`, `orbit`; `properties`: `pr`, `props`, `ch`; `matchprop`: `ma`, "
    "`painter`; `color`: "
    "`col`, `colour`; `linetype`: `lt`, `ltype`; `lweight`: `lw`, `lineweight`; `ltscale`: `lts`; "
    "`units`: `un`; "
    "`style`: `st`; `dimstyle`: `d`, `dst`, `ddim`; `tablestyle`: `ts`; `mleaderstyle`: `mls`; "
    "`ddptype`: "
    "`ptype`; `rename`: `ren`, `-rename`; `dist`: `di`; `list`: `li`, `ls`; `area`: `aa`; `union`: "
    "`uni`; "
    "`subtract`: `su`; `intersect`: `in`; `osnap`: `os`, `ddosnap`; `dsettings`: `ds`, `se`; "
    "`setvar`: `set`; "
    "`options`: `op`, `preferences`; `cal`: `veredazuz`, `qc`; `table`: `tb`; `tolerance`: `tol`; "
    "`geomconstraint`: `gcon`; `dimconstraint`: `dcon`; `parameters`: `par`, `parametersclose`; "
    "`constraintsettings`: `csettings`; `appload`: `ap`";

// Reads kAliases as entries parted by semicolons, each with the command first and its aliases
// after it, and compares them with the rows. The aliases of a row are held in order: `rectang`
// must list `rec` before `rectangle`.
TEST(CommandTable, BuiltInAliases) {
    std::map<std::string, std::vector<std::string>> expected;
    std::stringstream entries(kAliases);
    // The string literals are joined before this runs, so an entry may be broken over two source
    // lines, as `dimlinear` is. The last entry has no semicolon after it and is still read.
    for (std::string entry; std::getline(entries, entry, ';');) {
        auto words = backticked(entry);
        // An entry without a backticked word, such as a blank after a closing semicolon, would
        // leave words empty, and words[0] below must not be read then.
        ASSERT_FALSE(words.empty());
        // The first word is the key and the rest the value: "`donut`: `do`, `doughnut`" becomes
        // donut with do, doughnut.
        expected[words[0]] = {words.begin() + 1, words.end()};
    }
    std::map<std::string, std::vector<std::string>> actual;
    for (const CommandSpec& s : command_specs()) {
        // Rows without aliases are skipped, since kAliases has no entries for them and an empty
        // vector in the map would make the two sides differ.
        if (!s.aliases.empty()) actual[std::string(s.name)] = {s.aliases.begin(), s.aliases.end()};
    }
    EXPECT_EQ(actual, expected);
}

// Menu placement: each line is a menu path, then its items as `name` "label".
const char* const kMenus = R"(
"File": `new` "New Drawing...", `open` "Open...", `close` "Close", `closeall` "Close All", `qsave` "Save", `saveas` "Save As...", `pagesetup` "Page Setup Manager...", `plot` "Print...", `exportpdf` "Export to PDF...", `stylesmanager` "Plot Styles...", `plottermanager` "Plotter Manager...", `import` "Import...", `export` "Export...", `preview` "Plot Preview", `publish` "Batch Publish...", `pdfbook` "Sheet Books to PDF...".
"Tools": `script` "Run Script...", `dataextraction` "Data Extraction...", `xopen` "Open Xref", `bedit` "Block Editor", `group` "Group", `ungroup` "Ungroup", `compare` "Compare Drawings...", `count` "Count", `dsettings` "Drafting Settings...", `options` "Options...", `appload` "Load Application...".
"File" > "Drawing Utilities": `audit` "Audit", `recover` "Recover...", `drawingrecovery` "Drawing Recovery Manager...".
"Edit": `u` "Undo", `redo` "Redo", `cutclip` "Cut", `copyclip` "Copy", `copybase` "Copy with Base Point", `pasteclip` "Paste", `pasteblock` "Paste as Block", `pasteorig` "Paste to Original Coordinates", `erase.selection` "Clear", `selectall` "Select All", `qselect` "Quick Select...", `find` "Find...".
"Tools" > "Isolate": `isolateobjects` "Isolate Objects", `hideobjects` "Hide Objects", `unisolateobjects` "End Object Isolation".
"View" > "Zoom": `zoom.realtime` "Realtime", `zoom.dynamic` "Dynamic", `zoom.previous` "Previous", `zoom.window` "Window", `zoom.in` "In", `zoom.out` "Out", `zoom.all` "All", `zoom.extents` "Extents", `zoom.object` "Object".
"View" > "Pan": `pan` "Realtime", `pan.left` "Left", `pan.right` "Right", `pan.up` "Up", `pan.down` "Down".
"View": `regen` "Regen", `regenall` "Regen All", `redraw` "Redraw", `view` "Named Views...".
"Draw": `line` "Line", `pline` "Polyline", `rectang` "Rectangle", `polygon` "Polygon", `xline` "Construction Line", `ray` "Ray", `donut` "Donut", `wipeout` "Wipeout", `3dpoly` "3D Polyline", `helix` "Helix", `centermark` "Center Mark", `centerline` "Center Line", `mline` "Multiline", `hatch` "Hatch...", `gradient` "Gradient...", `boundary` "Boundary...", `region` "Region", `table` "Table...".
"Draw" > "Circle": `circle` "Center, Radius", `circle.cd` "Center, Diameter", `circle.2p` "2 Points", `circle.3p` "3 Points", `circle.ttr` "Tan, Tan, Radius", `circle.ttt` "Tan, Tan, Tan".
"Draw" > "Arc": `arc` "3 Points", `arc.sce` "Start, Center, End", `arc.sca` "Start, Center, Angle", `arc.scl` "Start, Center, Length", `arc.sea` "Start, End, Angle", `arc.sed` "Start, End, Direction", `arc.ser` "Start, End, Radius", `arc.cse` "Center, Start, End", `arc.csa` "Center, Start, Angle", `arc.csl` "Center, Start, Length", `arc.continue` "Continue".
"Draw" > "Ellipse": `ellipse` "Center", `ellipse.axis` "Axis, End", `ellipse.arc` "Arc".
"Draw" > "Point": `point` "Single Point", `point.multiple` "Multiple Point", `divide` "Divide", `measure` "Measure".
"Draw" > "Spline": `spline` "Fit Points", `spline.cv` "Control Vertices".
"Draw" > "Text": `text` "Single Line Text", `mtext` "Multiline Text...".
"Draw" > "Revision Cloud": `revcloud` "Rectangular", `revcloud.polygonal` "Polygonal", `revcloud.freehand` "Freehand".
"Format": `mlstyle` "Multiline Style...", `scalelistedit` "Scale List...", `layer` "Layers", `layerstate.save` "Layer States Manager...", `plotstyle` "Plot Style...", `color` "Color...", `linetype` "Linetype...", `lweight` "Lineweight...", `units` "Units...", `limits` "Drawing Limits", `style` "Text Style...", `dimstyle` "Dimension Style...", `tablestyle` "Table Style...", `mleaderstyle` "Multileader Style...", `ddptype` "Point Style...", `rename` "Rename...".
"Modify" > "Object": `mledit` "Multiline...", `hatchedit` "Hatch...", `arrayedit` "Array", `pedit` "Polyline", `splinedit` "Spline", `textedit` "Edit Text...".
"Dimension": `dimlinear` "Linear", `dimaligned` "Aligned", `dimradius` "Radius", `dimdiameter` "Diameter", `dimangular` "Angular", `dimarc` "Arc Length", `dimordinate` "Ordinate", `dimcontinue` "Continue", `dimbaseline` "Baseline", `qdim` "Quick Dimension", `dim` "Dimension", `mleader` "Multileader", `dimstyle.update` "Update", `dimoverride` "Override", `dimreassociate` "Reassociate Dimensions", `dimspace` "Dimension Space", `dimedit.oblique` "Oblique", `dimjogged` "Jogged", `dimjogline` "Jogged Linear", `dimbreak` "Dimension Break", `diminspect` "Inspection", `dimstyle.dimension` "Dimension Style...", `tolerance` "Tolerance...".
"Dimension" > "Align Text": `dimtedit.home` "Home", `dimtedit.angle` "Angle", `dimtedit.left` "Left", `dimtedit.center` "Center", `dimtedit.right` "Right".
"Modify" > "Object" > "Multileader": `mleaderedit.add` "Add Leader", `mleaderedit.remove` "Remove Leader", `mleaderalign` "Align", `mleadercollect` "Collect".
"Modify" > "Annotative Object Scale": `objectscale` "Add/Delete Scales...", `aiobjectscaleadd` "Add Current Scale", `aiobjectscaleremove` "Delete Current Scale", `annoreset` "Synchronize Multiple-scale Positions".
"View" > "Show Annotative Objects": `annovisible.current` "Current Scale Only", `annovisible.all` "All Scales".
"Modify": `overkill` "Delete Duplicate Objects", `erase` "Erase", `move` "Move", `copy` "Copy", `rotate` "Rotate", `scale` "Scale", `mirror` "Mirror", `stretch` "Stretch", `offset` "Offset", `trim` "Trim", `extend` "Extend", `fillet` "Fillet", `chamfer` "Chamfer", `explode` "Explode", `break` "Break", `breakatpoint` "Break At Point", `join` "Join", `lengthen` "Lengthen", `blend` "Blend", `ncopy` "Copy Nested Objects", `chspace` "Change Space", `flatten` "Flatten Objects", `properties` "Properties", `matchprop` "Match Properties".
"Draw" > "Block": `block` "Make...", `attdef` "Define Attributes...", `base` "Base".
"Insert": `insert` "Block...", `xattach` "DWG Reference...", `datalink` "Data Link...".
"Modify" > "Object" > "Attribute": `attedit` "Single...", `-attedit` "Global", `battman` "Block Attribute Manager...", `attsync` "Synchronize Attributes".
"Window": `xref` "Reference Manager".
"Modify" > "Object" > "External Reference": `xbind` "Bind...".
"Tools" > "Xref and Block In-place Editing": `refedit` "Edit Reference In-Place", `refset` "Add to Working Set", `refclose` "Save Reference Edits".
"Tools" > "Draw Order": `draworder.front` "Bring to Front", `draworder.back` "Send to Back", `draworder.above` "Bring Above Objects", `draworder.under` "Send Under Objects", `hatchtoback` "Send Hatches to Back".
"Tools" > "Draw Order" > "Bring Annotations to Front": `texttofront.text` "Text Objects Only", `texttofront.dimensions` "Dimension Objects Only", `texttofront.leaders` "Leaders Only", `texttofront.all` "All Annotation Objects".
"Modify" > "Array": `arrayrect` "Rectangular Array", `arraypolar` "Polar Array", `arraypath` "Path Array".
"Modify" > "3D Operations": `align` "Align".
"Format" > "Layer Tools": `layer.current` "Make Current", `laymch` "Layer Match", `laycur` "Change to Current Layer", `layiso` "Isolate Layer", `layuniso` "Unisolate Layer", `layfrz` "Freeze Layer", `layoff` "Layer Off", `laylck` "Lock Layer", `layulk` "Unlock Layer", `layerp` "Previous Layer", `laymrg` "Layer Merge", `laydel` "Layer Delete".
"Insert" > "Layout": `layout.new` "New Layout".
"View" > "Viewports": `mview.polygonal` "Polygonal Viewport", `vports` "New Viewports...", `vports.1` "1 Viewport", `vports.2` "2 Viewports", `vports.3` "3 Viewports", `vports.4` "4 Viewports".
"Modify" > "Clip": `vpclip` "Viewport".
"Tools" > "Inquiry": `dist` "Distance", `id` "ID Point", `list` "List", `area` "Area", `time` "Time", `status` "Status", `massprop` "Region/Mass Properties", `setvar` "Set Variable", `cal` "Quick", `radius.measure` "Radius", `angle.measure` "Angle".
"Modify" > "Solid Editing": `union` "Union", `subtract` "Subtract", `intersect` "Intersect".
"Tools" > "Parametric" > "Geometric Constraints": `gccoincident` "Coincident", `gcperpendicular` "Perpendicular", `gcparallel` "Parallel", `gctangent` "Tangent", `gchorizontal` "Horizontal", `gcvertical` "Vertical", `gccollinear` "Collinear", `gcconcentric` "Concentric", `gcsmooth` "Smooth", `gcsymmetric` "Symmetric", `gcequal` "Equal", `gcfix` "Fix".
"Tools" > "Parametric": `autoconstrain` "AutoConstrain", `delconstraint` "Delete Constraints", `parameters` "Parameters Manager", `constraintsettings` "Constraint Settings".
"Tools" > "Parametric" > "Constraint Bars": `constraintbar` "Select Objects", `constraintbar.showall` "Show All", `constraintbar.hideall` "Hide All".
"Tools" > "Parametric" > "Dimensional Constraints": `dcaligned` "Aligned", `dchorizontal` "Horizontal", `dcvertical` "Vertical", `dcangular` "Angular", `dcradius` "Radius", `dcdiameter` "Diameter".
"Tools" > "Parametric" > "Dynamic Dimensions": `dcdisplay` "Select Objects", `dcdisplay.showall` "Show All", `dcdisplay.hideall` "Hide All".
)";

// Parses kMenus into a full menu path for each command, then holds every row to it, the rows that
// belong in no menu included. The last element of a row's menu is the label of the item itself.
TEST(CommandTable, MenuPlacement) {
    std::map<std::string, std::vector<std::string>> expected;
    std::stringstream lines(kMenus);
    // Matches each part of a menu path. It is used on the head of the line only, as the labels of
    // the items are in quotes too and would otherwise be taken for parts of the path.
    static const std::regex quoted("\"([^\"]*)\"");
    // Takes a name and the label after it as one match. Cutting at commas would not work, because
    // labels hold commas themselves, as in "Center, Radius".
    static const std::regex item("`([^`]+)` \"([^\"]*)\"");
    for (std::string line; std::getline(lines, line);) {
        // The raw string begins with a line break, so the first line read is empty.
        if (line.empty()) continue;
        // The position found is that of the closing quote before the colon, not of the colon. In
        // "View" > "Pan": `pan` it is 13; the head is then the first 14 characters, closing quote
        // included, and the items begin at 15, just after the colon.
        const auto colon = line.find("\": `");
        ASSERT_NE(colon, std::string::npos) << line;
        const std::string head = line.substr(0, colon + 1);
        const std::string items = line.substr(colon + 2);
        std::vector<std::string> path;
        for (auto it = std::sregex_iterator(head.begin(), head.end(), quoted);
             it != std::sregex_iterator(); ++it) {
            path.push_back((*it)[1]);
        }
        for (auto it = std::sregex_iterator(items.begin(), items.end(), item);
             it != std::sregex_iterator(); ++it) {
            // Each item starts from a fresh copy of the path, so labels do not pile up along the
            // line: `pan.left` gives View, Pan, Left and `pan.right` gives View, Pan, Right.
            std::vector<std::string> menu = path;
            menu.push_back((*it)[2]);
            // A command can have one place in the menus. emplace() keeps the first and gives false
            // for a second, which reports the name as listed twice.
            EXPECT_TRUE(expected.emplace((*it)[1], menu).second) << (*it)[1];
        }
    }
    // Stops here if the parsing lost or gained items, for instance through a missing quote, before
    // the rows are blamed for what is wrong in the list.
    ASSERT_EQ(expected.size(), 286u);
    for (const CommandSpec& s : command_specs()) {
        const std::vector<std::string> menu(s.menu.begin(), s.menu.end());
        auto it = expected.find(std::string(s.name));
        // A command missing from kMenus must have an empty menu. This covers the other 142 rows
        // (428 less 286), so giving a command a menu place without listing it fails.
        if (it == expected.end()) {
            EXPECT_TRUE(menu.empty()) << s.name;
        } else {
            EXPECT_EQ(menu, it->second) << s.name;
        }
    }
}

// Fixes what the lookup by name accepts: any mix of ASCII capitals and small letters, and nothing
// else. Resolving aliases and trimming blanks are not its work, so a caller that wants them has to
// do so first.
TEST(CommandTable, FindCommand) {
    for (const char* name : {"line", "LINE", "Line", "lInE"}) {
        const CommandSpec* s = find_command(name);
        ASSERT_NE(s, nullptr) << name;
        // The row found carries its own small-letter name, whatever the spelling asked for.
        EXPECT_EQ(s->name, "line");
    }
    // Aliases, blanks and non-ASCII capitals find nothing here.
    for (const char* name : {"l", " line", "line ", "", "LİNE", "zoom.IN "}) {
        // "zoom.IN " fails for its trailing blank and not for its capitals, as "ZOOM.In" is found
        // below. The dotted capital in "LİNE" lies outside ASCII and is not folded to an i.
        EXPECT_EQ(find_command(name), nullptr) << name;
    }
    // Folding leaves dots, hyphens and digits as they are, so dotted names and names with a
    // leading hyphen are found in the same way as plain ones.
    EXPECT_EQ(spec("ZOOM.In").name, "zoom.in");
    EXPECT_EQ(spec("-VPORTS").name, "-vports");
    EXPECT_EQ(spec("Blocks.Reference.Grip").name, "blocks.reference.grip");
    // `mledit` is a name; `mleaderedit` lists it as an alias, which never wins over the name.
    EXPECT_EQ(spec("mledit").title, "Multiline...");
}

// Title and menu label are separate fields. Under the Zoom menu the label can be just "In", while
// the title has to make sense alone and reads "Zoom In". The other lines hold pairs of rows that
// share a title and so can't be told apart by it.
TEST(CommandTable, TitlesAndMenusThatDiffer) {
    EXPECT_EQ(spec("zoom.in").title, "Zoom In");
    EXPECT_EQ(spec("zoom.in").menu.back(), "In");
    EXPECT_EQ(spec("u").title, spec("undo").title);
    // `u` and `undo` have the same title, but only `u` has the menu item and Ctrl+Z, so the
    // command shows up once in the menu.
    EXPECT_TRUE(spec("undo").menu.empty());
    EXPECT_FALSE(spec("undo").shortcut.has_value());
    // Both rows carry the same title, so code that needs to tell `grip.move` from `grip.stretch`
    // must go by the name.
    EXPECT_EQ(spec("grip.move").title, "Grip Stretch");
    EXPECT_EQ(spec("grip.stretch").title, "Grip Stretch");
    EXPECT_EQ(spec("dataextraction").title, spec("eattext").title);
    EXPECT_EQ(spec("redo").title, spec("mredo").title);
    // These commands have an empty params text, which is not the same as the "{}" that
    // `erase.selection` gives.
    for (const char* empty : {"closeall", "selectall", "zoom.previous"})
        EXPECT_EQ(spec(empty).params, "") << empty;
}

// Flattens the description of a row to one line of JSON, so a test compares keys, values and their
// types all at once. The expected strings must have the keys in alphabetical order and no blanks
// between tokens.
std::string info_text(std::string_view name, const FakeSession& session) {
    return spec(name).info(session).get().dump();
}

// Follows the same row through different session states to show which parts of the description
// depend on the session: enabled and disabledReason do, the rest comes from the row.
TEST(CommandTable, InfoDescribesARowForTheSessionAsItIs) {
    FakeSession none;
    // A row that can't run carries disabledReason; a row that can has no such key at all, as `new`
    // shows next. A missing shortcut is different: the key stays and its value is null.
    EXPECT_EQ(
        info_text("line", none),
        R"({"aliases":["l"],"disabledReason":"no drawing open","enabled":false,"id":"line","interactive":true,)"
        R"("label":"Line","menu":["Draw","Line"],"params":"{points: [[x,y],...], closed?: bool}",)"
        R"("shortcut":null})");
    EXPECT_EQ(
        info_text("new", none),
        R"({"aliases":["qnew"],"enabled":true,"id":"new","interactive":false,"label":"New Drawing...",)"
        R"("menu":["File","New Drawing..."],"params":"{metric?: bool, template?: path to a .dwt/.dxf template )"
        R"((\".\" for none; default QNEWTEMPLATE)}","shortcut":"Ctrl+N"})");

    FakeSession open;
    open.doc = true;
    EXPECT_EQ(
        info_text("erase.selection", open),
        R"({"aliases":[],"disabledReason":"nothing selected","enabled":false,"id":"erase.selection",)"
        R"("interactive":false,"label":"Clear","menu":["Edit","Clear"],"params":"{}","shortcut":"Delete"})");
    // The same view now has something selected. enabled turns true and disabledReason disappears,
    // while every other key reads as before.
    open.empty_selection = false;
    EXPECT_EQ(
        info_text("erase.selection", open),
        R"({"aliases":[],"enabled":true,"id":"erase.selection","interactive":false,"label":"Clear",)"
        R"("menu":["Edit","Clear"],"params":"{}","shortcut":"Delete"})");
    // The label is not taken from the menu: it reads "Zoom Previous" where the menu path ends in
    // "Previous". An empty params text stays an empty string and does not become null.
    EXPECT_EQ(
        info_text("zoom.previous", open),
        R"({"aliases":[],"enabled":true,"id":"zoom.previous","interactive":false,"label":"Zoom Previous",)"
        R"("menu":["View","Zoom","Previous"],"params":"","shortcut":null})");
    // A command outside the menus gives an empty array for menu, so a reader of the JSON can walk
    // it without testing for null.
    EXPECT_EQ(
        info_text("mleaderedit", open),
        R"({"aliases":["mledit"],"enabled":true,"id":"mleaderedit","interactive":true,)"
        R"("label":"Edit Multileader","menu":[],"params":"{handle, mode?: add|remove (default add), points?: )"
        R"([[x,y]...] (arrowheads to add; with remove, points picking the leaders to remove), index?: )"
        R"(number|[number] (remove by position)}","shortcut":null})");
}

// Looks at the shortcut through the JSON, where Counts looks at the field: 24 rows have one, and
// 428 less 24 leaves 404 nulls.
TEST(CommandTable, ShortcutIsNullOnAllButTwentyFourRows) {
    FakeSession open;
    open.doc = true;
    std::size_t nulls = 0;
    for (const CommandSpec& s : command_specs()) {
        const nlohmann::json info = s.info(open).get();
        // at() throws when the key is missing, so leaving the shortcut out is not accepted in
        // place of null. The bool adds 1 for each null.
        nulls += info.at("shortcut").is_null();
        EXPECT_EQ(info.at("interactive").get<bool>(), s.interactive);
    }
    EXPECT_EQ(nulls, 404u);
}

// Tests the answers of the checks, where FlagsAndChecksByName tests which function a row uses. No
// reason means that the command may run; otherwise the exact wording is held.
TEST(CommandTable, AvailabilityChecks) {
    FakeSession none;
    FakeSession open;
    open.doc = true;
    struct Case {
        const char* name;
        // A reference, so many cases share the two views above, which must outlive the array and
        // keep their values until the loop has run.
        const FakeSession& session;
        std::optional<std::string> reason;
    };
    // The order of tests inside a check shows in the reasons. With no drawing open,
    // `erase.selection` also has nothing selected, yet it answers "no drawing open"; "nothing
    // selected" comes only once a drawing is there. The wording differs by family too: the block
    // editor's rows say "no active document" instead.
    const Case cases[] = {
        {"line", none, "no drawing open"},
        {"line", open, std::nullopt},
        {"new", none, std::nullopt},
        {"options", none, std::nullopt},
        {"erase.selection", none, "no drawing open"},
        {"erase.selection", open, "nothing selected"},
        // A view that is not a session has no clipboard.
        {"pasteclip", none, "no drawing open"},
        {"pasteclip", open, "the clipboard is empty"},
        {"pasteblock", open, "the clipboard is empty"},
        {"pasteorig", none, "no drawing open"},
        {"pasteorig", open, "the clipboard is empty"},
        // Checks of families not built yet: their drawing test, then no further.
        {"refset", none, "no drawing open"},
        // A view that is not a session has no block editor open.
        {"bedit", none, "no active document"},
        {"bedit", open, std::nullopt},
        {"bsave", none, "no active document"},
        {"bsaveas", none, "no active document"},
        {"bclose", open, "The Block Editor is not open."},
        {"bsaveas", open, "The Block Editor is not open."},
    };
    for (const Case& c : cases) {
        // reason_text gives the reason as optional text, so one comparison covers both outcomes:
        // std::nullopt for a command that may run and the wording for one that may not.
        EXPECT_EQ(zendral_engine::tests::reason_text(spec(c.name).enabled(c.session)), c.reason)
            << c.name;
    }
}

TEST(CommandTable, OnlyRowsOfBuiltFamiliesRunOrStartMachines) {
    // One empty session serves all the rows run below. With no drawing in it and no arguments
    // given, a command has nothing to work on.
    Session session = Session::empty();
    // No row pretends to work, apart from those of the families already built.
    const std::set<std::string> built = name_set(
        "`ortho`, `grid`, `snap`, `polar`, `otrack`, `dynmode`, `lwdisplay`, "
        "`transparencydisplay`, `qpmode`, `selectioncycling`, `osnap`, `dsettings`, "
        "`setvar`, `getvar`, `sysvars`, `options`, `zoom`, `zoom.realtime`, `zoom.dynamic`, "
        "`zoom.previous`, `zoom.window`, `zoom.in`, `zoom.out`, `zoom.all`, "
        "`zoom.extents`, `zoom.object`, `pan`, `pan.left`, `pan.right`, `pan.up`, "
        "`pan.down`, `regen`, `regenall`, `redraw`, `view.set`, `view.get`, `layout.set`, "
        "`viewport.set`, `-vports`, `vports.activate`, `view`, "
        "`vpclip`, "
        "`mspace`, `pspace`, `vplayer`, "
        "`new`, `open`, `close`, `closeall`, `qsave`, `saveas`, `document.switch`, "
        "`document.bytes`, `erase`, `move`, `copy`, `rotate`, `scale`, `mirror`, "
        "`stretch`, `line`, "
        "`explode`, `insert`, "
        "`pline`, `fillet`, `chamfer`, `offset`, `circle`, `circle.cd`, "
        "`circle.2p`, `circle.3p`, `circle.ttr`, `circle.ttt`, `text`, `mtext`, `u`, `undo`, "
        "`redo`, `mredo`, `select`, `selectall`, `ai_deselect`, `erase.selection`, "
        "`scalelistedit`, `objectscale`, `aiobjectscaleadd`, `aiobjectscaleremove`, "
        "`annoreset`, `annoupdate`, `annovisible.current`, `annovisible.all`, "
        "`annovisible.toggle`, `script`, `aliasedit`, `reinit`, `audit`, `recover`, "
        "`compare`, `compare.next`, `compare.previous`, `compareclose`, "
        "`drawingrecovery`, "
        "`linetype`, `-linetype`, `hatch.patterns`, "
        "`isodraft`, `isoplane`, "
        "`layer`, `layer.new`, `layer.set`, `layer.current`, `layerstate.save`, "
        "`layerstate.restore`, `layerstate.list`, `layerstate.delete`, "
        "`layerstate.rename`, `block`, `-block`, `attdef`, `wblock`, `base`, "
        "`blocks.list`, `attedit`, `-attedit`, `dataextraction`, `eattext`, `cutclip`, "
        "`copyclip`, `copybase`, `pasteclip`, `pasteblock`, `pasteorig`, `selectsimilar`, "
        "`isolateobjects`, `hideobjects`, `unisolateobjects`, `qselect`, `qselect.info`, "
        "`dimedit`, `dimedit.oblique`, `dimbreak`, `diminspect`, `dimjogged`, "
        "`dimjogline`, "
        "`dimspace`, `dimstyle.update`, `dimoverride`, `dimreassociate`, "
        "`dimdisassociate`, `dimtedit`, `dimtedit.home`, `dimtedit.angle`, "
        "`dimtedit.left`, `dimtedit.center`, `dimtedit.right`, "
        "`dimlinear`, `dimaligned`, `dim`, `dimordinate`, `dimcontinue`, `dimbaseline`, "
        "`dimradius`, `dimdiameter`, `dimangular`, `dimarc`, "
        "`tolerance`, "
        "`mleaderedit`, `mleaderedit.add`, `mleaderedit.remove`, `mleadercollect`, "
        "`mleaderalign`, "
        "`qdim`, "
        "`mleader`, `leader`, "
        "`boundary`, `region`, `hatchpick`, `hatch`, `gradient`, `hatchedit`, "
        "`mview`, `mview.polygonal`, `vports`, `vports.1`, `vports.2`, `vports.3`, `vports.4`, "
        "`layout`, `layout.new`, `layout.delete`, `layout.rename`, `layout.copy`, `layout.list`, "
        "`plot`, `exportpdf`, `plottermanager`, `-plottermanager`, "
        "`reverse`, "
        "`group`, `ungroup`, `groupedit`, `groups.list`, `overkill`, `pickstyle`, `-group`, "
        "`dist`, `id`, `list`, `area`, `time`, `status`, "
        "`table`, `table.recalc`, `table.set`, `table.cellstyle`, `table.formula`, `tabledit`, "
        "`table.insertrow`, `table.deleterow`, `table.insertcol`, `table.deletecol`, "
        "`table.merge`, `table.unmerge`, "
        "`cal`, `veredazuz.pick`, "
        "`union`, `subtract`, `intersect`, `massprop`, "
        "`count`, `countlist`, `counttable`, `find`, "
        "`measuregeom`, `radius.measure`, `angle.measure`, "
        "`autoconstrain`, `constraintbar`, `constraintbar.showall`, `constraintbar.hideall`, "
        "`dcdisplay`, `dcdisplay.showall`, `dcdisplay.hideall`, `delconstraint`, `parameters`, "
        "`constraintsettings`, `constraintinfer`, `constraints.inspect`, `constraints.dof`, "
        "`geomconstraint`, `gccoincident`, `gcperpendicular`, `gcparallel`, `gctangent`, "
        "`gchorizontal`, `gcvertical`, `gccollinear`, `gcconcentric`, `gcsmooth`, "
        "`gcsymmetric`, `gcequal`, `gcfix`, `dimconstraint`, `dcaligned`, `dchorizontal`, "
        "`dcvertical`, `dcangular`, `dcradius`, `dcdiameter`, `dclinear`");
    // The rows that have a starter function. This list is independent of the one above: `zoom.in`
    // is built but has no starter, while `arc` has a starter and is not in the built list, so its
    // runner must still fail in the loop below.
    const std::set<std::string> started = name_set(
        "`setvar`, `zoom`, `zoom.realtime`, `zoom.dynamic`, `zoom.window`, "
        "`zoom.object`, `pan`, `-vports`, `view`, `erase`, `move`, `copy`, `rotate`, `scale`, "
        "`mirror`, "
        "`stretch`, `line`, `pline`, `fillet`, `chamfer`, `offset`, `circle`, `circle.ttr`, "
        "`explode`, `insert`, "
        "`mline`, `mledit`, "
        "`circle.ttt`, `text`, `mtext`, `undo`, `mredo`, `select`, `arc`, `arc.sce`, `arc.sca`, "
        "`arc.scl`, `arc.sea`, `arc.sed`, `arc.ser`, `arc.cse`, `arc.csa`, `arc.csl`, "
        "`arc.continue`, `circle.cd`, `circle.2p`, `circle.3p`, `trim`, `extend`, "
        "`3dpoly`, `helix`, `centermark`, `centerline`, "
        "`scalelistedit`, `objectscale`, `aiobjectscaleadd`, `aiobjectscaleremove`, "
        "`annoreset`, `annoupdate`, `script`, `audit`, `recover`, `compare`, `rectang`, "
        "`polygon`, `donut`, `ellipse`, `ellipse.axis`, `ellipse.arc`, `isodraft`, "
        "`isoplane`, `xline`, `ray`, `point`, `point.multiple`, `spline`, `spline.cv`, "
        "`divide`, `measure`, `revcloud`, `revcloud.polygonal`, `revcloud.freehand`, "
        "`wipeout`, `grip`, `break`, `join`, `matchprop`, `tablestyle.cellstyle`, "
        "`laycur`, `laymch`, `layfrz`, `layoff`, `laylck`, `layulk`, `laymrg`, `laydel`, `rename`, "
        "`-linetype`, `-units`, `layer`, `attdisp`, `attsync`, `battman`, `block`, `-block`, `attdef`, "
        "`attedit`, `-attedit`, `dataextraction`, `eattext`, `cutclip`, `copyclip`, "
        "`copybase`, `pasteclip`, `pasteblock`, `pasteorig`, `selectsimilar`, "
        "`isolateobjects`, `hideobjects`, `dimedit`, `dimedit.oblique`, `dimbreak`, "
        "`diminspect`, `dimjogged`, `dimjogline`, `dimspace`, `dimstyle.update`, `dimoverride`, "
        "`dimreassociate`, `dimdisassociate`, `dimtedit`, `dimtedit.angle`, "
        "`dimlinear`, `dimaligned`, `dim`, "
        "`dimordinate`, `dimcontinue`, `dimbaseline`, "
        "`dimradius`, `dimdiameter`, `dimangular`, "
        "`dimarc`, "
        "`tolerance`, "
        "`mleaderedit`, `mleaderedit.add`, `mleaderedit.remove`, `mleadercollect`, "
        "`mleaderalign`, "
        "`qdim`, "
        "`mleader`, "
        "`boundary`, `hatchpick`, `hatch`, `gradient`, `hatchedit`, "
        "`vpclip`, "
        "`vplayer`, "
        "`mview`, `mview.polygonal`, `vports`, `vports.1`, `vports.2`, `vports.3`, `vports.4`, "
        "`layout`, `layout.new`, `-plot`, `plotwindow`, `plottermanager`, `-plottermanager`, `appload`, "
        "`bedit`, `bsaveas`, `bclose`, `refedit`, `refset`, `refclose`, `align`, `blend`, "
        "`ncopy`, `pedit`, `lengthen`, `splinedit`, "
        "`reverse`, `chspace`, `flatten`, `textedit`, `array`, `arrayrect`, "
        "`arraypolar`, "
        "`arraypath`, `arrayedit`, `arrayclose`, `xattach`, `-xref`, `xbind`, `xopen`, "
        "`group`, `ungroup`, `groupedit`, `overkill`, `pickstyle`, `-group`, `purge`, "
        "`draworder`, `draworder.front`, `draworder.back`, `draworder.above`, "
        "`draworder.under`, `texttofront`, `dist`, `id`, `list`, `area`, `table`, `tabledit`, "
        "`tableexport`, `table.break`, `datalinkupdate`, "
        "`cal`, `veredazuz.pick`, "
        "`union`, `subtract`, `intersect`, `massprop`, "
        "`count`, `counttable`, "
        "`autoconstrain`, `constraintbar`, `dcdisplay`, `delconstraint`, `constraintinfer`, "
        "`geomconstraint`, `gccoincident`, `gcperpendicular`, `gcparallel`, `gctangent`, "
        "`gchorizontal`, `gcvertical`, `gccollinear`, `gcconcentric`, `gcsmooth`, "
        "`gcsymmetric`, `gcequal`, `gcfix`, `dimconstraint`, `dcaligned`, `dchorizontal`, "
        "`dcvertical`, `dcangular`, `dcradius`, `dcdiameter`, `dclinear`");
    for (const CommandSpec& s : command_specs()) {
        const std::string name(s.name);
        // Being in the built list only lifts the demand to fail. Such a row is not run here, so
        // the list says nothing about whether it would succeed without a drawing.
        if (built.count(name) == 0) {
            // Any kind of error will do, be it a missing drawing or a command not available. The
            // snapshot's describe asks the narrower question and looks for one particular error.
            EXPECT_FALSE(s.run(session, nlohmann::json::object()).ok()) << s.name;
        }
        // Holds in both directions: a listed row must have a starter, and a row that gains one
        // must be added to the list.
        EXPECT_EQ(s.starter != nullptr, started.count(name) == 1) << s.name;
    }
}

// These commands answer with a Message that gives the reason in full, not with the Unavailable
// error. For that reason the snapshot below writes "built" for them, since it looks for
// Unavailable alone.
TEST(CommandTable, CommandsOutOfReachExplainThemselves) {
    Session session = Session::empty();
    const std::pair<const char*, const char*> cases[] = {
        {"attach",
         "ATTACH is not available yet: raster images and PDF/DWF/DGN underlays can't be shown yet"},
        {"share", "SHARE is not available yet: there is no online service to share through; EXPORT "
                  "or PUBLISH the drawing "
                  "and send the file"},
        {"3dorbit", "3DORBIT is not available yet: Vantor CAD draws in 2D (plan view) only"},
    };
    for (const auto& [name, text] : cases) {
        auto result = spec(name).run(session, nlohmann::json::object());
        // The error can be read only from a failed result, so the test has to stop here if the
        // command succeeded.
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(std::holds_alternative<EngineError::Message>(result.error().v)) << name;
        EXPECT_EQ(result.error().text(), text);
        // The params text says the same before the command is run, for whoever reads only the
        // description of the row.
        EXPECT_EQ(spec(name).params, "not available yet");
    }
}

// The whole table as it stands, row by row, so that moving rows between the
// families' files can never change a name, its order, its aliases or its
// flags without the change showing here.
std::string join(const std::vector<std::string_view>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The separator goes before every part but the first, so none is left at the end: View,
        // Zoom, In with " > " gives "View > Zoom > In". An empty list gives an empty string.
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// Whether a check lets the command run, and why not, for one session state.
std::string check_text(const CommandSpec& s, const FakeSession& view) {
    const auto reason = s.enabled(view);
    // An empty reason means the command may run. It is written as "ok" so that this column of the
    // line is never blank.
    return reason ? reason->text() : std::string("ok");
}

// One line per row: every field of the row, the availability check judged in
// three session states, and whether the runner is that of a family not built
// yet (judged by running it with no arguments in a session without drawings).
std::string describe(const CommandSpec& s) {
    FakeSession none;
    FakeSession doc;
    doc.doc = true;
    // The third state has a drawing and a selection. `erase.selection` is a row that tells all
    // three apart: "no drawing open / nothing selected / ok".
    FakeSession selected;
    selected.doc = true;
    selected.empty_selection = false;

    // A new session for each row, because commands that are built really run here and what one
    // leaves in its session must not reach the next row's result.
    Session session = Session::empty();
    const auto result = s.run(session, nlohmann::json::object());
    // The order of the three tests matters: the error exists only on failure, and std::get throws
    // if the variant holds another kind. Each test makes the next one valid. Other errors, such as
    // a missing drawing, leave the row marked as built.
    const bool unbuilt = !result.ok() &&
                         std::holds_alternative<EngineError::Unavailable>(result.error().v) &&
                         std::get<EngineError::Unavailable>(result.error().v).reason ==
                             zendral_engine::kNotAvailableYet;

    std::ostringstream line;
    // The choices stand in brackets because << binds tighter than ?:. From the menu on, the line
    // for `erase.selection` reads "Edit > Clear | Delete |  | {} | - | undo | no drawing open /
    // nothing selected / ok", followed by the built mark; the two blanks between bars are its
    // empty alias list.
    line << s.name << " | " << s.title << " | " << join(s.menu, " > ") << " | "
         << (s.shortcut ? std::string(*s.shortcut) : std::string("-")) << " | "
         << join(s.aliases, ",") << " | " << s.params << " | "
         << (s.interactive ? "machine" : "-") << (s.starter ? "+starter" : "") << " | "
         << (s.undoable ? "undo" : "no-undo") << (s.transparent ? " transparent" : "") << " | "
         << check_text(s, none) << " / " << check_text(s, doc) << " / "
         << check_text(s, selected) << " | " << (unbuilt ? "not built" : "built");
    return line.str();
}

// Compares the description of every row with the recorded file byte by byte. A wanted change to
// the table means that the file has to change with it; on a failure the new text is written out in
// full for that purpose.
TEST(CommandTableSnapshot, EveryRowIsAsRecorded) {
    std::string actual;
    // Every row ends in a line break, the last one too, so the recorded file must end in one as
    // well.
    for (const CommandSpec& s : command_specs()) actual += describe(s) + "\n";

    const std::filesystem::path golden = zendral_test::data_dir() / "command_table.txt";
    std::ifstream in(golden, std::ios::binary);
    std::stringstream expected;
    expected << in.rdbuf();
    if (actual != expected.str()) {
        // In a folder of this run's own, kept for whoever reads the failure:
        // runs side by side never write over each other's table.
        std::string folder =
            (std::filesystem::temp_directory_path() / "zendral-command-table-XXXXXX").string();
        // mkdtemp writes the folder's real name over the six X in the string itself. That is why
        // the path of the file is put together only after this call, and why a writable buffer is
        // handed over.
        const bool made = ::mkdtemp(folder.data()) != nullptr;
        const auto written = std::filesystem::path(folder) / "command_table.actual.txt";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the message names it. Without a folder nothing is written, and the
        // message says so.
        if (made) std::ofstream(written, std::ios::binary) << actual;
        std::istringstream a(actual), e(expected.str());
        std::string al, el;
        int n = 1;
        // Walks both texts together and stops at the first pair of rows that differ, leaving them
        // in el and al for the message. n starts at 1 and grows with each equal pair: if rows 1
        // and 2 agree and row 3 does not, n is 3. If the table only has extra rows at its end, n
        // is one more than the number of recorded rows.
        while (std::getline(e, el)) {
            if (!std::getline(a, al) || al != el) break;
            ++n;
        }
        // Shows just the first differing row, since one inserted row shifts all that follow and a
        // full listing would bury it. The rest can be had from the written file by comparing it
        // with the recorded one.
        FAIL() << "the table differs from " << golden << " at line " << n << "\nexpected: " << el
               << "\nactual:   " << al
               << (made ? "\n(the whole table was written to " + written.string() + ")"
                        : std::string("\n(no temporary folder for the whole table)"));
    }
}

} // namespace
