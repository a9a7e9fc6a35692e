// Trials of the piece on the screen: the position tried, the ghost's moves, what the panel shows,
// and that leaving gives back the game, the screen and the replay untouched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/placement_search.h"
#include "app/panel_commands.h"
#include "app/program.h"
#include "app/recorded_game.h"
#include "field/screen_geometry.h"
#include "flow/play_step.h"
#include "render/ai_view.h"
#include "tests/app/fakes.h"
#include "tests/app/program_frames.h"
#include "tests/support/alloc_counter.h"

namespace zorvel {
namespace {

using testing::DrawCall;
using testing::FakePanel;
using testing::FakePlatform;
using testing::TextAt;

bool SameDraws(const std::vector<DrawCall>& a, const std::vector<DrawCall>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(DrawCall)) == 0;
}

bool SameValue(const Game& a, const Game& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// What the AI saw: the field, the piece's kind, the queue and the look-ahead in force.
void ExpectAsDecided(const Game& got, const Game& decided, const char* phase) {
  EXPECT_EQ(std::memcmp(&got.Field, &decided.Field, sizeof got.Field), 0) << phase;
  EXPECT_EQ(std::memcmp(&got.Queue, &decided.Queue, sizeof got.Queue), 0) << phase;
  EXPECT_EQ(got.Piece.Kind, decided.Piece.Kind) << phase;
  EXPECT_EQ(got.PieceCount, decided.PieceCount) << phase;
  EXPECT_EQ(got.InForce.LookAhead, decided.InForce.LookAhead) << phase;
  EXPECT_EQ(got.Phase, PlayPhase::Fall) << phase;
}

// In every phase of a game with clears and garbage rows, the position a trial places its piece in
// is the one the AI decided that piece in: the next piece's before it spawns, the landed piece's
// while it waits or its rows are cleared.
TEST(TrialPosition, IsTheGameTheAiDecidedThePieceIn) {
  Game game{};
  GameSettings settings{4, 5, 2, 1};
  PanelRequests requests{};
  EditMap map{};
  for (int c = 2; c <= 10; ++c) map.Cells[c][1] = kGreyCell;  // a row to clear at once
  ResetGame(game, settings, requests, map);
  Game decided{};
  const auto place = [&decided](Game& played) {
    decided = played;
    AiPlacePiece(played);
  };
  Game position{};
  int phasesSeen[6] = {};
  int clearsWithRows = 0;
  for (int frame = 0; frame < 20000 && game.Phase != PlayPhase::GameOver; ++frame) {
    const bool before = game.Phase == PlayPhase::Ready || game.Phase == PlayPhase::Spawn;
    const bool tried = TrialPosition(game, position);
    const Game shown = game;
    PlayStep(game, settings, requests, place);
    ++phasesSeen[static_cast<int>(shown.Phase)];
    if (!tried) {
      EXPECT_EQ(game.Phase, PlayPhase::GameOver) << "only a piece that finds no room is not tried";
    } else if (before) {
      if (game.PieceCount == shown.PieceCount) continue;  // the countdown goes on
      EXPECT_TRUE(SameValue(position, decided)) << "frame " << frame;
    } else {
      clearsWithRows += shown.Phase == PlayPhase::Clear && MarkedRowCount(shown.Marks) > 0 ? 1 : 0;
      ExpectAsDecided(position, decided, shown.Phase == PlayPhase::Clear ? "clear" : "lock delay");
    }
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(phasesSeen[static_cast<int>(PlayPhase::Ready)], 0);
  EXPECT_GT(phasesSeen[static_cast<int>(PlayPhase::Spawn)], 0);
  EXPECT_GT(phasesSeen[static_cast<int>(PlayPhase::LockDelay)], 0);
  EXPECT_GT(clearsWithRows, 0);
  ASSERT_EQ(game.Phase, PlayPhase::GameOver) << "garbage every 5 pieces ends the game";
  EXPECT_FALSE(TrialPosition(game, position)) << "no piece to place in the game-over animation";
}

// The panel's lines as drawn: the text in the name column and in the two value columns.
struct PanelLine {
  std::string Name, Tried, Chosen;
};

std::vector<PanelLine> PanelLines(const std::vector<DrawCall>& draws) {
  std::vector<PanelLine> lines;
  for (std::int32_t y = kAiReasonsTop + 4; y < kScreenHeight; y += kAiReasonsLineHeight) {
    const char* name = TextAt(draws, kAiReasonsNameX, y);
    if (name == nullptr) break;
    const char* tried = TextAt(draws, kAiReasonsChosenX, y);
    const char* chosen = TextAt(draws, kAiReasonsOtherX, y);
    lines.push_back({name, tried != nullptr ? tried : "", chosen != nullptr ? chosen : ""});
  }
  return lines;
}

// The AI view's two lines above the field, empty where a line is not drawn.
std::string ViewLines(const std::vector<DrawCall>& draws) {
  const char* chosen = TextAt(draws, kAiViewTextX, kAiViewChosenY);
  const char* alternatives = TextAt(draws, kAiViewTextX, kAiViewAlternativesY);
  return std::string(chosen != nullptr ? chosen : "") + " / " + (alternatives != nullptr ? alternatives : "");
}

// As the views name a placement: its rotation and the columns its cells cover.
std::string RotationColumns(std::int32_t kind, const Placement& p) {
  char text[24];
  PlacementText(text, sizeof text, kind, p.Rotation, p.Column);
  return text;
}

// Whether an outline edge starts at the top-left, the right or the bottom strip of the cell.
bool OutlinesCell(const std::vector<DrawCall>& draws, std::int32_t column, std::int32_t row) {
  const std::int32_t x = CellX(column), y = CellY(row);
  for (const DrawCall& d : draws) {
    if (d.What != DrawCall::BoxCall) continue;
    if ((d.X == x && d.Y == y) || (d.X == x + 18 && d.Y == y) || (d.X == x && d.Y == y + 18)) return true;
  }
  return false;
}

// The trial on the screen against a brute-force ranking of every placement of the piece in the
// position shown, each scored on its own.
void ExpectTrialShown(const Program& program, const std::vector<DrawCall>& presented) {
  ASSERT_TRUE(program.Trial.On);
  Game position{};
  ASSERT_TRUE(TrialPosition(ShownGame(program.Looking, program.Play), position));
  const SearchWeights& weights = program.Watch.Weights;
  const std::int32_t kind = position.Piece.Kind;
  const PlacementList& placements = PlacementTable(kind);
  const std::int32_t tried = program.Trial.Try.Tried;
  ASSERT_GE(tried, 1);
  ASSERT_LE(tried, placements.Count);
  const Placement& p = placements.Items[tried];
  const std::int32_t score = ScorePlacement(position, p.Rotation, p.Column, weights);
  std::int32_t rank = 1;
  for (std::int32_t i = 1; i <= placements.Count; ++i) {
    const Placement& other = placements.Items[i];
    rank += ScorePlacement(position, other.Rotation, other.Column, weights) < score ? 1 : 0;
  }
  const Placement& chosen = placements.Items[ChoosePlacement(position, weights)];
  const PlacementExplanation mine = ExplainPlacement(position, p.Rotation, p.Column, weights);
  const PlacementExplanation theirs = ExplainPlacement(position, chosen.Rotation, chosen.Column, weights);
  EXPECT_EQ(mine.Score, score);

  std::vector<PanelLine> want = {{"tried, AI", RotationColumns(kind, p), RotationColumns(kind, chosen)}};
  for (std::int32_t t = 0; t < kScoreTermCount; ++t) {
    if (mine.Terms.Values[t] != theirs.Terms.Values[t])
      want.push_back(
          {kScoreTermNames[t], std::to_string(mine.Terms.Values[t]), std::to_string(theirs.Terms.Values[t])});
  }
  want.push_back({"sum", std::to_string(score), std::to_string(theirs.Score)});
  want.push_back({"rank " + std::to_string(rank) + " of " + std::to_string(placements.Count), "", ""});
  const std::vector<PanelLine> got = PanelLines(presented);
  ASSERT_EQ(got.size(), want.size()) << RotationColumns(kind, p);
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].Name, want[i].Name) << RotationColumns(kind, p);
    EXPECT_EQ(got[i].Tried, want[i].Tried) << got[i].Name;
    EXPECT_EQ(got[i].Chosen, want[i].Chosen) << got[i].Name;
  }
  // The ghost where the piece comes to rest.
  ASSERT_GT(mine.LineLength, 0);
  for (const CellOffset& cell : ShapeCells(kind, p.Rotation).Cells) {
    EXPECT_TRUE(OutlinesCell(presented, p.Column + cell.Dc, mine.Line[0].Row + cell.Dr))
        << RotationColumns(kind, p);
  }
}

const Placement& Tried(const Program& program) {
  return PlacementTable(program.Trial.Position.Piece.Kind).Items[program.Trial.Try.Tried];
}

class Trial : public testing::ProgramFrames {
 protected:
  void FramesUntilPieces(std::int32_t pieces) {
    for (int i = 0; i < 5000 && program->Play.PieceCount < pieces; ++i) ASSERT_TRUE(Frame());
    ASSERT_EQ(program->Play.PieceCount, pieces);
  }
};

TEST_F(Trial, InAPausedGameTriesTheFallingPieceAndLeavesTheGameAsIfNeverTried) {
  // A twin run that never tries.
  FakePlatform twinPlatform;
  FakePanel twinPanel;
  auto twin = std::make_unique<Program>();
  ASSERT_EQ(StartProgram(*twin, twinPlatform, twinPanel, 7), StartUpResult::Running);
  const auto twinFrame = [&](int key = -1) {
    if (key >= 0) twinPlatform.Hold(key);
    ASSERT_TRUE(RunFrame(*twin, twinPlatform, twinPanel));
    if (key >= 0) twinPlatform.Hold(key, false);
    ASSERT_TRUE(RunFrame(*twin, twinPlatform, twinPanel));
  };
  program->Settings.FallInterval = 20;
  twin->Settings.FallInterval = 20;
  twinPanel.Press(kCommandStartReset);
  StartGame();
  ASSERT_TRUE(RunFrame(*twin, twinPlatform, twinPanel));
  FramesUntilPieces(12);
  while (twin->Play.PieceCount < 12) ASSERT_TRUE(RunFrame(*twin, twinPlatform, twinPanel));
  ASSERT_TRUE(SameGame(twin->Play));

  Tap(kKeyT);
  EXPECT_FALSE(program->Trial.On) << "a running game is not tried";
  twinFrame();
  Tap(kKeyTab);  // the AI's view on: the trial's panel covers its reasons
  twinFrame(kKeyTab);
  Tap(kKeyP);
  twinFrame(kKeyP);
  ASSERT_EQ(program->Play.Phase, PlayPhase::LockDelay);
  const Game paused = program->Play;
  const std::vector<DrawCall> before = platform.Presented;

  Tap(kKeyT);
  ExpectTrialShown(*program, platform.Presented);
  EXPECT_EQ(Tried(*program).Rotation, 1) << "the ghost starts as the piece spawns";
  EXPECT_EQ(ViewLines(platform.Presented), ViewLines(before)) << "the AI's view reports the piece tried";
  // The AI's choice is the one it made for this piece.
  const Placement& chosen = PlacementTable(paused.Piece.Kind).Items[program->Trial.Try.Decision.Chosen];
  EXPECT_EQ(chosen.Rotation, program->Watch.Decision.Chosen.Rotation);
  EXPECT_EQ(chosen.Column, program->Watch.Decision.Chosen.Column);

  // Every move; N and P are not the game's in a trial.
  const PlacementList& placements = PlacementTable(paused.Piece.Kind);
  const bool turns = placements.Items[placements.Count].Rotation != placements.Items[1].Rotation;
  const int moves[] = {kKeyLeft,  kKeyLeft,  kKeyUp,    kKeyRight, kKeyX,     kKeyN,  kKeyP, kKeyRight,
                       kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyUp, kKeyUp};
  for (int key : moves) {
    const Placement from = Tried(*program);
    Tap(key);
    const Placement& to = Tried(*program);
    if (key == kKeyLeft || key == kKeyRight) {
      const std::int32_t step = key == kKeyLeft ? -1 : 1;
      EXPECT_EQ(to.Rotation, from.Rotation);
      EXPECT_TRUE(to.Column == from.Column + step || to.Column == from.Column)
          << "a column, or none at the wall";
    }
    if (turns && (key == kKeyUp || key == kKeyX)) {
      EXPECT_NE(to.Rotation, from.Rotation);
    }
    ExpectTrialShown(*program, platform.Presented);
  }
  platform.Hold(kKeyLeft);  // held, it repeats: on to the left wall from near the right one
  for (int i = 0; i < kTimelineRepeatAfter + 12 * kTimelineRepeatEvery; ++i) ASSERT_TRUE(Frame());
  platform.Hold(kKeyLeft, false);
  ASSERT_TRUE(Frame());
  std::int32_t leftEdge = kColumns;
  for (const CellOffset& cell : ShapeCells(paused.Piece.Kind, Tried(*program).Rotation).Cells)
    leftEdge = std::min(leftEdge, Tried(*program).Column + cell.Dc);
  EXPECT_EQ(leftEdge, 1) << "Left goes as far as the wall";

  // The mouse over a column puts the ghost's left edge there; a mouse that stays leaves the keys be.
  platform.MouseX = CellX(7) + 5;
  platform.MouseY = CellY(10) + 5;
  ASSERT_TRUE(Frame());
  leftEdge = kColumns;
  for (const CellOffset& cell : ShapeCells(paused.Piece.Kind, Tried(*program).Rotation).Cells)
    leftEdge = std::min(leftEdge, Tried(*program).Column + cell.Dc);
  EXPECT_EQ(leftEdge, 7);
  ExpectTrialShown(*program, platform.Presented);
  const std::int32_t underMouse = Tried(*program).Column;
  Tap(kKeyLeft);
  EXPECT_EQ(Tried(*program).Column, underMouse - 1);
  ExpectTrialShown(*program, platform.Presented);
  const std::uint64_t allocations = testing::AllocationCount();
  for (int key : {kKeyLeft, kKeyUp, kKeyRight, kKeyX}) Tap(key);
  platform.MouseX = CellX(2) + 5;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(testing::AllocationCount(), allocations) << "a trial allocates nothing";
  EXPECT_TRUE(SameGame(paused)) << "the game holds";
  EXPECT_TRUE(program->Watch.Paused);

  Tap(kKeyT);
  EXPECT_FALSE(program->Trial.On);
  EXPECT_TRUE(SameDraws(platform.Presented, before)) << "leaving shows the screen as it was";
  Tap(kKeyT);
  ASSERT_TRUE(program->Trial.On);
  Tap(kKeyEscape);
  EXPECT_FALSE(program->Trial.On);
  EXPECT_TRUE(SameDraws(platform.Presented, before));

  Tap(kKeyP);
  twinFrame(kKeyP);
  for (int i = 0; i < 600; ++i) {
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(RunFrame(*twin, twinPlatform, twinPanel));
  }
  EXPECT_GT(program->Play.PieceCount, 20);
  EXPECT_TRUE(SameGame(twin->Play)) << "the game goes on as if never tried";
  EXPECT_TRUE(SameDraws(platform.Presented, twinPlatform.Presented));
}

// Paused between two pieces, a trial is of the next one: the AI's view above the field reports the
// AI's decision for that piece, as the view shows it once the piece is played, not the piece before.
TEST_F(Trial, BetweenTwoPiecesTheAiViewReportsTheNextPiece) {
  program->Settings.FallInterval = 20;
  StartGame();
  Tap(kKeyTab);
  FramesUntilPieces(8);
  for (int i = 0; i < 1000 && program->Play.Phase != PlayPhase::Spawn; ++i) ASSERT_TRUE(Frame());
  Tap(kKeyP);  // pauses in the frame it goes down
  ASSERT_EQ(program->Play.Phase, PlayPhase::Spawn);
  const std::int32_t piece = program->Play.PieceCount;
  const std::string paused = ViewLines(platform.Presented);

  Tap(kKeyT);
  ASSERT_TRUE(program->Trial.On);
  ASSERT_EQ(program->Trial.Position.PieceCount, piece + 1);
  const std::string trying = ViewLines(platform.Presented);
  EXPECT_NE(trying, paused);
  Tap(kKeyRight);
  Tap(kKeyUp);
  EXPECT_EQ(ViewLines(platform.Presented), trying) << "the ghost's moves leave the AI's decision be";
  Tap(kKeyT);
  EXPECT_EQ(ViewLines(platform.Presented), paused);

  Tap(kKeyN);
  ASSERT_EQ(program->Watch.Decision.Piece, piece + 1);
  EXPECT_EQ(ViewLines(platform.Presented), trying);
}

TEST_F(Trial, NotUnderTheHelpNorOnTheTitle) {
  Tap(kKeyT);
  EXPECT_FALSE(program->Trial.On);
  StartGame();
  FramesUntilPieces(3);
  Tap(kKeyP);
  Tap(kKeyH);
  Tap(kKeyT);
  EXPECT_FALSE(program->Trial.On) << "the help takes the keys";
  Tap(kKeyH);
  Tap(kKeyT);
  EXPECT_TRUE(program->Trial.On);
  panel.Press(kCommandStartReset);  // to the title and into a new game: no trial goes along
  ASSERT_TRUE(Frame());
  StartGame();
  EXPECT_FALSE(program->Trial.On);
  EXPECT_FALSE(program->Watch.Paused);
}

// A record of the program's own game, for replays.
std::string RecordedGamePath() {
  const std::string path = ::testing::TempDir() + "zorvel_trial_" + std::to_string(::getpid()) + ".jsonl";
  std::remove(path.c_str());
  FakePlatform platform;
  FakePanel panel;
  auto program = std::make_unique<Program>();
  ProgramOptions options;
  options.RecordPath = path;
  std::string error;
  EXPECT_TRUE(OpenProgramFiles(*program, options, error)) << error;
  EXPECT_EQ(StartProgram(*program, platform, panel, 3), StartUpResult::Running);
  program->Settings = GameSettings{2, 10, 1, 1};
  panel.Press(kCommandStartReset);
  for (int i = 0; i < 20000 && program->Play.PieceCount <= 40; ++i)
    EXPECT_TRUE(RunFrame(*program, platform, panel));
  panel.Press(kCommandStartReset);
  EXPECT_TRUE(RunFrame(*program, platform, panel));
  return path;
}

struct ReplayWindow : testing::ProgramWindow {
  ReplayWindow(const RecordedGame& recorded, std::int32_t piece) {
    ProgramOptions options;
    options.Replay = &recorded;
    options.ReplayPiece = piece;
    std::string error;
    EXPECT_TRUE(OpenProgramFiles(*Play, options, error)) << error;
    EXPECT_EQ(StartProgram(*Play, Platform, Panel, 1), StartUpResult::Running);
    Play->Settings.FallInterval = 3;
    Play->State = AppState::Start;
  }
};

TEST(TrialInAReplay, TriesThePieceAfterThePositionShownAndTheReplayGoesOnUntouched) {
  RecordedGame recorded;
  std::string error;
  ASSERT_TRUE(ReadRecordedGame(RecordedGamePath(), 0, 1, EditMap{}, recorded, error)) << error;
  ASSERT_GE(recorded.Record.Pieces.size(), 40u);
  ReplayWindow tried(recorded, 25);
  ReplayWindow untouched(recorded, 25);
  tried.Frame();
  untouched.Frame();
  tried.Tap(kKeyLeft);
  tried.Tap(kKeyLeft);
  untouched.Tap(kKeyLeft);
  untouched.Tap(kKeyLeft);
  ASSERT_EQ(tried.Play->Looking.Shown, 23);
  const std::vector<DrawCall> before = tried.Platform.Presented;
  const Game stood = tried.Play->Play;

  tried.Tap(kKeyT);
  ExpectTrialShown(*tried.Play, tried.Platform.Presented);
  EXPECT_EQ(tried.Play->Trial.Position.PieceCount, 24) << "the piece after piece 23";
  const int moves[] = {kKeyRight,  kKeyUp, kKeyLeft, kKeyLeft, kKeyHome,
                       kKeyPageUp, kKeyX,  kKeyEnd,  kKeyRight};
  for (int key : moves) {
    tried.Tap(key);
    ExpectTrialShown(*tried.Play, tried.Platform.Presented);
    EXPECT_EQ(tried.Play->Looking.Shown, 23) << "the timeline keys wait for the trial's end";
  }
  tried.Tap(kKeyT);
  EXPECT_TRUE(SameDraws(tried.Platform.Presented, before));
  EXPECT_TRUE(SameValue(tried.Play->Play, stood));

  // Going on from there, and into a running replay: T pauses it, leaving lets it run again.
  tried.Tap(kKeyRight);
  untouched.Tap(kKeyRight);
  tried.Tap(kKeyP);
  untouched.Tap(kKeyP);
  for (int i = 0; i < 7; ++i) {
    tried.Frame();
    untouched.Frame();
  }
  ASSERT_FALSE(tried.Play->Watch.Paused);
  tried.Tap(kKeyT);
  ASSERT_TRUE(tried.Play->Trial.On);
  EXPECT_TRUE(tried.Play->Watch.Paused);
  ExpectTrialShown(*tried.Play, tried.Platform.Presented);
  tried.Tap(kKeyRight);
  ExpectTrialShown(*tried.Play, tried.Platform.Presented);
  tried.Platform.Hold(kKeyT);
  tried.Frame();  // leaves: the replay runs on in this frame
  tried.Platform.Hold(kKeyT, false);
  EXPECT_FALSE(tried.Play->Watch.Paused);
  for (int i = 0;
       i < 20000 && (tried.Play->State == AppState::Playing || untouched.Play->State == AppState::Playing);
       ++i) {
    if (tried.Play->State == AppState::Playing) tried.Frame();
    if (untouched.Play->State == AppState::Playing) untouched.Frame();
  }
  EXPECT_TRUE(tried.Play->Replaying.Agreed) << tried.Play->Replaying.Message;
  EXPECT_EQ(tried.Play->Replaying.Checked, untouched.Play->Replaying.Checked);
  EXPECT_TRUE(SameValue(tried.Play->Play, untouched.Play->Play));
}

}  // namespace
}  // namespace zorvel
