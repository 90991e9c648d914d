// The whole-game check over small games held in memory: each case is one
// script (UTF-8 here, Shift-JIS in the archive) and the lines it must give.
#include "script/GameCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/GameCheckRun.h"
#include "gfx/GfxTestUtil.h"
#include "platform/Encoding.h"
#include "script/CommandTable.h"
#include "support/MemorySource.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& utf8) {
    std::string s = platform::Sjis(utf8);
    return {s.begin(), s.end()};
}

// "\n" in the cases stands for the script's CR LF.
std::vector<std::uint8_t> ScriptBytes(const std::string& utf8) {
    std::string crlf;
    for (char c : utf8) {
        // Each line feed gains a carriage return in front, so a case must not write one itself or
        // it would be doubled.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return Bytes(crlf);
}

// A complete small game: the archives hold just enough for a clean script to give no findings, and
// each name sits in one archive so that a lookup in the wrong one is noticed. input points into
// the members and its movie lookup captures this, so a Game has to stay where it is while input is
// in use.
struct Game {
    MemorySource scripts, pict, pict2, bgm, se, voice;
    GameCheckInput input;
    std::vector<std::string> movies;

    Game() {
        scripts.Add("num.csv", Bytes("name,initial,min,max\r\nflag,0,0,1\r\ncount,0,0,99\r\n"));
        // The engine keeps a CR before the LF in a speaker name: LF line ends.
        scripts.Add("name.csv", Bytes("red,green,blue,name\n255,255,255,ひより\n"));
        scripts.Add("iconlist.csv",
                    Bytes("no,icon,picture\r\n1,星,star.bmp\r\n2,汗,sweat.bmp\r\n"));
        // moon is complete. sun promises two pictures but lacks sun_1, and rain names wet.bmp,
        // which is in no archive; the InstantChange case expects one line for each of these two.
        scripts.Add(
            "InstantChange.csv",
            Bytes("moon_枚数=2\r\nmoon_0=bg.bmp,100\r\nmoon_1=bg.bmp,100\r\n"
                  "sun_枚数=2\r\nsun_0=bg.bmp,100\r\nrain_枚数=1\r\nrain_0=wet.bmp,50\r\n"));
        pict.Add("star.bmp", {});
        pict.Add("sweat.bmp", {});
        // A second script with a label of its own, for jumps across files. It reaches a click wait
        // before its end, so it adds no findings to a case.
        scripts.Add("other.txt", ScriptBytes("[there]\nText.<KW>\n#\n"));
        pict.Add("bg.bmp", {});
        pict.Add("plate.bmp", {});
        pict2.Add("chr.bmp", {});
        bgm.Add("01.ogg", {});
        se.Add("knock.wav", {});
        voice.Add("v001.ogg", {});
        movies.push_back("op.mpg");
    }

    // Adds the case as main.txt and builds the input afresh, so script names from an earlier call
    // don't pile up. A test may change the archives or set the two function members of input
    // beforehand; the rest of input is overwritten.
    GameCheckResult Check(const std::string& mainScript) {
        scripts.Add("main.txt", ScriptBytes(mainScript));
        // Saved before the reset below, which would otherwise lose the page layout and the colour
        // reader a test has installed.
        const PageLayout layout = input.layoutPage;
        const auto colours = input.pictureColours;
        input = GameCheckInput{};
        input.layoutPage = layout;
        input.pictureColours = colours;
        input.scripts = &scripts;
        for (const auto& m : scripts.members) input.scriptNames.push_back(m.first);
        input.pictures = &pict;
        input.pictures2 = &pict2;
        input.bgm = &bgm;
        input.se = &se;
        input.voice = &voice;
        input.movieExists = [this](std::string_view n) {
            for (const auto& m : movies)
                if (m == n) return true;
            return false;
        };
        return CheckGame(input);
    }
};

// Keeps the order of the findings, so the comparisons below fail on a changed order as well as on
// an extra or absent line.
std::vector<std::string> Lines(const GameCheckResult& r) {
    std::vector<std::string> out;
    for (const CheckFinding& f : r.findings) out.push_back(f.Line());
    return out;
}

// what is printed when a case fails; expected holds the full list of lines, and an empty one means
// the script must pass.
struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> expected;
};

TEST(GameCheck, EachKindOfFindingGivesItsLine) {
    // The string starts with one 0 and the loop adds 40 more, making 41 parameters. That is
    // reported as a malformed command and not as a wrong parameter count.
    std::string kFortyOne = "<CursorSet 0";
    for (int i = 1; i < 41; ++i) kFortyOne += ",0";
    kFortyOne += ">";
    const std::vector<Case> cases = {
        {"clean script",
         "[start]\n<BgSet bg.bmp>\n<ChrSet 0, chr.bmp>\n<Mov flag, 1>\n"
         "<If start, flag==1, |, (count>=2)>\n<Jump there, other.txt>\n#\n",
         {}},
        {"unknown command", "<Bogus 1>\n#\n", {"main.txt:1: error: unknown command \"Bogus\""}},
        {"too many parameters",
         "\n<KW 1>\n#\n",
         {"main.txt:2: error: KW takes 0 parameters, not 1"}},
        {"too few parameters",
         "<Mov flag>\n#\n",
         {"main.txt:1: error: Mov takes 2 parameters, not 1"}},
        {"bad number",
         "<Mov flag, 12x>\n#\n",
         {"main.txt:1: error: Mov parameter 2: bad number \"12x\""}},
        {"unknown variable as operand",
         "<Mov flag, flga>\n#\n",
         {"main.txt:1: error: Mov parameter 2: unknown variable \"flga\" (not in num.csv)"}},
        {"unknown target variable",
         "<Inc cnt>\n#\n",
         {"main.txt:1: error: Inc parameter 1: unknown variable \"cnt\" (not in num.csv)"}},
        {"unknown variable in a condition",
         "[a]\n<If a, nope==1>\n#\n",
         {"main.txt:2: error: If parameter 2: unknown variable \"nope\" (not in num.csv)"}},
        {"condition without operator",
         "[a]\n<If a, flag>\n#\n",
         {"main.txt:2: error: If parameter 2: condition \"flag\" has no operator"}},
        {"missing label",
         "<Jump nowhere>\n#\n",
         {"main.txt:1: error: Jump: label \"nowhere\" not found in \"main.txt\""}},
        {"missing label in another script",
         "<JumpR nowhere, other.txt>\n#\n",
         {"main.txt:1: error: JumpR: label \"nowhere\" not found in \"other.txt\""}},
        {"missing script",
         "<Ifs gone.txt, x, flag==1>\n#\n",
         {"main.txt:1: error: Ifs: script \"gone.txt\" not found in Script.arc"}},
        {"choice entry label missing",
         "<SltAdd 0, lost, Go>\n<SltRun>\n#\n",
         {"main.txt:1: error: SltAdd: label \"lost\" not found in \"main.txt\""}},
        {"choice entry script missing",
         "[l]\n<SltAddR 0, l, no.txt, Go>\n<SltRun>\n#\n",
         {"main.txt:2: error: SltAddR: script \"no.txt\" not found in Script.arc"}},
        {"choice list with a gap",
         "[a]\n<SltAdd 0, a, A>\n<SltAdd 2, a, C>\n<SltRun>\n#\n",
         {"main.txt:4: warning: SltRun: choice row 1 missing (rows up to 2 are set)"}},
        {"more than five choice rows",
         "[a]\n<SltAdd 5, a, F>\n#\n",
         {"main.txt:2: error: SltAdd: choice row 5 outside 0 to 4"}},
        {"duplicate label",
         "[a]\nOne.<KW>\n[a]\nTwo.<KW>\n#\n",
         {"main.txt:3: warning: label \"a\" already defined on line 1; this one is never reached"}},
        {"unreachable after #",
         "Text.<KW>\n#\nLost.<KW>\nAlso lost.\n[b]\nFine.<KW>\n#\n",
         {"main.txt:3: warning: statement after \"#\" is never reached (no label before it)"}},
        {"unfinished command",
         "Text.<KW>\n#\n<BgSet bg.bmp",
         {"main.txt:3: error: command or label left unfinished at the end of the script"}},
        {"missing background",
         "<BgSet nobg.bmp>\n#\n",
         {"main.txt:1: error: BgSet parameter 1: picture \"nobg.bmp\" not found in Pict.arc"}},
        {"character looked for in the second archive only",
         "<ChrSet 0, bg.bmp>\n#\n",
         {"main.txt:1: error: ChrSet parameter 2: picture \"bg.bmp\" not found in Pict2.arc"}},
        {"place plate in the picture archive",
         "[m]\n<SltPlaceAdd 0, chr.bmp, chr.bmp, m>\n#\n",
         {"main.txt:2: error: SltPlaceAdd parameter 3: picture \"chr.bmp\" not found in Pict.arc"}},
        {"missing bgm",
         "<SndPlay bgm01, 02.ogg, LOOP>\n#\n",
         {"main.txt:1: error: SndPlay parameter 2: sound \"02.ogg\" not found in Bgm.arc"}},
        {"se falls back to the voice archive",
         "<SndPlay se01, v001.ogg>\n<SndPlay se02, x.wav>\n#\n",
         {"main.txt:2: error: SndPlay parameter 2: sound \"x.wav\" not found in Se.arc or "
          "Voice.arc"}},
        {"missing voice",
         "<SndPlay voice01, knock.wav>\n#\n",
         {"main.txt:1: error: SndPlay parameter 2: voice \"knock.wav\" not found in Voice.arc"}},
        {"unknown channel",
         "<SndStop bgm09>\n#\n",
         {"main.txt:1: error: SndStop parameter 1: unknown sound channel \"bgm09\""}},
        {"missing movie",
         "<MoviePlay op.mpg>\n<MoviePlay ed.mpg>\n#\n",
         {"main.txt:2: error: MoviePlay parameter 1: movie \"ed.mpg\" not found in Movie/"}},
        {"speaker not in name.csv",
         "【ひより】\n「はい」<KW>\n【蓮】\n「うん」<KW>\n【】\n#\n",
         {"main.txt:3: warning: speaker \"蓮\" not in name.csv"}},
        {"icon in text not in the icon list",
         "星だ{星}。\n月だ{月}。<KW>\n#\n",
         {"main.txt:2: error: icon \"月\" not in iconlist.csv"}},
        {"InstantChange definitions",
         "<UpDate InstantChange, moon, 1>\n<UpDate InstantChange, sun, 1>\n"
         "<UpDate InstantChange, rain, 1>\n<UpDate InstantChange, none, 1>\n#\n",
         {"main.txt:2: error: UpDate: InstantChange key \"sun_1\" missing",
          "main.txt:3: error: UpDate: InstantChange picture \"wet.bmp\" not found in Pict.arc",
          "main.txt:4: error: UpDate: InstantChange definition \"none\" has no picture count"}},
        {"page cleared or ended before a click wait",
         "Read.<KW>\nUnread.\n<WinClear>\nShown.<TW 100>\nLast.\n#\n",
         {"main.txt:2: warning: page never reaches a <KW>: its text is cleared unread",
          "main.txt:5: warning: page never reaches a <KW>: its text is cleared unread"}},
        {"ruby longer than its base",
         "<WinRubi 月見団子, つきみだんご>\n<WinRubi 月, つきつきつき>\n<WinRubi 月見, "
         "つきみつきみつき>\n#\n",
         {"main.txt:2: warning: WinRubi: ruby \"つきつきつき\" is wider than its base \"月\"",
          "main.txt:3: warning: WinRubi: ruby \"つきみつきみつき\" is cut to 15 bytes"}},
        {"parenthesis never closed",
         "<Mov flag, (a>\n#\n",
         {"main.txt:1: error: command or label left unfinished at the end of the script"}},
        {"more parameters than a command can hold",
         "\n" + kFortyOne + "\n#\n",
         {"main.txt:2: error: malformed command \"" + kFortyOne + "\""}},
    };
    for (const Case& c : cases) {
        // A new Game per case, so one script can't affect the next.
        Game game;
        const GameCheckResult r = game.Check(c.script);
        EXPECT_EQ(Lines(r), c.expected) << c.what;
        // These are main.txt and other.txt; the csv tables are not counted.
        EXPECT_EQ(r.scriptsChecked, 2) << c.what;
    }
}

// With the engine's own page layout and picture reader: text that runs out
// of the window or the choice strip, and mask colours the picture never has.
TEST(GameCheck, WhatTheWindowTheStripAndTheMaskCannotShow) {
    // Holds 24 full-width characters. At font 30 the expected widths work out at 31 pixels a
    // character less 1: 24 give 743 and 25, with the closing mark, give 774, both over 700.
    const std::string row24 = "あいうえおかきくけこさしすせそたちつてとなにぬね";
    std::string longPage;
    for (int i = 0; i < 20; ++i) longPage += "行<CR>\n";
    std::string wideRow;
    // At 22 pixels each, 37 characters are 814 wide, just past the strip's 800; 36 would be 792
    // and fit.
    for (int i = 0; i < 37; ++i) wideRow += "長";
    // Besides the overflows, two cases deal with masks. A fixed colour can be checked against the
    // picture, but one given through the variable count is known only at run time, so no finding
    // is made.
    const std::vector<Case> cases = {
        {"24 characters and a closing mark fit at the default size",
         row24 + "。<KW>\n<WinClear>\n#\n",
         {}},
        {"a larger font runs out of the window",
         "<WinFontSize 8, 8>\n" + row24 + "。<KW>\n<WinClear>\n" + row24 + "<KW>\n#\n",
         {"main.txt:2: warning: text line is 774 pixels wide at font 30 x 30; the message "
          "window shows 700",
          "main.txt:4: warning: text line is 743 pixels wide at font 30 x 30; the message "
          "window shows 700"}},
        {"a page of more lines than the window holds",
         longPage + "<KW>\n#\n",
         {"main.txt:19: warning: page runs past its last line: the rest of its text is not "
          "shown"}},
        {"a choice row wider than the strip",
         "[a]\n<SltAdd 0, a, 短い>\n<SltAdd 1, a, " + wideRow + ">\n<SltRun>\n#\n",
         {"main.txt:3: warning: SltAdd: row text \"" + wideRow +
          "\" is 814 pixels wide; the choice strip shows 800"}},
        {"mask colours the picture never holds",
         "[a]\n<SltMaskSet mask.bmp>\n<SltMaskAdd 0, a, 255, 0, 0>\n"
         "<SltMaskAdd 1, a, 0, 255, 0>\n<SltMaskAdd 2, a, 0, 0, "
         "255>\n<SltMaskRun>\n<SltMaskRun>\n#\n",
         {"main.txt:4: warning: SltMaskAdd: mask entry 1 colour (0, 255, 0) is not in mask "
          "picture \"mask.bmp\": the entry can never be chosen"}},
        {"mask colours held in variables are not guessed",
         "[a]\n<SltMaskSet mask.bmp>\n<SltMaskAdd 0, a, count, 1, 2>\n<SltMaskRun>\n#\n",
         {}},
    };
    for (const Case& c : cases) {
        Game game;
        // The left two columns are red and the right two blue. Entries 0 and 2 therefore match,
        // and entry 1, which is green, is the one that can't be chosen.
        game.pict.Add("mask.bmp", gfxtest::MakeBmp(4, 2, 24, false, [](int x, int) {
                          return x < 2 ? 0xFF0000u : 0x0000FFu;
                      }));
        // Pointers to the archives are captured instead of the Game, and stay valid because game
        // lives until the end of the loop body.
        IResourceSource* p1 = &game.pict;
        IResourceSource* p2 = &game.pict2;
        // Both function members are set before Check, which carries them over into its new input.
        // Set afterwards they would have no part in the result.
        game.input.layoutPage = MessageWindowPageLayout();
        game.input.pictureColours = [p1, p2](std::string_view n, std::vector<std::uint32_t>& out) {
            return PictureColours(p1, p2, n, out);
        };
        EXPECT_EQ(Lines(game.Check(c.script)), c.expected) << c.what;
    }
}

TEST(GameCheck, IconRowsPointingAtNothing) {
    Game game;
    game.pict.members.erase("sweat.bmp");
    EXPECT_EQ(
        Lines(game.Check("{汗}<KW>\n#\n")),
        (std::vector<std::string>{
            "iconlist.csv:3: error: icon \"汗\": picture \"sweat.bmp\" not found in Pict.arc"}));
}

TEST(GameCheck, SummaryAndJsonCountErrorsAndWarnings) {
    Game game;
    const GameCheckResult r = game.Check("[a]\n[a]\n<Bogus>\n#\n");
    EXPECT_EQ(r.Errors(), 1);
    EXPECT_EQ(r.Warnings(), 1);
    // A count of one is written in the singular, the two scripts in the plural.
    EXPECT_EQ(r.Summary(), "1 error, 1 warning in 2 scripts");
    // Quotes inside a message are escaped, and the totals follow the findings.
    EXPECT_EQ(r.Json(),
              "{\"findings\":[{\"script\":\"main.txt\",\"line\":2,\"severity\":\"warning\","
              "\"message\":\"label \\\"a\\\" already defined on line 1; this one is never "
              "reached\"},{\"script\":\"main.txt\",\"line\":3,\"severity\":\"error\",\"message\":"
              "\"unknown command \\\"Bogus\\\"\"}],\"errors\":1,\"warnings\":1,\"scripts\":2}");
}

TEST(GameCheck, MissingTablesAreReportedOnceAndVariablesAreNotGuessed) {
    Game game;
    game.scripts.members.erase("num.csv");
    game.scripts.members.erase("name.csv");
    const GameCheckResult r = game.Check("【誰か】\n<Mov anything, 1>\n#\n");
    EXPECT_EQ(Lines(r), (std::vector<std::string>{
                            "name.csv:0: warning: speaker table name.csv missing from Script.arc",
                            "num.csv:0: error: variable table num.csv missing from Script.arc"}));
}

TEST(GameCheck, EveryTableCommandHasAParameterRuleOrAcceptsAnything) {
    // A command added to the table without a rule would go unchecked.
    const std::vector<std::string> free = {"ChrSetParts",
                                           "Face",
                                           "WeatherMask",
                                           "Rain",
                                           "RainPow",
                                           "Snow",
                                           "SnowPow",
                                           "SnowSpeed",
                                           "WorldSize",
                                           "CameraPosition",
                                           "CameraDirection",
                                           "WindDirection",
                                           "Blur",
                                           "Blur2",
                                           "Leaf",
                                           "LeafPow",
                                           "RenderTarget",
                                           "RenderInit",
                                           "RenderCopy",
                                           "RenderFlip",
                                           "RenderUpdate",
                                           "RenderSet",
                                           "ObjSetBg",
                                           "ObjSet",
                                           "ObjSetPos",
                                           "ObjSetARGB",
                                           "ObjDel",
                                           "ObjCopy",
                                           "ObjMove",
                                           "ObjPry",
                                           "ObjSetCol",
                                           "名前"};
    CommandTable table;
    for (int i = 0; i < table.Size(); ++i) {
        // Table names are in Shift-JIS and the list above in UTF-8, so 名前 would not be found
        // without the conversion.
        const std::string name = platform::ToUtf8(table.At(i).name);
        int lo = -1, hi = -1;
        const bool ruled = CommandParamRange(table.At(i).name, lo, hi);
        const bool isFree = std::find(free.begin(), free.end(), name) != free.end();
        // Exactly one of the two must hold. A command with neither a rule nor an entry in the list
        // fails, and so does one that has both, which keeps the list from going stale.
        EXPECT_NE(ruled, isFree) << name;
        if (ruled) {
            // Equal bounds are allowed, for a command with a fixed number of parameters.
            EXPECT_LE(lo, hi) << name;
        }
    }
}

}  // namespace
