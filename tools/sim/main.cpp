#include <csignal>
#include <iostream>

#include "tools/sim/sim_cli.h"

int main(int argc, char** argv) {
  // At a file size limit a write should fail and be reported, with the old trace kept and the
  // temporary file removed, rather than kill the process half way.
  std::signal(SIGXFSZ, SIG_IGN);
  return zorvel::sim::SimMain(argc, argv, std::cout, std::cerr);
}
