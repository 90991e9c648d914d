// LZSS decoding of arbitrary streams: the first two bytes give the output
// size (up to 64 KiB). Both decoders must stay inside their buffers and agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "res/Lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::size_t outSize = data[0] | (std::size_t(data[1]) << 8);
    data += 2;
    size -= 2;
    // Exact-size heap buffers so that AddressSanitizer sees any overrun.
    std::unique_ptr<std::uint8_t[]> in(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(in.get(), data, size);
    std::unique_ptr<std::uint8_t[]> a(new std::uint8_t[outSize ? outSize : 1]);
    std::unique_ptr<std::uint8_t[]> b(new std::uint8_t[outSize ? outSize : 1]);
    std::memset(a.get(), 0xA5, outSize);
    std::memset(b.get(), 0xA5, outSize);
    lzss::DecodeResult ra = lzss::Decode(in.get(), size, a.get(), outSize);
    lzss::DecodeResult rb = lzss::DecodeReference(in.get(), size, b.get(), outSize);
    if (ra.written != rb.written || ra.consumed != rb.consumed || ra.complete != rb.complete ||
        std::memcmp(a.get(), b.get(), outSize) != 0)
        std::abort();
    if (ra.complete) {
        // Whatever decodes also survives an encode/decode round trip.
        auto enc = lzss::Encode(a.get(), outSize);
        std::unique_ptr<std::uint8_t[]> c(new std::uint8_t[outSize ? outSize : 1]);
        if (!lzss::Decode(enc.data(), enc.size(), c.get(), outSize).complete ||
            std::memcmp(a.get(), c.get(), outSize) != 0)
            std::abort();
    }
    return 0;
}
