/*
 * Defines the compare subcommand: its options, the sequential test's setup, and the choice between
 * playing games and reading traces. SequentialOf checks the sequential arguments and fills unset
 * hypotheses from the chosen measure's defaults, returning a SequentialRun. AddCompareCommand
 * registers options shared by both sides, per-side A and B overrides, and the sequential options,
 * all of which need --until-decided. RunCompare plays when no traces are given and compares the
 * two traces otherwise.
 */
#include "tools/sim/sim_compare.h"

#include <cmath>

#include "flow/settings.h"
#include "tools/sim/sim_compare_parts.h"
#include "tools/sim/sim_options.h"

namespace zorvel::sim {
namespace {

// The range --batch accepts, checked by AddNumberOption below.
inline constexpr SettingRange kBatchRange{2, 1000000, 1};

}  // namespace

// `limit` is the pieces limit per game; it sets the default step when the measure is pieces
// survived.
SequentialRun SequentialOf(const SequentialArgs& args, std::int32_t limit) {
  // Rows per piece is turned away first, with its own reason, before the generic measure check.
  if (args.Measure == MeasureOf(GameMeasureId::RowsPerPiece).Option)
    throw InputError{
        "--measure rows: rows per piece is bookkeeping (the garbage supplied and the last board "
        "fix it), not a measure to test; take pieces, zorvels or topout"};
  SequentialMeasure measure;
  // Top-out is a verdict measure, not a game measure, so FindGameMeasure may give null for it.
  measure.TopOut = args.Measure == VerdictMeasureOf(kTopOut).Option;
  const GameMeasure* game = FindGameMeasure(args.Measure);
  // Any name that is neither topout nor a game measure carrying a verdict is refused.
  if (!measure.TopOut && (game == nullptr || !game->Verdict))
    throw InputError{"--measure must be pieces, zorvels or topout, not \"" + args.Measure + "\""};
  // For topout with no game measure, measure.Measure keeps its default.
  if (game != nullptr) measure.Measure = game->Id;
  // Written as !(…) so that NaN fails as well as out-of-range values.
  for (const auto& [name, value] : {std::pair{"--alpha", args.Alpha}, std::pair{"--beta", args.Beta}}) {
    if (!(value > 0 && value < 0.5))
      throw InputError{std::string(name) + " must be above 0 and below 0.5, not " + std::to_string(value)};
  }
  // The measure's own: no difference, and a step it is worth telling (B better for top-out).
  const double h0 = !std::isnan(args.H0) ? args.H0 : measure.TopOut ? 0.5 : 0.0;
  // Examples: topout gives h0 0.5 and h1 0.35; pieces with a limit of 1000 gives h0 0 and h1 50;
  // zorvels gives h1 0.5.
  const double step = measure.TopOut                                     ? -0.15
                      : measure.Measure == GameMeasureId::PiecesSurvived ? limit / 20.0
                                                                         : 0.5;
  // NaN marks an unset --h0 or --h1, so an explicit value always wins over the default.
  const double h1 = !std::isnan(args.H1) ? args.H1 : h0 + step;
  // Equal hypotheses leave the test nothing to tell apart, and infinite ones are refused too.
  if (!std::isfinite(h0) || !std::isfinite(h1) || h1 == h0) throw InputError{"--h1 must differ from --h0"};
  // For topout, h1 and its mirror 2 h0 - h1 must both be shares strictly between 0 and 1. Example:
  // h0 0.5 and h1 0.35 give a mirror of 0.65, which passes; h0 0.2 and h1 0.5 give -0.1, which is
  // refused.
  if (measure.TopOut && !(h0 > 0 && h0 < 1 && h1 > 0 && h1 < 1 && 2 * h0 - h1 > 0 && 2 * h0 - h1 < 1))
    throw InputError{
        "--h0, --h1 and --h1's mirror 2 h0 - h1 must lie between 0 and 1 for topout (shares of "
        "the games that topped out under one side only)"};
  // The batch size passes through unchanged; only the test itself is derived here.
  return SequentialRun{SequentialTest(measure, SequentialSetup{h0, h1, args.Alpha, args.Beta}), args.Batch,
                       false};
}

// The help text takes each measure's name and definition from the shared tables, so it follows
// them.
void AddCompareCommand(CLI::App& command, CompareArgs& args) {
  command.description(
      "Play the same games under two configurations, A and B, or read two traces of the same games, and "
      "report the paired differences B - A with a verdict per measure and overall. " +
      std::string(MeasureOf(GameMeasureId::PiecesSurvived).Name) + ": " +
      std::string(kPiecesSurvivedDefinition) +
      "; the restricted mean survival to the limit, paired t-test and t interval. " +
      std::string(MeasureOf(GameMeasureId::ZorvelRate).Name) + ": " + std::string(kZorvelRateDefinition) +
      "; paired t-test and t interval. Top-out rate: McNemar's exact test and the exact interval that "
      "inverts "
      "it. The verdicts hold the family-wise error at 5% over the three measures by Bonferroni's method, "
      "with "
      "intervals at the same level each, so a verdict is called exactly when its interval leaves out 0. " +
      std::string(MeasureOf(GameMeasureId::RowsPerPiece).Name) + " is given as " +
      std::string(kRowsPerPieceDefinition) + ".");
  // Naming traces makes RunCompare read them instead of playing.
  command.add_option("traces", args.Traces,
                     "Two traces (A and B) of the same games to compare instead of playing");
  AddRunOptions(command, args.Run);
  AddNumberOption(command, "--lookahead", args.Common.LookAhead, kLookAheadRange,
                  "Look-ahead of both, " + RangeText(kLookAheadRange));
  AddNumberOption(command, "--garbage", args.Common.Garbage, kGarbageIntervalRange,
                  "Garbage interval of both, " + RangeText(kGarbageIntervalRange) + "; " +
                      std::to_string(kGarbageOff) + " is none");
  command.add_option("--map", args.Common.Map, "Starting layout of both: a map file (.zvl)");
  command.add_option("--weights", args.Common.Weights,
                     "The AI's weights of both: a weight file (zorvel-sim weights)");
  // `side` points at args.A or args.B, so both sides get the same options, told apart by their
  // letter.
  for (auto [side, name] : {std::pair{&args.A, "a"}, std::pair{&args.B, "b"}}) {
    const std::string upper = name[0] == 'a' ? "A" : "B";
    // Unset (0) takes the value of both.
    AddNumberOption(command, std::string("--") + name + "-lookahead", side->LookAhead, kLookAheadRange,
                    "Look-ahead of " + upper)
        ->default_str("");
    AddNumberOption(command, std::string("--") + name + "-garbage", side->Garbage, kGarbageIntervalRange,
                    "Garbage interval of " + upper)
        ->default_str("");
    command.add_option(std::string("--") + name + "-map", side->Map, "Starting layout of " + upper);
    command.add_option(std::string("--") + name + "-weights", side->Weights, "The AI's weights of " + upper);
    command.add_option(std::string("--trace-") + name, side->Trace,
                       "Write " + upper + "'s trace (for report); gzip-compressed when the name ends in .gz");
  }
  SequentialArgs& sequential = args.Sequential;
  CLI::Option* untilDecided = command.add_flag(
      "--until-decided", sequential.On,
      "Play batches of games on both sides until a two-sided sequential test on --measure decides (no "
      "difference of the stated size, B better or B worse), or --max-games is reached, and say which. "
      "Top-out: "
      "an exact binomial SPRT on the games that topped out under one side only; pieces and zorvels: a "
      "generalised SPRT on the paired differences with their variance estimated, looking from " +
          std::to_string(kSequentialMinimum) +
          " pairs on. With two traces (e.g. merged shards), the test is made over their games batch by "
          "batch");
  // The two are exclusive because --max-games takes the place of --games under the sequential
  // test.
  untilDecided->excludes(command.get_option("--games"));
  command
      .add_option("--measure", sequential.Measure,
                  "The sequential test's measure: pieces (survived), zorvels (zorvel rate) or topout")
      ->capture_default_str()
      ->needs(untilDecided);
  command
      .add_option(
          "--h0", sequential.H0,
          "H0: the mean difference B - A (by default 0); for topout the share of the games that topped "
          "out under one side only in which that side was B (by default 0.5)")
      ->needs(untilDecided);
  command
      .add_option("--h1", sequential.H1,
                  "H1, the difference worth telling; the test looks at its mirror 2 h0 - h1 too. By default "
                  "h0 plus a twentieth of --max-pieces (pieces), plus 0.5 (zorvels), minus 0.15 (topout)")
      ->needs(untilDecided);
  command
      .add_option("--alpha", sequential.Alpha,
                  "The chance of calling a difference, either way, when H0 holds")
      ->capture_default_str()
      ->needs(untilDecided);
  command
      .add_option("--beta", sequential.Beta,
                  "The chance of missing a difference of H1's size, or its mirror's")
      ->capture_default_str()
      ->needs(untilDecided);
  AddNumberOption(command, "--batch", sequential.Batch, kBatchRange, "Games per side between two tests")
      ->needs(untilDecided);
  AddNumberOption(command, "--max-games", sequential.MaxGames, kGamesRange,
                  "The most games per side the sequential test may play (it takes the place of --games)")
      ->needs(untilDecided);
  // Works from the traces named by --trace-a and --trace-b, keeping their complete games.
  command.add_flag("--resume", args.Resume,
                   "Continue the comparison whose traces (--trace-a, --trace-b) a signal stopped: keep their "
                   "complete games and play the rest");
  command.add_flag("--json", args.Json, "Print the comparison as one JSON object");
}

// An empty Traces list means games are played.
int RunCompare(const CompareArgs& args, std::ostream& out, std::ostream& err) {
  return args.Traces.empty() ? ComparePlaying(args, out, err) : CompareTraces(args, out, err);
}

}  // namespace zorvel::sim
