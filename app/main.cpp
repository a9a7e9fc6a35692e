// The desktop program: the GTK control panel and the SDL main window around the frame loop.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/command_line.h"
#include "app/program.h"
#include "app/replay_cursor.h"
#include "art/art.h"
#include "base/translation.h"
#include "platform/gtk_control_panel.h"
#include "platform/message_catalog.h"
#include "platform/sdl_platform.h"

namespace {

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Names the program as it was started: "./zorvel" from its folder, "zorvel" when installed.
void PrintDisplayHint(const char* program) {
  std::fprintf(stderr,
               zorvel::Tr("zorvel needs a desktop (X11) display. Without one, try it under Xvfb:\n"
                          "  xvfb-run -a %s\n"
                          "or start a virtual display yourself:\n"
                          "  Xvfb :99 -screen 0 1280x1024x24 & DISPLAY=:99 %s\n"),
               program, program);
}

// The windows' icon is the desktop entry's, drawn by the same code.
zorvel::WindowIcon ProgramIcon() {
  constexpr int kIconSize = 64;
  const zorvel::art::Picture picture = zorvel::art::MakeIcon(kIconSize);
  zorvel::WindowIcon icon;
  icon.Size = kIconSize;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(picture.Pixels.data());
  icon.Rgba.assign(bytes, bytes + picture.Pixels.size() * sizeof(zorvel::art::Rgba));
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "zorvel";
  // The user's language before anything is said.
  zorvel::UseMessageCatalog();
  // The command line first: --help, --version and bad usage answer without any window.
  auto options = std::make_unique<zorvel::CommandLineOptions>();
  if (const auto exitCode = zorvel::ParseCommandLine(argc, argv, *options, std::cout, std::cerr)) {
    return *exitCode;
  }
  // A replay's record is read whole before any window opens: a bad record or game ends the run here.
  zorvel::ProgramOptions files;
  files.RecordPath = options->RecordPath;
  files.ResultsPath = options->ResultsPath;
  zorvel::RecordedGame recorded;
  if (!options->ReplayPath.empty()) {
    std::string error;
    if (!zorvel::ReadRecordedGame(options->ReplayPath, options->ReplayGame, options->Seed, options->Layout,
                                  recorded, error)) {
      std::fprintf(stderr, "zorvel: %s\n", error.c_str());
      return zorvel::kExitBadUsage;
    }
    if (!zorvel::CheckReplayWeights(recorded, options->Weights, options->WeightsFile, error)) {
      std::fprintf(stderr, "zorvel: %s\n", error.c_str());
      return zorvel::kExitBadUsage;
    }
    if (options->ReplayPiece != 0 && !zorvel::ShowsPiece(recorded, options->ReplayPiece, error)) {
      std::fprintf(stderr, "zorvel: --piece %d: %s\n", options->ReplayPiece, error.c_str());
      return zorvel::kExitBadUsage;
    }
    files.Replay = &recorded;
    files.ReplayPiece = options->ReplayPiece;
  }
  if (!HasDisplay()) {
    // The panel could not be made anyway; say so as that failure does, plus how to get a display.
    std::fprintf(stderr, "%s: %s\n", zorvel::Tr(zorvel::kPanelFailureCaption),
                 zorvel::Tr(zorvel::kPanelFailureText));
    PrintDisplayHint(program);
    return 1;
  }
  zorvel::EndRunOnTerminationSignals();
  const zorvel::WindowIcon icon = ProgramIcon();
  auto panel = zorvel::CreateGtkControlPanel(options->Scale, icon);
  auto platform = zorvel::CreateSdlPlatform({options->Scale, icon});
  const int exitCode = zorvel::RunProgram(*platform, *panel, *options, files);
  platform.reset();
  panel.reset();
  if (const int signalNumber = zorvel::TerminationSignal(); signalNumber != 0) {
    // The files are closed whole; whoever sent the signal learns, as usual, that it ended the run.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
  }
  if (exitCode == 1) PrintDisplayHint(program);
  return exitCode;
}
