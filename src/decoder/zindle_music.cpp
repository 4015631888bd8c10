// zindle-music: the game's Ogg Vorbis decoder, a process of its own. The
// game starts it with the music file open on standard input and a pipe on
// standard output, and reads the blocks it writes there (music_block.h).
// The decoding libraries meet untrusted files here, so before any of them
// runs the process bounds itself with the system's limits, and it dies with
// the game; whatever happens inside, the game only sees a pipe go quiet or
// close. It writes nothing else, anywhere.
//
//     zindle-music REPEAT GAME-PID

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/uio.h>
#include <linux/close_range.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "music_block.h"
#include "music_decode.h"

namespace {

// False when the limit could not be set: a decoder that cannot bound
// itself does not decode.
bool Limit(int resource, rlim_t value) {
    rlimit r{value, value};
    rlimit now{};
    // Never above what the process was already held to.
    if (getrlimit(resource, &now) == 0 && now.rlim_max != RLIM_INFINITY && now.rlim_max < value) r = now;
    return setrlimit(resource, &r) == 0;
}

struct Output {
    double soundSeconds;  // sound written so far, as the game credits it
};

// The processor time this process may have used by now, as the game reckons
// it; held here too, as the soft processor-time limit, so that the kernel
// ends a decoder the game is not looking at (a paused game refills nothing).
void RaiseProcessorLimit(const Output& out) {
    const double allowed = kuvo::kDecoderStartCpuSeconds + kuvo::kDecoderCpuShare * out.soundSeconds;
    rlimit r{};
    if (getrlimit(RLIMIT_CPU, &r) != 0) return;
    // The game's own check comes first; the kernel's a second after it.
    r.rlim_cur = rlim_t(std::ceil(allowed)) + 1;
    if (r.rlim_max != RLIM_INFINITY && r.rlim_cur > r.rlim_max) r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_CPU, &r);
}

bool WriteAll(const void* head, size_t headBytes, const void* values, size_t valueBytes) {
    iovec parts[2] = {{const_cast<void*>(head), headBytes}, {const_cast<void*>(values), valueBytes}};
    int count = valueBytes > 0 ? 2 : 1;
    iovec* at = parts;
    while (count > 0) {
        const ssize_t n = writev(STDOUT_FILENO, at, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        size_t done = size_t(n);
        while (count > 0 && done >= at->iov_len) {
            done -= at->iov_len;
            ++at;
            --count;
        }
        if (count > 0) {
            at->iov_base = static_cast<char*>(at->iov_base) + done;
            at->iov_len -= done;
        }
    }
    return true;
}

bool Put(void* context, const kuvo::musicpipe::BlockHead& head, const short* values) {
    Output* out = static_cast<Output*>(context);
    if (!WriteAll(&head, sizeof head, values, sizeof(short) * head.values)) return false;
    if (head.kind == kuvo::musicpipe::kSound) {
        out->soundSeconds += kuvo::DecoderCredit(head.values / head.channels, head.rate);
        RaiseProcessorLimit(*out);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 64;
    const int repeat = std::atoi(argv[1]);
    const long game = std::atol(argv[2]);
    // Dies with the game, even when the game was killed; a game gone before
    // this line took effect is seen by the parent check.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (long(getppid()) != game) return 65;
    signal(SIGPIPE, SIG_DFL);
    // Nothing of the game's but the file and the pipe, and nothing gained
    // by anything it might run.
    close_range(3, ~0U, 0);
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);

    bool bounded = Limit(RLIMIT_CORE, 0) && Limit(RLIMIT_FSIZE, 0) &&
                   Limit(RLIMIT_NOFILE, rlim_t(kuvo::kDecoderOpenFiles));
#if !defined(ZINDLE_ADDRESS_SANITIZER)
    // AddressSanitizer reserves terabytes of address space for its shadow:
    // its builds go without this one.
    bounded = bounded && Limit(RLIMIT_AS, rlim_t(kuvo::kDecoderAddressSpace));
#endif
    if (!bounded) return 67;
    Output out{0.0};
    RaiseProcessorLimit(out);

    // From the file's first byte, whatever the game's handle had read.
    if (lseek(STDIN_FILENO, 0, SEEK_SET) != 0) return 66;
    FILE* f = fdopen(STDIN_FILENO, "rb");
    if (!f) return 66;
    const KuvoPieceResult result = KuvoDecodePiece(f, repeat == 1, 0, Put, &out);
    std::fclose(f);
    return result == KuvoPieceResult::Ended ? 0 : result == KuvoPieceResult::Refused ? 1 : 2;
}
