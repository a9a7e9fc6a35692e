/*
 * Moves art::Picture to and from PNG files through libpng's simplified png_image interface, always
 * as 8-bit RGBA. On failure each function puts libpng's message, prefixed by the path, into
 * `error`. ReadPng changes `picture` only after a whole successful read.
 */
#include "tools/images/png_file.h"

#include <png.h>

#include <string>
#include <utility>

namespace zorvel::images {

bool WritePng(const std::string& path, const art::Picture& picture, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.Width);
  image.height = static_cast<png_uint_32>(picture.Height);
  image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 lets libpng derive it from width and format, so Pixels must hold Width ×
  // Height packed RGBA pixels, row by row.
  if (png_image_write_to_file(&image, path.c_str(), 0, picture.Pixels.data(), 0, nullptr) == 0) {
    error = path + ": " + image.message;
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, art::Picture& picture, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    error = path + ": " + image.message;
    return false;
  }
  // Asking for RGBA makes libpng convert whatever the file stores, e.g. grey or palette, into four
  // channels.
  image.format = PNG_FORMAT_RGBA;
  art::Picture read(static_cast<int>(image.width), static_cast<int>(image.height));
  if (png_image_finish_read(&image, nullptr, read.Pixels.data(), 0, nullptr) == 0) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  // Only now is the caller's picture replaced, so a failed read leaves it as it was.
  picture = std::move(read);
  return true;
}

}  // namespace zorvel::images
