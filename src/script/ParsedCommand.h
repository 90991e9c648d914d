// One command statement split into its name and parameters.
//
// "<Name p1, p2, (a>=b), ...>": the name runs from after "<" to the first blank
// or ">". Each parameter runs to the next "," or ">", blanks dropped. A
// parameter whose first character (after blanks) is "(" drops its parentheses, and a ">"
// ends the command only after its ")" has been seen, so conditions may contain
// ">" (never a ","). A "," right before the ">" gives a last, empty parameter;
// a name, a blank and ">" give one empty parameter.
//
// Limits: 40 parameters of at most 259 bytes, names of at most 259 bytes.
// Longer names or more parameters refuse the command (22, with a log line);
// a longer parameter is cut at a character boundary (with a log line).
#pragma once
#include <cstddef>
#include <string_view>

class ParsedCommand {
  public:
    static constexpr int kMaxParams = 40;
    static constexpr std::size_t kFieldBytes = 260;

    char m_Name[kFieldBytes] = {};
    char m_Params[kMaxParams][kFieldBytes] = {};
    int m_ParamCount = 0;

    void Clear();
    // Parameter n counted from 1; "" for a missing one.
    std::string_view Param(int n) const;
    std::string_view Name() const;
    void SetName(std::string_view name);
    bool SetParam(int n, std::string_view text);

    // Fills this from a "<...>" statement. Returns 0 on success, 22 when the
    // statement is malformed (no closing ">", no parameter where one must
    // start) or over the limits.
    int Parse(std::string_view statement);
};
