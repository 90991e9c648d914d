// The option dialog on screen: the window of platform/OptionsDialogUi.h over
// the game, editing the work copy of screens/OptionDialog.h. Opened on tab 1
// (font), 2 (message and window) or 3 (sound) by the game's option commands.
// While it is up the game is held (the screens, game and overlay bands and
// their listeners, as under the system menu) and every pointer, key and menu
// message goes to the dialog; the music plays on.
//
// The font page lists the engine's face names first, then the installed
// faces that cover Japanese (those Shift-JIS can name); its sample
// "文字のサンプル" is drawn by the game's text renderer in the chosen face
// and styles on the message-window colour.
//
// "更新" stores the work copy and calls the applied hook (the game then takes
// the new settings: sound, window look, repeating voices); "取り消し" and
// the close box drop it; "初期値" resets the work copy.
//
// Trace (--trace): the lines of screens/OptionDialog.h.
//
// Uses of the services: tasks, listeners, backBuffer, system, scripts (the
// defaults' speaker table; optional).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/ScreenTask.h"
#include "platform/OptionsDialogUi.h"
#include "screens/OptionDialog.h"
#include "screens/ScreenServices.h"

class CTextRenderer;

// The dialog's controls as the work copy shows them (faces: UTF-8 names).
platform::OptionsDialogValues OptionDialogValues(const OptionDialogModel& model,
                                                 const std::vector<std::string>& faces);
// What one control does to the work copy (faces: the list's Shift-JIS names).
// The buttons change nothing here.
void ApplyOptionControl(OptionDialogModel& model, const platform::OptionsDialogEvent& event,
                        const std::vector<std::string>& facesSjis);
// The sample: width x height pixels 0x00RRGGBB, the text drawn with the
// work copy's face and styles on its window colour inside a grey margin.
std::vector<std::uint32_t> DrawOptionSample(CTextRenderer& text, const SystemData& work, int width,
                                            int height);
// The faces offered: the given names (UTF-8) that Shift-JIS can hold in a
// face field, with their Shift-JIS forms.
void OptionFaceList(const std::vector<std::string>& names, std::vector<std::string>& utf8,
                    std::vector<std::string>& sjis);

class COptionDialog : public CScreenTask, public IScreen {
  public:
    COptionDialog(const ScreenServices& services, CTextRenderer* text);
    ~COptionDialog() override;

    // After "更新": loopChanged is true when the loop-the-voices setting
    // changed.
    void SetOnApplied(std::function<void(bool loopChanged)> applied) {
        m_Applied = std::move(applied);
    }
    // mode: the tab, 1-3. False while open or without a task list.
    bool Open(int mode, TaskLink* waiter) override;
    bool IsOpen() const { return m_Open; }
    // Pointer, key and menu messages while open (1: taken).
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    int Step();

    const OptionDialogModel& Model() const { return m_Model; }
    const std::vector<std::uint32_t>& Sample() const { return m_Sample; }

  private:
    void Show();
    void Close();

    ScreenServices m_Sv;
    CTextRenderer* m_Text;
    OptionDialogModel m_Model;
    platform::OptionsDialogUi m_Ui;
    std::vector<std::string> m_Faces, m_FacesSjis;
    std::vector<std::uint32_t> m_Sample;
    std::function<void(bool)> m_Applied;
    bool m_Open = false;
};
