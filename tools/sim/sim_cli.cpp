#include "tools/sim/sim_cli.h"

#include <CLI/CLI.hpp>
#include <iterator>
#include <new>
#include <system_error>

#include "tools/sim/sim_compare.h"
#include "tools/sim/sim_eval.h"
#include "tools/sim/sim_merge.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_play.h"
#include "tools/sim/sim_render.h"
#include "tools/sim/sim_report.h"
#include "tools/sim/sim_run.h"
#include "tools/sim/sim_tune.h"
#include "tools/sim/sim_weights.h"

namespace zorvel::sim {
namespace {

// Every subcommand's options; CLI11 writes into them while parsing.
struct SimArgs {
  PlayArgs Play;
  EvalArgs Eval;
  MergeArgs Merge;
  CompareArgs Compare;
  ReportArgs Report;
  WeightsArgs Weights;
  TuneArgs Tune;
#if ZORVEL_SIM_RENDER
  RenderArgs Render;
#endif
};

struct Command {
  const char* Name;
  void (*Add)(CLI::App& command, SimArgs& args);
  int (*Run)(const SimArgs& args, std::ostream& out, std::ostream& err);
};

template <auto Member, auto AddCommand, auto RunCommand>
constexpr Command Entry(const char* name) {
  return {name, [](CLI::App& command, SimArgs& args) { AddCommand(command, args.*Member); },
          [](const SimArgs& args, std::ostream& out, std::ostream& err) {
            return RunCommand(args.*Member, out, err);
          }};
}

// In the order --help lists them.
constexpr Command kCommands[] = {
    Entry<&SimArgs::Play, AddPlayCommand, RunPlay>("play"),
    Entry<&SimArgs::Eval, AddEvalCommand, RunEval>("eval"),
    Entry<&SimArgs::Merge, AddMergeCommand, RunMerge>("merge"),
    Entry<&SimArgs::Compare, AddCompareCommand, RunCompare>("compare"),
    Entry<&SimArgs::Report, AddReportCommand, RunReport>("report"),
#if ZORVEL_SIM_RENDER
    Entry<&SimArgs::Render, AddRenderCommand, RunRender>("render"),
#endif
    Entry<&SimArgs::Weights, AddWeightsCommand, RunWeights>("weights"),
    Entry<&SimArgs::Tune, AddTuneCommand, RunTune>("tune"),
};

}  // namespace

int SimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{
      "zorvel-sim: plays zorvel games headless with the AI player, or scores one piece's placements."};
  app.set_version_flag("--version", ProgramName());
  app.require_subcommand(1);

  SimArgs args;
  CLI::App* subcommands[std::size(kCommands)];
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    subcommands[i] = app.add_subcommand(kCommands[i].Name);
    kCommands[i].Add(*subcommands[i], args);
    RefuseEmptyValues(*subcommands[i]);
  }

  try {
    app.parse(argc, argv);
    for (std::size_t i = 0; i < std::size(kCommands); ++i)
      if (subcommands[i]->parsed()) return kCommands[i].Run(args, out, err);
    return kExitBadInput;  // not reached: the parse requires one subcommand
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help
    err << "zorvel-sim: " << e.what() << "\n";
    return kExitBadInput;
  } catch (const InputError& e) {
    err << "zorvel-sim: " << e.Message << "\n";
    return kExitBadInput;
  } catch (const std::bad_alloc&) {
    err << "zorvel-sim: out of memory\n";
    return kExitFailure;
  } catch (const std::system_error& e) {
    err << "zorvel-sim: " << e.code().message() << "\n";
    return kExitFailure;
  }
}

}  // namespace zorvel::sim
