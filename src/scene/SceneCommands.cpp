// The scene commands of the script: handlers in the command table and the
// executor they call.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/ErrorLog.h"
#include "platform/Encoding.h"
#include "platform/Trace.h"
#include "scene/Scene.h"
#include "scene/SceneTransitions.h"
#include "script/CommandTable.h"
#include "script/ExecResult.h"
#include "script/ParsedCommand.h"
#include "script/ScenarioSystem.h"
#include "script/SjisText.h"
#include "script/VariableStore.h"

namespace {

// Cases of the switch in Execute. BgSetARGB and ChrSetARGB share one case because the slot
// parameter alone decides which layer they touch.
enum SceneCommand {
    kBgSet,
    kChrSet,
    kBgSetColor,
    kBgSetXY,
    kChrSetXY,
    kBgSetRate,
    kSetArgb,
    kChrSetPry,
    kChrDel,
    kBgMove,
    kChrMove,
    kUpDate,
    kEffect,
    kVormiEffect,
    kReversal,
    kAccepted,  // recognised, no effect on the scene
};

struct NamedCommand {
    const char* name;
    SceneCommand command;
};

// A single row does two jobs: it makes the name recognised by Execute and gets a handler installed
// by RegisterCommands. A kAccepted row makes Execute return true without touching the state.
constexpr NamedCommand kSceneCommands[] = {
    {"BgSet", kBgSet},           {"ChrSet", kChrSet},           {"BgSetColor", kBgSetColor},
    {"BgSetXY", kBgSetXY},       {"ChrSetXY", kChrSetXY},       {"BgSetRate", kBgSetRate},
    {"BgSetARGB", kSetArgb},     {"ChrSetARGB", kSetArgb},      {"ChrSetPry", kChrSetPry},
    {"ChrDel", kChrDel},         {"BgMove", kBgMove},           {"ChrMove", kChrMove},
    {"UpDate", kUpDate},         {"Effect", kEffect},           {"VormiEffect", kVormiEffect},
    {"Reversal", kReversal},
    {"WorldSize", kAccepted},    {"ChrSetParts", kAccepted},    {"Face", kAccepted},
    {"ObjSetBg", kAccepted},     {"ObjSet", kAccepted},         {"ObjSetPos", kAccepted},
    {"ObjSetARGB", kAccepted},   {"ObjDel", kAccepted},         {"ObjCopy", kAccepted},
    {"ObjMove", kAccepted},      {"ObjPry", kAccepted},         {"ObjSetCol", kAccepted},
    {"RenderTarget", kAccepted}, {"RenderInit", kAccepted},     {"RenderCopy", kAccepted},
    {"RenderFlip", kAccepted},   {"RenderUpdate", kAccepted},
};

using script::EqualNoCase;

// The result points into the static table, so it stays valid for the whole run; null means the
// name is no scene command.
const NamedCommand* FindCommand(std::string_view name) {
    for (const NamedCommand& c : kSceneCommands)
        if (EqualNoCase(name, c.name)) return &c;
    return nullptr;
}

int Value(const ParsedCommand& cmd, const VariableStore& vars, int k) {
    return vars.Evaluate(cmd.Param(k));
}

std::string Text(const ParsedCommand& cmd, int k) { return std::string(cmd.Param(k)); }

// Wraps instead of clamping: 256 becomes 0, and -1, the value of a parameter that is neither a
// variable nor a number, becomes 255.
std::uint8_t LowByte(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

// Character slot value -> layer index 1-5, or -1 with a log line.
int CharacterLayer(const ParsedCommand& cmd, int slot) {
    // Layer 0 is the background, so character slot 0 is layer 1 and slot 4 is layer 5.
    if (slot >= 0 && slot <= 4) return slot + 1;
    ErrorLog().Printf("CScene::%s character slot %d ignored", std::string(cmd.Name()).c_str(),
                      slot);
    return -1;
}

// An empty or unknown parameter means linear, so a move may leave its easing out.
int Easing(std::string_view p) {
    if (EqualNoCase(p, "+")) return kEaseAccelerate;
    if (EqualNoCase(p, "-")) return kEaseDecelerate;
    return kEaseLinear;
}

std::string TraceField(std::string_view sjis) {
    return sjis.empty() ? std::string("-") : platform::ToUtf8(sjis);
}

}  // namespace

bool CScene::IsSceneCommand(std::string_view name) { return FindCommand(name) != nullptr; }

// The handlers capture this scene by pointer, so the scene must outlive any call through the
// table. The result code is captured by value at registration; a later change of the table's
// result does not reach the handler.
void CScene::RegisterCommands(CommandTable& table) {
    for (const NamedCommand& c : kSceneCommands) {
        const int index = table.Find(c.name);
        if (index < 0) {
            ErrorLog().Printf("CScene::RegisterCommands %s is not in the command table", c.name);
            continue;
        }
        const int result = table.At(index).result;
        const bool set = table.SetHandler(
            c.name, [this, result](ScenarioSystem& system, ScenarioState& state, ParsedCommand& cmd) {
                Execute(state, cmd, system.Variables());
                // Sorted after Execute, since the command may just have changed the priorities the
                // order is built from.
                if (result == kExecLayers) SortDrawOrder(state.pending);
                return result;
            });
        (void)set;  // the name was found just above
    }
}

// True means the name was recognised, not that anything changed: a character slot out of range is
// still reported as performed.
bool CScene::Execute(ScenarioState& state, const ParsedCommand& cmd, const VariableStore& vars) {
    const NamedCommand* c = FindCommand(cmd.Name());
    if (!c) return false;
    LayerSet& pending = state.pending;
    switch (c->command) {
        case kBgSet: {
            const std::string name = Text(cmd, 1);
            LoadLayerPicture(pending.layers[0], name.c_str(), m_Services.pictures);
            // A new background is shown untinted; its record says so, so that
            // a rebuild (which tints a background whose record is tinted)
            // shows the same picture.
            pending.layers[0].tintA = 0;
            pending.layers[0].tintOn = 0;
            MarkSeen(name.c_str());
            break;
        }
        case kChrSet: {
            const int n = CharacterLayer(cmd, Value(cmd, vars, 1));
            if (n < 0) break;
            const std::string name = Text(cmd, 2);
            LayerRecord& layer = pending.layers[n];
            LoadLayerPicture(layer, name.c_str(), m_Services.pictures2);
            // The layer's stored tint is carried over to the new picture, in contrast to BgSet,
            // which drops it.
            TintLayerPicture(layer);
            MarkSeen(name.c_str());
            break;
        }
        case kBgSetColor:
            ColourLayer(pending.layers[0], kSceneWidth, kSceneHeight, LowByte(Value(cmd, vars, 1)),
                        LowByte(Value(cmd, vars, 2)), LowByte(Value(cmd, vars, 3)), 255);
            break;
        case kBgSetXY:
            pending.viewX = Value(cmd, vars, 1);
            pending.viewY = Value(cmd, vars, 2);
            break;
        case kChrSetXY: {
            const int n = CharacterLayer(cmd, Value(cmd, vars, 1));
            if (n < 0) break;
            LayerRecord& layer = pending.layers[n];
            layer.x = Value(cmd, vars, 2);
            layer.y = Value(cmd, vars, 3);
            // An omitted rate has to be caught here, because evaluating the empty parameter would
            // give -1 instead of full size.
            layer.rate = cmd.Param(4).empty() ? 100 : Value(cmd, vars, 4);
            break;
        }
        case kBgSetRate:
            pending.layers[0].rate = EqualNoCase(cmd.Param(1), "Def") ? 100 : Value(cmd, vars, 1);
            break;
        case kSetArgb:
            ExecSetArgb(state, cmd, vars);
            break;
        case kChrSetPry:
            // All characters start from -1, so those the statement does not name lose their
            // earlier priority. With parameters 2 and 0, layer 3 gets priority 1 and layer 1 gets
            // priority 2; the descending sort then puts layer 1 before layer 3 in the draw order.
            // A slot named twice keeps its last position.
            for (int i = 1; i < kSceneLayers; ++i) pending.layers[i].priority = -1;
            for (int k = 1; k <= 5; ++k) {
                const int slot = Value(cmd, vars, k);
                if (slot >= 0 && slot <= 4) pending.layers[slot + 1].priority = k;
            }
            break;
        case kChrDel:
            // The keyword is tested on the text first; as a number it would be taken for a slot
            // and rejected.
            if (EqualNoCase(cmd.Param(1), "ALL")) {
                for (int i = 1; i < kSceneLayers; ++i) ClearLayer(pending.layers[i]);
            } else {
                const int n = CharacterLayer(cmd, Value(cmd, vars, 1));
                if (n >= 0) ClearLayer(pending.layers[n]);
            }
            break;
        case kBgMove:
            ExecMove(state, cmd, vars, true);
            break;
        case kChrMove:
            ExecMove(state, cmd, vars, false);
            break;
        case kUpDate:
            ExecUpdate(state, cmd, vars);
            break;
        case kEffect:
            ExecEffect(state, cmd, vars);
            break;
        case kVormiEffect:
            // Zeroing the whole buffer first gives the copy below its terminator: strncpy writes
            // at most size - 1 bytes and adds none when the name is cut. It also clears the name
            // when the overlay is switched off.
            std::memset(pending.overlay, 0, sizeof pending.overlay);
            if (EqualNoCase(cmd.Param(1), "ON")) {
                const std::string name = Text(cmd, 2);
                std::strncpy(pending.overlay, name.c_str(), sizeof pending.overlay - 1);
                pending.overlayOn = 1;
            } else {
                pending.overlayOn = 0;
            }
            break;
        case kReversal:
            // Whatever is not "ON", an empty parameter included, switches the inversion off.
            pending.inversionOn = EqualNoCase(cmd.Param(1), "ON") ? 1 : 0;
            break;
        case kAccepted:
            break;
    }
    return true;
}

void CScene::ExecSetArgb(ScenarioState& state, const ParsedCommand& cmd,
                         const VariableStore& vars) {
    // Here slot -1 is valid and selects the background (layer 0), which is why CharacterLayer,
    // which refuses it, is not used. Slot 2 gives layer 3.
    const int n = Value(cmd, vars, 1) + 1;
    if (n < 0 || n >= kSceneLayers) {
        ErrorLog().Printf("CScene::%s slot %d ignored", std::string(cmd.Name()).c_str(), n - 1);
        return;
    }
    LayerSet& pending = state.pending;
    LayerRecord& layer = pending.layers[n];
    // Holds the layer index, one more than the slot number in the script.
    pending.argbSlot = n;
    layer.tintA = LowByte(Value(cmd, vars, 2));
    layer.tintR = LowByte(Value(cmd, vars, 3));
    layer.tintG = LowByte(Value(cmd, vars, 4));
    layer.tintB = LowByte(Value(cmd, vars, 5));
    // Alpha 0 means no tint, so the flag follows from the alpha and the two cannot disagree.
    layer.tintOn = layer.tintA != 0 ? 1 : 0;
    // The picture is read again by its name, which drops an earlier tint. A
    // layer without a picture name (a colour layer, an empty slot) keeps what
    // it has: there is nothing to read.
    if (layer.picture[0] == '\0') return;
    // The name is copied out because LoadLayerPicture clears the layer, name included, before it
    // loads. The extra byte keeps the copy terminated even when the name fills the record's array.
    char name[sizeof layer.picture + 1] = {};
    std::memcpy(name, layer.picture, sizeof layer.picture);
    // The statement serves background and characters alike, so the archive is looked up by the
    // picture's name rather than fixed as in BgSet and ChrSet.
    LoadLayerPicture(layer, name, ArchiveHolding(name));
    TintLayerPicture(layer);
}

void CScene::ExecMove(ScenarioState& state, const ParsedCommand& cmd, const VariableStore& vars,
                      bool background) {
    // BgMove works on layer 0 and leaves parameter 1 unread, so both moves share the numbering
    // from parameter 2 on.
    int n = 0;
    if (!background) {
        n = CharacterLayer(cmd, Value(cmd, vars, 1));
        if (n < 0) return;
    }
    const int setting = ScreenEffectSetting();
    int frames = Value(cmd, vars, 2);
    // The fast setting halves the length in whole frames: 60 becomes 30, and 1 becomes 0.
    if (setting == 2 && frames > 0) frames /= 2;
    const int sx = Value(cmd, vars, 3), sy = Value(cmd, vars, 4);
    const int tx = Value(cmd, vars, 5), ty = Value(cmd, vars, 6);
    // Both sets take the end position at once, although the motion has yet to run. The records
    // thus hold where the layer ends up, whether or not a motion is started below.
    for (LayerSet* set : {&state.pending, &state.committed}) {
        set->layers[n].x = tx;
        set->layers[n].y = ty;
    }
    if (!Skipping() && (setting == 1 || setting == 2))
        StartMotion(n, frames, sx, sy, tx, ty, Easing(cmd.Param(7)), Easing(cmd.Param(8)));
    // This commits the whole pending set, not only the moved layer, so edits made since the last
    // UpDate become part of the committed scene as well.
    Commit(state);
    // Without a motion no later frame would compose the moved layer, so it is done here, after the
    // commit. In fast skip drawing is left out altogether.
    if ((Skipping() || setting == 0) && !FastSkip()) {
        Compose(m_SceneSurface, state.committed);
        Compose(m_BeforeSurface, state.pending);
    }
}

void CScene::ExecUpdate(ScenarioState& state, const ParsedCommand& cmd, const VariableStore& vars) {
    // Fast skip leaves the edits in the pending set; EndFastSkip commits them and rebuilds the
    // scene in one go.
    if (FastSkip()) return;
    const std::string kind = Text(cmd, 1);
    if (platform::TraceEnabled()) {
        std::string line = TraceField(kind);
        for (int k = 2; k <= cmd.m_ParamCount; ++k) line += " " + TraceField(cmd.Param(k));
        platform::Trace("UPDATE %s", line.c_str());
    }
    // Raised before the work starts. Each way out below either lowers it again or leaves it to a
    // started task, which clears it when it ends.
    SetTransitionRunning(1);
    // The old scene must be saved before Compose overwrites it; otherwise the transition would
    // lead from the new picture to the new picture.
    if (m_SceneSurface.HasPixels() && m_BeforeSurface.HasPixels())
        m_BeforeSurface.Blit(0, 0, m_SceneSurface.Width(), m_SceneSurface.Height(), m_SceneSurface,
                             0, 0, 0);
    Compose(m_SceneSurface, state.pending);
    Commit(state);
    const bool scroll = EqualNoCase(kind, "Scroll");
    const bool anyScroll = scroll || EqualNoCase(kind, "Scroll2");
    // Only "Scroll" leaves the screen surface as it was; "Scroll2" gets the new scene copied like
    // the other kinds.
    if (!scroll && m_SceneSurface.HasPixels() && m_ScreenSurface.HasPixels())
        m_ScreenSurface.Blit(0, 0, m_SceneSurface.Width(), m_SceneSurface.Height(), m_SceneSurface,
                             0, 0, 0);

    const int setting = ScreenEffectSetting();
    // Any one of these shows the new scene without a task: no kind, "Normal", effects switched
    // off, or skip mode.
    const bool immediate = kind.empty() || EqualNoCase(kind, "Normal") || setting == 0 || Skipping();
    if (!immediate && m_Services.transitions) {
        // Composed before Start, because the request hands this surface to the task as its source.
        if (anyScroll) ComposeWide(state.pending);
        TransitionRequest req;
        req.kind = kind;
        // The command and the variables are only borrowed for the call. An implementation has to
        // take what it needs from them before Start returns, as the bridge does by copying texts
        // and values.
        req.command = &cmd;
        req.variables = &vars;
        req.divisor = setting == 2 ? 2 : 1;
        req.before = &m_BeforeSurface;
        req.after = &m_SceneSurface;
        req.scroll = &m_ScrollSurface;
        req.pending = &state.pending;
        req.committed = &state.committed;
        req.waiter = m_Services.waiter;
        if (m_Services.transitions->Start(req)) {
            m_TransitionState = kTransitionRunning;
            return;
        }
        // No task started: the new scene shows from the next frame on.
        SetTransitionRunning(0);
        return;
    }
    // No transition runs (or none is available yet): the Scroll kinds end on
    // their end point at once.
    if (anyScroll) {
        state.committed.viewX = Value(cmd, vars, 4);
        state.committed.viewY = Value(cmd, vars, 5);
        // The scene was composed above with the pending view, so it is drawn again at the end
        // point. With 200 and 0 as parameters 4 and 5, the picture shown is the one at view (200,
        // 0).
        Compose(m_SceneSurface, state.committed);
    }
    SetTransitionRunning(0);
}

void CScene::ExecEffect(ScenarioState& state, const ParsedCommand& cmd, const VariableStore& vars) {
    if (FastSkip()) return;
    // The effect animates the pending scene; the committed scene stays as it
    // is, and the game screen is drawn from it again when the effect ends.
    EnsureSurface(m_EffectSurface, kSceneWidth, kSceneHeight);
    Compose(m_EffectSurface, state.pending);
    // Leaves before any flag is touched, so the game screen simply goes on.
    if (!m_Services.transitions || !m_EffectSurface.HasPixels()) return;
    const int setting = ScreenEffectSetting();
    TransitionRequest req;
    req.kind = Text(cmd, 1);
    req.command = &cmd;
    req.variables = &vars;
    req.divisor = setting == 2 ? 2 : 1;
    req.after = &m_EffectSurface;
    req.waiter = m_Services.waiter;
    const bool animate = !Skipping() && setting != 0;
    if (animate) SetTransitionRunning(1);
    // Called even when nothing is to be animated, since it also copies the pending scene to the
    // back buffer, which the held frame below relies on.
    if (m_Services.transitions->StartEffect(req, animate)) {
        m_TransitionState = kTransitionRunning;
        return;
    }
    // No task (skipping, setting 0, an unknown kind, nothing to animate): the
    // pending scene without the window is on the back buffer; it is shown for
    // this frame, and the game screen is drawn again from the next one.
    m_HoldEffectPicture = 1;
    SetTransitionRunning(0);
}

void CScene::CommitInstantPicture(ScenarioState& state, const char* name) {
    // A null or empty name leaves both sets and all surfaces as they are.
    if (!name || !*name) return;
    LayerRecord& bg = state.pending.layers[0];
    LoadLayerPicture(bg, name, m_Services.pictures);
    bg.tintA = 0;
    bg.tintOn = 0;
    // The sort is needed here because this path does not go through a command handler, which would
    // otherwise do it.
    SortDrawOrder(state.pending);
    Compose(m_SceneSurface, state.pending);
    // Must come before Commit: the committed set still describes the old scene at this point, and
    // that is what the before surface has to show.
    Compose(m_BeforeSurface, state.committed);
    Commit(state);
}

void CScene::ComposeWide(const LayerSet& pending) {
    // As large as the background picture (at least the screen), the view at
    // its top-left corner.
    constexpr int kMaxSide = 8192;
    int w = kSceneWidth, h = kSceneHeight;
    const LayerRecord& bg = pending.layers[0];
    // Without a background picture the size stays 800 x 600.
    if (const CDirectDrawSurface* pic = bg.present == 1 ? m_PictureSlots.Get(bg.slot) : nullptr) {
        // A picture 1600 wide gives 1600, one 640 wide gives 800, and one 10000 wide is cut to
        // 8192.
        w = std::clamp(pic->Width(), kSceneWidth, kMaxSide);
        h = std::clamp(pic->Height(), kSceneHeight, kMaxSide);
    }
    EnsureSurface(m_ScrollSurface, w, h);
    // Works on a copy so that the caller's view offset survives; only the wide picture is composed
    // at (0, 0).
    LayerSet wide = pending;
    wide.viewX = 0;
    wide.viewY = 0;
    Compose(m_ScrollSurface, wide);
}

// The pending view is left alone, so the next UpDate composes with whatever offset the script set
// there.
void CScene::SetCommittedView(ScenarioState& state, int x, int y) {
    state.committed.viewX = x;
    state.committed.viewY = y;
    Compose(m_SceneSurface, state.committed);
}
