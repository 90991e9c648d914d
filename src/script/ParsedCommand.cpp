/*
 * Splits one "<name p1,p2>" statement into a name and numbered parameters held in fixed-size,
 * zero-filled fields. Parse clears the object and then fills it in a single pass, returning 0 on
 * success and 22 after logging a refusal. SetName and SetParam change the same fields directly,
 * and the accessors return text from them.
 */
#include "script/ParsedCommand.h"

#include <cstring>
#include <string>

#include "core/ErrorLog.h"
#include "platform/Encoding.h"
#include "script/SjisText.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

void ParsedCommand::Clear() {
    std::memset(m_Name, 0, sizeof(m_Name));
    std::memset(m_Params, 0, sizeof(m_Params));
    m_ParamCount = 0;
}

std::string_view ParsedCommand::Param(int n) const {
    // Parameters count from 1. A number outside the filled range gives an empty view, so callers
    // can ask for optional parameters without checking the count.
    if (n < 1 || n > kMaxParams || n > m_ParamCount) return {};
    return script::FieldText(m_Params[n - 1]);
}

std::string_view ParsedCommand::Name() const { return script::FieldText(m_Name); }

void ParsedCommand::SetName(std::string_view name) { script::CopyField(m_Name, name); }

bool ParsedCommand::SetParam(int n, std::string_view text) {
    if (n < 1 || n > kMaxParams) return false;
    script::CopyField(m_Params[n - 1], text);
    // The count only grows here. Setting parameter 3 on a cleared command makes the count 3, with
    // 1 and 2 left zeroed.
    if (n > m_ParamCount) m_ParamCount = n;
    return true;
}

// A refusal partway keeps the name and the parameters already counted, so the result must be
// tested before the command is used. Anything after the closing ">" is not looked at.
int ParsedCommand::Parse(std::string_view s) {
    Clear();
    const std::size_t len = s.size();
    std::size_t pos = 1;  // position 0 is the "<"

    // Name.
    std::string name;
    bool hasParams = false;
    for (;;) {
        if (pos >= len) {
            ErrorLog().Printf("ParsedCommand::Parse no closing '>' after the command name");
            return 22;
        }
        char c = s[pos];
        if (IsBlank(c)) {
            hasParams = true;
            ++pos;
            break;
        }
        if (c == '>') {
            ++pos;
            break;
        }
        std::size_t n = script::CharLen(s, pos);
        name.append(s.substr(pos, n));
        pos += n;
    }
    // An overlong name is refused, while an overlong parameter is only cut. The limit keeps one
    // zero byte after the name, which the copy below relies on Clear to have written.
    if (name.size() >= kFieldBytes) {
        ErrorLog().Printf("ParsedCommand::Parse command name over %zu bytes refused",
                          kFieldBytes - 1);
        return 22;
    }
    std::memcpy(m_Name, name.data(), name.size());
    // A blank after the name promises a parameter: "<a>" ends here with none, but "<a >" goes on
    // and stores one empty parameter.
    if (!hasParams) return 0;

    // Parameters.
    for (;;) {
        // Blanks before a parameter are dropped anyway; skipping them first
        // lets "(" after ", " still open a parenthesised parameter.
        while (pos < len && IsBlank(s[pos])) ++pos;
        if (pos >= len) {
            ErrorLog().Printf("ParsedCommand::Parse %s: no parameter where one must start",
                              name.c_str());
            return 22;
        }
        if (m_ParamCount >= kMaxParams) {
            ErrorLog().Printf("ParsedCommand::Parse %s: more than %d parameters refused",
                              name.c_str(), kMaxParams);
            return 22;
        }
        char* out = m_Params[m_ParamCount];
        std::size_t outLen = 0;
        bool cut = false;
        // Only a "(" at the start of a parameter opens the parenthesised form; elsewhere it is
        // stored as text.
        bool paren = s[pos] == '(';
        bool closed = false;
        if (paren) ++pos;
        bool ended = false;
        for (;;) {
            if (pos >= len) {
                ErrorLog().Printf("ParsedCommand::Parse %s: no closing '>'", name.c_str());
                return 22;
            }
            char c = s[pos];
            std::size_t n = script::CharLen(s, pos);
            if (n == 1) {
                if (c == ',') {
                    ++pos;
                    break;
                }
                // Inside an open parenthesis ">" is text, so "(a>b)" is stored as "a>b". A comma
                // ends the parameter in either form.
                if (c == '>' && (!paren || closed)) {
                    ++pos;
                    ended = true;
                    break;
                }
                if (paren && c == ')') {
                    closed = true;
                    ++pos;
                    continue;
                }
                // Blanks inside a parameter are dropped too, so "a b" becomes "ab".
                if (IsBlank(c)) {
                    ++pos;
                    continue;
                }
            }
            // Copies whole characters, so a cut never splits a two-byte one, and the strict
            // comparison keeps the last byte zero.
            if (outLen + n < kFieldBytes) {
                std::memcpy(out + outLen, s.data() + pos, n);
                outLen += n;
            } else {
                cut = true;
            }
            pos += n;
        }
        if (cut) {
            ErrorLog().Printf("ParsedCommand::Parse %s: parameter %d over %zu bytes cut",
                              name.c_str(), m_ParamCount + 1, kFieldBytes - 1);
        }
        // Counted only once its end is found, so an unfinished parameter stays out of reach of
        // Param.
        ++m_ParamCount;
        if (ended) return 0;
    }
}
