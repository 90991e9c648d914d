/*
 * Checks the game's scripts and their data tables without running them, and formats the findings
 * as text lines, a summary or JSON. CheckGame runs one Checker: it loads the tables, tokenizes
 * every readable script, and only then checks the scripts one by one, because a jump may lead into
 * a script that sorts later. Statements are taken in written order, without following jumps, while
 * members track the choice rows, mask entries and page text set so far. Error and Warning take
 * their position from m_CurrentName and m_Line, so these must be set before a check reports
 * anything. Script data stays in Shift-JIS and is converted to UTF-8 as it enters a finding.
 */
#include "script/GameCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <map>
#include <set>

#include "core/ResourceSource.h"
#include "platform/Encoding.h"
#include "res/ArcArchive.h"
#include "res/IconTable.h"
#include "res/IniFile.h"
#include "save/SpeakerTable.h"
#include "script/CommandTable.h"
#include "script/GameCheckExtras.h"
#include "script/ParsedCommand.h"
#include "script/ScriptStore.h"
#include "script/SjisText.h"
#include "script/VariableStore.h"

namespace {

// What each parameter of a command is, one letter per position; the last
// letter repeats when it is '*' (anything) or 'K' (conditions and connectors).
//   n value operand        d value or a word ("Def", "ALL")   v variable
//   l label                s script                            w word or text
//   B background picture   C character picture                P picture (either archive)
//   c sound channel        f sound file of the channel         m movie
struct ParamRule {
    // Compared without regard to ASCII case, like the names in CommandTable.
    const char* name;
    // Both bounds are inclusive; equal bounds mean an exact count, and the error message is worded
    // accordingly.
    int minParams;
    int maxParams;
    // May be shorter than maxParams: KindAt decides what the positions past its end count as.
    const char* kinds;
};

// Upper bound for commands with an open-ended parameter list; the count error prints it as "any".
constexpr int kAny = ParsedCommand::kMaxParams;

// Commands known to CommandTable but without a row here, such as Face or Blur, get neither a count
// check nor a check by kind. In "lK" for If, parameter 1 is a label and all later ones alternate
// between conditions and connectors.
constexpr ParamRule kRules[] = {
    {"Mov", 2, 2, "vn"},
    {"Add", 2, 2, "vn"},
    {"Sub", 2, 2, "vn"},
    {"Mul", 2, 2, "vn"},
    {"Div", 2, 2, "vn"},
    {"Mod", 2, 2, "vn"},
    {"Inc", 1, 1, "v"},
    {"Dec", 1, 1, "v"},
    {"Rnd", 3, 3, "vnn"},
    {"If", 2, kAny, "lK"},
    {"Ifs", 3, kAny, "slK"},
    {"Jump", 1, 2, "ls"},
    {"JumpR", 1, 2, "ls"},
    {"JumpClear", 0, 0, ""},
    {"Return", 0, 0, ""},
    {"SyncStart", 0, 0, ""},
    {"SyncEnd", 1, 1, "v"},
    {"SceneSet", 1, 1, "w"},
    {"CR", 0, 0, ""},
    {"KW", 0, 0, ""},
    {"TW", 0, 1, "n"},
    {"WinClear", 0, 0, ""},
    {"WinFrame", 1, 1, "w"},
    {"WinPos", 2, 2, "dd"},
    {"WinFontColor", 3, 3, "nnn"},
    {"/WinFontColor", 0, 0, ""},
    {"WinFontSize", 2, 2, "nn"},
    {"WinCurrent", 1, 1, "n"},
    {"WinNumber", 1, 3, "nww"},
    {"WinRubi", 2, 2, "ww"},
    {"WinSetPry", 3, 3, "nnn"},
    {"WinDisplay", 1, 1, "w"},
    {"MessageSpeed", 1, 2, "ww"},
    {"WinImage", 1, 1, "P"},
    {"WinType", 1, 1, "w"},
    {"SltAdd", 2, 4, "n"},  // the texts are sorted out by count
    {"SltAddR", 2, 4, "n"},
    {"SltDel", 1, 1, "d"},
    {"SltRun", 0, 0, ""},
    {"SltMaskAdd", 5, 5, "nlnnn"},
    {"SltMaskDel", 1, 1, "d"},
    {"SltMaskSet", 1, 1, "P"},
    {"SltMaskRun", 0, 0, ""},
    {"SltPlaceAdd", 4, 5, "nCBls"},
    {"SltPlaceAddR", 4, 5, "nCBls"},
    {"SltPlaceDel", 1, 1, "d"},
    {"SltPlaceRun", 1, 1, "B"},
    {"SndLoad", 2, 2, "cf"},
    {"SndPlay", 2, 6, "cf*"},
    {"SndStop", 1, 3, "c*"},
    {"MoviePlay", 1, 1, "m"},
    {"CursorSet", 0, kAny, "*"},
    {"SystemIcon", 1, 1, "w"},
    {"TitleReturn", 0, 1, "w"},
    {"WaitIcon", 1, 1, "w"},
    {"SysLock", 1, 1, "w"},
    {"Date", 0, 1, "w"},
    {"DateWin", 0, kAny, "*"},
    {"PlayStart", 0, 0, ""},
    {"PlayEnd", 0, 0, ""},
    {"BgSet", 1, 1, "B"},
    {"BgSetXY", 2, 2, "nn"},
    {"BgSetColor", 3, 3, "nnn"},
    {"BgSetRate", 1, 1, "d"},
    {"BgSetARGB", 5, 5, "nnnnn"},
    {"ChrSet", 2, 2, "nC"},
    {"ChrSetXY", 3, 4, "nnnn"},
    {"ChrSetPry", 1, 5, "nnnnn"},
    {"ChrDel", 1, 1, "d"},
    {"ChrSetARGB", 5, 5, "nnnnn"},
    {"ChrMove", 6, 8, "nnnnnnww"},
    {"BgMove", 6, 8, "nnnnnnww"},
    {"UpDate", 0, kAny, "w*"},
    {"Effect", 1, kAny, "w*"},
    {"VormiEffect", 1, 2, "wP"},
    {"Reversal", 1, 1, "w"},
};

// Returns a pointer into the static table, so it stays valid; null means that the command has no
// rule, not that it is unknown.
const ParamRule* FindRule(std::string_view name) {
    for (const ParamRule& r : kRules)
        if (script::EqualNoCase(name, r.name)) return &r;
    return nullptr;
}

// Kind of parameter n, counted from 1. With "lK", n = 5 lies past the end and repeats 'K'; with
// "n" for SltAdd, n = 2 gives '*', because a final 'n' does not repeat.
char KindAt(const ParamRule* rule, int n) {
    if (!rule) return '*';
    const std::string_view kinds(rule->kinds);
    // Also keeps back() below from being called on an empty view.
    if (kinds.empty()) return '*';
    if (static_cast<std::size_t>(n) <= kinds.size()) return kinds[static_cast<std::size_t>(n) - 1];
    const char last = kinds.back();
    return (last == '*' || last == 'K') ? last : '*';
}

// Strips spaces and tabs bytewise. This cannot cut a Shift-JIS character in half, since second
// bytes start at 0x40, above both.
std::string Trim(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return std::string(t);
}

// Accepts one optional sign and then digits only: "-3" and "+5" pass, while "", "-" and "1 2"
// fail. The size of the number is not checked.
bool IsInteger(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i >= t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

// Gives the index of the channel name, or -1. CheckSound relies on this order: 0-1 are bgm, 2-4 se
// and 5-12 voice, so a new name must go into its group and the limits there must follow.
int SoundChannel(std::string_view name) {
    static const char* const kNames[] = {"bgm01",   "bgm02",   "se01",    "se02",    "se03",
                                         "voice01", "voice02", "voice03", "voice04", "voice05",
                                         "voice06", "voice07", "voice08"};
    for (int i = 0; i < 13; ++i)
        if (script::EqualNoCase(name, kNames[i])) return i;
    return -1;
}

// A null source counts as not having the file, so each name looked up in an archive that was not
// supplied is reported as not found.
bool Has(IResourceSource* source, const std::string& name) {
    std::uint32_t size = 0;
    return source && source->GetSize(name.c_str(), size);
}

// Expects Shift-JIS. Text that is already UTF-8 must not be passed through it, as it would be
// converted twice.
std::string Quote(std::string_view sjis) { return "\"" + platform::ToUtf8(sjis) + "\""; }

// Offsets of the line ends (CR) of a text, for line numbers by binary search.
std::vector<std::size_t> LineEnds(std::string_view text) {
    // The offsets come out in ascending order, which the binary search in LineAt depends on.
    std::vector<std::size_t> ends;
    for (std::size_t i = text.find('\r'); i != std::string_view::npos; i = text.find('\r', i + 1))
        ends.push_back(i);
    return ends;
}

int LineAt(const std::vector<std::size_t>& ends, std::size_t offset) {
    return 1 + static_cast<int>(std::lower_bound(ends.begin(), ends.end(), offset) - ends.begin());
}

// The size test makes the suffix safe to cut off and also rejects a bare ".txt".
bool IsScriptName(std::string_view name) {
    return name.size() > 4 && script::EqualNoCase(name.substr(name.size() - 4), ".txt");
}

// Holds the state of one check run. It is meant for a single Run, because the result is moved out
// at the end and the tables and stores are not reset.
class Checker {
  public:
    // Keeps only a reference, so the input must live until Run has returned.
    explicit Checker(const GameCheckInput& in) : m_In(in) {}

    // The order of the steps matters: tables first, since the statement checks consult them, then
    // all stores, then the checks across scripts.
    GameCheckResult Run() {
        LoadTables();
        std::vector<std::string> names;
        for (const std::string& n : m_In.scriptNames)
            if (IsScriptName(n)) names.push_back(n);
        // Gives the same order of work whatever order the archive lists its members in.
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) {
            std::string text;
            // An unreadable script gets no store, so jumps into it are reported as well, as a
            // script not found.
            if (!ReadMember(n, text)) {
                Add(n, 0, true, "script cannot be read from Script.arc");
                continue;
            }
            // The folded name is the key of both maps, so a script is found under any spelling
            // that folds to the same key.
            ScriptStore& store = m_Stores[FoldArcName(n)];
            // Must come before the next statement, which moves the text away.
            store.Tokenize(text);
            m_Texts[FoldArcName(n)] = std::move(text);
        }
        // Second pass, now that each readable script has its labels in m_Stores and CheckTarget
        // can look into any of them.
        for (const std::string& n : names) {
            auto it = m_Stores.find(FoldArcName(n));
            if (it == m_Stores.end()) continue;
            CheckScript(n, it->second, m_Texts[it->first]);
            ++m_Result.scriptsChecked;
        }
        CheckExtras();
        // Findings do not arrive in line order: label warnings precede the statement checks, and
        // page and mask warnings point back to earlier lines. The stable sort keeps findings of
        // one line in the order they were made.
        std::stable_sort(m_Result.findings.begin(), m_Result.findings.end(),
                         [](const CheckFinding& a, const CheckFinding& b) {
                             if (a.script != b.script) return a.script < b.script;
                             return a.line < b.line;
                         });
        return std::move(m_Result);
    }

  private:
    // Reads a member of the script archive, which also holds the tables. On failure out keeps its
    // old content, so callers must test the result before using it.
    bool ReadMember(const std::string& name, std::string& out) {
        std::vector<std::uint8_t> bytes;
        if (!m_In.scripts || !m_In.scripts->ReadAll(name.c_str(), bytes)) return false;
        out.assign(bytes.begin(), bytes.end());
        return true;
    }

    // Each table is optional to the run: without one, the checks that need it are skipped or
    // report its absence at the point of use. That is why iconlist.csv and InstantChange.csv give
    // no finding here, but only once a script uses them.
    void LoadTables() {
        std::string csv;
        if (ReadMember("num.csv", csv)) {
            // When the table does not load, the flag stays false and unknown variables are not
            // reported, which avoids an error for nearly each operand.
            m_HaveVariables = m_Variables.LoadTable(csv);
        } else {
            Add("num.csv", 0, true, "variable table num.csv missing from Script.arc");
        }
        if (ReadMember(kSpeakerCsvName, csv)) {
            // Needed only while the names are copied into m_Speakers; on the heap, it is released
            // at the end of this block.
            auto table = std::make_unique<SpeakerTable>();
            table->Clear();
            const int rows =
                table->Parse(reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size());
            // The row count is capped at the size of the table, so a longer name.csv cannot make
            // the loop index past m_Names.
            for (int i = 0; i < std::min(rows, SpeakerTable::kCount); ++i)
                m_Speakers.insert(std::string(script::FieldText(table->m_Names[i])));
            // Set apart from the set itself, since a table with no names is still a table and its
            // absence must not be confused with that.
            m_HaveSpeakers = true;
        } else {
            Add("name.csv", 0, false, "speaker table name.csv missing from Script.arc");
        }
        if (ReadMember(IconTable::kFileName, csv)) {
            m_Icons = std::make_unique<IconTable>();
            const int rows =
                m_Icons->Parse(reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size());
            for (int r = 0; r < std::min(rows, IconTable::kMaxRows); ++r) {
                const char* picture = m_Icons->PictureName(r);
                // Rows without a picture name are passed over; only a name that is given must
                // exist in Pict.arc.
                if (picture && *picture && !Has(m_In.pictures, picture))
                    Add(IconTable::kFileName, r + 2, true,
                        "icon " + Quote(script::FieldText(m_Icons->Row(r).iconName)) +
                            ": picture " + Quote(picture) + " not found in Pict.arc");
            }
        }
        if (ReadMember("InstantChange.csv", csv)) {
            m_InstantChange = std::make_unique<CIniFile>();
            m_InstantChange->Parse(csv);
        }
    }

    void CheckExtras() {
        ExtrasCheckInput in;
        in.scripts = m_In.scripts;
        in.pictures = m_In.pictures;
        in.bgm = m_In.bgm;
        in.scriptExists = [this](std::string_view n) { return m_Stores.count(FoldArcName(n)) != 0; };
        // Without a variable table the callback stays empty, and the receiving side can tell
        // "cannot check" from "does not exist".
        if (m_HaveVariables)
            in.variableExists = [this](std::string_view n) { return m_Variables.Find(n) >= 0; };
        CheckExtrasTables(in, [this](const char* table, bool error, std::string message) {
            Add(table, 0, error, std::move(message));
        });
    }

    // UpDate InstantChange, NAME: the definition and every picture of it.
    void CheckInstantChange(std::string_view name, const std::string& where) {
        // A definition NAME consists of a count key and one key per picture: with a count of 2
        // these are NAME_0 and NAME_1.
        const std::string n(name);
        if (!m_InstantChange) {
            Error(where + ": InstantChange.csv missing from Script.arc");
            return;
        }
        const std::string countText = m_InstantChange->Get(n + platform::Sjis("_枚数"));
        const int count = VariableStore::ReadInt(countText);
        // Covers a missing key, a text that gives no positive number, and zero or negative counts;
        // the loop below would silently check nothing for them.
        if (countText.empty() || count < 1) {
            Error(where + ": InstantChange definition " + Quote(n) + " has no picture count");
            return;
        }
        for (int k = 0; k < count; ++k) {
            const std::string key = n + "_" + std::to_string(k);
            const std::string value = m_InstantChange->Get(key);
            if (value.empty()) {
                Error(where + ": InstantChange key " + Quote(key) + " missing");
                // Goes on with the next key, so one run lists all gaps in the definition.
                continue;
            }
            // The picture is the part before the first comma: "a.bmp,100" gives "a.bmp". Without a
            // comma find returns npos and the whole value is taken.
            const std::string picture = value.substr(0, value.find(','));
            if (!Has(m_In.pictures, picture))
                Error(where + ": InstantChange picture " + Quote(picture) +
                      " not found in Pict.arc");
        }
    }

    // A ruby is kept up to 15 bytes and drawn at half the text's width.
    void CheckRuby(std::string_view base, std::string_view ruby, const std::string& where) {
        // Counts characters, not bytes, because a Shift-JIS character can take two.
        auto chars = [](std::string_view t) {
            int n = 0;
            for (std::size_t i = 0; i < t.size(); i += script::CharLen(t, i)) ++n;
            return n;
        };
        // Only one of the two warnings is given, the byte limit first. For the width, each base
        // character has room for two ruby characters: a base of 2 accepts 4 and warns at 5.
        if (ruby.size() > 15) {
            Warning(where + ": ruby " + Quote(ruby) + " is cut to 15 bytes");
        } else if (chars(ruby) > 2 * chars(base)) {
            Warning(where + ": ruby " + Quote(ruby) + " is wider than its base " + Quote(base));
        }
    }

    // "{name}" in text places an icon of the icon list.
    void CheckIcons(std::string_view text) {
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t n = script::CharLen(text, i);
            // The length test matters: 0x7B and 0x7D, the codes of the braces, can also be the
            // second byte of a Shift-JIS character. Stepping by CharLen and accepting only single
            // bytes avoids taking those for braces.
            if (n == 1 && text[i] == '{') {
                // Finds the closing brace by the same stepping. If there is none, j runs to the
                // end, the rest of the text counts as the icon name, and the outer loop then ends.
                std::size_t j = i + 1;
                while (j < text.size() && !(text[j] == '}' && script::CharLen(text, j) == 1))
                    j += script::CharLen(text, j);
                const std::string icon(text.substr(i + 1, j - i - 1));
                if (!m_Icons) {
                    Error("icon " + Quote(icon) + " used but iconlist.csv is missing");
                    // One error per statement is enough here, as each further icon would fail for
                    // the same reason.
                    return;
                }
                if (m_Icons->FindRow(icon.c_str()) < 0)
                    Error("icon " + Quote(icon) + " not in iconlist.csv");
                i = j + 1;
                continue;
            }
            i += n;
        }
    }

    // Converts the script name, but takes the message as it is: callers must have built it in
    // UTF-8, using Quote for anything read from the scripts.
    void Add(std::string_view script, int line, bool error, std::string message) {
        m_Result.findings.push_back(
            CheckFinding{platform::ToUtf8(script), line, error, std::move(message)});
    }

    // Null when no readable script has this name; CheckTarget relies on that to report a missing
    // script.
    const ScriptStore* Store(std::string_view name) const {
        auto it = m_Stores.find(FoldArcName(name));
        return it == m_Stores.end() ? nullptr : &it->second;
    }

    // A label in a script (the current one when file is empty).
    void CheckTarget(std::string_view label, std::string_view file, const std::string& where) {
        // Starts from the script being checked and switches only when a file is named. A missing
        // script ends the check, since target would be null at FindLabel.
        const ScriptStore* target = m_Current;
        std::string targetName = m_CurrentName;
        if (!file.empty()) {
            target = Store(file);
            targetName = std::string(file);
            if (!target) {
                Error(where + ": script " + Quote(file) + " not found in Script.arc");
                return;
            }
        }
        // An empty label is an error even when the script exists; there is no default of jumping
        // to its start.
        if (label.empty()) {
            Error(where + ": no label given");
            return;
        }
        if (target->FindLabel(label) < 0)
            Error(where + ": label " + Quote(label) + " not found in " + Quote(targetName));
    }

    // Accepts an empty operand, an integer or a known variable. Anything else is sorted by its
    // first byte, so "abc" is reported as an unknown variable and "12x" as a bad number.
    void CheckOperand(std::string_view raw, const std::string& where) {
        const std::string t = Trim(raw);
        if (t.empty() || IsInteger(t)) return;
        if (m_HaveVariables && m_Variables.Find(t) >= 0) return;
        // t is not empty here, because the first test has returned for that. The conversion to
        // unsigned is needed for the comparisons with bytes of 0x80 and above.
        const auto c = static_cast<unsigned char>(t[0]);
        const bool nameLike = platform::IsSjisLead(c) || c == '_' || (c >= 'A' && c <= 'Z') ||
                              (c >= 'a' && c <= 'z') || c >= 0xA1;
        if (nameLike) {
            // Without the variable table a name cannot be judged and passes; a malformed number is
            // still reported.
            if (m_HaveVariables)
                Error(where + ": unknown variable " + Quote(t) + " (not in num.csv)");
        } else {
            Error(where + ": bad number " + Quote(t));
        }
    }

    // Splits at the first run of operator characters: in "A>=5" op is 1 and end is 3, giving the
    // operands "A" and "5". The bytewise search cannot hit the second half of a Shift-JIS
    // character, since all four characters lie below 0x40.
    void CheckCondition(std::string_view cond, const std::string& where) {
        const std::size_t op = cond.find_first_of("=!<>");
        if (op == std::string_view::npos) {
            Error(where + ": condition " + Quote(cond) + " has no operator");
            return;
        }
        std::size_t end = op;
        while (end < cond.size() &&
               std::string_view("=!<>").find(cond[end]) != std::string_view::npos)
            ++end;
        CheckOperand(cond.substr(0, op), where);
        CheckOperand(cond.substr(end), where);
    }

    // The kind selects the archive: 'B' looks in Pict.arc, 'C' in Pict2.arc, anything else in
    // both. An empty name passes without a finding.
    void CheckPicture(std::string_view name, char kind, const std::string& where) {
        const std::string n(name);
        if (n.empty()) return;
        if (kind == 'B') {
            if (!Has(m_In.pictures, n))
                Error(where + ": picture " + Quote(n) + " not found in Pict.arc");
        } else if (kind == 'C') {
            if (!Has(m_In.pictures2, n))
                Error(where + ": picture " + Quote(n) + " not found in Pict2.arc");
        } else if (!Has(m_In.pictures, n) && !Has(m_In.pictures2, n)) {
            Error(where + ": picture " + Quote(n) + " not found in Pict.arc or Pict2.arc");
        }
    }

    void CheckSound(int channel, std::string_view name, const std::string& where) {
        const std::string n(name);
        // A channel below 0 has been reported with its own parameter already. "BUF" is accepted as
        // a word of its own and is not looked up as a sound.
        if (n.empty() || channel < 0 || script::EqualNoCase(n, "BUF")) return;
        // The limits follow the name order in SoundChannel. The se channels accept a sound from
        // either Se.arc or Voice.arc.
        if (channel <= 1) {
            if (!Has(m_In.bgm, n)) Error(where + ": sound " + Quote(n) + " not found in Bgm.arc");
        } else if (channel <= 4) {
            if (!Has(m_In.se, n) && !Has(m_In.voice, n))
                Error(where + ": sound " + Quote(n) + " not found in Se.arc or Voice.arc");
        } else if (!Has(m_In.voice, n)) {
            Error(where + ": voice " + Quote(n) + " not found in Voice.arc");
        }
    }

    // Checks one parsed command in three stages: its name, its parameter count and kinds, and then
    // what its parameters mean together. An unknown name ends the check, as nothing is known about
    // its parameters.
    void CheckCommand(const ParsedCommand& cmd) {
        const std::string name(cmd.Name());
        const std::string where = platform::ToUtf8(name);
        if (m_Commands.Find(name) < 0) {
            Error("unknown command " + Quote(name));
            return;
        }
        const ParamRule* rule = FindRule(name);
        const int count = cmd.m_ParamCount;
        // A wrong count does not stop the check; the parameters that are present are still
        // examined. SltAdd with one parameter gives "takes 2 to 4 parameters, not 1".
        if (rule && (count < rule->minParams || count > rule->maxParams)) {
            std::string range =
                rule->minParams == rule->maxParams
                    ? std::to_string(rule->minParams)
                    : std::to_string(rule->minParams) + " to " +
                          (rule->maxParams == kAny ? std::string("any")
                                                   : std::to_string(rule->maxParams));
            Error(where + " takes " + range + " parameter" + (rule->maxParams == 1 ? "" : "s") +
                  ", not " + std::to_string(count));
        }
        // Carries the channel from a 'c' parameter to the 'f' after it, so a rule must place 'c'
        // first; otherwise CheckSound sees -1 and checks nothing.
        int channel = -1;
        // 'K' parameters alternate, beginning with a condition: for If, parameter 2 is a
        // condition, 3 a connector, 4 a condition again.
        bool conditionNext = true;
        for (int n = 1; n <= count; ++n) {
            const std::string_view p = cmd.Param(n);
            const std::string at = where + " parameter " + std::to_string(n);
            switch (KindAt(rule, n)) {
                case 'n':
                    CheckOperand(p, at);
                    break;
                case 'd':
                    if (!script::EqualNoCase(p, "Def") && !script::EqualNoCase(p, "ALL"))
                        CheckOperand(p, at);
                    break;
                case 'v':
                    if (m_HaveVariables && m_Variables.Find(p) < 0)
                        Error(at + ": unknown variable " + Quote(p) + " (not in num.csv)");
                    break;
                case 'B':
                case 'C':
                case 'P':
                    CheckPicture(p, KindAt(rule, n), at);
                    break;
                case 'c':
                    channel = SoundChannel(p);
                    if (channel < 0) Error(at + ": unknown sound channel " + Quote(p));
                    break;
                case 'f':
                    CheckSound(channel, p, at);
                    break;
                case 'm':
                    // The callback is optional; without it movie names are not checked.
                    if (m_In.movieExists && !p.empty() && !m_In.movieExists(p))
                        Error(at + ": movie " + Quote(p) + " not found in Movie/");
                    break;
                case 'K':
                    if (conditionNext) {
                        CheckCondition(p, at);
                    } else if (!p.empty() && p[0] != '|' && p[0] != '&') {
                        Error(at + ": connector " + Quote(p) + " is neither \"&\" nor \"|\"");
                    }
                    // Flips even after an error, so one bad parameter does not shift the meaning
                    // of those behind it.
                    conditionNext = !conditionNext;
                    break;
                // Words, texts and free parameters need no check. Labels and scripts also end up
                // here, because they must be looked up as a pair, which CheckTargets does.
                default:
                    break;
            }
        }
        CheckTargets(cmd, where);
    }

    // Handles what a single parameter letter cannot express: label and script pairs, and commands
    // whose effect lasts beyond their own statement. The latter update the rows, mask entries,
    // font cell and page that later commands are checked against.
    void CheckTargets(const ParsedCommand& cmd, const std::string& where) {
        const std::string_view name = cmd.Name();
        auto is = [&](const char* n) { return script::EqualNoCase(name, n); };
        if (is("Jump") || is("JumpR")) {
            CheckTarget(cmd.Param(1), cmd.Param(2), where);
        } else if (is("If")) {
            CheckTarget(cmd.Param(1), "", where);
        } else if (is("Ifs")) {
            // Ifs names the script first and the label second, the reverse of Jump.
            CheckTarget(cmd.Param(2), cmd.Param(1), where);
        } else if (is("WinRubi")) {
            CheckRuby(cmd.Param(1), cmd.Param(2), where);
            // Only the base text takes up room on the line, so the ruby itself is left out of the
            // page.
            AddToPage(std::string(cmd.Param(1)));
        } else if (is("UpDate") && script::EqualNoCase(cmd.Param(1), "InstantChange")) {
            CheckInstantChange(cmd.Param(2), where);
        } else if (is("SltPlaceAdd") || is("SltPlaceAddR")) {
            CheckTarget(cmd.Param(4), cmd.Param(5), where);
        } else if (is("SltAdd") || is("SltAddR")) {
            CheckOperand(cmd.Param(1), where + " parameter 1");
            // Assignments are never carried out here, so a row given by a variable is evaluated
            // with what the store holds after loading, not with its value during play.
            const int row = m_Variables.Evaluate(cmd.Param(1));
            if (row < 0 || row >= 5) {
                Error(where + ": choice row " + std::to_string(row) + " outside 0 to 4");
            } else {
                // Only rows 0 to 4 are kept; a row outside has its error and must not influence
                // the search for gaps at SltRun.
                m_Rows.insert(row);
            }
            // The count decides the layout: 4 is row, label, script, text; 3 is row, label, text;
            // 2 is row and text without a target.
            if (cmd.m_ParamCount == 4) CheckTarget(cmd.Param(2), cmd.Param(3), where);
            if (cmd.m_ParamCount == 3) CheckTarget(cmd.Param(2), "", where);
            const std::string_view rowText = cmd.Param(cmd.m_ParamCount);
            // Measured in bytes, so a double-byte character counts as two byte widths.
            const int width = static_cast<int>(rowText.size()) * kCheckChoiceByteWidth;
            // With a single parameter the last one is the row number itself, which must not be
            // measured as text.
            if (cmd.m_ParamCount >= 2 && width > kCheckChoiceStripWidth)
                Warning(where + ": row text " + Quote(rowText) + " is " + std::to_string(width) +
                        " pixels wide; the choice strip shows " +
                        std::to_string(kCheckChoiceStripWidth));
        } else if (is("SltDel")) {
            if (script::EqualNoCase(cmd.Param(1), "all")) {
                m_Rows.clear();
            } else {
                // Erasing a row that is not set does nothing, so this is not reported.
                m_Rows.erase(m_Variables.Evaluate(cmd.Param(1)));
            }
        } else if (is("SltMaskSet")) {
            // Kept until SltMaskRun, because entries may be added before or after the picture is
            // set.
            m_MaskPicture = std::string(cmd.Param(1));
        } else if (is("SltMaskAdd")) {
            CheckTarget(cmd.Param(2), "", where);
            const int index = m_Variables.Evaluate(cmd.Param(1));
            int rgb[3];
            // Stays true only while each component so far is a plain integer; once it is false the
            // remaining components become 0 and the colour is not used.
            bool literal = true;
            for (int k = 0; k < 3; ++k) {
                const std::string t = Trim(cmd.Param(3 + k));
                literal = literal && IsInteger(t);
                // Components are limited to one byte each, so 300 counts as 255 and the packing
                // below cannot spill into the neighbouring component.
                rgb[k] = literal ? std::clamp(std::atoi(t.c_str()), 0, 255) : 0;
            }
            // Colours held in variables are only known when the game runs.
            if (literal) {
                // Packed as 0xRRGGBB: (255, 128, 0) becomes 0xFF8000. A second SltMaskAdd with the
                // same index replaces the first, line included.
                m_MaskEntries[index] = MaskUse{
                    m_Line, static_cast<std::uint32_t>((rgb[0] << 16) | (rgb[1] << 8) | rgb[2])};
            } else {
                // An older literal colour at this index is no longer in force, so it must go or it
                // would be checked in place of the new one.
                m_MaskEntries.erase(index);
            }
        } else if (is("SltMaskDel")) {
            if (script::EqualNoCase(cmd.Param(1), "all")) {
                m_MaskEntries.clear();
            } else {
                m_MaskEntries.erase(m_Variables.Evaluate(cmd.Param(1)));
            }
        } else if (is("SltMaskRun")) {
            CheckMaskColours();
        } else if (is("WinFontSize")) {
            // The parameters are offsets to the basic cell of 22: a value of 4 gives 26. The page
            // is measured with the cell in force when its layout is checked, not with the one at
            // each piece.
            m_CellWidth = 22 + m_Variables.Evaluate(cmd.Param(1));
            m_CellHeight = 22 + m_Variables.Evaluate(cmd.Param(2));
        } else if (is("CR")) {
            // A line break is a piece of its own, so the layout sees it between the texts.
            AddToPage("\n");
        } else if (is("SltRun")) {
            CheckPageLayout();  // the list clears the page
            // Must be ruled out first, because *rbegin() on an empty set is undefined.
            if (m_Rows.empty()) {
                Error("SltRun: no choice rows set");
            } else {
                // Looks for gaps below the highest row: with rows 0 and 2 set, row 1 is reported.
                // Only the lowest gap is named.
                for (int r = 0; r < *m_Rows.rbegin(); ++r)
                    if (!m_Rows.count(r)) {
                        Warning("SltRun: choice row " + std::to_string(r) +
                                " missing (rows up to " + std::to_string(*m_Rows.rbegin()) +
                                " are set)");
                        break;
                    }
            }
        }
    }

    // Reads the name between the opening bracket and the closing one, 0x81 0x7A. The caller has
    // matched the two-byte opening bracket, so removing two bytes is valid.
    void CheckSpeaker(std::string_view statement) {
        std::string_view rest = statement.substr(2);
        std::size_t i = 0;
        while (i < rest.size()) {
            const std::size_t n = script::CharLen(rest, i);
            // Comparing whole characters prevents a match that straddles two neighbouring ones.
            if (n == 2 && static_cast<unsigned char>(rest[i]) == 0x81 &&
                static_cast<unsigned char>(rest[i + 1]) == 0x7A)
                break;
            i += n;
        }
        const std::string name(rest.substr(0, i));
        // Reaching the end means that no bracket was found; the name is then the whole rest and is
        // still looked up below.
        if (i >= rest.size()) Error("speaker name " + Quote(name) + " not closed");
        if (name.empty() || !m_HaveSpeakers || m_Speakers.count(name)) return;
        // Names made of dots only stand for an unnamed speaker.
        if (name.find_first_not_of(platform::Sjis("…")) == std::string::npos) return;
        Warning("speaker " + Quote(name) + " not in name.csv");
    }

    // Resets the state that belongs to one script, then checks the labels and after them the
    // statements. The colour cache is kept, since it depends on the picture and not on the script.
    void CheckScript(const std::string& name, const ScriptStore& store, const std::string& text) {
        m_Current = &store;
        m_CurrentName = name;
        m_Rows.clear();
        m_PageLine = 0;
        m_Page.clear();
        m_CellWidth = m_CellHeight = 22;
        m_MaskPicture.clear();
        m_MaskEntries.clear();
        m_MaskReported.clear();
        const auto& offsets = store.StatementOffsets();
        const std::vector<std::size_t> ends = LineEnds(text);
        // The tokenizer keeps no statement for an unfinished item, so it has to be reported from
        // the store's own record.
        if (store.DroppedItems() > 0) {
            m_Line = LineAt(ends, store.DroppedOffset());
            Error("command or label left unfinished at the end of the script");
        }
        // Labels: a second label of a name is never reached.
        std::map<std::string, int> seen;
        const auto& labels = store.Labels();
        for (std::size_t k = 0; k < labels.size(); ++k) {
            m_Line = LineAt(ends, store.LabelOffsets()[k]);
            // emplace leaves an existing entry alone, so seen keeps the line of the first
            // definition, which the warning quotes.
            auto [it, fresh] = seen.emplace(labels[k].name, m_Line);
            if (!fresh)
                Warning("label " + Quote(labels[k].name) + " already defined on line " +
                        std::to_string(it->second) + "; this one is never reached");
        }
        // Indices of the statements that a label points to. Reaching one of them makes the code
        // after a "#" reachable again.
        std::set<int> labelled;
        for (const auto& l : labels) labelled.insert(l.index);

        bool ended = false;
        bool warned = false;
        ParsedCommand cmd;
        for (int i = 0; i < store.StatementCount(); ++i) {
            const std::string& s = *store.Fetch(i);
            m_Line = LineAt(ends, offsets[static_cast<std::size_t>(i)]);
            // Must be tested before the warning below, so that a labelled statement directly after
            // "#" is not called unreachable.
            if (labelled.count(i)) ended = false;
            if (ended && !warned) {
                // One warning per stretch; its statements are still checked.
                Warning("statement after \"#\" is never reached (no label before it)");
                warned = true;
            }
            // The first byte decides the kind of statement: "#" ends the game, "<" opens a
            // command, the bracket 0x81 0x79 a speaker name, and the rest is text.
            const auto c0 = static_cast<unsigned char>(s[0]);
            if (c0 == '#') {
                // Text still waiting for a click is lost at the end just as at a WinClear, so both
                // go through PageEnds.
                PageEnds();
                ended = true;
                warned = false;
                continue;
            }
            if (c0 == '<') {
                // One object serves all statements, so parameters of the previous command have to
                // be removed.
                cmd.Clear();
                if (cmd.Parse(s) != 0) {
                    Error("malformed command " + Quote(s));
                    continue;
                }
                CheckCommand(cmd);
                const std::string_view cn = cmd.Name();
                if (script::EqualNoCase(cn, "KW") || script::EqualNoCase(cn, "TW")) {
                    // A wait means that the text could be read, but it stays in the window: only
                    // the unread mark is reset, while m_Page keeps growing until something clears
                    // it.
                    m_PageLine = 0;
                } else if (script::EqualNoCase(cn, "WinClear")) {
                    PageEnds();
                }
            } else if (s.size() >= 2 && c0 == 0x81 && static_cast<unsigned char>(s[1]) == 0x79) {
                CheckSpeaker(s);
            } else {
                CheckIcons(s);
                // Remembers the first unread text only. Text after "#" is left out, as it has its
                // own warning and is never shown.
                if (m_PageLine == 0 && !ended) m_PageLine = m_Line;
                if (!ended) AddToPage(s);
            }
        }
        // Text left at the end of the script is only measured; it is not reported as unread.
        CheckPageLayout();
    }

    // Text shown since the last click wait that is cleared (or ends the
    // scenario) before any <KW> or <TW>: the player never gets to read it.
    void PageEnds() {
        // Comes first because it works on the page collected so far and empties it.
        CheckPageLayout();
        if (m_PageLine > 0) {
            const int line = m_Line;
            // Points the warning at the first unread text instead of the statement that clears it;
            // the line is put back for the checks that follow.
            m_Line = m_PageLine;
            Warning("page never reaches a <KW>: its text is cleared unread");
            m_Line = line;
        }
        m_PageLine = 0;
    }

    // Stores the current line with the text, since the page is measured only at a later statement.
    void AddToPage(std::string piece) { m_Page.push_back(PagePiece{m_Line, std::move(piece)}); }

    // The page as the window lays it out: the first statement whose text
    // runs past the window's width, and the first that falls below its last
    // line, each once.
    void CheckPageLayout() {
        // Without the layout callback the pages are still emptied, so they do not pile up over a
        // whole script.
        if (!m_In.layoutPage || m_Page.empty()) {
            m_Page.clear();
            return;
        }
        std::vector<std::string> pieces;
        pieces.reserve(m_Page.size());
        for (const PagePiece& p : m_Page) pieces.push_back(p.text);
        const std::vector<PieceFit> fits = m_In.layoutPage(pieces, m_CellWidth, m_CellHeight);
        const int line = m_Line;
        bool wide = false, off = false;
        // Fits and pieces are paired by index; the double bound covers a callback that returns
        // fewer or more fits than there were pieces.
        for (std::size_t k = 0; k < fits.size() && k < m_Page.size(); ++k) {
            m_Line = m_Page[k].line;
            // The flag limits this to one warning per page, placed at the first statement that is
            // too wide.
            if (!wide && fits[k].right > kCheckWindowTextWidth) {
                Warning("text line is " + std::to_string(fits[k].right) + " pixels wide at font " +
                        std::to_string(m_CellWidth) + " x " + std::to_string(m_CellHeight) +
                        "; the message window shows " + std::to_string(kCheckWindowTextWidth));
                wide = true;
            }
            if (!off && fits[k].offPage) {
                Warning("page runs past its last line: the rest of its text is not shown");
                off = true;
            }
        }
        m_Line = line;
        // The page is measured once; the text that follows starts a new one.
        m_Page.clear();
    }

    // Mask entries whose key colour the mask picture never holds can never
    // be clicked.
    void CheckMaskColours() {
        // The check needs all three: a way to read the picture's colours, a picture and at least
        // one entry with a literal colour.
        if (!m_In.pictureColours || m_MaskPicture.empty() || m_MaskEntries.empty()) return;
        // Colours are cached per picture, so scripts that share a mask, or run it repeatedly, read
        // it once.
        auto cached = m_Colours.find(m_MaskPicture);
        if (cached == m_Colours.end()) {
            std::vector<std::uint32_t> colours;
            // A failed read is cached as an empty list, which also prevents a second attempt.
            if (!m_In.pictureColours(m_MaskPicture, colours)) colours.clear();
            // Required by the binary_search below.
            std::sort(colours.begin(), colours.end());
            cached = m_Colours.emplace(m_MaskPicture, std::move(colours)).first;
        }
        if (cached->second.empty()) return;  // missing or unreadable: reported by SltMaskSet
        const int line = m_Line;
        for (const auto& [index, use] : m_MaskEntries) {
            if (std::binary_search(cached->second.begin(), cached->second.end(), use.rgb)) continue;
            // Several SltMaskRun commands may see the same entry; insert reports false for a line
            // already recorded, so each SltMaskAdd is warned about once.
            if (!m_MaskReported.insert(use.line).second) continue;
            m_Line = use.line;
            char rgb[40];
            std::snprintf(rgb, sizeof rgb, "(%u, %u, %u)", (use.rgb >> 16) & 255u,
                          (use.rgb >> 8) & 255u, use.rgb & 255u);
            Warning("SltMaskAdd: mask entry " + std::to_string(index) + " colour " + rgb +
                    " is not in mask picture " + Quote(m_MaskPicture) +
                    ": the entry can never be chosen");
        }
        // The loop has moved m_Line to the entries' own lines, so the line of the current
        // statement is restored.
        m_Line = line;
    }

    void Error(std::string message) { Add(m_CurrentName, m_Line, true, std::move(message)); }
    void Warning(std::string message) { Add(m_CurrentName, m_Line, false, std::move(message)); }

    const GameCheckInput& m_In;
    GameCheckResult m_Result;
    // Used only for its names here; no handlers are attached.
    CommandTable m_Commands;
    VariableStore m_Variables;
    bool m_HaveVariables = false;
    std::set<std::string> m_Speakers;
    bool m_HaveSpeakers = false;
    std::unique_ptr<IconTable> m_Icons;
    std::unique_ptr<CIniFile> m_InstantChange;
    std::map<std::string, ScriptStore> m_Stores;  // by folded name
    // Kept until the second pass, which needs the original text to turn offsets into line numbers.
    std::map<std::string, std::string> m_Texts;
    // Points into m_Stores; std::map does not move its elements, so it stays valid.
    const ScriptStore* m_Current = nullptr;
    std::string m_CurrentName;
    int m_Line = 0;
    // Choice rows in force at the current statement, ordered so that the last element is the
    // highest.
    std::set<int> m_Rows;
    int m_PageLine = 0;  // line of the first text not yet followed by a click wait
    struct PagePiece {
        int line;
        std::string text;
    };
    std::vector<PagePiece> m_Page;  // text of the page since the last clear
    int m_CellWidth = 22, m_CellHeight = 22;
    // A mask entry with its literal colour, and the line of the SltMaskAdd that set it, where a
    // warning belongs.
    struct MaskUse {
        int line;
        std::uint32_t rgb;
    };
    std::string m_MaskPicture;
    std::map<int, MaskUse> m_MaskEntries;
    std::set<int> m_MaskReported;                                 // lines already warned about
    std::map<std::string, std::vector<std::uint32_t>> m_Colours;  // by picture
};

void JsonString(std::string& out, std::string_view s) {
    out += '"';
    for (const char ch : s) {
        // Without the unsigned conversion, bytes above 0x7F could be negative and would be taken
        // for control characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    out += '"';
}

}  // namespace

std::string CheckFinding::Line() const {
    return script + ":" + std::to_string(line) + ": " + (error ? "error" : "warning") + ": " +
           message;
}

int GameCheckResult::Errors() const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [](const CheckFinding& f) { return f.error; }));
}

// A finding is either an error or a warning, so the rest after the errors are the warnings.
int GameCheckResult::Warnings() const { return static_cast<int>(findings.size()) - Errors(); }

// Chooses singular or plural for each number: "1 error, 0 warnings in 2 scripts".
std::string GameCheckResult::Summary() const {
    const int e = Errors();
    const int w = Warnings();
    return std::to_string(e) + (e == 1 ? " error, " : " errors, ") + std::to_string(w) +
           (w == 1 ? " warning in " : " warnings in ") + std::to_string(scriptsChecked) +
           (scriptsChecked == 1 ? " script" : " scripts");
}

// Writes the findings in their sorted order, followed by the totals. Strings go through
// JsonString, since messages contain quotation marks from Quote.
std::string GameCheckResult::Json() const {
    std::string out = "{\"findings\":[";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const CheckFinding& f = findings[i];
        if (i) out += ',';
        out += "{\"script\":";
        JsonString(out, f.script);
        out += ",\"line\":" + std::to_string(f.line) + ",\"severity\":";
        JsonString(out, f.error ? "error" : "warning");
        out += ",\"message\":";
        JsonString(out, f.message);
        out += '}';
    }
    out += "],\"errors\":" + std::to_string(Errors()) +
           ",\"warnings\":" + std::to_string(Warnings()) +
           ",\"scripts\":" + std::to_string(scriptsChecked) + "}";
    return out;
}

// The Checker is a temporary that lives until the call is complete; the result has been moved out
// of it by then.
GameCheckResult CheckGame(const GameCheckInput& input) { return Checker(input).Run(); }

// Gives other code the same limits that the check uses. On false the two outputs are left
// untouched. An open-ended command returns kAny as its maximum.
bool CommandParamRange(std::string_view name, int& minParams, int& maxParams) {
    const ParamRule* r = FindRule(name);
    if (!r) return false;
    minParams = r->minParams;
    maxParams = r->maxParams;
    return true;
}
