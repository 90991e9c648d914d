// The place choice: a map with up to four place plates; the character of the
// place under the pointer is shown, the others hidden. The place entries live
// in the scenario state (SltPlaceAdd, SltPlaceAddR, SltPlaceDel), so an open
// place choice comes back with a loaded game.
#include <cstring>
#include <string>

#include "core/ErrorLog.h"
#include "gfx/PixelFormat.h"
#include "platform/Encoding.h"
#include "platform/Trace.h"
#include "platform/Window.h"
#include "save/ScenarioState.h"
#include "scene/Scene.h"
#include "screens/Select.h"
#include "script/CommandTable.h"
#include "script/ParsedCommand.h"
#include "script/ScenarioSystem.h"
#include "script/SjisText.h"
#include "text/MessageWindow.h"

namespace {

// The scene layer of place k's character.
constexpr int PlaceLayer(int k) { return k + 1; }
constexpr int kShownPriority = 100;

int CurrentWindow(const ScenarioState& st) {
    return st.currentWindow >= 0 && st.currentWindow < kWindowCount ? st.currentWindow : 0;
}

bool InUse(const ScenarioState& st, int k) {
    return k >= 0 && k < CSelect::kPlaces && st.places[k].inUse == 1;
}

int CountInUse(const ScenarioState& st) {
    int n = 0;
    for (int k = 0; k < CSelect::kPlaces; ++k)
        if (InUse(st, k)) ++n;
    return n;
}

// Alpha pictures blend through their map; others key out pure green.
int BlitMode(const CDirectDrawSurface& pic) { return pic.HasAlpha() ? 2 : 1; }

}  // namespace

void CSelect::RegisterPlaceCommands(CommandTable& table) {
    bool known = table.SetStep2("SltPlaceAdd", [this](ScenarioState& st, const ParsedCommand& c) {
        PlaceAdd(st, c, false);
    });
    known &= table.SetStep2("SltPlaceAddR", [this](ScenarioState& st, const ParsedCommand& c) {
        PlaceAdd(st, c, true);
    });
    known &= table.SetStep2("SltPlaceDel",
                            [this](ScenarioState& st, const ParsedCommand& c) { PlaceDel(st, c); });
    known &= table.SetStep2("SltPlaceRun",
                            [this](ScenarioState& st, const ParsedCommand& c) { PlaceRun(st, c); });
    if (!known)
        ErrorLog().WriteLine("CSelect::RegisterPlaceCommands a command is missing from the table");
}

void CSelect::AttachScene(CScene& scene) {
    m_Links.scene = &scene;
    SceneServices& sv = scene.Services();
    sv.placeSelectionActive = [this] { return PlaceOpen(); };
    sv.drawPlaceSelection = [this](CDirectDrawSurface& dest) { DrawPlates(dest); };
}

// SltPlaceAdd index, character, plate, label, file: the character waits on
// its layer of the pending scene, centred at x 200 and standing on the
// bottom edge, with the layer's tint.
void CSelect::PlaceAdd(ScenarioState& st, const ParsedCommand& cmd, bool withReturn) {
    const int k = m_Sv.scenario ? m_Sv.scenario->Variables().Evaluate(cmd.Param(1)) : -1;
    if (k < 0 || k >= kPlaces) {
        ErrorLog().Printf("CSelect::PlaceAdd place index %d out of range", k);
        return;
    }
    PlaceEntry& e = st.places[k];
    std::memset(&e, 0, sizeof e);
    e.inUse = 1;
    e.returnFlag = withReturn ? 1 : 0;
    bool whole = script::CopyField(e.character, cmd.Param(2));
    whole &= script::CopyField(e.plate, cmd.Param(3));
    whole &= script::CopyField(e.label, cmd.Param(4));
    whole &= script::CopyField(e.file, cmd.Param(5));
    if (!whole) ErrorLog().Printf("CSelect::PlaceAdd place %d: a name was cut", k);
    st.placeCount = CountInUse(st);
    CScene* scene = m_Links.scene;
    if (!scene) return;
    LayerRecord& layer = st.pending.layers[PlaceLayer(k)];
    const std::string name(script::FieldText(e.character));
    if (name.empty()) {
        scene->ClearLayer(layer);
        return;
    }
    scene->LoadLayerPicture(layer, name.c_str(), scene->Services().pictures2);
    scene->TintLayerPicture(layer);
    if (const CDirectDrawSurface* pic = scene->m_PictureSlots.Get(layer.slot)) {
        layer.x = 200 - pic->Width() / 2;
        layer.y = kSceneHeight - pic->Height();
    }
    scene->MarkSeen(name.c_str());
}

// SltPlaceDel index or "ALL": the entries and their character layers.
void CSelect::PlaceDel(ScenarioState& st, const ParsedCommand& cmd) {
    int first = 0, last = kPlaces - 1;
    if (!script::EqualNoCase(cmd.Param(1), "ALL")) {
        first = last = m_Sv.scenario ? m_Sv.scenario->Variables().Evaluate(cmd.Param(1)) : -1;
        if (first < 0 || first >= kPlaces) {
            ErrorLog().Printf("CSelect::PlaceDel place index %d out of range", first);
            return;
        }
    }
    for (int k = first; k <= last; ++k) {
        std::memset(&st.places[k], 0, sizeof(PlaceEntry));
        if (m_Links.scene) m_Links.scene->ClearLayer(st.pending.layers[PlaceLayer(k)]);
    }
    st.placeCount = CountInUse(st);
}

// SltPlaceRun map: the map becomes the pending background, the place layers'
// priorities and the current window's frame are put aside; the game then
// opens the choice, which shows it all with a fade.
void CSelect::PlaceRun(ScenarioState& st, const ParsedCommand& cmd) {
    if (CScene* scene = m_Links.scene) {
        const std::string map(cmd.Param(1));
        LayerRecord& bg = st.pending.layers[0];
        scene->LoadLayerPicture(bg, map.c_str(), scene->Services().pictures);
        bg.tintA = 0;
        bg.tintOn = 0;
        scene->MarkSeen(map.c_str());
    }
    for (int k = 0; k < kPlaces; ++k)
        st.savedPlacePriorities[k] = st.pending.layers[PlaceLayer(k)].priority;
    std::int32_t& shown = st.messageLayers[CMessageWindow::kFrameLayer + CurrentWindow(st)].shown;
    st.savedFrameShown = shown == 1 ? 1 : 0;
    shown = 0;
    st.hoveredPlace = -1;
    st.placeCount = CountInUse(st);
}

int CSelect::HoveredPlace() const {
    if (!m_Sv.scenario) return -1;
    const ScenarioState& st = m_Sv.scenario->State();
    return InUse(st, st.hoveredPlace) ? st.hoveredPlace : -1;
}

// The place entries in use become the plates; the hovered place (kept in the
// state, so a loaded game shows it again) is checked against them.
bool CSelect::OpenPlace() {
    ScenarioState& st = m_Sv.scenario->State();
    st.placeCount = CountInUse(st);
    m_Buttons = ButtonTable{};
    if (st.placeCount == 0) {
        platform::Trace("CHOICE none");
        EndPlace(st, false);
        return false;
    }
    const int format = m_Links.scene && m_Links.scene->m_SceneSurface.HasPixels()
                           ? m_Links.scene->m_SceneSurface.Format()
                       : m_Sv.backBuffer && m_Sv.backBuffer->HasPixels() ? m_Sv.backBuffer->Format()
                                                                         : gfx::kFormat8888;
    for (int k = 0; k < kPlaces; ++k) {
        m_Plates[k].Release();
        if (!InUse(st, k)) continue;
        const std::string plate(script::FieldText(st.places[k].plate));
        if (!m_Sv.pictures || plate.empty() ||
            m_Plates[k].LoadPicture(plate.c_str(), CDirectDrawSurface::kCapsSystemMemory, format,
                                    m_Sv.pictures) != 0) {
            ErrorLog().Printf("CSelect::OpenPlace plate %s を読み込めません",
                              platform::ToUtf8(plate).c_str());
            m_Plates[k].Release();
        }
        Button b;
        b.command = k + 1;
        b.hit = {PlateX(k), PlateY(k), PlateX(k) + kPlateWidth, PlateY(k) + kPlateHeight};
        b.x = PlateX(k), b.y = PlateY(k), b.w = kPlateWidth, b.h = kPlateHeight;
        b.pointerX = PlateX(k) + kPlateWidth / 2, b.pointerY = PlateY(k) + kPlateHeight / 2;
        m_Buttons.Add(b);
        // Placed again: a character loaded while nothing was drawn (fast skip)
        // had no size yet.
        if (m_Links.scene) {
            LayerRecord& layer = st.pending.layers[PlaceLayer(k)];
            if (const CDirectDrawSurface* pic = m_Links.scene->m_PictureSlots.Get(layer.slot);
                pic && pic->HasPixels()) {
                layer.x = 200 - pic->Width() / 2;
                layer.y = kSceneHeight - pic->Height();
            }
        }
    }
    if (m_PlaceParts.HasPixels() == false || m_PlaceParts.Format() != format) {
        m_PlaceParts.Release();
        const std::string parts = platform::Sjis(kPlacePartsPicture);
        if (!m_Sv.pictures ||
            m_PlaceParts.LoadPicture(parts.c_str(), CDirectDrawSurface::kCapsSystemMemory, format,
                                     m_Sv.pictures) != 0) {
            ErrorLog().Printf("CSelect::OpenPlace %s を読み込めません", kPlacePartsPicture);
            m_PlaceParts.Release();
        }
    }
    if (!InUse(st, st.hoveredPlace)) st.hoveredPlace = -1;
    PlacePriorities(st, st.hoveredPlace);
    st.choiceMode = kChoicePlace;
    platform::Trace("CHOICE place OPEN %d", st.placeCount);
    return true;
}

// The hovered place's character in front of the map, the others hidden.
void CSelect::PlacePriorities(ScenarioState& st, int hovered) {
    for (int k = 0; k < kPlaces; ++k) {
        if (!InUse(st, k)) continue;
        const int priority = k == hovered ? kShownPriority : -1;
        st.pending.layers[PlaceLayer(k)].priority = priority;
        st.committed.layers[PlaceLayer(k)].priority = priority;
    }
    CScene::SortDrawOrder(st.pending);
    CScene::SortDrawOrder(st.committed);
}

// The scene picture anew from the committed layers (the plates drawn by the
// composition while the choice is open).
void CSelect::RecomposePlaceScene() {
    if (m_Links.scene)
        m_Links.scene->Compose(m_Links.scene->m_SceneSurface, m_Sv.scenario->State().committed);
    Changed();
}

void CSelect::SetHoveredPlace(int place) {
    ScenarioState& st = m_Sv.scenario->State();
    if (!InUse(st, place)) place = -1;
    if (place == st.hoveredPlace) return;
    st.hoveredPlace = place;
    PlacePriorities(st, place);
    RecomposePlaceScene();
}

int CSelect::PassPlace() {
    // Nothing is chosen while the map fades in or the menu panel is open.
    if (PanelOpen() || (m_Sv.play && m_Sv.play->TransitionRunning())) {
        m_KeyStep = m_EnterPending = m_ClickPending = 0;
        return 0;
    }
    const int hovered = HoveredPlace();
    if (m_KeyStep) {
        const int next = m_Buttons.Next(hovered + 1, m_KeyStep);
        m_KeyStep = 0;
        if (next != 0) {
            const auto [x, y] = m_Buttons.PointerFor(next);
            m_MouseX = x, m_MouseY = y;
            m_MouseMoved = 1;
            if (m_Sv.host) m_Sv.host->SetCursorPos(x, y);
        }
    }
    if (m_MouseMoved) {
        m_MouseMoved = 0;
        SetHoveredPlace(m_Buttons.At(m_MouseX, m_MouseY) - 1);
    }
    if (m_EnterPending) {
        // Enter with no place hovered goes to the first plate; on a plate it chooses.
        m_EnterPending = 0;
        if (HoveredPlace() >= 0) {
            m_ClickPending = 1;
        } else if (const int first = m_Buttons.Next(0, 1); first != 0) {
            const auto [x, y] = m_Buttons.PointerFor(first);
            m_MouseX = x, m_MouseY = y;
            if (m_Sv.host) m_Sv.host->SetCursorPos(x, y);
            SetHoveredPlace(first - 1);
        }
    }
    if (m_ClickPending) {
        m_ClickPending = 0;
        const int place = HoveredPlace();
        if (place >= 0) ChoosePlace(place);
    }
    return 0;
}

// The entry's jump; when it is made the scene is drawn once more with the
// chosen plate framed and the place choice ends.
void CSelect::ChoosePlace(int place) {
    ScenarioSystem& sys = *m_Sv.scenario;
    ScenarioState& st = sys.State();
    const PlaceEntry e = st.places[place];
    // A full JumpR stack keeps the place choice open.
    if (JumpToEntry(e.returnFlag, e.file, e.label, "place", place) != kJumped) return;
    m_LastChosen = place;
    platform::Trace("CHOICE place %d", place);
    RecomposePlaceScene();
    EndPlace(st, true);
    Close();
}

// Choice mode 0, the window's frame and the place layers' priorities back;
// after a choice the four place layers are emptied as well.
void CSelect::EndPlace(ScenarioState& st, bool emptyLayers) {
    st.choiceMode = kChoiceNone;
    st.hoveredPlace = -1;
    st.messageLayers[CMessageWindow::kFrameLayer + CurrentWindow(st)].shown =
        st.savedFrameShown == 1 ? 1 : 0;
    for (int k = 0; k < kPlaces; ++k) {
        for (LayerSet* set : {&st.pending, &st.committed}) {
            LayerRecord& layer = set->layers[PlaceLayer(k)];
            layer.priority = st.savedPlacePriorities[k];
            if (emptyLayers && m_Links.scene) m_Links.scene->ClearLayer(layer);
        }
    }
    CScene::SortDrawOrder(st.pending);
    CScene::SortDrawOrder(st.committed);
    for (CDirectDrawSurface& plate : m_Plates) plate.Release();
    m_Buttons = ButtonTable{};
}

void CSelect::DrawPlates(CDirectDrawSurface& dest) const {
    if (!PlaceOpen() || !dest.HasPixels()) return;
    const int hovered = HoveredPlace();
    const ScenarioState& st = m_Sv.scenario->State();
    for (int k = 0; k < kPlaces; ++k) {
        if (!InUse(st, k)) continue;
        const CDirectDrawSurface& plate = m_Plates[k];
        if (plate.HasPixels() && plate.Format() == dest.Format())
            (void)dest.Blit(PlateX(k), PlateY(k), kPlateWidth, kPlateHeight, plate, 0, 0,
                            BlitMode(plate));
        if (k == hovered && m_PlaceParts.HasPixels() && m_PlaceParts.Format() == dest.Format())
            (void)dest.Blit(PlateX(k) - kPlateFrameMargin, PlateY(k) - kPlateFrameMargin,
                            kPlateWidth + 2 * kPlateFrameMargin,
                            kPlateHeight + 2 * kPlateFrameMargin, m_PlaceParts, 0, kPlateFrameSy,
                            BlitMode(m_PlaceParts));
    }
}
