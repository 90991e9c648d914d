/*
 * Splits script text into an ordered list of statements and a list of labels that point into it.
 * Tokenize clears the old result, then moves a Walker through the text, and the first byte of each
 * item picks the branch that consumes it. Statements are gathered in one buffer and stored by
 * flush, which records the offset at the same time, so both lists stay parallel. Fetch and
 * FindLabel then only read the result.
 */
#include "script/ScriptStore.h"

#include "core/ErrorLog.h"
#include "script/SjisText.h"

namespace {

// Both brackets share this lead byte. Their trail bytes equal ASCII "y" and "z", so they mean a
// bracket only right after the lead byte.
constexpr unsigned char kBracketLead = 0x81;
constexpr unsigned char kOpenName = 0x79;   // "【"
constexpr unsigned char kCloseName = 0x7A;  // "】"

// Walks the text one character at a time. End of text is the length or the
// first NUL byte.
class Walker {
  public:
    // Cutting the view at the first NUL here lets AtEnd test the length alone. Only the tail is
    // lost, so Pos still matches offsets in the caller's text.
    explicit Walker(std::string_view text) : m_Text(text) {
        std::size_t nul = text.find('\0');
        if (nul != std::string_view::npos) m_Text = text.substr(0, nul);
    }
    bool AtEnd() const { return m_Pos >= m_Text.size(); }
    // Gives 0 past the end, so callers can look ahead without a bounds check. A real 0 cannot
    // occur, because the text was cut at the first NUL.
    unsigned char Byte(std::size_t ahead = 0) const {
        return m_Pos + ahead < m_Text.size() ? static_cast<unsigned char>(m_Text[m_Pos + ahead])
                                             : 0;
    }
    std::size_t Len() const { return script::CharLen(m_Text, m_Pos); }
    // The current character; advances past it.
    std::string_view Take() {
        std::size_t n = Len();
        std::string_view c = m_Text.substr(m_Pos, n);
        m_Pos += n;
        return c;
    }
    // May move past the end, which AtEnd accepts. Take must not be called there, so test AtEnd
    // first.
    void Skip(std::size_t n) { m_Pos += n; }
    std::size_t Pos() const { return m_Pos; }
    bool IsOpenName() const { return Byte() == kBracketLead && Len() == 2 && Byte(1) == kOpenName; }
    bool IsCloseName() const {
        return Byte() == kBracketLead && Len() == 2 && Byte(1) == kCloseName;
    }

  private:
    std::string_view m_Text;
    std::size_t m_Pos = 0;
};

}  // namespace

void ScriptStore::Clear() {
    m_Statements.clear();
    m_Labels.clear();
    m_Dropped = 0;
    m_StatementOffsets.clear();
    m_LabelOffsets.clear();
    m_DroppedOffset = 0;
}

void ScriptStore::Tokenize(std::string_view text) {
    Clear();
    Walker w(text);
    std::string buf;
    std::size_t start = 0;  // where the statement in buf began
    auto flush = [&] {
        if (!buf.empty()) {
            m_Statements.push_back(std::move(buf));
            m_StatementOffsets.push_back(start);
            // A moved-from string has an unspecified value, so it is emptied explicitly before
            // reuse.
            buf.clear();
        }
    };
    // Collects "【" ... "】" (or to the end of the text) as one statement.
    auto readSpeaker = [&] {
        buf.append(w.Take());
        // Line ends do not stop a speaker name; CR and LF inside the brackets become part of the
        // statement.
        while (!w.AtEnd()) {
            bool close = w.IsCloseName();
            buf.append(w.Take());
            if (close) break;
        }
        flush();
    };

    while (!w.AtEnd()) {
        unsigned char c = w.Byte();
        start = w.Pos();
        if (c == '\r') {
            flush();
            // A line end counts as two bytes, CR and LF.
            w.Skip(2);
            continue;
        }
        if (c == '/' && w.Byte(1) == '/') {
            while (!w.AtEnd() && w.Byte() != '\r') w.Take();
            w.Skip(2);
            continue;
        }
        if (c == '/' && w.Byte(1) == '*') {
            w.Skip(2);
            bool closed = false;
            while (!w.AtEnd()) {
                if (w.Byte() == '*' && w.Byte(1) == '/') {
                    w.Skip(2);
                    closed = true;
                    break;
                }
                if (w.Byte() == '\r') {
                    w.Skip(2);
                } else {
                    w.Take();
                }
            }
            // An open block comment swallows the rest of the text and is not counted as a dropped
            // item.
            if (!closed) break;
            continue;
        }
        if (c == '[') {
            w.Skip(1);
            std::string name;
            bool closed = false;
            while (!w.AtEnd()) {
                if (w.Byte() == ']') {
                    w.Skip(1);
                    closed = true;
                    break;
                }
                name.append(w.Take());
            }
            if (!closed) {
                ++m_Dropped;
                m_DroppedOffset = start;
                ErrorLog().Printf(
                    "ScriptStore::Tokenize label left open at the end of the script: dropped");
                break;
            }
            if (name.size() > kMaxLabelBytes) {
                ErrorLog().Printf("ScriptStore::Tokenize label over %zu bytes cut", kMaxLabelBytes);
                name.resize(script::FitBytes(name, kMaxLabelBytes));
            }
            // The index is that of the next statement to be stored. In "abc[x]<y>", "abc" is
            // statement 0, and both label "x" and "<y>" get 1.
            m_Labels.push_back(Label{std::move(name), static_cast<int>(m_Statements.size())});
            m_LabelOffsets.push_back(start);
            continue;
        }
        if (c == '<') {
            buf.append(w.Take());
            // A ">" inside parentheses is a comparison and does not end the command: "<If(A>3)>"
            // closes at its last character. This is a flag and not a depth count, so the first ")"
            // ends the protection.
            bool inParens = false;
            bool closed = false;
            while (!w.AtEnd()) {
                unsigned char d = w.Byte();
                buf.append(w.Take());
                if (d == '(') {
                    inParens = true;
                } else if (d == ')') {
                    inParens = false;
                } else if (d == '>' && !inParens) {
                    closed = true;
                    break;
                }
            }
            if (!closed) {
                // Without this, the flush after the loop would store the unfinished command as a
                // statement.
                buf.clear();
                ++m_Dropped;
                m_DroppedOffset = start;
                ErrorLog().Printf(
                    "ScriptStore::Tokenize command left open at the end of the script: dropped");
                break;
            }
            flush();
            continue;
        }
        if (w.IsOpenName()) {
            readSpeaker();
            continue;
        }
        // Text run: goes on until a line end, a command, a label, a "/" or a
        // speaker name; each of those is handled at the top of the loop.
        buf.append(w.Take());
        // The first character was taken without a test, so a lone "/" still makes progress. "a/b"
        // becomes the two statements "a" and "/b".
        while (!w.AtEnd()) {
            unsigned char d = w.Byte();
            if (d == '\r' || d == '<' || d == '[' || d == '/' || w.IsOpenName()) break;
            buf.append(w.Take());
        }
        flush();
    }
    flush();
}

const std::string* ScriptStore::Fetch(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Statements.size())) return nullptr;
    // The pointer refers to the stored string, so it is valid only until the next Tokenize or
    // Clear.
    return &m_Statements[static_cast<std::size_t>(index)];
}

int ScriptStore::FindLabel(std::string_view name) const {
    for (const Label& label : m_Labels) {
        // A label after the last statement returns an index equal to StatementCount, for which
        // Fetch gives nullptr.
        if (label.name == name) return label.index;
    }
    return -1;
}
