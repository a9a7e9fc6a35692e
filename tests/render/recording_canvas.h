// A Canvas that draws nothing and records every call with its arguments and the brightness in
// force, so tests can check which image, tile, place, text and lighting a screen uses.
// Header-only; any test area may include it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace zorvel::testing {

enum class CallKind {
  LoadImage,
  ColorFromRgb,
  DrawBox,
  DrawImage,
  DrawImagePart,
  SetDrawBrightness,
  DrawText
};

struct Brightness {
  int Red = 255;
  int Green = 255;
  int Blue = 255;
  bool operator==(const Brightness&) const = default;
};

// Fields a call does not pass stay at their defaults.
struct RecordedCall {
  CallKind Kind = CallKind::DrawBox;
  int X = 0;  // DrawImage, DrawImagePart, DrawText: the place; DrawBox: left
  int Y = 0;  // ... top
  int Right = 0;
  int Bottom = 0;
  int SrcX = 0;  // DrawImagePart
  int SrcY = 0;
  int Width = 0;
  int Height = 0;
  int Red = 0;  // ColorFromRgb and SetDrawBrightness as passed, unclamped
  int Green = 0;
  int Blue = 0;
  ImageHandle Image = kImageLoadFailed;  // DrawImage, DrawImagePart; LoadImage: the handle given
  bool Transparent = false;
  bool Filled = false;
  Color Colour = 0;
  std::string Text;      // DrawText: the text; LoadImage: the path
  Brightness InForce{};  // after the call, for SetDrawBrightness
};

// A text as drawn: enough to compare against a table of expectations.
struct TextAt {
  int X;
  int Y;
  std::string Text;
  bool operator==(const TextAt&) const = default;
};

// An image rectangle as drawn, with the brightness it was drawn under.
struct PartAt {
  int X;
  int Y;
  int SrcX;
  int SrcY;
  int Width;
  int Height;
  ImageHandle Image;
  Brightness InForce;
  bool operator==(const PartAt&) const = default;
};

class RecordingCanvas : public Canvas {
 public:
  static constexpr Color kWhite = 0xFFFFFF;
  static constexpr Color kBlack = 0x000000;

  // LoadImage gives kImageLoadFailed for this path from now on.
  void SetMissing(const std::string& path) { missing_.push_back(path); }

  // Forgets the recorded calls; handles keep counting and the brightness stays.
  void ClearCalls() { calls_.clear(); }

  const std::vector<RecordedCall>& Calls() const { return calls_; }
  Brightness CurrentBrightness() const { return brightness_; }

  std::vector<RecordedCall> CallsOf(CallKind kind) const {
    std::vector<RecordedCall> found;
    for (const RecordedCall& call : calls_) {
      if (call.Kind == kind) found.push_back(call);
    }
    return found;
  }

  std::vector<TextAt> Texts() const {
    std::vector<TextAt> texts;
    for (const RecordedCall& call : CallsOf(CallKind::DrawText)) texts.push_back({call.X, call.Y, call.Text});
    return texts;
  }

  // The texts drawn at exactly (x, y), in drawing order.
  std::vector<std::string> TextsAt(int x, int y) const {
    std::vector<std::string> texts;
    for (const TextAt& text : Texts()) {
      if (text.X == x && text.Y == y) texts.push_back(text.Text);
    }
    return texts;
  }

  bool HasText(const std::string& text) const {
    const std::vector<TextAt> texts = Texts();
    return std::any_of(texts.begin(), texts.end(), [&](const TextAt& t) { return t.Text == text; });
  }

  std::vector<PartAt> Parts() const {
    std::vector<PartAt> parts;
    for (const RecordedCall& c : CallsOf(CallKind::DrawImagePart)) {
      parts.push_back({c.X, c.Y, c.SrcX, c.SrcY, c.Width, c.Height, c.Image, c.InForce});
    }
    return parts;
  }

  // The image rectangles drawn with their top-left corner at (x, y).
  std::vector<PartAt> PartsAt(int x, int y) const {
    std::vector<PartAt> parts;
    for (const PartAt& part : Parts()) {
      if (part.X == x && part.Y == y) parts.push_back(part);
    }
    return parts;
  }

  ImageHandle LoadImage(const char* path) override {
    RecordedCall call = Record(CallKind::LoadImage);
    call.Text = path;
    const bool missing = std::find(missing_.begin(), missing_.end(), call.Text) != missing_.end();
    call.Image = missing ? kImageLoadFailed : nextHandle_++;
    calls_.push_back(call);
    return call.Image;
  }

  Color ColorFromRgb(int red, int green, int blue) override {
    RecordedCall call = Record(CallKind::ColorFromRgb);
    call.Red = red;
    call.Green = green;
    call.Blue = blue;
    call.Colour = static_cast<Color>(Clamp(red) << 16 | Clamp(green) << 8 | Clamp(blue));
    calls_.push_back(call);
    return call.Colour;
  }

  void DrawBox(int left, int top, int right, int bottom, Color color, bool filled) override {
    RecordedCall call = Record(CallKind::DrawBox);
    call.X = left;
    call.Y = top;
    call.Right = right;
    call.Bottom = bottom;
    call.Colour = color;
    call.Filled = filled;
    calls_.push_back(call);
  }

  void DrawImage(int x, int y, ImageHandle image, bool transparent) override {
    RecordedCall call = Record(CallKind::DrawImage);
    call.X = x;
    call.Y = y;
    call.Image = image;
    call.Transparent = transparent;
    calls_.push_back(call);
  }

  void DrawImagePart(int x, int y, int srcX, int srcY, int width, int height, ImageHandle image,
                     bool transparent) override {
    RecordedCall call = Record(CallKind::DrawImagePart);
    call.X = x;
    call.Y = y;
    call.SrcX = srcX;
    call.SrcY = srcY;
    call.Width = width;
    call.Height = height;
    call.Image = image;
    call.Transparent = transparent;
    calls_.push_back(call);
  }

  void SetDrawBrightness(int red, int green, int blue) override {
    brightness_ = {Clamp(red), Clamp(green), Clamp(blue)};
    RecordedCall call = Record(CallKind::SetDrawBrightness);
    call.Red = red;
    call.Green = green;
    call.Blue = blue;
    calls_.push_back(call);
  }

  void DrawText(int x, int y, Color color, const char* text) override {
    RecordedCall call = Record(CallKind::DrawText);
    call.X = x;
    call.Y = y;
    call.Colour = color;
    call.Text = text;
    calls_.push_back(call);
  }

 private:
  static int Clamp(int value) { return std::clamp(value, 0, 255); }

  RecordedCall Record(CallKind kind) const {
    RecordedCall call;
    call.Kind = kind;
    call.InForce = brightness_;
    return call;
  }

  std::vector<RecordedCall> calls_;
  std::vector<std::string> missing_;
  Brightness brightness_{};
  ImageHandle nextHandle_ = 1;
};

}  // namespace zorvel::testing
