/*
 * Builds the zorvel-sim command line from one table, kCommands, in which each entry binds one
 * SimArgs member to its subcommand's add and run functions. SimCommandLine makes the CLI11 app and
 * registers every entry in table order, keeping the subcommand pointers parallel to the table.
 * SimMain parses, finds the parsed subcommand by its index and runs it; ParseSimCommandLine parses
 * only. Both go through Guarded, which turns parse errors, InputError, bad_alloc and system_error
 * into an exit code and one line on `err`.
 */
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

// Add binds the subcommand's options to one SimArgs member, and Run later reads that same member.
struct Command {
  const char* Name;
  void (*Add)(CLI::App& command, SimArgs& args);
  int (*Run)(const SimArgs& args, std::ostream& out, std::ostream& err);
};

// Member is a pointer to a SimArgs member. The lambdas capture nothing, so they convert to the
// plain function pointers a constexpr table can hold.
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

// The command line as CLI11 parses it, every subcommand's options bound to `Args`.
struct SimCommandLine {
  CLI::App App{
      "zorvel-sim: plays zorvel games headless with the AI player, or scores one piece's placements."};
  SimArgs Args;
  // Subcommands[i] belongs to kCommands[i]; SimMain relies on this pairing to find what to run.
  CLI::App* Subcommands[std::size(kCommands)] = {};

  SimCommandLine() {
    App.set_version_flag("--version", ProgramName());
    // Exactly one subcommand per run, which lets SimMain stop at the first parsed one.
    App.require_subcommand(1);
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
      Subcommands[i] = App.add_subcommand(kCommands[i].Name);
      kCommands[i].Add(*Subcommands[i], Args);
      RefuseEmptyValues(*Subcommands[i]);
    }
  }
};

// Runs `body`, telling what it throws as the program's exit code says.
template <class Body>
int Guarded(CLI::App& app, std::ostream& out, std::ostream& err, Body body) {
  try {
    return body();
  } catch (const CLI::ParseError& e) {
    // Help and version carry exit code 0, and app.exit prints them to `out` or `err`.
    if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help, --version
    err << "zorvel-sim: " << e.what() << "\n";
    return kExitBadUsage;
  } catch (const InputError& e) {
    err << "zorvel-sim: " << e.Message << "\n";
    return kExitBadUsage;
  } catch (const std::bad_alloc&) {
    err << "zorvel-sim: out of memory\n";
    return kExitFailure;
  } catch (const std::system_error& e) {
    err << "zorvel-sim: " << e.code().message() << "\n";
    return kExitFailure;
  }
}

// Stands for "a subcommand is to run" where parsing alone tells the exit code.
inline constexpr int kParsed = -1;

}  // namespace

std::optional<int> ParseSimCommandLine(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err) {
  SimCommandLine line;
  // kParsed (-1) is no exit code, so only a clean parse returns it.
  const int code = Guarded(line.App, out, err, [&] {
    line.App.parse(argc, argv);
    return kParsed;
  });
  if (code == kParsed) return std::nullopt;
  return code;
}

int SimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  SimCommandLine line;
  return Guarded(line.App, out, err, [&] {
    line.App.parse(argc, argv);
    // Runs the one subcommand CLI11 marked as parsed, with every subcommand's arguments in reach.
    for (std::size_t i = 0; i < std::size(kCommands); ++i)
      if (line.Subcommands[i]->parsed()) return kCommands[i].Run(line.Args, out, err);
    return kExitBadUsage;  // not reached: the parse requires one subcommand
  });
}

}  // namespace zorvel::sim
