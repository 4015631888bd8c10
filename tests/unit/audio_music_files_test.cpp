// The Ogg decoder program on files, seen from the game: the damaged files
// that once crashed, froze or bloated the game end with one log line or
// play on, from a folder in memory (tmpfs, where a seek far past the end
// succeeds) as from one on disk, and leave no process behind; and valid
// files of every shape plain libvorbisfile plays (a 16 MB cover, chains of
// thousands of links, big comments in every link, bytes after the end,
// links of other layouts, encoders and codecs) play two passes value for
// value as it decodes them from the first byte, each value at its own link's
// rate, in flat memory; a link of more than two channels ends each pass
// with one line for the piece.

#include <AL/al.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio_fixture.h"
#include "audio_test_ogg.h"
#include "decoder_limits.h"

using namespace audiotest;

namespace {

bool OnTmpfs(const std::string& dir) {
    struct statfs fs;
    return statfs(dir.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

int ErrorLines(const std::string& log) {
    int n = 0;
    for (size_t at = log.find("> Error"); at != std::string::npos; at = log.find("> Error", at + 1)) ++n;
    return n;
}

// A run of values of one layout in a decode: its end (values from the start)
// and its channels and rate.
struct Layout {
    size_t end;
    int channels;
    long rate;
};

// Every value plain libvorbisfile decodes from a file, as the game asks for
// them (16-bit, host order), stepping over holes in the data and links of
// other codecs as a player's program does; empty when it cannot open it.
// Opened to seek, as a player's music program would, unless `stream`: then
// read front to back, which plays the links of a chain before a damaged one
// that the seeking open refuses whole. `layouts`, when given, gets the
// layouts of the values in order.
std::vector<int16_t> PlainDecode(const std::string& path, bool stream = false, std::vector<Layout>* layouts = nullptr) {
    std::vector<int16_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    OggVorbis_File vf;
    ov_callbacks calls = OV_CALLBACKS_DEFAULT;
    if (stream) calls.seek_func = nullptr;
    if (ov_open_callbacks(f, &vf, nullptr, 0, calls) != 0) {
        std::fclose(f);
        return out;
    }
    // The library's open leaves a chained file at its last link's serial
    // number and would pass over a first link of one page; from the first
    // byte it starts where the game does.
    if (!stream && ov_streams(&vf) > 1) ov_raw_seek(&vf, 0);
    std::vector<char> buf(size_t(2 * kuvo::kOggBlockValues));
    int link = 0;
    const int bigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 1 : 0;
    for (;;) {
        const long n = ov_read(&vf, buf.data(), int(buf.size()), bigEndian, 2, 1, &link);
        if (n == OV_HOLE || n == OV_ENOTVORBIS) continue;
        if (n <= 0) break;
        const int16_t* v = reinterpret_cast<const int16_t*>(buf.data());
        out.insert(out.end(), v, v + n / 2);
        if (layouts) {
            const vorbis_info* info = ov_info(&vf, -1);
            if (!layouts->empty() && layouts->back().channels == info->channels && layouts->back().rate == info->rate)
                layouts->back().end = out.size();
            else
                layouts->push_back({out.size(), info->channels, info->rate});
        }
    }
    ov_clear(&vf);  // closes the file
    return out;
}

// True when the file's first stream is a Vorbis one.
bool VorbisStream(const std::string& path) {
    const std::vector<std::string> pages = OggPages(path);
    if (pages.empty() || pages[0].size() < 27) return false;
    const size_t body = 27 + uint8_t(pages[0][26]);
    return pages[0].compare(body, 7, "\x01vorbis") == 0;
}

class AudioMusicFiles : public AudioFixture {
protected:
    void TearDown() override {
        if (!memDir_.empty()) RemoveTree(memDir_);
        AudioFixture::TearDown();
    }
    // The first block of `run` that holds a value of another layout than the
    // block's own, with `layouts` (of one pass of `passValues` values) repeated
    // for every pass; "" when there is none.
    static std::string LayoutMismatch(const OggRun& run, const std::vector<Layout>& layouts, size_t passValues) {
        size_t start = 0;
        for (size_t k = 0; k < run.blockEnds.size(); ++k) {
            const size_t end = run.blockEnds[k];
            for (size_t at = start; at < end;) {
                const size_t inPass = at % passValues;
                auto layout = std::upper_bound(layouts.begin(), layouts.end(), inPass,
                                               [](size_t v, const Layout& l) { return v < l.end; });
                if (layout == layouts.end() || layout->channels != run.channels[k] || layout->rate != run.rates[k])
                    return "block " + std::to_string(k) + " (" + std::to_string(run.channels[k]) + " channels at " +
                           std::to_string(run.rates[k]) + " Hz) holds value " + std::to_string(at) + " of another layout";
                at += std::min(end - at, layout->end - inPass);
            }
            start = end;
        }
        return "";
    }
    // A scratch folder in memory, removed with the test.
    std::string MemoryFolder() {
        char name[] = "/dev/shm/zindle-music.XXXXXX";
        if (mkdtemp(name)) memDir_ = name;
        return memDir_;
    }
    std::string memDir_;
};

// What a damaged file does as the game's music.
enum class Outcome {
    Refused,  // "Error Opening Ogg": no sound
    Ends,     // "Error Reading Ogg": its sound, then the line
    Plays,    // two whole passes, no line
    Either,   // plays, or ends with one line: its cost lies near the allowance
};

struct Damaged {
    const char* name;
    Outcome outcome;
};

std::ostream& operator<<(std::ostream& out, const Damaged& d) { return out << d.name; }

class DamagedOgg : public AudioMusicFiles, public ::testing::WithParamInterface<Damaged> {};

// Every file that once broke the game, from disk and from tmpfs: each plays
// what it can, or ends with exactly one log line; the game never crashes
// or waits, and no decoder is left.
TEST_P(DamagedOgg, PlaysOrEndsWithOneLineOnDiskAndInMemory) {
    const Damaged& d = GetParam();
    const std::string memory = MemoryFolder();
    ASSERT_FALSE(memory.empty()) << "no folder in /dev/shm";
    ASSERT_TRUE(OnTmpfs(memory)) << memory << " is not tmpfs";
    for (const std::string& folder : {memory, dir_}) {
        SCOPED_TRACE(folder);
        const std::string copy = folder + "/" + std::filesystem::path(d.name).filename().string();
        std::filesystem::copy_file(std::string(ZINDLE_FIXTURES "/") + d.name, copy);
        const OggRun run = PlayOgg(copy, 1, 2);
        const bool played = run.passes == 2 && ErrorLines(run.log) == 0;
        const bool opening = run.mode == 0 && ErrorLines(run.log) == 1 && HasLine(run.log, "Error Opening Ogg");
        const bool reading = run.mode == 0 && ErrorLines(run.log) == 1 && HasLine(run.log, "Error Reading Ogg");
        switch (d.outcome) {
            case Outcome::Refused: EXPECT_TRUE(opening && run.values.empty()) << run.log; break;
            case Outcome::Ends: EXPECT_TRUE(reading && !run.values.empty()) << run.log; break;
            case Outcome::Plays: EXPECT_TRUE(played) << run.log; break;
            case Outcome::Either: EXPECT_TRUE(played || opening || reading) << run.log; break;
        }
        // What the game plays of a piece is what the library itself gives
        // of it, read from the first byte to the last.
        if (played) {
            const std::vector<int16_t> plain = PlainDecode(copy, true);
            ASSERT_EQ(run.passEnds.size(), 2u);
            EXPECT_EQ(run.passEnds[0], plain.size());
            EXPECT_TRUE(std::equal(plain.begin(), plain.end(), run.values.begin()));
        }
        EXPECT_TRUE(NoChildProcessesWithin(2));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DamagedOgg,
    ::testing::Values(
        Damaged{"damaged-ogg/abort-invalid-free.ogg", Outcome::Refused},
        Damaged{"damaged-ogg/segfault.ogg", Outcome::Refused},
        Damaged{"damaged-ogg/bad-free-asan.ogg", Outcome::Refused},
        Damaged{"damaged-ogg/leak-on-failed-open.ogg", Outcome::Refused},
        // Its second link's setup is damaged: the library plays the first.
        Damaged{"damaged-ogg/leak-in-chained-open.ogg", Outcome::Plays},
        Damaged{"damaged-ogg/hang-on-loop.ogg", Outcome::Refused},  // its stream begins again with damaged headers
        Damaged{"damaged-ogg/stream-switch.ogg", Outcome::Plays},   // its first page of sound, then stream switches
        // Damage that looks like the start of a long page, over a run of
        // stream switches.
        Damaged{"damaged-ogg/false-page-reads-ahead.ogg", Outcome::Plays},
        // A book of 2^20 entries, whose decode table libvorbis builds on
        // the stack: the decoder dies of it.
        Damaged{"damaged-ogg/crash-big-codebook.ogg", Outcome::Refused},
        // 48 books of 2^19 entries: seconds of set-up and 230 MB, within
        // the limits but near them (the sanitizer build's decoder may be
        // ended).
        Damaged{"damaged-ogg/costly-setup-books.ogg", Outcome::Either},
        Damaged{"damaged-ogg/costly-setup-after-cheap-link.ogg", Outcome::Either},  // its second link: a 38^4-row residue
        // A later link whose codebook tree libvorbis refuses only when it
        // sets the link up: the pass ends there, so the set-up again over
        // the freed book, which crashed a decoder that read on (SIGFPE), is
        // never reached.
        Damaged{"damaged-ogg-libraries/crash-after-failed-setup.ogg", Outcome::Plays},
        // ffmpeg's piece, then a link whose codebook crashes libvorbis: the
        // decoder dies of it after the first link's sound.
        Damaged{"damaged-ogg-libraries/crash-after-a-good-link.ogg", Outcome::Ends},
        // False page starts every 7 bytes, each of whose claimed 41 KB
        // libogg checksums: about two seconds of processor time before its
        // three seconds of sound, near the start allowance.
        Damaged{"damaged-ogg-libraries/false-page-storm.ogg", Outcome::Either}),
    [](const ::testing::TestParamInfo<Damaged>& info) {
        std::string name = std::filesystem::path(info.param.name).stem().string();
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// A piece with two megabytes of nothing in its middle: the decoder passes
// over them, and the piece plays on after them, every value of it, and
// comes round again.
TEST_F(AudioMusicFiles, AGapIsPassedOverAndThePiecePlaysOn) {
    const std::string tone = dir_ + "/tone.ogg";
    ASSERT_TRUE(WriteOgg(tone, 2, 44100, Sine(8 * 44100, 2, 8 * 440, 8000)));
    std::string bytes;
    for (const std::string& page : OggPages(tone)) bytes += page;
    const size_t damageAt = bytes.size() * 3 / 4;
    const std::string path =
        Write("gap.ogg", bytes.substr(0, damageAt) + std::string(size_t(2) << 20, '\0') + bytes.substr(damageAt));
    const std::vector<int16_t> plain = PlainDecode(path);
    ASSERT_FALSE(plain.empty());
    const OggRun run = PlayOgg(path, 1, 2);
    EXPECT_EQ(ErrorLines(run.log), 0) << run.log;
    ASSERT_EQ(run.passEnds.size(), 2u);
    EXPECT_EQ(run.passEnds[0], plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), run.values.begin()));
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), run.values.begin() + long(plain.size())));
}

// The decoder's peak resident memory, in KB, sampled while `play` runs: the
// largest VmHWM any decoder child of this process showed.
template <class F>
long PeakDecoderMemoryKb(F&& play) {
    std::atomic<bool> done{false};
    std::atomic<long> peak{0};
    std::thread watch([&] {
        while (!done) {
            for (long pid : ChildProcesses()) {
                // The decoder once it runs: a child still on its way to exec
                // shares this process's memory, and its figures are ours.
                char path[64], line[256];
                std::snprintf(path, sizeof path, "/proc/%ld/status", pid);
                long hwm = 0;
                bool decoder = false;
                if (FILE* f = std::fopen(path, "r")) {
                    while (std::fgets(line, sizeof line, f)) {
                        if (std::strncmp(line, "Name:", 5) == 0) decoder = std::strstr(line, "zindle-music") != nullptr;
                        if (std::strncmp(line, "VmHWM:", 6) == 0) hwm = std::atol(line + 6);
                    }
                    std::fclose(f);
                }
                if (decoder) peak = std::max(peak.load(), hwm);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    play();
    done = true;
    watch.join();
    return peak;
}

// The links of a valid shape, written into `dir` as they are needed (each
// file once); one link: that file, more: they are chained.
class ShapeFiles {
public:
    explicit ShapeFiles(std::string dir) : dir_(std::move(dir)) {}

    std::vector<std::string> Links(const std::string& shape) {
        constexpr int kRate = 44100;
        const std::string ffmpeg = ZINDLE_FIXTURES "/valid-ogg/ffmpeg-vorbis.ogg";
        if (shape == "cover") return {Commented("cover", Second(), 16)};
        if (shape == "links_1000") return std::vector<std::string>(1000, Blip());
        if (shape == "links_3000") return std::vector<std::string>(3000, Blip());
        if (shape == "links_10000") return std::vector<std::string>(10000, Blip());
        if (shape == "alternating_encoders") {
            std::vector<std::string> links;
            for (int k = 0; k < 2048; ++k) links.push_back(k % 2 ? ffmpeg : Blip());
            return links;
        }
        if (shape == "comments_4mb_x20") return std::vector<std::string>(20, Commented("four", Blip(), 4));
        if (shape == "later_comment_6mb") return {Second(), Commented("six", Tone("plain", 2, kRate, kRate, 330), 6), Second()};
        if (shape == "trailing_8mb") return {Trailing()};
        if (shape == "mono_link_between") return {Second(), Tone("mono-link", 1, 22050, 22050, 300), Second()};
        if (shape == "three_channel_link_between") return {Second(), Tone("three", 3, kRate, kRate / 2, 200), Second()};
        if (shape == "six_channel_link_between") return {Second(), Tone("six", 6, kRate, kRate / 2, 200), Second()};
        // Stereo throughout: only the rate tells the links apart.
        if (shape == "rate_only_change") return {Second(), Tone("half-rate", 2, 22050, 22050, 220), Second()};
        if (shape == "opus_link_between") return {ThreeSeconds(44100), Other("opus", OtherCodec::Opus), ThreeSeconds(48000)};
        if (shape == "flac_link_between") return {ThreeSeconds(44100), Other("flac", OtherCodec::Flac), ThreeSeconds(48000)};
        if (shape == "stream_beside") return {Beside()};
        if (shape == "rate_192k") return {Tone("fine", 2, 192000, 192000, 480)};
        if (shape == "mono_8k") return {Tone("mono", 1, 8000, 3 * 8000, 600)};
        if (shape == "single_sample") return {Tone("one", 2, kRate, 1, 0.25)};
        if (shape == "square_full_scale") return {Square("loud", 2, kRate)};
        if (shape == "mono_square_full_scale") return {Square("loud-mono", 1, kRate / 2)};
        if (shape == "album_14_songs") {
            std::vector<std::string> album;
            for (int song = 0; song < 14; ++song) {
                album.push_back(dir_ + "/song" + std::to_string(song) + ".ogg");
                const std::vector<int16_t> s = Sine(kRate / 2 + 977 * song, 2, 200 + 37 * song, 8000);
                EXPECT_TRUE(WriteOggAt(album.back(), 2, kRate, s, -0.1f + 0.08f * float(song)));
            }
            return album;
        }
        if (shape == "ffmpeg_44k") return {ffmpeg};
        if (shape == "ffmpeg_22k") return {ZINDLE_FIXTURES "/valid-ogg/ffmpeg-vorbis-22k.ogg"};
        ADD_FAILURE() << "no shape " << shape;
        return {};
    }

private:
    bool Made(const std::string& path) { return std::filesystem::exists(path); }
    std::string Tone(const char* name, int channels, int rate, int frames, double periods) {
        const std::string path = dir_ + "/" + name + ".ogg";
        if (!Made(path)) {
            EXPECT_TRUE(WriteOgg(path, channels, rate, Sine(frames, channels, periods, 8000)));
        }
        return path;
    }
    std::string Second() { return Tone("second", 2, 44100, 44100, 441); }
    std::string ThreeSeconds(int rate) {
        return Tone(rate == 44100 ? "three-seconds" : "three-seconds-other-rate", 2, rate, 3 * rate, 3 * 441);
    }
    // A second of a stream of another codec.
    std::string Other(const char* name, OtherCodec codec) {
        const std::string path = dir_ + "/" + name + ".ogg";
        if (!Made(path)) {
            EXPECT_TRUE(WriteOtherCodecOgg(path, codec, 1.0));
        }
        return path;
    }
    std::string Blip() { return Tone("blip", 2, 44100, 44100 / 40, 11); }
    // A copy with one comment field of `mb` megabytes, as a cover image's
    // base64 text would be.
    std::string Commented(const char* name, const std::string& from, size_t mb) {
        const std::string path = dir_ + "/" + name + "-commented.ogg";
        if (!Made(path)) {
            EXPECT_TRUE(WriteOggWithComment(from, path, "METADATA_BLOCK_PICTURE", std::string(mb << 20, 'Q')));
        }
        return path;
    }
    // Full scale square waves decode past full scale, into the values the
    // decoder holds at the ends of 16 bits.
    std::string Square(const char* name, int channels, int frames) {
        const std::string path = dir_ + "/" + name + ".ogg";
        std::vector<int16_t> square = Sine(frames, channels, frames / 100, 32767);
        for (int16_t& v : square) v = v >= 0 ? 32767 : -32768;
        EXPECT_TRUE(WriteOgg(path, channels, 44100, square));
        return path;
    }
    // A chain of two links, each beginning with a second stream beside its
    // Vorbis one (an empty stream of another kind, as a skeleton would be).
    std::string Beside() {
        const std::string path = dir_ + "/beside.ogg";
        std::vector<std::string> pages;
        for (uint32_t k = 0; k < 2; ++k) {
            std::vector<std::string> link = OggPages(Second());
            for (std::string& page : link) {
                PutOggField(page, 14, 559 + k, 4);
                SetOggChecksum(page);
            }
            link.insert(link.begin() + 1, EmptyOggPage(9000 + k, 0, 0, true));
            pages.insert(pages.end(), link.begin(), link.end());
        }
        EXPECT_TRUE(WritePages(path, pages));
        return path;
    }
    // The piece, then 8 MB of bytes that are no Ogg (random, so with the
    // odd false capture pattern in them).
    std::string Trailing() {
        const std::string path = dir_ + "/trailing.ogg";
        std::string bytes;
        for (const std::string& page : OggPages(Second())) bytes += page;
        std::mt19937 random(559);
        for (size_t i = 0; i < (size_t(8) << 20); ++i) bytes += char(random());
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }
    std::string dir_;
};

struct ValidShape {
    const char* name;
    size_t heard;      // links a pass plays, when not all (a link of another codec is passed over)
    bool flat;         // the decoder's memory is checked
    const char* line;  // the one log line the piece writes, when it writes one
};

std::ostream& operator<<(std::ostream& out, const ValidShape& v) { return out << v.name; }

class ValidOgg : public AudioMusicFiles, public ::testing::WithParamInterface<ValidShape> {};

// Valid files of shapes whose open or loop asks much more of the decoder
// than the game's own music. Each plays two whole passes, exactly the values
// plain libvorbisfile decodes from the first byte, each time, every value in
// a block of its own link's channels and rate; a link of another codec is
// passed over, and a link of more than two channels ends each pass where it
// begins, with one line for the piece. However long the chain of ordinary
// links, the decoder's memory stays flat.
TEST_P(ValidOgg, PlaysInFullAndLoops) {
    const ValidShape& shape = GetParam();
    ShapeFiles files(dir_);
    const std::vector<std::string> links = files.Links(shape.name);
    ASSERT_FALSE(links.empty());
    std::string path = links.front();
    if (links.size() > 1) {
        path = dir_ + "/chain.ogg";
        ASSERT_TRUE(WriteChainedOgg(path, links));
    }
    // What a pass plays: the Vorbis links it reaches, chained alone.
    std::vector<std::string> heard;
    for (size_t k = 0; k < links.size() && k < shape.heard; ++k)
        if (VorbisStream(links[k])) heard.push_back(links[k]);
    std::string heardPath = path;
    if (heard.size() < links.size()) {
        heardPath = dir_ + "/heard.ogg";
        ASSERT_TRUE(WriteChainedOgg(heardPath, heard));
    }
    std::vector<Layout> layouts;
    const std::vector<int16_t> plain = PlainDecode(heardPath, false, &layouts);
    ASSERT_FALSE(plain.empty());
    // Read as a stream, the library itself passes over the other codec's link.
    if (shape.heard == SIZE_MAX && heard.size() < links.size()) {
        EXPECT_TRUE(PlainDecode(path, true) == plain);
    }
    if (std::string(shape.name).find("square") != std::string::npos) {
        EXPECT_NE(std::count(plain.begin(), plain.end(), int16_t(32767)), 0);
        EXPECT_NE(std::count(plain.begin(), plain.end(), int16_t(-32768)), 0);
    }
    OggRun run;
    const long peakKb = PeakDecoderMemoryKb([&] { run = PlayOgg(path, 1, 2); });
    if (shape.line) {
        EXPECT_TRUE(HasLine(run.log, shape.line)) << run.log;
        EXPECT_EQ(std::count(run.log.begin(), run.log.end(), '\n'), 1) << run.log;
    } else {
        EXPECT_EQ(run.log, "");
    }
    ASSERT_EQ(run.passEnds.size(), 2u);
    EXPECT_EQ(run.passEnds[0], plain.size());
    EXPECT_EQ(run.passEnds[1], 2 * plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), run.values.begin()));
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), run.values.begin() + long(plain.size())));
    EXPECT_EQ(LayoutMismatch(run, layouts, plain.size()), "");
    // The sanitizer build's shadow memory is no measure of the decoder's.
    if (shape.flat && kuvo::kDecoderSlowdown == 1) {
        EXPECT_LT(peakKb, 32 * 1024);
    }
}

constexpr size_t kAll = SIZE_MAX;

INSTANTIATE_TEST_SUITE_P(
    Shapes, ValidOgg,
    ::testing::Values(ValidShape{"cover", kAll, false, nullptr}, ValidShape{"links_1000", kAll, true, nullptr},
                      ValidShape{"links_3000", kAll, true, nullptr}, ValidShape{"links_10000", kAll, true, nullptr},
                      ValidShape{"alternating_encoders", kAll, true, nullptr},
                      ValidShape{"comments_4mb_x20", kAll, false, nullptr},
                      ValidShape{"later_comment_6mb", kAll, false, nullptr},
                      ValidShape{"trailing_8mb", kAll, false, nullptr},
                      ValidShape{"mono_link_between", kAll, false, nullptr},
                      ValidShape{"rate_only_change", kAll, false, nullptr},
                      ValidShape{"opus_link_between", kAll, false, nullptr},
                      ValidShape{"flac_link_between", kAll, false, nullptr},
                      ValidShape{"three_channel_link_between", 1, false, "Error Reading Ogg - a link of 3 channels"},
                      ValidShape{"six_channel_link_between", 1, false, "Error Reading Ogg - a link of 6 channels"},
                      ValidShape{"stream_beside", kAll, false, nullptr}, ValidShape{"rate_192k", kAll, false, nullptr},
                      ValidShape{"mono_8k", kAll, false, nullptr}, ValidShape{"single_sample", kAll, false, nullptr},
                      ValidShape{"square_full_scale", kAll, false, nullptr},
                      ValidShape{"mono_square_full_scale", kAll, false, nullptr},
                      ValidShape{"album_14_songs", kAll, false, nullptr}, ValidShape{"ffmpeg_44k", kAll, false, nullptr},
                      ValidShape{"ffmpeg_22k", kAll, false, nullptr}),
    [](const ::testing::TestParamInfo<ValidShape>& info) { return std::string(info.param.name); });

}  // namespace
