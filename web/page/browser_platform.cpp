#include "web/page/browser_platform.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "field/screen_geometry.h"

// Implemented by the page's script (library.js).
extern "C" {
void zorvel_js_set_title(const char* title);
int zorvel_js_open_canvas(int width, int height);
void zorvel_js_close_canvas();
int zorvel_js_load_image(const char* path);
void zorvel_js_clear();
void zorvel_js_box(int left, int top, int right, int bottom, std::uint32_t color, int filled);
void zorvel_js_image_part(int x, int y, int srcX, int srcY, int width, int height, int image, int whole,
                          int transparent);
void zorvel_js_brightness(int red, int green, int blue);
void zorvel_js_text(int x, int y, std::uint32_t color, const char* text);
void zorvel_js_read_keys(std::uint8_t* keys);
int zorvel_js_mouse_buttons();
void zorvel_js_mouse_position(int* x, int* y);
void zorvel_js_reset_pacing();
void zorvel_js_panel_button(int commandId, const char* label, int x, int y, int width, int height);
void zorvel_js_panel_show();
int zorvel_js_next_command();
int zorvel_js_take_file(int which, char* name, int capacity);
int zorvel_js_save_name(char* name, int capacity);
void zorvel_js_offer_file(const char* path);
int zorvel_js_encode_screen();
void zorvel_js_take_screen_png(char* bytes);
void zorvel_js_message(const char* text, const char* caption);
int zorvel_js_touch_layout_shown();
}

namespace zorvel::web {

void BrowserPlatform::SetMainWindowTitle(const char* title) {
  zorvel_js_set_title(title);
}

int BrowserPlatform::Initialise() {
  initialised_ = zorvel_js_open_canvas(kScreenWidth, kScreenHeight) != 0;
  return initialised_ ? 0 : -1;
}

void BrowserPlatform::ShutDown() {
  if (initialised_) zorvel_js_close_canvas();
  initialised_ = false;
}

int BrowserPlatform::ProcessMessages() {
  if (hook_ && hook_() != 0) quit_ = true;
  return quit_ ? 1 : 0;
}

int BrowserPlatform::ClearBackBuffer() {
  if (!initialised_) return -1;
  zorvel_js_clear();
  return 0;
}

// The page shows the canvas when the frame's script returns; nothing to wait for here.
int BrowserPlatform::Present() {
  return initialised_ && !quit_ ? 0 : -1;
}

void BrowserPlatform::ResetFramePacing() {
  zorvel_js_reset_pacing();
}

void BrowserPlatform::ReadKeyboard(std::uint8_t keys[256]) {
  zorvel_js_read_keys(keys);
}

int BrowserPlatform::ReadMouseButtons() {
  return zorvel_js_mouse_buttons();
}

void BrowserPlatform::ReadMousePosition(int* x, int* y) {
  zorvel_js_mouse_position(x, y);
}

ImageHandle BrowserPlatform::LoadImage(const char* path) {
  return zorvel_js_load_image(path);
}

Color BrowserPlatform::ColorFromRgb(int red, int green, int blue) {
  auto channel = [](int value) { return static_cast<Color>(std::clamp(value, 0, 255)); };
  return (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

void BrowserPlatform::DrawBox(int left, int top, int right, int bottom, Color color, bool filled) {
  zorvel_js_box(left, top, right, bottom, color, filled ? 1 : 0);
}

void BrowserPlatform::DrawImage(int x, int y, ImageHandle image, bool transparent) {
  zorvel_js_image_part(x, y, 0, 0, 0, 0, image, 1, transparent ? 1 : 0);
}

void BrowserPlatform::DrawImagePart(int x, int y, int srcX, int srcY, int width, int height,
                                    ImageHandle image, bool transparent) {
  zorvel_js_image_part(x, y, srcX, srcY, width, height, image, 0, transparent ? 1 : 0);
}

void BrowserPlatform::SetDrawBrightness(int red, int green, int blue) {
  zorvel_js_brightness(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
}

void BrowserPlatform::DrawText(int x, int y, Color color, const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  zorvel_js_text(x, y, color, text);
}

bool BrowserPlatform::TouchLayout() {
  return zorvel_js_touch_layout_shown() != 0;
}

// The canvas's picture at the screen's own 640 x 480, as the browser encodes it.
bool BrowserPlatform::EncodeScreenPng(std::string& png, std::string& error) {
  png.clear();
  const int size = initialised_ ? zorvel_js_encode_screen() : 0;
  if (size <= 0) {
    error = "the browser gave no picture of the canvas";
    return false;
  }
  png.resize(static_cast<std::size_t>(size));
  zorvel_js_take_screen_png(png.data());
  return true;
}

bool BrowserControlPanel::Create(std::function<void(int commandId)> onCommand) {
  onCommand_ = std::move(onCommand);
  for (const PanelButton& button : kPanelButtons) {
    zorvel_js_panel_button(button.CommandId, button.Label, button.X, button.Y, button.Width, button.Height);
  }
  return true;
}

void BrowserControlPanel::Show() {
  zorvel_js_panel_show();
}

// Every press queued since the last frame, in order.
int BrowserControlPanel::PumpMessages() {
  for (int id = zorvel_js_next_command(); id >= 0; id = zorvel_js_next_command()) {
    if (onCommand_) onCommand_(id);
  }
  return 0;
}

namespace {

// A name the page's script writes into `buffer`; empty for none.
template <typename Ask>
std::string NameFromPage(Ask ask) {
  char name[256];
  const int length = ask(name, static_cast<int>(sizeof name));
  return std::string(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

}  // namespace

std::string FileFromPage(PageFile which) {
  return NameFromPage([which](char* name, int capacity) {
    return zorvel_js_take_file(static_cast<int>(which), name, capacity);
  });
}

// The file picker ran before the command was queued: a chosen file already waits in the page's
// script, and goes into the working folder under its own name. A cancelled picker leaves none, as
// a cancelled dialog does.
bool BrowserControlPanel::ShowOpenDialog(std::string& path) {
  const std::string name = FileFromPage(PageFile::Map);
  if (name.empty()) return false;
  path = name;
  return true;
}

// The browser asks where a download goes; the map is written under the name of the map last
// loaded and then offered (OfferFile). A save that fails offers nothing.
bool BrowserControlPanel::ShowSaveDialog(std::string& path) {
  path = NameFromPage(zorvel_js_save_name);
  return !path.empty();
}

void BrowserControlPanel::OfferFile(const std::string& path) {
  zorvel_js_offer_file(path.c_str());
}

void BrowserControlPanel::ShowMessage(const std::string& text, const std::string& caption) {
  zorvel_js_message(text.c_str(), caption.c_str());
}

}  // namespace zorvel::web
