/*
 * Turns control events from the dialog window into changes to a work copy of the settings, and
 * shows that copy back in the window. Open fills the work copy, starts the task, holds the game
 * and installs a frame overlay that paints the dialog. EventProc only passes messages on; Step
 * later collects the resulting events, applies them to the model and refreshes the controls and
 * the font sample through Show. The live settings are written in one place, when Step meets the
 * apply event. Close undoes what Open set up, so a step added to one needs its counterpart in the
 * other.
 */
#include "screens/OptionDialogScreen.h"

#include <algorithm>
#include <cstring>

#include "core/ErrorLog.h"
#include "gfx/DIB.h"
#include "gfx/DirectDrawSurface.h"
#include "platform/Encoding.h"
#include "platform/FontList.h"
#include "platform/FrameOverlay.h"
#include "save/SystemData.h"
#include "text/TextRenderer.h"

namespace {

// Above the message window, below the presentation.
constexpr std::uint32_t kPriorityDialog = 0xA8000000u;

using platform::OptionsControl;

}  // namespace

// Reads the model without changing it. Numbers are clamped for display only: a stored text speed
// of 14 is shown as 10, while the work copy keeps 14 until the player moves that control.
platform::OptionsDialogValues OptionDialogValues(const OptionDialogModel& model,
                                                 const std::vector<std::string>& faces) {
    const SystemData& w = model.Work();
    platform::OptionsDialogValues v;
    v.tab = model.TabShown();
    v.faces = faces;
    const std::string face = platform::ToUtf8(model.Face());
    // Stays -1 when no listed name equals the stored face. The model holds Shift-JIS and the list
    // UTF-8, hence the conversion before the comparison.
    v.face = -1;
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i] == face) v.face = static_cast<int>(i);
    v.antiAlias = model.CheckOn(OptionDialogModel::kAntiAlias);
    v.shadow = model.CheckOn(OptionDialogModel::kShadow);
    v.bold = model.CheckOn(OptionDialogModel::kBold);
    v.outline = model.CheckOn(OptionDialogModel::kOutline);
    v.textSpeed = std::clamp<int>(w.m_TextSpeed, 0, 10);
    v.autoWait = std::clamp<int>(w.m_AutoWaitPage, 0, 10);
    v.readColor = w.m_ReadTextColorOn == 1;
    v.hideFrame = w.m_HideFrame == 1;
    v.transparency = std::clamp<int>(w.m_WindowAlpha, 0, 255);
    v.bgm = model.SliderPosition(OptionDialogModel::kBgm);
    v.se = model.SliderPosition(OptionDialogModel::kSe);
    v.voice = model.SliderPosition(OptionDialogModel::kVoice);
    v.bgmDuckVolume = model.SliderPosition(OptionDialogModel::kBgmDuck);
    v.muteBgm = model.MuteOn(OptionDialogModel::kMuteBgm);
    v.muteSe = model.MuteOn(OptionDialogModel::kMuteSe);
    v.muteVoice = model.MuteOn(OptionDialogModel::kMuteVoice);
    v.muteAll = model.MuteOn(OptionDialogModel::kMuteAll);
    v.bgmDuck = w.m_BgmDuck != 0;
    v.loopVoices = w.m_VoiceReplayLoop != 0;
    return v;
}

// Routes one event to the matching setter of the model. Range rules for numbers are left to the
// setters; only the face index is checked here, because it is used to index the list.
void ApplyOptionControl(OptionDialogModel& model, const platform::OptionsDialogEvent& e,
                        const std::vector<std::string>& facesSjis) {
    const bool on = e.value != 0;
    switch (e.control) {
        case OptionsControl::kTab:
            model.SetTab(e.value);
            break;
        case OptionsControl::kFace:
            // The index counts in the list the window was given, which OptionFaceList keeps
            // parallel to this one. An index outside it, such as -1 for no selection, leaves the
            // face as it was.
            if (e.value >= 0 && e.value < static_cast<int>(facesSjis.size()))
                model.SetFace(facesSjis[static_cast<std::size_t>(e.value)]);
            break;
        case OptionsControl::kAntiAlias:
            model.SetCheck(OptionDialogModel::kAntiAlias, on);
            break;
        case OptionsControl::kShadow:
            model.SetCheck(OptionDialogModel::kShadow, on);
            break;
        case OptionsControl::kBold:
            model.SetCheck(OptionDialogModel::kBold, on);
            break;
        case OptionsControl::kOutline:
            model.SetCheck(OptionDialogModel::kOutline, on);
            break;
        case OptionsControl::kTextSpeed:
            model.SetTextSpeed(e.value);
            break;
        case OptionsControl::kAutoWait:
            model.SetAutoWait(e.value);
            break;
        case OptionsControl::kReadColor:
            model.SetReadColor(on);
            break;
        case OptionsControl::kHideFrame:
            model.SetHideFrame(on);
            break;
        case OptionsControl::kTransparency:
            model.SetTransparency(e.value);
            break;
        case OptionsControl::kTransparencyText:
            (void)model.TypeTransparency(e.text);
            break;
        case OptionsControl::kBgm:
            model.SetSliderPosition(OptionDialogModel::kBgm, e.value);
            break;
        case OptionsControl::kSe:
            model.SetSliderPosition(OptionDialogModel::kSe, e.value);
            break;
        case OptionsControl::kVoice:
            model.SetSliderPosition(OptionDialogModel::kVoice, e.value);
            break;
        case OptionsControl::kBgmDuckVolume:
            model.SetSliderPosition(OptionDialogModel::kBgmDuck, e.value);
            break;
        case OptionsControl::kMuteBgm:
            model.SetMute(OptionDialogModel::kMuteBgm, on);
            break;
        case OptionsControl::kMuteSe:
            model.SetMute(OptionDialogModel::kMuteSe, on);
            break;
        case OptionsControl::kMuteVoice:
            model.SetMute(OptionDialogModel::kMuteVoice, on);
            break;
        case OptionsControl::kMuteAll:
            model.SetMute(OptionDialogModel::kMuteAll, on);
            break;
        case OptionsControl::kBgmDuck:
            model.SetBgmDuck(on);
            break;
        case OptionsControl::kLoopVoices:
            model.SetLoopVoices(on);
            break;
        // Step handles these three before it would call this function, since they act on the whole
        // dialog rather than on one setting.
        case OptionsControl::kApply:
        case OptionsControl::kCancel:
        case OptionsControl::kDefaults:
            break;
    }
}

// Paints into a 24-bit canvas, because the text renderer draws there, then repacks it as 32-bit
// pixels. When the size is too small or the canvas cannot be created, the result is still width x
// height pixels of plain grey.
std::vector<std::uint32_t> DrawOptionSample(CTextRenderer& text, const SystemData& work, int width,
                                            int height) {
    // A negative size counts as 0 here; converted directly to size_t it would become a huge
    // allocation.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(std::max(0, width)) *
                                       static_cast<std::size_t>(std::max(0, height)),
                                   0x808080u);
    CDIB canvas;
    // With a width or height of 2 or less the margin would take every pixel and leave no room for
    // the window colour.
    if (width <= 2 || height <= 2 || canvas.Create(width, height) != 0) return out;
    // Inside a one-pixel margin, the window colour.
    const auto channel = [](std::int32_t v) {
        // Clamped before the cast, which would otherwise wrap: 300 would become 44 instead of 255.
        return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    };
    const std::uint8_t r = channel(work.m_WindowColor[0]), g = channel(work.m_WindowColor[1]),
                       b = channel(work.m_WindowColor[2]);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = canvas.Row(y);
        for (int x = 0; x < width; ++x) {
            const bool margin = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // Canvas bytes run blue, green, red, while m_WindowColor runs red, green, blue.
            row[x * 3 + 0] = margin ? 0x80 : b;
            row[x * 3 + 1] = margin ? 0x80 : g;
            row[x * 3 + 2] = margin ? 0x80 : r;
        }
    }
    // Without a ready renderer the sample is just the coloured panel in its margin.
    if (text.IsReady()) {
        // The renderer is shared: its settings are put back afterwards.
        char oldFace[CTextRenderer::kFaceSize + 1] = {};
        // The name is copied, since SetFace below replaces the renderer's own. The zeroed extra
        // byte keeps the copy terminated even if the name fills the field.
        std::memcpy(oldFace, text.Face(), CTextRenderer::kFaceSize);
        const int oldW = text.CellWidth(), oldH = text.CellHeight(), oldWeight = text.Weight(),
                  oldStyle = text.Style(), oldX = text.X(), oldY = text.Y(), oldR = text.R(),
                  oldG = text.G(), oldB = text.B();
        const std::string sample = Sjis("文字のサンプル");
        const TextStyleSettings style = TextStyleSettings::From(work);
        // One byte longer than the field for the same reason: the stored face need not end in a
        // zero.
        char face[SystemData::kFontFaceSize + 1] = {};
        std::memcpy(face, work.m_FontFace, SystemData::kFontFaceSize);
        text.SetFace(face);
        text.SetSize(24, 24);
        text.SetWeight(style.bold ? 7 : 4);
        // Every character of the sample takes two bytes in Shift-JIS, so the text is cut in pairs.
        // The seven characters stand 24 pixels apart, from x = 20 to x = 164.
        for (std::size_t i = 0, k = 0; i + 1 < sample.size(); i += 2, ++k) {
            const std::string_view ch = std::string_view(sample).substr(i, 2);
            const int x = 20 + 24 * static_cast<int>(k);
            // The shadow goes down first, two pixels right and below, so that the white character
            // covers all but its edge. It follows the anti-alias choice but not the other styles.
            if (style.shadow) {
                text.SetStyle(style.antiAlias ? 2 : 0);
                text.SetColor(0, 0, 0);
                text.SetPos(x + 2, 62);
                (void)text.DrawDC(canvas, ch);
            }
            text.SetStyle(style.Style());
            text.SetColor(255, 255, 255);
            text.SetPos(x, 60);
            (void)text.DrawDC(canvas, ch);
        }
        text.SetFace(oldFace);
        text.SetSize(oldW, oldH);
        // Weight() reports hundreds while SetWeight takes single digits: a saved 700 goes back as
        // 7.
        text.SetWeight(oldWeight / 100);
        text.SetStyle(oldStyle);
        text.SetPos(oldX, oldY);
        text.SetColor(oldR, oldG, oldB);
    }
    // Repacks each pixel as 0x00RRGGBB: the bytes 10, 20, 30 (hex) become 0x00302010.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = canvas.Row(y);
        for (int x = 0; x < width; ++x)
            out[static_cast<std::size_t>(y) * width + x] =
                (static_cast<std::uint32_t>(row[x * 3 + 2]) << 16) |
                (static_cast<std::uint32_t>(row[x * 3 + 1]) << 8) | row[x * 3];
    }
    return out;
}

// Fills two parallel lists: entry i of both is the same face, so a list index from the window can
// be used on either. Names that fail a test are left out of both.
void OptionFaceList(const std::vector<std::string>& names, std::vector<std::string>& utf8,
                    std::vector<std::string>& sjis) {
    utf8.clear();
    sjis.clear();
    for (const std::string& name : names) {
        // Converting back and comparing finds names with characters Shift-JIS lacks, as those do
        // not return unchanged. The size test leaves one byte of the face field for the
        // terminator, so a form exactly as long as the field is dropped too.
        const std::string s = platform::Sjis(name);
        if (s.empty() || s.size() >= SystemData::kFontFaceSize || platform::ToUtf8(s) != name)
            continue;
        // The first of several equal names is kept, so a stored face matches one entry at most.
        if (std::find(sjis.begin(), sjis.end(), s) != sjis.end()) continue;
        utf8.push_back(name);
        sjis.push_back(s);
    }
}

// The typed-transparency callback lets the window show the corrected number at once. It captures
// this, so the object must stay at one address for as long as m_Ui may call it.
COptionDialog::COptionDialog(const ScreenServices& services, CTextRenderer* text)
    : m_Sv(services), m_Text(text) {
    SetHandler(0, static_cast<Handler>(&COptionDialog::Step));
    m_Ui.SetTypedTransparency([this](const std::string& t) { return m_Model.TypeTransparency(t); });
}

// The overlay callback captures this as well; left installed, it would run on a destroyed object
// at the next frame.
COptionDialog::~COptionDialog() {
    if (m_Open) platform::SetFrameOverlay({});
}

// The window is opened before any task or modal hold exists, so a failure there only has to drop
// the work copy. Returns false without touching anything if the dialog is already up.
bool COptionDialog::Open(int mode, TaskLink* waiter) {
    if (m_Open || !m_Sv.tasks || !m_Sv.system) return false;
    m_Model.Begin(*m_Sv.system, mode);
    // Built at the first opening and kept for the object's lifetime; a face installed later is not
    // picked up. An empty result is looked up again next time.
    if (m_Faces.empty()) OptionFaceList(platform::JapaneseFaceNames(), m_Faces, m_FacesSjis);
    if (!m_Ui.Open(OptionDialogValues(m_Model, m_Faces))) {
        m_Model.Cancel();
        ErrorLog().WriteLine("COptionDialog the dialog cannot be shown");
        return false;
    }
    // The same object serves every opening, so a link left in the task list and the flags of the
    // last run are cleared before StartTask.
    if (m_Sv.tasks->Contains(this)) m_Sv.tasks->Unlink(this);
    m_Killed = 0;
    m_Suspended = 0;
    m_RemoveRequested = 0;
    m_Link.Clear();
    // Input reaches the dialog through the application (before its own keys
    // and menu commands), not as a listener of its own.
    StartTask(*m_Sv.tasks, nullptr, kPriorityDialog, waiter);
    // Close calls EndModal under the same condition, which keeps the two calls paired.
    if (m_Sv.listeners) BeginModal(*m_Sv.tasks, *m_Sv.listeners);
    m_Open = true;
    // Values and sample are set before the overlay is installed, so the first composed frame
    // already has them.
    Show();
    platform::SetFrameOverlay([this](std::uint32_t* pixels, int w, int h, int pitch) {
        m_Ui.Compose(pixels, w, h, pitch);
    });
    return true;
}

// Run after every change of the work copy. The sample is redrawn even when only a sound setting
// changed.
void COptionDialog::Show() {
    if (m_Text)
        m_Sample =
            DrawOptionSample(*m_Text, m_Model.Work(), platform::OptionsDialogUi::kSampleWidth,
                             platform::OptionsDialogUi::kSampleHeight);
    // m_Sample gets a new buffer above, so the pointer has to be handed over again each time;
    // without a renderer it is null.
    m_Ui.SetSample(m_Sample.empty() ? nullptr : m_Sample.data(),
                   platform::OptionsDialogUi::kSampleWidth,
                   platform::OptionsDialogUi::kSampleHeight);
    m_Ui.SetValues(OptionDialogValues(m_Model, m_Faces));
}

int COptionDialog::EventProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_Open) return 0;
    return m_Ui.HandleMessage(message, wParam, lParam) ? 1 : 0;
}

// Handles all events gathered since the last call, in order. Apply and cancel return from inside
// the loop, so events queued behind them are dropped with the dialog.
int COptionDialog::Step() {
    if (!m_Open) return 0;
    bool changed = false;
    for (const platform::OptionsDialogEvent& e : m_Ui.Frame()) {
        switch (e.control) {
            case OptionsControl::kApply: {
                // The result is kept while the dialog closes, and the hook runs last, so it finds
                // the new settings stored and IsOpen() false.
                const bool loopChanged = m_Model.Apply(*m_Sv.system);
                Close();
                if (m_Applied) m_Applied(loopChanged);
                return 0;
            }
            case OptionsControl::kCancel:
                m_Model.Cancel();
                Close();
                return 0;
            // The dialog stays open after a reset: the defaults sit in the work copy and can still
            // be cancelled.
            case OptionsControl::kDefaults:
                m_Model.Defaults(m_Sv.scripts);
                changed = true;
                break;
            default:
                ApplyOptionControl(m_Model, e, m_FacesSjis);
                changed = true;
                break;
        }
    }
    // One redraw serves the whole batch: three slider events in one frame draw the sample once.
    if (changed) Show();
    // The dialog is drawn over each presented frame: a new look of it needs
    // a frame to be presented.
    if (m_Sv.backBuffer && m_Ui.Redrawn())
        m_Sv.backBuffer->AddDirty(
            platform::OptionsDialogUi::kLeft, platform::OptionsDialogUi::kTop,
            platform::OptionsDialogUi::kLeft + platform::OptionsDialogUi::kWidth,
            platform::OptionsDialogUi::kTop + platform::OptionsDialogUi::kHeight);
    return 0;
}

// The overlay is removed before the back buffer is marked, so the next presented frame restores
// the area the dialog covered.
void COptionDialog::Close() {
    m_Open = false;
    m_Ui.Close();
    platform::SetFrameOverlay({});
    if (m_Sv.backBuffer) m_Sv.backBuffer->MarkAllDirty();
    if (m_Sv.tasks && m_Sv.listeners) EndModal(*m_Sv.tasks, *m_Sv.listeners);
    StopTask();
}
