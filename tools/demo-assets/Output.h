// Writing generated files: BMP encoders in the forms the engine reads and a
// plain byte writer that records what was written for the summary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Image.h"

namespace demo {

// Output root and bookkeeping shared by every family.
class Output {
  public:
    explicit Output(std::string root) : root_(std::move(root)) {}
    // Writes bytes to root/relPath (folders created). Returns false on failure.
    bool Write(const std::string& relPath, const std::vector<std::uint8_t>& bytes);
    // Reports a file that could not be produced.
    void Fail(const std::string& what);
    const std::string& Root() const { return root_; }
    int Failures() const { return failures_; }
    size_t Count() const { return count_; }
    std::uint64_t Bytes() const { return bytes_; }

  private:
    std::string root_;
    int failures_ = 0;
    size_t count_ = 0;
    std::uint64_t bytes_ = 0;
};

enum class BmpForm {
    Rgb24,       // 24 bits, no alpha plane (reserved field 0): opaque pictures
    Rgb24Alpha,  // 24 bits followed by a bottom-up alpha plane (reserved field 1)
    Rgba32,      // 32 bits, alpha in the fourth byte
};

// Encodes img. With keyTransparent, fully transparent pixels are stored as
// pure green (0, 255, 0) so colour-keyed drawing of the same picture also
// leaves them out.
std::vector<std::uint8_t> EncodeBmp(const Image& img, BmpForm form, bool keyTransparent = true);

void WriteBmp(Output& out, const std::string& relPath, const Image& img, BmpForm form,
              bool keyTransparent = true);

}  // namespace demo
