/*
 * Checks the saved-game file format by sending one sample game through encoding, decoding,
 * scrambling and real files. The file is a clear preview followed by one scrambled block with the
 * script state and the variables, and the tests pin byte offsets in both parts. An unscrambler
 * written out here keeps the encoder and decoder from merely agreeing with each other. The refusal
 * cases start from the sample game, so it has to stay one that the decoder accepts.
 */
#include "save/SaveFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace {

// A game as one would be saved: a script position, a page of text, a layer
// in slot 3, looping music, and some variable values.
std::unique_ptr<SavedGame> SampleGame() {
    auto g = std::make_unique<SavedGame>();
    // Clears padding bytes as well as fields. Later tests compare whole records with memcmp, so
    // stray padding would make equal games look different.
    std::memset(g.get(), 0, sizeof(SavedGame));
    SetPreviewDate(g->preview, 2026, 3, 7, 9, 5);
    std::strcpy(g->preview.sceneName, "Scene One");
    std::strcpy(g->preview.summary, "Hello\r\nworld");
    for (int i = 0; i < kSaveThumbWidth * kSaveThumbHeight * 3; ++i)
        g->preview.thumbnail[i] = static_cast<std::uint8_t>(i * 7);
    ScenarioState& s = g->state;
    std::strcpy(s.scriptName, "start.txt");
    s.nextStatement = 42;
    std::strcpy(s.sceneName, "Scene One");
    s.windows[0].charCount = 2;
    s.windows[0].speakerIndex = -1;
    s.windows[1].speakerIndex = -1;
    s.windows[2].speakerIndex = -1;
    s.currentWindow = 0;
    s.jumpDepth = 1;
    std::strcpy(s.jumpStackNames[0], "sub.txt");
    s.jumpStackIndexes[0] = 7;
    s.pending.layers[1].slot = 3;
    s.pending.order[0] = 5;
    s.hoveredPlace = -1;
    std::strcpy(s.sounds[0].file, "bgm01");
    s.sounds[0].resume = 1;
    s.sounds[0].loop = 1;
    s.pictureSlots[3].refCount = 1;
    std::strcpy(s.pictureSlots[3].name, "chara_a");
    s.pictureSlots[3].width = 400;
    s.pictureSlots[3].height = 600;
    s.messageSpeed = 3;
    for (int i = 0; i < kSaveVariableCount; ++i) g->variables[i] = i * 3 - 100;
    return g;
}

// Unscrambles with the algorithm written out afresh (not the engine's code).
std::vector<std::uint8_t> ReferenceUnscramble(const std::vector<std::uint8_t>& file,
                                              const char* keyText) {
    // The first 22848 bytes are the preview, which is stored unscrambled, so the copy starts after
    // it. The file must be at least that long, or the iterator range is invalid.
    std::vector<std::uint8_t> block(file.begin() + 22848, file.end());
    unsigned char k[8];
    std::memcpy(k, keyText, 8);
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<std::uint8_t>(block[i] - k[i % 8]);
        // The byte just used moves on by its position plus one, modulo 256: position 0 grows by 1
        // on each pass over the key and position 7 by 8. Subtracting has to come first, since the
        // first pass uses the key as given.
        k[i % 8] = static_cast<unsigned char>(k[i % 8] + (i % 8) + 1);
    }
    return block;
}

// Puts the number together byte by byte, so the result does not depend on the machine's byte order
// or on alignment. The top byte is shifted as unsigned because 0x80 or more would not fit a signed
// int there; FF FF FF FF comes out as -1.
std::int32_t Le32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

}  // namespace

TEST(SaveFile, IndependentReaderReadsTheFieldsAtTheirOffsets) {
    auto g = SampleGame();
    const SaveKey key = MakeSaveKey("");
    const std::vector<std::uint8_t> file = EncodeSaveFile(*g, key);
    ASSERT_EQ(file.size(), 135696u);
    EXPECT_EQ(Le32(&file[0]), 2026);
    EXPECT_EQ(Le32(&file[4]), 3);
    EXPECT_EQ(Le32(&file[16]), 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(&file[20]), "2026/03/07/09:05");
    EXPECT_STREQ(reinterpret_cast<const char*>(&file[38]), "Scene One");
    EXPECT_STREQ(reinterpret_cast<const char*>(&file[78]), "Hello\r\nworld");
    EXPECT_EQ(file[348 + 10], static_cast<std::uint8_t>(70));
    // The state block is not in the clear, and the reference reader gets it back.
    EXPECT_NE(std::memcmp(&file[22848], "start.txt", 9), 0);
    const std::vector<std::uint8_t> block = ReferenceUnscramble(file, "SaveKey8");
    EXPECT_STREQ(reinterpret_cast<const char*>(&block[0]), "start.txt");
    EXPECT_EQ(Le32(&block[36]), 42);
    EXPECT_STREQ(reinterpret_cast<const char*>(&block[97908]), "bgm01");
    EXPECT_STREQ(reinterpret_cast<const char*>(&block[99428 + 3 * 48 + 4]), "chara_a");
    // The last variable fills the final four bytes of the block: 104848 + 7996 = 112844, and the
    // block is 135696 - 22848 = 112848 bytes long. The value is 5897.
    EXPECT_EQ(Le32(&block[104848 + 4 * 1999]), 1999 * 3 - 100);
}

TEST(SaveFile, FileScrambledByAnotherWriterLoads) {
    auto g = SampleGame();
    // Lay the file out and scramble it by hand with a key of our own.
    std::vector<std::uint8_t> file(135696);
    // The three parts lie back to back: 22848 + 104848 = 127696, and 8000 bytes of variables bring
    // the total to 135696. Copying the records raw works because their layout in memory is the
    // layout in the file.
    std::memcpy(file.data(), &g->preview, 22848);
    std::memcpy(file.data() + 22848, &g->state, 104848);
    std::memcpy(file.data() + 127696, g->variables, 8000);
    unsigned char k[8];
    std::memcpy(k, "Another!", 8);
    // State and variables are scrambled as one run, so the key keeps evolving across the boundary
    // at 127696 and does not start again there.
    for (std::size_t i = 22848; i < file.size(); ++i) {
        const std::size_t n = (i - 22848) % 8;
        file[i] = static_cast<std::uint8_t>(file[i] + k[n]);
        k[n] = static_cast<unsigned char>(k[n] + n + 1);
    }
    auto out = std::make_unique<SavedGame>();
    std::string why;
    ASSERT_TRUE(DecodeSaveFile(file.data(), file.size(), MakeSaveKey("Another!"), *out, why))
        << why;
    EXPECT_EQ(std::memcmp(out.get(), g.get(), sizeof(SavedGame)), 0);
    // With the wrong key the state is garbage and refused.
    EXPECT_FALSE(DecodeSaveFile(file.data(), file.size(), MakeSaveKey(""), *out, why));
}

TEST(SaveFile, ScrambleRoundTripAndKeyEvolution) {
    std::vector<std::uint8_t> block(64, 0x41);
    const SaveKey key = MakeSaveKey("SaveKey8");
    ScrambleSaveBlock(block.data(), block.size(), key);
    // Same input byte, same key position, next pass over the key: different.
    EXPECT_NE(block[0], block[8]);
    EXPECT_EQ(block[0], static_cast<std::uint8_t>(0x41 + 'S'));
    // The second pass reaches key position 0 after it has grown by 1, so the 0x41 + 0x53 = 0x94 of
    // byte 0 becomes 0x95 here.
    EXPECT_EQ(block[8], static_cast<std::uint8_t>(0x41 + 'S' + 1));
    EXPECT_EQ(block[15], static_cast<std::uint8_t>(0x41 + '8' + 8));
    UnscrambleSaveBlock(block.data(), block.size(), key);
    EXPECT_EQ(block, std::vector<std::uint8_t>(64, 0x41));
    // Keys that are not exactly 8 characters fall back to the built-in one.
    EXPECT_EQ(MakeSaveKey("short"), MakeSaveKey(""));
    EXPECT_NE(MakeSaveKey("Another!"), MakeSaveKey(""));
}

TEST(SaveFile, DamagedFilesAreRefusedAndLeaveTheTargetAlone) {
    const SaveKey key = MakeSaveKey("");
    struct Case {
        const char* name;
        // Damage made here is encoded normally, so the file has the right size and scrambling and
        // only a check on the field's value can refuse it. An empty function means the step is
        // skipped.
        std::function<void(SavedGame&)> damageRecord;                // before encoding
        std::function<void(std::vector<std::uint8_t>&)> damageFile;  // after encoding
        const char* reason;                                          // part of the message
    };
    // The bit flip at the end hits the top byte of the little-endian stack depth. Scrambling adds
    // a key byte, so toggling 0x40 moves the plain byte from 0 to 0x40 or 0xC0, and a depth of 1
    // turns into 0x40000001 or a negative number.
    const Case cases[] = {
        {"truncated", nullptr, [](auto& f) { f.resize(100000); }, "size"},
        {"one byte long", nullptr, [](auto& f) { f.push_back(0); }, "size"},
        {"empty", nullptr, [](auto& f) { f.clear(); }, "size"},
        {"script name unterminated", [](SavedGame& g) { std::memset(g.state.scriptName, 'a', 32); },
         nullptr, "script name"},
        {"statement index", [](SavedGame& g) { g.state.nextStatement = -5; }, nullptr, "statement"},
        {"stack depth", [](SavedGame& g) { g.state.jumpDepth = 100; }, nullptr, "stack depth"},
        {"stack entry", [](SavedGame& g) { std::memset(g.state.jumpStackNames[0], 'x', 260); },
         nullptr, "stack entry"},
        {"choice count", [](SavedGame& g) { g.state.choiceRows = 6; }, nullptr, "choice count"},
        {"mask count", [](SavedGame& g) { g.state.maskCount = -1; }, nullptr, "mask count"},
        {"window index", [](SavedGame& g) { g.state.currentWindow = 3; }, nullptr, "window index"},
        {"character count", [](SavedGame& g) { g.state.windows[2].charCount = 582; }, nullptr,
         "character"},
        {"layer slot", [](SavedGame& g) { g.state.committed.layers[2].slot = 100; }, nullptr,
         "picture slot"},
        {"draw order", [](SavedGame& g) { g.state.pending.order[5] = 6; }, nullptr, "draw order"},
        {"message layer", [](SavedGame& g) { g.state.messageLayerOrder[0] = 8; }, nullptr,
         "message layer"},
        {"picture slot record", [](SavedGame& g) { g.state.pictureSlots[99].width = -1; }, nullptr,
         "picture slot"},
        {"sound channel", [](SavedGame& g) { g.state.sounds[12].resume = 7; }, nullptr,
         "sound channel"},
        {"sound name", [](SavedGame& g) { std::memset(g.state.sounds[1].file, 'b', 32); }, nullptr,
         "sound"},
        {"choice mode", [](SavedGame& g) { g.state.choiceMode = 4; }, nullptr, "choice mode"},
        {"place in use", [](SavedGame& g) { g.state.places[3].inUse = 2; }, nullptr, "place"},
        {"place return flag", [](SavedGame& g) { g.state.places[0].returnFlag = 9; }, nullptr,
         "place"},
        {"place count", [](SavedGame& g) { g.state.placeCount = 5; }, nullptr, "place count"},
        {"hovered place", [](SavedGame& g) { g.state.hoveredPlace = 4; }, nullptr, "hovered place"},
        {"place frame flag", [](SavedGame& g) { g.state.savedFrameShown = 3; }, nullptr,
         "place frame flag"},
        {"preview date", [](SavedGame& g) { g.preview.month = 13; }, nullptr, "date"},
        {"preview summary", [](SavedGame& g) { std::memset(g.preview.summary, 'c', 260); }, nullptr,
         "summary"},
        // A flipped bit in the scrambled stack depth makes it impossible.
        {"bit flip", nullptr, [](auto& f) { f[22848 + 95652 + 3] ^= 0x40; }, "stack depth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = SampleGame();
        if (c.damageRecord) c.damageRecord(*g);
        std::vector<std::uint8_t> file = EncodeSaveFile(*g, key);
        if (c.damageFile) c.damageFile(file);
        // The target starts as a valid, marked game. If decoding wrote into it before the checks
        // were done, the marker would be gone.
        auto out = SampleGame();
        std::strcpy(out->state.scriptName, "untouched");
        std::string why;
        EXPECT_FALSE(DecodeSaveFile(file.data(), file.size(), key, *out, why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_STREQ(out->state.scriptName, "untouched");
    }
}

TEST(SaveFile, WriteReadAndPreviewThroughFiles) {
    const std::string dir = platform::JoinPath(VELUNAR_BINARY_DIR, "savefile_test");
    ASSERT_TRUE(platform::MakeDirectories(dir));
    const std::string path = platform::JoinPath(dir, SaveFileName(23));
    EXPECT_EQ(SaveFileName(75), "File75.sav");
    auto g = SampleGame();
    const SaveKey key = MakeSaveKey("");
    ASSERT_TRUE(WriteSaveFile(path, *g, key));
    EXPECT_EQ(platform::FileSize(path), 135696);
    auto out = std::make_unique<SavedGame>();
    std::string why;
    ASSERT_TRUE(ReadSaveFile(path, key, *out, why)) << why;
    EXPECT_EQ(std::memcmp(out.get(), g.get(), sizeof(SavedGame)), 0);
    // The preview is read without a key because that part of the file is not scrambled.
    SavePreview preview{};
    ASSERT_TRUE(ReadSavePreview(path, preview, why)) << why;
    EXPECT_STREQ(preview.sceneName, "Scene One");
    EXPECT_FALSE(ReadSavePreview(platform::JoinPath(dir, "File1.sav"), preview, why));

    // A write that cannot complete leaves the old file as it was.
    if (::geteuid() != 0) {
        // Mode 0500 on the folder stops files from being created or replaced in it. Root ignores
        // the mode, which is why this part is skipped for root.
        ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
        auto changed = SampleGame();
        changed->state.nextStatement = 99;
        // Checked with EXPECT so that a failure here does not return early: the folder has to get
        // its write permission back, or the rest of this test and the next run could not write.
        EXPECT_FALSE(WriteSaveFile(path, *changed, key));
        ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
        ASSERT_TRUE(ReadSaveFile(path, key, *out, why)) << why;
        EXPECT_EQ(out->state.nextStatement, 42);
    }
    // A truncated file on disk is refused.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
    // 5000 bytes is less than the 22848-byte preview alone, so the preview reader has too little
    // data as well as the full reader.
    bytes.resize(5000);
    ASSERT_TRUE(platform::WriteFileAtomic(path, bytes.data(), bytes.size()));
    EXPECT_FALSE(ReadSaveFile(path, key, *out, why));
    EXPECT_FALSE(ReadSavePreview(path, preview, why));
}
