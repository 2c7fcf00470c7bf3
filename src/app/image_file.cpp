// Reading and encoding the raw RGBA image asset files.
#include "app/image_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

// Each byte is widened before its shift, so the top byte cannot overflow a signed int. Bytes 00 01
// 00 00 give 256.
uint32_t readLe32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads exactly `count` bytes, growing the buffer only as far as the file
// really goes, so a header that claims a huge picture costs no memory.
bool readExactly(std::ifstream& in, uint64_t count, std::vector<unsigned char>& out) {
    // Growth goes in steps of 4 MiB. If a header claims 64 MiB but only 5 MiB follow, the second
    // step comes up short and reading stops with 8 MiB allocated.
    constexpr uint64_t chunk = uint64_t(1) << 22;
    std::vector<unsigned char> data;
    while (data.size() < count) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(chunk, count - data.size()));
        size_t have = data.size();
        data.resize(have + want);
        in.read(reinterpret_cast<char*>(data.data() + have), static_cast<std::streamsize>(want));
        if (static_cast<size_t>(in.gcount()) != want) return false;
    }
    // The caller's buffer changes only once all bytes have arrived.
    out.swap(data);
    return true;
}

enum class Rules { Texture, Icon };

bool readWithRules(const std::string& path, ImageFile& image, Rules rules) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    unsigned char header[kImageHeaderSize];
    in.read(reinterpret_cast<char*>(header), kImageHeaderSize);
    // The length is tested first, so a file shorter than the header is rejected before its bytes
    // are compared.
    if (in.gcount() != kImageHeaderSize || std::memcmp(header, "LSIM", 4) != 0) return false;

    uint32_t width = readLe32(header + 4);
    uint32_t height = readLe32(header + 8);
    if (rules == Rules::Texture) {
        if (width < 1 || width > kMaxImageSide || height < 1 || height > kMaxImageSide) return false;
    } else {
        // Only the low 16 bits count: 65568 is read as 32, while 65536 becomes 0 and is refused.
        width &= 0xFFFF;
        height &= 0xFFFF;
        if (width == 0 || height == 0) return false;
    }

    std::vector<unsigned char> pixels;
    // Widening the first factor makes the whole product 64-bit; two icon sides of 65535 need over
    // 17 billion bytes, more than 32 bits can hold.
    if (!readExactly(in, uint64_t(width) * height * 4, pixels)) return false;
    // The output is filled only after the last check that can fail, which keeps it untouched on
    // failure.
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.swap(pixels);
    return true;
}

}  // namespace

bool readImageFile(const std::string& path, ImageFile& image) {
    return readWithRules(path, image, Rules::Texture);
}

bool readIconFile(const std::string& path, ImageFile& image) {
    return readWithRules(path, image, Rules::Icon);
}

std::string encodeImageFile(uint32_t width, uint32_t height, const std::vector<unsigned char>& pixels) {
    std::string out = "LSIM";
    writeLe32(out, width);
    writeLe32(out, height);
    out.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    return out;
}
