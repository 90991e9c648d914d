// The option dialog's window: "オプション設定" with the tabs "フォント設定",
// "メッセージ＆ウィンドウ設定" and "サウンド設定", their controls and help
// texts, and the buttons "初期値", "更新" and "取り消し" plus the close box.
// It is an ImGui window of its own, drawn in software into the presented
// frame (platform/FrameOverlay.h) and fed with the window's messages in
// client coordinates, so it looks and reacts the same with a display and
// headless, and scripted pointer input drives it like a player.
//
// The window holds no settings: the owner gives it the values to show
// (SetValues) and gets back, frame by frame, what the player did with each
// control (Frame). The owner applies its rules and shows the result with
// SetValues again.
//
// Coordinates: the window occupies kLeft, kTop, kWidth x kHeight of the
// 800 x 600 client area. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

struct OptionsDialogValues {
    int tab = 1;  // 1 font, 2 message and window, 3 sound
    // Font page.
    std::vector<std::string> faces;  // UTF-8
    int face = -1;                   // selected entry, -1 none
    bool antiAlias = false, shadow = false, bold = false, outline = false;
    // Message page.
    int textSpeed = 0;  // 0-10
    int autoWait = 0;   // 0-10
    bool readColor = false, hideFrame = false;
    int transparency = 0;  // 0-255
    // Sound page: slider positions 0-100 (100 loudest).
    int bgm = 100, se = 100, voice = 100, bgmDuckVolume = 100;
    bool muteBgm = false, muteSe = false, muteVoice = false, muteAll = false;
    bool bgmDuck = false, loopVoices = false;
};

enum class OptionsControl {
    kTab,
    kFace,
    kAntiAlias,
    kShadow,
    kBold,
    kOutline,
    kTextSpeed,
    kAutoWait,
    kReadColor,
    kHideFrame,
    kTransparency,      // the slider
    kTransparencyText,  // the number field (text holds what was typed)
    kBgm,
    kSe,
    kVoice,
    kBgmDuckVolume,
    kMuteBgm,
    kMuteSe,
    kMuteVoice,
    kMuteAll,
    kBgmDuck,
    kLoopVoices,
    kApply,     // "更新"
    kCancel,    // "取り消し" and the close box
    kDefaults,  // "初期値"
};

// value: the tab (1-3), the face index, 0/1 for check boxes, the slider
// position; text: the number field's text.
struct OptionsDialogEvent {
    OptionsControl control;
    int value = 0;
    std::string text;
};

class OptionsDialogUi {
  public:
    static constexpr int kLeft = 130, kTop = 70, kWidth = 540, kHeight = 460;
    static constexpr int kSampleWidth = 240, kSampleHeight = 100;

    OptionsDialogUi();
    ~OptionsDialogUi();
    OptionsDialogUi(const OptionsDialogUi&) = delete;
    OptionsDialogUi& operator=(const OptionsDialogUi&) = delete;

    // Shows the window with these values on their tab. False when the window
    // cannot be made (no ImGui context).
    bool Open(const OptionsDialogValues& values);
    void Close();
    bool IsOpen() const;

    void SetValues(const OptionsDialogValues& values);
    const OptionsDialogValues& Values() const;
    // The font sample's picture: kSampleWidth x kSampleHeight, 0x00RRGGBB.
    void SetSample(const std::uint32_t* pixels, int width, int height);
    // What the number field shows for a typed text (the owner's clamping);
    // without one the text stays as typed.
    void SetTypedTransparency(std::function<int(const std::string&)> shown);

    // Pointer, wheel and key messages in client coordinates: true when the
    // window took the message (every such message while it is open).
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // One frame of the window: takes at most one button or key change of the
    // messages received, lays the window out and returns what changed.
    std::vector<OptionsDialogEvent> Frame();
    // True when the last Frame laid the window out anew (its picture changed).
    bool Redrawn() const;
    // Draws the window as the last frame laid it out.
    void Compose(std::uint32_t* pixels, int width, int height, int pitch) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace platform
