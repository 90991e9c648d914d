// The statements and labels of the script currently loaded.
//
// A script is Shift-JIS text with CR LF line ends. Tokenize cuts it into
// statements (text runs, commands "<...>", speaker names "【...】") and labels
// ("[name]", which produce no statement but remember the index of the next
// one). Comments ("//" to the end of the line, "/*" to "*/") produce nothing.
// The text ends at its length or at the first NUL byte; a command or label
// still open there is dropped, an open speaker name or text run is kept.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class ScriptStore {
  public:
    struct Label {
        std::string name;
        int index;  // number of statements before the label
    };

    // Longest label name kept; longer names are cut (with a log line).
    static constexpr std::size_t kMaxLabelBytes = 255;

    // Replaces statements and labels with those of text.
    void Tokenize(std::string_view text);
    void Clear();

    // The statement at index, or nullptr outside the store.
    const std::string* Fetch(int index) const;
    // Index of the first label with exactly this name (bytes), or -1.
    int FindLabel(std::string_view name) const;

    int StatementCount() const { return static_cast<int>(m_Statements.size()); }
    const std::vector<std::string>& Statements() const { return m_Statements; }
    const std::vector<Label>& Labels() const { return m_Labels; }
    // Commands and labels dropped because the text ended inside them.
    int DroppedItems() const { return m_Dropped; }
    // Byte offsets in the text where each statement, each label and the
    // first dropped item begin (for tools that report lines).
    const std::vector<std::size_t>& StatementOffsets() const { return m_StatementOffsets; }
    const std::vector<std::size_t>& LabelOffsets() const { return m_LabelOffsets; }
    std::size_t DroppedOffset() const { return m_DroppedOffset; }

  private:
    std::vector<std::string> m_Statements;
    std::vector<Label> m_Labels;
    int m_Dropped = 0;
    std::vector<std::size_t> m_StatementOffsets;
    std::vector<std::size_t> m_LabelOffsets;
    std::size_t m_DroppedOffset = 0;
};
