/*
 * Draws the layered scene and carries it through scenario changes. Commands edit the pending layer
 * set; Commit makes it the committed one, moving the slot counts along. Compose paints a set onto
 * a surface and raises m_Redraw, on which DrawFrame copies the scene to the screen surface, adds
 * the message layers and sends the result to the back buffer. StepMotions recomposes the committed
 * set whenever a layer moves. Rebuild recreates surfaces, slots and layer details from the
 * scenario state, so the slot records have to be filled before it runs, as NewScenario and
 * EndFastSkip do.
 */
#include "scene/Scene.h"

#include <cstring>

#include "core/ErrorLog.h"
#include "core/ResourceSource.h"
#include "platform/Encoding.h"
#include "save/SystemData.h"

namespace {

void SetName(char (&dst)[32], const char* src) {
    std::memset(dst, 0, sizeof dst);
    if (!src) return;
    std::size_t n = std::strlen(src), i = 0;
    while (i < n) {
        const std::size_t len = platform::IsSjisLead(static_cast<unsigned char>(src[i])) ? 2 : 1;
        if (i + len > sizeof dst - 1) break;
        i += len;
    }
    std::memcpy(dst, src, i);
}

// The name field as a string (never reads past the field).
std::string NameOf(const char (&field)[32]) {
    return std::string(field, strnlen(field, sizeof field));
}

// rate percent -> 1024ths. A rate from a script or a save may be any
// integer; the scale stays inside int (the blit refuses absurd sizes).
int StretchScale(std::int32_t rate) {
    // Rate 50 gives 512 and rate 33 gives 337.92, cut to 337. The largest 32-bit rate gives about
    // 22 billion, past what int holds, so the limits are applied before the cast.
    const double scale = rate * 10.24;
    if (scale > 1e9) return 1000000000;
    if (scale < -1e9) return -1000000000;
    return static_cast<int>(scale);
}

}  // namespace

CScene::CScene() = default;
CScene::~CScene() = default;

int CScene::ScreenEffectSetting() const {
    if (!m_Services.system) return 1;
    const int s = m_Services.system->m_ScreenEffects;
    return (s < 0 || s > 2) ? 1 : s;
}

void CScene::SetTransitionRunning(int v) {
    if (m_Services.play) m_Services.play->SetTransitionRunning(v != 0);
}

IResourceSource* CScene::ArchiveHolding(const char* name) {
    std::uint32_t size = 0;
    // The first archive wins when both hold the name. The second is returned unchecked and may be
    // null, which ReadPicture reports as a failed load.
    if (m_Services.pictures && m_Services.pictures->GetSize(name, size)) return m_Services.pictures;
    return m_Services.pictures2;
}

void CScene::MarkSeen(const char* name) {
    if (!m_Services.system || !m_Services.pictureEntry || !name || !*name) return;
    const int entry = m_Services.pictureEntry(name);
    if (entry >= 0 && entry < SystemData::kSeenPictureCount)
        m_Services.system->m_SeenPictures[entry] = 1;
}

// ---------------------------------------------------------------- layers

void CScene::ClearLayer(LayerRecord& layer) {
    // Gives back this layer's own count; the picture survives while the other layer set still
    // counts it.
    if (layer.slot != -1) m_PictureSlots.Release(layer.slot);
    std::memset(layer.picture, 0, sizeof layer.picture);
    layer.fillR = layer.fillG = layer.fillB = 255;
    layer.slot = -1;
}

void CScene::LoadLayerPicture(LayerRecord& layer, const char* name, IResourceSource* archive) {
    // name must not point at layer.picture, which ClearLayer zeroes before SetName reads it.
    ClearLayer(layer);
    SetName(layer.picture, name);
    layer.slot = m_PictureSlots.LoadPicture(layer.picture, archive, FastSkip());
    layer.shown = 0;
    layer.present = 1;
    layer.rate = 100;
    // In fast skip the picture has not been read, so Get gives null and the mode becomes 0;
    // Rebuild works it out again for the character layers.
    const CDirectDrawSurface* pic = m_PictureSlots.Get(layer.slot);
    layer.drawMode = (pic && pic->HasAlpha()) ? 2 : 0;
}

void CScene::ColourLayer(LayerRecord& layer, int width, int height, int r, int g, int b,
                         int alpha) {
    ClearLayer(layer);
    layer.fillR = static_cast<std::uint8_t>(r);
    layer.fillG = static_cast<std::uint8_t>(g);
    layer.fillB = static_cast<std::uint8_t>(b);
    layer.slot = m_PictureSlots.CreateColorFill(width, height, r, g, b);
    // Get creates the pending fill at once, because the alpha plane can be set only on an existing
    // surface. With no free slot the number is -1 and Get returns null.
    if (CDirectDrawSurface* pic = m_PictureSlots.Get(layer.slot))
        pic->Alpha().Fill(static_cast<std::uint8_t>(alpha));
    layer.shown = 0;
    layer.present = 1;
    layer.rate = 100;
    layer.drawMode = 2;
}

void CScene::TintLayerPicture(const LayerRecord& layer) {
    // Toning changes the slot's pixels in place, so a second call would tint the picture twice;
    // Rebuild reloads the pictures before it calls this.
    if (layer.tintA == 0) return;
    if (CDirectDrawSurface* pic = m_PictureSlots.Get(layer.slot)) {
        pic->Tone(layer.tintA, layer.tintR, layer.tintG, layer.tintB);
        pic->ClearDirty();
    }
}

// ---------------------------------------------------------------- compose

void CScene::Compose(CDirectDrawSurface& dest, const LayerSet& set) {
    if (!dest.HasPixels()) {
        m_Redraw = 1;
        return;
    }
    dest.Fill(0, 0, dest.Width(), dest.Height(), 0, 0, 0);
    // Drawing follows set.order from back to front, so a picture later in the order covers an
    // earlier one. Entries outside the layer range are skipped before they can index the layers or
    // m_Motions.
    for (int i = 0; i < kSceneLayers; ++i) {
        const int n = set.order[i];
        if (n < 0 || n >= kSceneLayers) continue;
        const LayerRecord& layer = set.layers[n];
        const CDirectDrawSurface* pic =
            (layer.present == 1 && layer.priority != -1) ? m_PictureSlots.Get(layer.slot) : nullptr;
        if (pic) {
            int x = layer.x - set.viewX;
            int y = layer.y - set.viewY;
            // StepMotions leaves layer.x and layer.y alone, so once a motion ends the layer is
            // drawn where its record says.
            if (m_Motions[n].active) {
                // The view offset applies throughout a move, so the layer
                // does not jump by it when the move ends on its target.
                x = m_Motions[n].currentX - set.viewX;
                y = m_Motions[n].currentY - set.viewY;
            }
            if (layer.rate == 100) {
                dest.Blit(x, y, pic->Width(), pic->Height(), *pic, 0, 0, layer.drawMode);
            } else if (layer.drawMode != 0) {
                dest.StretchBlit(x, y, *pic, StretchScale(layer.rate));
            } else {
                dest.RotateZoom(x, y, pic->Width(), pic->Height(), *pic, 0,
                                static_cast<float>(layer.rate * 10.24));
            }
        }
        // This test stands outside the picture branch, so the place selection is drawn even if
        // layer 0 shows nothing; layers later in the order cover it.
        if (n == 0 && m_Services.placeSelectionActive && m_Services.placeSelectionActive() &&
            m_Services.drawPlaceSelection)
            m_Services.drawPlaceSelection(dest);
    }
    if (set.overlayOn) {
        // Read anew at every composition; a missing picture adds nothing.
        CDirectDrawSurface overlay;
        const std::string name = NameOf(set.overlay);
        if (m_Services.pictures && overlay.Load(name.c_str(), m_Services.pictures) == 0) {
            dest.ScreenBlit(0, 0, dest.Width(), dest.Height(), overlay, 0, 0);
        } else {
            ErrorLog().Printf("CScene::Compose overlay %s を読み込めません",
                              platform::ToUtf8(name).c_str());
        }
    }
    // Comes last, so the overlay and the place selection are inverted too.
    if (set.inversionOn) dest.Negative();
    m_Redraw = 1;
}

void CScene::SortDrawOrder(LayerSet& set) {
    for (int i = 0; i < kSceneLayers; ++i) set.order[i] = i;
    for (int pass = 0; pass < kSceneLayers - 1; ++pass) {
        for (int j = kSceneLayers - 1; j > 0; --j) {
            // The strict comparison leaves equal priorities in layer order. Higher priorities move
            // to the front and are drawn first, so the lowest ends up on top.
            if (set.layers[set.order[j - 1]].priority < set.layers[set.order[j]].priority) {
                const std::int32_t t = set.order[j - 1];
                set.order[j - 1] = set.order[j];
                set.order[j] = t;
            }
        }
    }
}

void CScene::Commit(ScenarioState& state) {
    for (int i = 0; i < kSceneLayers; ++i) {
        // Each set holds one count per slot it names. After NewScenario, layer 0 has slot 6 in the
        // committed set and slot 7 in the pending one, both at 1: slot 7 rises to 2, and slot 6
        // falls to 0 and is cleared. Adding first keeps a slot that both sets name for this layer
        // from passing through 0.
        if (state.pending.layers[i].slot != -1) m_PictureSlots.AddRef(state.pending.layers[i].slot);
        if (state.committed.layers[i].slot != -1)
            m_PictureSlots.Release(state.committed.layers[i].slot);
    }
    std::memcpy(&state.committed, &state.pending, sizeof(LayerSet));
}

// ---------------------------------------------------------------- motions

void CScene::StartMotion(int layer, int frames, int sx, int sy, int tx, int ty, int easeX,
                         int easeY) {
    if (layer < 0 || layer >= kSceneLayers) return;
    m_Motions[layer].Start(frames, sx, sy, tx, ty, easeX, easeY);
}

bool CScene::StepMotions(ScenarioState& state) {
    bool any = false;
    for (int i = 0; i < kSceneLayers; ++i)
        if (m_Motions[i].Step()) any = true;
    // Step also returns true on the arriving frame, so the final position is composed as well.
    // m_MotionRunning drops one call later.
    if (any) {
        Compose(m_SceneSurface, state.committed);
        m_MotionRunning = 1;
    } else if (m_MotionRunning) {
        m_MotionRunning = 0;
    }
    return any;
}

// ---------------------------------------------------------------- frame

bool CScene::Still() const {
    if (m_Redraw || m_MessageOnlyRedraw || m_HoldEffectPicture || m_MotionRunning) return false;
    if (m_TransitionState != kTransitionNone) return false;
    // A motion just started is active before StepMotions has set m_MotionRunning, so the records
    // are checked too.
    for (const LayerMotion& m : m_Motions)
        if (m.active) return false;
    return !(m_Services.anyWeatherOn && m_Services.anyWeatherOn());
}

void CScene::DrawFrame(ScenarioState& state, CDirectDrawSurface& backBuffer) {
    if (m_Services.waitingForTask && m_Services.waitingForTask()) {
        if (m_TransitionState == kTransitionScreenFade && m_ScreenSurface.HasPixels())
            backBuffer.Blit(0, 0, m_ScreenSurface.Width(), m_ScreenSurface.Height(),
                            m_ScreenSurface, 0, 0, 0);
        return;
    }
    if (FastSkip()) return;
    // Runs before the flags are tested, because a moved layer sets m_Redraw through Compose and so
    // can show in this same frame.
    StepMotions(state);
    // Leaves the back buffer alone for one frame; m_Redraw is not cleared, so a waiting redraw is
    // still due next time.
    if (m_HoldEffectPicture) {
        m_HoldEffectPicture = 0;
        return;
    }
    // Message-only drawing goes ahead of a full redraw, which keeps its flag for the next frame.
    // Under weather the stored screen is put back first.
    if (m_MessageWindowActive && m_MessageOnlyRedraw) {
        const bool weather = m_Services.anyWeatherOn && m_Services.anyWeatherOn();
        if (weather && m_ScreenSurface.HasPixels())
            backBuffer.Blit(0, 0, m_ScreenSurface.Width(), m_ScreenSurface.Height(),
                            m_ScreenSurface, 0, 0, 0);
        if (m_Services.drawMessageLayersOnly) m_Services.drawMessageLayersOnly(backBuffer);
        m_MessageOnlyRedraw = 0;
        return;
    }
    // The screen surface keeps the finished picture with its message layers, so later frames can
    // restore the back buffer without composing. The flag is cleared even without surfaces, or
    // Still would stay false.
    if (m_Redraw) {
        if (m_SceneSurface.HasPixels() && m_ScreenSurface.HasPixels()) {
            m_ScreenSurface.Blit(0, 0, m_SceneSurface.Width(), m_SceneSurface.Height(),
                                 m_SceneSurface, 0, 0, 0);
            if (m_Services.drawMessageLayers) m_Services.drawMessageLayers(m_ScreenSurface);
            backBuffer.Blit(0, 0, m_ScreenSurface.Width(), m_ScreenSurface.Height(),
                            m_ScreenSurface, 0, 0, 0);
        }
        m_Redraw = 0;
        return;
    }
    if (m_Services.anyWeatherOn && m_Services.anyWeatherOn() && m_ScreenSurface.HasPixels())
        backBuffer.Blit(0, 0, m_ScreenSurface.Width(), m_ScreenSurface.Height(), m_ScreenSurface, 0,
                        0, 0);
}

// ---------------------------------------------------------------- lifecycle

void CScene::ResetLayerSets(ScenarioState& state) {
    for (LayerSet* set : {&state.committed, &state.pending}) {
        // Drops slot numbers without releasing them, so the slot table has to be emptied
        // afterwards, as Rebuild does in NewScenario.
        std::memset(set, 0, sizeof(LayerSet));
        for (int i = 0; i < kSceneLayers; ++i) {
            LayerRecord& l = set->layers[i];
            l.slot = -1;
            // Layer 1 gets priority 0 and layer 2 gets 1, so after sorting layer 2 is drawn first
            // and layer 1 covers it.
            l.priority = i == 0 ? 100 : i - 1;
            set->order[i] = i;
        }
        SortDrawOrder(*set);
    }
}

void CScene::FillReservedSlotRecords(ScenarioState& state) {
    // Writes records alone; Rebuild makes the slots from them. Slot 8 gets no record and stays
    // free for loads.
    std::memset(state.pictureSlots, 0, sizeof state.pictureSlots);
    auto picture = [&](int n, const char* name) {
        PictureSlotRecord& r = state.pictureSlots[n];
        r.refCount = 1;
        SetName(r.name, name);
    };
    auto colour = [&](int n, int w, int h, int cr, int cg, int cb) {
        PictureSlotRecord& r = state.pictureSlots[n];
        r.refCount = 1;
        SetName(r.name, PictureSlotTable::ColorFillName().c_str());
        r.r = static_cast<std::uint8_t>(cr);
        r.g = static_cast<std::uint8_t>(cg);
        r.b = static_cast<std::uint8_t>(cb);
        r.width = w;
        r.height = h;
    };
    for (int n = 0; n < 3; ++n) picture(n, "M_FRAME_A_BASE.BMP");
    for (int n = 3; n < 6; ++n) colour(n, kSceneWidth, kSceneHeight, 0, 0, 0);
    colour(6, kSceneWidth, kSceneHeight, 0, 0, 0);
    colour(7, kSceneWidth, kSceneHeight, 0, 0, 0);
    colour(9, 480, 23, 200, 200, 200);
    colour(10, 200, 50, 200, 200, 200);
}

void CScene::NewScenario(ScenarioState& state) {
    ResetLayerSets(state);
    FillReservedSlotRecords(state);
    // The background of each set is a black colour layer on its reserved
    // slot: 6 for the committed set, 7 for the pending set.
    const int reserved[2] = {6, 7};
    LayerSet* sets[2] = {&state.committed, &state.pending};
    for (int k = 0; k < 2; ++k) {
        LayerRecord& bg = sets[k]->layers[0];
        bg.slot = reserved[k];
        bg.present = 1;
        bg.rate = 100;
        bg.drawMode = 0;
        bg.fillR = bg.fillG = bg.fillB = 0;
    }
    // Rebuild starts by copying pending over committed; keep the committed
    // background on its own slot afterwards.
    Rebuild(state);
    state.committed.layers[0].slot = reserved[0];
    // Composed again because the committed background has changed slots since Rebuild drew it.
    Compose(m_SceneSurface, state.committed);
}

void CScene::EnsureSurface(CDirectDrawSurface& s, int width, int height) {
    if (s.HasPixels() && (s.Width() != width || s.Height() != height)) s.Release();
    if (!s.HasPixels() && s.CreateInMemory(width, height) != 0)
        ErrorLog().Printf("CScene::Rebuild surface %d x %d not created", width, height);
}

void CScene::Rebuild(ScenarioState& state) {
    // 1. The counts come from the records: no reference counting here.
    std::memcpy(&state.committed, &state.pending, sizeof(LayerSet));

    // 2. Surfaces.
    // (The effect surface is made by the first Effect, the weather mask by
    // the first mask command: without one, nothing is masked.)
    CDirectDrawSurface* plain[] = {&m_SceneSurface, &m_BeforeSurface, &m_ScreenSurface};
    for (CDirectDrawSurface* s : plain) EnsureSurface(*s, kSceneWidth, kSceneHeight);
    for (CDirectDrawSurface* s : {&m_SceneSurface, &m_BeforeSurface})
        if (s->HasPixels()) s->Fill(0, 0, s->Width(), s->Height(), 128, 128, 128);
    if (m_WeatherMask.Alpha().Exists()) m_WeatherMask.Alpha().Fill(0);

    // 3. Slots from the records.
    m_PictureSlots.FreeAll();
    for (int i = 0; i < kPictureSlots; ++i) {
        const PictureSlotRecord& r = state.pictureSlots[i];
        const std::string name = NameOf(r.name);
        if (name.empty()) continue;
        if (PictureSlotTable::IsColorFillName(name)) {
            m_PictureSlots.FillColor(i, r.refCount, r.width, r.height, r.r, r.g, r.b);
        } else {
            m_PictureSlots.FillPicture(i, r.refCount, name.c_str(), ArchiveHolding(name.c_str()),
                                       false);
        }
    }

    // 4. A colour background takes its colour again and is drawn plainly.
    LayerRecord& bg = state.pending.layers[0];
    // ColourLayer leaves the picture name empty, which is how a colour background is known here.
    // The committed copy was made in step 1, so its draw mode is set separately.
    if (bg.picture[0] == '\0') {
        if (CDirectDrawSurface* pic = m_PictureSlots.Get(bg.slot))
            pic->Fill(0, 0, pic->Width(), pic->Height(), bg.fillR, bg.fillG, bg.fillB);
        state.pending.layers[0].drawMode = 0;
        state.committed.layers[0].drawMode = 0;
    } else {
        // A tinted background picture is tinted again as well (BgSetARGB).
        TintLayerPicture(bg);
    }

    // 5. Character layers: tints and draw modes from the pictures. The
    // committed set, a copy of the pending one, takes the same draw modes.
    for (int i = 1; i < kSceneLayers; ++i) {
        LayerRecord& l = state.pending.layers[i];
        TintLayerPicture(l);
        if (l.slot != -1) {
            const CDirectDrawSurface* pic = m_PictureSlots.Get(l.slot);
            l.drawMode = (pic && pic->HasAlpha()) ? 2 : 0;
            if (state.committed.layers[i].slot == l.slot)
                state.committed.layers[i].drawMode = l.drawMode;
        }
    }

    // 6. Message windows and selection screens.
    if (m_Services.rebuildWindows) m_Services.rebuildWindows(state);

    // 9 (motions first, so composition uses the layer positions).
    for (LayerMotion& m : m_Motions) std::memset(&m, 0, sizeof m);
    m_MotionRunning = 0;
    m_HoldEffectPicture = 0;

    // 7. Compose.
    Compose(m_SceneSurface, state.committed);
    Compose(m_BeforeSurface, state.pending);

    // 8. Weather and sound.
    if (m_Services.restartEffects) m_Services.restartEffects(state);
    if (m_Services.clearTextState) m_Services.clearTextState();
}

void CScene::EndFastSkip(ScenarioState& state) {
    // Commands in fast skip edited the pending set without any UpDate; commit
    // it with reference counting first, so the rebuild's plain copy leaves no
    // slot counted for a set that no longer uses it.
    Commit(state);
    // Has to follow Commit, so the counts include it, and precede Rebuild, which empties the table
    // and refills it from these records. Pictures that fast skip named without reading are read
    // there.
    m_PictureSlots.StoreRecords(state.pictureSlots);
    Rebuild(state);
}

void CScene::ReleaseSurfaces() {
    // Slots and flags are kept. Until Rebuild makes the surfaces again, Compose finds no pixels
    // and only raises m_Redraw.
    for (CDirectDrawSurface* s : {&m_SceneSurface, &m_BeforeSurface, &m_ScreenSurface,
                                  &m_EffectSurface, &m_WeatherMask, &m_ScrollSurface})
        s->Release();
}

void CScene::Reset() {
    // Layer records are not touched and may still name freed slots; Get returns null for those, so
    // they draw as nothing.
    m_PictureSlots.FreeAll();
    for (LayerMotion& m : m_Motions) std::memset(&m, 0, sizeof m);
    m_MotionRunning = 0;
    m_Redraw = 0;
    m_TransitionState = kTransitionNone;
    m_MessageOnlyRedraw = 0;
    m_HoldEffectPicture = 0;
}
