#pragma once
// Little-endian integers and IEEE floats in byte buffers, as the data file and
// the journal store them. Readers take a pointer the caller has checked.
#include <cstdint>
#include <cstring>
#include <vector>

namespace mivora::le {

inline void PutU8(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFFu));
}

inline void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU8(out, v);
    PutU8(out, v >> 8);
}

inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFFu);
    PutU16(out, v >> 16);
}

inline void PutFloat(std::vector<std::uint8_t>& out, float f) {
    static_assert(sizeof(float) == 4, "IEEE single precision expected");
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(out, bits);
}

inline std::uint32_t GetU16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

inline std::uint32_t GetU32(const std::uint8_t* p) {
    return GetU16(p) | (GetU16(p + 2) << 16);
}

inline std::uint64_t GetU64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(GetU32(p)) |
           (static_cast<std::uint64_t>(GetU32(p + 4)) << 32);
}

inline float GetFloat(const std::uint8_t* p) {
    const std::uint32_t bits = GetU32(p);
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace mivora::le
