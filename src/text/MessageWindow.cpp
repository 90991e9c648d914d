/*
 * Draws each window's page into a text canvas and stacks frames, text, choice bar and name plate
 * onto the screen. Appended text goes into the scenario's page record and is laid out; ShowPage
 * renders it straight to the window's canvas, or to an offscreen canvas from which StepReveal
 * copies one character after another. An ink record per text canvas remembers where something was
 * drawn, so a clear can be small. Init has to come first, then NewGame, which makes the canvases
 * that rendering needs. CMesWinDraw puts layers and wait icon on the back buffer.
 */
#include "text/MessageWindow.h"

#include <algorithm>
#include <cstring>

#include "core/ErrorLog.h"
#include "core/ResourceSource.h"
#include "core/TaskManager.h"
#include "platform/Encoding.h"
#include "platform/TextHook.h"
#include "platform/Trace.h"
#include "res/IconTable.h"
#include "save/SystemData.h"
#include "script/ParsedCommand.h"
#include "script/VariableStore.h"
#include "script/CommandTable.h"
#include "script/ScenarioHooks.h"
#include "script/SjisText.h"
#include "text/MessageLayout.h"
#include "text/PageText.h"

namespace {

constexpr const char* kFrameNormal = "M_FRAME_A_BASE.BMP";
constexpr const char* kFrameNovel = "M_FRAME_B_BASE.BMP";
constexpr const char* kPartsPicture = "WIN_PARTS.BMP";
constexpr int kDefaultCell = 22;

int ClampCount(int n) { return n < 0 ? 0 : (n > kWindowChars ? kWindowChars : n); }

void SetLayer(LayerRecord& l, int shown, int present, int mode, int slot, int x, int y,
              int priority, const char* picture) {
    std::memset(&l, 0, sizeof(l));
    l.shown = shown;
    l.present = present;
    l.drawMode = mode;
    l.slot = slot;
    l.x = x;
    l.y = y;
    l.priority = priority;
    l.rate = 100;
    l.fillR = l.fillG = l.fillB = 255;
    if (picture) script::CopyField(l.picture, picture);
}

}  // namespace

CMessageWindow::CMessageWindow() = default;
CMessageWindow::~CMessageWindow() = default;

void CMessageWindow::Init(const Services& services) { m_Svc = services; }

bool CMessageWindow::ValidWindow(int w, const char* where) const {
    if (w >= 0 && w < kWindowCount) return true;
    ErrorLog().Printf("CMessageWindow::%s window %d out of range", where, w);
    return false;
}

TextStyleSettings CMessageWindow::Style() const {
    if (m_Svc.system) return TextStyleSettings::From(*m_Svc.system);
    return TextStyleSettings{};
}

// Replaces the surface by one of a single colour and alpha. The ink record goes first: a new
// surface may land at the old address with the same size, and InkHolds would then believe a record
// of drawing that is gone.
void CMessageWindow::CreateColourPicture(CDirectDrawSurface& s, int w, int h, int r, int g, int b,
                                         int alpha) {
    ForgetCanvasInk(s);
    s.Release();
    if (s.Create(w, h, CDirectDrawSurface::kCapsSystemMemory, m_Svc.format) != 0) {
        ErrorLog().Printf("CMessageWindow picture %d x %d not created", w, h);
        return;
    }
    s.Fill(0, 0, w, h, r, g, b);
    s.Alpha().Fill(static_cast<std::uint8_t>(alpha));
    s.ClearDirty();
}

// Puts the name in the layer record before loading, so the record names the wanted picture even
// when the load fails. A failed load leaves the layer without pixels, and the drawing loops pass
// over such a layer.
void CMessageWindow::LoadFrame(ScenarioState& state, int w, const char* name) {
    CDirectDrawSurface& s = m_Layers[kFrameLayer + w];
    s.Release();
    script::CopyField(state.messageLayers[kFrameLayer + w].picture, name);
    if (!m_Svc.pictures || s.LoadPicture(name, CDirectDrawSurface::kCapsSystemMemory, m_Svc.format,
                                         m_Svc.pictures) != 0) {
        ErrorLog().Printf("CMessageWindow frame picture %s not loaded",
                          platform::ToUtf8(name).c_str());
        s.Release();
    }
}

void CMessageWindow::ReleaseSurfaces() {
    for (CDirectDrawSurface& layer : m_Layers) layer.Release();
    m_Offscreen.Release();
    m_Parts.Release();
}

void CMessageWindow::NewGame(ScenarioState& state) {
    for (unsigned& c : m_ClearCount) ++c;
    m_Reveal = RevealState{};
    const std::string face = Sjis("ＭＳ ゴシック");
    for (int w = 0; w < kWindowCount; ++w) {
        std::memset(&state.windows[w], 0, sizeof(WindowTextRecord));
        // 0 is a real row of the speaker table, so the zeroed record needs -1 to mean no speaker.
        state.windows[w].speakerIndex = -1;
        WindowStyle& st = state.styles[w];
        std::memset(&st, 0, sizeof(st));
        st.r = st.g = st.b = 255;
        st.cellWidth = st.cellHeight = kDefaultCell;
        script::CopyField(st.faceName, face);
    }
    for (int w = 0; w < kWindowCount; ++w) {
        SetLayer(state.messageLayers[kFrameLayer + w], 0, 1, 2, w, 0, 439, 100, kFrameNormal);
        // Only the first window's text starts shown. Text sits 50 right of and 54 below its frame
        // (439 + 54 = 493), the same offsets WinPos uses.
        SetLayer(state.messageLayers[kTextLayer + w], w == 0, w == 0, 2, 3 + w, 50, 493, 100,
                 nullptr);
    }
    SetLayer(state.messageLayers[kChoiceLayer], 0, 1, 2, 9, 0, 0, -1, nullptr);
    SetLayer(state.messageLayers[kNameLayer], 1, 1, 2, 10, 50, 449, 0, nullptr);
    // Needs the priorities just set: windows 100, name plate 0, choice bar -1, so the choice bar
    // is drawn last, over the others.
    SortLayerOrder(state);

    for (int w = 0; w < kWindowCount; ++w) {
        LoadFrame(state, w, kFrameNormal);
        CreateColourPicture(m_Layers[kTextLayer + w], kCanvasWidth, kCanvasHeight, 0, 0, 0, 0);
    }
    CreateColourPicture(m_Layers[kChoiceLayer], 480, 23, 200, 200, 200, 128);
    // The plate starts cleared: nothing shows until a speaker is named.
    CreateColourPicture(m_Layers[kNameLayer], 200, 50, 200, 200, 200, 0);
    m_Parts.Release();
    if (!m_Svc.pictures || m_Parts.LoadPicture(kPartsPicture, CDirectDrawSurface::kCapsSystemMemory,
                                               m_Svc.format, m_Svc.pictures) != 0)
        ErrorLog().Printf("CMessageWindow parts picture WIN_PARTS.BMP not loaded");
}

void CMessageWindow::InstallHooks(ScenarioHooks& hooks) {
    hooks.appendText = [this](ScenarioState& state, int w, std::string_view sjis) {
        AppendText(state, w, sjis);
    };
}

// Changes only the record; the canvas follows at the next render. The whole page is laid out again
// because the new text may close the line that the last append left open.
void CMessageWindow::AppendText(ScenarioState& state, int w, std::string_view sjis) {
    if (!ValidWindow(w, "AppendText")) return;
    WindowTextRecord& rec = state.windows[w];
    text::AppendChars(rec, state.styles[w], sjis, m_Svc.icons,
                      m_Svc.system ? &m_Svc.system->m_Speakers : nullptr);
    text::LayoutPage(rec, state.styles[w], text::kLineGapWindow);
}

// Loads an icon once and keeps the result, a failure included: a picture without pixels stays in
// the map, so a missing icon is logged once and not looked for again at each render. The surfaces
// sit behind unique_ptr, so a returned pointer survives later insertions.
const CDirectDrawSurface* CMessageWindow::IconPicture(int row) {
    auto it = m_IconPictures.find(row);
    if (it != m_IconPictures.end()) return it->second->HasPixels() ? it->second.get() : nullptr;
    auto pic = std::make_unique<CDirectDrawSurface>();
    const char* name = m_Svc.icons ? m_Svc.icons->PictureName(row) : nullptr;
    if (!name || !m_Svc.pictures ||
        pic->LoadPicture(name, CDirectDrawSurface::kCapsSystemMemory, m_Svc.format,
                         m_Svc.pictures) != 0) {
        ErrorLog().Printf("CMessageWindow icon picture of row %d not loaded", row);
        pic->Release();
    }
    const CDirectDrawSurface* out = pic->HasPixels() ? pic.get() : nullptr;
    m_IconPictures.emplace(row, std::move(pic));
    return out;
}

// Slot w belongs to the text canvas of window w, the slot after them to the offscreen canvas.
// Other surfaces have no record and get null, which makes ClearCanvas wipe them whole.
CMessageWindow::CanvasInk* CMessageWindow::InkOf(const CDirectDrawSurface& canvas) {
    for (int w = 0; w < kWindowCount; ++w)
        if (&canvas == &m_Layers[kTextLayer + w]) return &m_Ink[w];
    if (&canvas == &m_Offscreen) return &m_Ink[kWindowCount];
    return nullptr;
}

bool CMessageWindow::InkHolds(const CanvasInk& k, const CDirectDrawSurface& canvas) const {
    return k.known && k.pixels == canvas.PixelPtr() && k.alpha == canvas.Alpha().Pixels() &&
           k.width == canvas.Width() && k.height == canvas.Height() && k.format == canvas.Format();
}

void CMessageWindow::ForgetCanvasInk(const CDirectDrawSurface& canvas) {
    if (CanvasInk* k = InkOf(canvas)) *k = CanvasInk{};
}

// Makes a canvas black and see-through. With a valid ink record only the inked rectangle is wiped,
// so whatever draws on a recorded canvas must add its area to the record or forget it; anything
// else would survive the next clear. Without a valid record everything is filled.
void CMessageWindow::ClearCanvas(CDirectDrawSurface& canvas) {
    if (!canvas.HasPixels()) return;
    const int w = canvas.Width(), h = canvas.Height();
    CanvasInk* k = InkOf(canvas);
    if (k && InkHolds(*k, canvas)) {
        // Black is all-zero bytes in every pixel layout.
        const InkBounds& r = k->ink;
        const int bpp = gfx::BytesPerPixel(canvas.Format());
        const int l = std::max(0, r.left), t = std::max(0, r.top);
        const int rr = std::min(w, r.right), b = std::min(h, r.bottom);
        // An empty rectangle has l >= rr; without that test a negative width would turn into a
        // huge size_t.
        for (int y = t; y < b && l < rr; ++y)
            std::memset(canvas.PixelRow(y) + static_cast<std::size_t>(l) * bpp, 0,
                        static_cast<std::size_t>(rr - l) * bpp);
        canvas.Alpha().FillRect(l, t, rr - l, b - t, 0);
        canvas.AddDirty(0, 0, w, h);
    } else {
        canvas.Fill(0, 0, w, h, 0, 0, 0);
        canvas.Alpha().Fill(0);
    }
    // From here the canvas is known to be blank, so the record starts over with empty ink and the
    // present buffers.
    if (!k) return;
    *k = CanvasInk{};
    // Only a canvas whose alpha plane matches it is one the renderer draws into.
    k->known = canvas.Alpha().Exists() && canvas.Alpha().Width() == w &&
               canvas.Alpha().Height() == h && gfx::BytesPerPixel(canvas.Format()) > 0;
    k->pixels = canvas.PixelPtr();
    k->alpha = canvas.Alpha().Pixels();
    k->width = w;
    k->height = h;
    k->format = canvas.Format();
}

// Draws a whole page, characters first and ruby last, at offset dx, dy on a cleared canvas.
// Without a renderer the canvas stays blank. The renderer gathers its own ink, so ResetInk has to
// precede the first character, and the result is added to the canvas record at the end.
void CMessageWindow::Render(CDirectDrawSurface& canvas, const WindowTextRecord& rec, int dx, int dy,
                            bool readColourAllowed, bool lineRead) {
    if (!canvas.HasPixels()) return;
    ClearCanvas(canvas);
    CTextRenderer* tr = m_Svc.renderer;
    if (!tr) return;
    CanvasInk* ink = InkOf(canvas);
    tr->ResetInk();
    const TextStyleSettings st = Style();
    tr->SetWeight(st.bold * 10);
    const SystemData* sys = m_Svc.system;
    const bool speakerColour = sys && sys->m_SpeakerColorOn == 1 && rec.speakerIndex >= 0 &&
                               rec.speakerIndex < SpeakerTable::kCount;
    const bool readColour = sys && lineRead && readColourAllowed && sys->m_ReadTextColorOn == 1;
    const int count = ClampCount(rec.charCount);
    const int cw = canvas.Width(), ch = canvas.Height();
    for (int i = 0; i < count; ++i) {
        const CharEntry& c = rec.chars[i];
        int r = c.r, g = c.g, b = c.b;
        // Later choices win: the character's own colour, then the speaker's present table colour,
        // then the colour for text already read.
        if (speakerColour) {
            const std::int32_t v = sys->m_Speakers.m_Colors[rec.speakerIndex];
            r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
        }
        if (readColour)
            r = sys->m_ReadTextColor[0], g = sys->m_ReadTextColor[1], b = sys->m_ReadTextColor[2];
        // A character that does not fit wholly inside the right and bottom edges is dropped. This
        // also removes the ones LayoutPage put at kOffPage.
        if (!(dx + c.x + c.width < cw && dy + c.y + c.height < ch)) continue;
        if (c.glyph[0] == '\n' && c.glyph[1] == 0) continue;
        if (c.iconFlag) {
            if (c.iconNumber == text::kNoIcon) continue;
            if (const CDirectDrawSurface* pic = IconPicture(c.iconNumber)) {
                // 1024 is full size here, so a 25-pixel icon is fitted to the cell: width 22 gives
                // 22 * 1024 / 25 = 901.
                const int scale = c.width * 1024 / 25;
                canvas.StretchBlit(dx + c.x, dy + c.y, *pic, scale);
                // The icon is blitted past the text renderer, so its area is added to the ink by
                // hand, clipped to the canvas. The 64-bit products keep a large scale or picture
                // from overflowing.
                if (ink) {
                    const std::int64_t sw = static_cast<std::int64_t>(scale) * pic->Width() / 1024;
                    const std::int64_t sh = static_cast<std::int64_t>(scale) * pic->Height() / 1024;
                    const int x0 = dx + c.x, y0 = dy + c.y;
                    ink->ink.Add(std::max(0, x0), std::max(0, y0),
                                 static_cast<int>(std::min<std::int64_t>(
                                     cw, x0 + std::max<std::int64_t>(0, sw))),
                                 static_cast<int>(std::min<std::int64_t>(
                                     ch, y0 + std::max<std::int64_t>(0, sh))));
                }
            }
            continue;
        }
        tr->DrawStyledChar(canvas, std::string_view(c.glyph, strnlen(c.glyph, 3)), dx + c.x,
                           dy + c.y, c.width, c.height, r, g, b, st);
    }
    const int rubies = std::clamp(rec.rubyGlyphCount, 0, kWindowRubyGlyphs);
    for (int k = 0; k < rubies; ++k) {
        const RubyGlyph& c = rec.rubyGlyphs[k];
        tr->DrawStyledChar(canvas, std::string_view(c.glyph, strnlen(c.glyph, 3)), dx + c.x,
                           dy + c.y, c.width, c.height, 255, 255, 255, st, true);
    }
    if (ink) ink->ink.Add(tr->Ink());
}

// Milliseconds between two characters, 20 per speed step: the fallback 3 gives 60. The scenario's
// own speed replaces the setting while its override is on. Negative speeds count as 0, which
// ShowPage takes as no reveal at all.
int CMessageWindow::RevealInterval(const ScenarioState& state) const {
    int speed = m_Svc.system ? m_Svc.system->m_TextSpeed : 3;
    if (state.messageSpeedOverride) speed = state.messageSpeed;
    if (speed < 0) speed = 0;
    return speed * 20;
}

// Shows a page at once or starts its reveal. The immediate path drops a running reveal, in
// whatever window, so no later StepReveal copies old text over the new page, and it traces the
// page itself; a revealed page is traced by FinishReveal.
void CMessageWindow::ShowPage(const ScenarioState& state, int w, int firstNew, std::uint32_t now,
                              bool skipping, bool lineRead) {
    if (!ValidWindow(w, "ShowPage")) return;
    const int interval = RevealInterval(state);
    if (interval == 0 || skipping) {
        m_Reveal = RevealState{};
        Render(m_Layers[kTextLayer + w], state.windows[w], 0, 0, true, lineRead);
        TracePage(state, w);
        return;
    }
    StartReveal(state, w, firstNew, interval, now, lineRead);
}

void CMessageWindow::CopyRevealRect(int x, int y, int w, int h) {
    CDirectDrawSurface& layer = m_Layers[kTextLayer + m_Reveal.window];
    if (!layer.HasPixels() || !m_Offscreen.HasPixels()) return;
    layer.Blit(x, y, w, h, m_Offscreen, x, y, 0);
    layer.Alpha().Copy(x, y, w, h, m_Offscreen.Alpha(), x, y, 0);
    // What the copy can leave on the layer: the rectangle, or only its part
    // inside the reveal canvas's ink (the rest of the canvas is clear).
    CanvasInk& li = m_Ink[m_Reveal.window];
    if (!li.known) return;
    InkBounds r;
    r.Add(std::max(0, x), std::max(0, y), std::min(layer.Width(), x + w),
          std::min(layer.Height(), y + h));
    const CanvasInk& oi = m_Ink[kWindowCount];
    // Without a valid record for the offscreen canvas the full clipped rectangle counts as ink,
    // which may be larger than needed but not too small.
    if (InkHolds(oi, m_Offscreen)) {
        r.left = std::max(r.left, oi.ink.left), r.top = std::max(r.top, oi.ink.top);
        r.right = std::min(r.right, oi.ink.right), r.bottom = std::min(r.bottom, oi.ink.bottom);
    }
    li.ink.Add(r);
}

// Renders the full page offscreen, clears the layer and brings back the characters before
// firstNew; StepReveal adds the rest. The state is kept as a pointer and read again at each step,
// so it has to outlive the reveal, while the character count and places are fixed here.
void CMessageWindow::StartReveal(const ScenarioState& state, int w, int firstNew, int intervalMs,
                                 std::uint32_t now, bool lineRead) {
    if (!ValidWindow(w, "StartReveal")) return;
    const WindowTextRecord& rec = state.windows[w];
    CDirectDrawSurface& layer = m_Layers[kTextLayer + w];
    if (!layer.HasPixels()) return;
    // The rectangles are copied one to one, so the offscreen canvas must match the layer; WinImage
    // can give a window a text canvas of another size.
    if (!m_Offscreen.HasPixels() || m_Offscreen.Width() != layer.Width() ||
        m_Offscreen.Height() != layer.Height() || m_Offscreen.Format() != layer.Format()) {
        ForgetCanvasInk(m_Offscreen);
        m_Offscreen.Release();
        if (m_Offscreen.Create(layer.Width(), layer.Height(), CDirectDrawSurface::kCapsSystemMemory,
                               layer.Format()) != 0)
            ErrorLog().Printf("CMessageWindow offscreen %dx%d not created", layer.Width(),
                              layer.Height());
    }
    Render(m_Offscreen, rec, 0, 0, true, lineRead);
    RevealState& rv = m_Reveal;
    rv = RevealState{};
    rv.state = &state;
    rv.window = w;
    rv.count = ClampCount(rec.charCount);
    firstNew = std::clamp(firstNew, 0, rv.count);
    rv.chars.resize(static_cast<std::size_t>(rv.count));
    // Ruby glyphs belong to the first base character of their source, in the
    // order the layout made them.
    const int sources = std::clamp(rec.rubySourceCount, 0, kWindowRubySources);
    // Repeats the loop order of LayoutPage, characters outside and sources inside, so that entry k
    // here names the owner of rubyGlyphs[k]. Two ruby characters on character 4 add 4 twice. A
    // change of order there must be made here too.
    for (int i = 0; i < rv.count && static_cast<int>(rv.rubyOwner.size()) < rec.rubyGlyphCount; ++i)
        for (int k = 0; k < sources; ++k)
            if (rec.rubySources[k].firstChar == i) {
                const int kc = static_cast<int>(strnlen(rec.rubySources[k].text, 16) / 2);
                for (int j = 0;
                     j < kc && static_cast<int>(rv.rubyOwner.size()) < rec.rubyGlyphCount; ++j)
                    rv.rubyOwner.push_back(i);
            }
    for (int i = 0; i < rv.count; ++i) {
        const CharEntry& c = rec.chars[i];
        RevealChar& r = rv.chars[static_cast<std::size_t>(i)];
        r.x = c.x, r.y = c.y, r.w = c.width, r.h = c.height;
        if (i < firstNew) {
            r.revealed = r.started = 1;
        } else {
            r.fade = 8.0;
        }
    }
    // The layer keeps what was shown before: the earlier characters.
    ClearCanvas(layer);
    rv.active = true;
    rv.interval = intervalMs;
    rv.lastStart = now;
    rv.next = firstNew;
    RevealUpTo(firstNew);
    // An empty page has nothing to step through and is finished here. For a page with no new
    // characters RevealUpTo has finished already; the second call copies the same picture and the
    // traced flag stops a second trace.
    if (rv.next >= rv.count) FinishReveal();
}

// Shows the first n characters and their ruby at once, n clamped to the page. next moves only
// forward, so a smaller n never takes back progress.
void CMessageWindow::RevealUpTo(int n) {
    RevealState& rv = m_Reveal;
    if (!rv.active) return;
    n = std::clamp(n, 0, rv.count);
    const WindowTextRecord& rec = rv.state->windows[rv.window];
    for (int i = 0; i < n; ++i) {
        RevealChar& r = rv.chars[static_cast<std::size_t>(i)];
        r.started = r.revealed = 1;
        r.fade = 0.0;
        // The 2 extra pixels take along ink that reaches past the right and lower edge of the
        // cell.
        CopyRevealRect(r.x, r.y, r.w + 2, r.h + 2);
    }
    for (std::size_t k = 0; k < rv.rubyOwner.size(); ++k)
        if (rv.rubyOwner[k] < n) {
            const RubyGlyph& g = rec.rubyGlyphs[k];
            CopyRevealRect(g.x, g.y, g.width + 1, g.height + 1);
        }
    if (n > rv.next) rv.next = n;
    if (n >= rv.count && rv.count > 0) FinishReveal();
}

// A character is started in one call and copied to the layer in a later one: the loop shows what
// was started before, and the end of the method starts at most one more. The page is finished in
// the call that copies its last character.
void CMessageWindow::StepReveal(std::uint32_t now) {
    RevealState& rv = m_Reveal;
    if (!rv.active) return;
    const WindowTextRecord& rec = rv.state->windows[rv.window];
    for (int i = 0; i < rv.next && i < rv.count; ++i) {
        RevealChar& r = rv.chars[static_cast<std::size_t>(i)];
        if (!r.started || r.revealed) continue;
        r.revealed = 1;
        r.fade = 0.0;
        CopyRevealRect(r.x, r.y, r.w + 2, r.h + 2);
        for (std::size_t k = 0; k < rv.rubyOwner.size(); ++k)
            if (rv.rubyOwner[k] == i) {
                const RubyGlyph& g = rec.rubyGlyphs[k];
                CopyRevealRect(g.x, g.y, g.width + 1, g.height + 1);
            }
    }
    if (rv.next >= rv.count) {
        FinishReveal();
        return;
    }
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x30 is 64. The
    // test is strict, so interval 60 needs 61 ms. lastStart becomes now, so time lost in a slow
    // frame is not caught up.
    if (now - rv.lastStart > static_cast<std::uint32_t>(rv.interval)) {
        rv.chars[static_cast<std::size_t>(rv.next)].started = 1;
        ++rv.next;
        rv.lastStart = now;
    }
}

void CMessageWindow::RevealAll() {
    if (!m_Reveal.active) return;
    for (auto& r : m_Reveal.chars) r.started = r.revealed = 1;
    m_Reveal.next = m_Reveal.count;
    FinishReveal();
}

void CMessageWindow::FinishReveal() {
    RevealState& rv = m_Reveal;
    CDirectDrawSurface& layer = m_Layers[kTextLayer + rv.window];
    // The finished page is exactly the rendered canvas.
    if (layer.HasPixels() && m_Offscreen.HasPixels())
        CopyRevealRect(0, 0, std::min(layer.Width(), m_Offscreen.Width()),
                       std::min(layer.Height(), m_Offscreen.Height()));
    for (auto& r : rv.chars) r.started = r.revealed = 1;
    rv.next = rv.count;
    rv.active = false;
    if (!rv.traced && rv.state) {
        rv.traced = true;
        TracePage(*rv.state, rv.window);
    }
}

// The flags are 0 or 1, so their sum is the number shown. Once the reveal is over, the count it
// was started with stands for all of them.
int CMessageWindow::RevealedCount() const {
    if (!m_Reveal.active) return m_Reveal.count;
    int n = 0;
    for (const auto& r : m_Reveal.chars) n += r.revealed;
    return n;
}

// Draws the canvas again from the record; it does not empty the record, so the page looks blank
// only if the caller has emptied it. A reveal running in another window goes on.
void CMessageWindow::ClearWindow(ScenarioState& state, int w) {
    if (!ValidWindow(w, "ClearWindow")) return;
    ++m_ClearCount[w];
    CDirectDrawSurface& layer = m_Layers[kTextLayer + w];
    if (layer.HasPixels()) Render(layer, state.windows[w], 0, 0, true, false);
    if (m_Reveal.window == w) m_Reveal = RevealState{};
    state.messageLayers[kNameLayer].shown = state.windows[w].speakerName[0] != 0 ? 1 : 0;
}

// Draws the name plate afresh. The shown flag is set before the pixel test, so the layer record is
// right even when the plate has no surface. An empty name leaves a cleared, hidden plate.
void CMessageWindow::ShowSpeaker(ScenarioState& state, int w) {
    if (!ValidWindow(w, "ShowSpeaker")) return;
    CDirectDrawSurface& plate = m_Layers[kNameLayer];
    const std::string_view name = script::FieldText(state.windows[w].speakerName);
    state.messageLayers[kNameLayer].shown = name.empty() ? 0 : 1;
    if (!plate.HasPixels()) return;
    plate.Fill(0, 0, plate.Width(), plate.Height(), 0, 0, 0);
    plate.Alpha().Fill(0);
    CTextRenderer* tr = m_Svc.renderer;
    if (!tr || name.empty()) return;
    const TextStyleSettings st = Style();
    tr->SetWeight(st.bold * 10);
    int x = kNameX;
    std::size_t i = 0;
    while (i < name.size()) {
        const std::size_t n = script::CharLen(name, i);
        tr->DrawStyledChar(plate, name.substr(i, n), x, kNameY, kDefaultCell, kDefaultCell, 255,
                           255, 255, st);
        // Half a cell per byte: 22 pixels for a double-byte character, 11 for a single-byte one.
        x += kDefaultCell * static_cast<int>(n) / 2;
        i += n;
    }
}

// Highest priority first. The layers are drawn in this order, so a lower priority ends on top. The
// sort is stable: a frame and its text with equal priority keep index order, which draws the frame
// below the text.
void CMessageWindow::SortLayerOrder(ScenarioState& state) {
    int order[kMessageLayers];
    for (int k = 0; k < kMessageLayers; ++k) order[k] = k;
    std::stable_sort(order, order + kMessageLayers, [&](int a, int b) {
        return state.messageLayers[a].priority > state.messageLayers[b].priority;
    });
    for (int k = 0; k < kMessageLayers; ++k) state.messageLayerOrder[k] = order[k];
}

// Runs a window command on the current window. The result is -1 for a command not handled, 0 when
// done, and 1 for a change of look made while not skipping.
int CMessageWindow::ExecCommand(ScenarioState& state, const ParsedCommand& cmd,
                                const std::function<std::int32_t(std::string_view)>& evaluate,
                                bool skipping) {
    using script::EqualNoCase;
    const std::string_view name = cmd.Name();
    const int w = state.currentWindow;
    const int fade = skipping ? 0 : 1;
    auto value = [&](int n) -> std::int32_t { return evaluate ? evaluate(cmd.Param(n)) : 0; };
    // Comes before the check of the current window, so a script can leave a window number that is
    // out of range.
    if (EqualNoCase(name, "WinCurrent")) {
        const std::int32_t v = value(1);
        if (ValidWindow(v, "WinCurrent")) state.currentWindow = v;
        return 0;
    }
    if (!ValidWindow(w, "ExecCommand"))
        return EqualNoCase(name, "WinFrame") || EqualNoCase(name, "WinClear") ? 0 : -1;
    if (EqualNoCase(name, "WinFrame")) {
        if (EqualNoCase(cmd.Param(1), "ON")) {
            state.messageLayers[kFrameLayer + w].shown = 1;
            state.messageLayers[kTextLayer + w].shown = 1;
        } else {
            // Anything but ON hides only the frame; the text layer stays as it is.
            state.messageLayers[kFrameLayer + w].shown = 0;
        }
        return fade;
    }
    if (EqualNoCase(name, "WinClear")) {
        ClearWindow(state, w);
        return 0;
    }
    if (EqualNoCase(name, "WinPos")) {
        // Each missing or Def coordinate takes its default on its own. WinPos with 100 and Def
        // puts the frame at 100, 439 and the text at 150, 493, and winPosGiven is 0 because one
        // was defaulted.
        const bool defX = EqualNoCase(cmd.Param(1), "Def") || cmd.Param(1).empty();
        const bool defY = EqualNoCase(cmd.Param(2), "Def") || cmd.Param(2).empty();
        const int x = defX ? 0 : value(1);
        const int y = defY ? 439 : value(2);
        state.messageLayers[kFrameLayer + w].x = x;
        state.messageLayers[kFrameLayer + w].y = y;
        state.messageLayers[kTextLayer + w].x = x + 50;
        state.messageLayers[kTextLayer + w].y = y + 54;
        state.winPosGiven = (!defX && !defY) ? 1 : 0;
        return fade;
    }
    if (EqualNoCase(name, "WinSetPry")) {
        for (int k = 0; k < kWindowCount; ++k) {
            const std::int32_t v = state.windowSettings[k].priority;
            // The frame gets one more than its text, so it is drawn first and lies below: setting
            // 2 gives 21 and 20. Steps of 10 keep the pairs of different settings apart.
            state.messageLayers[kFrameLayer + k].priority = 10 * v + 1;
            state.messageLayers[kTextLayer + k].priority = 10 * v;
        }
        SortLayerOrder(state);
        return fade;
    }
    if (EqualNoCase(name, "WinImage")) {
        // Copied so that a terminator can be forced: the setting may fill all 32 bytes.
        char picture[32];
        std::memcpy(picture, state.windowSettings[w].picture, sizeof(picture));
        picture[31] = 0;
        LoadFrame(state, w, picture);
        const CDirectDrawSurface& frame = m_Layers[kFrameLayer + w];
        // The text canvas takes the frame's size and is half-transparent grey until the next
        // render, which clears it whole because its ink record was dropped.
        if (frame.HasPixels())
            CreateColourPicture(m_Layers[kTextLayer + w], frame.Width(), frame.Height(), 128, 128,
                                128, 128);
        return fade;
    }
    if (EqualNoCase(name, "WinType")) {
        const bool novel = EqualNoCase(cmd.Param(1), "novel") || cmd.Param(1) == Sjis("ノベル");
        state.novelWindow = novel ? 1 : 0;
        LoadFrame(state, w, novel ? kFrameNovel : kFrameNormal);
        LayerRecord& frame = state.messageLayers[kFrameLayer + w];
        LayerRecord& textLayer = state.messageLayers[kTextLayer + w];
        LayerRecord& plate = state.messageLayers[kNameLayer];
        // Fixed places for each type replace a position set by WinPos. The single name plate moves
        // along, whichever window is current.
        if (novel) {
            frame.x = 0, frame.y = 0, textLayer.x = 128, textLayer.y = 252, plate.x = 128,
            plate.y = 202;
        } else {
            frame.x = 0, frame.y = 439, textLayer.x = 50, textLayer.y = 493, plate.x = 50,
            plate.y = 454;
        }
        return fade;
    }
    return -1;
}

// The handler keeps pointers to this window, the variables and the play state, so all three have
// to outlive the table. changed is called only after a command that ExecCommand accepted, with a
// result of 0 or more.
void CMessageWindow::RegisterCommands(CommandTable& table, const VariableStore& vars,
                                      const PlayState& play, std::function<void()> changed) {
    static const char* const kNames[] = {"WinCurrent", "WinFrame", "WinClear", "WinPos",
                                         "WinSetPry",  "WinImage", "WinType"};
    const VariableStore* v = &vars;
    const PlayState* p = &play;
    auto step = [this, v, p, changed = std::move(changed)](ScenarioState& state,
                                                           const ParsedCommand& cmd) {
        const int r = ExecCommand(
            state, cmd, [v](std::string_view s) { return v->Evaluate(s); }, p->Skipping());
        if (r >= 0 && changed) changed();
    };
    for (const char* name : kNames)
        if (!table.SetStep2(name, step))
            ErrorLog().Printf("CMessageWindow::RegisterCommands %s is not in the command table",
                              name);
}

// Blends a picture pixel by pixel with a tint and a strength. 160 leaves the picture's alpha as it
// is; 80 halves it (255 becomes 127), and higher values raise it up to the cap of 255. Only the
// part inside dest is visited.
void CMessageWindow::DrawFrameLook(CDirectDrawSurface& dest, const CDirectDrawSurface& pic, int x,
                                   int y, int mode, int transparency, int r, int g, int b) {
    if (!pic.HasPixels() || !dest.HasPixels()) return;
    const int t = std::clamp(transparency, 0, 255);
    const int add[3] = {std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)};
    const AlphaMap& alpha = pic.Alpha();
    const bool useAlpha = mode == 2 && alpha.Exists() && alpha.Width() == pic.Width() &&
                          alpha.Height() == pic.Height();
    const int x0 = std::max(0, -x), y0 = std::max(0, -y);
    const int x1 = std::min(pic.Width(), dest.Width() - x),
              y1 = std::min(pic.Height(), dest.Height() - y);
    if (x0 >= x1 || y0 >= y1) return;
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            const std::uint32_t s = pic.GetPixel(px, py);
            if (mode == 1 && s == 0x00FF00u) continue;  // the colour key
            const int base = useAlpha ? alpha.At(px, py) : 255;
            const int a = std::min(255, base * t / 160);
            if (a == 0) continue;
            const std::uint32_t d = dest.GetPixel(x + px, y + py);
            std::uint32_t out = 0;
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                // The tint is added, not mixed, so it can only brighten. With source 200,
                // destination 100 and a = 127 the channel becomes 100 + 100 * 127 / 255 = 149.
                const int sc = std::min(255, static_cast<int>((s >> shift) & 0xFF) + add[c]);
                const int dc = static_cast<int>((d >> shift) & 0xFF);
                out |= static_cast<std::uint32_t>(dc + (sc - dc) * a / 255) << shift;
            }
            dest.SetPixel(x + px, y + py, out);
        }
    }
    dest.AddDirty(x + x0, y + y0, x + x1, y + y1);
}

// False means nothing was drawn and the caller must blit the picture itself: so for layers other
// than frames, without system data and for the default look.
bool CMessageWindow::DrawFrameWithLook(int layer, CDirectDrawSurface& dest,
                                       const CDirectDrawSurface& pic, const LayerRecord& l) const {
    if (layer < kFrameLayer || layer >= kTextLayer || !m_Svc.system) return false;
    const SystemData& sys = *m_Svc.system;
    // The default look is the picture as it is (the plain blit).
    if (sys.m_WindowAlpha == 160 && !sys.m_WindowColor[0] && !sys.m_WindowColor[1] &&
        !sys.m_WindowColor[2])
        return false;
    DrawFrameLook(dest, pic, l.x, l.y, l.drawMode, sys.m_WindowAlpha, sys.m_WindowColor[0],
                  sys.m_WindowColor[1], sys.m_WindowColor[2]);
    return true;
}

bool CMessageWindow::FrameHidden(int layer) const {
    // The option "hide the window frame": the text stays, the frame picture goes.
    return layer >= kFrameLayer && layer < kTextLayer && m_Svc.system &&
           m_Svc.system->m_HideFrame == 1;
}

// Goes through the stored order, highest priority first, so later pictures cover earlier ones.
// Order entries out of range are skipped, since they index the layer arrays. The choice bar is
// left out while choices are on show, and the buttons come last, over the layers.
void CMessageWindow::DrawLayers(const ScenarioState& state, CDirectDrawSurface& dest,
                                bool choicesShown) {
    for (int k = 0; k < kMessageLayers; ++k) {
        const int idx = state.messageLayerOrder[k];
        if (idx < 0 || idx >= kMessageLayers) continue;
        const LayerRecord& l = state.messageLayers[idx];
        if (l.shown != 1 || l.present != 1) continue;
        if (idx == kChoiceLayer && choicesShown) continue;
        if (FrameHidden(idx)) continue;
        const CDirectDrawSurface& pic = m_Layers[idx];
        if (!pic.HasPixels()) continue;
        if (DrawFrameWithLook(idx, dest, pic, l)) continue;
        dest.Blit(l.x, l.y, pic.Width(), pic.Height(), pic, 0, 0, l.drawMode);
    }
    if (m_ButtonsPainter) m_ButtonsPainter(dest);
}

// Repairs only the areas of the windows. The first pass puts the scene back under the present
// layers, hidden ones too, so a layer just switched off disappears. It has to finish before the
// second pass draws, or restoring one layer would cut a hole into another that overlaps it.
void CMessageWindow::RedrawWindowsOnly(const ScenarioState& state, CDirectDrawSurface& back,
                                       const CDirectDrawSurface* scene, bool choicesShown,
                                       bool choiceHighlighted) {
    for (int k = 0; k < kMessageLayers; ++k) {
        const int idx = state.messageLayerOrder[k];
        if (idx < 0 || idx >= kMessageLayers) continue;
        const LayerRecord& l = state.messageLayers[idx];
        if (l.present != 1 || !m_Layers[idx].HasPixels() || !scene) continue;
        if (idx == kChoiceLayer && choicesShown) continue;
        back.Blit(l.x, l.y, m_Layers[idx].Width(), m_Layers[idx].Height(), *scene, l.x, l.y, 0);
    }
    for (int k = 0; k < kMessageLayers; ++k) {
        const int idx = state.messageLayerOrder[k];
        if (idx < 0 || idx >= kMessageLayers) continue;
        const LayerRecord& l = state.messageLayers[idx];
        if (l.shown != 1 || l.present != 1) continue;
        if (FrameHidden(idx)) continue;
        const CDirectDrawSurface& pic = m_Layers[idx];
        if (!pic.HasPixels()) continue;
        if (idx == kChoiceLayer) {
            if (choicesShown && !choiceHighlighted) continue;
            if (choiceHighlighted) {
                // At most 400 x 24 of a highlighted bar is drawn, so 400 x 23 of the 480 x 23
                // picture from NewGame.
                back.Blit(l.x, l.y, std::min(400, pic.Width()), std::min(24, pic.Height()), pic, 0,
                          0, l.drawMode);
                continue;
            }
        }
        if (DrawFrameWithLook(idx, back, pic, l)) continue;
        back.Blit(l.x, l.y, pic.Width(), pic.Height(), pic, 0, 0, l.drawMode);
    }
    if (m_ButtonsPainter) m_ButtonsPainter(back);
}

// Makes the pictures again from the state. The reveal is dropped first because it describes the
// page as it was. Text is drawn complete and not in the colour for read lines, and only the
// current window's frame is loaded again. Canvases without pixels are passed over, not created.
void CMessageWindow::Rebuild(ScenarioState& state) {
    m_Reveal = RevealState{};
    SortLayerOrder(state);
    for (int w = 0; w < kWindowCount; ++w) {
        CDirectDrawSurface& layer = m_Layers[kTextLayer + w];
        if (layer.HasPixels()) Render(layer, state.windows[w], 0, 0, true, false);
    }
    if (m_Layers[kChoiceLayer].HasPixels()) m_Layers[kChoiceLayer].Alpha().Fill(128);
    const int w = state.currentWindow;
    if (!ValidWindow(w, "Rebuild")) return;
    LoadFrame(state, w, state.novelWindow ? kFrameNovel : kFrameNormal);
    ShowSpeaker(state, w);
}

void CMessageWindow::DrawWaitIcon(CDirectDrawSurface& dest, const CDirectDrawSurface* screen,
                                  int frames) {
    // Skipped frames advance the tick before the picture is chosen, the shown frame after it: tick
    // 10 with frames 3 draws the picture for 12 and leaves 13.
    if (frames > 1) m_WaitTick += frames - 1;
    const int k = WaitIconFrame();
    ++m_WaitTick;
    // The icon is blended over what is there, so the background is put back first; otherwise the
    // earlier picture would show through.
    if (screen && screen->HasPixels())
        dest.Blit(kWaitIconX, kWaitIconY, 48, 50, *screen, kWaitIconX, kWaitIconY, 0);
    if (m_Parts.HasPixels()) dest.Blit(kWaitIconX, kWaitIconY, 48, 50, m_Parts, 48 * k, 162, 2);
}

// Writes the page to the text hook and to the trace, each only if it is on. In the trace, line
// ends become a visible \n and carriage returns are dropped, so a page takes one line.
void CMessageWindow::TracePage(const ScenarioState& state, int w) const {
    if (w < 0 || w >= kWindowCount) return;
    const WindowTextRecord& rec = state.windows[w];
    if (platform::TextHookEnabled()) {
        const std::string entry = TextHookPage(rec, m_Svc.icons);
        if (!entry.empty()) platform::TextHookWrite(entry);
    }
    if (!platform::TraceEnabled()) return;
    std::string line;
    for (char ch : PageTextUtf8(rec, m_Svc.icons, false)) {
        if (ch == '\n') {
            line += "\\n";
        } else if (ch != '\r') {
            line += ch;
        }
    }
    platform::Trace("PAGE w%d %s|%s", w,
                    platform::ToUtf8(script::FieldText(rec.speakerName)).c_str(), line.c_str());
}

CMesWinDraw::CMesWinDraw() {
    m_Name = "CMesWinDraw";
    m_Priority = 0xA0000000u;
    SetHandler(0, static_cast<Handler>(&CMesWinDraw::Draw));
}

// Only stores the pointers, so the caller must keep the objects alive. Draw does nothing until
// window, state and back are set; screen may be null.
void CMesWinDraw::Setup(CMessageWindow* window, ScenarioState* state, CDirectDrawSurface* back,
                        const CDirectDrawSurface* screen, Conditions conditions) {
    m_Window = window;
    m_State = state;
    m_Back = back;
    m_Screen = screen;
    m_Cond = std::move(conditions);
}

// Reads m_State without a test, so callers check it first. A condition that was not supplied
// counts as false. The window number is tested before it indexes windowSettings.
bool CMesWinDraw::IconShown() const {
    auto ask = [](const std::function<bool()>& f) { return f ? f() : false; };
    const int w = m_State->currentWindow;
    return ask(m_Cond.waitingForClick) && m_State->waitIcon && !ask(m_Cond.choiceShown) && w >= 0 &&
           w < kWindowCount && m_State->windowSettings[w].frameOn;
}

int CMesWinDraw::Draw() {
    if (!m_Window || !m_State || !m_Back) return 0;
    if (m_Cond.play && m_Cond.play->FastSkip()) return 0;
    // The layers are drawn here only during a transition; the wait icon below does not depend on
    // that.
    if (m_Cond.play && m_Cond.play->TransitionRunning() && m_State->winDisplay)
        m_Window->DrawLayers(*m_State, *m_Back);
    if (IconShown()) {
        // The step tells the icon how many frames to move on, 1 without an owner. The cap keeps
        // the cast to int from going negative.
        const std::uint32_t step = m_Owner ? m_Owner->FrameStep() : 1;
        m_Window->DrawWaitIcon(*m_Back, m_Screen,
                               static_cast<int>(std::min<std::uint32_t>(step, 1u << 20)));
    }
    return 0;
}

// Has to agree with Draw: 1 asks for the very next frame, during a transition and while fast skip
// is on, which may end. With only the icon up, the next frame due is the one that changes its
// picture; otherwise nothing is due.
std::uint32_t CMesWinDraw::FramesUntilDue(std::uint32_t) const {
    if (!m_Window || !m_State || !m_Back) return kNoFrameDue;
    if (m_Cond.play && m_Cond.play->FastSkip()) return 1;
    if (m_Cond.play && m_Cond.play->TransitionRunning()) return 1;
    if (!IconShown()) return kNoFrameDue;
    return static_cast<std::uint32_t>(m_Window->WaitIconFramesToChange());
}
