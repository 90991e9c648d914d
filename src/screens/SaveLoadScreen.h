// The save/load screen: ten pages of five slot rows over "data_base.bmp",
// with pieces of "data_parts.bmp" for the title plate, the hovered row, the
// page buttons, the back button and the last-saved mark. A row with a file
// shows its thumbnail; a damaged file shows an empty row with a red bar and
// cannot be loaded. Saving to a used slot asks "上書きしますか？", loading
// asks "ロードしますか？"; a free slot is saved without a question and a free
// row does nothing while loading. The back button or a right click closes
// the screen. While open, the screens, game and overlays bands are suspended
// and the menu's save, load and system items are greyed.
//
// Trace (--trace):
//     F<frame> SCREEN saveload OPEN save|load
//     F<frame> SCREEN saveload CLOSE
//
// Uses of the services: tasks, listeners, pictures, backBuffer, system,
// scenario, screens, host (optional).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ScreenTask.h"
#include "gfx/DirectDrawSurface.h"
#include "screens/ButtonTable.h"
#include "screens/FadeWait.h"
#include "screens/ScreenServices.h"

class SaveSlots;
class CTextRenderer;
struct SavePreview;

// Buttons: rows 1-5, pages 101-110, back 16. Hit test as the layout wants
// it (first match wins); 0 when nothing is under (x, y).
constexpr int kSaveLoadBack = 16;
constexpr int kSaveLoadPageBase = 100;
int SaveLoadHitTest(int x, int y);
// The screen's buttons (for drawing the hover and pressed looks).
const ButtonTable& SaveLoadButtons();
// The page a screen opens on: that of the last saved slot, or 1.
int SaveLoadStartPage(int lastSavedSlot);
// The summary as a row shows it: at most three lines, split at CR LF.
std::vector<std::string> SaveSummaryLines(std::string_view summary);

class CSaveLoadScreen : public CScreenTask, public IScreen {
  public:
    // load: loads a slot and continues the game (starting it from the title
    // when none runs); 1 when loaded. endGame: the game in progress ends on
    // its next frame, back to the title menu.
    CSaveLoadScreen(const ScreenServices& services, SaveSlots& slots,
                    std::function<int(int slot)> load, std::function<void()> endGame);

    // The renderer of the rows' dates and summaries (none: no texts).
    void SetText(CTextRenderer* text) { m_Text = text; }

    bool Open(int mode, TaskLink* waiter) override;
    int RequestReturnToTitle() override;
    bool IsActive() const override;
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    int Step();

    int Page() const { return m_Page; }
    int Mode() const { return m_Mode; }

  private:
    void DrawPage(bool show = true);
    void DrawRowText(int x, int y, const SavePreview& preview);
    void FadeTo(CDirectDrawSurface& before, int ms);
    void ShowWork();
    void Close();
    void Finish();
    void Act(int item);

    ScreenServices m_Sv;
    SaveSlots& m_Slots;
    std::function<int(int)> m_Load;
    std::function<void()> m_EndGame;
    CTextRenderer* m_Text = nullptr;
    CDirectDrawSurface m_Base, m_Parts, m_Work, m_Covered, m_Before;
    FadeWait m_Fade;
    int m_Mode = 0;
    int m_Page = 1;
    int m_Hover = 0;
    int m_Pressed = 0;
    int m_Slot = 0;
    int m_State = 0;  // 0 closed, 2 showing, 5 closing
    int m_ReturnToTitle = 0;
    int m_Loaded = 0;
    int m_ClickItem = 0;
    int m_RightClick = 0;
    bool m_Open = false;
};
