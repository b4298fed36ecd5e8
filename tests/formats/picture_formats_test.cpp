// The picture's encodings: raw in pixel order with the fourth byte, PNG as a decoder reads
// it back.

#include "formats/picture_formats.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A picture whose every pixel differs from its neighbours in each byte, so that a swapped
// channel, row or column shows; w != h so that a transposed picture shows too.
ImageBuffer SamplePicture(int32_t w, int32_t h) {
  ImageBuffer picture;
  picture.w = w;
  picture.h = h;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      picture.pixels.push_back(
          {uint8_t(x * 7 + y), uint8_t(x + y * 13), uint8_t(x * y + 5), uint8_t(255 - x - y)});
  return picture;
}

TEST(PictureFormats, RawIsFourBytesAPixelInOrder) {
  const ImageBuffer picture = SamplePicture(5, 3);
  const std::string raw = EncodeRawPicture(picture.View());
  ASSERT_EQ(raw.size(), size_t(5 * 3 * 4));
  for (size_t k = 0; k < picture.pixels.size(); ++k) {
    const RGBQUAD& px = picture.pixels[k];
    EXPECT_EQ(uint8_t(raw[4 * k + 0]), px.rgbBlue) << k;
    EXPECT_EQ(uint8_t(raw[4 * k + 1]), px.rgbGreen) << k;
    EXPECT_EQ(uint8_t(raw[4 * k + 2]), px.rgbRed) << k;
    EXPECT_EQ(uint8_t(raw[4 * k + 3]), px.rgbAlpha) << k;
  }
}

// The PNG is 8-bit RGB of the picture's size, and decodes to its red, green and blue.
TEST(PictureFormats, PngDecodesToThePicture) {
  for (const auto& [w, h] : {std::pair{7, 4}, std::pair{1, 1}, std::pair{300, 2}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const ImageBuffer picture = SamplePicture(w, h);
    const std::string png = EncodePngPicture(picture.View());
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The header chunk: width, height, bit depth 8, colour type 2 (RGB).
    const auto be32 = [&png](size_t at) {
      return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
             uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(16), uint32_t(w));
    EXPECT_EQ(be32(20), uint32_t(h));
    EXPECT_EQ(uint8_t(png[24]), 8);
    EXPECT_EQ(uint8_t(png[25]), 2);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(rgb.size(), picture.pixels.size() * 3);
    for (size_t k = 0; k < picture.pixels.size(); ++k) {
      EXPECT_EQ(rgb[3 * k + 0], picture.pixels[k].rgbRed) << k;
      EXPECT_EQ(rgb[3 * k + 1], picture.pixels[k].rgbGreen) << k;
      EXPECT_EQ(rgb[3 * k + 2], picture.pixels[k].rgbBlue) << k;
    }
  }
}

// A picture libpng cannot write (no width or no height) gives no bytes.
TEST(PictureFormats, PngOfNoPixelsIsEmpty) {
  EXPECT_EQ(EncodePngPicture(SamplePicture(0, 3).View()), "");
  EXPECT_EQ(EncodePngPicture(SamplePicture(4, 0).View()), "");
}

}  // namespace
