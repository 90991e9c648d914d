// The option dialog's work: a copy of the system data that its three pages
// (font; message and window; sound) edit, and the three buttons. "更新" copies
// the work copy back and the settings take effect at once, "取り消し" and the
// close box leave everything as it was, "初期値" resets the work copy only.
// The window that shows the pages (platform side) calls these operations;
// everything a control stores goes through them, so the rules hold whatever
// draws the dialog.
//
// Trace (--trace):
//     F<frame> SCREEN options OPEN <tab 1-3>
//     F<frame> SCREEN options APPLY | CANCEL | DEFAULTS
//     F<frame> SETTING <name> <value>      (on APPLY; screens/SettingsTrace.h)
#pragma once
#include <memory>
#include <string>

#include "save/SystemData.h"

class IResourceSource;

class OptionDialogModel {
  public:
    enum Tab { kTabFont = 1, kTabMessage = 2, kTabSound = 3 };
    enum Check { kAntiAlias, kShadow, kBold, kOutline };
    enum Slider { kBgm, kSe, kVoice, kBgmDuck };
    enum Mute { kMuteBgm, kMuteSe, kMuteVoice, kMuteAll };

    OptionDialogModel();

    // Copies the settings into the work copy and remembers the tab (1-3;
    // others are 1) and the loop-the-voices value.
    void Begin(const SystemData& current, int tab);
    const SystemData& Work() const { return *m_Work; }
    int TabShown() const { return m_Tab; }
    void SetTab(int tab) { m_Tab = tab >= 1 && tab <= 3 ? tab : m_Tab; }
    bool IsOpen() const { return m_Open; }

    // Font page. The face is Shift-JIS, cut to the field.
    void SetFace(const std::string& sjis);
    std::string Face() const;
    void SetCheck(Check which, bool on);
    bool CheckOn(Check which) const;

    // Message page: text speed 0-10 (0 fastest), auto wait 0-10 (both auto
    // wait values), read-text colour, hidden frame, transparency 0-255.
    void SetTextSpeed(int v);
    void SetAutoWait(int v);
    void SetReadColor(bool on);
    void SetHideFrame(bool on);
    void SetTransparency(int v);
    // A typed transparency: digits read as a number, clamped to 0-255
    // (nothing readable: 0). Returns the value the field then shows.
    int TypeTransparency(const std::string& text);

    // Sound page: slider positions 0-100 (100 loudest) = 100 - step. The
    // VOICE slider moves the eight voice steps together; its position is
    // that of the first voice.
    void SetSliderPosition(Slider which, int position);
    int SliderPosition(Slider which) const;
    // Unchecking BGM, SE or voice also unchecks all-mute; all-mute sets the
    // three to its own state.
    void SetMute(Mute which, bool on);
    bool MuteOn(Mute which) const;
    void SetBgmDuck(bool on);
    void SetLoopVoices(bool on);

    // "初期値": the work copy's settings to their defaults (the speaker
    // table from the script archive; seen pictures and system variables
    // kept).
    void Defaults(IResourceSource* script);
    // "更新": the work copy into `into`. Returns true when the loop-the-
    // voices value changed since Begin (repeating voices must then stop).
    bool Apply(SystemData& into);
    // "取り消し" and the close box.
    void Cancel();

  private:
    std::unique_ptr<SystemData> m_Work;
    int m_Tab = kTabFont;
    std::int32_t m_LoopAtOpen = 0;
    bool m_Open = false;
};
