// The demo game of this build in a private folder (its archives linked, its
// sys/ and save/ our own), and a private lock folder. Skips the test when the
// demo is not built.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/Clock.h"
#include "platform/Window.h"

class DemoGameFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::path demo = std::filesystem::path(VELUNAR_BINARY_DIR) / "demo";
        if (!std::filesystem::exists(demo / "Script.arc")) GTEST_SKIP() << "the demo game is not built";
        // A name of its own: test programs of other build folders may run at the same time.
        m_Root = std::filesystem::path(::testing::TempDir()) / ("velunar_entry_test." + std::to_string(std::random_device{}()));
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root / "game");
        std::filesystem::create_directories(m_Root / "run");
        for (const char* a : {"Script", "Pict", "Pict2", "Bgm", "Se", "Voice"})
            std::filesystem::create_symlink(demo / (std::string(a) + ".arc"), m_Root / "game" / (std::string(a) + ".arc"));
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) m_OldRuntimeDir = old;
        m_HadRuntimeDir = old != nullptr;
        setenv("XDG_RUNTIME_DIR", (m_Root / "run").c_str(), 1);
        m_WasHeadless = platform::IsHeadless();
    }
    void TearDown() override {
        if (m_Root.empty()) return;
        if (m_HadRuntimeDir)
            setenv("XDG_RUNTIME_DIR", m_OldRuntimeDir.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        platform::SetHeadless(m_WasHeadless);
        platform::SetVirtualClock(false);
        std::filesystem::remove_all(m_Root);
    }
    std::filesystem::path m_Root;
    std::string m_OldRuntimeDir;
    bool m_HadRuntimeDir = false;
    bool m_WasHeadless = false;
};
