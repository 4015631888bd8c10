// The music decoder program as the game runs it: started with posix_spawn
// (never a fork of the threaded game), the file on its standard input and a
// pipe on its standard output that the game only ever reads without
// waiting. The game ends it with SIGKILL when the piece stops, when it
// breaks a limit (processor time past what the sound it delivered allows,
// or nothing delivered for long while the game waits), and reaps it without
// waiting. Nothing here may block the frame.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "music_process.h"

extern char** environ;

KuvoDecoderLimits MusicDecoderLimits = {kuvo::kDecoderStartCpuSeconds, kuvo::kDecoderCpuShare,
                                        kuvo::kDecoderStallSeconds};
char MusicDecoderPath[4096] = "";

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kCheckEvery = std::chrono::milliseconds(50);  // between reads of the decoder's processor time
constexpr auto kFreshWait = std::chrono::seconds(1);  // calls further apart than this begin a new wait
constexpr int kUnreapedMax = 64;                      // ended decoders not yet gone

pid_t Unreaped[kUnreapedMax];
int UnreapedCount = 0;

double SecondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The decoder program: the one named, or "zindle-music" beside the running
// program (found through the system, not argv[0], which a shell may give
// without a folder).
bool DecoderPath(char* out, size_t size) {
    if (MusicDecoderPath[0] != '\0') return std::snprintf(out, size, "%s", MusicDecoderPath) < int(size);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = '\0';
    char* slash = std::strrchr(self, '/');
    if (!slash) return false;
    *slash = '\0';
    return std::snprintf(out, size, "%s/zindle-music", self) < int(size);
}

long ReadPipe(void* context, void* into, size_t bytes) {
    const int fd = *static_cast<const int*>(context);
    for (;;) {
        const ssize_t n = read(fd, into, bytes);
        if (n >= 0) return long(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : -2;
    }
}

// The processor time the process has used, user and system, in seconds;
// negative when it cannot be read (the process is gone).
double ProcessorSeconds(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", long(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[1024];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return -1;
    text[n] = '\0';
    // The name in parentheses may hold spaces and parentheses itself: the
    // fields are counted from the last closing one, the state first.
    const char* at = std::strrchr(text, ')');
    if (!at) return -1;
    unsigned long long ticks[2] = {0, 0};
    for (int field = 0; field < 13 && *at; ++field) {
        at = std::strchr(at + 1, ' ');
        if (!at) return -1;
        if (field >= 11) ticks[field - 11] = std::strtoull(at + 1, nullptr, 10);
    }
    const long perSecond = sysconf(_SC_CLK_TCK);
    return perSecond > 0 ? double(ticks[0] + ticks[1]) / double(perSecond) : -1;
}

// The decoder leads a process group of its own: whatever it may have
// started goes with it.
void Kill(KuvoDecoderProcess* p) {
    if (p->pid > 0 && !p->ended) {
        kill(-p->pid, SIGKILL);
        kill(p->pid, SIGKILL);
    }
    p->ended = true;
}

// Ends the decoder when it has used more processor time than the sound it
// delivered allows. Sound at a low rate is credited as if at 44.1 kHz, so
// that a piece claiming one sample a second earns no more time per value
// than any other.
void CheckProcessorTime(KuvoDecoderProcess* p, Clock::time_point now) {
    if (now - p->lastCheck < kCheckEvery) return;
    p->lastCheck = now;
    const double used = ProcessorSeconds(p->pid);
    if (used < 0) return;
    const KuvoDecoderLimits& l = MusicDecoderLimits;
    if (used > l.startCpuSeconds + l.cpuShare * p->soundSeconds) Kill(p);
}

}  // namespace

bool KuvoStartDecoder(KuvoDecoderProcess* p, int fd, int repeat) {
    p->pid = -1;
    p->pipe = -1;
    char path[4096];
    if (fd < 0 || !DecoderPath(path, sizeof path)) return false;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    // The game's end never waits; the decoder's waits for the game to read
    // (the flag belongs to the pipe's end, which the decoder shares).
    if (fcntl(ends[1], F_SETFL, 0) != 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&files, fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, ends[1], STDOUT_FILENO);
    // Nothing else of the game's: no window, socket or sound handle.
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    // A process group of its own, so that a terminal's signals (Ctrl+C, a
    // hang-up the game ignores) reach the game alone, and the game's SIGKILL
    // reaches whatever the decoder started. None of its signals blocked (the
    // game's threads may block some); the ones its limits and its pipe raise
    // as a new program has them, so that they end it.
    sigset_t limits, none;
    sigemptyset(&limits);
    sigaddset(&limits, SIGPIPE);
    sigaddset(&limits, SIGXCPU);
    sigaddset(&limits, SIGXFSZ);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &limits);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    char repeatText[16], game[32];
    std::snprintf(repeatText, sizeof repeatText, "%d", repeat == 1 ? 1 : 0);
    std::snprintf(game, sizeof game, "%ld", long(getpid()));
    char* argv[] = {path, repeatText, game, nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, path, &files, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        return false;
    }
    p->pid = pid;
    p->pipe = ends[0];
    KuvoBlockReaderReset(&p->reader);
    p->lastCheck = p->waitingSince = p->lastAsked = Clock::now();
    p->waiting = false;
    p->soundSeconds = 0;
    p->ended = false;
    return true;
}

void KuvoCheckDecoder(KuvoDecoderProcess* p) {
    if (!p->ended && p->pid > 0) CheckProcessorTime(p, Clock::now());
}

KuvoPipeRead KuvoNextDecoderBlock(KuvoDecoderProcess* p) {
    const Clock::time_point now = Clock::now();
    if (!p->ended) CheckProcessorTime(p, now);
    const KuvoPipeRead r = KuvoReadBlock(&p->reader, ReadPipe, &p->pipe);
    if (r != KuvoPipeRead::Waiting) {
        p->waiting = false;
        if (r == KuvoPipeRead::Sound)
            p->soundSeconds += kuvo::DecoderCredit(p->reader.head.values / p->reader.head.channels, p->reader.head.rate);
        return r;
    }
    // A wait counts only while the game keeps asking: a paused game's
    // decoder has nothing to answer for.
    if (!p->waiting || now - p->lastAsked > kFreshWait) {
        p->waiting = true;
        p->waitingSince = now;
    } else if (SecondsBetween(p->waitingSince, now) > MusicDecoderLimits.stallSeconds) {
        Kill(p);
    }
    p->lastAsked = now;
    return r;
}

void KuvoEndDecoder(KuvoDecoderProcess* p) {
    if (p->pipe >= 0) close(p->pipe);
    p->pipe = -1;
    if (p->pid > 0) {
        Kill(p);
        // Not waited for: one that has not gone yet is reaped at a later
        // update (the input poll reaps every update).
        if (waitpid(p->pid, nullptr, WNOHANG) == 0) {
            if (UnreapedCount == kUnreapedMax) {
                // Never more than a few: each was killed, and goes at once.
                std::memmove(Unreaped, Unreaped + 1, sizeof Unreaped[0] * (kUnreapedMax - 1));
                --UnreapedCount;
            }
            Unreaped[UnreapedCount++] = p->pid;
        }
    }
    p->pid = -1;
    p->ended = true;
    KuvoReapDecoders();
}

void KuvoReapDecoders() {
    if (UnreapedCount == 0) return;
    int kept = 0;
    for (int i = 0; i < UnreapedCount; ++i)
        if (waitpid(Unreaped[i], nullptr, WNOHANG) == 0) Unreaped[kept++] = Unreaped[i];
    UnreapedCount = kept;
}
