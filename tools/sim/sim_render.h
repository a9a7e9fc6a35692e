// zorvel-sim render: a position of a recorded game drawn as the program's play screen, headless,
// into a PNG file; a run of positions into an animated PNG.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <ostream>
#include <string>

namespace zorvel::sim {

struct RenderArgs {
  std::string Trace;
  std::int32_t Game = 0;  // 0: the first game of the trace
  std::int32_t Piece = 1;
  std::int32_t To = 0;  // 0: Piece alone
  std::int32_t Fps = 2;
  std::string Weights;  // the AI's weight file; empty: the built-in set
  std::string Out;
};

void AddRenderCommand(CLI::App& command, RenderArgs& args);

// Exit code 0; bad input throws InputError.
int RunRender(const RenderArgs& args, std::ostream& out, std::ostream& err);

}  // namespace zorvel::sim
