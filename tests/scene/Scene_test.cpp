/*
 * Runs scenario statements through ScenarioSystem into a CScene and checks the layer state, the
 * picture slots and the pixels of an 800 x 600 back buffer. Statements change the pending layer
 * set, UpDate makes it the committed one, and Frame draws what is committed, so pixels are mostly
 * checked after both. Layer 0 is the background and character slot n is layer n + 1. Both sets
 * hold their own reference to a picture slot. The later tests copy the state and rebuild a second
 * scene from it, which must look the same.
 */
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/DirectDrawManager.h"
#include "gfx/GfxTestUtil.h"
#include "platform/Encoding.h"
#include "platform/Trace.h"
#include "save/SystemData.h"
#include "scene/SceneTransitions.h"
#include "script/ScenarioSystem.h"

namespace {

constexpr std::uint32_t kBg = 0x204060;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;

// Stands in for the transition tasks: it records the requests and draws nothing. The answer tells
// the scene whether a task was started; as no task ever ends here, a test has to reset the
// transition state itself.
class FakeTransitions : public ISceneTransitions {
  public:
    struct Seen {
        std::string kind;
        int divisor;
    };
    std::vector<Seen> started;
    bool answer = true;
    bool Start(const TransitionRequest& r) override {
        started.push_back({r.kind, r.divisor});
        return answer;
    }
    struct Effect {
        std::string kind;
        int divisor;
        bool animate;
        std::uint32_t picture;  // a pixel of the picture handed over
    };
    std::vector<Effect> effects;
    bool StartEffect(const TransitionRequest& r, bool animate) override {
        // The pixel is read during the call, so the record does not depend on the picture
        // afterwards.
        effects.push_back({r.kind, r.divisor, animate, r.after ? r.after->GetPixel(0, 0) : 0u});
        return answer && animate;
    }
};

std::vector<std::uint8_t> Solid(int w, int h, std::uint32_t rgb) {
    return gfxtest::MakeBmp(w, h, 24, false, [rgb](int, int) { return rgb; });
}

// Table blend of one channel: what the alpha map blit gives in 8888.
int Blend(int a, int s, int d) { return a * s / 255 + d - a * d / 255; }
std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DirectDrawManager().SetFormat(gfx::kFormat8888);
        pict.members["bg.bmp"] = Solid(800, 600, kBg);
        pict.members["bg2.bmp"] = Solid(800, 600, 0x600000);
        // Overlay: colour key on the left half, grey on the right half.
        pict.members["ov.bmp"] = gfxtest::MakeBmp(
            800, 600, 24, false, [](int x, int) { return x < 400 ? 0x00FF00u : 0x808080u; });
        pict.members["shared.bmp"] = Solid(50, 50, 0x00FF00FF);
        pict2.members["red.bmp"] = Solid(100, 100, kRed);
        pict2.members["blue.bmp"] = Solid(100, 100, kBlue);
        // 32 bits: white at alpha 128.
        pict2.members["ghost.bmp"] =
            gfxtest::MakeBmp(100, 100, 32, false, [](int, int) { return 0x80FFFFFFu; });
        pict2.members["opaque.bmp"] =
            gfxtest::MakeBmp(100, 100, 32, false, [](int, int) { return 0xFF00C000u; });
        // Entry numbers as the picture archive would give them. 3999 and 4000 lie on both sides of
        // the end of the table of seen pictures; names missing here give -1.
        entries = {{"bg.bmp", 5}, {"bg2.bmp", 4000}, {"ov.bmp", 7}, {"shared.bmp", 3999}};

        system = std::make_unique<SystemData>();
        std::memset(system.get(), 0, sizeof(SystemData));
        system->m_ScreenEffects = 1;

        // Variables for statement parameters: slot holds 2 and px holds 30.
        scenario.Variables().Define(0, "slot", 2, INT_MIN, INT_MAX);
        scenario.Variables().Define(1, "px", 30, INT_MIN, INT_MAX);

        SceneServices services;
        services.pictures = &pict;
        services.pictures2 = &pict2;
        services.system = system.get();
        services.pictureEntry = [this](const char* name) {
            auto it = entries.find(name);
            return it == entries.end() ? -1 : it->second;
        };
        // Set beforehand, so that a command clearing it shows.
        play.SetTransitionRunning(true);
        services.play = &play;
        scene.Init(services);
        scene.RegisterCommands(scenario.Commands());
        scene.NewScenario(State());
        ASSERT_EQ(back.CreateInMemory(800, 600), 0);
        // A colour that no picture uses, 0x010203: where it is still found later, the scene has
        // drawn nothing.
        back.Fill(0, 0, 800, 600, 1, 2, 3);
    }

    ScenarioState& State() { return scenario.State(); }
    // The statement is converted to Shift-JIS, the encoding the parser works on, and the returned
    // code tells how the run of statements goes on.
    int Run(const std::string& utf8) { return scenario.ParseCommandStatement(State(), Sjis(utf8)); }
    void Frame() { scene.DrawFrame(State(), back); }
    std::uint32_t Px(int x, int y) const { return back.GetPixel(x, y); }
    // Takes a layer index, not a character slot: Pending(1) belongs to slot 0 of ChrSet.
    LayerRecord& Pending(int layer) { return State().pending.layers[layer]; }

    gfxtest::MemorySource pict, pict2;
    std::map<std::string, int> entries;
    std::unique_ptr<SystemData> system;
    ScenarioSystem scenario;
    CScene scene;
    CDirectDrawSurface back;
    PlayState play;
};

TEST_F(SceneTest, NewScenarioReservesSlotsAndShowsBlack) {
    const PictureSlotTable& slots = scene.m_PictureSlots;
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10}) EXPECT_EQ(slots.RefCount(n), 1) << n;
    EXPECT_EQ(slots.RefCount(8), 0);
    EXPECT_STREQ(slots.At(0)->name, "M_FRAME_A_BASE.BMP");
    EXPECT_EQ(slots.At(9)->width, 480);
    EXPECT_EQ(slots.At(10)->height, 50);
    EXPECT_EQ(slots.At(10)->r, 200);
    // The two sets start on separate black fills, 6 and 7, so that replacing the pending
    // background leaves the committed one alive.
    EXPECT_EQ(State().committed.layers[0].slot, 6);
    EXPECT_EQ(State().pending.layers[0].slot, 7);
    for (int i = 1; i < kSceneLayers; ++i) {
        EXPECT_EQ(Pending(i).priority, i - 1);
        EXPECT_EQ(Pending(i).slot, -1);
    }
    // Drawing goes from the first entry to the last: the background, then slot 4 down to slot 0,
    // which ends up in front. A smaller priority is therefore nearer to the viewer.
    const std::int32_t order[] = {0, 5, 4, 3, 2, 1};
    for (int i = 0; i < kSceneLayers; ++i) EXPECT_EQ(State().pending.order[i], order[i]);
    Frame();
    EXPECT_EQ(Px(0, 0), 0u);
    EXPECT_EQ(Px(799, 599), 0u);
}

TEST_F(SceneTest, CommandsAreInvisibleUntilUpDate) {
    EXPECT_EQ(Run("<BgSet bg.bmp>"), kExecLayers);
    EXPECT_EQ(Run("<ChrSet 0, red.bmp>"), kExecLayers);
    EXPECT_EQ(Run("<ChrSetXY 0, 100, 50>"), kExecLayers);
    Frame();
    EXPECT_EQ(Px(0, 0), 0u);
    EXPECT_EQ(Px(150, 100), 0u);
    EXPECT_EQ(Run("<UpDate Normal>"), kExecStopFrame);
    EXPECT_EQ(play.TransitionRunning(), false);
    Frame();
    EXPECT_EQ(Px(0, 0), kBg);
    EXPECT_EQ(Px(150, 100), kRed);
    // The square starts at 100, 50, so this is the nearest pixel diagonally outside its corner.
    EXPECT_EQ(Px(99, 49), kBg);
    // Both sets hold each picture once; the black backgrounds are gone.
    EXPECT_EQ(scene.m_PictureSlots.RefCount(Pending(0).slot), 2);
    EXPECT_EQ(scene.m_PictureSlots.RefCount(Pending(1).slot), 2);
    EXPECT_EQ(scene.m_PictureSlots.RefCount(6), 0);
    EXPECT_EQ(Pending(0).slot, 7) << "BgSet freed the pending black slot first and took it again";
    // UpDate leaves the two sets equal byte for byte, including the draw order.
    EXPECT_EQ(std::memcmp(&State().pending, &State().committed, sizeof(LayerSet)), 0);
    // Replacing a picture and committing releases the old one.
    const int old = Pending(0).slot;
    Run("<BgSet bg2.bmp>");
    // The new picture released only the pending set's reference; the committed set still shows the
    // old one, and the following UpDate drops the last reference.
    EXPECT_EQ(scene.m_PictureSlots.RefCount(old), 1);
    Run("<UpDate>");
    EXPECT_EQ(scene.m_PictureSlots.RefCount(old), 0);
    Frame();
    EXPECT_EQ(Px(0, 0), 0x600000u);
}

TEST_F(SceneTest, ChrSetPryPutsTheFirstNamedSlotInFrontAndHidesTheRest) {
    Run("<BgSet bg.bmp>");
    Run("<ChrSet 0, opaque.bmp>");
    Run("<ChrSet 1, red.bmp>");
    Run("<ChrSet 2, blue.bmp>");
    Run("<UpDate>");
    Frame();
    EXPECT_EQ(Px(10, 10), 0x00C000u) << "slot 0 is in front at first";
    Run("<ChrSetPry 2, 1>");
    // Slot 2 is named first and gets priority 1, slot 1 gets 2. Characters not named get -1 and
    // are not drawn, which is why the opaque picture of slot 0 disappears.
    EXPECT_EQ(Pending(3).priority, 1);
    EXPECT_EQ(Pending(2).priority, 2);
    EXPECT_EQ(Pending(1).priority, -1);
    EXPECT_EQ(Pending(4).priority, -1);
    Run("<UpDate>");
    Frame();
    EXPECT_EQ(Px(10, 10), kBlue);
    Run("<ChrSetPry 1, slot>");  // a variable holding 2
    Run("<UpDate>");
    Frame();
    EXPECT_EQ(Px(10, 10), kRed);
    // Removing the front picture uncovers slot 2; slot 0 stays hidden because its priority is
    // still -1.
    Run("<ChrDel 1>");
    Run("<UpDate>");
    Frame();
    EXPECT_EQ(Px(10, 10), kBlue);
}

TEST_F(SceneTest, SortKeepsAscendingIndexForEqualPriorities) {
    LayerSet set{};
    const std::int32_t prio[] = {5, 5, -1, 7, 5, 0};
    for (int i = 0; i < kSceneLayers; ++i) set.layers[i].priority = prio[i];
    CScene::SortDrawOrder(set);
    // Priorities go down along the order, 7, 5, 5, 5, 0, -1. The three layers with 5 keep their
    // index order 0, 1, 4, so equal layers do not change places from one sort to the next.
    const std::int32_t order[] = {3, 0, 1, 4, 5, 2};
    for (int i = 0; i < kSceneLayers; ++i) EXPECT_EQ(set.order[i], order[i]) << i;
}

TEST_F(SceneTest, ChrDelThenChrSetKeepsPositionAndPriorityWithRate100) {
    Run("<ChrSet 0, red.bmp>");
    Run("<ChrSetXY 0, px, 40, 50>");
    // Slot 0 is named second, which gives it priority 2, the value that has to survive the
    // deletion below.
    Run("<ChrSetPry 3, 0>");
    EXPECT_EQ(Pending(1).rate, 50);
    const int redSlot = Pending(1).slot;
    Run("<ChrDel 0>");
    EXPECT_EQ(Pending(1).slot, -1);
    EXPECT_EQ(Pending(1).picture[0], '\0');
    EXPECT_EQ(Pending(1).fillR, 255);
    // Nothing was committed, so the pending set held the only reference and the slot is free at
    // once.
    EXPECT_EQ(scene.m_PictureSlots.RefCount(redSlot), 0);
    Run("<ChrSet 0, blue.bmp>");
    EXPECT_EQ(Pending(1).x, 30);
    EXPECT_EQ(Pending(1).y, 40);
    EXPECT_EQ(Pending(1).priority, 2);
    // Unlike position and priority, the rate does not survive: 50 was set, and the new picture
    // starts at full size.
    EXPECT_EQ(Pending(1).rate, 100);
    Run("<UpDate>");
    Frame();
    EXPECT_EQ(Px(30, 40), kBlue);
    // The last pixel of the square: 30 + 99 and 40 + 99.
    EXPECT_EQ(Px(129, 139), kBlue);
    EXPECT_EQ(Px(130, 140), 0u);
    Run("<ChrDel ALL>");
    for (int i = 1; i < kSceneLayers; ++i) EXPECT_EQ(Pending(i).slot, -1);
}

TEST_F(SceneTest, RatesAndDefaults) {
    Run("<BgSetRate 50>");
    EXPECT_EQ(Pending(0).rate, 50);
    Run("<BgSetRate def>");
    EXPECT_EQ(Pending(0).rate, 100);
    Run("<ChrSetXY 1, 5, 6, 70>");
    EXPECT_EQ(Pending(2).rate, 70);
    Run("<ChrSetXY 1, 5, 6>");
    // Leaving out the rate means 100, not the 70 that was set before.
    EXPECT_EQ(Pending(2).rate, 100);
    Run("<BgSetXY 12, -3>");
    // The position of the background is kept as the view offset of the whole set, not as x and y
    // of layer 0.
    EXPECT_EQ(State().pending.viewX, 12);
    EXPECT_EQ(State().pending.viewY, -3);
}

TEST_F(SceneTest, ScaledLayersAreDrawnAtTheirRate) {
    // Draw mode 2 (alpha picture): StretchBlit from the layer's corner.
    Run("<ChrSet 0, opaque.bmp>");
    // The draw mode follows from the picture: the 32-bit one with alpha gets 2, the 24-bit one
    // below gets 0, and with it another way of scaling.
    EXPECT_EQ(Pending(1).drawMode, 2);
    Run("<ChrSetXY 0, 0, 0, 50>");
    // Draw mode 0: RotateZoom, also at half size.
    Run("<ChrSet 1, red.bmp>");
    EXPECT_EQ(Pending(2).drawMode, 0);
    Run("<ChrSetXY 1, 300, 300, 50>");
    Run("<UpDate>");
    Frame();
    // The stretched picture covers exactly 50 x 50 pixels (its filtered
    // colour may lose a step); the rotated one about as many.
    int stretched = 0, red = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            // The limit of 200 keeps the red square at 300, 300 out of this count.
            if (x < 200 && y < 200 && Px(x, y) != 0u) ++stretched;
            red += Px(x, y) == kRed;
        }
    EXPECT_GE(Px(10, 10) >> 8 & 0xFF, 0xB0u);
    EXPECT_EQ(Px(10, 10) & 0xFF00FFu, 0u);
    EXPECT_EQ(Px(60, 60), 0u);
    EXPECT_EQ(stretched, 50 * 50);
    // Rotation may gain or lose edge pixels, so 2304 to 2704 are accepted around the exact 2500.
    EXPECT_GE(red, 48 * 48);
    EXPECT_LE(red, 52 * 52);
}

TEST_F(SceneTest, TintAndRetint) {
    // The tint is set while the layer has no picture yet. It is kept in the layer and applied when
    // ChrSet loads one.
    Run("<ChrSetARGB 0, 128, 255, 0, 0>");
    EXPECT_EQ(State().pending.argbSlot, 1);
    EXPECT_EQ(Pending(1).tintOn, 1);
    Run("<ChrSet 0, blue.bmp>");
    Run("<UpDate>");
    Frame();
    // 128 of red over blue gives 128 red and 255 - 128 = 127 blue, 0x80007F. Applied a second time
    // to its own result it would give 192 red and 64 blue, which is what the repeated statement
    // below would show if the picture were not reloaded.
    const std::uint32_t halfRed = Rgb(Blend(128, 255, 0), Blend(128, 0, 0), Blend(128, 0, 255));
    EXPECT_EQ(Px(50, 50), halfRed);
    // Tinting again reloads first: the tint does not pile up.
    Run("<ChrSetARGB 0, 128, 255, 0, 0>");
    Run("<UpDate>");
    Frame();
    EXPECT_EQ(Px(50, 50), halfRed);
    // Alpha 0 switches the tint off, and the picture gets its own colour back.
    Run("<ChrSetARGB 0, 0, 255, 0, 0>");
    EXPECT_EQ(Pending(1).tintOn, 0);
    Run("<UpDate>");
    Frame();
    EXPECT_EQ(Px(50, 50), kBlue);
    // The background form (slot -1) tints the background picture.
    Run("<BgSet bg.bmp>");
    Run("<BgSetARGB -1, 255, 0, 0, 0>");
    // Slot -1 leads to layer 0 by the same slot + 1 rule as for the characters. Alpha 255 replaces
    // the picture's colour completely, hence the black below.
    EXPECT_EQ(State().pending.argbSlot, 0);
    Run("<UpDate>");
    Frame();
    EXPECT_EQ(Px(700, 500), 0u);
}

TEST_F(SceneTest, AlphaPicturesBlendOverTheBackground) {
    Run("<BgSet bg.bmp>");
    Run("<ChrSet 4, ghost.bmp>");
    Run("<UpDate>");
    Frame();
    // The same as an alpha-map blit of the picture over the background.
    CDirectDrawSurface expect, ghost;
    ASSERT_EQ(expect.CreateInMemory(100, 100), 0);
    expect.Fill(0, 0, 100, 100, 0x20, 0x40, 0x60);
    // The expected pixel is made with the surface's own alpha blit, so the test does not depend on
    // how the blend rounds.
    ASSERT_EQ(ghost.Load("ghost.bmp", &pict2), 0);
    expect.Blit(0, 0, 100, 100, ghost, 0, 0, 2);
    EXPECT_EQ(Px(20, 20), expect.GetPixel(20, 20));
    EXPECT_NE(Px(20, 20), kBg);
    EXPECT_NE(Px(20, 20), 0xFFFFFFu);
    EXPECT_EQ(Px(200, 20), kBg);
}

TEST_F(SceneTest, BackgroundColourLayer) {
    Run("<BgSetColor 10, 20, 286>");  // low bytes: 286 -> 30
    EXPECT_EQ(Pending(0).fillB, 30);
    EXPECT_EQ(Pending(0).drawMode, 2);
    Run("<UpDate>");
    Frame();
    EXPECT_EQ(Px(400, 300), Rgb(10, 20, 30));
}

TEST_F(SceneTest, OverlayAndInversion) {
    Run("<BgSet bg.bmp>");
    Run("<VormiEffect ON, ov.bmp>");
    EXPECT_EQ(State().pending.overlayOn, 1);
    Run("<UpDate>");
    Frame();
    auto screen = [](int d, int s) { return d + s * (255 - d) / 256; };
    EXPECT_EQ(Px(100, 100), kBg) << "key pixels leave the scene alone";
    // Grey 128 brightens red from 32 to 32 + 128 * 223 / 256 = 143; green and blue become 159 and
    // 175.
    const std::uint32_t lit = Rgb(screen(0x20, 0x80), screen(0x40, 0x80), screen(0x60, 0x80));
    EXPECT_EQ(Px(500, 100), lit);
    Run("<Reversal on>");
    Run("<UpDate>");
    Frame();
    EXPECT_EQ(Px(500, 100), lit ^ 0xFFFFFFu);
    // The inversion covers the whole finished scene, also the part where the overlay has its key
    // colour.
    EXPECT_EQ(Px(100, 100), kBg ^ 0xFFFFFFu);
    Run("<VormiEffect OFF>");
    Run("<Reversal OFF>");
    EXPECT_EQ(State().pending.overlay[0], '\0');
    Run("<UpDate>");
    Frame();
    EXPECT_EQ(Px(500, 100), kBg);
}

TEST_F(SceneTest, SeenPicturesAreMarkedFromThePictureArchiveOnly) {
    Run("<BgSet bg.bmp>");
    EXPECT_EQ(system->m_SeenPictures[5], 1);
    Run("<BgSet bg2.bmp>");         // entry 4000: outside the table
    Run("<ChrSet 0, red.bmp>");     // second archive only
    Run("<ChrSet 1, shared.bmp>");  // a character name found in the picture archive
    int marked = 0;
    for (int v : system->m_SeenPictures) marked += v;
    // Only entries 5 and 3999 count. Entry 4000 is past the table and red.bmp has no entry in the
    // picture archive; writing for either would go outside the table.
    EXPECT_EQ(marked, 2);
    EXPECT_EQ(system->m_SeenPictures[3999], 1);
}

TEST_F(SceneTest, BadParametersAndMissingPicturesChangeNothingHarmful) {
    const int inUse = scene.m_PictureSlots.InUse();
    // A byte copy of the pending set, so that a change to any of its fields by a refused statement
    // is found. The parameters include the first values out of range: slot 5 after 0 to 4, and -2
    // below the -1 that means the background.
    LayerSet before;
    std::memcpy(&before, &State().pending, sizeof before);
    for (const char* s : {"<ChrSet 5, red.bmp>", "<ChrSet -1, red.bmp>", "<ChrSetXY 9, 1, 1>",
                          "<ChrDel 5>", "<ChrMove 7, 10, 0, 0, 5, 5>", "<ChrSetARGB 5, 1, 2, 3, 4>",
                          "<ChrSetARGB -2, 1, 2, 3, 4>", "<ChrSet nonsense, red.bmp>",
                          "<WorldSize 1, 2>", "<ObjSet a, b>", "<RenderFlip>"})
        Run(s);
    EXPECT_EQ(scene.m_PictureSlots.InUse(), inUse);
    EXPECT_EQ(std::memcmp(&before, &State().pending, sizeof before), 0);

    Run("<BgSet bg.bmp>");
    Run("<ChrSet 0, nothere.bmp>");
    // A picture that cannot be loaded still counts as present and takes a slot, but that slot has
    // no surface. Drawing has to check the surface and not just the slot number.
    EXPECT_EQ(Pending(1).present, 1);
    EXPECT_GE(Pending(1).slot, 0);
    EXPECT_EQ(scene.m_PictureSlots.Get(Pending(1).slot), nullptr);
    Run("<VormiEffect ON, nothere.bmp>");
    Run("<UpDate>");
    Frame();
    EXPECT_EQ(Px(10, 10), kBg);
    // Absurd rates draw nothing and do not fail.
    Run("<ChrSet 3, opaque.bmp>");
    Run("<ChrSetXY 3, 0, 0, 2147483647>");
    Run("<ChrSet 4, red.bmp>");
    Run("<ChrSetXY 4, 0, 0, -2147483647>");
    Run("<UpDate>");
    Frame();
    Run("<ChrDel 3>");
    Run("<ChrDel 4>");
    // An empty character picture name and tinting an empty layer.
    Run("<ChrSet 2,>");
    // Slot 3 was emptied above, so the tint has no picture to work on.
    Run("<ChrSetARGB 3, 200, 1, 2, 3>");
    Run("<UpDate>");
    Frame();
    EXPECT_EQ(Px(10, 10), kBg);
}

TEST_F(SceneTest, AllSlotsInUseLeavesTheLayerWithoutAPicture) {
    // Takes slots until the table answers -1.
    while (scene.m_PictureSlots.CreateColorFill(1, 1, 0, 0, 0) >= 0) {
    }
    Run("<ChrSet 0, red.bmp>");
    // The layer is present with slot -1, so drawing must not use the number as an index without
    // checking it.
    EXPECT_EQ(Pending(1).present, 1);
    EXPECT_EQ(Pending(1).slot, -1);
    Run("<UpDate>");
    Frame();
    EXPECT_EQ(Px(10, 10), 0u);
}

TEST_F(SceneTest, UpDateHandsTheKindToTheTransitions) {
    FakeTransitions fake;
    scene.Services().transitions = &fake;
    Run("<BgSet bg.bmp>");
    Run("<UpDate Cross, 500>");
    ASSERT_EQ(fake.started.size(), 1u);
    EXPECT_EQ(fake.started[0].kind, "Cross");
    EXPECT_EQ(fake.started[0].divisor, 1);
    EXPECT_EQ(play.TransitionRunning(), true) << "the task clears it when it ends";
    EXPECT_EQ(scene.TransitionState(), CScene::kTransitionRunning);

    // Setting 2 is the fast one and hands on divisor 2; the parameters themselves stay as written.
    system->m_ScreenEffects = 2;
    Run("<UpDate Cross, 500>");
    ASSERT_EQ(fake.started.size(), 2u);
    EXPECT_EQ(fake.started[1].divisor, 2);

    // No task started: the flag is cleared and the scene shows next frame.
    fake.answer = false;
    // The request is still made and recorded as the third one. The refusal makes the scene clear
    // the running flag, without which the scenario would wait for a task that does not exist.
    Run("<UpDate NoSuchKind, 1>");
    EXPECT_EQ(play.TransitionRunning(), false);

    // Setting 0, skip mode and "Normal" start nothing.
    fake.answer = true;
    system->m_ScreenEffects = 0;
    Run("<BgSet bg2.bmp>");
    Run("<UpDate Cross, 500>");
    system->m_ScreenEffects = 1;
    play.SetSkipping(true, false);
    Run("<UpDate Cross, 500>");
    play.SetSkipping(false, false);
    Run("<UpDate normal>");
    // The three UpDates with setting 0, in skip mode and with the kind in lower case added no
    // request. Their commit still happened, as the new background below shows.
    EXPECT_EQ(fake.started.size(), 3u);
    EXPECT_EQ(play.TransitionRunning(), false);
    Frame();
    EXPECT_EQ(Px(0, 0), 0x600000u);
}

TEST_F(SceneTest, EffectAnimatesThePendingSceneWithoutCommittingIt) {
    FakeTransitions fake;
    scene.Services().transitions = &fake;
    Run("<BgSet bg.bmp>");
    Run("<UpDate>");
    Run("<BgSet bg2.bmp>");
    Run("<Effect Shake, Y, 1>");
    ASSERT_EQ(fake.effects.size(), 1u);
    EXPECT_EQ(fake.effects[0].kind, "Shake");
    EXPECT_TRUE(fake.effects[0].animate);
    EXPECT_EQ(fake.effects[0].picture, 0x600000u) << "the pending scene is what moves";
    EXPECT_EQ(play.TransitionRunning(), true);
    EXPECT_EQ(scene.TransitionState(), CScene::kTransitionRunning);
    // Does what the end of a task would do, so that the next frame is drawn by the scene again.
    scene.SetTransitionState(CScene::kTransitionNone);
    Frame();
    EXPECT_EQ(Px(0, 0), kBg) << "the committed scene is unchanged by an effect";

    // Skip mode and setting 0 only show the picture; the fast setting halves.
    play.SetSkipping(true, false);
    Run("<Effect Water, 40, 500>");
    play.SetSkipping(false, false);
    system->m_ScreenEffects = 0;
    Run("<Effect Water, 40, 500>");
    system->m_ScreenEffects = 2;
    Run("<Effect Blur2, x, 128, 300>");
    ASSERT_EQ(fake.effects.size(), 4u);
    // The request is still handed over when nothing may be animated, because the effect has to
    // show the pending picture in any case; only the flag differs.
    EXPECT_FALSE(fake.effects[1].animate);
    EXPECT_FALSE(fake.effects[2].animate);
    EXPECT_TRUE(fake.effects[3].animate);
    EXPECT_EQ(fake.effects[3].divisor, 2);

    // Nothing started: the running flag is cleared again; fast skip does nothing.
    fake.answer = false;
    Run("<Effect Rotate, WatchR, 100>");
    EXPECT_EQ(play.TransitionRunning(), false);
    play.SetSkipping(true, true);
    Run("<Effect Rotate, WatchR, 100>");
    // Shake, Water twice, Blur2 and the first Rotate. In fast skip the second Rotate was not even
    // handed over.
    EXPECT_EQ(fake.effects.size(), 5u);
}

TEST_F(SceneTest, ScrollWithoutTransitionEndsOnItsEndPoint) {
    // The fixture gives the scene no transitions, so nothing scrolls; the end point 40, 30 must
    // still become the committed view offset.
    Run("<UpDate Scroll, 0, 0, 40, 30, 1000>");
    EXPECT_EQ(State().committed.viewX, 40);
    EXPECT_EQ(State().committed.viewY, 30);
}

TEST_F(SceneTest, UpDateWritesATraceLine) {
    const std::string path = ::testing::TempDir() + "scene_update_trace.txt";
    ASSERT_TRUE(platform::OpenTrace(path));
    Run("<UpDate Cross, 500>");
    Run("<UpDate>");
    // Closed before the file is read, so that both lines are in it.
    platform::CloseTrace();
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    EXPECT_NE(text.find(" UPDATE Cross 500\n"), std::string::npos) << text;
    // Parameters are written with spaces between them, and an UpDate without any writes a dash.
    EXPECT_NE(text.find(" UPDATE -\n"), std::string::npos) << text;
}

TEST_F(SceneTest, FastSkipLoadsNothingAndRebuildsWhenItEnds) {
    play.SetSkipping(true, true);
    Run("<BgSet bg.bmp>");
    Run("<ChrSet 0, opaque.bmp>");
    Run("<ChrSetXY 0, 10, 10>");
    EXPECT_EQ(scene.m_PictureSlots.Get(Pending(0).slot), nullptr);
    // Whether a picture has alpha is known only after loading it, so the draw mode stays 0 for
    // now. EndFastSkip has to correct it in both sets, or the picture would be drawn without its
    // alpha.
    EXPECT_EQ(Pending(1).drawMode, 0);
    Run("<UpDate Cross, 500>");
    Frame();
    EXPECT_EQ(Px(0, 0), 0x010203u) << "nothing is drawn in fast skip";
    play.SetSkipping(true, false);
    scene.EndFastSkip(State());
    EXPECT_EQ(Pending(1).drawMode, 2);
    EXPECT_EQ(State().committed.layers[1].drawMode, 2);
    Frame();
    EXPECT_EQ(Px(0, 0), kBg);
    EXPECT_EQ(Px(50, 50), 0x00C000u);
}

TEST_F(SceneTest, MotionsFollowTheirEasingFrameByFrame) {
    Run("<BgSet bg.bmp>");
    Run("<ChrSet 0, red.bmp>");
    Run("<UpDate>");
    Frame();
    EXPECT_EQ(Run("<ChrMove 0, 10, 0, 0, 100, 200, +, ->"), kExecLayers);
    // The target is stored in both sets at once, without an UpDate; while the motion runs, the
    // drawn position comes from the motion instead.
    EXPECT_EQ(Pending(1).x, 100);
    EXPECT_EQ(State().committed.layers[1].y, 200);
    for (int f = 0; f < 5; ++f) Frame();
    // Half-way through 10 frames: x accelerates to 100 * 0.25 = 25, y decelerates to 200 * 0.75 =
    // 150.
    EXPECT_EQ(scene.Motion(1).currentX, 25);
    EXPECT_EQ(scene.Motion(1).currentY, 150);
    EXPECT_TRUE(scene.MotionRunning());
    EXPECT_EQ(Px(24, 150), kBg);
    EXPECT_EQ(Px(25, 150), kRed);
    for (int f = 0; f < 5; ++f) Frame();
    EXPECT_EQ(scene.Motion(1).active, 0);
    EXPECT_EQ(Px(100, 200), kRed);
    EXPECT_EQ(Px(99, 200), kBg);
    // One more frame with the layer at rest on its target; after it the scene no longer reports a
    // motion.
    Frame();
    EXPECT_FALSE(scene.MotionRunning());

    // BgMove: layer 0, the slot parameter is ignored; linear.
    EXPECT_EQ(Run("<BgMove 99, 4, 0, 0, -40, 0>"), kExecStopFrame);
    Frame();
    // A quarter of the way to -40. The 800 pixels wide background then ends at column 789 and
    // leaves black from 790 on.
    EXPECT_EQ(scene.Motion(0).currentX, -10);
    EXPECT_EQ(Px(789, 10), kBg);
    EXPECT_EQ(Px(790, 10), 0u);
}

TEST_F(SceneTest, ScreenEffectSettingsForMoves) {
    Run("<BgSet bg.bmp>");
    Run("<ChrSet 0, red.bmp>");
    Run("<UpDate>");
    Frame();
    system->m_ScreenEffects = 2;
    Run("<ChrMove 0, 31, 0, 0, 300, 0>");
    // The fast setting halves the frames with integer division, 31 / 2 = 15; the motion still ends
    // exactly on its target.
    EXPECT_EQ(scene.Motion(1).frames, 15);
    int frames = 0;
    while (scene.Motion(1).active) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 15);
    EXPECT_EQ(Px(300, 50), kRed);

    // Setting 0: no motion, the end state on the next frame.
    system->m_ScreenEffects = 0;
    Run("<ChrMove 0, 31, 0, 0, 500, 0>");
    // No motion is started at all, so the next frame takes the position straight from the layer.
    EXPECT_EQ(scene.Motion(1).active, 0);
    Frame();
    EXPECT_EQ(Px(500, 50), kRed);
    EXPECT_EQ(Px(300, 50), kBg);
}

TEST_F(SceneTest, RebuildFromASavedStateReproducesTheScene) {
    Run("<BgSet bg.bmp>");
    Run("<ChrSetARGB 0, 128, 255, 0, 0>");
    Run("<ChrSet 0, blue.bmp>");
    Run("<ChrSet 1, ghost.bmp>");
    Run("<ChrSetXY 1, 50, 60>");
    Run("<ChrSet 2, opaque.bmp>");
    Run("<ChrSetARGB 2, 64, 0, 0, 255>");
    Run("<ChrSetXY 2, 500, 100, 70>");
    Run("<VormiEffect ON, ov.bmp>");
    Run("<UpDate>");
    Frame();

    // What a save holds: the state with the slot records.
    auto saved = std::make_unique<ScenarioState>();
    std::memcpy(saved.get(), &State(), sizeof(ScenarioState));
    // Reference counts, names and fill colours live in the slot table, so they must be written
    // into the copy before Rebuild can use them.
    scene.m_PictureSlots.StoreRecords(saved->pictureSlots);

    CScene loaded;
    // The same services give the second scene the same archives, so a difference can only come
    // from the state or from the rebuilding.
    loaded.Init(scene.Services());
    loaded.Rebuild(*saved);
    ASSERT_TRUE(loaded.m_SceneSurface.HasPixels());
    EXPECT_TRUE(gfxtest::SamePixels(scene.m_SceneSurface, loaded.m_SceneSurface));
    // Rebuild must restore the counts and not just the pictures: too low a count would free a slot
    // while a layer still uses it.
    for (int n = 0; n < kPictureSlots; ++n)
        EXPECT_EQ(loaded.m_PictureSlots.RefCount(n), scene.m_PictureSlots.RefCount(n)) << n;
    CDirectDrawSurface back2;
    ASSERT_EQ(back2.CreateInMemory(800, 600), 0);
    loaded.DrawFrame(*saved, back2);
    EXPECT_TRUE(gfxtest::SamePixels(back, back2));
}

TEST_F(SceneTest, RebuildKeepsABackgroundTintOnlyWhileItsPictureIsTinted) {
    auto rebuiltMatches = [this] {
        auto saved = std::make_unique<ScenarioState>();
        std::memcpy(saved.get(), &State(), sizeof(ScenarioState));
        scene.m_PictureSlots.StoreRecords(saved->pictureSlots);
        CScene loaded;
        loaded.Init(scene.Services());
        loaded.Rebuild(*saved);
        return gfxtest::SamePixels(scene.m_SceneSurface, loaded.m_SceneSurface);
    };
    Run("<BgSet bg.bmp>");
    Run("<BgSetARGB -1, 100, 255, 255, 0>");
    Run("<UpDate>");
    EXPECT_NE(scene.m_SceneSurface.GetPixel(5, 5), kBg);
    EXPECT_TRUE(rebuiltMatches());
    // Loading the picture again gives it untinted. The rebuilt scene has to follow that and not
    // apply the earlier tint colours again.
    Run("<BgSet bg.bmp>");
    Run("<UpDate>");
    EXPECT_EQ(scene.m_SceneSurface.GetPixel(5, 5), kBg);
    EXPECT_TRUE(rebuiltMatches());
}

TEST_F(SceneTest, FrameDrawingWhileWaitingAndForTheMessageWindow) {
    bool waiting = true, weather = false;
    int windowOnly = 0;
    SceneServices& sv = scene.Services();
    sv.waitingForTask = [&] { return waiting; };
    sv.anyWeatherOn = [&] { return weather; };
    sv.drawMessageLayers = [](CDirectDrawSurface& s) { s.Fill(0, 0, 10, 10, 9, 9, 9); };
    sv.drawMessageLayersOnly = [&](CDirectDrawSurface&) { ++windowOnly; };
    Run("<BgSet bg.bmp>");
    Run("<UpDate>");
    Frame();
    // While a task is awaited and no transition state is set, DrawFrame leaves the back buffer to
    // the task, so the fill colour is still there.
    EXPECT_EQ(Px(20, 20), 0x010203u) << "an attached task draws, not the scene";
    scene.SetTransitionState(CScene::kTransitionScreenFade);
    Frame();
    EXPECT_EQ(Px(20, 20), kBg) << "the screen surface under the short cross-fade";
    waiting = false;
    scene.SetTransitionState(CScene::kTransitionNone);
    back.Fill(0, 0, 800, 600, 1, 2, 3);
    Frame();
    EXPECT_EQ(Px(0, 0), 0x090909u);
    EXPECT_EQ(Px(20, 20), kBg);
    // Drawing the frame used up the redraw request. That is why the next frame, with nothing
    // changed, does not touch the buffer.
    EXPECT_FALSE(scene.RedrawRequested());
    back.Fill(0, 0, 800, 600, 1, 2, 3);
    Frame();
    EXPECT_EQ(Px(20, 20), 0x010203u) << "nothing changed: the back buffer is left alone";
    weather = true;
    Frame();
    EXPECT_EQ(Px(0, 0), 0x090909u) << "weather needs the screen under its particles";
    scene.SetMessageWindowActive(true);
    // Asks only for the window layers, which are counted by their own callback; the request is
    // gone after one frame.
    scene.RequestWindowRedraw();
    Frame();
    EXPECT_EQ(windowOnly, 1);
    Frame();
    EXPECT_EQ(windowOnly, 1) << "the window-only redraw is done once";
}

TEST_F(SceneTest, RebuildOfAColourBackground) {
    Run("<BgSetColor 1, 2, 3>");
    Run("<UpDate>");
    auto saved = std::make_unique<ScenarioState>();
    std::memcpy(saved.get(), &State(), sizeof(ScenarioState));
    scene.m_PictureSlots.StoreRecords(saved->pictureSlots);
    CScene loaded;
    loaded.Init(scene.Services());
    loaded.Rebuild(*saved);
    // BgSetColor sets draw mode 2, and Rebuild writes 0 into the state it is given, so the passed
    // state is changed by the call. The colour on the screen must be the same with either mode.
    EXPECT_EQ(saved->committed.layers[0].drawMode, 0);
    EXPECT_EQ(loaded.m_SceneSurface.GetPixel(400, 300), Rgb(1, 2, 3));
}

}  // namespace
