// The menu bar's command ids, as WM_COMMAND carries them. Defined once: the
// application builds the menu with them, the screens grey or rename items.
#pragma once

constexpr int kMenuSave = 40102;      // "セーブ(&S)"
constexpr int kMenuLoad = 40103;      // "ロード(&L)"
constexpr int kMenuTitle = 40088;     // "タイトル画面に戻る(&T)" (or back to the recollection menu)
constexpr int kMenuExit = 40047;      // "終了(&X)"
constexpr int kMenuSystem = 40121;    // "システム(&S)"
constexpr int kMenuVersion = 40046;   // "ﾊﾞｰｼﾞｮﾝ情報(&V)"
constexpr int kMenuScreenshot = 40190;  // "スクリーンショット(&P)" (added: saves the screen as PNG)
