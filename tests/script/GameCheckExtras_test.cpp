/*
 * Feeds small extras tables held in memory to the checker and compares the reported lines, in
 * order, with what the absent pictures, scenes, flags and tracks should give.
 */
#include "script/GameCheckExtras.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "support/MemorySource.h"

namespace {

TEST(GameCheckExtras, EveryListedFileIsLookedFor) {
    TextMemorySource scripts, pictures, bgm;
    // The x in cg0 and cg1 is passed over without a report, while cg2 has nothing after its first
    // field and is reported as empty.
    scripts.members["extra_cg.csv"] = "count=3\r\ncg0=1,ev_a,x,ev_gone\r\ncg1=1,x\r\ncg2=1\r\n";
    // The mark before scene is dropped for the lookup of scene.txt. In mem2 the scene is x, so
    // even its undefined flag goes unreported.
    scripts.members["extra_mem.csv"] =
        Sjis("count=3\r\nmem0=○scene,g_A\r\nmem1=lost,g_NONE\r\nmem2=x,g_NONE\r\n");
    // The entry is a bare track name; .ogg is added for the lookup.
    scripts.members["extra_bgm.csv"] = "count=2\r\nbgm0=01\r\nbgm1=99\r\n";
    pictures.members["ev_a.bmp"] = "BM";
    bgm.members["01.ogg"] = "OggS";
    ExtrasCheckInput in;
    in.scripts = &scripts;
    in.pictures = &pictures;
    in.bgm = &bgm;
    in.scriptExists = [](std::string_view n) { return n == "scene.txt"; };
    in.variableExists = [](std::string_view n) { return n == "g_A"; };
    std::vector<std::string> found;
    CheckExtrasTables(in, [&found](const char* table, bool error, std::string message) {
        found.push_back(std::string(table) + (error ? " error: " : " warning: ") + message);
    });
    EXPECT_EQ(found,
              (std::vector<std::string>{
                  "extra_cg.csv error: cg0: picture \"ev_gone.bmp\" not found in Pict.arc",
                  "extra_cg.csv error: cg2 lists no picture",
                  "extra_mem.csv error: mem1: scene \"lost.txt\" not found in Script.arc",
                  "extra_mem.csv error: mem1: flag variable \"g_NONE\" not defined in num.csv",
                  "extra_bgm.csv error: bgm1: track \"99.ogg\" not found in Bgm.arc",
              }));

    // Without the lists nothing is reported here.
    TextMemorySource none;
    in.scripts = &none;
    found.clear();
    CheckExtrasTables(in, [&found](const char*, bool, std::string m) { found.push_back(m); });
    EXPECT_TRUE(found.empty());
}

}  // namespace
