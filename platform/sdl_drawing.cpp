/*
 * Draws the game's picture through an SDL renderer whose logical screen is scaled to the output.
 * It draws boxes, PNG images read with libpng into a fixed table of textures addressed by handle,
 * and text set with SDL_ttf in the font fontconfig matches for "sans". Open comes first: it sets
 * the logical size, reads back the scale, starts SDL_ttf and opens the font at the scaled pixel
 * size. Close releases all of it. FitPicture re-reads the scale and reopens the font when its
 * pixel size changes. Short texts are kept as textures in a small least-recently-used cache, which
 * is emptied whenever the font changes.
 */
#include "platform/sdl_drawing.h"

#include <fontconfig/fontconfig.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/translation.h"
#include "field/screen_geometry.h"

namespace zorvel {
namespace {

// The file of the system's default sans font, or empty when fontconfig has none.
std::string DefaultFontFile(int* faceIndex) {
  std::string file;
  // This is fontconfig's usual lookup: parse "sans", apply the configured and default
  // substitutions, then take the best match's file and face index.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans"));
  if (pattern == nullptr) return file;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match != nullptr) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
      file = reinterpret_cast<const char*>(path);
    }
    // A match that reports no face index is treated as face 0.
    if (FcPatternGetInteger(match, FC_INDEX, 0, faceIndex) != FcResultMatch) *faceIndex = 0;
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

// Far beyond any target; keeps SDL's clipping arithmetic (x + width) from overflowing.
constexpr int kCoordinateLimit = 1 << 20;

// Both coordinates must lie strictly inside plus or minus kCoordinateLimit; image and text calls
// drop a position outside that range instead of moving it.
bool OnPlausiblePosition(int x, int y) {
  return x > -kCoordinateLimit && x < kCoordinateLimit && y > -kCoordinateLimit && y < kCoordinateLimit;
}

int ClampCoordinate(int value) {
  return std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
}

// For messages only: the absolute, normalised form of the path, or the path as given when it
// cannot be made absolute.
std::string AbsoluteName(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

std::uint8_t ClampChannel(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Color is packed as 0xRRGGBB; alpha is always opaque.
SDL_Color ToSdlColor(Color color) {
  return SDL_Color{static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
                   static_cast<std::uint8_t>(color), 255};
}

}  // namespace

void SdlDrawing::Open(SDL_Renderer* renderer) {
  Close();
  renderer_ = renderer;
  // Brightness starts at full, so images are drawn unmodulated until SetDrawBrightness changes it.
  brightness_[0] = brightness_[1] = brightness_[2] = 255;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  // Nearest-pixel scaling keeps tile edges crisp; read when a texture is created.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  // All drawing is given in screen coordinates, and SDL scales it to the output.
  SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
  FitPicture();

  // Without SDL_ttf or a font, text is skipped while everything else still draws, since DrawText
  // returns early while font_ is null.
  if (TTF_Init() != 0) {
    std::fprintf(stderr, Tr("zorvel: text disabled, SDL_ttf: %s\n"), TTF_GetError());
    return;
  }
  ttfStarted_ = true;
  fontFile_ = DefaultFontFile(&fontFace_);
  if (fontFile_.empty()) {
    std::fprintf(stderr, "%s", Tr("zorvel: text disabled, fontconfig finds no font for \"sans\"\n"));
    return;
  }
  // Opened at the output's pixel size so glyphs are rendered sharp at that resolution instead of
  // being enlarged from the base size.
  OpenFont(TextPixelSize());
}

void SdlDrawing::OpenFont(int pixelSize) {
  if (font_ != nullptr) TTF_CloseFont(font_);
  // Cached textures were rendered with the old font or size, so they go before it is replaced.
  ForgetTexts();
  fontPixelSize_ = pixelSize;
  font_ = TTF_OpenFontIndex(fontFile_.c_str(), pixelSize, fontFace_);
  // On failure font_ stays null, so DrawText draws nothing and FitPicture will not retry, because
  // it reopens only while a font is open.
  if (font_ == nullptr) {
    std::fprintf(stderr, Tr("zorvel: text disabled, cannot open %s: %s\n"), fontFile_.c_str(),
                 TTF_GetError());
  }
}

void SdlDrawing::ForgetTexts() {
  for (CachedText& text : texts_) {
    if (text.Texture != nullptr) SDL_DestroyTexture(text.Texture);
    text = CachedText{};
  }
}

void SdlDrawing::FitPicture() {
  if (renderer_ == nullptr) return;
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
  // SDL's whole-number scaling would crop a picture that does not fit once.
  const bool whole = width >= kScreenWidth && height >= kScreenHeight;
  SDL_RenderSetIntegerScale(renderer_, whole ? SDL_TRUE : SDL_FALSE);
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  // Read back after the scale mode is set, so scale_ is the factor SDL will draw with; a
  // non-positive reading falls back to 1.
  SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
  scale_ = scaleX > 0.0f ? scaleX : 1.0f;
  if (font_ != nullptr && TextPixelSize() != fontPixelSize_) OpenFont(TextPixelSize());
}

int SdlDrawing::TextPixelSize() const {
  // For example, a base size of 12 at scale 1.5 opens the font at 18 pixels; the size never drops
  // below 1.
  return std::max(1, static_cast<int>(std::lround(kFontPixelSize * scale_)));
}

// SDL centres the scaled picture, the rounded-down picture size taken from the output's size;
// SDL_RenderWindowToLogical would do this too, but not for a renderer without a window.
void SdlDrawing::OutputToPicture(int x, int y, int* pictureX, int* pictureY) const {
  *pictureX = x;
  *pictureY = y;
  int width = 0;
  int height = 0;
  if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
  const double scale = scale_;
  // For example, a 1000-wide output at scale 1.5 shows a 640-wide picture as 960 pixels with a
  // left margin of 20. Output x 320 then maps to (320 - 20) / 1.5 = 200, and x 10 maps to
  // floor(-6.67) = -7, so points left of the picture come out negative.
  const int left = (width - static_cast<int>(std::floor(kScreenWidth * scale))) / 2;
  const int top = (height - static_cast<int>(std::floor(kScreenHeight * scale))) / 2;
  *pictureX = static_cast<int>(std::floor((x - left) / scale));
  *pictureY = static_cast<int>(std::floor((y - top) / scale));
}

// Returns the object to its state before Open, which is why Open can call it first and then take
// another renderer. The renderer itself is not destroyed here.
void SdlDrawing::Close() {
  ForgetTexts();
  for (Image& image : images_) {
    if (image.Texture != nullptr) SDL_DestroyTexture(image.Texture);
    image = Image{};
  }
  if (font_ != nullptr) TTF_CloseFont(font_);
  font_ = nullptr;
  fontPixelSize_ = 0;
  scale_ = 1.0f;
  if (ttfStarted_) TTF_Quit();
  ttfStarted_ = false;
  renderer_ = nullptr;
}

int SdlDrawing::Clear() {
  if (renderer_ == nullptr) return -1;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  return SDL_RenderClear(renderer_) == 0 ? 0 : -1;
}

bool SdlDrawing::ReadOutput(std::vector<std::uint32_t>& pixels, int& width, int& height) {
  // Reads the whole output at output resolution, not the logical screen. The top byte SDL leaves
  // in each RGB888 pixel is masked off, so pixels come out as 0xRRGGBB.
  if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
  // SDL reads only the picture's part of the output; the black around it stays as filled here.
  const SDL_Rect rect{0, 0, width, height};
  if (SDL_RenderReadPixels(renderer_, &rect, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4) != 0)
    return false;
  for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFFu;
  return true;
}

void SdlDrawing::SetImageFolders(std::vector<std::string> folders) {
  imageFolders_ = std::move(folders);
}

ImageHandle SdlDrawing::LoadImage(const char* path) {
  if (renderer_ == nullptr || path == nullptr) return kImageLoadFailed;
  std::vector<std::string> candidates;
  // An absolute path, or a path with no folders set, is tried as given. Otherwise each folder is
  // tried in order, an empty folder meaning the path as given, and a path two folders produce
  // alike is tried once.
  if (path[0] == '/' || imageFolders_.empty()) {
    candidates.emplace_back(path);
  } else {
    for (const std::string& folder : imageFolders_) {
      std::string candidate = folder.empty() ? path : folder + "/" + path;
      if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end()) {
        candidates.push_back(std::move(candidate));
      }
    }
  }
  std::string looked;
  for (const std::string& candidate : candidates) {
    std::string why;
    const ImageHandle image = LoadImageFile(candidate.c_str(), &why);
    if (image != kImageLoadFailed) return image;
    // Every failure is collected as its absolute name and reason, so the single message lists
    // every place that was tried.
    if (!looked.empty()) looked += ", ";
    looked += AbsoluteName(candidate) + " (" + why + ")";
  }
  // The game runs on without the picture; say where it was looked for.
  std::fprintf(stderr, Tr("zorvel: image %s not loaded: %s\n"), path, looked.c_str());
  return kImageLoadFailed;
}

ImageHandle SdlDrawing::LoadImageFile(const char* path, std::string* why) {
  // Handles are indexes into images_; the first slot without a texture is taken.
  const auto freeSlot = std::find_if(images_.begin(), images_.end(),
                                     [](const Image& image) { return image.Texture == nullptr; });
  if (freeSlot == images_.end()) {
    *why = Tr("too many images");
    return kImageLoadFailed;
  }
  // Checked before libpng opens the file, so a missing file is reported with the system's error
  // text.
  if (access(path, F_OK) != 0) {
    *why = std::strerror(errno);
    return kImageLoadFailed;
  }

  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path) == 0) {
    *why = png.message;
    png_image_free(&png);
    return kImageLoadFailed;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  // A renderer that reports 0 as its limit is held to kMaxImageSide; otherwise the smaller of its
  // limit and kMaxImageSide applies. Empty images are refused as well.
  const auto maxWidth =
      static_cast<png_uint_32>(info.max_texture_width > 0 ? info.max_texture_width : kMaxImageSide);
  const auto maxHeight =
      static_cast<png_uint_32>(info.max_texture_height > 0 ? info.max_texture_height : kMaxImageSide);
  if (png.width == 0 || png.height == 0 || png.width > std::min<png_uint_32>(maxWidth, kMaxImageSide) ||
      png.height > std::min<png_uint_32>(maxHeight, kMaxImageSide)) {
    *why = Tr("image too large");
    png_image_free(&png);
    return kImageLoadFailed;
  }
  // libpng converts any PNG colour type to 8-bit RGBA in byte order, which is the layout
  // SDL_PIXELFORMAT_RGBA32 names on either byte order.
  png.format = PNG_FORMAT_RGBA;
  const int width = static_cast<int>(png.width);
  const int height = static_cast<int>(png.height);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // A row stride of 0 lets libpng derive it from the width.
  if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) == 0) {
    *why = png.message;
    png_image_free(&png);
    return kImageLoadFailed;
  }
  png_image_free(&png);

  SDL_Texture* texture =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (texture == nullptr || SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4) != 0) {
    *why = SDL_GetError();
    if (texture != nullptr) SDL_DestroyTexture(texture);
    return kImageLoadFailed;
  }
  *freeSlot = Image{texture, width, height};
  return static_cast<ImageHandle>(freeSlot - images_.begin());
}

Color SdlDrawing::ColorFromRgb(int red, int green, int blue) {
  // Each channel is clamped before packing: (300, -5, 128) gives 0xFF0080.
  return (Color{ClampChannel(red)} << 16) | (Color{ClampChannel(green)} << 8) | Color{ClampChannel(blue)};
}

void SdlDrawing::DrawBox(int left, int top, int right, int bottom, Color color, bool filled) {
  // Clamped instead of rejected, so a huge box still draws its visible part. right and bottom are
  // exclusive, and an empty or inverted box draws nothing.
  left = ClampCoordinate(left);
  top = ClampCoordinate(top);
  right = ClampCoordinate(right);
  bottom = ClampCoordinate(bottom);
  if (renderer_ == nullptr || right <= left || bottom <= top) return;
  const SDL_Color c = ToSdlColor(color);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
  const SDL_Rect rect{left, top, right - left, bottom - top};
  if (filled) {
    SDL_RenderFillRect(renderer_, &rect);
  } else {
    SDL_RenderDrawRect(renderer_, &rect);
  }
}

const SdlDrawing::Image* SdlDrawing::FindImage(ImageHandle image) const {
  if (image < 0 || image >= kMaxImages) return nullptr;
  const Image& found = images_[static_cast<std::size_t>(image)];
  return found.Texture != nullptr ? &found : nullptr;
}

void SdlDrawing::CopyImage(const Image& image, const SDL_Rect& source, const SDL_Rect& target,
                           bool transparent) {
  // Blend mode and colour modulation belong to the texture, so both are set on every copy; an
  // image drawn both with and without transparency gets the right mode each time.
  SDL_SetTextureBlendMode(image.Texture, transparent ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(image.Texture, brightness_[0], brightness_[1], brightness_[2]);
  SDL_RenderCopy(renderer_, image.Texture, &source, &target);
}

void SdlDrawing::DrawImage(int x, int y, ImageHandle image, bool transparent) {
  const Image* found = FindImage(image);
  if (renderer_ == nullptr || found == nullptr || !OnPlausiblePosition(x, y)) return;
  CopyImage(*found, SDL_Rect{0, 0, found->Width, found->Height}, SDL_Rect{x, y, found->Width, found->Height},
            transparent);
}

void SdlDrawing::DrawImagePart(int x, int y, int srcX, int srcY, int width, int height, ImageHandle image,
                               bool transparent) {
  const Image* found = FindImage(image);
  if (renderer_ == nullptr || found == nullptr) return;
  // Clip the source to the image and move the target with it: SDL would stretch a clipped
  // source over the whole target instead. Wide arithmetic: the arguments may be anything.
  const long long left = std::max<long long>(srcX, 0);
  const long long top = std::max<long long>(srcY, 0);
  const long long right = std::min<long long>(static_cast<long long>(srcX) + width, found->Width);
  const long long bottom = std::min<long long>(static_cast<long long>(srcY) + height, found->Height);
  if (right <= left || bottom <= top) return;
  // For example, srcX -3 with width 10 on a 5-wide image gives left 0 and right 5, so five columns
  // are copied and the target moves 3 pixels right.
  const long long targetX = x + (left - srcX);
  const long long targetY = y + (top - srcY);
  if (targetX <= -kCoordinateLimit || targetX >= kCoordinateLimit || targetY <= -kCoordinateLimit ||
      targetY >= kCoordinateLimit) {
    return;
  }
  x = static_cast<int>(targetX);
  y = static_cast<int>(targetY);
  srcX = static_cast<int>(left);
  srcY = static_cast<int>(top);
  width = static_cast<int>(right - left);
  height = static_cast<int>(bottom - top);
  CopyImage(*found, SDL_Rect{srcX, srcY, width, height}, SDL_Rect{x, y, width, height}, transparent);
}

void SdlDrawing::SetDrawBrightness(int red, int green, int blue) {
  brightness_[0] = ClampChannel(red);
  brightness_[1] = ClampChannel(green);
  brightness_[2] = ClampChannel(blue);
}

SDL_Texture* SdlDrawing::RenderText(const char* text, Color color, int* width, int* height) {
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font_, text, ToSdlColor(color));
  if (surface == nullptr) return nullptr;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
  *width = surface->w;
  *height = surface->h;
  SDL_FreeSurface(surface);
  if (texture != nullptr) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return texture;
}

const SdlDrawing::CachedText* SdlDrawing::CachedTextFor(const char* text, Color color) {
  ++textUseClock_;
  // The scan finds a hit, or else the entry with the smallest LastUse, which is the one to
  // replace.
  CachedText* oldest = &texts_[0];
  for (CachedText& entry : texts_) {
    // A hit needs both the same text and the same colour, since the rendered texture depends on
    // both.
    if (entry.Texture != nullptr && entry.TextColor == color && std::strcmp(entry.Text, text) == 0) {
      entry.LastUse = textUseClock_;
      return &entry;
    }
    if (entry.LastUse < oldest->LastUse) oldest = &entry;
  }
  // The least recently drawn text makes room; an unused entry has LastUse 0 and goes first.
  int width = 0;
  int height = 0;
  SDL_Texture* texture = RenderText(text, color, &width, &height);
  // A failed render leaves the cache as it was.
  if (texture == nullptr) return nullptr;
  if (oldest->Texture != nullptr) SDL_DestroyTexture(oldest->Texture);
  // Only texts no longer than kMaxCachedTextLength reach this point, since DrawText alone calls
  // this function.
  std::memcpy(oldest->Text, text, std::strlen(text) + 1);
  oldest->TextColor = color;
  oldest->Texture = texture;
  oldest->Width = width;
  oldest->Height = height;
  oldest->LastUse = textUseClock_;
  return oldest;
}

void SdlDrawing::DrawText(int x, int y, Color color, const char* text) {
  if (renderer_ == nullptr || font_ == nullptr || text == nullptr || text[0] == '\0') return;
  if (!OnPlausiblePosition(x, y)) return;
  // Longer texts are rendered, drawn and destroyed each time, so they never push cached texts out.
  if (std::strlen(text) <= kMaxCachedTextLength) {
    const CachedText* cached = CachedTextFor(text, color);
    if (cached == nullptr) return;
    CopyText(cached->Texture, x, y, cached->Width, cached->Height);
    return;
  }
  int width = 0;
  int height = 0;
  SDL_Texture* texture = RenderText(text, color, &width, &height);
  if (texture == nullptr) return;
  CopyText(texture, x, y, width, height);
  SDL_DestroyTexture(texture);
}

// The text was rendered at the output's scale: drawn back at its own pixel size, it is not
// scaled again.
void SdlDrawing::CopyText(SDL_Texture* texture, int x, int y, int width, int height) {
  if (scale_ == 1.0f) {
    const SDL_Rect target{x, y, width, height};
    SDL_RenderCopy(renderer_, texture, nullptr, &target);
    return;
  }
  // The target size is divided by the scale so that the renderer's scaling brings the texture back
  // to its rendered size. For example, a 36-pixel-high text at scale 1.5 targets 24 logical
  // pixels.
  const SDL_FRect target{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width) / scale_,
                         static_cast<float>(height) / scale_};
  SDL_RenderCopyF(renderer_, texture, nullptr, &target);
}

}  // namespace zorvel
