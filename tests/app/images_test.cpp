// Image asset files: the reader's rejections, the icon's looser rules, the
// texture loader's failure path, and the pictures the build draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/image_file.h"
#include "app/images.h"

namespace fs = std::filesystem;

namespace {

// Builds the 12-byte file header: four magic bytes, then width and height as 32-bit numbers,
// lowest byte first. A width of 4097 (0x1001) becomes 01 10 00 00. The magic needs at least four
// characters, since exactly four are copied.
std::string header(uint32_t width, uint32_t height, const char* magic = "LSIM") {
    std::string h(magic, 4);
    for (uint32_t v : {width, height})
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return h;
}

// Gives each test an empty scratch folder and removes it afterwards. The process id in its name
// keeps test processes running at the same time apart.
class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lumestack_images_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = (dir / name).string();
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before a reader gets the path. Writing to the same name again replaces the old
        // content.
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }

    fs::path dir;
};

TEST_F(ImageFileTest, TextureReaderAcceptsOnlyCompleteFilesWithinLimits) {
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    // Six pixels of four bytes each, 24 bytes in all.
    const std::string px2x3(2 * 3 * 4, '\x7f');
    // Each bad file breaks one rule where possible. The 4097 x 10 file has all its pixels, so only
    // the side limit can reject it. For the huge header the byte count would not even fit in 64
    // bits.
    const std::vector<Case> cases = {
        {"valid 2 x 3", header(2, 3) + px2x3, true},
        {"extra trailing bytes", header(2, 3) + px2x3 + "trailing", true},
        {"one byte short", header(2, 3) + px2x3.substr(1), false},
        {"4097 x 10", header(4097, 10) + std::string(4097 * 10 * 4, '\0'), false},
        {"zero width", header(0, 3), false},
        {"zero height", header(3, 0), false},
        {"wrong magic", header(2, 3, "LSIN") + px2x3, false},
        {"header cut at 11 bytes", header(2, 3).substr(0, 11), false},
        {"empty file", "", false},
        {"huge header, no pixels", header(0xFFFFFFFF, 0xFFFFFFFF), false},
    };
    for (const Case& c : cases) {
        ImageFile image;
        image.width = 9;  // a failed read must leave the record alone
        EXPECT_EQ(readImageFile(write("case.rgba", c.bytes), image), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(image.width, 2) << c.what;
            EXPECT_EQ(image.height, 3) << c.what;
            EXPECT_EQ(image.pixels, std::vector<unsigned char>(px2x3.begin(), px2x3.end())) << c.what;
        } else {
            EXPECT_EQ(image.width, 9) << c.what;
            EXPECT_TRUE(image.pixels.empty()) << c.what;
        }
    }
}

TEST_F(ImageFileTest, LargestTextureIsAcceptedWhenAllPixelsArePresent) {
    std::string bytes = header(4096, 4096);
    // The resize appends pixel bytes behind the header: 4096 * 4096 * 4 = 67108864, the size
    // checked below.
    bytes.resize(bytes.size() + size_t(4096) * 4096 * 4, '\x01');
    ImageFile image;
    ASSERT_TRUE(readImageFile(write("big.rgba", bytes), image));
    EXPECT_EQ(image.width, 4096);
    EXPECT_EQ(image.height, 4096);
    EXPECT_EQ(image.pixels.size(), 67108864u);
}

TEST_F(ImageFileTest, IconReaderUsesLowSixteenBitsAndNoSideLimit) {
    // 0x10002 wide: the texture loader rejects it, the icon reads 2 columns.
    std::string path = write("icon.rgba", header(0x10002, 1) + std::string(2 * 4, '\x10'));
    // One record serves the whole test, so later failures can be checked against the last
    // successful read.
    ImageFile image;
    EXPECT_FALSE(readImageFile(path, image));
    ASSERT_TRUE(readIconFile(path, image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1);

    // 5000 x 1 is beyond the texture limit but a fine icon.
    path = write("wide.rgba", header(5000, 1) + std::string(5000 * 4, '\x20'));
    EXPECT_TRUE(readIconFile(path, image));
    EXPECT_EQ(image.width, 5000);

    // A header that promises 65535 x 65535 without the pixels fails cleanly.
    EXPECT_FALSE(readIconFile(write("liar.rgba", header(0xFFFF, 0xFFFF) + "abc"), image));
    // The low sixteen bits of 0x10000 are 0, so this counts as zero width.
    EXPECT_FALSE(readIconFile(write("zero.rgba", header(0x10000, 4)), image));
    EXPECT_FALSE(readIconFile((dir / "missing.rgba").string(), image));
    // None of the three failed reads may change the record, which still holds the 5000 x 1 icon.
    EXPECT_EQ(image.width, 5000);
}

TEST_F(ImageFileTest, TextureLoaderLeavesRecordAtZeroForMissingOrBrokenFiles) {
    // No OpenGL context exists here, so both calls have to fail while reading the file, before a
    // texture is made. The second file promises 64 pixel bytes and has three.
    ImageTexture record;
    EXPECT_FALSE(loadImageTexture((dir / "missing.rgba").string(), record));
    EXPECT_FALSE(loadImageTexture(write("short.rgba", header(4, 4) + "xyz"), record));
    EXPECT_EQ(record.texture, 0u);
    EXPECT_EQ(record.width, 0);
    EXPECT_EQ(record.height, 0);
}

TEST(GeneratedImages, ParseWithTheLoaderAtTheirSizes) {
    struct Expected {
        const char* name;
        int width;
        int height;
    };
    const Expected files[] = {
        {"logo.rgba", 720, 200},
        {"logo_small.rgba", 216, 60},
        {"icon.rgba", 256, 256},
        {"icon_small.rgba", 64, 64},
    };
    // The pictures come from the build folder, so they must have been generated before this test
    // runs.
    const std::string folder = std::string(LUMESTACK_BINARY_DIR) + "/assets/";
    for (const Expected& e : files) {
        ImageFile image;
        ASSERT_TRUE(readImageFile(folder + e.name, image)) << e.name;
        EXPECT_EQ(image.width, e.width) << e.name;
        EXPECT_EQ(image.height, e.height) << e.name;
        // The corners of the rounded emblem are see-through; its middle row
        // carries the opaque accent ray.
        EXPECT_EQ(image.pixels[3], 0) << e.name;
        // Byte offset of the middle row. For the 720 x 200 logo it is 100 * 720 * 4 = 288000.
        size_t row = size_t(image.height / 2) * image.width * 4;
        bool accent = false;
        // The search stops at the height, not the width, and so covers the square at the left end.
        // In the 720 x 200 logo that is columns 0 to 199, which keeps the rest of the row from
        // passing for the ray.
        for (int x = 0; x < image.height && !accent; ++x) {
            const unsigned char* p = &image.pixels[row + size_t(x) * 4];
            // Opaque, with strong red, medium green and little blue. Ranges instead of exact
            // values leave room for small differences in shade.
            accent = p[3] == 255 && p[0] > 200 && p[1] > 80 && p[1] < 150 && p[2] < 80;
        }
        EXPECT_TRUE(accent) << e.name;
    }
    ImageFile icon;
    // Both sides fit in sixteen bits, so the icon reader must see the same size as the texture
    // reader.
    EXPECT_TRUE(readIconFile(folder + "icon.rgba", icon));
    EXPECT_EQ(icon.width, 256);
}

}  // namespace
