// The whole-game check for authors and translators: reads every script of
// the script archive without running the game and reports what would go wrong
// when a player reaches it.
//
// It goes through the engine's own pieces: ScriptStore cuts the statements,
// ParsedCommand splits each command, CommandTable says which names exist,
// VariableStore reads "num.csv" and SpeakerTable "name.csv"; the archives
// are asked for members as the engine asks for them (backgrounds in the
// picture archive, characters in the second one, other pictures in the first
// that holds them; sounds in the archive of their channel, SE channels
// falling back to the voice archive; movies in the folder "Movie/").
//
// Each finding names the script, the line (1-based; 0 for findings about the
// game as a whole), "error" or "warning" and a UTF-8 message. Errors are what
// the engine refuses or cannot find; warnings are what it accepts but never
// shows (unreachable statements, a second label of one name, speakers without
// a colour entry, choice lists with a gap, text that runs out of the window
// or the choice strip, mask colours the mask picture never holds).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class IResourceSource;

struct CheckFinding {
    std::string script;  // UTF-8
    int line = 0;
    bool error = true;
    std::string message;  // UTF-8

    // "script:line: severity: message"
    std::string Line() const;
};

// Where the characters of one piece of a page (a text statement, a line
// break, a ruby base) land when the message window lays the page out.
struct PieceFit {
    int right = 0;         // largest x + width of its characters; 0 when none
    bool offPage = false;  // some of them fall below the last line
};
using PageLayout = std::function<std::vector<PieceFit>(const std::vector<std::string>& pieces,
                                                       int cellWidth, int cellHeight)>;

// The width from the text origin that a message window shows: the text layer
// sits 50 pixels inside the 800-pixel frame, with as much kept on the right.
constexpr int kCheckWindowTextWidth = 700;
// A choice row is drawn centred on an 800-pixel strip, 11 pixels per byte.
constexpr int kCheckChoiceStripWidth = 800;
constexpr int kCheckChoiceByteWidth = 11;

struct GameCheckInput {
    IResourceSource* scripts = nullptr;    // Script.arc
    std::vector<std::string> scriptNames;  // members of Script.arc (Shift-JIS), any order
    IResourceSource* pictures = nullptr;   // Pict.arc
    IResourceSource* pictures2 = nullptr;  // Pict2.arc
    IResourceSource* bgm = nullptr;
    IResourceSource* se = nullptr;
    IResourceSource* voice = nullptr;
    // True when "Movie/<name>" exists; null: movies are not checked.
    std::function<bool(std::string_view name)> movieExists;
    // Lays a page out as the message window does (Shift-JIS pieces, cell
    // size); null: page widths are not checked.
    PageLayout layoutPage;
    // The distinct colours (0xRRGGBB) of a picture as the mask choice reads
    // it; false when it cannot be read. Null: mask colours are not checked.
    std::function<bool(std::string_view picture, std::vector<std::uint32_t>& colours)>
        pictureColours;
};

struct GameCheckResult {
    std::vector<CheckFinding> findings;  // in script name order, then line order
    int scriptsChecked = 0;
    int Errors() const;
    int Warnings() const;
    // "N errors, M warnings in K scripts"
    std::string Summary() const;
    // {"findings":[{"script":..,"line":..,"severity":..,"message":..}],"errors":N,"warnings":M,"scripts":K}
    std::string Json() const;
};

GameCheckResult CheckGame(const GameCheckInput& input);

// The parameter counts each command accepts, for the command's table entry
// name; false for a name without a rule.
bool CommandParamRange(std::string_view name, int& minParams, int& maxParams);
