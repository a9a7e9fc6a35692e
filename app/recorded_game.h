// The game a replay shows: one game of a record, read whole before the window opens, with what it
// starts from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
};

// Reads game `game` of the record at `path` (0: the first game in it). A game's start line states
// its seed, settings and layout; a trace older than start lines plays from its run line's seed and
// settings, or else from `seedWithoutStart`, the garbage interval its garbage rows show and the
// `mapWithoutStart` layout. False with a one-line `error` when the file cannot be read, is not a
// record, or holds no such game.
bool ReadRecordedGame(const std::string& path, std::int32_t game,
                      std::optional<std::uint64_t> seedWithoutStart, const EditMap& mapWithoutStart,
                      RecordedGame& recorded, std::string& error);

}  // namespace zorvel
