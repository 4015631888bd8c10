// music_files_bench: what each Ogg piece given costs when the game plays it
// as music. For the game's thread: the worst single call (the start or a
// refill step), the time from the start to the first block queued, and the
// stop (which ends the decoder process). How the piece ended, and the log
// lines it left. For the decoder process: its processor time and its peak
// memory. Each refill step runs on a stopped source about every millisecond,
// so a block that has come from the decoder is queued at once: the piece is
// played far faster than it sounds, for `passes` passes or `seconds` seconds
// at most. Prints figures; it is run by hand, never as a test.
//
// Usage: music_files_bench [--passes N] [--seconds S] [piece.ogg...]
// (default: the game's own piece and the tests' damaged and valid files)

#include <AL/al.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../tests/audio_test_support.h"
#include "bench_support.h"
#include "music_process.h"

using namespace audiotest;
using Clock = std::chrono::steady_clock;

namespace {

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Processor time of the children this process has reaped, in ms.
double ReapedChildrenCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

bool IsDecoder(long pid) {
    char path[64], comm[64] = "";
    std::snprintf(path, sizeof path, "/proc/%ld/comm", pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    const bool read = std::fgets(comm, sizeof comm, f) != nullptr;
    std::fclose(f);
    return read && std::strncmp(comm, "zindle-music", 12) == 0;
}

// The decoder process of the running piece: a child named zindle-music
// not among those of earlier pieces; 0 while none is seen.
long FindDecoder(const std::vector<long>& earlier) {
    for (long pid : ChildProcesses())
        if (std::find(earlier.begin(), earlier.end(), pid) == earlier.end() && IsDecoder(pid)) return pid;
    return 0;
}

// What the decoder's status says of its memory, in KB; the peaks only grow,
// and a process that has gone (or is a zombie) says nothing.
struct DecoderMemory {
    long peakVirtualKb = 0;   // VmPeak
    long peakResidentKb = 0;  // VmHWM
};

void SampleMemory(long pid, DecoderMemory* m) {
    char path[64], line[256];
    std::snprintf(path, sizeof path, "/proc/%ld/status", pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmPeak:", 7) == 0) m->peakVirtualKb = std::max(m->peakVirtualKb, std::atol(line + 7));
        if (std::strncmp(line, "VmHWM:", 6) == 0) m->peakResidentKb = std::max(m->peakResidentKb, std::atol(line + 6));
    }
    std::fclose(f);
}

struct Figures {
    double startMs = 0, worstMs = 0, firstBlockMs = -1, stopMs = 0, wallMs = 0;
    double decoderCpuMs = -1;  // -1: the decoder was not reaped in time to be counted
    int blocks = 0;
    long passes = 0;
    bool ended = false;  // the piece stopped itself
    DecoderMemory memory;
    std::string log;
};

// Plays one piece with repeat, stdout (the game's log) going to a file.
Figures Play(const char* path, long maxPasses, double maxSeconds) {
    Figures f;
    const ALuint src = ALsource[kuvo::kMusicSource];
    const std::vector<long> earlier = ChildProcesses();
    const double reapedCpu0 = ReapedChildrenCpuMs();
    std::fflush(stdout);
    char name[] = "/tmp/music-files-bench-log.XXXXXX";
    const int logFd = mkstemp(name);
    const int saved = dup(1);
    dup2(logFd, 1);

    long decoder = 0;
    auto sample = [&] {
        if (decoder == 0) decoder = FindDecoder(earlier);
        if (decoder == 0) return;
        SampleMemory(decoder, &f.memory);
    };
    auto queued = [&](Clock::time_point start) {
        // A stopped source's queue starts again at the first buffer.
        if (ASys.MusicNextBuffer != 1) return false;
        ++f.blocks;
        if (f.firstBlockMs < 0) f.firstBlockMs = MsSince(start);
        return true;
    };

    const Clock::time_point start = Clock::now();
    ASys.PlayMusic_Ogg_Sys(path, 1);
    f.startMs = f.worstMs = MsSince(start);
    queued(start);
    sample();
    Clock::time_point next = Clock::now();
    while (ASys.MusicMode == 2 && f.passes < maxPasses && MsSince(start) < 1000 * maxSeconds) {
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
        alSourceStop(src);
        const Clock::time_point t = Clock::now();
        ASys.HandleMusicSys();
        f.worstMs = std::max(f.worstMs, MsSince(t));
        queued(start);
        f.passes = KuvoOggPasses();
        sample();
    }
    f.wallMs = MsSince(start);
    f.ended = ASys.MusicMode != 2;
    const Clock::time_point t = Clock::now();
    ASys.StopMusicSys();
    f.stopMs = MsSince(t);

    // The game reaps its decoders without waiting; once this one has been
    // reaped its whole processor time is in the children's count.
    const Clock::time_point reapBy = Clock::now() + std::chrono::seconds(2);
    while (decoder != 0 && Clock::now() < reapBy) {
        KuvoReapDecoders();
        const std::vector<long> left = ChildProcesses();
        if (std::find(left.begin(), left.end(), decoder) == left.end()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::vector<long> left = ChildProcesses();
    if (decoder != 0 && std::find(left.begin(), left.end(), decoder) == left.end())
        f.decoderCpuMs = ReapedChildrenCpuMs() - reapedCpu0;

    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    FILE* in = fdopen(logFd, "r");
    std::rewind(in);
    char line[512];
    while (std::fgets(line, sizeof line, in)) {
        // The game's log lines are "<number>> <text>": the text is enough.
        const char* text = std::strstr(line, "> ");
        if (!f.log.empty()) f.log += "; ";
        f.log += text ? text + 2 : line;
        while (!f.log.empty() && f.log.back() == '\n') f.log.pop_back();
    }
    std::fclose(in);
    std::remove(name);
    return f;
}

std::vector<std::string> DefaultPieces(const char* argv0) {
    std::vector<std::string> pieces{bench::GamePiece(argv0)};
    for (const char* folder : {"/damaged-ogg", "/damaged-ogg-libraries", "/valid-ogg"}) {
        std::vector<std::string> files;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(std::string(ZINDLE_FIXTURES) + folder, ec))
            files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        pieces.insert(pieces.end(), files.begin(), files.end());
    }
    return pieces;
}

std::string Fixed(double v, const char* format, bool known) {
    if (!known) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    long maxPasses = 2;
    double maxSeconds = 20;
    int first = 1;
    for (; first + 1 < argc && argv[first][0] == '-'; first += 2) {
        if (std::strcmp(argv[first], "--passes") == 0) maxPasses = std::atol(argv[first + 1]);
        if (std::strcmp(argv[first], "--seconds") == 0) maxSeconds = std::atof(argv[first + 1]);
    }
    std::vector<std::string> pieces(argv + first, argv + argc);
    if (pieces.empty()) pieces = DefaultPieces(argv[0]);
    setenv("ALSOFT_DRIVERS", "null", 1);
    if (!OpenAudio()) {
        std::printf("no null OpenAL device\n");
        return 1;
    }
    ASys.MusicLevelSys = 1;
    std::printf("game's thread: start = PlayMusic_Ogg_Sys, worst = worst start or refill step, first = start to\n"
                "the first block queued, stop = StopMusicSys. decoder process: cpu = its processor time, peak =\n"
                "VmHWM (resident) / VmPeak (address space), the most seen sampling it each step.\n"
                "Played with repeat, a step a millisecond, up to %ld passes or %.0f s.\n\n",
                maxPasses, maxSeconds);
    std::printf("%-36s %8s %8s %8s %7s %6s %6s %-14s %8s %13s  %s\n", "piece", "start ms", "worst ms", "first ms",
                "stop ms", "blocks", "passes", "how it ended", "cpu ms", "peak MB", "log");
    for (const std::string& piece : pieces) {
        const Figures f = Play(piece.c_str(), maxPasses, maxSeconds);
        const char* slash = std::strrchr(piece.c_str(), '/');
        char ended[32];
        if (f.ended)
            std::snprintf(ended, sizeof ended, "%s", f.log.find("Error") != std::string::npos ? "error" : "end");
        else if (f.passes >= maxPasses)
            std::snprintf(ended, sizeof ended, "played %ld", f.passes);
        else
            std::snprintf(ended, sizeof ended, "cut at %.1f s", f.wallMs / 1000);
        const std::string peak = f.memory.peakVirtualKb > 0 ? Fixed(double(f.memory.peakResidentKb) / 1024, "%.1f", true) + " / " +
                                              Fixed(double(f.memory.peakVirtualKb) / 1024, "%.1f", true)
                                        : "not seen";
        std::printf("%-36s %8.2f %8.2f %8s %7.2f %6d %6ld %-14s %8s %13s  %s\n", slash ? slash + 1 : piece.c_str(),
                    f.startMs, f.worstMs, Fixed(f.firstBlockMs, "%.1f", f.firstBlockMs >= 0).c_str(), f.stopMs,
                    f.blocks, f.passes, ended, Fixed(f.decoderCpuMs, "%.0f", f.decoderCpuMs >= 0).c_str(),
                    peak.c_str(), f.log.c_str());
    }
    CloseAudio();
    return 0;
}
