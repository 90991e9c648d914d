/*
 * Checks how system settings are given defaults, saved to sys/system.dat and loaded back as a raw
 * 34816-byte image of SystemData. Load puts the defaults in place when the file is missing or has
 * the wrong size; otherwise it hands the system variables, those named G_ or g_, to the variable
 * store. Save goes the other way and copies those variables from the store's values into the
 * record before writing. The fixture gives each test its own folder, an in-memory script archive
 * with name.csv and a small store.
 */
#include "save/SystemData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ErrorLog.h"
#include "core/ResourceSource.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Trace.h"
#include "platform/Window.h"
#include "support/FileTestHelpers.h"
#include "support/MemoryArchive.h"

namespace {

namespace fs = std::filesystem;


// A stand-in for the variable store: names by index, values, clamped set.
struct Variables {
    std::vector<std::string> names;
    std::int32_t values[SystemData::kVariableCount] = {};
    std::int32_t maximum = 1000;
    std::vector<int> restored;

    // The setter keeps a pointer to this object, so the object must outlive the returned access.
    // Only the upper bound is clamped: with a maximum of 50, 77 becomes 50 and -3 stays.
    SystemVariableAccess Access() {
        return {SystemVariablesByName(names), [this](int i, std::int32_t v) {
                    restored.push_back(i);
                    values[i] = v > maximum ? maximum : v;
                }};
    }
};

std::int32_t Int32At(const std::uint8_t* b, size_t at) {
    std::int32_t v;
    std::memcpy(&v, b + at, 4);
    return v;
}

// Shift_JIS bytes as they stand in the archive. The second row has a leading space and a plus sign
// that the number parser must accept, and the last name contains byte 0x5C, which must not be
// taken as an escape.
const char kNameCsv[] =
    "red,green,blue,name\n"
    "255,0,0,\x83\x41\x83\x8a\x83\x58\n"  // "アリス"
    " 16,+32,64,Bob\n"
    "1,2,3,\x83\x5c\x95\x5c\n";  // "ソ表": trail bytes '\'

class SystemDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetHeadless(true);
        // Named after the running test so tests do not share files. The trailing slash matters
        // because paths are built by plain concatenation.
        m_Dir = ::testing::TempDir() + "systemdata_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
        m_Script.members["name.csv"] = kNameCsv;
        // Only indexes 0 and 2 count as system variables; the others are near misses. The tests
        // that expect {0, 2} depend on this order.
        m_Vars.names = {"G_Ending", "score", "g_lower", "gx_not", "G"};
        // The record has no defaults yet; tests that need them call SetDefaults or Load
        // themselves.
        m_Data = std::make_unique<SystemData>();
    }
    std::string SysPath() const { return m_Dir + "sys/system.dat"; }

    std::string m_Dir;
    MemoryArchive m_Script;
    Variables m_Vars;
    std::unique_ptr<SystemData> m_Data;
};

TEST(SystemVariableNames, OnlyGUnderscoreInEitherCase) {
    EXPECT_TRUE(IsSystemVariableName("G_x"));
    EXPECT_TRUE(IsSystemVariableName("g_"));
    EXPECT_FALSE(IsSystemVariableName("G"));
    EXPECT_FALSE(IsSystemVariableName("Gx_"));
    EXPECT_FALSE(IsSystemVariableName("_G_"));
    EXPECT_FALSE(IsSystemVariableName(""));
    EXPECT_FALSE(IsSystemVariableName(nullptr));
    auto pred = SystemVariablesByName({"a", "g_b"});
    EXPECT_FALSE(pred(0));
    EXPECT_TRUE(pred(1));
    EXPECT_FALSE(pred(2));
    EXPECT_FALSE(pred(-1));
}

TEST_F(SystemDataTest, DefaultsLandAtTheirOffsets) {
    // Fills the record with a byte that is none of the defaults, so a field SetDefaults forgets to
    // set is caught.
    std::memset(m_Data.get(), 0xCD, sizeof(SystemData));
    m_Data->SetDefaults(false, m_Script);
    const auto* b = reinterpret_cast<const std::uint8_t*>(m_Data.get());

    struct Row {
        size_t offset;
        std::int32_t value;
    } ints[] = {
        {0, 0},       {4, 446},   {8, 324},   {12, 24},   {16, 18},   {20, 50},   {24, 300},
        {28, 600},    {32, 200},  {72, 1},    {76, 0},    {80, 0},    {84, 0},    {92, 3},
        {96, 0},      {100, 7},   {104, 7},   {10676, 0}, {10680, 0}, {10684, 0}, {10688, 0},
        {10692, 160}, {10696, 0}, {10700, 0}, {10704, 0}, {10740, 0}, {10744, 0}, {10748, 0},
        {10752, 0},   {10756, 0}, {10760, 1}, {10764, 0}, {10768, 1}, {10772, 0}, {10776, 0},
        {10780, 0},   {10784, 0}, {10788, 0}, {10792, 0}, {34796, 1}, {34800, 1}, {34804, 1},
        {34808, 1},   {34812, 1},
    };
    for (const auto& r : ints) EXPECT_EQ(Int32At(b, r.offset), r.value) << "offset " << r.offset;
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(Int32At(b, 10708 + 4 * i), 0);
    // The two large arrays fill the space up to their neighbours: 10796 + 4000 * 4 = 26796, and
    // 26796 + 2000 * 4 = 34796, where the last five ints start.
    for (size_t i = 0; i < 4000; ++i) ASSERT_EQ(Int32At(b, 10796 + 4 * i), 0) << i;
    for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(Int32At(b, 26796 + 4 * i), 0) << i;

    EXPECT_EQ(b[36], 0);
    const std::string face = platform::Sjis("ＭＳ ゴシック");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 37)), face);
    // The face field holds 32 bytes from 37 to 68, and 69 to 71 are padding before the int at 72.
    // Both must be zero after the name, since the whole record goes to disk.
    for (size_t i = 37 + face.size(); i < 72; ++i) EXPECT_EQ(b[i], 0) << i;  // incl. padding
    EXPECT_EQ(b[88], 255);
    EXPECT_EQ(b[89], 255);
    EXPECT_EQ(b[90], 255);
    EXPECT_EQ(b[108], 0);
    EXPECT_EQ(b[112], 0);
    EXPECT_EQ(b[113], 255);
    EXPECT_EQ(b[114], 255);

    // Speaker table from name.csv: colours at 116, names of 260 bytes at 276.
    EXPECT_EQ(Int32At(b, 116), 255);
    // Colours are red + green * 256 + blue * 65536, here 16 + 8192 + 4194304 = 4202512. With 40
    // colours of 4 bytes from 116, the names start at 276.
    EXPECT_EQ(Int32At(b, 120), 16 + 32 * 256 + 64 * 65536);
    EXPECT_EQ(Int32At(b, 124), 1 + 2 * 256 + 3 * 65536);
    EXPECT_EQ(Int32At(b, 128), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 276), "\x83\x41\x83\x8a\x83\x58");
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 276 + 260), "Bob");
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 276 + 520), "\x83\x5c\x95\x5c");
    EXPECT_EQ(b[276 + 780], 0);
}

TEST(SpeakerTableCsv, RowsFieldsAndLimits) {
    auto table = std::make_unique<SpeakerTable>();
    auto parse = [&](const std::string& csv) {
        table->Clear();
        return table->Parse(reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size());
    };
    // No header body, no rows.
    EXPECT_EQ(parse("r,g,b,name"), 0);
    EXPECT_EQ(parse(""), 0);
    // A last line without LF still counts; missing columns read as 0 / empty.
    EXPECT_EQ(parse("h\n1,2\n3,0,0,C"), 2);
    EXPECT_EQ(table->m_Colors[0], 1 + 2 * 256);
    EXPECT_STREQ(table->m_Names[0], "");
    EXPECT_STREQ(table->m_Names[1], "C");
    // The name ends at ',' or LF; a CR before the LF stays in it (the table is
    // written with LF line ends). Text numbers read as 0.
    EXPECT_EQ(parse("h\nx,1,0,Ann,extra\n0,0,0,Ben\r\n"), 2);
    EXPECT_EQ(table->m_Colors[0], 256);
    EXPECT_STREQ(table->m_Names[0], "Ann");
    EXPECT_STREQ(table->m_Names[1], "Ben\r");
    // Names are cut to 259 bytes without splitting a character.
    std::string longName = std::string(258, 'a') + "\x83\x41";
    EXPECT_EQ(parse("h\n0,0,0," + longName + "\n"), 1);
    EXPECT_EQ(std::strlen(table->m_Names[0]), 258u);
    // Rows past the 40th are counted but not stored.
    std::string many = "h\n";
    // Rows 0 to 44 are offered for 40 places, so index 39 is the last one stored while the return
    // value still says 45.
    for (int i = 0; i < 45; ++i) many += std::to_string(i) + ",0,0,n" + std::to_string(i) + "\n";
    EXPECT_EQ(parse(many), 45);
    EXPECT_EQ(table->m_Colors[39], 39);
    EXPECT_STREQ(table->m_Names[39], "n39");
}

TEST_F(SystemDataTest, MissingNameCsvSaysSoAndLeavesTheTableEmpty) {
    m_Data->SetDefaults(false, m_Script);
    // Makes sure the table was filled, or the empty checks below would pass without proving a
    // thing.
    ASSERT_STREQ(m_Data->m_Speakers.m_Names[0], "\x83\x41\x83\x8a\x83\x58");
    m_Script.members.clear();
    BoxRecorder boxes("systemdata_boxes");
    m_Data->SetDefaults(true, m_Script);
    auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "ERROR | NAME.csv がありません");
    EXPECT_STREQ(m_Data->m_Speakers.m_Names[0], "");
    EXPECT_EQ(m_Data->m_Speakers.m_Colors[0], 0);
    EXPECT_EQ(m_Data->m_TextSpeed, 3);  // the rest of the defaults still applied
}

TEST_F(SystemDataTest, SetDefaultsKeepsOrClearsTheGallery) {
    m_Data->SetDefaults(false, m_Script);
    m_Data->m_SeenPictures[17] = 1;
    m_Data->m_SeenPictures[3999] = 1;
    m_Data->m_TitleReturn = 1;
    m_Data->m_Variables[0] = 5;
    m_Data->m_TextSpeed = 0;
    m_Data->m_FullScreen = 1;
    m_Data->m_LastSaveSlot = 12;
    m_Data->m_Pad69[1] = 0x55;
    // Row 5 lies past the three rows of name.csv, so it only becomes empty if the whole table is
    // cleared and not just overwritten.
    std::strcpy(m_Data->m_Speakers.m_Names[5], "stale");

    // True keeps the seen pictures, the title return and the variables; settings, last save slot,
    // padding and speakers are reset even so.
    m_Data->SetDefaults(true, m_Script);
    EXPECT_EQ(m_Data->m_SeenPictures[17], 1);
    EXPECT_EQ(m_Data->m_SeenPictures[3999], 1);
    EXPECT_EQ(m_Data->m_TitleReturn, 1);
    EXPECT_EQ(m_Data->m_Variables[0], 5);
    EXPECT_EQ(m_Data->m_TextSpeed, 3);
    EXPECT_EQ(m_Data->m_FullScreen, 0);
    EXPECT_EQ(m_Data->m_LastSaveSlot, 0);
    EXPECT_EQ(m_Data->m_Pad69[1], 0);
    EXPECT_STREQ(m_Data->m_Speakers.m_Names[5], "");

    m_Data->SetDefaults(false, m_Script);
    EXPECT_EQ(m_Data->m_SeenPictures[17], 0);
    EXPECT_EQ(m_Data->m_SeenPictures[3999], 0);
    EXPECT_EQ(m_Data->m_TitleReturn, 0);
    EXPECT_EQ(m_Data->m_Variables[0], 0);
}

TEST_F(SystemDataTest, SystemVariablesPersistAtTheirIndexesGameVariablesDoNot) {
    // Load returns 0 when it fell back to defaults and 1 when it used the file. It does not create
    // a missing file.
    ASSERT_EQ(m_Data->Load(m_Dir, m_Script, m_Vars.Access()), 0);  // no file: defaults
    EXPECT_TRUE(m_Vars.restored.empty());
    EXPECT_FALSE(platform::FileExists(SysPath()));

    m_Vars.values[0] = 77;         // G_Ending
    m_Vars.values[1] = 55;         // score: a game variable
    m_Vars.values[2] = -3;         // g_lower
    m_Vars.values[3] = 9;          // gx_not
    m_Vars.values[1999] = 8;       // beyond the defined names
    m_Data->m_Variables[1] = 123;  // a game variable's slot keeps what it held
    m_Data->m_TextSpeed = 1;
    ASSERT_EQ(m_Data->Save(m_Dir, m_Vars.values, SystemVariablesByName(m_Vars.names)), 1);

    std::vector<std::uint8_t> file;
    ASSERT_TRUE(platform::ReadWholeFile(SysPath(), file));
    ASSERT_EQ(file.size(), 34816u);
    EXPECT_EQ(Int32At(file.data(), 26796 + 0 * 4), 77);
    // The record's own 123 is written, not the store's 55, because Save copies only the system
    // variables.
    EXPECT_EQ(Int32At(file.data(), 26796 + 1 * 4), 123);
    EXPECT_EQ(Int32At(file.data(), 26796 + 2 * 4), -3);
    EXPECT_EQ(Int32At(file.data(), 26796 + 3 * 4), 0);
    EXPECT_EQ(Int32At(file.data(), 26796 + 1999 * 4), 0);
    EXPECT_EQ(Int32At(file.data(), 92), 1);
    EXPECT_EQ(std::memcmp(file.data(), m_Data.get(), 34816), 0);

    // Next start: only the system variables come back, through the clamping store.
    Variables next;
    next.names = m_Vars.names;
    next.maximum = 50;
    next.values[1] = 4;
    auto loaded = std::make_unique<SystemData>();
    ASSERT_EQ(loaded->Load(m_Dir, m_Script, next.Access()), 1);
    EXPECT_EQ(next.restored, (std::vector<int>{0, 2}));
    EXPECT_EQ(next.values[0], 50);  // 77 clamped by the store
    EXPECT_EQ(next.values[1], 4);
    EXPECT_EQ(next.values[2], -3);
    EXPECT_EQ(loaded->m_TextSpeed, 1);
    // The loaded record keeps 77 as stored; the clamp to 50 happened only in the variable store.
    EXPECT_EQ(std::memcmp(loaded.get(), file.data(), 34816), 0);
}

TEST_F(SystemDataTest, DeletedFileGivesDefaultsAndLeavesVariablesAlone) {
    m_Data->m_TextSpeed = 9;
    ASSERT_EQ(m_Data->Save(m_Dir, m_Vars.values, SystemVariablesByName(m_Vars.names)), 1);
    fs::remove(SysPath());
    m_Vars.values[0] = 1;  // initial value from the definitions
    auto fresh = std::make_unique<SystemData>();
    EXPECT_EQ(fresh->Load(m_Dir, m_Script, m_Vars.Access()), 0);
    EXPECT_EQ(fresh->m_TextSpeed, 3);
    EXPECT_TRUE(m_Vars.restored.empty());
    EXPECT_EQ(m_Vars.values[0], 1);
}

TEST_F(SystemDataTest, WrongSizeIsSetAsideAndDefaultsUsed) {
    // Covers an empty file, one byte short, one byte long and far too short, so only the exact
    // size can pass.
    for (size_t size : {size_t{0}, size_t{34815}, size_t{34817}, size_t{100}}) {
        SCOPED_TRACE(size);
        // Removes the copy from the previous size, so the check below sees the one made in this
        // pass.
        fs::remove(SysPath() + ".bad");
        std::string bytes(size, '\x07');
        fs::create_directories(m_Dir + "sys");
        ASSERT_TRUE(platform::WriteFileAtomic(SysPath(), bytes));
        auto data = std::make_unique<SystemData>();
        BoxRecorder boxes("systemdata_boxes");
        EXPECT_EQ(data->Load(m_Dir, m_Script, m_Vars.Access()), 0);
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(data->m_TextSpeed, 3);
        EXPECT_EQ(data->m_ScreenEffects, 1);
        EXPECT_TRUE(m_Vars.restored.empty());
        EXPECT_FALSE(platform::FileExists(SysPath()));
        std::string kept;
        ASSERT_TRUE(platform::ReadWholeFile(SysPath() + ".bad", kept));
        EXPECT_EQ(kept, bytes);
        EXPECT_NE(std::string(ErrorLog().LastMessage()).find("SystemData::Load"),
                  std::string::npos);
    }
}

// An 8 GiB file (sparse) is judged by its size alone: set aside at once,
// nothing allocated for it.
TEST_F(SystemDataTest, AHugeFileIsSetAsideWithoutBeingRead) {
    fs::create_directories(m_Dir + "sys");
    {
        std::FILE* f = std::fopen(SysPath().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // Growing the file this way writes no data, so on file systems with sparse files it takes
    // almost no space. 8 << 30 is 8589934592 bytes, which needs 64 bits, hence the ull.
    fs::resize_file(SysPath(), 8ull << 30);
    auto data = std::make_unique<SystemData>();
    EXPECT_EQ(data->Load(m_Dir, m_Script, m_Vars.Access()), 0);
    EXPECT_EQ(data->m_TextSpeed, 3);
    EXPECT_FALSE(platform::FileExists(SysPath()));
    EXPECT_EQ(platform::FileSize(SysPath() + ".bad"), std::int64_t{8} << 30);
    const std::string log = ErrorLog().LastMessage();
    EXPECT_NE(log.find("too large"), std::string::npos) << log;
    fs::remove(SysPath() + ".bad");
}

TEST_F(SystemDataTest, TextFieldsOfAFileEndWithinTheirSize) {
    fs::create_directories(m_Dir + "sys");
    // The size is right, so the file is accepted, but no text in it has a terminator. Load has to
    // put one in the last byte of these fields, leaving 31 of 32 and 259 of 260 characters.
    ASSERT_TRUE(platform::WriteFileAtomic(SysPath(), std::string(34816, 'A')));
    ASSERT_EQ(m_Data->Load(m_Dir, m_Script, m_Vars.Access()), 1);
    EXPECT_EQ(std::strlen(m_Data->m_FontFace), 31u);
    for (const auto& name : m_Data->m_Speakers.m_Names) ASSERT_EQ(std::strlen(name), 259u);
    EXPECT_EQ(m_Data->m_TextSpeed, 0x41414141);  // everything else as stored
    EXPECT_EQ(m_Vars.restored, (std::vector<int>{0, 2}));
}

TEST_F(SystemDataTest, FailedSaveIsLoggedNotShownAndKeepsTheOldFile) {
    m_Data->SetDefaults(false, m_Script);
    ASSERT_EQ(m_Data->Save(m_Dir, m_Vars.values, SystemVariablesByName(m_Vars.names)), 1);
    std::string before;
    ASSERT_TRUE(platform::ReadWholeFile(SysPath(), before));

    // Both the record and a system variable change, so a save that got through would alter the
    // file.
    m_Data->m_TextSpeed = 10;
    m_Vars.values[0] = 42;
    {
        // The inner block ends the obstruction before the file is read again and before the final
        // save, which has to succeed.
        UnwritableFolder blocker(m_Dir + "sys/", "system.dat");
        BoxRecorder boxes("systemdata_boxes");
        EXPECT_EQ(m_Data->Save(m_Dir, m_Vars.values, SystemVariablesByName(m_Vars.names)), 0);
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_NE(std::string(ErrorLog().LastMessage()).find("SystemData::Save"),
                  std::string::npos);
    }
    std::string after;
    ASSERT_TRUE(platform::ReadWholeFile(SysPath(), after));
    EXPECT_EQ(after, before);

    // "sys" missing is created.
    fs::remove_all(m_Dir + "sys");
    EXPECT_EQ(m_Data->Save(m_Dir, m_Vars.values, SystemVariablesByName(m_Vars.names)), 1);
    EXPECT_EQ(platform::FileSize(SysPath()), 34816);
}

}  // namespace
