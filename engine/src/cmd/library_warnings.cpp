/*
 * Turns the warnings gathered while reading pattern and linetype files into sentences for people.
 * One overload of `said` switches on the kind of a warning and pairs an English template with the
 * line number, name and quoted piece that the template mentions. The list overload applies it to
 * each warning in turn, and `texts` reduces the results to plain strings for JSON output. No state
 * is kept between calls.
 */
#include "cmd/library_warnings.hpp"

#include <string>

namespace zendral_engine::cmd::library_warnings {

using zendral_model::library::files::Warning;
using zendral_model::library::files::WarningKind;

// The switch has no default label, so a compiler that checks enum switches can point at a kind
// added without a sentence. Each placeholder in a template needs an entry of the same name in the
// list beside it; rename both together. The header promises the same English as the reader's own
// text function, so a change of wording here has to be made there too.
UserText said(const Warning& w) {
    // Template values are passed as text, so the number is converted once for the cases below.
    const std::string line = std::to_string(w.line);
    const std::string& name = w.name;
    // What this holds depends on the kind: a field, a shape, an element, an option or a value.
    // Cases that use it pass it under a matching placeholder name; the others leave it out.
    const std::string& quoted = w.quoted;
    switch (w.kind) {
    // The one sentence without values, since it speaks of further problems and not of a single
    // line.
    case WarningKind::MoreNotListed:
        return UserText("more problems not listed");
    case WarningKind::LineTooLong:
        return UserText("line {line}: line too long; skipped", {{"line", line}});
    case WarningKind::NoName:
        return UserText("line {line}: a definition without a name; skipped", {{"line", line}});
    case WarningKind::BadName:
        return UserText("line {line}: a definition name that is too long or has control "
                        "characters; skipped",
                        {{"line", line}});
    case WarningKind::FamilyWithoutHeader:
        return UserText("line {line}: line family without a *NAME line before it; skipped",
                        {{"line", line}});
    case WarningKind::NoFamilies:
        return UserText("line {line}: pattern {name} has no line families; skipped",
                        {{"line", line}, {"name", name}});
    // Names the pattern that was turned away, whereas the linetype limit further down speaks of
    // all the rest at once.
    case WarningKind::TooManyPatterns:
        return UserText("line {line}: more than 4096 patterns; {name} skipped",
                        {{"line", line}, {"name", name}});
    // Adjacent string literals join into one template, so the space before the break belongs to
    // the sentence.
    case WarningKind::PatternTwice:
        return UserText("line {line}: pattern {name} is defined twice; the first definition is "
                        "kept",
                        {{"line", line}, {"name", name}});
    case WarningKind::TooManyFamilies:
        return UserText("line {line}: pattern {name}: more than 1024 line families; skipped",
                        {{"line", line}, {"name", name}});
    case WarningKind::TooManyDashes:
        return UserText("line {line}: pattern {name}: more than 256 dashes in a line family; "
                        "skipped",
                        {{"line", line}, {"name", name}});
    case WarningKind::FamilyNotANumber:
        return UserText("line {line}: pattern {name}: `{field}` is not a number; skipped",
                        {{"line", line}, {"name", name}, {"field", quoted}});
    case WarningKind::FamilyTooShort:
        return UserText("line {line}: pattern {name}: a line family needs angle, x, y, delta-x "
                        "and delta-y; skipped",
                        {{"line", line}, {"name", name}});
    case WarningKind::FamilyZeroSpacing:
        return UserText("line {line}: pattern {name}: a line family with zero spacing "
                        "(delta-y); skipped",
                        {{"line", line}, {"name", name}});
    case WarningKind::PatternLineWithoutHeader:
        return UserText("line {line}: pattern line without a *NAME line before it; skipped",
                        {{"line", line}});
    case WarningKind::NoPatternLine:
        return UserText("line {line}: linetype {name} has no pattern line; skipped",
                        {{"line", line}, {"name", name}});
    case WarningKind::TooManyLinetypes:
        return UserText("line {line}: more than 4096 linetypes; the rest are skipped",
                        {{"line", line}});
    case WarningKind::LinetypeTwice:
        return UserText("line {line}: linetype {name} is defined twice; the first definition "
                        "is kept",
                        {{"line", line}, {"name", name}});
    case WarningKind::ShapeLeftOut:
        return UserText("line {line}: linetype {name}: shape {shape} needs an SHX shape file, "
                        "which Vantor CAD can't read; left out",
                        {{"line", line}, {"name", name}, {"shape", quoted}});
    case WarningKind::UnknownAlignment:
        return UserText("line {line}: linetype {name}: unknown alignment `{field}` (expected "
                        "A); skipped",
                        {{"line", line}, {"name", name}, {"field", quoted}});
    // Square brackets here and in the cases on unclosed and incomplete elements are plain text;
    // curly braces mark the placeholders.
    case WarningKind::StrayCloseBracket:
        return UserText("line {line}: linetype {name}: a ] without its [; skipped",
                        {{"line", line}, {"name", name}});
    case WarningKind::TooManyElements:
        return UserText("line {line}: linetype {name}: more than 256 elements; skipped",
                        {{"line", line}, {"name", name}});
    case WarningKind::Unclosed:
        return UserText("line {line}: linetype {name}: an unclosed [ or \"; skipped",
                        {{"line", line}, {"name", name}});
    case WarningKind::IncompleteElement:
        return UserText("line {line}: linetype {name}: `{element}` is not a complete [ ] "
                        "element; skipped",
                        {{"line", line}, {"name", name}, {"element", quoted}});
    case WarningKind::NotADashLength:
        return UserText("line {line}: linetype {name}: `{field}` is not a dash length; skipped",
                        {{"line", line}, {"name", name}, {"field", quoted}});
    case WarningKind::NoDashes:
        return UserText("line {line}: linetype {name}: no dashes; skipped",
                        {{"line", line}, {"name", name}});
    case WarningKind::ZeroLength:
        return UserText("line {line}: linetype {name}: every element has zero length; skipped",
                        {{"line", line}, {"name", name}});
    case WarningKind::BadEmbeddedText:
        return UserText("line {line}: linetype {name}: embedded text that is too long or has "
                        "control characters; skipped",
                        {{"line", line}, {"name", name}});
    // From here on the sentences carry "text element:" after the linetype name, so that a bad
    // rotation or scale is not taken for a fault in the dashes.
    case WarningKind::TextNoComma:
        return UserText("line {line}: linetype {name}: text element: expected a comma after "
                        "the text; skipped",
                        {{"line", line}, {"name", name}});
    case WarningKind::TextNoStyle:
        return UserText("line {line}: linetype {name}: text element: the text style is "
                        "missing; skipped",
                        {{"line", line}, {"name", name}});
    case WarningKind::TextNotKeyValue:
        return UserText("line {line}: linetype {name}: text element: `{field}` is not "
                        "key=value; skipped",
                        {{"line", line}, {"name", name}, {"field", quoted}});
    case WarningKind::TextBadRotation:
        return UserText("line {line}: linetype {name}: text element: bad rotation `{value}`; "
                        "skipped",
                        {{"line", line}, {"name", name}, {"value", quoted}});
    case WarningKind::TextBadScale:
        return UserText("line {line}: linetype {name}: text element: bad scale `{value}`; "
                        "skipped",
                        {{"line", line}, {"name", name}, {"value", quoted}});
    case WarningKind::TextBadXOffset:
        return UserText("line {line}: linetype {name}: text element: bad X offset `{value}`; "
                        "skipped",
                        {{"line", line}, {"name", name}, {"value", quoted}});
    case WarningKind::TextBadYOffset:
        return UserText("line {line}: linetype {name}: text element: bad Y offset `{value}`; "
                        "skipped",
                        {{"line", line}, {"name", name}, {"value", quoted}});
    case WarningKind::TextUnknownOption:
        return UserText("line {line}: linetype {name}: text element: unknown option "
                        "`{option}`; skipped",
                        {{"line", line}, {"name", name}, {"option", quoted}});
    }
    // A function with a result must not run off its end, and an enum object can hold a number that
    // matches no enumerator. Such a warning gives an empty text instead of undefined behaviour.
    return UserText(); // not reached: every kind has its sentence above
}

// The result has one entry per warning at the same index, so the two lists can be matched by
// position; an empty list gives an empty result. The inner call picks the other overload by its
// argument type, so this is not recursion.
std::vector<UserText> said(const std::vector<Warning>& warnings) {
    std::vector<UserText> out;
    out.reserve(warnings.size());
    for (const Warning& w : warnings) out.push_back(said(w));
    return out;
}

// Takes the lines that `said` made and asks each for its English text, so a JSON caller gets the
// same wording whatever language the command line speaks.
std::vector<std::string> texts(const std::vector<UserText>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const UserText& line : lines) out.push_back(line.text());
    return out;
}

} // namespace zendral_engine::cmd::library_warnings
