// Times the file finder's search of a tree: bench_finder ROOT MASK RUNS.
// Prints the best wall-clock time in seconds and the number of matches.
#include "support/FindFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ROOT MASK RUNS\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[3]);
    double best = 0;
    int matches = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        TFindFile finder(nullptr);
        finder.SetFileAttr({ffaAnyFile});
        finder.SetInSubFolders(true);
        finder.SetPath(argv[1]);
        finder.SetFileMask(argv[2]);
        matches = finder.Search(1).Count();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (run == 0 || took.count() < best)
            best = took.count();
    }
    std::printf("%.3f %d\n", best, matches);
    return 0;
}
