// The flip-book transition InstantChange and its definition table.
//
// "InstantChange.csv" (script archive) is read once at start-up with the
// generic table loader and parsed with the key=value rules of the settings
// file: one entry per line, spaces and tabs dropped, "//" lines ignored, the
// first entry of a key kept. For a definition NAME:
//   NAME_枚数=N            the picture count
//   NAME_0=picture,ms      picture 0 and its display time
//   ...                    up to NAME_<N-1>
//
// UpDate InstantChange: p2 definition name, p3 loop count (after the
// divisor; 0 or less counts as 1). The pictures are shown one after the
// other, each for more than its time; the sequence runs loop-count times and
// stops on the last picture, which becomes the scene's background (the
// commitInstant hook). Definition errors show one message (caption "ERROR")
// and the transition does not start:
//   "InstantChange.csvの定義に誤りがあります。0ｘ00"  no picture-count key (or a count below 1)
//   "InstantChange.csvの定義に誤りがあります。0ｘ01"  a listed picture cannot be loaded
//   "InstantChange.csvの定義に誤りがあります。0ｘ02"  the key of a picture below the count is missing
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "res/IniFile.h"
#include "scene/Transition.h"

class IResourceSource;

class CInstantChangeTable {
public:
    static constexpr const char* kMember = "InstantChange.csv";
    // 1 when the member was read and parsed; 0 when it cannot be read (the
    // loader has shown its message; start-up stops).
    int Load(IResourceSource& script);
    // Parses table text (Shift-JIS) with the rules above.
    void Parse(std::string_view text) { m_Pairs.Parse(text); }
    bool Has(const std::string& key) const { return m_Pairs.Pairs().count(key) != 0; }
    std::string Get(const std::string& key) const { return m_Pairs.Get(key); }
    std::size_t Size() const { return m_Pairs.Pairs().size(); }

private:
    CIniFile m_Pairs;
};

class CInstantChange : public CTransition {
public:
    static constexpr int kNameBytes = 32;
    // The three definition errors (the code at the end of the message).
    enum Error { kNoCount = 0, kPictureMissing = 1, kKeyMissing = 2 };

    CInstantChange() : CTransition("InstantChange", "CInstantChange") {}
    // The text of a definition error message (UTF-8).
    static std::string ErrorText(Error e);

    int PictureCount() const { return static_cast<int>(m_Order.size()); }
    int Current() const { return m_Current; }
    int LoopsLeft() const { return m_Loops; }

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;
    void FreeTemporary() override;

private:
    int Fail(Error e);
    void Show(int index);

    struct Entry {
        char name[kNameBytes];
        int ms;
    };
    std::vector<Entry> m_Order;                                   // the sequence
    std::vector<int> m_PictureOf;                                 // entry -> loaded picture
    std::vector<std::unique_ptr<CDirectDrawSurface>> m_Pictures;  // each name loaded once
    int m_Current = 0;
    int m_Loops = 1;
    std::uint32_t m_ShownAt = 0;
};
