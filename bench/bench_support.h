// Pieces the in-process game benchmarks share. Benchmarks print figures;
// nothing here measures, asserts or touches the game's state.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace bench {

// The program path the game starts from: the first argument, else
// zindle-flaps in the build directory above the bench binary, so the data
// folder beside it is found.
inline std::string ProgramPath(int argc, char** argv) {
    if (argc > 1) return argv[1];
    const std::string self = argv[0];
    const size_t slash = self.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/../zindle-flaps";
}

// The game's own music piece, in the data folder of the build directory
// above the bench binary.
inline std::string GamePiece(const char* argv0) {
    const std::string self = argv0;
    const size_t slash = self.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/../Data/559/audio/bloke.ogg";
}

// The value below which a share `p` (0 to 1) of `v` lies; 0 for none.
inline double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace bench
