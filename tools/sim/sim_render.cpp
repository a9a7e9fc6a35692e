/*
 * Draws positions of a recorded game into a PNG the way the play screen shows them, with no
 * window. RunRender checks everything it can before drawing: the piece range, the record, the
 * weights against the record, the output path and that the game reaches both ends of the range. It
 * then loads the play images on an offscreen platform, starts a replay cursor at the record's
 * speed and steps it piece by piece, drawing each position and reading its pixels back as one
 * frame of the encoder. The file is written only after every frame is in, through
 * WriteFileAtomically.
 */
#include "tools/sim/sim_render.h"

#include <limits>
#include <memory>
#include <vector>

#include "app/recorded_game.h"
#include "app/replay_cursor.h"
#include "files/safe_file.h"
#include "platform/png_encoder.h"
#include "platform/sdl_platform.h"
#include "render/images.h"
#include "render/play_screen.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_weights.h"

namespace zorvel::sim {
namespace {

// Game and --to start at 0 because 0 means the first game of the record and the --piece alone;
// --fps is kept between 1 and 60.
inline constexpr SettingRange kGameRange{0, std::numeric_limits<std::int32_t>::max(), 1};
inline constexpr SettingRange kPieceRange{1, std::numeric_limits<std::int32_t>::max(), 1};
inline constexpr SettingRange kToRange{0, std::numeric_limits<std::int32_t>::max(), 1};
inline constexpr SettingRange kFpsRange{1, 60, 1};

}  // namespace

void AddRenderCommand(CLI::App& command, RenderArgs& args) {
  command.description(
      "Draw a position of a recorded game as the play screen into a PNG file, or positions N..M into an "
      "animated PNG, one frame per piece.");
  command.add_option("trace", args.Trace, "A record or trace (.jsonl or .jsonl.gz)")->required();
  AddNumberOption(command, "--game", args.Game, kGameRange, "The game K of the record (0: the first in it)");
  AddNumberOption(command, "--piece", args.Piece, kPieceRange,
                  "The position after piece N: its clear and any garbage row done")
      ->required();
  AddNumberOption(command, "--to", args.To, kToRange, "Up to piece M, as an animated PNG (M at least N)");
  AddNumberOption(command, "--fps", args.Fps, kFpsRange, "Pieces shown per second in the animation");
  command.add_option(
      "--weights", args.Weights,
      "The weight file the game was played with, if not the built-in set (its digest must be the "
      "record's)");
  command.add_option("--out", args.Out, "The PNG file to write (whole, or not at all)")->required();
}

int RunRender(const RenderArgs& args, std::ostream& out, std::ostream& /*err*/) {
  // With --to at 0 a single position is drawn: --piece 5 alone gives last 5, one frame; --piece 5
  // --to 8 gives last 8.
  const std::int32_t last = args.To == 0 ? args.Piece : args.To;
  if (last < args.Piece) {
    throw InputError{"--to " + std::to_string(args.To) + " comes before --piece " +
                     std::to_string(args.Piece)};
  }
  std::string error;
  const auto recorded = std::make_unique<RecordedGame>();
  if (!ReadRecordedGame(args.Trace, args.Game, std::nullopt, EditMap{}, *recorded, error))
    throw InputError{error};
  // The files read so far, handed to WeightsOption and then to CheckOutputPath, so that --out is
  // checked against them.
  std::vector<FileId> inputs{recorded->File};
  const SearchWeights weights = WeightsOption(args.Weights, inputs);
  if (!CheckReplayWeights(*recorded, weights.Weights, args.Weights, error)) throw InputError{error};
  if (!CheckOutputPath(args.Out, inputs, error)) throw InputError{error};
  // Both ends are checked before any drawing, so a range the game does not reach fails without
  // work.
  if (!ShowsPiece(*recorded, args.Piece, error) || !ShowsPiece(*recorded, last, error))
    throw InputError{args.Trace + ": " + error};

  const std::unique_ptr<OffscreenPlatform> screen = CreateOffscreenPlatform();
  if (screen->Initialise() != 0) throw InputError{"cannot draw in memory"};
  ImageHandles images{};
  LoadPlayImages(*screen, images);
  if (images.PlayWallImage == kImageLoadFailed || images.PlayBlockImage == kImageLoadFailed) {
    throw InputError{"the game's images (png/wall.png, png/block.png) are missing"};
  }

  // The pace shown is the record's; the simulator's traces play at 1.
  const std::int32_t speed = recorded->Record.Start ? recorded->Record.Start->Speed : 1;
  const auto cursor = std::make_unique<ReplayCursor>();
  StartReplayCursor(*cursor, *recorded, speed, weights);
  // One frame per piece from --piece to last, both included: pieces 5 to 8 make 8 - 5 + 1 = 4
  // frames.
  PngEncoder encoder(OffscreenPlatform::kWidth, OffscreenPlatform::kHeight, last - args.Piece + 1, 1,
                     args.Fps);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(OffscreenPlatform::kWidth) *
                                    OffscreenPlatform::kHeight);
  // The cursor is stepped forward to each piece in turn, so each frame shows the board after that
  // piece's clear and garbage.
  for (std::int32_t piece = args.Piece; piece <= last; ++piece) {
    if (!StepToPiece(*cursor, piece, error)) throw InputError{args.Trace + ": " + error};
    screen->ClearBackBuffer();
    DrawPlayScreen(*screen, cursor->Play, images);
    screen->Present();
    if (!screen->ReadPixels(pixels.data()) || !encoder.AddFrame(pixels.data())) {
      throw InputError{"cannot read back the picture of piece " + std::to_string(piece)};
    }
  }
  // Finish gives the encoded bytes of all frames; a failed write throws, with no partial file.
  if (!WriteFileAtomically(args.Out, encoder.Finish(), error)) throw InputError{error};
  out << args.Out << ": game " << recorded->Game << ", ";
  if (last == args.Piece) {
    out << "piece " << args.Piece << "\n";
  } else {
    out << "pieces " << args.Piece << " to " << last << " at " << args.Fps << " per second\n";
  }
  return 0;
}

}  // namespace zorvel::sim
