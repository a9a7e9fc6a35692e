#include <iostream>

#include "tools/sim/sim_cli.h"

int main(int argc, char** argv) {
  return zorvel::sim::SimMain(argc, argv, std::cout, std::cerr);
}
