/*
 * Turns traces into one HTML page of summaries and charts, or tuning histories into a
 * learning-curve page. ReportData reads a trace game by game: each recorded board gives a stack
 * height and hole count for the Course by piece number, each placement is counted by kind,
 * rotation and reference column, line clears are tallied, and each game's result feeds the summary
 * row and the Kaplan-Meier survival curve. RunReport opens every input first so the output path
 * can be checked against them, then lets the first file decide the mode; for traces it builds one
 * JSON config per file and fills it, escaped for a script, into the page template beside the chart
 * library.
 */
#include "tools/sim/sim_report.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>

#include "field/playfield.h"
#include "files/safe_file.h"
#include "record/record_io.h"
#include "tools/sim/report_assets.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_run.h"
#include "tools/sim/sim_stats.h"
#include "tools/sim/sim_tune.h"

namespace zorvel::sim {
namespace {

using Json = nlohmann::ordered_json;

// Holes can be at most every cell, so this sizes the holes histogram so that any count is a valid
// index.
constexpr std::int32_t kMaxHoles = kColumns * kRows;
constexpr std::size_t kMaxCourseBins = 400;
// The 10th, 25th, 50th, 75th and 90th percentiles, one curve each for height and for holes.
constexpr double kQuantiles[] = {0.10, 0.25, 0.50, 0.75, 0.90};

// Stack height and holes by piece number; a bin holds counts of each value, so bins merge
// exactly when long games make them wider.
class Course {
 public:
  // The bin is (piece - 1) / width: with width 1 and 400 bins full, piece 401 gives bin 400, so
  // Widen makes 200 bins of width 2 and the piece lands in bin 200.
  void Add(std::int32_t piece, std::int32_t height, std::int32_t holes) {
    std::size_t bin = static_cast<std::size_t>((piece - 1) / width_);
    while (bin >= kMaxCourseBins) {
      Widen();
      bin = static_cast<std::size_t>((piece - 1) / width_);
    }
    // Bins skipped over stay with Count 0 and are left out by ToJson.
    if (bin >= bins_.size()) bins_.resize(bin + 1);
    // Height and holes are used as indexes, so they must lie within 0..kRows and 0..kMaxHoles, as
    // MeasureBoard gives.
    ++bins_[bin].Height[height];
    ++bins_[bin].Holes[holes];
    ++bins_[bin].Count;
  }
  Json ToJson() const {
    Json pieces = Json::array();
    Json height = Json::array();
    Json holes = Json::array();
    for (std::size_t q = 0; q < std::size(kQuantiles); ++q) {
      height.push_back(Json::array());
      holes.push_back(Json::array());
    }
    for (std::size_t b = 0; b < bins_.size(); ++b) {
      if (bins_[b].Count == 0) continue;
      // The bin's middle piece: bin b of width w covers pieces b*w + 1 to (b + 1)*w, so bin 3 of
      // width 4 covers 13..16 and is labelled 14; with width 1 it is the piece itself.
      pieces.push_back(static_cast<std::int32_t>(b) * width_ + (width_ + 1) / 2);
      for (std::size_t q = 0; q < std::size(kQuantiles); ++q) {
        height[q].push_back(Quantile(bins_[b].Height, bins_[b].Count, kQuantiles[q]));
        holes[q].push_back(Quantile(bins_[b].Holes, bins_[b].Count, kQuantiles[q]));
      }
    }
    return Json{{"bin_width", width_}, {"piece", pieces}, {"height", height}, {"holes", holes}};
  }

 private:
  struct Bin {
    std::int64_t Count = 0;
    std::array<std::int64_t, kRows + 1> Height{};
    std::array<std::int64_t, kMaxHoles + 1> Holes{};
  };
  template <std::size_t N>
  static std::int32_t Quantile(const std::array<std::int64_t, N>& counts, std::int64_t total, double q) {
    const double wanted = q * static_cast<double>(total);
    std::int64_t seen = 0;
    for (std::size_t v = 0; v < N; ++v) {
      seen += counts[v];
      if (static_cast<double>(seen) >= wanted && seen > 0) return static_cast<std::int32_t>(v);
    }
    return static_cast<std::int32_t>(N - 1);
  }
  // Bins b and b + 1 are summed into b / 2, an odd last bin standing alone, so the counts stay
  // exact and quantiles of the wider bins are those of the pooled boards.
  void Widen() {
    std::vector<Bin> wider((bins_.size() + 1) / 2);
    for (std::size_t b = 0; b < bins_.size(); ++b) {
      Bin& to = wider[b / 2];
      to.Count += bins_[b].Count;
      for (std::size_t v = 0; v < to.Height.size(); ++v) to.Height[v] += bins_[b].Height[v];
      for (std::size_t v = 0; v < to.Holes.size(); ++v) to.Holes[v] += bins_[b].Holes[v];
    }
    bins_ = std::move(wider);
    width_ *= 2;
  }
  std::vector<Bin> bins_;
  std::int32_t width_ = 1;
};

// What the page's notes say the measures are, from their one home.
Json Definitions() {
  return Json{{"pieces_survived", kPiecesSurvivedDefinition},
              {"censored", kCensoredDefinition},
              {"zorvel_rate", kZorvelRateDefinition},
              {"rows_per_piece", kRowsPerPieceDefinition},
              {"not_reached", kNotReached}};
}

// Highest occupied row, and empty cells below the top of their column, of a trace's board.
void MeasureBoard(const Playfield& board, std::int32_t& height, std::int32_t& holes) {
  // Row 1 is the bottom; each occupied cell turns the empty cells seen below it in its column into
  // holes. A column empty at rows 1 and 3 and filled at 2 and 4 gives height 4 and 2 holes; a code
  // neither empty nor occupied changes neither count.
  height = 0;
  holes = 0;
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    std::int32_t empty = 0;  // empty cells from row 1 up to the current row
    for (std::int32_t r = 1; r <= kRows; ++r) {
      const std::int32_t code = board.Cells[c][r];
      if (code == kEmptyCell) {
        ++empty;
      } else if (IsOccupied(code)) {
        height = std::max(height, r);
        holes += empty;
        empty = 0;
      }
    }
  }
}

// The reference columns any placement may use: the widest span of every kind and rotation.
ReferenceSpan AllReferenceColumns() {
  // Starts inverted, First at the right and Last at the left, so the first span read replaces
  // both; kinds 1..7 and rotations 1..4 are scanned.
  ReferenceSpan all{kColumns, 1};
  for (std::int32_t kind = 1; kind <= 7; ++kind) {
    for (std::int32_t rotation = 1; rotation <= 4; ++rotation) {
      const ReferenceSpan span = ReferenceColumns(kind, rotation);
      all.First = std::min(all.First, span.First);
      all.Last = std::max(all.Last, span.Last);
    }
  }
  return all;
}

// The Kaplan-Meier curve of pieces survived: topping out is the event, the piece limit censors.
std::vector<SurvivalStep> SurvivalSteps(const std::vector<GameResult>& results) {
  std::vector<double> times;
  std::vector<bool> events;
  for (const GameResult& r : results) {
    times.push_back(PiecesSurvived(r));
    events.push_back(ToppedOut(r));
  }
  return KaplanMeier(times, events);
}

// The summary table's row: every figure computed here, by the functions compare uses.
Json Summary(const std::vector<GameResult>& results, const std::optional<RunRecord>& run) {
  // The mean divides total pieces by the game count; the Zorvel rate is averaged only over games
  // where ZorvelRate has a value, and that count is reported beside it. ReportData calls this only
  // with at least one game, so n is never 0.
  double rows = 0;
  double shares = 0;
  std::int64_t withShare = 0;
  std::int64_t pieces = 0;
  std::int64_t topOuts = 0;
  std::int64_t censored = 0;
  for (const GameResult& r : results) {
    pieces += static_cast<std::int64_t>(PiecesSurvived(r));
    rows += RowsPerPiece(r);
    if (const std::optional<double> share = ZorvelRate(r)) {
      shares += *share;
      ++withShare;
    }
    topOuts += ToppedOut(r) ? 1 : 0;
    censored += Censored(r) ? 1 : 0;
  }
  const double n = static_cast<double>(results.size());
  const std::optional<double> median = KaplanMeierMedian(SurvivalSteps(results));
  return Json{{"games", results.size()},
              {"pieces", pieces},
              {"limit", run.has_value() ? Json(run->MaxPieces) : Json()},
              {"survived_mean", static_cast<double>(pieces) / n},
              {"survived_median", median.has_value() ? Json(*median) : Json(kNotReached)},
              {"censored", censored},
              {"topout_rate", static_cast<double>(topOuts) / n},
              {"zorvel_rate", withShare > 0 ? Json(shares / static_cast<double>(withShare)) : Json()},
              {"zorvel_rate_games", withShare},
              {"rows_per_piece", rows / n}};
}

Json Survival(const std::vector<GameResult>& results) {
  // The longest game, so the chart can run past the curve's last step when the last games are
  // censored.
  double last = 0;
  for (const GameResult& r : results) last = std::max(last, PiecesSurvived(r));
  // The curve starts at piece 0 with survival 1 and every game at risk, then follows the
  // Kaplan-Meier steps.
  Json pieces = Json::array({0});
  Json survival = Json::array({1.0});
  Json atRisk = Json::array({results.size()});
  for (const SurvivalStep& step : SurvivalSteps(results)) {
    pieces.push_back(step.Time);
    survival.push_back(step.Survival);
    atRisk.push_back(step.AtRisk);
  }
  return Json{{"piece", pieces}, {"survival", survival}, {"at_risk", atRisk}, {"last", last}};
}

}  // namespace

nlohmann::ordered_json ReportData(const std::string& path, std::string& error) {
  RecordGameReader reader;
  if (!reader.Open(path, error)) return {};
  const ReferenceSpan columns = AllReferenceColumns();
  const std::int32_t columnCount = columns.Last - columns.First + 1;
  Json games = Json::array();
  std::int64_t clears[5] = {};
  // A flat count per kind, rotation and column: kind 2, rotation 3, column First + 1 is at ((2 -
  // 1)*4 + 3 - 1)*columnCount + 1.
  std::vector<std::int64_t> placements(static_cast<std::size_t>(7 * 4 * columnCount), 0);
  Course course;
  std::vector<GameResult> results;
  std::string partial;
  RecordGame game;
  while (reader.Next(game)) {
    // A non-empty error from ContinuedGameError stops the report for this trace.
    error = ContinuedGameError(path, game);
    if (!error.empty()) return {};
    for (std::size_t i = 0; i < game.Pieces.size(); ++i) {
      const PieceRecord& piece = game.Pieces[i];
      std::int32_t height = 0;
      std::int32_t holes = 0;
      MeasureBoard(piece.Board, height, holes);
      ++placements[static_cast<std::size_t>(((piece.Kind - 1) * 4 + piece.Rotation - 1) * columnCount +
                                            piece.Column - columns.First)];
      // Piece numbers in the course are 1-based.
      course.Add(static_cast<std::int32_t>(i) + 1, height, holes);
    }
    const GameResult& r = game.Result;
    // Clears are indexed by rows cleared at once, 1 to 4; index 0 is not used.
    for (std::int32_t n = 1; n <= 4; ++n) clears[n] += r.Clears[n];
    games.push_back(Json{{"game", r.Game},
                         {"survived", PiecesSurvived(r)},
                         {"rows", r.Rows},
                         {"zorvel_rate", ZorvelRate(r).has_value() ? Json(*ZorvelRate(r)) : Json()},
                         {"rows_per_piece", RowsPerPiece(r)},
                         {"topout", ToppedOut(r)},
                         {"censored", Censored(r)}});
    results.push_back(r);
  }
  // A truncated trace is not an error: its complete games are reported and the cut is noted as
  // partial.
  if (!reader.Error().empty() && !reader.Truncated()) {
    error = reader.Error();
    return {};
  }
  partial = PartialNote(reader, results.size());
  if (games.empty()) {
    // The reader's message already names the file and line.
    error = reader.Truncated() ? reader.Error() + ", and no game before it is complete"
                               : path + ": no complete game";
    return {};
  }
  // Reshapes the flat counts into kind, then rotation, then one count per reference column.
  Json kinds = Json::array();
  for (std::int32_t k = 0; k < 7; ++k) {
    Json rotations = Json::array();
    for (std::int32_t r = 0; r < 4; ++r) {
      const auto first = placements.begin() + (k * 4 + r) * columnCount;
      rotations.push_back(std::vector<std::int64_t>(first, first + columnCount));
    }
    kinds.push_back(rotations);
  }
  return Json{{"label", path},
              {"definitions", Definitions()},
              {"partial", partial.empty() ? Json() : Json(partial)},
              {"summary", Summary(results, reader.Run())},
              {"survival", Survival(results)},
              {"games", games},
              {"clears", {clears[1], clears[2], clears[3], clears[4]}},
              {"first_column", columns.First},
              {"last_column", columns.Last},
              {"placements", kinds},
              {"course", course.ToJson()}};
}

void AddReportCommand(CLI::App& command, ReportArgs& args) {
  command.description(
      "Write one self-contained HTML page with a summary and charts of traces, one configuration each. "
      "Pieces survived: " +
      std::string(kPiecesSurvivedDefinition) +
      "; the mean is the restricted mean survival, the median the Kaplan-Meier median (\"" +
      std::string(kNotReached) + "\" while the curve stays above one half). Zorvel rate: " +
      std::string(kZorvelRateDefinition) + ". Rows per piece: " + std::string(kRowsPerPieceDefinition) +
      ". A Kaplan-Meier survival curve per configuration (topping out the event, the limit censoring); stack "
      "height and holes: percentiles (the inverse of the distribution function) of the boards pooled per "
      "piece, or per bin of pieces in long games. A trace with fewer complete games than its run line states "
      "is shown as partial. The page states each method beside its figures.");
  command
      .add_option("traces", args.Traces,
                  "Traces (.jsonl or .jsonl.gz), each one configuration; or the histories of tune (--out), "
                  "for their learning curves")
      ->required();
  command.add_option("--out", args.Out, "The HTML page to write")->required();
}

int RunReport(const ReportArgs& args, std::ostream& /*out*/, std::ostream& err) {
  // The page carries the chart library inline, so a build without it cannot make a report.
  if (ChartLibrary().empty())
    throw InputError{
        "this zorvel-sim was built without the charting library: run scripts/install-deps.sh and rebuild"};
  std::vector<FileId> inputs;
  std::string error;
  for (const std::string& path : args.Traces) {
    // Each input is opened only to check it and record its identity for CheckOutputPath, then
    // closed again.
    const int fd = OpenInputFile(path, &inputs.emplace_back(), error);
    if (fd < 0) throw InputError{error};
    ::close(fd);
  }
  if (!CheckOutputPath(args.Out, inputs, error)) throw InputError{error};
  // The first file decides the mode; every later file must then be a tuning history too.
  if (const std::optional<Json> first = ReadTuneHistory(args.Traces.front())) {
    std::vector<Json> histories{*first};
    for (std::size_t i = 1; i < args.Traces.size(); ++i) {
      std::optional<Json> history = ReadTuneHistory(args.Traces[i]);
      if (!history) throw InputError{args.Traces[i] + " is no tuning history, as " + args.Traces[0] + " is"};
      histories.push_back(std::move(*history));
    }
    if (!WriteFileAtomically(args.Out, LearningCurvePage(args.Traces, histories, ChartLibrary()), error)) {
      err << "zorvel-sim: " << error << "\n";
      return kExitFailure;
    }
    return 0;
  }

  Json configs = Json::array();
  for (const std::string& path : args.Traces) {
    Json data = ReportData(path, error);
    // ReportData reports failure by setting error, so error is checked rather than the returned
    // data.
    if (!error.empty()) throw InputError{error};
    if (!data["partial"].is_null())
      err << "zorvel-sim: warning: " << data["partial"].get<std::string>()
          << " (the report shows the complete games before it)\n";
    configs.push_back(std::move(data));
  }
  std::string json = Json{{"generator", "zorvel-sim report"}, {"configs", configs}}.dump();
  // The JSON goes through ScriptSafe before it is placed into the page's script.
  const std::string page = FilledPage(ReportPageTemplate(), {{"/*zorvel:chart-library*/", ChartLibrary()},
                                                             {"/*zorvel:report-data*/", ScriptSafe(json)}});
  if (!WriteFileAtomically(args.Out, page, error)) {
    err << "zorvel-sim: " << error << "\n";
    return kExitFailure;
  }
  return 0;
}

}  // namespace zorvel::sim
