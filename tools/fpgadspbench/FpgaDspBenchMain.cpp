// The bench program on the real console.
#include "tools/fpgadspbench/bench/FpgaDspBench.h"

int main(int argc, char** argv) {
    return vyx::fpgabench::RunFpgaDspBench(argc, argv, vyx::fpgabench::BenchEnvironment::Console());
}
