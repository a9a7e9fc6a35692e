// The program's record against the simulator's trace, and replays of records by the rules.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ai/weights_file.h"
#include "app/panel_commands.h"
#include "app/program.h"
#include "app/replay_cursor.h"
#include "render/play_screen.h"
#include "tests/app/fakes.h"
#include "tests/support/alloc_counter.h"
#include "tools/sim/sim_play.h"
#include "tools/sim/sim_run.h"

namespace zorvel {
namespace {

using testing::FakePanel;
using testing::FakePlatform;

// Tests run in processes of their own at the same time: each has its own files.
std::string TempPath(const std::string& name) {
  // Adding the process id keeps test processes that run at once from sharing a file. Within one
  // process a given name always maps to the same path, so a second call with it throws away what
  // an earlier call left there.
  const std::string path = ::testing::TempDir() + "zorvel_record_" + std::to_string(::getpid()) + "_" + name;
  // Removing first means a reader sees only what is written after this call. When no file exists,
  // std::remove fails, and that is passed over because its result is not checked.
  std::remove(path.c_str());
  return path;
}

std::vector<std::string> ReadLines(const std::string& path) {
  // A file that cannot be opened leaves the stream failed, so the loop never runs and an empty
  // vector comes back. getline drops each '\n', so lines are compared without it.
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  // The file is truncated and every line is ended with "\n", the last one included, so ReadLines
  // turns the file back into the same vector.
  std::ofstream out(path, std::ios::trunc);
  for (const std::string& line : lines) out << line << "\n";
}

bool HasKey(const std::string& line, const char* key) {
  // Only top-level keys count. A line that is not JSON makes parse throw, and gtest reports that
  // as a failure of the calling test.
  return nlohmann::json::parse(line).contains(key);
}

// The simulator's trace of games 1..games as lines.
std::vector<std::string> SimulatorTrace(std::uint64_t seed, std::int32_t games, std::int32_t lookAhead,
                                        std::int32_t garbage, std::int32_t maxPieces, const EditMap& map = {},
                                        const EvaluationWeights& weights = kBuiltInWeights) {
  // The config carries the window's game settings (seed, number of games, look-ahead, garbage
  // interval and a per-game piece cap) on the given starting map and weights. The simulator is
  // given no fall interval.
  sim::PlayConfig config;
  config.Map = map;
  config.Weights = SearchWeights(weights);
  config.Seed = seed;
  config.Games = games;
  config.LookAhead = lookAhead;
  config.Garbage = garbage;
  config.MaxPieces = maxPieces;
  // The trace goes to a file and is read back, so callers get it as text lines in the same form as
  // a window's record.
  const std::string path = TempPath("sim.jsonl");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  sim::PlayProgress progress;
  std::string error;
  {
    // The writer lives only in this inner block, so it is finished and destroyed before the file
    // under it is closed.
    RecordWriter trace(file, false);
    // The run line is written before any game, so the trace opens with it.
    EXPECT_TRUE(sim::WriteRunLine(trace, config));
    // No per-game result is needed here, so the result callback does nothing. A failure leaves its
    // text in error, which is printed with the expectation.
    EXPECT_TRUE(sim::PlayGames(
        config, &trace, [](const GameResult&) {}, progress, error))
        << error;
    EXPECT_TRUE(trace.Finish());
  }
  // fclose flushes whatever the stdio buffer still holds, so ReadLines sees every line.
  std::fclose(file);
  return ReadLines(path);
}

// A started program with its files, driven one frame at a time.
struct Window {
  FakePlatform Platform;
  FakePanel Panel;
  std::unique_ptr<Program> Play = std::make_unique<Program>();

  // Files are opened before start-up so a record or results file exists for the first frame. A
  // failure is reported with its error text, and construction goes on.
  explicit Window(std::uint64_t seed, const ProgramOptions& options = {}) {
    std::string error;
    EXPECT_TRUE(OpenProgramFiles(*Play, options, error)) << error;
    EXPECT_EQ(StartProgram(*Play, Platform, Panel, seed), StartUpResult::Running);
    // With a replay attached, the state is set to AppState::Start after start-up, whatever
    // StartProgram left it at.
    if (options.Replay != nullptr) Play->State = AppState::Start;
  }
  // ASSERT_TRUE here returns only from Frame, not from the test. The failure is still recorded,
  // and the caller's later checks run on.
  void Frame() { ASSERT_TRUE(RunFrame(*Play, Platform, Panel)); }
  // The command is queued on the fake panel, and one frame is run so the program takes it.
  void Press(int command) {
    Panel.Press(command);
    Frame();
  }
  // Frames until `pieces` pieces have finished (or the game has ended).
  void PlayPieces(std::int32_t pieces) {
    // The loop stops after the first frame at which Recorder.Recorded has reached pieces, when the
    // state leaves Playing, or after 200000 frames so a game that never gets there cannot hang the
    // test. Calls made one after another in a game measure against the same Recorded, so they play
    // on from where the last call stopped.
    for (int i = 0; i < 200000 && Play->State == AppState::Playing && Play->Recorder.Recorded < pieces; ++i)
      Frame();
  }
};

// One run of the window against the simulator. The simulator gets no fall interval, so the
// comparison holds only if the pieces placed do not depend on it.
struct TraceCase {
  const char* Name;
  std::uint64_t Seed;
  std::int32_t LookAhead, Garbage, FallInterval;
};

TEST(Record, PieceLinesAreTheSimulatorsTraceGameByGame) {
  const TraceCase cases[] = {
      {"look-ahead 1, no garbage", 5, 1, 55, 1},
      {"look-ahead 1, garbage every 5", 11, 1, 5, 3},
      {"look-ahead 2, garbage every 10", 23, 2, 10, 10},
  };
  // The same cap serves both sides: the window stops each game once this many pieces are recorded,
  // and the simulator's maxPieces ends its games there.
  constexpr std::int32_t kPieces = 120;
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // All cases share one path. TempPath removes the file each time, so each case reads only its
    // own record.
    const std::string path = TempPath("window.jsonl");
    ProgramOptions options;
    options.RecordPath = path;
    {
      // The window exists only inside this block, so it is destroyed before its record is read
      // below.
      Window window(c.Seed, options);
      // The field order matches the Results test, where {1, 15, 1, 1} reads back as speed 1,
      // garbage 15 and look-ahead 1: fall interval, garbage interval, look-ahead, then 1.
      window.Play->Settings = GameSettings{c.FallInterval, c.Garbage, c.LookAhead, 1};
      for (int game = 1; game <= 2; ++game) {
        window.Press(kCommandStartReset);  // from the title: a new game
        window.PlayPieces(kPieces);
        // A game that reached the cap is still playing and is stopped here. One that topped out
        // earlier has already left Playing and needs no press.
        if (window.Play->State == AppState::Playing) window.Press(kCommandStartReset);  // stop it there
        window.Frame();
      }
    }
    // The simulator's piece lines, up to kPieces per game, in the record's order.
    std::vector<std::string> expected;
    // Same seed, two games and the same cap, so the simulator's games 1 and 2 must place the same
    // pieces as the window's two games.
    for (const std::string& line : SimulatorTrace(c.Seed, 2, c.LookAhead, c.Garbage, kPieces)) {
      // Run, start and end lines are left out. Only piece lines must match, and they must match as
      // whole text, key order and number format included.
      if (HasKey(line, "piece")) expected.push_back(line);
    }
    std::vector<std::string> pieces;
    std::vector<std::string> starts;
    for (const std::string& line : ReadLines(path)) {
      if (HasKey(line, "piece")) pieces.push_back(line);
      // Start lines are told apart by their "seed" key. Only the window's record is searched for
      // them.
      if (HasKey(line, "seed")) starts.push_back(line);
    }
    EXPECT_EQ(pieces, expected);
    ASSERT_EQ(starts.size(), 2u);
    // The second game's start line still holds the window's seed: one seed serves the whole run,
    // and the game number tells the games apart.
    const nlohmann::json start = nlohmann::json::parse(starts[1]);
    EXPECT_EQ(start["game"], 2);
    EXPECT_EQ(start["seed"], c.Seed);
    EXPECT_EQ(start["garbage"], c.Garbage);
    EXPECT_EQ(start["lookahead"], c.LookAhead);
  }
}

// Records a game with the garbage interval and look-ahead changed while it runs.
std::string RecordGameWithChanges(std::uint64_t seed) {
  // The window is a local, so it is destroyed when the function returns. The caller therefore
  // reads a record the window has finished with.
  const std::string path = TempPath("changes.jsonl");
  ProgramOptions options;
  options.RecordPath = path;
  Window window(seed, options);
  // Set before the first press, so the whole recorded game falls at this pace. Replays of this
  // record run at 1.
  window.Play->Settings.FallInterval = 2;
  window.Press(kCommandStartReset);
  window.PlayPieces(20);
  // After 20 pieces the hard command changes settings mid-game, then the depth change after 35 and
  // hard again after 50. That gives the record the three change lines the Replay test counts.
  window.Press(kCommandHard);
  window.PlayPieces(35);
  window.Press(kCommandChangeDepth);
  window.PlayPieces(50);
  window.Press(kCommandHard);
  window.PlayPieces(70);
  // Stopping the game here gives it the end "stopped", the result every replay of this record
  // reports.
  window.Press(kCommandStartReset);
  return path;
}

// What one replay leaves behind. When Error is set, the other fields are still at their defaults.
struct Replayed {
  std::string Error;
  ReplayRun Run{};
  std::vector<std::pair<std::string, std::string>> Messages;
  std::string Result;  // the first line of the title's result afterwards
};

// path, game and seed go to ReadRecordedGame unchanged. A non-empty recordPath makes the replaying
// window record as well, and weights are put on the watch before any frame.
Replayed Replay(const std::string& path, std::int32_t game = 0, std::optional<std::uint64_t> seed = 1,
                const std::string& recordPath = "", const EvaluationWeights& weights = kBuiltInWeights) {
  Replayed out;
  RecordedGame recorded;
  // An unreadable record returns at once with Error set, so callers check Error before anything
  // else.
  if (!ReadRecordedGame(path, game, seed, EditMap{}, recorded, out.Error)) return out;
  ProgramOptions options;
  // recorded is declared before the window, so it outlives the window that points at it.
  options.Replay = &recorded;
  options.RecordPath = recordPath;
  Window window(99, options);
  UseWeights(window.Play->Watch, weights, "");
  window.Play->Settings.FallInterval = 1;
  window.Play->Watch.AiView = true;  // so the title shows the result
  // First frames run until a game has started, then until it leaves Playing. Each loop gives up
  // after 200000 frames.
  for (int i = 0; i < 200000 && window.Play->GamesStarted == 0; ++i) window.Frame();
  for (int i = 0; i < 200000 && window.Play->State == AppState::Playing; ++i) window.Frame();
  // One more frame, so the title's result text is among the presented draws.
  window.Frame();
  out.Run = window.Play->Replaying;
  out.Messages = window.Panel.Messages;
  const char* result = testing::TextAt(window.Platform.Presented, kResultX, kResultY);
  // nullptr means nothing was drawn at the result position. Result is then empty, and any
  // comparison with a result line fails.
  out.Result = result != nullptr ? result : "";
  return out;
}

// The draws of the play screen for `game`: what the window shows of a position, without the
// watch's texts over it.
std::vector<testing::DrawCall> PlayScreenOf(const Game& game) {
  // Images are loaded into this fresh fake platform, so its Frame holds only this one screen's
  // draw calls.
  FakePlatform screen;
  ImageHandles images{};
  LoadPlayImages(screen, images);
  DrawPlayScreen(screen, game, images);
  return screen.Frame;
}

bool ShowsPlayScreen(const std::vector<testing::DrawCall>& presented,
                     const std::vector<testing::DrawCall>& want) {
  // presented must begin with the play screen's draws, compared as raw bytes of DrawCall. Draws
  // after them, such as the watch's texts, are not compared.
  return presented.size() >= want.size() &&
         std::memcmp(presented.data(), want.data(), want.size() * sizeof(testing::DrawCall)) == 0;
}

// A replay looked through piece by piece: every piece's position as the replay cursor reaches it,
// with garbage and a change of look-ahead on the way.
class ReplayTimeline : public ::testing::Test {
 protected:
  // Every one of these pieces lies well inside the record RecordGameWithChanges makes, which plays
  // on to 70 pieces.
  static constexpr std::int32_t kPieces = 45;
  void SetUp() override {
    std::string error;
    // Seed 1 is given both when reading the record and when starting the cursor.
    ASSERT_TRUE(ReadRecordedGame(RecordGameWithChanges(8), 0, 1, EditMap{}, Recorded, error)) << error;
    ReplayCursor cursor;
    StartReplayCursor(cursor, Recorded, 1);
    // One slot more than pieces, so piece n sits at index n and index 0 stays default.
    Expected.resize(kPieces + 1);
    for (std::int32_t n = 1; n <= kPieces; ++n) {
      // The cursor steps forward one piece at a time. Each stored Game is its position once piece
      // n has been placed.
      ASSERT_TRUE(StepToPiece(cursor, n, error)) << error;
      Expected[static_cast<std::size_t>(n)] = cursor.Play;
    }
  }
  std::unique_ptr<Window> Open(std::int32_t piece) {
    ProgramOptions options;
    options.Replay = &Recorded;
    // 0 opens the replay from its start. A positive piece opens it paused at that piece, as the
    // second test checks.
    options.ReplayPiece = piece;
    auto window = std::make_unique<Window>(1, options);
    window->Play->Settings.FallInterval = 1;
    return window;
  }
  static void Tap(Window& window, int key) {
    window.Platform.Hold(key);
    window.Frame();
    window.Platform.Hold(key, false);
    window.Frame();
  }
  // The piece on the screen, checked against the cursor's position of it, drawn and named.
  std::int32_t Shown(const Window& window) {
    // Numbers outside 1..kPieces, such as 0 while the game itself is shown, come back unchecked
    // because Expected holds nothing for them.
    const std::int32_t piece = PieceOnScreen(window.Play->Looking, window.Play->Play);
    if (piece < 1 || piece > kPieces) return piece;
    const Game& want = Expected[static_cast<std::size_t>(piece)];
    // The shown game must match the cursor's position byte for byte, so the timeline and the
    // cursor agree on every field of every piece.
    EXPECT_EQ(std::memcmp(&ShownGame(window.Play->Looking, window.Play->Play), &want, sizeof want), 0)
        << "piece " << piece;
    // The presented frame must also begin with exactly what drawing that position alone produces.
    EXPECT_TRUE(ShowsPlayScreen(window.Platform.Presented, PlayScreenOf(want))) << "piece " << piece;
    const char* label = testing::TextAt(window.Platform.Presented, kPauseTextX, kLookBackTextY);
    // A past piece is named, and so is the piece a replay opened at (--piece) while it stands.
    if (window.Play->Looking.Shown != 0 || window.Play->OpenedAtPiece == piece) {
      EXPECT_STREQ(label, ("Piece " + std::to_string(piece)).c_str());
    } else {
      EXPECT_EQ(label, nullptr) << "the game itself is shown unnamed";
    }
    return piece;
  }

  RecordedGame Recorded;
  std::vector<Game> Expected;
};

TEST_F(ReplayTimeline, BackThenOnShowsEveryPiecesPositionOnceInOrderAndTheReplayGoesOnUnchanged) {
  auto window = Open(0);
  // Run until at least kPieces pieces are checked, so every piece the test steps to has already
  // been played.
  for (int i = 0; i < 20000 && window->Play->Replaying.Checked < kPieces; ++i) window->Frame();
  Tap(*window, kKeyLeft);  // pauses the replay and goes back
  ASSERT_TRUE(window->Play->Watch.Paused);
  // Last can be above kPieces, because the loop above stops only once Checked has reached it.
  const std::int32_t last = window->Play->Looking.Last;
  ASSERT_GE(last, kPieces);
  // A copy of the game as it stood, to show at the end that looking back changed nothing in it.
  const Game stood = window->Play->Play;

  // The first Left has already shown a piece, so that piece leads the list.
  std::vector<std::int32_t> back{Shown(*window)};
  // Left is tapped until piece 1. The size cap ends the loop if piece 1 is never reached.
  while (back.size() < 100 && back.back() > 1) {
    Tap(*window, kKeyLeft);
    back.push_back(Shown(*window));
  }
  std::vector<std::int32_t> on{back.back()};
  // Right is tapped from piece 1 up to the latest piece. A 0, meaning the game itself is shown,
  // also ends the loop.
  while (on.size() < 100 && on.back() != 0 && on.back() < last) {
    Tap(*window, kKeyRight);
    on.push_back(Shown(*window));
  }
  // want holds 1, 2, …, last, so stepping on must visit each piece once, in order, with none
  // skipped or repeated.
  std::vector<std::int32_t> want(static_cast<std::size_t>(last));
  for (std::int32_t n = 1; n <= last; ++n) want[static_cast<std::size_t>(n - 1)] = n;
  EXPECT_EQ(on, want) << "on from the first piece";
  std::reverse(want.begin(), want.end());
  // Going back from the game visits last down to 1, unless the first Left already showed last - 1.
  // For example, with last 47 and a first Left showing 46, want becomes 46 down to 1.
  if (back.front() != last) want.erase(want.begin());  // the game stood on its latest piece
  EXPECT_EQ(back, want) << "back from the game";

  // Ten at a time, and the ends.
  const struct {
    int Key;
    std::int32_t Piece;
  } jumps[] = {{kKeyHome, 1},   {kKeyPageDown, 11}, {kKeyPageDown, 21},     {kKeyPageUp, 11},
               {kKeyPageUp, 1}, {kKeyEnd, last},    {kKeyPageUp, last - 10}};
  // Home goes to piece 1 and End to the latest piece. PageDown and PageUp move ten pieces; from
  // the latest piece, PageUp lands ten below it.
  for (const auto& jump : jumps) {
    Tap(*window, jump.Key);
    EXPECT_EQ(Shown(*window), jump.Piece) << "key " << jump.Key;
  }
  EXPECT_EQ(std::memcmp(&window->Play->Play, &stood, sizeof stood), 0) << "looking changes nothing";

  // P goes on with the replay from where it was paused.
  Tap(*window, kKeyP);
  EXPECT_EQ(window->Play->Looking.Shown, 0) << "going on shows the game";
  // The replay then runs to its end and must still agree with the record after all the looking
  // back.
  for (int i = 0; i < 200000 && window->Play->State == AppState::Playing; ++i) window->Frame();
  EXPECT_TRUE(window->Play->Replaying.Agreed) << window->Play->Replaying.Message;
}

TEST_F(ReplayTimeline, OpensPausedAtTheGivenPieceAndStepsOnWithRight) {
  auto window = Open(30);
  // One frame is enough to show the replay paused at piece 30.
  window->Frame();
  EXPECT_TRUE(window->Play->Watch.Paused);
  EXPECT_STREQ(testing::TextAt(window->Platform.Presented, kPauseTextX, kLookBackTextY), "Piece 30");
  EXPECT_EQ(Shown(*window), 30);
  Tap(*window, kKeyLeft);
  EXPECT_EQ(Shown(*window), 29);
  Tap(*window, kKeyRight);
  EXPECT_EQ(Shown(*window), 30);
  Tap(*window, kKeyRight);  // past the latest piece: the replay places one more
  EXPECT_EQ(Shown(*window), 31);
  // Checked follows to 31, so stepping past the latest piece checks one more piece against the
  // record.
  EXPECT_EQ(window->Play->Replaying.Checked, 31);
}

TEST(Replay, ARecordWithSettingsChangedMidGameReplaysToItsEnd) {
  const std::string path = RecordGameWithChanges(8);
  int changes = 0;
  int garbageRows = 0;
  for (const std::string& line : ReadLines(path)) {
    changes += HasKey(line, "change") ? 1 : 0;
    // A piece line counts only if its garbage value is not null. Plain pieces hold null there.
    garbageRows += HasKey(line, "piece") && !nlohmann::json::parse(line)["garbage"].is_null() ? 1 : 0;
  }
  // Three change lines: the hard command twice and the depth change once.
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(garbageRows, 1) << "piece 50 raises one, at the interval the change put in force";
  const std::string again = TempPath("again.jsonl");
  // The replaying window records to a second file, which is compared with the first below.
  const Replayed replayed = Replay(path, 0, 1, again);
  ASSERT_EQ(replayed.Error, "");
  EXPECT_FALSE(replayed.Run.Disagrees) << replayed.Run.Message;
  // Finished, with at least the 70 pieces the recorded game played: the replay ran through every
  // piece line to the end.
  EXPECT_TRUE(replayed.Run.Finished);
  EXPECT_GE(replayed.Run.Checked, 70);
  ASSERT_EQ(replayed.Messages.size(), 1u);
  EXPECT_EQ(replayed.Messages[0].first, "game 1: " + std::to_string(replayed.Run.Checked) + " pieces agreed");
  EXPECT_EQ(replayed.Result, "Last game 1: stopped");
  // Recorded while replayed: the same record, line for line, but for the pace in the start line.
  std::vector<std::string> original = ReadLines(path);
  std::vector<std::string> replayedLines = ReadLines(again);
  ASSERT_EQ(replayedLines.size(), original.size());
  // Comparison starts at the second line, skipping the start line that states the pace; the record
  // was made at fall interval 2 and the replay runs at 1.
  for (std::size_t i = 1; i < original.size(); ++i)
    EXPECT_TRUE(replayedLines[i] == original[i]) << "line " << i + 1;
}

// A trace states its seed and settings in its start lines; one older than them needs --seed.
TEST(Replay, ASimulatorTraceReplaysFromTheSeedItWasPlayedWith) {
  const std::string path = TempPath("sim_replay.jsonl");
  // Seed 4, three games, look-ahead 1, garbage every 10, and 90 pieces per game.
  const std::vector<std::string> trace = SimulatorTrace(4, 3, 1, 10, 90);
  WriteLines(path, trace);
  // No seed is given: the trace's own start lines state it.
  const Replayed replayed = Replay(path, 3, std::nullopt);
  ASSERT_EQ(replayed.Error, "");
  EXPECT_FALSE(replayed.Run.Disagrees) << replayed.Run.Message;
  EXPECT_EQ(replayed.Run.Checked, 90);
  // max-pieces: the simulator's cap ended the game, not a top-out.
  EXPECT_EQ(replayed.Result, "Last game 3: max-pieces");
  ASSERT_EQ(replayed.Messages.size(), 1u);
  EXPECT_EQ(replayed.Messages[0].first, "game 3: 90 pieces agreed");
  EXPECT_EQ(Replay(path, 3, 5).Run.Checked, 90) << "the record's seed, not --seed";

  std::vector<std::string> older;
  // Dropping the run and map lines leaves a trace with no stated seed or settings, so the replay
  // needs the seed given.
  for (const std::string& line : trace)
    if (!HasKey(line, "run") && !HasKey(line, "map")) older.push_back(line);
  WriteLines(path, older);
  EXPECT_EQ(Replay(path, 3, 4).Run.Checked, 90);
  const Replayed wrongSeed = Replay(path, 3, 5);
  EXPECT_TRUE(wrongSeed.Run.Disagrees);
  // With seed 5 the very first piece already differs, so no piece is counted as checked.
  EXPECT_EQ(wrongSeed.Run.Checked, 0);
  const Replayed noSeed = Replay(path, 3, std::nullopt);
  // With no seed at all, the replay is refused as a disagreement, with a message that asks for
  // --seed.
  ASSERT_TRUE(noSeed.Run.Disagrees) << noSeed.Error;
  ASSERT_EQ(noSeed.Messages.size(), 1u);
  EXPECT_NE(noSeed.Messages[0].first.find("the record states no seed: give its run's seed with --seed"),
            std::string::npos)
      << noSeed.Messages[0].first;
}

// A record cut cleanly after a piece line reads whole but for its end line; the replay agrees to
// there and says the end line is missing rather than pass for a game played out.
TEST(Replay, ARecordWithoutItsEndLineSaysSoWhereTheReplayEnds) {
  const std::string path = TempPath("no_end.jsonl");
  std::vector<std::string> lines;
  // Seed 4, one game of 30 pieces. The end line is dropped and the rest kept as written.
  for (const std::string& line : SimulatorTrace(4, 1, 1, 10, 30))
    if (!HasKey(line, "end")) lines.push_back(line);
  WriteLines(path, lines);
  const Replayed replayed = Replay(path, 1, std::nullopt);
  ASSERT_EQ(replayed.Error, "");
  // No disagreement: all 30 pieces match, and only the message tells of the missing end line.
  EXPECT_FALSE(replayed.Run.Disagrees) << replayed.Run.Message;
  ASSERT_EQ(replayed.Messages.size(), 1u);
  EXPECT_EQ(replayed.Messages[0].first,
            "game 1: 30 pieces agreed; the record ends here without its end line");
}

// A record names the weights its games were played with (one that names none, the built-in set),
// and only those replay it: any other set is refused before the replay starts, naming both.
TEST(Replay, OnlyTheWeightsAGameWasPlayedWithReplayIt) {
  EvaluationWeights tuned = kBuiltInWeights;
  // Only the hole weight changes, which is enough to give a different digest.
  tuned.Hole = 100;
  const std::string builtIn = WeightsDigest(kBuiltInWeights);
  const std::string other = WeightsDigest(tuned);
  // If the two digests were equal, the cases below could not tell the sets apart.
  ASSERT_NE(builtIn, other);
  constexpr std::int32_t kPieces = 40;
  const std::string window = TempPath("tuned.jsonl");
  {
    ProgramOptions options;
    options.RecordPath = window;
    Window played(6, options);
    // The window plays with the tuned set, so its record names that set's digest.
    UseWeights(played.Play->Watch, tuned, "sets/tuned.json");
    played.Play->Settings.FallInterval = 1;
    played.Press(kCommandStartReset);
    played.PlayPieces(kPieces);
    played.Press(kCommandStartReset);
  }
  // The same record as one written before records named their weights.
  const std::string unnamed = TempPath("unnamed.jsonl");
  std::vector<std::string> lines = ReadLines(window);
  // The digest appears inside lines as this exact text. Erasing it leaves valid JSON without the
  // weights key.
  const std::string key = ",\"weights\":\"" + other + "\"";
  // The first line must hold the digest, or the erasing below would not change the record.
  ASSERT_NE(lines[0].find(key), std::string::npos) << lines[0];
  for (std::string& line : lines)
    if (const std::size_t at = line.find(key); at != std::string::npos) line.erase(at, key.size());
  WriteLines(unnamed, lines);
  // A trace names them in its run line.
  const std::string trace = TempPath("tuned_trace.jsonl");
  // The trace's run line names the tuned set.
  WriteLines(trace, SimulatorTrace(6, 1, 1, 55, kPieces, {}, tuned));

  // The closing advice of the refusals where the record's set is not the built-in one.
  const std::string replayWithFile = "give the weight file it was played with as --weights FILE";
  struct Case {
    const char* Name;
    std::string Path;
    // A reference member; it binds to tuned or kBuiltInWeights, both of which live for the whole
    // test.
    const EvaluationWeights& Weights;
    const char* File;
    std::string Says;  // "" where the replay goes ahead
  };
  const Case cases[] = {
      {"the window's record, its set", window, tuned, "sets/tuned.json", ""},
      {"the window's record, the built-in set", window, kBuiltInWeights, "",
       "game 1 was played with weights " + other + ", not with the built-in weights (" + builtIn + "); " +
           replayWithFile},
      {"a record naming none, the built-in set", unnamed, kBuiltInWeights, "", ""},
      {"a record naming none, another set", unnamed, tuned, "sets/tuned.json",
       "game 1 was played with the built-in weights (" + builtIn + "), not with weights " + other +
           " from sets/tuned.json; replay it without --weights"},
      {"a trace, its set", trace, tuned, "tuned.json", ""},
      {"a trace, the built-in set", trace, kBuiltInWeights, "", replayWithFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RecordedGame recorded;
    std::string error;
    ASSERT_TRUE(ReadRecordedGame(c.Path, 0, std::nullopt, EditMap{}, recorded, error)) << error;
    // CheckReplayWeights returns true exactly in the cases that expect no message.
    EXPECT_EQ(CheckReplayWeights(recorded, c.Weights, c.File, error), c.Says.empty());
    if (!c.Says.empty()) {
      EXPECT_NE(error.find(c.Says), std::string::npos) << error;
      // Every refusal fits on one line.
      EXPECT_EQ(error.find('\n'), std::string::npos);
      continue;
    }
    // Only the accepted cases are replayed, with the same weights, and they must agree for at
    // least kPieces pieces.
    const Replayed replayed = Replay(c.Path, 0, std::nullopt, "", c.Weights);
    EXPECT_TRUE(replayed.Run.Agreed) << replayed.Run.Message;
    EXPECT_GE(replayed.Run.Checked, kPieces);
  }
}

// A game that tops out where its record does has agreed too, and says so once the game-over
// animation has run.
TEST(Replay, AReplayThatEndsInItsRecordedTopOutSaysHowManyPiecesAgreed) {
  EditMap tall{};
  for (std::int32_t r = 1; r <= kEditMapRows; ++r)
    for (std::int32_t c = 1; c <= kColumns; ++c) tall.Cells[c][r] = c == r % kColumns + 1 ? 0 : 8;
  const std::string path = TempPath("topout.jsonl");
  // Seed 2, garbage every 5, and a cap of 1000 the game never reaches: on this tall map it ends by
  // topping out.
  WriteLines(path, SimulatorTrace(2, 1, 1, 5, 1000, tall));
  const Replayed replayed = Replay(path);
  ASSERT_EQ(replayed.Error, "");
  EXPECT_FALSE(replayed.Run.Disagrees) << replayed.Run.Message;
  EXPECT_EQ(replayed.Result, "Last game 1: topout");
  ASSERT_GT(replayed.Run.Checked, 0);
  ASSERT_EQ(replayed.Messages.size(), 1u);
  // A single piece is counted in the singular.
  EXPECT_EQ(replayed.Messages[0].first, "game 1: " + std::to_string(replayed.Run.Checked) +
                                            (replayed.Run.Checked == 1 ? " piece agreed" : " pieces agreed"));
}

// A record opened while a game runs (the page's "Open record"): that game ends as stopped with its
// record whole, and the record's game replays from the next frame on to its end.
TEST(Replay, ARecordOpenedDuringAGameEndsItAndReplaysToTheRecordsEnd) {
  const std::string trace = TempPath("opened.jsonl");
  // Seed 5, one game of 12 pieces.
  WriteLines(trace, SimulatorTrace(5, 1, 1, 55, 12));
  RecordedGame recorded;
  std::string error;
  ASSERT_TRUE(ReadRecordedGame(trace, 0, std::nullopt, EditMap{}, recorded, error)) << error;
  ProgramOptions options;
  options.RecordPath = TempPath("live.jsonl");
  Window window(3, options);
  window.Play->Settings.FallInterval = 1;
  window.Press(kCommandStartReset);
  // The live game, with its own seed 3, is four pieces in and still playing when the record is
  // opened.
  window.PlayPieces(4);
  ASSERT_EQ(window.Play->State, AppState::Playing);

  // No frame has run since the record was opened, yet the live record must already end with its
  // end line.
  OpenReplay(*window.Play, recorded, 0);
  const std::vector<std::string> live = ReadLines(options.RecordPath);
  ASSERT_FALSE(live.empty());
  EXPECT_TRUE(HasKey(live.back(), "end")) << live.back();
  // Frames run until the panel shows its one message, which comes once all 12 pieces are checked.
  for (int i = 0; i < 200000 && window.Panel.Messages.empty(); ++i) window.Frame();
  ASSERT_EQ(window.Panel.Messages.size(), 1u);
  EXPECT_EQ(window.Panel.Messages[0].first, "game 1: 12 pieces agreed");
}

// A changed field is named alone, however the change moves the piece; several are named in the
// line's order.
TEST(Replay, ATamperedRecordStopsAtThatPieceNamingEveryFieldThatDiffers) {
  const std::string original = RecordGameWithChanges(8);
  const std::vector<std::string> lines = ReadLines(original);
  std::size_t at = 0;
  while (at < lines.size() && !HasKey(lines[at], "piece")) ++at;
  for (; at < lines.size(); ++at) {
    const nlohmann::json json = nlohmann::json::parse(lines[at]);
    if (json.contains("piece") && json["piece"] == 17) break;
  }
  ASSERT_LT(at, lines.size());
  const nlohmann::json piece = nlohmann::json::parse(lines[at]);
  // Piece 17 clears no rows and raises no garbage, so each change below makes the replay differ in
  // the changed field alone.
  ASSERT_EQ(piece["cleared"], 0) << "piece 17 must be a plain piece for these cases";
  ASSERT_TRUE(piece["garbage"].is_null()) << "piece 17 must be a plain piece for these cases";
  const std::string kind = piece["kind"];
  // Z unless the kind is Z, then I, so otherKind always differs from kind; otherNext is chosen the
  // same way.
  const std::string otherKind = kind == "Z" ? "I" : "Z";
  const std::string next1 = piece["next"][1];
  const std::string otherNext = next1 == "Z" ? "I" : "Z";
  const std::int32_t rotation = piece["rotation"];
  const std::int32_t column = piece["column"];
  const std::int32_t row = piece["row"];
  const ReferenceSpan columns = ReferenceColumns(PieceKindFromLetter(kind[0]), rotation);
  // otherColumn moves one column and never past columns.Last: column + 1 while below Last, else
  // column - 1. With column 4 and Last 8 it is 5; with column 8 and Last 8 it is 7.
  const std::int32_t otherColumn = column < columns.Last ? column + 1 : column - 1;
  const std::string columnSays =
      "column " + std::to_string(column) + ", the record says " + std::to_string(otherColumn);
  // Row 19 is written into the record. The message first states the row the piece really rests on.
  const std::string rowSays = "it rests on row " + std::to_string(row) + ", the record says 19";

  struct Case {
    const char* Name;
    std::function<void(nlohmann::json&)> Change;
    std::string Says;  // everything after "Game 1, piece 17: "
  };
  const Case cases[] = {
      {"another kind", [&](nlohmann::json& j) { j["kind"] = otherKind; },
       "the piece is " + kind + ", the record says " + otherKind},
      {"another second preview piece", [&](nlohmann::json& j) { j["next"][1] = otherNext; },
       "the next pieces are " + std::string(piece["next"][0]) + " " + next1 + ", the record says " +
           std::string(piece["next"][0]) + " " + otherNext},
      {"another column", [&](nlohmann::json& j) { j["column"] = otherColumn; }, columnSays},
      {"another resting row", [](nlohmann::json& j) { j["row"] = 19; }, rowSays},
      {"other rows cleared", [](nlohmann::json& j) { j["cleared"] = 3; },
       "it clears 0 rows, the record says 3"},
      {"a garbage row that was not", [](nlohmann::json& j) { j["garbage"] = 4; },
       "the garbage gap is 0, the record says 4 (0: no garbage row)"},
      {"a board cell", [](nlohmann::json& j) { j["board"][19][9] = 5; },
       "the board differs at column 10, row 20: 0, the record says 5"},
      {"column and row", [&](nlohmann::json& j) { j["column"] = otherColumn, j["row"] = 19; },
       columnSays + "; " + rowSays},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from fresh copies of the lines and of piece 17, so changes never add up
    // across cases.
    std::vector<std::string> tampered = lines;
    nlohmann::json json = piece;
    c.Change(json);
    tampered[at] = json.dump();
    const std::string path = TempPath("tampered.jsonl");
    WriteLines(path, tampered);
    const Replayed replayed = Replay(path);
    ASSERT_EQ(replayed.Error, "");
    ASSERT_TRUE(replayed.Run.Disagrees);
    // Pieces 1 to 16 agree; the replay stops at 17 without counting it.
    EXPECT_EQ(replayed.Run.Checked, 16);
    ASSERT_EQ(replayed.Messages.size(), 1u);
    EXPECT_EQ(replayed.Messages[0].first, "The replay stops. Game 1, piece 17: " + c.Says);
    EXPECT_EQ(replayed.Result, "Last game 1: stopped");
  }
}

TEST(Replay, FilesThatAreNoRecordOrLackTheGameAreRefusedWithOneLine) {
  const std::string record = TempPath("good.jsonl");
  // Seed 1, two games of 5 pieces each.
  WriteLines(record, SimulatorTrace(1, 2, 1, 55, 5));
  const std::string text = TempPath("text.jsonl");
  // A first line that is not JSON, followed by one that is.
  WriteLines(text, {"a,b,c", "{\"game\":1}"});
  const std::string truncated = TempPath("cut.jsonl");
  std::vector<std::string> lines = ReadLines(record);
  lines[2] = lines[2].substr(0, 40);
  WriteLines(truncated, lines);
  struct Case {
    std::string Path;
    std::int32_t Game;
    std::string Error;
  };
  const Case cases[] = {
      {TempPath("missing.jsonl"), 0, "No such file or directory"},
      {::testing::TempDir(), 0, "not a regular file"},
      {text, 0, "text.jsonl:1: not a JSON object (not a game record)"},
      {truncated, 0, "cut.jsonl:3: not a JSON object"},
      {record, 3, "no game 3 (it holds games 1 to 2)"},
  };
  for (const Case& c : cases) {
    RecordedGame recorded;
    std::string error;
    EXPECT_FALSE(ReadRecordedGame(c.Path, c.Game, 1, EditMap{}, recorded, error)) << c.Path;
    EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(Results, OneLinePerFinishedGameWithSeedAndSettings) {
  const std::string path = TempPath("results.jsonl");
  // A line already in the file must survive the whole run.
  WriteLines(path, {"{\"kept\":true}"});  // appended to, never replaced
  ProgramOptions options;
  options.ResultsPath = path;
  EvaluationWeights tuned = kBuiltInWeights;
  tuned.Hole = 100;
  {
    Window window(31, options);
    UseWeights(window.Play->Watch, tuned, "tuned.json");
    // Fall interval 1, garbage every 15, look-ahead 1, and 1 for the field the results line calls
    // speed.
    window.Play->Settings = GameSettings{1, 15, 1, 1};
    for (int game = 1; game <= 2; ++game) {
      window.Press(kCommandStartReset);
      // The first game stops at 10 pieces and the second at 20; each ends as stopped.
      window.PlayPieces(10 * game);
      window.Press(kCommandStartReset);
    }
  }
  const std::vector<std::string> lines = ReadLines(path);
  // The kept line plus one line for each finished game.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "{\"kept\":true}");
  // The first game's line begins with its number, its end, its piece count and its clears list, in
  // that key order.
  EXPECT_EQ(lines[1].substr(0, 48), "{\"game\":1,\"end\":\"stopped\",\"pieces\":10,\"clears\":[");
  const nlohmann::json second = nlohmann::json::parse(lines[2]);
  EXPECT_EQ(second["game"], 2);
  // The second game's line also carries the window's seed 31 and the tuned set's digest.
  EXPECT_EQ(second["seed"], 31);
  EXPECT_EQ(second["speed"], 1);
  EXPECT_EQ(second["garbage"], 15);
  EXPECT_EQ(second["lookahead"], 1);
  EXPECT_EQ(second["weights"], WeightsDigest(tuned));
}

TEST(Record, AFileThatCannotBeWrittenIsToldOnceAndTheGameGoesOn) {
  const std::string path = TempPath("full.jsonl");
  struct rlimit old {};
  // The current limit is saved so it can be restored after the window is gone.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
  struct rlimit small = old;
  small.rlim_cur = 6000;  // room for a few piece lines
  // From here on, writes that would take any file past 6000 bytes fail.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ProgramOptions options;
  options.RecordPath = path;
  std::vector<std::pair<std::string, std::string>> messages;
  std::int32_t recorded = 0;
  {
    Window window(3, options);
    window.Play->Settings.FallInterval = 1;
    window.Press(kCommandStartReset);
    window.PlayPieces(40);
    // By 40 pieces the record has passed the limit, and exactly one message has come.
    messages = window.Panel.Messages;
    ASSERT_EQ(messages.size(), 1u);
    window.PlayPieces(60);
    // Recorded goes on counting pieces after writes have failed.
    recorded = window.Play->Recorder.Recorded;
    EXPECT_EQ(window.Panel.Messages.size(), 1u) << "told once";
  }
  // Restored only after the window is destroyed, so whatever it writes on the way out is still
  // under the small limit.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(recorded, 60) << "the game went on";
  EXPECT_NE(messages[0].first.find("cannot write " + path), std::string::npos) << messages[0].first;
  std::ifstream in(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(content.back(), '\n') << "no part of a line is left";
  // Every whole line left in the file must be valid JSON.
  for (const std::string& line : ReadLines(path)) EXPECT_TRUE(nlohmann::json::accept(line)) << line;
}

// C in a replay: the next game of the run plays on from the position on the screen, and is recorded
// and replayed like any game. With the record's settings it plays the record's own pieces on.
TEST(Continue, FromAReplayedPositionTheAiPlaysTheRecordsPiecesOnAndItsRecordReplays) {
  constexpr std::int32_t kPieces = 60;
  constexpr std::int32_t kFrom = 30;
  const GameSettings settings{1, 5, 1, 1};  // garbage every 5: the rhythm and the gaps carry on
  const std::string original = TempPath("original.jsonl");
  {
    ProgramOptions options;
    options.RecordPath = original;
    Window window(3, options);
    window.Play->Settings = settings;
    window.Press(kCommandStartReset);
    // Ten pieces past kPieces, so the original holds every piece the continuation is compared
    // with. The game must still be playing and is stopped here.
    window.PlayPieces(kPieces + 10);
    ASSERT_EQ(window.Play->State, AppState::Playing);
    window.Press(kCommandStartReset);
  }
  const std::vector<std::string> originalLines = ReadLines(original);
  RecordedGame recorded;
  std::string error;
  ASSERT_TRUE(ReadRecordedGame(original, 0, 1, EditMap{}, recorded, error)) << error;

  const std::string continued = TempPath("continued.jsonl");
  {
    ProgramOptions options;
    options.Replay = &recorded;
    // Opening one page past kFrom and tapping PageUp once lands on kFrom, as the check below
    // confirms.
    options.ReplayPiece = kFrom + kTimelinePage;
    options.RecordPath = continued;
    // Seed 5, not the original's 3. The continuation must still play the record's own pieces on.
    Window window(5, options);
    window.Play->Settings = settings;
    window.Frame();
    ASSERT_TRUE(window.Play->Watch.Paused);
    window.Platform.Hold(kKeyPageUp);
    window.Frame();
    window.Platform.Hold(kKeyPageUp, false);
    window.Frame();
    ASSERT_EQ(PieceOnScreen(window.Play->Looking, window.Play->Play), kFrom);
    // C is held for one frame. Its release gets no frame of its own here; PlayPieces runs the next
    // frames.
    window.Platform.Hold(kKeyC);
    window.Frame();
    window.Platform.Hold(kKeyC, false);
    // The continuation is the run's second game, continued from game 1.
    EXPECT_EQ(window.Play->GamesStarted, 2);
    EXPECT_EQ(window.Play->ContinuedFrom, 1);
    EXPECT_FALSE(window.Play->Watch.Paused) << "the AI plays on";
    // Play goes on until Recorder.Recorded reaches kPieces or the game ends; it must still be
    // playing afterwards.
    window.PlayPieces(kPieces);
    ASSERT_EQ(window.Play->State, AppState::Playing);
    window.Press(kCommandStartReset);
  }
  EXPECT_EQ(ReadLines(original), originalLines) << "the replayed record is left as it was";

  // The continuation's lines: its start states the position, its pieces are the record's from
  // kFrom + 1 on, but for the game's number.
  std::vector<std::string> startLines;
  std::vector<std::string> pieces;
  for (const std::string& line : ReadLines(continued)) {
    const nlohmann::json json = nlohmann::json::parse(line);
    // Lines of any other game in this record are skipped.
    if (json["game"] != 2) continue;
    if (json.contains("map")) startLines.push_back(line);
    if (json.contains("piece")) {
      nlohmann::json asOriginal = json;
      // Each line is renumbered to game 1 and dumped again, so only the game number is set aside.
      // nlohmann::json keeps object keys sorted, so both sides are dumped in the same key order.
      asOriginal["game"] = 1;
      pieces.push_back(asOriginal.dump());
    }
  }
  ASSERT_EQ(startLines.size(), 1u);
  const nlohmann::json start = nlohmann::json::parse(startLines[0]);
  EXPECT_EQ(start["from"], nlohmann::json::parse(R"({"game":1,"piece":30})"));
  EXPECT_EQ(start["pieces"], kFrom);
  // Pieces is indexed from 0 for piece 1, so kFrom - 1 holds piece 30.
  const PieceRecord& atFrom = recorded.Record.Pieces[kFrom - 1];
  for (std::int32_t r = 1; r <= kRows; ++r)
    for (std::int32_t c = 1; c <= kColumns; ++c)
      ASSERT_EQ(start["board"][r - 1][c - 1], atFrom.Board.Cells[c][r]) << "column " << c << ", row " << r;
  std::vector<std::string> expected;
  for (const PieceRecord& piece : recorded.Record.Pieces) {
    if (piece.Piece <= kFrom || piece.Piece > kPieces) continue;
    RecordLineBuffer buffer;
    const std::size_t length = FormatPieceLine(piece, buffer);
    // Parsing and dumping gives the expected lines the same formatting as the renumbered lines
    // above.
    expected.push_back(nlohmann::json::parse(std::string(buffer, length)).dump());
  }
  // 30 lines, pieces 31 to 60.
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kPieces - kFrom));
  // The continuation may have played past kPieces, so only its first 30 piece lines are kept. If
  // it has fewer, nothing is cut and the comparison fails on length.
  pieces.resize(std::min(pieces.size(), expected.size()));
  EXPECT_EQ(pieces, expected);

  const Replayed replayed = Replay(continued, 2);
  ASSERT_EQ(replayed.Error, "");
  EXPECT_FALSE(replayed.Run.Disagrees) << replayed.Run.Message;
  ASSERT_EQ(replayed.Messages.size(), 1u);
  EXPECT_EQ(replayed.Messages[0].first,
            "game 2: " + std::to_string(replayed.Run.Checked - kFrom) + " pieces agreed");
  EXPECT_GE(replayed.Run.Checked, kPieces);

  // Stepped to its pieces, as zorvel-sim render does: its first position is the one it started from.
  RecordedGame again;
  ASSERT_TRUE(ReadRecordedGame(continued, 2, 1, EditMap{}, again, error)) << error;
  ReplayCursor cursor;
  StartReplayCursor(cursor, again, 1);
  // The cursor refuses pieces before the one the continuation started from, and names its range.
  EXPECT_FALSE(StepToPiece(cursor, kFrom - 1, error));
  EXPECT_EQ(error, "game 2 has pieces 30 to " + std::to_string(again.Record.LastPiece()) + ", not 29");
  // Only the kColumns by kRows cells are compared, not the whole Playfield.
  const auto sameBoard = [](const Playfield& a, const Playfield& b) {
    for (std::int32_t c = 1; c <= kColumns; ++c)
      for (std::int32_t r = 1; r <= kRows; ++r)
        if (a.Cells[c][r] != b.Cells[c][r]) return false;
    return true;
  };
  ASSERT_TRUE(StepToPiece(cursor, kFrom, error)) << error;
  // The continuation's first position is the original's board at piece 30.
  EXPECT_TRUE(sameBoard(cursor.Play.Field, atFrom.Board));
  ASSERT_TRUE(StepToPiece(cursor, kPieces, error)) << error;
  // By piece 60 the continuation's board matches the original's board at the same piece.
  EXPECT_TRUE(sameBoard(cursor.Play.Field, recorded.Record.Pieces[kPieces - 1].Board));
}

TEST(Record, RecordingAndReplayingAllocateNothingInTheFrameLoop) {
  const std::string path = TempPath("alloc.jsonl");
  ProgramOptions options;
  options.RecordPath = path;
  options.ResultsPath = TempPath("alloc_results.jsonl");
  Window window(12, options);
  window.Play->Settings.FallInterval = 1;
  window.Press(kCommandStartReset);
  // The first three pieces run before counting starts, so allocations made when a game begins are
  // not counted.
  window.PlayPieces(3);
  const std::uint64_t before = testing::AllocationCount();
  window.PlayPieces(150);
  // Stopping the game writes the end line and the results line, all inside the counted frames.
  window.Press(kCommandStartReset);  // the end line and the results line
  window.Frame();
  EXPECT_EQ(testing::AllocationCount(), before);

  RecordedGame recorded;
  std::string error;
  ASSERT_TRUE(ReadRecordedGame(path, 0, 1, EditMap{}, recorded, error)) << error;
  ProgramOptions replayOptions;
  replayOptions.Replay = &recorded;
  Window replay(1, replayOptions);
  replay.Play->Settings.FallInterval = 1;
  // The replay's first frame runs before counting starts.
  replay.Frame();
  const std::uint64_t beforeReplay = testing::AllocationCount();
  // Up to the end: telling how it ended is no frame of play.
  for (int i = 0; i < 400 && replay.Play->Replaying.Checked < 150; ++i) replay.Frame();
  EXPECT_EQ(testing::AllocationCount(), beforeReplay);
  EXPECT_FALSE(replay.Play->Replaying.Disagrees) << replay.Play->Replaying.Message;

  // Nor does a game continued from the replay's position, nor its end.
  const std::uint64_t beforeContinuing = testing::AllocationCount();
  replay.Platform.Hold(kKeyC);
  replay.Frame();
  replay.Platform.Hold(kKeyC, false);
  ASSERT_EQ(replay.Play->ContinuedFrom, 1);
  // The continued game plays until its piece count reaches 300, or for at most 200000 frames, then
  // is stopped. Its end lines are counted as well.
  for (int i = 0; i < 200000 && replay.Play->Play.PieceCount < 300; ++i) replay.Frame();
  replay.Press(kCommandStartReset);
  replay.Frame();
  EXPECT_EQ(testing::AllocationCount(), beforeContinuing);
}

}  // namespace
}  // namespace zorvel
