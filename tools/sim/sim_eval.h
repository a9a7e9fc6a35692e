// zorvel-sim eval: every placement of one piece on a given board, and the AI's choice.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <ostream>
#include <string>

#include "ai/ai_driver.h"
#include "ai/placement_explain.h"
#include "ai/placement_search.h"
#include "field/playfield.h"

namespace zorvel::sim {

struct EvalConfig {
  Playfield Board{};
  std::int32_t Kind = 0;
  std::int32_t Next = 0;
  std::int32_t AfterNext = 0;  // 0 when not given
  std::int32_t LookAhead = 1;
  SearchWeights Weights = kBuiltInSearchWeights;
  bool Explain = false;  // explain every placement's score term by term
};

struct EvalResult {
  std::int32_t Kind;
  PlacementList Placements;  // enumeration order; Items[n] is placement n
  AiDecision Decision;       // Scores[n] and the chosen placement number
  std::int32_t Row;          // where the drop leaves the chosen piece
  Playfield After;           // the board with the chosen piece at rest (its own kind code)
  bool Explained;
  PlacementExplanation Explanations[kMaxPlacements + 1];  // [1..Count] with Explain
};

// Kind and Next must be kinds 1..7; AfterNext a kind or 0.
EvalResult Evaluate(const EvalConfig& config);

// {"placements":[{"n":..,"rotation":..,"column":..,"score":..},...],"choice":{"n":..,"rotation":..,"column":..,"row":..}}
// Explained, each placement also has "terms": {name: contribution, ...} in the terms' order, which
// add up to its score, and "line": the pieces it came from, [{"kind","rotation","column","row"}, ...].
std::string EvalJson(const EvalResult& result);

// The scores as a table and the board drawn with the chosen placement.
std::string EvalText(const EvalResult& result, const EvalConfig& config);

struct EvalArgs {
  std::string Board;
  std::string Piece;
  std::string Next;
  std::int32_t LookAhead = 1;
  std::string Weights;
  bool Json = false;
  bool Explain = false;
};

void AddEvalCommand(CLI::App& command, EvalArgs& args);

// Exit code 0; bad input throws InputError.
int RunEval(const EvalArgs& args, std::ostream& out, std::ostream& err);

}  // namespace zorvel::sim
