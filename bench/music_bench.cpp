// music_bench: what the music refill costs the game's thread per frame and
// per block, set against the in-process decoding the game did before its
// decoder became a process of its own; how far the queue runs ahead of the
// listener; and what a one-second stall of the frame loop sounds like,
// measured through OpenAL Soft's wave writer. Prints figures; it is run by
// hand, never as a test.
//
// Usage: music_bench [piece.ogg]   (default: the game's audio/bloke.ogg next
// to this program, else an Ogg tone made with sox, else a WAV tone only)

#include <AL/al.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../tests/audio_test_support.h"
#include "bench_support.h"
#include "music_decode.h"

using namespace audiotest;
using bench::Percentile;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 44100;
constexpr int kFrameMs = 16;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }
double UsSince(Clock::time_point t0) { return std::chrono::duration<double, std::micro>(Clock::now() - t0).count(); }

bool Exists(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// Frames queued on the music source that the mixer has not reached yet.
double AheadMs() {
    const ALuint src = ALsource[kuvo::kMusicSource];
    ALint queued = 0, offset = 0;
    alGetSourcei(src, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(src, AL_SAMPLE_OFFSET, &offset);  // from the front of the queue
    long total = 0;
    int rate = kRate;
    for (int i = 0; i < queued && i < kuvo::kMusicBuffers; ++i) {
        const ALuint b = MusicBuffer[(ASys.MusicNextBuffer - queued + i + 2 * kuvo::kMusicBuffers) % kuvo::kMusicBuffers];
        ALint size = 0, channels = 1, bits = 16, freq = kRate;
        alGetBufferi(b, AL_SIZE, &size);
        alGetBufferi(b, AL_CHANNELS, &channels);
        alGetBufferi(b, AL_BITS, &bits);
        alGetBufferi(b, AL_FREQUENCY, &freq);
        if (channels > 0 && bits >= 8) total += size / (channels * (bits / 8));
        if (freq > 0) rate = freq;
    }
    return 1000.0 * double(total - offset) / rate;
}

// Runs the frame loop for `seconds`, timing every HandleMusicSys call.
void Frames(double seconds, std::vector<double>* callUs, std::vector<double>* aheadMs) {
    const Clock::time_point start = Clock::now();
    Clock::time_point next = start;
    while (Since(start) < seconds) {
        if (aheadMs) aheadMs->push_back(AheadMs());
        const Clock::time_point a = Clock::now();
        ASys.HandleMusicSys();
        if (callUs) callUs->push_back(UsSince(a));
        next += std::chrono::milliseconds(kFrameMs);
        std::this_thread::sleep_until(next);
    }
}

// Refill steps of the game's thread: those that queued a block, and those
// that found none delivered yet.
struct RefillSteps {
    std::vector<double> queuedUs, emptyUs;
    double firstBlockMs = -1;  // from the start of the piece
};

// The game's refill as it is now: the decoder process writes blocks into a
// pipe and each HandleMusicSys takes one if it has come. The source is
// stopped before each step, so the step finds the queue drained and queues
// whatever block is there at once; a step that found none waits a
// millisecond, as the game's next frame would come later still. The piece
// repeats, so `blocks` blocks come whatever its length.
RefillSteps DecoderProcessRefill(const std::string& ogg, int blocks) {
    RefillSteps r;
    const ALuint src = ALsource[kuvo::kMusicSource];
    const Clock::time_point start = Clock::now();
    ASys.PlayMusic_Ogg_Sys(ogg.c_str(), 1);
    if (ASys.MusicNextBuffer == 1) r.firstBlockMs = UsSince(start) / 1000;
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    while (ASys.MusicMode == 2 && int(r.queuedUs.size()) < blocks && Clock::now() < deadline) {
        alSourceStop(src);
        const Clock::time_point a = Clock::now();
        ASys.HandleMusicSys();
        const double us = UsSince(a);
        // A stopped source's queue starts again at the first buffer.
        if (ASys.MusicNextBuffer == 1) {
            r.queuedUs.push_back(us);
            if (r.firstBlockMs < 0) r.firstBlockMs = UsSince(start) / 1000;
        } else {
            r.emptyUs.push_back(us);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASys.StopMusicSys();
    return r;
}

// The game's refill as it was when it decoded on its own thread: the same
// decoding library, a block decoded each step, then buffered and queued on
// the stopped music source as the step did. Also gives the decoding alone.
struct InProcess {
    RefillSteps* r;
    std::vector<double>* decodeUs;
    int blocks;
    Clock::time_point start, stepStart;
};

bool QueueInProcess(void* context, const kuvo::musicpipe::BlockHead& head, const short* values) {
    InProcess* p = static_cast<InProcess*>(context);
    if (head.kind != kuvo::musicpipe::kSound) return true;
    p->decodeUs->push_back(UsSince(p->stepStart));
    const ALuint src = ALsource[kuvo::kMusicSource];
    const ALuint buffer = MusicBuffer[0];
    alBufferData(buffer, head.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, values,
                 ALsizei(head.values * sizeof(short)), ALsizei(head.rate));
    alSourceQueueBuffers(src, 1, &buffer);
    alSourcePlay(src);
    p->r->queuedUs.push_back(UsSince(p->stepStart));
    if (p->r->firstBlockMs < 0) p->r->firstBlockMs = UsSince(p->start) / 1000;
    if (int(p->r->queuedUs.size()) >= p->blocks) return false;
    // The next step begins: the played block comes off the stopped source.
    alSourceStop(src);
    p->stepStart = Clock::now();
    ALuint freed = 0;
    alSourceUnqueueBuffers(src, 1, &freed);
    alGetError();
    return true;
}

RefillSteps InProcessRefill(const std::string& ogg, int blocks, std::vector<double>* decodeUs) {
    RefillSteps r;
    const int fd = open(ogg.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return r;
    ASys.StopMusicSys();
    InProcess p{&r, decodeUs, blocks, Clock::now(), Clock::now()};
    KuvoDecodePiece(fd, true, 0, QueueInProcess, &p);
    close(fd);
    ASys.StopMusicSys();
    return r;
}

void Row(const char* what, const std::vector<double>& us) {
    std::printf("  %-60s %6zu %9.1f %9.1f %9.1f\n", what, us.size(), Percentile(us, 0.5), Percentile(us, 0.99),
                Percentile(us, 1.0));
}

void CompareRefill(const std::string& ogg, int blocks) {
    std::vector<double> decodeUs;
    const RefillSteps now = DecoderProcessRefill(ogg, blocks);
    const RefillSteps before = InProcessRefill(ogg, blocks, &decodeUs);
    std::printf("refill on the game's thread, source stopped before each step (us)\n");
    std::printf("  %-60s %6s %9s %9s %9s\n", "", "steps", "median", "99th", "worst");
    Row("refill, decoder process: step that queued a block", now.queuedUs);
    Row("refill, in-process decoder (as before): decode+buffer+queue", before.queuedUs);
    Row("  of which the decoding alone", decodeUs);
    Row("refill, decoder process: step that found no block yet", now.emptyUs);
    std::printf("  first block queued after the start: decoder process %.1f ms, in-process decoder %.1f ms\n",
                now.firstBlockMs, before.firstBlockMs);
}

void Report(const char* what, const std::vector<double>& us, const std::vector<double>& ahead) {
    std::printf("%s: %zu calls, HandleMusicSys median %.1f us, 99th %.1f us, worst %.1f us\n", what, us.size(),
                Percentile(us, 0.5), Percentile(us, 0.99), Percentile(us, 1.0));
    std::printf("%s: queue ahead of the mixer min %.0f ms, median %.0f ms, max %.0f ms\n", what,
                Percentile(ahead, 0.0), Percentile(ahead, 0.5), Percentile(ahead, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = MakeTempDir("music-bench");
    if (dir.empty()) {
        std::fprintf(stderr, "music_bench: no scratch folder\n");
        return 1;
    }
    const std::string capture = dir + "/capture.wav";
    setenv("ALSOFT_CONF", WaveWriterConfig(dir, "stereo", capture).c_str(), 1);
    unsetenv("ALSOFT_DRIVERS");

    std::string ogg = argc > 1 ? argv[1] : "";
    if (ogg.empty()) {
        ogg = bench::GamePiece(argv[0]);
        if (!Exists(ogg)) {
            ogg = dir + "/tone.ogg";
            const std::string cmd = "sox -n -r 44100 -c 2 '" + ogg + "' synth 20 sine 440 vol 0.5 2>/dev/null";
            if (std::system(cmd.c_str()) != 0 || !Exists(ogg)) ogg.clear();
        }
    }

    // A stereo 44.1 kHz tone of 8 s whose level rises steadily, so the level
    // heard tells where in the piece the listener is: music that carries on
    // after a gap comes back at the level it stopped at, replayed blocks
    // come back quieter.
    const int toneFrames = 86 * kuvo::kMusicBlockBytes / 4;
    const double toneHz = 441, lowLevel = 2000, levelPerSecond = 1750;
    std::vector<int16_t> rising = Sine(toneFrames, 2, toneHz * toneFrames / kRate, 1.0);
    for (int i = 0; i < toneFrames; ++i) {
        const double a = (lowLevel + levelPerSecond * i / kRate) * std::sin(2 * 3.14159265358979 * toneHz * i / kRate);
        rising[size_t(2 * i)] = rising[size_t(2 * i + 1)] = int16_t(std::lround(a));
    }
    const std::string tone = dir + "/tone.wav";
    WriteBytes(tone, Wav16(2, kRate, rising));

    if (!OpenAudio()) {
        std::printf("no wave-writer device\n");
        return 1;
    }
    const Clock::time_point t0 = CaptureOrigin();  // times below are positions in the capture
    ASys.MusicLevelSys = 1;

    if (!ogg.empty()) {
        std::vector<double> us, ahead;
        ASys.PlayMusic_Ogg_Sys(ogg.c_str(), 1);
        Frames(1.0, nullptr, nullptr);  // past the first fill
        Frames(10.0, &us, &ahead);
        std::printf("Ogg piece %s\n", ogg.c_str());
        Report("Ogg", us, ahead);
        std::vector<double> startUs;
        for (int i = 0; i < 20; ++i) {
            const Clock::time_point a = Clock::now();
            ASys.PlayMusic_Ogg_Sys(ogg.c_str(), 0);
            startUs.push_back(UsSince(a));
        }
        std::printf("Ogg: a start (open the file, start the decoder process, first step) median %.0f us, worst %.0f us "
                    "over %zu starts\n",
                    Percentile(startUs, 0.5), Percentile(startUs, 1.0), startUs.size());
        CompareRefill(ogg, 400);
    } else {
        std::printf("no Ogg piece (no bloke.ogg, no sox): Ogg figures skipped\n");
    }

    std::vector<double> us, ahead;
    const double toneStart = Since(t0);
    ASys.PlayMusic_Wav_Sys(tone.c_str(), 1);
    Frames(1.0, nullptr, nullptr);
    Frames(2.0, &us, &ahead);
    Report("WAV", us, ahead);
    const double stallAt = Since(t0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const double stallEnd = Since(t0);
    Frames(3.0, nullptr, nullptr);
    const double toneEnd = Since(t0);
    ASys.StopMusicSys();
    CloseAudio();

    const Capture cap = ReadCapture(capture);
    if (cap.Frames() == 0) {
        std::printf("no capture\n");
        return 1;
    }
    auto frame = [](double s) { return int(s * kRate); };
    const int from = frame(toneStart + 0.2), to = frame(toneEnd - 0.05);
    const int gap = LongestQuiet(cap, 0, 300, from, to);
    // Where the gap lies, and whether the tone is whole on either side.
    int gapStart = -1;
    for (int i = from, run = 0; i < to; ++i) {
        run = std::abs(cap.At(i, 0)) <= 300 ? run + 1 : 0;
        if (run == gap) {
            gapStart = i - gap + 1;
            break;
        }
    }
    const int afterGap = gapStart + gap;
    const int otherGaps = std::max(LongestQuiet(cap, 0, 300, from, gapStart - 1), LongestQuiet(cap, 0, 300, afterGap + 1, to));
    // Peak level just before and just after the gap, as seconds of the rise.
    const int window = frame(0.03);
    const double before = Rms(cap, 0, gapStart - window, gapStart) * std::sqrt(2.0);
    const double after = Rms(cap, 0, afterGap + frame(0.01), afterGap + frame(0.01) + window) * std::sqrt(2.0);
    const double centres = 0.04;  // seconds of the piece between the two windows' centres
    std::printf("stall of %.0f ms at %.2f s: heard gap %.0f ms from %.2f s, music back at %.2f s (%.0f ms after the loop "
                "resumed, alignment within one mixer update)\n",
                1000 * (stallEnd - stallAt), stallAt, 1000.0 * gap / kRate, double(gapStart) / kRate,
                double(afterGap) / kRate, 1000 * (double(afterGap) / kRate - stallEnd));
    std::printf("after the gap the piece resumes %.0f ms from where it stopped (level %.0f before, %.0f after; "
                "negative = blocks heard twice); longest other quiet run %.1f ms\n",
                1000 * ((after - before) / levelPerSecond - centres), before, after, 1000.0 * otherGaps / kRate);
    RemoveTree(dir);
    return 0;
}
