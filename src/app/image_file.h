// Image asset files: raw RGBA pixels behind a 12-byte header ("LSIM", then
// width and height as little-endian unsigned 32-bit numbers), rows from the
// top down. Reading only; no window or GPU needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kImageHeaderSize = 12;
// Largest width or height the texture loader accepts.
inline constexpr uint32_t kMaxImageSide = 4096;

struct ImageFile {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // width * height * 4 bytes, RGBA
};

// The texture loader's reading: magic, both sides in 1..kMaxImageSide and the
// whole pixel block present (trailing bytes are ignored). On failure `image`
// is left untouched.
bool readImageFile(const std::string& path, ImageFile& image);

// The window icon's reading: magic, the low 16 bits of each side (no 4096
// limit), both above 0, the whole pixel block present. On failure `image` is
// left untouched.
bool readIconFile(const std::string& path, ImageFile& image);

// The file bytes for an image (header and pixels); pixels must hold
// width * height * 4 bytes.
std::string encodeImageFile(uint32_t width, uint32_t height, const std::vector<unsigned char>& pixels);
