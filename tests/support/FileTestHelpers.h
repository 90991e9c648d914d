// Helpers of the tests of files we write: message boxes seen through the
// trace, and a folder that refuses new files.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Trace.h"

// Message boxes shown while it lives, as "caption | text" (headless answers
// them; the trace records them).
class BoxRecorder {
  public:
    explicit BoxRecorder(const std::string& name = "boxes")
        : m_Path(::testing::TempDir() + name + ".trace") {
        platform::OpenTrace(m_Path);
    }
    ~BoxRecorder() { platform::CloseTrace(); }
    std::vector<std::string> Boxes() {
        platform::CloseTrace();
        std::string text;
        (void)platform::ReadWholeFile(m_Path, text);  // no trace: no boxes
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            auto at = line.find(" MSGBOX ");
            if (at == std::string::npos) continue;
            std::string box = line.substr(at + 8);
            box = box.substr(0, box.rfind(" -> "));
            out.push_back(box);
        }
        platform::OpenTrace(m_Path);  // keep recording (fresh file)
        return out;
    }

  private:
    std::string m_Path;
};

// Makes a folder refuse new files: read-only for ordinary users, and, since
// root ignores that, a folder squatting on the temporary name the atomic write
// of `file` uses (target name + ".tmp" + process id).
class UnwritableFolder {
  public:
    UnwritableFolder(const std::string& folder, const std::string& file) : m_Folder(folder) {
        m_Squatter = folder + file + ".tmp" + std::filesystem::read_symlink("/proc/self").filename().string();
        std::filesystem::create_directories(m_Squatter);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    ~UnwritableFolder() {
        std::filesystem::permissions(m_Folder, std::filesystem::perms::owner_all);
        std::filesystem::remove(m_Squatter);
    }

  private:
    std::string m_Folder, m_Squatter;
};
