// The game a replay shows: one game of a record, read whole before the window opens, with what it
// starts from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ai/evaluation_weights.h"
#include "field/edit_map.h"
#include "files/safe_file.h"
#include "record/record_io.h"

namespace zorvel {

struct RecordedGame {
  std::string Path;
  FileId File;  // the record's identity, so that no output of the run overwrites it
  RecordGame Record;
  std::int32_t Game = 0;
  std::uint64_t Seed = 1;    // the run's seed: the game plays from GameSeed(Seed, Game)
  bool SeedGuessed = false;  // neither the record nor the command line gave it: 1
  std::int32_t Garbage = 55;
  std::int32_t LookAhead = 1;
  EditMap Map{};
  char Weights[17] = {};  // digest of the AI's weights it was played with; "" where the record names none
};

// Reads game `game` of the record at `path` (0: the first game in it). A game's start line states
// its seed, settings and layout; a trace older than start lines plays from its run line's seed and
// settings, or else from `seedWithoutStart`, the garbage interval its garbage rows show and the
// `mapWithoutStart` layout. False with a one-line `error` when the file cannot be read, is not a
// record, or holds no such game.
bool ReadRecordedGame(const std::string& path, std::int32_t game,
                      std::optional<std::uint64_t> seedWithoutStart, const EditMap& mapWithoutStart,
                      RecordedGame& recorded, std::string& error);

// Whether the game was played with `weights`, read from the weight file `path` (empty: the built-in
// set); a record that names no weights was played with the built-in set. A replay with other
// weights would blame the record for what the AI does differently, so it is refused: false with a
// one-line `error` naming both sets' digests and what to give instead.
bool CheckReplayWeights(const RecordedGame& recorded, const EvaluationWeights& weights,
                        const std::string& path, std::string& error);

}  // namespace zorvel
