#pragma once
// What the in-process benchmarks share: the workload file they are given,
// and their one figure.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace zcg::bench {

inline std::string ReadWorkload(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    std::exit(2);
  }
  std::ifstream in(argv[1], std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Prints MB/s for `bytes` taken since `start`.
inline void PrintSpeed(std::size_t bytes, std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.1f MB/s\n", static_cast<double>(bytes) / took.count() / 1e6);
}

}  // namespace zcg::bench
