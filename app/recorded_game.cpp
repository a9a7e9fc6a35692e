/*
 * Reads one game of a record and checks that a replay's AI weights match the ones the game was
 * played with. ReadRecordedGame takes seed, garbage interval, look-ahead and layout from the
 * game's start line when there is one. Without it, the layout is the caller's and the rest comes
 * from the trace's run line, or else from the caller's seed and the first garbage row.
 * CheckReplayWeights compares weight digests, and a record that names none counts as the built-in
 * set.
 */
#include "app/recorded_game.h"

#include <cstring>

#include "ai/weights_file.h"
#include "base/translation.h"

namespace zorvel {

bool ReadRecordedGame(const std::string& path, std::int32_t game,
                      std::optional<std::uint64_t> seedWithoutStart, const EditMap& mapWithoutStart,
                      RecordedGame& recorded, std::string& error) {
  // Starting from a fresh value keeps the header's defaults (seed 1, garbage 55, look-ahead 1) for
  // every field no source below sets.
  recorded = RecordedGame{};
  std::optional<RunRecord> run;
  if (!ReadRecordGame(path, game, recorded.Record, recorded.File, run, error)) return false;
  recorded.Path = path;
  recorded.Game = recorded.Record.Game;
  // The game's start line names its weights, a trace's run line those of all its games.
  if (recorded.Record.Start && recorded.Record.Start->Weights[0] != '\0') {
    std::memcpy(recorded.Weights, recorded.Record.Start->Weights, sizeof recorded.Weights);
  } else if (run.has_value()) {
    std::memcpy(recorded.Weights, run->Weights, sizeof recorded.Weights);
  }
  if (const std::optional<StartRecord>& start = recorded.Record.Start) {
    recorded.Seed = start->Seed;
    recorded.Garbage = start->Garbage;
    recorded.LookAhead = start->LookAhead;
    recorded.Map = start->Map;
    return true;
  }
  // The layout comes only from a start line, so a run line still leaves the caller's map.
  recorded.Map = mapWithoutStart;
  if (run.has_value()) {
    recorded.Seed = run->Seed;
    recorded.Garbage = run->Garbage;
    recorded.LookAhead = run->LookAhead;
    return true;
  }
  // Stop reads SeedGuessed to ask for --seed when a replay disagrees.
  recorded.SeedGuessed = !seedWithoutStart.has_value();
  recorded.Seed = seedWithoutStart.value_or(1);
  // Such a trace states no settings: its first garbage row tells the interval.
  for (const PieceRecord& piece : recorded.Record.Pieces) {
    // The piece number of the first row with a garbage gap becomes the interval: a first gap at
    // piece 40 gives 40; with no gap the default 55 stays.
    if (piece.GarbageGap != 0) {
      recorded.Garbage = piece.Piece;
      break;
    }
  }
  return true;
}

bool CheckReplayWeights(const RecordedGame& recorded, const EvaluationWeights& weights,
                        const std::string& path, std::string& error) {
  const std::string builtIn = WeightsDigest(kBuiltInWeights);
  // An empty name means the built-in set, so both sides are compared as digests.
  const std::string played = recorded.Weights[0] != '\0' ? recorded.Weights : builtIn;
  const std::string mine = WeightsDigest(weights);
  if (played == mine) return true;
  const auto named = [&builtIn](const std::string& digest, const std::string& file) {
    if (digest == builtIn) return Formatted(Tr("the built-in weights (%s)"), digest.c_str());
    if (file.empty()) return Formatted(Tr("weights %s"), digest.c_str());
    return Formatted(Tr("weights %s from %s"), digest.c_str(), file.c_str());
  };
  // The hint depends on which set the game used: the built-in one needs no --weights, any other
  // needs its file.
  error = Formatted(Tr("%s: game %d was played with %s, not with %s; %s"), recorded.Path.c_str(),
                    recorded.Game, named(played, "").c_str(), named(mine, path).c_str(),
                    played == builtIn ? Tr("replay it without --weights")
                                      : Tr("give the weight file it was played with as --weights FILE"));
  return false;
}

}  // namespace zorvel
