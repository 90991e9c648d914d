/*
 * Runs the option dialog as an ImGui window in a context of its own, drawn in software into a
 * layer that Compose puts over the caller's pixels. HandleMessage queues window messages; Frame
 * feeds them to ImGui, lays out the pages and returns the user's actions as events. The pages
 * never change the stored values, which are replaced only through SetValues, so the owner has to
 * pass accepted changes back. Open comes first: while the dialog is closed, messages are refused
 * and Frame and Compose do nothing. A still dialog is not laid out again, and Compose reuses the
 * layer.
 */
#include "platform/OptionsDialogUi.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/Files.h"
#include "platform/Font.h"
#include "platform/ImGuiSoftRaster.h"
#include "platform/ImGuiText.h"

namespace platform {
namespace {

constexpr float kFontPixels = 16.0f;
constexpr float kSliderWidth = 260.0f;

// Every text the window shows besides the face names.
constexpr const char* kTexts[] = {
    "オプション設定", "フォント設定", "メッセージ＆ウィンドウ設定", "サウンド設定", "フォント",
    "ｱﾝﾁｴｲﾘｱｽ", "影付き", "太字", "縁付き", "テキスト表示速度", "速", "遅", "オートモード待ち時間",
    "短", "長", "既読文章の色を変更", "ウィンドウ枠を非表示", "ウィンドウの透過率", "ＢＧＭ",
    "効果音", "音声", "ミュート", "全ｻｳﾝﾄﾞﾐｭｰﾄ", "音声再生中にBGM音量を下げる",
    "音声再生中のＢＧＭ音量", "音声リピート時、ループ再生する", "初期値", "更新", "取り消し",
    "文字のサンプル",
    // Help texts.
    "フォントのタイプ設定です。", "文字のアンチエイリアス設定です。", "文字の影付設定です。",
    "文字の太字設定です。", "文字の縁取り設定です。", "設定フォントの表示領域です。",
    "テキスト表示速度の設定です。", "オートモード待ち時間の設定です。", "既読文章の色の設定です。",
    "ウィンドウの枠の表示非表示を設定します。", "ウィンドウの透過率を設定します。",
    "ウィンドウの透過率を設定します。数値は0～255の間で設定してください。",
    "ＢＧＭのボリューム設定です。", "効果音のボリューム設定です。", "音声のボリューム設定です。",
    "ＢＧＭのミュート設定です。", "効果音のミュート設定です。", "音声のミュート設定です。",
    "サウンド全体のミュート設定です。", "音声が再生中はＢＧＭの音量を下げる。",
    "音声が再生中はＢＧＭの音量を下げるの音量設定です。"};

// Refers to the item submitted last, so it must directly follow its widget. The "%s" keeps a
// percent sign in the text from being read as a format.
void Tip(const char* text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// The current ImGui context while a call runs; the previous one afterwards.
class ContextScope {
  public:
    // ImGui has one global current context, and other windows may be using theirs. The destructor
    // puts the old one back on each way out, early returns included.
    explicit ContextScope(ImGuiContext* ctx) : m_Old(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(ctx);
    }
    ~ContextScope() { ImGui::SetCurrentContext(m_Old); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

  private:
    ImGuiContext* m_Old;
};

}  // namespace

// The state of one dialog. ImGui holds plain pointers to font and sample in its draw commands, so
// both live here, at addresses that stay the same when their contents are replaced.
struct OptionsDialogUi::Impl {
    ImGuiContext* ctx = nullptr;
    SoftTexture font;
    SoftTexture sample;
    std::string fontFile;
    ImFontGlyphRangesBuilder glyphs;
    // The font atlas keeps a pointer to these ranges and reads them when it is built, so they must
    // outlive BuildFonts' local variables.
    ImVector<ImWchar> ranges;
    // Set when a new character turns up; the atlas is then rebuilt at the start of the next Frame,
    // not at once.
    bool glyphsDirty = true;

    OptionsDialogValues values;
    bool open = false;
    int selectFrames = 0;  // frames the remembered tab is still being selected
    // The edit buffer of the number field: up to seven characters and the closing zero.
    char transparencyText[8] = "0";
    std::function<int(const std::string&)> typed;
    std::vector<OptionsDialogEvent> events;

    struct Input {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::deque<Input> input;
    // The window as last laid out, and whether it must be laid out again:
    // after input or new values, and for a few frames more while hover and
    // activation settle (a still window is drawn from the layer).
    SoftLayer layer;
    bool dirty = true;
    int settle = 0;
    bool redrawn = false;

    ~Impl() {
        if (!ctx) return;
        ImGuiContext* old = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(ctx);
        ImGui::DestroyContext(ctx);
        // If this context was the current one, restoring it would leave ImGui with a pointer to
        // freed memory.
        ImGui::SetCurrentContext(old == ctx ? nullptr : old);
    }

    // Characters already in the set leave the flag alone, so passing the same face names with each
    // SetValues does not rebuild the atlas.
    void NeedGlyphs(const std::string& text) {
        if (AddTextGlyphs(glyphs, text)) glyphsDirty = true;
    }

    // Sets the context up once; later openings reuse it. The atlas is left to the first Frame,
    // because the face names, which add characters of their own, arrive after this through
    // SetValues.
    bool Create() {
        if (ctx) return true;
        ImGuiContext* old = ImGui::GetCurrentContext();
        ctx = ImGui::CreateContext();
        ImGui::SetCurrentContext(ctx);
        ImGuiIO& io = ImGui::GetIO();
        // Without file names ImGui writes no settings or log file to the working folder.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
        io.DisplaySize = ImVec2(800, 600);
        io.BackendRendererName = "velunar_software";
        // Tells ImGui that draw commands may carry a vertex offset, so the software renderer has
        // to add it to the indices.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        // Keys as window messages give them: virtual-key codes.
        io.KeyMap[ImGuiKey_Tab] = static_cast<int>(VK_TAB);
        io.KeyMap[ImGuiKey_LeftArrow] = static_cast<int>(VK_LEFT);
        io.KeyMap[ImGuiKey_RightArrow] = static_cast<int>(VK_RIGHT);
        io.KeyMap[ImGuiKey_UpArrow] = static_cast<int>(VK_UP);
        io.KeyMap[ImGuiKey_DownArrow] = static_cast<int>(VK_DOWN);
        io.KeyMap[ImGuiKey_Backspace] = static_cast<int>(VK_BACK);
        io.KeyMap[ImGuiKey_Enter] = static_cast<int>(VK_RETURN);
        io.KeyMap[ImGuiKey_Escape] = static_cast<int>(VK_ESCAPE);
        ImGui::StyleColorsLight();
        ImGuiStyle& style = ImGui::GetStyle();
        style.WindowRounding = 0;
        style.PopupRounding = 0;
        style.FrameRounding = 0;
        style.TabRounding = 0;
        style.GrabRounding = 0;
        style.WindowBorderSize = 1;
        style.FrameBorderSize = 1;
        style.ItemSpacing = ImVec2(8, 6);
        style.WindowPadding = ImVec2(14, 12);
        // Drawn in software: no soft edges.
        style.AntiAliasedLines = false;
        style.AntiAliasedLinesUseTex = false;
        style.AntiAliasedFill = false;
        fontFile = FindJapaneseUiFont();
        glyphs.Clear();
        glyphs.AddRanges(io.Fonts->GetGlyphRangesDefault());
        // A label added to a page must be added to kTexts as well, or characters that nothing else
        // brings into the atlas are drawn as the fallback glyph.
        for (const char* t : kTexts) NeedGlyphs(t);
        ImGui::SetCurrentContext(old);
        return true;
    }

    // Builds the whole atlas anew from the collected characters. Needs the dialog's context to be
    // current and must run outside an ImGui frame, since the atlas is locked between NewFrame and
    // Render.
    void BuildFonts() {
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->Clear();
        ranges.clear();
        glyphs.BuildRanges(&ranges);
        ImFontConfig config;
        // One sample per pixel and whole-pixel advances keep the small glyphs sharp and the
        // texture small.
        config.OversampleH = 1;
        config.OversampleV = 1;
        config.PixelSnapH = true;
        ImFont* f = nullptr;
        if (!fontFile.empty())
            f = io.Fonts->AddFontFromFileTTF(fontFile.c_str(), kFontPixels, &config, ranges.Data);
        // Reached when no font file was found or it could not be loaded. The built-in face has no
        // Japanese glyphs, but the dialog can still be operated.
        if (!f) {
            ImFontConfig fallback;
            fallback.SizePixels = 13.0f;
            io.Fonts->AddFontDefault(&fallback);
        }
        io.Fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // This call builds the atlas and returns memory the atlas owns, so the pixels are copied
        // before ClearTexData frees them.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        font.width = w;
        font.height = h;
        font.xrgb = false;
        font.texels.assign(static_cast<size_t>(w) * h, 0);
        if (pixels) std::memcpy(font.texels.data(), pixels, font.texels.size() * 4);
        // ImGui hands this pointer back with its draw commands, which is how the renderer finds
        // the font texture.
        io.Fonts->SetTexID(static_cast<ImTextureID>(&font));
        io.Fonts->ClearTexData();
        glyphsDirty = false;
    }

    void ShowTransparency() {
        std::snprintf(transparencyText, sizeof transparencyText, "%d", values.transparency);
    }

    // Adds to the events of the frame in progress; Frame clears the list at its start and returns
    // it at its end.
    void Push(OptionsControl c, int v, std::string text = {}) {
        events.push_back(OptionsDialogEvent{c, v, std::move(text)});
    }

    // Applies queued input up to and including the first button or key
    // change (ImGui sees one change per frame).
    void TakeInput() {
        ImGuiIO& io = ImGui::GetIO();
        io.MouseWheel = 0;
        // With a move, a press and a release queued, this frame takes the move and the press, and
        // the next one the release. Taken together, press and release would cancel out and the
        // click would be lost. What stays queued makes the next Frame lay out again.
        while (!input.empty()) {
            const Input in = input.front();
            input.pop_front();
            const auto x = static_cast<float>(GET_X_LPARAM(in.lParam));
            const auto y = static_cast<float>(GET_Y_LPARAM(in.lParam));
            switch (in.message) {
                case WM_MOUSEMOVE:
                    io.MousePos = ImVec2(x, y);
                    // Moves do not end the frame's share: of several in a row, the last position
                    // counts.
                    continue;
                case WM_LBUTTONDOWN:
                case WM_LBUTTONUP:
                    io.MousePos = ImVec2(x, y);
                    io.MouseDown[0] = in.message == WM_LBUTTONDOWN;
                    return;
                case WM_RBUTTONDOWN:
                case WM_RBUTTONUP:
                    io.MouseDown[1] = in.message == WM_RBUTTONDOWN;
                    return;
                case WM_MOUSEWHEEL:
                    // The high word is signed: 0xFF88 is -120, which divided by a WHEEL_DELTA of
                    // 120 gives one notch down, -1.
                    io.MouseWheel += static_cast<float>(static_cast<short>(HIWORD(in.wParam))) /
                                     static_cast<float>(WHEEL_DELTA);
                    return;
                case WM_KEYDOWN:
                case WM_KEYUP: {
                    const bool down = in.message == WM_KEYDOWN;
                    // KeysDown has 512 entries, indexed by the same virtual-key codes that Create
                    // put into KeyMap; larger codes would write past its end.
                    if (in.wParam < 512) io.KeysDown[in.wParam] = down;
                    if (down && in.wParam >= '0' && in.wParam <= '9')
                        io.AddInputCharacter(static_cast<unsigned>(in.wParam));
                    return;
                }
                case WM_CHAR:
                    io.AddInputCharacter(static_cast<unsigned>(in.wParam));
                    return;
                default:
                    continue;
            }
        }
    }

    // ImGui calls this from inside InputText after each edit. It reports the raw text as an event,
    // then asks typed which number the field should show. If typed answers 255 for "300", the
    // field changes to "255" at once.
    static int TypedCallback(ImGuiInputTextCallbackData* data) {
        auto* self = static_cast<Impl*>(data->UserData);
        const std::string text(data->Buf, static_cast<size_t>(data->BufTextLen));
        self->Push(OptionsControl::kTransparencyText, 0, text);
        // With no function set, the text stays as the user typed it.
        if (!self->typed) return 0;
        const int shown = self->typed(text);
        char want[8];
        std::snprintf(want, sizeof want, "%d", shown);
        // Rewritten only when it differs, so the caret is not moved while plain typing.
        // DeleteChars and InsertChars keep ImGui's own length and caret in step with the buffer.
        if (text != want) {
            data->DeleteChars(0, data->BufTextLen);
            data->InsertChars(0, want);
        }
        return 0;
    }

    void FontPage() {
        const OptionsDialogValues& v = values;
        ImGui::TextUnformatted("フォント");
        const float rows = 9.0f;
        if (ImGui::BeginListBox("##face",
                                ImVec2(280, ImGui::GetTextLineHeightWithSpacing() * rows))) {
            for (int i = 0; i < static_cast<int>(v.faces.size()); ++i) {
                // The row number makes the id, so two faces with the same name stay separate
                // entries.
                ImGui::PushID(i);
                // Clicking the face already chosen sends no event.
                if (ImGui::Selectable(v.faces[static_cast<size_t>(i)].c_str(), i == v.face) &&
                    i != v.face)
                    Push(OptionsControl::kFace, i);
                // Brings the chosen face into view when the list first appears; doing it in each
                // frame would stop the user from scrolling away.
                if (i == v.face && ImGui::IsWindowAppearing()) ImGui::SetScrollHereY();
                ImGui::PopID();
            }
            ImGui::EndListBox();
        }
        Tip("フォントのタイプ設定です。");
        ImGui::SameLine(0, 24);
        ImGui::BeginGroup();
        struct Check {
            const char* label;
            bool on;
            OptionsControl control;
            const char* tip;
        } checks[] = {
            {"ｱﾝﾁｴｲﾘｱｽ", v.antiAlias, OptionsControl::kAntiAlias,
             "文字のアンチエイリアス設定です。"},
            {"影付き", v.shadow, OptionsControl::kShadow, "文字の影付設定です。"},
            {"太字", v.bold, OptionsControl::kBold, "文字の太字設定です。"},
            {"縁付き", v.outline, OptionsControl::kOutline, "文字の縁取り設定です。"},
        };
        // c.on is a copy made for this frame. Checkbox flips the copy and the event carries the
        // new state, but the next layout shows the stored value again unless SetValues has brought
        // the change.
        for (Check& c : checks) {
            if (ImGui::Checkbox(c.label, &c.on)) Push(c.control, c.on ? 1 : 0);
            Tip(c.tip);
        }
        ImGui::EndGroup();
        ImGui::Dummy(ImVec2(0, 4));
        // With no sample picture, an empty area takes its place, so the help text still has
        // something to hang on.
        if (sample.width > 0)
            ImGui::Image(
                static_cast<ImTextureID>(&sample),
                ImVec2(static_cast<float>(sample.width), static_cast<float>(sample.height)));
        else
            ImGui::Dummy(ImVec2(kSampleWidth, kSampleHeight));
        Tip("設定フォントの表示領域です。");
    }

    void Slider(const char* id, int value, int lo, int hi, OptionsControl control, const char* tip,
                const char* format = "%d") {
        // The slider moves a copy, and an event goes out only when the number really differs.
        // AlwaysClamp also holds numbers typed into the slider with Ctrl+click between lo and hi.
        int v = value;
        ImGui::SetNextItemWidth(kSliderWidth);
        if (ImGui::SliderInt(id, &v, lo, hi, format, ImGuiSliderFlags_AlwaysClamp) && v != value)
            Push(control, v);
        Tip(tip);
    }

    void MessagePage() {
        const OptionsDialogValues& v = values;
        ImGui::TextUnformatted("テキスト表示速度");
        ImGui::TextUnformatted("速");
        ImGui::SameLine();
        Slider("##speed", v.textSpeed, 0, 10, OptionsControl::kTextSpeed,
               "テキスト表示速度の設定です。");
        ImGui::SameLine();
        ImGui::TextUnformatted("遅");
        ImGui::Dummy(ImVec2(0, 4));
        ImGui::TextUnformatted("オートモード待ち時間");
        ImGui::TextUnformatted("短");
        ImGui::SameLine();
        Slider("##wait", v.autoWait, 0, 10, OptionsControl::kAutoWait,
               "オートモード待ち時間の設定です。");
        ImGui::SameLine();
        ImGui::TextUnformatted("長");
        ImGui::Dummy(ImVec2(0, 4));
        bool read = v.readColor, hide = v.hideFrame;
        if (ImGui::Checkbox("既読文章の色を変更", &read)) Push(OptionsControl::kReadColor, read);
        Tip("既読文章の色の設定です。");
        if (ImGui::Checkbox("ウィンドウ枠を非表示", &hide)) Push(OptionsControl::kHideFrame, hide);
        Tip("ウィンドウの枠の表示非表示を設定します。");
        ImGui::Dummy(ImVec2(0, 4));
        ImGui::TextUnformatted("ウィンドウの透過率");
        // The empty format hides the slider's own number, as the field beside it shows the value.
        Slider("##alpha", v.transparency, 0, 255, OptionsControl::kTransparency,
               "ウィンドウの透過率を設定します。", "");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(56);
        // The edit flag makes ImGui run TypedCallback on each change, with this as its user data.
        // The decimal filter also lets signs and points through, so the content is handled as
        // text, not as a number.
        ImGui::InputText("##alphaText", transparencyText, sizeof transparencyText,
                         ImGuiInputTextFlags_CharsDecimal | ImGuiInputTextFlags_CallbackEdit,
                         &Impl::TypedCallback, this);
        Tip("ウィンドウの透過率を設定します。数値は0～255の間で設定してください。");
    }

    void SoundPage() {
        const OptionsDialogValues& v = values;
        struct Row {
            const char* label;
            const char* slider;
            int position;
            OptionsControl control;
            const char* tip;
            // The part after "##" is not drawn but counts for the id. The three mute boxes show
            // the same word, and without it they would clash as one widget.
            const char* mute;
            bool muted;
            OptionsControl muteControl;
            const char* muteTip;
        } rows[] = {
            {"ＢＧＭ", "##bgm", v.bgm, OptionsControl::kBgm, "ＢＧＭのボリューム設定です。",
             "ミュート##bgm", v.muteBgm, OptionsControl::kMuteBgm, "ＢＧＭのミュート設定です。"},
            {"効果音", "##se", v.se, OptionsControl::kSe, "効果音のボリューム設定です。",
             "ミュート##se", v.muteSe, OptionsControl::kMuteSe, "効果音のミュート設定です。"},
            {"音声", "##voice", v.voice, OptionsControl::kVoice, "音声のボリューム設定です。",
             "ミュート##voice", v.muteVoice, OptionsControl::kMuteVoice,
             "音声のミュート設定です。"},
        };
        for (Row& r : rows) {
            ImGui::TextUnformatted(r.label);
            // A fixed column, so the sliders line up whatever the width of the label.
            ImGui::SameLine(90);
            Slider(r.slider, r.position, 0, 100, r.control, r.tip);
            ImGui::SameLine();
            if (ImGui::Checkbox(r.mute, &r.muted)) Push(r.muteControl, r.muted);
            Tip(r.muteTip);
        }
        ImGui::Dummy(ImVec2(0, 4));
        // Copies again, as on the other pages; a bool passed to Push becomes 1 or 0.
        bool all = v.muteAll, duck = v.bgmDuck, loop = v.loopVoices;
        if (ImGui::Checkbox("全ｻｳﾝﾄﾞﾐｭｰﾄ", &all)) Push(OptionsControl::kMuteAll, all);
        Tip("サウンド全体のミュート設定です。");
        ImGui::Dummy(ImVec2(0, 4));
        if (ImGui::Checkbox("音声再生中にBGM音量を下げる", &duck))
            Push(OptionsControl::kBgmDuck, duck);
        Tip("音声が再生中はＢＧＭの音量を下げる。");
        ImGui::TextUnformatted("音声再生中のＢＧＭ音量");
        ImGui::SameLine(200);
        Slider("##duck", v.bgmDuckVolume, 0, 100, OptionsControl::kBgmDuckVolume,
               "音声が再生中はＢＧＭの音量を下げるの音量設定です。");
        ImGui::Dummy(ImVec2(0, 4));
        if (ImGui::Checkbox("音声リピート時、ループ再生する", &loop))
            Push(OptionsControl::kLoopVoices, loop);
    }

    void Layout() {
        // Read before the widgets handle this frame's keys. Escape makes the field give up the
        // keyboard, so a look afterwards alone could miss that typing was still going on.
        const bool typingBefore = ImGui::GetIO().WantTextInput;
        ImGui::SetNextWindowPos(ImVec2(kLeft, kTop), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight), ImGuiCond_Always);
        bool stay = true;
        const ImGuiWindowFlags flags =
            ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
            ImGuiWindowFlags_NoScrollWithMouse;
        if (ImGui::Begin("オプション設定###options", &stay, flags)) {
            int shown = 0;
            if (ImGui::BeginTabBar("##tabs", ImGuiTabBarFlags_NoTooltip)) {
                static const char* const kTabs[] = {"フォント設定", "メッセージ＆ウィンドウ設定",
                                                    "サウンド設定"};
                // Tabs count from 1, as values.tab does, which leaves 0 in shown for the case that
                // no tab is open.
                for (int k = 1; k <= 3; ++k) {
                    const ImGuiTabItemFlags tf =
                        selectFrames > 0 && values.tab == k ? ImGuiTabItemFlags_SetSelected : 0;
                    if (ImGui::BeginTabItem(kTabs[k - 1], nullptr, tf)) {
                        shown = k;
                        ImGui::Dummy(ImVec2(0, 6));
                        if (k == 1) FontPage();
                        if (k == 2) MessagePage();
                        if (k == 3) SoundPage();
                        ImGui::EndTabItem();
                    }
                }
                ImGui::EndTabBar();
            }
            // No tab event goes out while the remembered tab is being forced, since the bar may
            // still show another one. With tab 3 stored, two frames select it and count 2, 1, 0;
            // from the third on, a different tab is the user's choice. That event repeats in each
            // laid-out frame until SetValues stores the new tab.
            if (selectFrames > 0)
                --selectFrames;
            else if (shown != 0 && shown != values.tab)
                Push(OptionsControl::kTab, shown);
            // The buttons along the bottom: defaults on the left, the two
            // answers on the right.
            const float buttonW = 96, rowY = kHeight - 44;
            ImGui::SetCursorPos(ImVec2(14, rowY));
            if (ImGui::Button("初期値", ImVec2(buttonW, 0))) Push(OptionsControl::kDefaults, 0);
            // Leaves a margin of 14 on the right: two buttons of 96 plus the gap of 8, which is
            // the item spacing set in Create and used by SameLine.
            ImGui::SetCursorPos(ImVec2(kWidth - 14 - buttonW * 2 - 8, rowY));
            if (ImGui::Button("更新", ImVec2(buttonW, 0))) Push(OptionsControl::kApply, 0);
            ImGui::SameLine();
            if (ImGui::Button("取り消し", ImVec2(buttonW, 0))) Push(OptionsControl::kCancel, 0);
        }
        // ImGui requires End even when Begin returned false.
        ImGui::End();
        // Escape answers as "取り消し" does, unless it ends typing in the field.
        const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) &&
                            !ImGui::GetIO().WantTextInput && !typingBefore;
        // The title bar's close box clears stay. The dialog only reports the cancel; it remains
        // open until the owner calls Close.
        if (!stay || escape) Push(OptionsControl::kCancel, 0);
    }
};

OptionsDialogUi::OptionsDialogUi() : m(std::make_unique<Impl>()) {}
OptionsDialogUi::~OptionsDialogUi() = default;

bool OptionsDialogUi::Open(const OptionsDialogValues& values) {
    if (!m->Create()) return false;
    // Drops what an earlier opening left behind.
    m->input.clear();
    m->events.clear();
    {
        ContextScope scope(m->ctx);
        ImGuiIO& io = ImGui::GetIO();
        // A key or button released while the dialog was closed never reached it, because
        // HandleMessage refuses messages then, and would still count as held.
        for (bool& d : io.MouseDown) d = false;
        for (bool& k : io.KeysDown) k = false;
        // ImGui's position for "no mouse", so nothing is hovered until the first move arrives.
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
    m->open = true;
    // Empties the old picture, which Compose could otherwise show before the first Frame.
    m->layer.Clear(800, 600);
    SetValues(values);
    // The remembered tab is selected over the first frames (a new tab bar
    // settles on its selection in its second frame).
    m->selectFrames = 2;
    return true;
}

// The context, the atlas and the values stay for the next Open.
void OptionsDialogUi::Close() {
    m->open = false;
    m->input.clear();
}

bool OptionsDialogUi::IsOpen() const { return m->open; }

void OptionsDialogUi::SetValues(const OptionsDialogValues& values) {
    m->values = values;
    m->dirty = true;
    // Face names come from outside kTexts, so their characters are collected here.
    for (const std::string& f : values.faces) m->NeedGlyphs(f);
    if (m->ctx) {
        ContextScope scope(m->ctx);
        // The number field follows the slider unless it is being typed in.
        if (!ImGui::GetIO().WantTextInput) m->ShowTransparency();
    } else {
        m->ShowTransparency();
    }
}

const OptionsDialogValues& OptionsDialogUi::Values() const { return m->values; }

void OptionsDialogUi::SetSample(const std::uint32_t* pixels, int width, int height) {
    m->dirty = true;
    // A null or empty picture removes the sample instead of failing.
    if (!pixels || width <= 0 || height <= 0) {
        m->sample = SoftTexture{};
        return;
    }
    m->sample.width = width;
    m->sample.height = height;
    m->sample.xrgb = true;
    // Copied, so the caller's buffer may go away after the call. Rows must follow each other
    // without gaps.
    m->sample.texels.assign(pixels, pixels + static_cast<size_t>(width) * height);
}

void OptionsDialogUi::SetTypedTransparency(std::function<int(const std::string&)> shown) {
    m->typed = std::move(shown);
}

// True means the message belongs to the dialog and should go no further. Input is only queued
// here; it takes effect in the next Frame.
bool OptionsDialogUi::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m->open) return false;
    switch (message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MOUSEWHEEL:
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
            m->input.push_back(Impl::Input{message, wParam, lParam});
            return true;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_COMMAND:
            return true;  // nothing else of the game reacts while the dialog is up
        default:
            return false;
    }
}

std::vector<OptionsDialogEvent> OptionsDialogUi::Frame() {
    m->events.clear();
    m->redrawn = false;
    if (!m->open || !m->ctx) return {};
    ContextScope scope(m->ctx);
    // Must come before NewFrame, which needs a finished atlas and locks it.
    if (m->glyphsDirty) m->BuildFonts();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800, 600);
    // A fixed step: ImGui's clock advances by a thirtieth of a second per laid-out frame, however
    // much real time has passed.
    io.DeltaTime = 1.0f / 30.0f;
    const bool changed = m->dirty || !m->input.empty();
    // Typing keeps the dialog redrawing, so the caret can blink.
    m->redrawn = changed || m->settle > 0 || io.WantTextInput;
    if (!m->redrawn) return {};
    // A change is drawn at once and followed by three more frames, with settle going 3, 2, 1, 0;
    // after that the layer is left as it is.
    m->settle = changed ? 3 : m->settle - 1;
    // Cleared before the layout, so a SetValues call made from within the typed callback still
    // causes another frame.
    m->dirty = false;
    // NewFrame works from the input state, so the queue is applied before it.
    m->TakeInput();
    ImGui::NewFrame();
    m->Layout();
    ImGui::Render();
    // Only the rows drawn last time need clearing.
    SoftLayer& layer = m->layer;
    if (layer.width != 800 || layer.height != 600) {
        layer.Clear(800, 600);
    } else {
        for (int y = layer.top; y < layer.bottom; ++y)
            std::fill_n(layer.argb.data() + static_cast<size_t>(y) * layer.width + layer.left,
                        layer.right - layer.left, 0u);
        layer.left = layer.top = layer.right = layer.bottom = 0;
    }
    RenderImGuiSoftware(ImGui::GetDrawData(), layer);
    // The list is a member, so it needs the explicit move to avoid a copy; it is cleared before
    // its next use.
    return std::move(m->events);
}

bool OptionsDialogUi::Redrawn() const { return m->redrawn; }

// Draws the layer as last laid out, so it can be called for each game picture, also when Frame had
// nothing to redraw.
void OptionsDialogUi::Compose(std::uint32_t* pixels, int width, int height, int pitch) const {
    if (!m->open) return;
    ComposeSoftLayer(m->layer, pixels, width, height, pitch);
}

}  // namespace platform
