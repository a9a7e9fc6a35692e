// Pause and single steps, frame by frame through the scripted platform.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/panel_commands.h"
#include "app/program.h"
#include "render/ai_view.h"
#include "tests/app/fakes.h"
#include "tests/app/program_frames.h"
#include "tests/support/alloc_counter.h"

namespace zorvel {
namespace {

using testing::FakePanel;
using testing::FakePlatform;
using testing::TextAt;

class Watching : public testing::ProgramFrames {
 protected:
  void FramesUntilPieces(std::int32_t pieces) {
    // The loop is capped at 5000 frames so that a game that never reaches the count fails instead
    // of hanging. An ASSERT here returns only from this helper, and the next line still checks
    // that the count stopped exactly at pieces rather than past it.
    for (int i = 0; i < 5000 && program->Play.PieceCount < pieces; ++i) ASSERT_TRUE(Frame());
    ASSERT_EQ(program->Play.PieceCount, pieces);
  }
  // Pause is detected only by whether any text is drawn at the pause position in the last
  // presented picture.
  bool PauseShown() const { return TextAt(platform.Presented, kPauseTextX, kPauseTextY) != nullptr; }
};

TEST_F(Watching, PHoldsTheGameStillAndShowsPauseUntilPressedAgain) {
  StartGame();
  FramesUntilPieces(3);
  EXPECT_FALSE(PauseShown());
  platform.Hold(kKeyP);
  ASSERT_TRUE(Frame());
  // A copy of the whole game, taken on the frame P went down, which SameGame later compares
  // against after thirty more frames.
  const Game frozen = program->Play;
  for (int i = 0; i < 30; ++i) {  // P still held, then released: the pause stays
    // Releasing P partway through shows that the key toggles on its press alone: letting go must
    // not resume the game.
    if (i == 10) platform.Hold(kKeyP, false);
    ASSERT_TRUE(Frame());
    EXPECT_TRUE(PauseShown()) << "frame " << i;
  }
  EXPECT_TRUE(SameGame(frozen));
  EXPECT_STREQ(TextAt(platform.Presented, kPauseTextX, kPauseTextY), "Pause");

  Tap(kKeyP);
  EXPECT_FALSE(PauseShown());
  // A single further tap of P is enough for the game state to move away from the frozen copy.
  EXPECT_FALSE(SameGame(frozen)) << "the game runs again";
}

TEST_F(Watching, NWhilePausedPlacesExactlyOnePieceAndStaysPaused) {
  // With a fall interval of 4, each piece needs several frames to land, so a step that ran more
  // than one piece would show as a count higher than the loop index.
  program->Settings.FallInterval = 4;
  StartGame();
  Tap(kKeyP);  // paused during the ready countdown: the first N goes through it to the first piece
  // The phase still being Ready proves that the pause also holds the countdown, not just the
  // falling pieces.
  ASSERT_EQ(program->Play.Phase, PlayPhase::Ready);
  // Each round is one press of N, so after round k the count must be exactly k. For example, the
  // first press runs through the countdown and stops at piece 1.
  for (std::int32_t piece = 1; piece <= 12; ++piece) {
    platform.Hold(kKeyN);
    for (int held = 0; held < 5; ++held) ASSERT_TRUE(Frame());  // a held key steps once
    platform.Hold(kKeyN, false);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(program->Play.PieceCount, piece);
    EXPECT_EQ(program->Play.Phase, PlayPhase::LockDelay) << "the new piece has just landed";
    EXPECT_TRUE(PauseShown());
  }
}

TEST_F(Watching, NWithoutPauseChangesNothing) {
  // Two programs from the same seed; one of them has N held throughout.
  FakePlatform quietPlatform;
  FakePanel quietPanel;
  auto quiet = std::make_unique<Program>();
  ASSERT_EQ(StartProgram(*quiet, quietPlatform, quietPanel, 7), StartUpResult::Running);
  quietPanel.Press(kCommandStartReset);
  StartGame();
  ASSERT_TRUE(RunFrame(*quiet, quietPlatform, quietPanel));
  for (int i = 0; i < 400; ++i) {
    // N goes down and up on alternate thirds of the frames (held on frames 0, 3, 6 and so on), so
    // both key edges happen many times during a running game.
    platform.Hold(kKeyN, i % 3 == 0);
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(RunFrame(*quiet, quietPlatform, quietPanel));
  }
  // More than 20 pieces means the comparison below covers a real stretch of play, not just the
  // countdown.
  EXPECT_GT(program->Play.PieceCount, 20);
  EXPECT_TRUE(SameGame(quiet->Play));
}

TEST_F(Watching, PAndNDoNothingOnTheTitleOrInTheEditor) {
  // P and N alternate, each released on the following frame, and the program must stay on the
  // title with no pause after every press.
  for (int i = 0; i < 6; ++i) {
    platform.Hold(i % 2 == 0 ? kKeyP : kKeyN);
    ASSERT_TRUE(Frame());
    platform.ReleaseAll();
    ASSERT_TRUE(Frame());
    EXPECT_EQ(program->State, AppState::Title);
    EXPECT_FALSE(program->Watch.Paused);
    EXPECT_FALSE(PauseShown());
  }
  panel.Press(kCommandEdit);
  ASSERT_TRUE(Frame());
  Tap(kKeyP);
  Tap(kKeyN);
  EXPECT_EQ(program->State, AppState::Editing);
  EXPECT_FALSE(program->Watch.Paused);
  EXPECT_FALSE(PauseShown());

  // Down on the title still selects quit, with P held as well.
  panel.Press(kCommandStartReset);
  ASSERT_TRUE(Frame());
  // P is held together with Down on one frame, and the title cursor must still move to quit.
  platform.Hold(kKeyP);
  platform.Hold(kKeyDown);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(program->TitleCursor, kTitleCursorQuit);
}

TEST_F(Watching, ANewGameStartsUnpaused) {
  StartGame();
  Tap(kKeyP);
  ASSERT_TRUE(program->Watch.Paused);
  panel.Press(kCommandStartReset);  // back to the title
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  StartGame();
  EXPECT_FALSE(program->Watch.Paused);
  // The countdown starts again from 1 instead of carrying over from the paused game.
  EXPECT_EQ(program->Play.ReadyCounter, 1);
  EXPECT_FALSE(PauseShown());
}

TEST_F(Watching, NDuringTheGameOverAnimationDoesNothing) {
  // A layout full but for one gap per row: the game ends within a few pieces.
  for (int r = 1; r <= kEditMapRows; ++r) {
    // Every row is filled with 8 except one gap at column (r*3)%10+1. For example, row 1 is empty
    // at column 4 and row 4 at column 3, so the gaps are scattered and the stack tops out quickly.
    for (int c = 1; c <= 10; ++c) program->Map.Cells[c][r] = c == (r * 3) % 10 + 1 ? 0 : 8;
  }
  program->Settings.FallInterval = 1;
  StartGame();
  // The frame limit keeps a game that never ends from hanging the test; the ASSERT after it
  // reports that case.
  for (int i = 0; i < 20000 && program->Play.Phase != PlayPhase::GameOver; ++i) ASSERT_TRUE(Frame());
  ASSERT_EQ(program->Play.Phase, PlayPhase::GameOver);
  Tap(kKeyP);
  const Game frozen = program->Play;
  Tap(kKeyN);
  EXPECT_TRUE(SameGame(frozen));
  EXPECT_TRUE(PauseShown());
}

// The title screen's draws other than the result, and the result's lines, of the last picture.
struct TitlePicture {
  std::vector<testing::DrawCall> Own;
  std::vector<std::string> Result;
};

// Result lines are the text draws at exactly kResultX and at or below kResultY. Every other draw
// counts as the title's own, in the order it was presented.
TitlePicture SplitTitle(const std::vector<testing::DrawCall>& draws) {
  TitlePicture picture;
  for (const testing::DrawCall& d : draws) {
    const bool result = d.What == testing::DrawCall::TextCall && d.X == kResultX && d.Y >= kResultY;
    if (result) {
      picture.Result.emplace_back(d.Text);
    } else {
      picture.Own.push_back(d);
    }
  }
  return picture;
}

// Draws are compared as raw bytes, one by one, so the same draws in a different order do not
// match.
bool SameDraws(const std::vector<testing::DrawCall>& a, const std::vector<testing::DrawCall>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&a[i], &b[i], sizeof a[i]) != 0) return false;
  }
  return true;
}

TEST_F(Watching, AGameThatEndsLeavesItsResultOnTheTitleBesideWhatTheTitleShowsWhileTabIsOn) {
  for (int r = 1; r <= kEditMapRows; ++r) {
    for (int c = 1; c <= 10; ++c) program->Map.Cells[c][r] = c == (r * 3) % 10 + 1 ? 0 : 8;
  }
  program->Settings.FallInterval = 1;
  program->Settings.GarbageInterval = 20;
  ASSERT_TRUE(Frame());
  const TitlePicture before = SplitTitle(platform.Presented);
  EXPECT_TRUE(before.Result.empty()) << "no result before a game has ended";
  // Every title draw lies to the left of kResultX, which keeps the column where the result is
  // written free.
  for (const testing::DrawCall& d : before.Own) EXPECT_LT(d.X, kResultX) << "the title leaves the area free";

  StartGame();
  Game last{};
  for (int i = 0; i < 20000 && program->State == AppState::Playing; ++i) {
    // The state is copied before each frame, so when the loop exits, last holds the game as it was
    // on its final playing frame, whose numbers the result must show.
    last = program->Play;
    ASSERT_TRUE(Frame());
  }
  ASSERT_EQ(program->State, AppState::Title);
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(SameDraws(platform.Presented, before.Own)) << "with the view off the title is as always";
  // Toggling the view is checked for heap allocations across the tap.
  const std::uint64_t allocations = testing::AllocationCount();
  Tap(kKeyTab);
  EXPECT_EQ(testing::AllocationCount(), allocations);
  const TitlePicture after = SplitTitle(platform.Presented);
  EXPECT_TRUE(SameDraws(after.Own, before.Own)) << "the result hides and changes nothing of the title";
  // The expected lines mirror the settings above: FallInterval 1 gives "speed 1" and
  // GarbageInterval 20 gives "garbage 20". The clear counts are indexed by how many lines went at
  // once, from 4 down to 1.
  const std::vector<std::string> expected = {
      "Last game 1: topout",
      "pieces " + std::to_string(last.PieceCount),
      "zorvel " + std::to_string(last.Clears.Counts[4]),
      "triple " + std::to_string(last.Clears.Counts[3]),
      "double " + std::to_string(last.Clears.Counts[2]),
      "single " + std::to_string(last.Clears.Counts[1]),
      "seed 7",
      "speed 1",
      "garbage 20",
      "see Next 1",
  };
  EXPECT_EQ(after.Result, expected);
  EXPECT_GT(last.PieceCount, 1);
  Tap(kKeyTab);
  EXPECT_TRUE(SplitTitle(platform.Presented).Result.empty()) << "Tab hides it again";
}

TEST_F(Watching, AGameLeftFromThePanelIsStoppedAndTheNextGameClearsTheResult) {
  // The view is already on here, so the result should appear on the title without pressing Tab.
  program->Watch.AiView = true;
  StartGame();
  FramesUntilPieces(4);
  panel.Press(kCommandStartReset);
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  // The two frames after the press take the program back to the title and present it, and only
  // then is the picture read.
  std::vector<std::string> result = SplitTitle(platform.Presented).Result;
  ASSERT_FALSE(result.empty());
  EXPECT_EQ(result[0], "Last game 1: stopped");
  EXPECT_EQ(result[1], "pieces 4");

  StartGame();
  EXPECT_TRUE(SplitTitle(platform.Presented).Result.empty());
  panel.Press(kCommandEdit);  // leaving for the editor stops the game as well
  ASSERT_TRUE(Frame());
  panel.Press(kCommandStartReset);
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  result = SplitTitle(platform.Presented).Result;
  ASSERT_FALSE(result.empty());
  EXPECT_EQ(result[0], "Last game 2: stopped");
  StartGame();
  // Starting a new game invalidates the stored result, which is what empties the title's result
  // area.
  EXPECT_FALSE(program->Watch.LastGame.Valid);
}

TEST_F(Watching, TabShowsTheDecisionOfTheCurrentPieceDuringAGame) {
  ASSERT_TRUE(Frame());
  const std::vector<testing::DrawCall> title = platform.Presented;
  Tap(kKeyTab);
  EXPECT_TRUE(program->Watch.AiView);
  // Tab on the title flips the flag, but without an ended game the picture stays byte-for-byte the
  // same.
  EXPECT_TRUE(SameDraws(platform.Presented, title)) << "before a game has ended the title shows nothing more";
  Tap(kKeyTab);
  EXPECT_FALSE(program->Watch.AiView);
  StartGame();
  FramesUntilPieces(3);
  EXPECT_EQ(TextAt(platform.Presented, kAiViewTextX, kAiViewChosenY), nullptr);
  Tap(kKeyTab);
  ASSERT_TRUE(program->Watch.AiView);
  Tap(kKeyP);  // paused, so the report stays that of the piece on screen
  const DecisionReport& report = program->Watch.Decision;
  EXPECT_EQ(report.Piece, program->Play.PieceCount);
  EXPECT_EQ(report.Chosen.Rotation, program->Play.Piece.Rotation);
  EXPECT_EQ(report.Chosen.Column, program->Play.Piece.Column);
  const char* chosen = TextAt(platform.Presented, kAiViewTextX, kAiViewChosenY);
  ASSERT_NE(chosen, nullptr);
  // The covered columns set the wording. For example, a span of 4 to 7 gives " cols 4-7", and a
  // span of one column 5 gives " col 5".
  const ColumnSpan span = CoveredColumns(report.Kind, report.Chosen.Rotation, report.Chosen.Column);
  ASSERT_GE(span.First, 1);
  ASSERT_LE(span.Last, 10);
  const std::string columns = span.First == span.Last
                                  ? " col " + std::to_string(span.First)
                                  : " cols " + std::to_string(span.First) + "-" + std::to_string(span.Last);
  const std::string expected = "AI (next 1): R" + std::to_string(report.Chosen.Rotation) + columns + "  " +
                               std::to_string(report.Chosen.Score);
  EXPECT_EQ(std::string(chosen), expected);
  EXPECT_NE(TextAt(platform.Presented, kAiViewTextX, kAiViewAlternativesY), nullptr);

  // Kept across games, off again with Tab.
  panel.Press(kCommandStartReset);
  ASSERT_TRUE(Frame());
  StartGame();
  EXPECT_TRUE(program->Watch.AiView);
  // The report is reset for the new game while the view flag carries over.
  EXPECT_EQ(program->Watch.Decision.Piece, 0) << "no decision of the last game";
  EXPECT_EQ(TextAt(platform.Presented, kAiViewTextX, kAiViewChosenY), nullptr);
  Tap(kKeyTab);
  EXPECT_FALSE(program->Watch.AiView);
}

// The reasons' panel: each term's value for the chosen placement and the best alternative, and sums
// that are the decision's own scores.
class Reasons : public Watching, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(Reasons, AddUpToTheDecisionsScores) {
  // The third setting is the look-ahead under test, and the ASSERT below confirms that the game
  // actually runs with it.
  program->Settings = GameSettings{10, kGarbageOff, GetParam(), 1};  // look-ahead 1 or 2
  StartGame();
  ASSERT_EQ(program->Play.InForce.LookAhead, GetParam());
  FramesUntilPieces(2);
  // With the view off, nothing is explained, so the reasons stay at piece 0 for the first two
  // pieces.
  EXPECT_EQ(program->Watch.Reasons.Piece, 0) << "nothing is explained while the view is off";
  Tap(kKeyTab);
  for (std::int32_t piece = 3; piece <= 30; ++piece) {
    FramesUntilPieces(piece);
    ASSERT_TRUE(Frame());
    const DecisionReport& report = program->Watch.Decision;
    const DecisionExplanation& reasons = program->Watch.Reasons;
    // The explanation must belong to the same piece as the report, and its totals must equal the
    // decision's scores.
    ASSERT_EQ(reasons.Piece, report.Piece);
    EXPECT_EQ(reasons.Chosen.Terms.Total, report.Chosen.Score);
    ASSERT_TRUE(reasons.HasAlternative);
    EXPECT_EQ(reasons.Alternative.Terms.Total, report.Alternatives[0].Score);
    // The drawn panel is checked only when the report is for the piece now on screen.
    if (report.Piece != program->Play.PieceCount) continue;
    char sums[2][16];
    // The sums are formatted with %d, the same way the test expects the panel to print them.
    std::snprintf(sums[0], sizeof sums[0], "%d", report.Chosen.Score);
    std::snprintf(sums[1], sizeof sums[1], "%d", report.Alternatives[0].Score);
    std::int32_t sumLines = 0;
    // Every row from kAiReasonsTop to the bottom of the screen is scanned, and exactly one row may
    // be named "sum".
    for (std::int32_t y = kAiReasonsTop; y < kScreenHeight; ++y) {
      const char* name = TextAt(platform.Presented, kAiReasonsNameX, y);
      if (name == nullptr || std::string(name) != "sum") continue;
      ++sumLines;
      EXPECT_STREQ(TextAt(platform.Presented, kAiReasonsChosenX, y), sums[0]);
      EXPECT_STREQ(TextAt(platform.Presented, kAiReasonsOtherX, y), sums[1]);
    }
    EXPECT_EQ(sumLines, 1);
  }
}

// Each test in Reasons runs twice, once with a look-ahead of 1 and once with 2.
INSTANTIATE_TEST_SUITE_P(LookAhead, Reasons, ::testing::Values(1, 2));

// A platform that cannot read its screen saves nothing and says so once per press.
TEST_F(Watching, F12WhereTheScreenCannotBeReadIsTold) {
  StartGame();
  FramesUntilPieces(2);
  Tap(kKeyF12);
  // One press gives exactly one message, and no numbered picture file appears in the working
  // directory.
  ASSERT_EQ(panel.Messages.size(), 1u);
  EXPECT_NE(panel.Messages[0].first.find("The screen was not saved"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("zorvel-0001.png"));
}

TEST_F(Watching, AWeightSetPlaysAndTheAiViewNamesIt) {
  // A set that likes high landing rows plays other games than the built-in one.
  EvaluationWeights high = kBuiltInWeights;
  // The landing-row weight is set to the negative limit, so this set plays differently from the
  // built-in weights.
  high.LandingRow = -kMaxWeight;
  FakePlatform otherPlatform;
  FakePanel otherPanel;
  auto builtIn = std::make_unique<Program>();
  ASSERT_EQ(StartProgram(*builtIn, otherPlatform, otherPanel, 7), StartUpResult::Running);
  // The set is named by a path, but the view line below shows only its file name.
  UseWeights(program->Watch, high, "some/folder/high.json");
  StartGame();
  otherPanel.Press(kCommandStartReset);
  ASSERT_TRUE(RunFrame(*builtIn, otherPlatform, otherPanel));
  FramesUntilPieces(6);
  for (int i = 0; i < 5000 && builtIn->Play.PieceCount < 6; ++i)
    ASSERT_TRUE(RunFrame(*builtIn, otherPlatform, otherPanel));
  // After six pieces each, the two fields differ in at least one byte.
  EXPECT_NE(std::memcmp(&program->Play.Field, &builtIn->Play.Field, sizeof builtIn->Play.Field), 0);

  Tap(kKeyTab);
  Tap(kKeyP);
  const DecisionReport& report = program->Watch.Decision;
  const char* chosen = TextAt(platform.Presented, kAiViewTextX, kAiViewChosenY);
  ASSERT_NE(chosen, nullptr);
  char placement[24];
  PlacementText(placement, sizeof placement, report.Kind, report.Chosen.Rotation, report.Chosen.Column);
  EXPECT_EQ(std::string(chosen),
            "AI (next 1, high.json): " + std::string(placement) + "  " + std::to_string(report.Chosen.Score));
}

TEST_F(Watching, LookingBackInAPausedGameShowsItsPiecesAndGoingOnPlaysTheSameGame) {
  // The same game without looking back, frame for frame.
  FakePlatform otherPlatform;
  FakePanel otherPanel;
  auto other = std::make_unique<Program>();
  ASSERT_EQ(StartProgram(*other, otherPlatform, otherPanel, 7), StartUpResult::Running);
  // A tap on the second program is one frame with the key down and one frame with it up.
  const auto otherTap = [&](int key) {
    otherPlatform.Hold(key);
    ASSERT_TRUE(RunFrame(*other, otherPlatform, otherPanel));
    otherPlatform.Hold(key, false);
    ASSERT_TRUE(RunFrame(*other, otherPlatform, otherPanel));
  };
  otherPanel.Press(kCommandStartReset);
  ASSERT_TRUE(RunFrame(*other, otherPlatform, otherPanel));
  for (int i = 0; i < 5000 && other->Play.PieceCount < 15; ++i)
    ASSERT_TRUE(RunFrame(*other, otherPlatform, otherPanel));
  // The second program gets the same Left and P taps that the main program gets below, so the two
  // keep to the same key history.
  otherTap(kKeyLeft);  // a running game does not look back
  otherTap(kKeyP);

  StartGame();
  FramesUntilPieces(15);
  Tap(kKeyLeft);
  EXPECT_EQ(program->Looking.Shown, 0) << "only a paused game looks back";
  EXPECT_TRUE(SameGame(other->Play));
  Tap(kKeyP);
  const Game paused = program->Play;
  const std::int32_t last = program->Looking.Last;
  // At least 12 pieces are needed so that stepping ten back from the latest still lands on a real
  // piece. For example, with last = 15, PageUp shows piece 5.
  ASSERT_GE(last, 12);
  const std::uint64_t before = testing::AllocationCount();
  Tap(kKeyLeft);
  // The first Left while paused shows the latest piece, not the one before it.
  EXPECT_EQ(PieceOnScreen(program->Looking, program->Play), last);
  Tap(kKeyPageUp);
  EXPECT_EQ(PieceOnScreen(program->Looking, program->Play), last - 10);
  Tap(kKeyHome);
  EXPECT_EQ(PieceOnScreen(program->Looking, program->Play), 1);
  // Home goes back to piece 1, seen as it stood at its spawn.
  const Game& first = ShownGame(program->Looking, program->Play);
  EXPECT_EQ(first.PieceCount, 1);
  EXPECT_EQ(first.Phase, PlayPhase::Spawn);
  EXPECT_STREQ(TextAt(platform.Presented, kPauseTextX, kLookBackTextY), "Piece 1");
  EXPECT_TRUE(PauseShown());
  // Stepping through the timeline is checked to allocate nothing.
  EXPECT_EQ(testing::AllocationCount(), before);
  EXPECT_TRUE(SameGame(paused)) << "looking back leaves the game as it stood";

  Tap(kKeyP);
  // Resuming leaves the look-back, and its caption disappears.
  EXPECT_EQ(program->Looking.Shown, 0);
  EXPECT_EQ(TextAt(platform.Presented, kPauseTextX, kLookBackTextY), nullptr);
  otherTap(kKeyP);
  // Both programs run 600 frames side by side, and must end in the same game.
  for (int i = 0; i < 600; ++i) {
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(RunFrame(*other, otherPlatform, otherPanel));
  }
  EXPECT_GT(program->Play.PieceCount, 25);
  EXPECT_TRUE(SameGame(other->Play)) << "the game goes on as if nobody had looked back";
}

// C does nothing in a running game. Paused between two pieces, the next game of the run starts from
// the latest piece's position, and looks back no further than there.
TEST_F(Watching, CInARunningGameDoesNothingPausedItStartsTheNextGameFromTheLatestPiece) {
  StartGame();
  FramesUntilPieces(12);
  Tap(kKeyC);
  // In a running game, C neither starts a game nor records a continuation.
  EXPECT_EQ(program->GamesStarted, 1);
  EXPECT_EQ(program->ContinuedFrom, 0);
  Tap(kKeyP);
  const std::int32_t last = program->Looking.Last;
  // The game must be paused between two pieces, not on a spawn.
  ASSERT_NE(program->Play.Phase, PlayPhase::Spawn) << "paused between two pieces";
  // The timeline is a ring, where piece n sits in slot (n-1) % kTimelineCapacity. This reads the
  // position left by the latest piece.
  const ContinuedPosition latest = PositionOf(program->Looking.Positions[(last - 1) % kTimelineCapacity]);
  Tap(kKeyC);
  EXPECT_EQ(program->GamesStarted, 2);
  EXPECT_EQ(program->ContinuedFrom, 1);
  EXPECT_FALSE(program->Watch.Paused);
  // Piece numbers go on from the old game, so the new game's first piece is last + 1.
  EXPECT_EQ(program->Play.PieceCount, last + 1) << "the next piece is the game's first";
  Tap(kKeyP);
  Tap(kKeyHome);
  // Home stops at the piece the game continued from, not at piece 1.
  ASSERT_EQ(PieceOnScreen(program->Looking, program->Play), last);
  const ContinuedPosition first = PositionOf(ShownGame(program->Looking, program->Play));
  EXPECT_EQ(std::memcmp(&first, &latest, sizeof first), 0);
}

TEST_F(Watching, PausingSteppingAndTheAiViewAllocateNothing) {
  StartGame();
  FramesUntilPieces(2);
  Tap(kKeyTab);
  const std::uint64_t before = testing::AllocationCount();
  // Each round pauses, steps, resumes and runs five more frames, all inside the window where
  // allocations are counted.
  for (int i = 0; i < 40; ++i) {
    Tap(kKeyP);
    Tap(kKeyN);
    Tap(kKeyP);
    for (int f = 0; f < 5; ++f) ASSERT_TRUE(Frame());
  }
  EXPECT_EQ(testing::AllocationCount(), before);
}

// The README tells what looking back keeps in memory; the figure follows the game's size.
TEST(Timeline, TheReadmeStatesItsSize) {
  // ZORVEL_SOURCE_DIR is joined to the path at compile time, so the README is read from the source
  // tree.
  std::ifstream in(ZORVEL_SOURCE_DIR "/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  // For example, a capacity of 100 and a 2000-byte Game require the README to contain "100 x 2000
  // bytes".
  const std::string figure =
      std::to_string(kTimelineCapacity) + " x " + std::to_string(sizeof(Game)) + " bytes";
  EXPECT_NE(readme.str().find(figure), std::string::npos) << "README.md should say \"" << figure << "\"";
}

}  // namespace
}  // namespace zorvel
