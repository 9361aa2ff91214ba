/*
 * Reads a PNG file through libpng's simplified API into packed 8-bit RGBA pixels, reporting
 * libpng's message together with the path when reading fails.
 */
#include "png_rgba.h"

#include <cstring>

#include <png.h>

namespace asset_gen {

shell::Result<RgbaImage> decode_png_rgba(const std::string &path) {
  png_image image;
  // The simplified API needs a zeroed structure with its version set before the read begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    return shell::make_error(path + ": " + image.message);
  }
  // 8-bit RGBA output of the simplified API is sRGB with straight alpha.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = image.width;
  out.height = image.height;
  // The size comes from the RGBA format set above, so the format has to be set first.
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks libpng for tightly packed rows, which is what RgbaImage expects.
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    return shell::make_error(path + ": " + message);
  }
  return out;
}

} // namespace asset_gen
