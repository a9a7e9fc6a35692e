/*
 * Builds a whole PNG or APNG file in one string. The constructor writes the signature, IHDR and,
 * for more than one frame, acTL. Each AddFrame appends an fcTL when animated, then IDAT for the
 * first frame or fdAT for later ones. Finish appends IEND and hands over the string, but only once
 * the announced number of frames has been added. Chunk frames every chunk with its length and CRC,
 * and one sequence counter numbers fcTL and fdAT chunks in the order they are written.
 */
#include "platform/png_encoder.h"

#include <zlib.h>

#include <algorithm>

namespace zorvel {
namespace {

// Big-endian, as every PNG integer is.
void PutU32(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value >> 24);
  out += static_cast<char>(value >> 16);
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value);
}

void PutU16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value);
}

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";

}  // namespace

// The delay fields are clamped into 16 bits and the denominator never drops below 1, so a
// denominator of 0 becomes 1.
PngEncoder::PngEncoder(int width, int height, int frames, int delayNumerator, int delayDenominator)
    : width_(width),
      height_(height),
      frames_(frames),
      delayNumerator_(static_cast<std::uint16_t>(std::clamp(delayNumerator, 0, 65535))),
      delayDenominator_(static_cast<std::uint16_t>(std::clamp(delayDenominator, 1, 65535))) {
  file_.assign(kSignature, sizeof kSignature - 1);
  std::string header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header += '\x08';        // bits per channel
  header += '\x02';        // RGB
  header.append(3, '\0');  // deflate, adaptive filtering, no interlace
  Chunk("IHDR", header);
  if (frames_ > 1) {
    std::string control;
    PutU32(control, static_cast<std::uint32_t>(frames_));
    PutU32(control, 0);  // loops forever
    Chunk("acTL", control);
  }
}

void PngEncoder::Chunk(const char type[4], const std::string& data) {
  PutU32(file_, static_cast<std::uint32_t>(data.size()));
  // The CRC covers type and data but not the length, which is why start is taken after the length
  // is written.
  const std::size_t start = file_.size();
  file_.append(type, 4);
  file_ += data;
  const auto* bytes = reinterpret_cast<const Bytef*>(file_.data() + start);
  PutU32(file_, static_cast<std::uint32_t>(crc32(0L, bytes, static_cast<uInt>(file_.size() - start))));
}

bool PngEncoder::FrameData(const std::uint32_t* pixels, int left, int top, int width, int height,
                           std::string& out) const {
  std::string raw;
  raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
  for (int y = top; y < top + height; ++y) {
    raw += '\0';  // no filter
    for (int x = left; x < left + width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x];
      raw += static_cast<char>(p >> 16);
      raw += static_cast<char>(p >> 8);
      raw += static_cast<char>(p);
    }
  }
  // compressBound gives the worst-case size, so one compress2 call at level 9 always has room; the
  // string is then cut to the bytes used.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  out.resize(size);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 9) != Z_OK)
    return false;
  out.resize(size);
  return true;
}

bool PngEncoder::AddFrame(const std::uint32_t* pixels) {
  if (added_ >= frames_) return false;
  // Later frames: the smallest rectangle holding every pixel that changed (one pixel if none did).
  int left = 0, top = 0, right = width_, bottom = height_;
  if (added_ > 0) {
    left = width_, top = height_, right = 0, bottom = 0;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x;
        if (pixels[i] == previous_[i]) continue;
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
    }
    // right stays 0 only when no pixel differed; a 1 x 1 frame at the origin is then written,
    // repeating that pixel.
    if (right == 0) left = top = 0, right = bottom = 1;
  }
  std::string data;
  if (!FrameData(pixels, left, top, right - left, bottom - top, data)) return false;
  if (frames_ > 1) {
    std::string control;
    // fcTL takes its number before the frame's fdAT does: frame one gets fcTL 0, frame two fcTL 1
    // and fdAT 2, frame three fcTL 3 and fdAT 4.
    PutU32(control, sequence_++);
    PutU32(control, static_cast<std::uint32_t>(right - left));
    PutU32(control, static_cast<std::uint32_t>(bottom - top));
    PutU32(control, static_cast<std::uint32_t>(left));
    PutU32(control, static_cast<std::uint32_t>(top));
    PutU16(control, delayNumerator_);
    PutU16(control, delayDenominator_);
    control += '\0';  // dispose: none, the next frame draws over this one
    control += '\0';  // blend: source, the rectangle replaces what was there
    Chunk("fcTL", control);
  }
  // The first frame always covers the whole picture and goes into IDAT, which is what readers
  // without APNG show.
  if (added_ == 0) {
    Chunk("IDAT", data);
  } else {
    std::string frame;
    PutU32(frame, sequence_++);
    Chunk("fdAT", frame + data);
  }
  previous_.assign(pixels, pixels + static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  ++added_;
  return true;
}

std::string PngEncoder::Finish() {
  // With fewer frames than announced the result is empty and no IEND is written.
  if (added_ != frames_) return {};
  Chunk("IEND", {});
  return std::move(file_);
}

}  // namespace zorvel
