// PNG files of pictures in memory, made whole in memory: one picture as a plain PNG, several as
// an animated PNG (APNG: acTL, fcTL and fdAT chunks, which readers without APNG skip, showing the
// first frame). 8-bit RGB, no interlace; later frames carry only the rectangle that changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorvel {

class PngEncoder {
 public:
  // `frames` pictures of width x height; with more than one, each shows for
  // delayNumerator / delayDenominator seconds and the animation loops.
  PngEncoder(int width, int height, int frames, int delayNumerator = 1, int delayDenominator = 1);

  // The next frame, width * height pixels 0xRRGGBB row by row from the top. False when more
  // frames come than were announced or zlib fails.
  bool AddFrame(const std::uint32_t* pixels);

  // The file, once every announced frame was added; empty before.
  std::string Finish();

 private:
  void Chunk(const char type[4], const std::string& data);
  bool FrameData(const std::uint32_t* pixels, int left, int top, int width, int height,
                 std::string& out) const;

  int width_;
  int height_;
  int frames_;
  int added_ = 0;
  std::uint16_t delayNumerator_;
  std::uint16_t delayDenominator_;
  std::uint32_t sequence_ = 0;  // of the animation's chunks
  std::vector<std::uint32_t> previous_;
  std::string file_;
};

}  // namespace zorvel
