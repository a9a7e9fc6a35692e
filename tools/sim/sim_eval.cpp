/*
 * Scores every placement of one piece on a given board and reports the AI's choice, for the
 * simulator's eval subcommand. RunEval turns the command-line text into an EvalConfig (piece
 * letters, an optional second next piece, a board file, weights). Evaluate builds a Game around
 * that board and asks the AI driver for its decision. EvalJson or EvalText then renders the
 * resulting EvalResult. Placements are numbered from 1 throughout: Items, Scores and Explanations
 * are read at [1..Count], and Decision.Chosen indexes the same list.
 */
#include "tools/sim/sim_eval.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "editor/map_file.h"
#include "field/movement.h"
#include "files/safe_file.h"
#include "flow/game.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_weights.h"

namespace zorvel::sim {

// Fills only the parts of a Game the search reads: the board, the spawned piece, two queue slots
// and the look-ahead. Everything else stays value-initialized.
EvalResult Evaluate(const EvalConfig& config) {
  Game game{};
  game.Field = config.Board;
  // The piece starts at rotation 1, in the spawn column and on its kind's spawn row, as a fresh
  // spawn would.
  game.Piece = ActivePiece{config.Kind, 1, kSpawnColumn, SpawnRow(config.Kind)};
  // Slot 1 holds the next piece and slot 2 the one after it. AfterNext stays 0 when not given, so
  // look-ahead 2 relies on RunEval refusing that case.
  game.Queue.Slots[1] = config.Next;
  game.Queue.Slots[2] = config.AfterNext;
  game.InForce.LookAhead = config.LookAhead;

  EvalResult result{};
  result.Kind = config.Kind;
  // The enumeration order of this table fixes the number n that Scores, Explanations and the
  // output all use.
  result.Placements = PlacementTable(config.Kind);
  result.Decision = DecidePlacement(game, config.Weights);
  result.Explained = config.Explain;
  // Explain is part of the loop condition, so with Explain off nothing is computed and
  // Explanations is left unset. Explained tells the renderers not to read it.
  for (std::int32_t n = 1; config.Explain && n <= result.Placements.Count; ++n) {
    const Placement& p = result.Placements.Items[n];
    result.Explanations[n] = ExplainPlacement(game, p.Rotation, p.Column, config.Weights);
  }

  // The chosen placement is replayed on the game to find its resting row: the piece is put on its
  // rotation's start row and dropped.
  const Placement& chosen = result.Placements.Items[result.Decision.Chosen];
  game.Piece.Rotation = chosen.Rotation;
  game.Piece.Column = chosen.Column;
  game.Piece.Row = StartRow(config.Kind, chosen.Rotation);
  // A start position over occupied cells stays where it is, as the driver leaves it.
  if (!PieceCollides(game.Field, game.Piece, chosen.Column, game.Piece.Row, chosen.Rotation))
    DropPiece(game.Field, game.Piece, game.PieceShown, game.PieceLanded);
  // When the start position collides, Row is still the start row, so the After board and the drawn
  // board both show the piece there.
  result.Row = game.Piece.Row;
  // After is built from the input board, not from game.Field. Only the chosen piece's cells are
  // written into it, with the piece kind as their code.
  result.After = config.Board;
  for (const CellOffset& cell : ShapeCells(config.Kind, chosen.Rotation).Cells)
    result.After.Cells[chosen.Column + cell.Dc][result.Row + cell.Dr] = config.Kind;
  return result;
}

// ordered_json keeps keys in insertion order, so each object comes out in the order the header
// documents.
std::string EvalJson(const EvalResult& result) {
  using Json = nlohmann::ordered_json;
  Json placements = Json::array();
  for (std::int32_t n = 1; n <= result.Placements.Count; ++n) {
    const Placement& p = result.Placements.Items[n];
    Json placement{
        {"n", n}, {"rotation", p.Rotation}, {"column", p.Column}, {"score", result.Decision.Scores[n]}};
    if (result.Explained) {
      const PlacementExplanation& why = result.Explanations[n];
      Json terms = Json::object();
      // Every term is written here, zeros included, in kScoreTermNames order; the text form drops
      // the zeros.
      for (std::int32_t t = 0; t < kScoreTermCount; ++t) terms[kScoreTermNames[t]] = why.Terms.Values[t];
      Json line = Json::array();
      for (std::int32_t i = 0; i < why.LineLength; ++i) {
        const TrialPiece& piece = why.Line[i];
        // The kind is written as a one-character string from PieceLetter rather than as its
        // number.
        line.push_back(Json{{"kind", std::string(1, PieceLetter(piece.Kind))},
                            {"rotation", piece.Rotation},
                            {"column", piece.Column},
                            {"row", piece.Row}});
      }
      placement["terms"] = std::move(terms);
      placement["line"] = std::move(line);
    }
    placements.push_back(std::move(placement));
  }
  const std::int32_t n = result.Decision.Chosen;
  const Placement& chosen = result.Placements.Items[n];
  const Json out{
      {"placements", placements},
      {"choice",
       Json{{"n", n}, {"rotation", chosen.Rotation}, {"column", chosen.Column}, {"row", result.Row}}}};
  // dump() without an indent gives one line, and the newline ends it.
  return out.dump() + "\n";
}

namespace {

// Codes 1..7 are piece kinds and show as their letters. Empty and grey cells have their own marks,
// and any other code shows as '?'.
char CellChar(std::int32_t code) {
  if (code == kEmptyCell) return '.';
  if (code >= 1 && code <= 7) return PieceLetter(code);
  if (code == kGreyCell) return '#';
  return '?';
}

// Each placement's terms that are not zero, and the line the score came from.
std::string ExplainText(const EvalResult& result) {
  std::string out = "\nwhy (the terms that are not 0; they add up to the score):\n";
  char text[64];
  for (std::int32_t n = 1; n <= result.Placements.Count; ++n) {
    const PlacementExplanation& why = result.Explanations[n];
    // Each row starts with the placement number right-aligned in three columns, then the score;
    // placement 4 scoring -12 starts as "  4  -12 =".
    std::snprintf(text, sizeof text, "%3d  %d =", n, why.Score);
    out += text;
    bool first = true;
    for (std::int32_t t = 0; t < kScoreTermCount; ++t) {
      const std::int32_t value = why.Terms.Values[t];
      if (value == 0) continue;
      // The first nonzero term keeps its own sign; later terms get " + " or " - " and their
      // magnitude. Terms 5, -3, 2 print as " a 5 - b 3 + c 2".
      std::snprintf(text, sizeof text, " %s%s %d", first ? "" : (value < 0 ? "- " : "+ "), kScoreTermNames[t],
                    first ? value : (value < 0 ? -value : value));
      out += text;
      first = false;
    }
    // When no term is nonzero, nothing was printed after "=", so the sum is shown as 0.
    if (first) out += " 0";
    out += "\n     line:";
    for (std::int32_t i = 0; i < why.LineLength; ++i) {
      const TrialPiece& piece = why.Line[i];
      std::snprintf(text, sizeof text, "%s %c R%d C%d row %d", i == 0 ? "" : ",", PieceLetter(piece.Kind),
                    piece.Rotation, piece.Column, piece.Row);
      out += text;
    }
    if (why.LineLength == 0) out += " (the piece does not fit where it starts)";
    out += "\n";
  }
  return out;
}

}  // namespace

// Writes a header, then one table row per placement with the chosen one marked, then the optional
// explanation, then the board drawn from row kRows down to row 1.
std::string EvalText(const EvalResult& result, const EvalConfig& config) {
  std::string out = "piece ";
  out += PieceLetter(config.Kind);
  out += ", next ";
  out += PieceLetter(config.Next);
  // A second next piece appears after a comma only when one was given (AfterNext is not 0).
  if (config.AfterNext != 0) {
    out += ',';
    out += PieceLetter(config.AfterNext);
  }
  out += ", look-ahead " + std::to_string(config.LookAhead) + "\n\n  n  rotation  column   score\n";
  char line[96];
  for (std::int32_t n = 1; n <= result.Placements.Count; ++n) {
    const Placement& p = result.Placements.Items[n];
    // The field widths 3, 8, 6 and 6 line the numbers up under the header's column names.
    std::snprintf(line, sizeof line, "%3d  %8d  %6d  %6d%s\n", n, p.Rotation, p.Column,
                  result.Decision.Scores[n], n == result.Decision.Chosen ? "  <- chosen" : "");
    out += line;
  }
  if (result.Explained) out += ExplainText(result);
  const Placement& chosen = result.Placements.Items[result.Decision.Chosen];
  std::snprintf(line, sizeof line, "\nchoice: placement %d, rotation %d, column %d, resting row %d\n\n",
                result.Decision.Chosen, chosen.Rotation, chosen.Column, result.Row);
  out += line;

  // The chosen piece in lower case over the board: upper-case letters are locked blocks, # grey.
  bool piece[kGridColumns][kGridRows] = {};
  // Cells outside columns 1..kColumns and rows 1..kRows are skipped, so a piece reaching above the
  // board draws only its visible cells.
  for (const CellOffset& cell : ShapeCells(config.Kind, chosen.Rotation).Cells) {
    const std::int32_t c = chosen.Column + cell.Dc;
    const std::int32_t r = result.Row + cell.Dr;
    if (c >= 1 && c <= kColumns && r >= 1 && r <= kRows) piece[c][r] = true;
  }
  // Shifts the piece letter to lower case by its offset from 'A'.
  const char lower = static_cast<char>(PieceLetter(config.Kind) - 'A' + 'a');
  // Rows print top-down, so row 1 ends up at the bottom; each row starts with its number.
  for (std::int32_t r = kRows; r >= 1; --r) {
    std::snprintf(line, sizeof line, "%2d |", r);
    out += line;
    for (std::int32_t c = 1; c <= kColumns; ++c)
      out += piece[c][r] ? lower : CellChar(config.Board.Cells[c][r]);
    out += "|\n";
  }
  out += "   +----------+\n";
  return out;
}

namespace {

// Anything but a single character gives 0, just like an unknown letter. So "TT" or "" fails with
// the option's name in the message.
std::int32_t KindOf(const std::string& letter, const char* option) {
  const std::int32_t kind = letter.size() == 1 ? PieceKindFromLetter(letter[0]) : 0;
  if (kind == 0)
    throw InputError{std::string(option) + ": unknown piece \"" + letter + "\" (use one of Z J S T O I L)"};
  return kind;
}

}  // namespace

// The range of --lookahead is checked by the shared number option. The rule that look-ahead 2
// needs K3 depends on --next, so RunEval checks it.
void AddEvalCommand(CLI::App& command, EvalArgs& args) {
  command.description("Score every placement of a piece on a board and show the AI's choice.");
  command.add_option("--board", args.Board, "Board file: map-file lines, line k is row k (up to 20)")
      ->required();
  command.add_option("--piece", args.Piece, "The current piece: Z J S T O I L")->required();
  command.add_option("--next", args.Next, "The next piece, and the one after it: K2[,K3]")->required();
  AddNumberOption(command, "--lookahead", args.LookAhead, kLookAheadRange,
                  "AI look-ahead, " + RangeText(kLookAheadRange) + " (2 needs K3)");
  command.add_option("--weights", args.Weights, kWeightsHelp);
  command.add_flag("--json", args.Json, "Print the scores and the choice as JSON");
  command.add_flag("--explain", args.Explain,
                   "Break every placement's score into its named terms (the weights' names) and the "
                   "line of look-ahead it came from");
}

int RunEval(const EvalArgs& args, std::ostream& out, std::ostream& /*err*/) {
  EvalConfig config;
  config.Kind = KindOf(args.Piece, "--piece");
  // --next is split at the first comma: "T,L" gives Next T and AfterNext L. Without a comma,
  // substr(0, npos) takes the whole text and AfterNext stays 0. "T,L,S" leaves "L,S" as the
  // after-next text, which KindOf refuses.
  const std::size_t comma = args.Next.find(',');
  config.Next = KindOf(args.Next.substr(0, comma), "--next");
  if (comma != std::string::npos) config.AfterNext = KindOf(args.Next.substr(comma + 1), "--next");
  // Look-ahead 2 searches two pieces ahead, so it needs both queue slots filled.
  if (args.LookAhead == 2 && config.AfterNext == 0)
    throw InputError{"--lookahead 2 needs a second next piece: --next K2,K3"};
  config.LookAhead = args.LookAhead;
  config.Explain = args.Explain;
  std::string error;
  if (!ReadBoardFile(args.Board, config.Board, error)) throw InputError{error};
  std::vector<FileId> inputs;
  // Collects the file ids WeightsOption reads; nothing else here uses the list.
  config.Weights = WeightsOption(args.Weights, inputs);

  const EvalResult result = Evaluate(config);
  // All input has been read and checked above, so output is written only after it is accepted.
  out << (args.Json ? EvalJson(result) : EvalText(result, config));
  return 0;
}

}  // namespace zorvel::sim
