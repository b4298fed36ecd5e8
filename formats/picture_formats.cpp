/*
 * Turns a picture of blue, green, red, fourth-byte pixels into a flat byte dump or a PNG, built up
 * in a string. Both PNG entry points go through EncodePng, which gathers the row pointers for
 * WritePng; libpng then hands its bytes to AppendToString. A null or empty picture gives an empty
 * string, and so does a libpng error.
 */
#include "formats/picture_formats.h"

#include <csetjmp>

#include <png.h>

std::string EncodeRawPicture(const Image& picture) {
  if (picture.pixels == nullptr || picture.w <= 0 || picture.h <= 0) return {};
  // Widening before the products keeps them out of 32-bit arithmetic: 40000 by 40000 pixels need
  // 6400000000 bytes.
  std::string out(size_t(picture.w) * size_t(picture.h) * 4, '\0');
  size_t k = 0;
  for (int32_t y = 0; y < picture.h; ++y) {
    const RGBQUAD* row = picture.Row(y);
    for (int32_t x = 0; x < picture.w; ++x, ++k) {
      out[4 * k + 0] = char(row[x].rgbBlue);
      out[4 * k + 1] = char(row[x].rgbGreen);
      out[4 * k + 2] = char(row[x].rgbRed);
      out[4 * k + 3] = char(row[x].rgbAlpha);
    }
  }
  return out;
}

namespace {

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

// libpng reports errors by longjmp, so nothing with a destructor lives in this frame.
bool WritePng(const Image& picture, png_bytep* rows, std::string* out, bool alpha) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // The direct call returns 0; a later libpng error comes back here with a nonzero value, and both
  // structs are freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendToString, NoFlush);
  png_set_IHDR(png, info, png_uint_32(picture.w), png_uint_32(picture.h), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // These two describe the rows to libpng and follow png_write_info, because png_set_filler goes
  // by the colour type already written.
  png_set_bgr(png);                                      // the rows hold blue, green, red
  if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // and a fourth byte to leave out
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

namespace {

std::string EncodePng(const Image& picture, bool alpha) {
  if (picture.pixels == nullptr || picture.w <= 0 || picture.h <= 0) return {};
  // The vector is held here because a longjmp out of WritePng's calls would skip its destructor
  // there.
  std::vector<png_bytep> rows(size_t(picture.h));
  for (int32_t y = 0; y < picture.h; ++y) rows[y] = reinterpret_cast<png_bytep>(picture.Row(y));
  std::string out;
  // An error midway can leave the start of a PNG in out, so that string is dropped.
  if (!WritePng(picture, rows.data(), &out, alpha)) return {};
  return out;
}

}  // namespace

std::string EncodePngPicture(const Image& picture) { return EncodePng(picture, false); }

std::string EncodePngPictureWithAlpha(const Image& picture) { return EncodePng(picture, true); }
