// Step 1 of the commands that the script system carries out itself:
// variables, jumps and the JumpR stack, conditions, window text attributes,
// choice lists, flags of the scenario state, and the sound channel lookup.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "platform/Encoding.h"
#include "platform/Window.h"
#include "script/ScenarioSystem.h"
#include "script/SjisText.h"

using script::EqualNoCase;
using script::FieldText;

namespace {

// Only "ON" switches something on. A missing parameter arrives as "" and therefore means off, as
// does any other word.
bool IsOn(std::string_view p) { return EqualNoCase(p, "ON"); }

// Keeps the low 32 bits and reads them as a signed number, so 2147483647 + 1 becomes -2147483648
// instead of overflowing.
std::int32_t Wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// The position is the channel number given to the sound hook, so "se01" is 2; reordering the names
// would redirect the commands. There must be kSoundChannels names, because missing ones would be
// null pointers that FindChannel compares.
const char* const kChannelNames[kSoundChannels] = {
    "bgm01",   "bgm02",   "se01",    "se02",    "se03",    "voice01", "voice02",
    "voice03", "voice04", "voice05", "voice06", "voice07", "voice08"};

int FindChannel(std::string_view name) {
    for (int i = 0; i < kSoundChannels; ++i) {
        if (EqualNoCase(name, kChannelNames[i])) return i;
    }
    return -1;
}

// Inc and Dec take only the variable, the other operations also a second parameter.
enum class Arith { Mov, Add, Sub, Mul, Div, Mod, Inc, Dec };

}  // namespace

// The command bodies, kept as static functions so that InstallHandlers can register them by
// address or through a lambda that fits the arguments. Each returns a kExec code that tells the
// caller how to go on, and most script mistakes are logged and passed over rather than ending the
// scenario.
struct ScenarioCommands {
    static std::string Utf8(std::string_view s) { return platform::ToUtf8(s); }

    // Reads the target variable, combines it with the evaluated second parameter and writes the
    // result back. An unknown target is logged and the script goes on with nothing changed.
    static int Arithmetic(ScenarioSystem& sys, ParsedCommand& cmd, Arith op) {
        VariableStore& vars = sys.m_Variables;
        const int target = vars.Find(cmd.Param(1));
        if (target < 0) {
            ErrorLog().Printf("ScenarioSystem %s: variable %s not defined",
                              Utf8(cmd.Name()).c_str(), Utf8(cmd.Param(1)).c_str());
            return kExecContinue;
        }
        const std::int64_t t = vars.GetByIndex(target);
        // Inc and Dec have no second parameter, so none is evaluated for them.
        const std::int64_t x =
            (op == Arith::Inc || op == Arith::Dec) ? 0 : vars.Evaluate(cmd.Param(2));
        std::int32_t r = 0;
        // The work is done in 64 bits and cut afterwards: the product of two 32-bit values always
        // fits, and -2147483648 / -1 wraps instead of trapping.
        switch (op) {
            case Arith::Mov:
                r = static_cast<std::int32_t>(x);
                break;
            case Arith::Add:
                r = Wrap(t + x);
                break;
            case Arith::Sub:
                r = Wrap(t - x);
                break;
            case Arith::Mul:
                r = Wrap(t * x);
                break;
            case Arith::Div:
                // A zero divisor gives 0 instead of a crash, here and for Mod. Otherwise division
                // cuts toward zero: -7 by 2 gives -3, and Mod gives -1.
                r = x == 0 ? 0 : Wrap(t / x);
                break;
            case Arith::Mod:
                r = x == 0 ? 0 : Wrap(t % x);
                break;
            case Arith::Inc:
                r = Wrap(t + 1);
                break;
            case Arith::Dec:
                r = Wrap(t - 1);
                break;
        }
        vars.SetByIndex(target, r);
        return kExecContinue;
    }

    // Stores a number from the lower bound up to, but not including, the upper one. The bounds may
    // come in either order: for 1 and 7, or 7 and 1, a draw of 20 gives 1 + 20 % 6 = 3.
    static int Rnd(ScenarioSystem& sys, ParsedCommand& cmd) {
        VariableStore& vars = sys.m_Variables;
        const int target = vars.Find(cmd.Param(1));
        if (target < 0) {
            ErrorLog().Printf("ScenarioSystem Rnd: variable %s not defined",
                              Utf8(cmd.Param(1)).c_str());
            return kExecContinue;
        }
        const std::int64_t a = vars.Evaluate(cmd.Param(2));
        const std::int64_t b = vars.Evaluate(cmd.Param(3));
        std::int64_t value = a;
        // Equal bounds skip the draw, since hi - lo would be a zero divisor; the result is then
        // the bound itself.
        if (a != b) {
            const std::int64_t lo = a < b ? a : b;
            const std::int64_t hi = a < b ? b : a;
            // Without a random source the draw is 0, which gives the lower bound. A negative draw
            // is turned positive below, as its remainder would push the result under lo.
            std::int64_t r = sys.m_Random ? sys.m_Random() : 0;
            if (r < 0) r = -r;
            value = lo + r % (hi - lo);
        }
        vars.SetByIndex(target, static_cast<std::int32_t>(value));
        return kExecContinue;
    }

    // Parameter 1 is the label, and the conditions start at parameter 2. When they do not hold, or
    // there is no parameter at all, the state stays as it was and kExecNone is returned.
    static int If(ScenarioSystem& sys, ScenarioState& state, ParsedCommand& cmd) {
        if (cmd.m_ParamCount < 1) return kExecNone;
        if (!sys.EvaluateConditions(cmd, 2)) return kExecNone;
        sys.JumpToLabel(state, cmd.Param(1));
        return kExecJump;
    }

    // As If, but with a script file in front of the label, so the conditions start at parameter 3.
    static int Ifs(ScenarioSystem& sys, ScenarioState& state, ParsedCommand& cmd) {
        if (cmd.m_ParamCount < 2) return kExecNone;
        if (!sys.EvaluateConditions(cmd, 3)) return kExecNone;
        // Both names are copied because Param returns views; the jump then does not depend on what
        // loading does to the command's buffers.
        const std::string file(cmd.Param(1));
        const std::string label(cmd.Param(2));
        const bool loaded = sys.LoadScript(state, file);
        sys.JumpToLabel(state, label);
        return loaded ? kExecJump : kExecError;
    }

    // The label comes first and the file second, the reverse of Ifs. Without a file the jump stays
    // in the loaded script. With one, the load must come first, because the label is looked up in
    // the new script.
    static int Jump(ScenarioSystem& sys, ScenarioState& state, ParsedCommand& cmd) {
        const std::string label(cmd.Param(1));
        const std::string file(cmd.Param(2));
        if (!file.empty() && !sys.LoadScript(state, file)) return kExecError;
        sys.JumpToLabel(state, label);
        return kExecJump;
    }

    // Pushes the current script name and statement index, then jumps like Jump with the same
    // parameters. Return pops the entry.
    static int JumpR(ScenarioSystem& sys, ScenarioState& state, ParsedCommand& cmd) {
        if (state.jumpDepth < 0 || state.jumpDepth > kJumpStackMaxDepth) {
            ErrorLog().Printf("ScenarioSystem JumpR: stack depth %d out of range", state.jumpDepth);
            // A depth outside the range is pulled back before it is used as an index into the
            // stack arrays.
            state.jumpDepth = state.jumpDepth < 0 ? 0 : kJumpStackMaxDepth;
        }
        // The highest index ever written is kJumpStackSlots - 2, as a push is refused once the
        // depth plus one reaches the slot count.
        if (state.jumpDepth + 1 >= kJumpStackSlots) {
            platform::ShowMessageBox("JumpRのスタック数がオーバーしました。", "ERROR",
                                     MB_OK | MB_ICONERROR);
            return kExecError;
        }
        const int d = state.jumpDepth;
        // The position must be saved before Jump runs, since Jump changes the script and the
        // statement it describes.
        script::CopyField(state.jumpStackNames[d], FieldText(state.scriptName));
        state.jumpStackIndexes[d] = state.nextStatement;
        state.jumpDepth = d + 1;
        return Jump(sys, state, cmd);
    }

    // Pops the last JumpR entry, loads its script and goes on at the saved statement.
    static int Return(ScenarioSystem& sys, ScenarioState& state, ParsedCommand& cmd) {
        if (state.jumpDepth > kJumpStackMaxDepth) {
            ErrorLog().Printf("ScenarioSystem Return: stack depth %d out of range",
                              state.jumpDepth);
            state.jumpDepth = kJumpStackMaxDepth;
        }
        if (state.jumpDepth <= 0) {
            // Nothing to return to: the game ends as with TitleReturn.
            state.jumpDepth = 0;
            // The command is rewritten in place and executed again under its new name. Clear comes
            // first so that no parameter of Return is left over for TitleReturn.
            cmd.Clear();
            cmd.SetName("TitleReturn");
            return sys.ExecuteCommand(state);
        }
        const int d = --state.jumpDepth;
        // Copied out of the state, because LoadScript receives that same state and may change it
        // while the name is still needed.
        const std::string name(FieldText(state.jumpStackNames[d]));
        const std::int32_t index = state.jumpStackIndexes[d];
        if (!sys.LoadScript(state, name)) return kExecError;
        // Set only after the load, so that the saved position is the one that stands, whatever the
        // load did to it.
        state.nextStatement = index;
        return kExecJump;
    }

    // Forgets all pending returns. A Return that follows finds depth 0 and ends the game through
    // TitleReturn.
    static int JumpClear(ScenarioState& state) {
        std::memset(state.jumpStackNames, 0, sizeof(state.jumpStackNames));
        std::memset(state.jumpStackIndexes, 0, sizeof(state.jumpStackIndexes));
        state.jumpDepth = 0;
        return kExecContinue;
    }

    // The way by which CR, WinNumber and WinRubi put text into the current window. When no hook is
    // installed, the text is dropped and only the command is noted as pending.
    static void Append(ScenarioSystem& sys, ScenarioState& state, std::string_view text,
                       std::string_view command) {
        if (sys.m_Hooks.appendText) {
            sys.m_Hooks.appendText(state, sys.CurrentWindow(state), text);
        } else {
            sys.NotePending("appendText", command);
        }
    }

    static int WinClear(ScenarioSystem& sys, ScenarioState& state) {
        const int w = sys.CurrentWindow(state);
        // The page has to go to the backlog before the record is wiped below, or there would be no
        // text left to hand over.
        if (sys.m_Hooks.pageToBacklog) {
            sys.m_Hooks.pageToBacklog(state, w);
        } else {
            sys.NotePending("pageToBacklog", "WinClear");
        }
        // A new page starts with no voices of its own.
        std::memset(sys.m_CurrentVoiceList, 0, sizeof(sys.m_CurrentVoiceList));
        // The page is emptied; the speaker name stays (the name plate shows
        // whether one is set), its colour index does not.
        WindowTextRecord& rec = state.windows[w];
        char name[32];
        // The name is carried across the memset in a local buffer. Both copies move 32 bytes, so
        // speakerName must be at least that long.
        std::memcpy(name, rec.speakerName, sizeof(name));
        std::memset(&rec, 0, sizeof(rec));
        std::memcpy(rec.speakerName, name, sizeof(name));
        rec.speakerIndex = -1;
        return kExecContinue;
    }

    // Writes a number in decimal, on request with commas between groups of three and in full-width
    // characters.
    static std::string NumberText(std::uint32_t value, bool comma, bool full) {
        std::string digits = std::to_string(value);
        std::string grouped;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            // A comma goes in front of a digit when the digits still to come, itself included, are
            // a multiple of three. 1234567 gets them before the 2 and the 5: "1,234,567". The test
            // i > 0 keeps one from leading "123".
            if (comma && i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
            grouped += digits[i];
        }
        if (!full) return grouped;
        static const std::string fullDigits = Sjis("０１２３４５６７８９");
        static const std::string fullComma = Sjis("，");
        std::string out;
        for (char c : grouped) {
            if (c == ',') {
                out += fullComma;
            } else {
                // A full-width digit takes 2 bytes in Shift-JIS, so '7' is cut out at offset 14.
                out += fullDigits.substr(static_cast<std::size_t>(c - '0') * 2, 2);
            }
        }
        return out;
    }

    // Notes the ruby text with its place on the page, then appends the base text like ordinary
    // text. When the page has no free ruby slot the base text still appears, only without its
    // ruby.
    static int WinRubi(ScenarioSystem& sys, ScenarioState& state, ParsedCommand& cmd) {
        WindowTextRecord& rec = state.windows[sys.CurrentWindow(state)];
        const std::string_view base = cmd.Param(1);
        if (rec.rubySourceCount < 0 || rec.rubySourceCount >= kWindowRubySources) {
            ErrorLog().Printf("ScenarioSystem WinRubi: page already holds %d rubies",
                              rec.rubySourceCount);
        } else {
            RubySource& ruby = rec.rubySources[rec.rubySourceCount++];
            std::memset(&ruby, 0, sizeof(ruby));
            // The position is the character count before the base text is appended, so this block
            // must run ahead of Append. It is held within 0..kWindowChars.
            ruby.firstChar = rec.charCount < 0
                                 ? 0
                                 : (rec.charCount > kWindowChars ? kWindowChars : rec.charCount);
            if (!script::CopyField(ruby.text, cmd.Param(2)))
                ErrorLog().Printf("ScenarioSystem WinRubi: ruby text over 15 bytes cut");
            // Base length in bytes, inline icon references "{name}" not counted.
            std::int32_t bytes = 0;
            std::size_t i = 0;
            while (i < base.size()) {
                // Whole characters are stepped because a Shift-JIS trail byte may have the value
                // of '{' or '}'. "ab{icon}c" counts 3 bytes. A "{" without its "}" is ordinary
                // text, so "{ab" counts 3 as well.
                std::size_t n = script::CharLen(base, i);
                if (n == 1 && base[i] == '{') {
                    std::size_t close = i + 1;
                    while (close < base.size()) {
                        std::size_t m = script::CharLen(base, close);
                        if (m == 1 && base[close] == '}') break;
                        close += m;
                    }
                    if (close < base.size()) {
                        i = close + 1;
                        continue;
                    }
                }
                bytes += static_cast<std::int32_t>(n);
                i += n;
            }
            ruby.baseBytes = bytes;
        }
        Append(sys, state, base, "WinRubi");
        return kExecContinue;
    }

    // Resolves the channel name and leaves the command to the sound hook, whose return value is
    // passed on. The result argument is used only when there is no hook. An unknown channel is an
    // error that the caller gets to see, not just a log line.
    static int Sound(ScenarioSystem& sys, ScenarioState& state, ParsedCommand& cmd, int result) {
        const int channel = FindChannel(cmd.Param(1));
        if (channel < 0) {
            ErrorLog().Printf("ScenarioSystem %s: unknown sound channel %s",
                              Utf8(cmd.Name()).c_str(), Utf8(cmd.Param(1)).c_str());
            return kExecError;
        }
        if (sys.m_Hooks.sound) return sys.m_Hooks.sound(state, channel, cmd);
        sys.NotePending("sound", cmd.Name());
        return result;
    }

    // Fills one choice entry; the number of parameters after the index decides what they mean.
    // Three are label, file and text, two are label and text, and a single one is a text marked as
    // heading. "<SltAdd 0, start, Go>" has two, so the label is "start" and the text "Go".
    static int SltAdd(ScenarioSystem& sys, ScenarioState& state, ParsedCommand& cmd,
                      bool withReturn) {
        const std::int32_t idx = sys.m_Variables.Evaluate(cmd.Param(1));
        // The range is checked before the index is used on the array and cut to a byte.
        if (idx < 0 || idx >= kChoiceEntries) {
            ErrorLog().Printf("ScenarioSystem %s: choice index %d out of range",
                              Utf8(cmd.Name()).c_str(), idx);
            return kExecContinue;
        }
        ChoiceEntry& e = state.choices[idx];
        // Cleared first, so that a shorter form does not keep the label, file or heading mark of
        // an earlier choice in this slot.
        std::memset(&e, 0, sizeof(e));
        e.index = static_cast<std::uint8_t>(idx);
        const int texts = cmd.m_ParamCount - 1;
        if (texts >= 3) {
            script::CopyField(e.label, cmd.Param(2));
            script::CopyField(e.file, cmd.Param(3));
            script::CopyField(e.text, cmd.Param(4));
        } else if (texts == 2) {
            script::CopyField(e.label, cmd.Param(2));
            script::CopyField(e.text, cmd.Param(3));
        } else if (texts == 1) {
            script::CopyField(e.text, cmd.Param(2));
            e.headingFlag = 1;
        }
        e.returnFlag = withReturn ? 1 : 0;
        return kExecContinue;
    }

    // The word "all" is tested before the parameter is evaluated as a number. Deleting zeroes an
    // entry and does not move the others, so their indexes stay valid.
    static int SltDel(ScenarioSystem& sys, ScenarioState& state, ParsedCommand& cmd) {
        if (EqualNoCase(cmd.Param(1), "all")) {
            std::memset(state.choices, 0, sizeof(state.choices));
            return kExecContinue;
        }
        const std::int32_t idx = sys.m_Variables.Evaluate(cmd.Param(1));
        if (idx < 0 || idx >= kChoiceEntries) {
            ErrorLog().Printf("ScenarioSystem SltDel: choice index %d out of range", idx);
            return kExecContinue;
        }
        std::memset(&state.choices[idx], 0, sizeof(ChoiceEntry));
        return kExecContinue;
    }

    // Ties a mask colour to a label. The entry is rebuilt from zero, so nothing of an earlier one
    // in the slot remains.
    static int SltMaskAdd(ScenarioSystem& sys, ScenarioState& state, ParsedCommand& cmd) {
        VariableStore& vars = sys.m_Variables;
        const std::int32_t idx = vars.Evaluate(cmd.Param(1));
        if (idx < 0 || idx >= kMaskEntries) {
            ErrorLog().Printf("ScenarioSystem SltMaskAdd: mask index %d out of range", idx);
            return kExecContinue;
        }
        MaskEntry& e = state.masks[idx];
        std::memset(&e, 0, sizeof(e));
        // Sets a filled entry apart from a deleted one, which SltMaskDel leaves with kind 0.
        e.kind = 1;
        e.index = static_cast<std::uint8_t>(idx);
        script::CopyField(e.label, cmd.Param(2));
        // Only the low 8 bits are kept: 256 becomes 0 and -1 becomes 255.
        e.r = static_cast<std::uint8_t>(vars.Evaluate(cmd.Param(3)));
        e.g = static_cast<std::uint8_t>(vars.Evaluate(cmd.Param(4)));
        e.b = static_cast<std::uint8_t>(vars.Evaluate(cmd.Param(5)));
        return kExecContinue;
    }

    // Works like SltDel on the mask table: "all" empties it, an index zeroes one entry, and a bad
    // index is logged and ignored.
    static int SltMaskDel(ScenarioSystem& sys, ScenarioState& state, ParsedCommand& cmd) {
        if (EqualNoCase(cmd.Param(1), "all")) {
            std::memset(state.masks, 0, sizeof(state.masks));
            return kExecContinue;
        }
        const std::int32_t idx = sys.m_Variables.Evaluate(cmd.Param(1));
        if (idx < 0 || idx >= kMaskEntries) {
            ErrorLog().Printf("ScenarioSystem SltMaskDel: mask index %d out of range", idx);
            return kExecContinue;
        }
        std::memset(&state.masks[idx], 0, sizeof(MaskEntry));
        return kExecContinue;
    }

    // ON makes the scenario's own speed apply, anything else withdraws it. Withdrawing leaves
    // messageSpeed as it was. ON with an unknown or missing word also keeps the earlier value but
    // still switches the override on.
    static int MessageSpeed(ParsedCommand& cmd, ScenarioState& state) {
        if (!IsOn(cmd.Param(1))) {
            state.messageSpeedOverride = 0;
            return kExecContinue;
        }
        state.messageSpeedOverride = 1;
        const std::string_view word = cmd.Param(2);
        if (EqualNoCase(word, "NORMAL")) {
            state.messageSpeed = 3;
        } else if (EqualNoCase(word, "FAST")) {
            state.messageSpeed = 1;
        } else if (EqualNoCase(word, "NOWAIT")) {
            state.messageSpeed = 0;
        }
        return kExecContinue;
    }
};

// Attaches the handlers to commands that must already be in the m_Commands table. A name the table
// does not know is logged, and the remaining ones are still installed.
void ScenarioSystem::InstallHandlers() {
    using C = ScenarioCommands;
    auto set = [this](const char* name, CommandHandler h) {
        // Names are converted to Shift-JIS, the encoding of the script text, which matters for the
        // Japanese command name below.
        bool known = m_Commands.SetHandler(Sjis(name), std::move(h));
        if (!known)
            ErrorLog().Printf("ScenarioSystem::InstallHandlers %s missing from the table", name);
    };
    // Builds one handler per operation. The operation is captured by value, because the handler
    // outlives this call.
    auto arith = [](Arith op) {
        return [op](ScenarioSystem& s, ScenarioState&, ParsedCommand& c) {
            return C::Arithmetic(s, c, op);
        };
    };
    set("Mov", arith(Arith::Mov));
    set("Add", arith(Arith::Add));
    set("Sub", arith(Arith::Sub));
    set("Mul", arith(Arith::Mul));
    set("Div", arith(Arith::Div));
    set("Mod", arith(Arith::Mod));
    set("Inc", arith(Arith::Inc));
    set("Dec", arith(Arith::Dec));
    set("Rnd", [](ScenarioSystem& s, ScenarioState&, ParsedCommand& c) { return C::Rnd(s, c); });
    set("If", &C::If);
    set("Ifs", &C::Ifs);
    set("Jump", &C::Jump);
    set("JumpR", &C::JumpR);
    set("JumpClear",
        [](ScenarioSystem&, ScenarioState& st, ParsedCommand&) { return C::JumpClear(st); });
    set("Return", &C::Return);
    set("SyncStart", [](ScenarioSystem&, ScenarioState& st, ParsedCommand&) {
        // Only the starting time is stored; a second SyncStart simply replaces it.
        st.syncStart = Now();
        return static_cast<int>(kExecContinue);
    });
    set("SyncEnd", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand& c) {
        // Unsigned subtraction gives the right span even when the clock has wrapped: a start of
        // 4294967290 and a present value of 10 give 16.
        const std::uint32_t elapsed = Now() - st.syncStart;
        if (!s.m_Variables.Set(c.Param(1), static_cast<std::int32_t>(elapsed)))
            ErrorLog().Printf("ScenarioSystem SyncEnd: variable not defined");
        return static_cast<int>(kExecContinue);
    });
    set("SceneSet", [](ScenarioSystem&, ScenarioState& st, ParsedCommand& c) {
        // A name that does not fit is logged, but the shortened name is kept and the script goes
        // on.
        if (!script::CopyField(st.sceneName, c.Param(1)))
            ErrorLog().Printf("ScenarioSystem SceneSet: name cut");
        return static_cast<int>(kExecContinue);
    });

    // Message window.
    set("CR", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand&) {
        C::Append(s, st, "\n", "CR");
        return static_cast<int>(kExecContinue);
    });
    set("KW", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand&) {
        if (s.m_Hooks.clickWait) {
            s.m_Hooks.clickWait(st);
        } else {
            s.NotePending("clickWait", "KW");
        }
        // The wait is reported to the caller whether or not a hook is installed.
        return static_cast<int>(kExecClickWait);
    });
    set("WinClear",
        [](ScenarioSystem& s, ScenarioState& st, ParsedCommand&) { return C::WinClear(s, st); });
    set("WinFrame", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand& c) {
        // Returns kExecWindowChange rather than kExecContinue, so the caller learns that the
        // window settings have changed.
        st.windowSettings[s.CurrentWindow(st)].frameOn = IsOn(c.Param(1)) ? 1 : 0;
        return static_cast<int>(kExecWindowChange);
    });
    set("WinFontColor", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand& c) {
        WindowStyle& style = st.styles[s.CurrentWindow(st)];
        // Each colour part keeps the low 8 bits of its value, so numbers outside 0..255 wrap.
        style.r = static_cast<std::uint8_t>(s.m_Variables.Evaluate(c.Param(1)));
        style.g = static_cast<std::uint8_t>(s.m_Variables.Evaluate(c.Param(2)));
        style.b = static_cast<std::uint8_t>(s.m_Variables.Evaluate(c.Param(3)));
        return static_cast<int>(kExecContinue);
    });
    set("/WinFontColor", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand&) {
        WindowStyle& style = st.styles[s.CurrentWindow(st)];
        // Goes back to white, not to the colour that was set before; colours do not nest.
        style.r = style.g = style.b = 255;
        return static_cast<int>(kExecContinue);
    });
    set("WinFontSize", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand& c) {
        WindowStyle& style = st.styles[s.CurrentWindow(st)];
        // The parameters are differences from a cell size of 22: 4 gives 26 and -2 gives 20. The
        // sum is formed in 64 bits so that a huge value wraps instead of overflowing.
        style.cellWidth = Wrap(22 + static_cast<std::int64_t>(s.m_Variables.Evaluate(c.Param(1))));
        style.cellHeight = Wrap(22 + static_cast<std::int64_t>(s.m_Variables.Evaluate(c.Param(2))));
        return static_cast<int>(kExecContinue);
    });
    set("WinCurrent", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand& c) {
        const std::int32_t w = s.m_Variables.Evaluate(c.Param(1));
        // The number is used as an array index by the window commands, so one out of range is
        // refused and the earlier window stays current.
        if (w >= 0 && w < kWindowCount) {
            st.currentWindow = w;
        } else {
            ErrorLog().Printf("ScenarioSystem WinCurrent: window %d out of range", w);
        }
        return static_cast<int>(kExecContinue);
    });
    set("WinNumber", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand& c) {
        // The value is printed as unsigned, so -1 appears as 4294967295.
        const auto value = static_cast<std::uint32_t>(s.m_Variables.Evaluate(c.Param(1)));
        const bool full = EqualNoCase(c.Param(2), "Full");
        const bool comma = EqualNoCase(c.Param(3), "Comma");
        C::Append(s, st, C::NumberText(value, comma, full), "WinNumber");
        return static_cast<int>(kExecContinue);
    });
    set("WinRubi", &C::WinRubi);
    set("WinSetPry", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand& c) {
        // Parameter k + 1 belongs to window k. All windows are set by each call, so a script has
        // to give the priorities of all of them, not just the one it wants to change.
        for (int k = 0; k < kWindowCount; ++k)
            st.windowSettings[k].priority = s.m_Variables.Evaluate(c.Param(k + 1));
        return static_cast<int>(kExecWindowChange);
    });
    set("WinDisplay", [](ScenarioSystem&, ScenarioState& st, ParsedCommand& c) {
        st.winDisplay = IsOn(c.Param(1)) ? 1 : 0;
        return static_cast<int>(kExecContinue);
    });
    set("MessageSpeed", [](ScenarioSystem&, ScenarioState& st, ParsedCommand& c) {
        return C::MessageSpeed(c, st);
    });
    set("WinImage", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand& c) {
        // Returns kExecWindowFade, unlike WinFrame, and does so for a shortened picture name too.
        if (!script::CopyField(st.windowSettings[s.CurrentWindow(st)].picture, c.Param(1)))
            ErrorLog().Printf("ScenarioSystem WinImage: picture name cut");
        return static_cast<int>(kExecWindowFade);
    });
    set("名前", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand& c) {
        // A copy is handed over, so that the name does not depend on the command's buffer while
        // SetSpeaker works.
        const std::string name(c.Param(1));
        s.SetSpeaker(st, name);
        return static_cast<int>(kExecSpeaker);
    });

    // Choices.
    set("SltAdd", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand& c) {
        // SltAdd and SltAddR share one body and differ only in the return flag stored with the
        // choice.
        return C::SltAdd(s, st, c, false);
    });
    set("SltAddR", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand& c) {
        return C::SltAdd(s, st, c, true);
    });
    set("SltDel", &C::SltDel);
    set("SltRun", [](ScenarioSystem&, ScenarioState& st, ParsedCommand&) {
        // Sets the same flag as SltMaskRun; only the returned code tells the caller which kind of
        // choice has started.
        st.choiceStarted = 1;
        return static_cast<int>(kExecChoice);
    });
    set("SltMaskAdd", &C::SltMaskAdd);
    set("SltMaskDel", &C::SltMaskDel);
    set("SltMaskSet", [](ScenarioSystem&, ScenarioState& st, ParsedCommand& c) {
        if (!script::CopyField(st.maskPicture, c.Param(1)))
            ErrorLog().Printf("ScenarioSystem SltMaskSet: name cut");
        return static_cast<int>(kExecContinue);
    });
    set("SltMaskRun", [](ScenarioSystem&, ScenarioState& st, ParsedCommand&) {
        st.choiceStarted = 1;
        return static_cast<int>(kExecMaskChoice);
    });

    // Sound: the channel is looked up here, the rest is the channels' work.
    set("SndLoad", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand& c) {
        // Loading lets the script run on when no hook is installed, while SndPlay and SndStop then
        // return kExecSound.
        return C::Sound(s, st, c, kExecContinue);
    });
    set("SndPlay", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand& c) {
        return C::Sound(s, st, c, kExecSound);
    });
    set("SndStop", [](ScenarioSystem& s, ScenarioState& st, ParsedCommand& c) {
        return C::Sound(s, st, c, kExecSound);
    });

    // Flags.
    set("WaitIcon", [](ScenarioSystem&, ScenarioState& st, ParsedCommand& c) {
        st.waitIcon = IsOn(c.Param(1)) ? 1 : 0;
        return static_cast<int>(kExecContinue);
    });
    set("SysLock", [](ScenarioSystem&, ScenarioState& st, ParsedCommand& c) {
        // Stored as 0 or 1, and anything but ON releases the lock.
        st.sysLock = IsOn(c.Param(1)) ? 1 : 0;
        return static_cast<int>(kExecContinue);
    });
}
