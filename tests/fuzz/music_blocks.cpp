// Fuzz target: the game's reader of the music decoder's pipe, given what a
// broken or hostile decoder might write, cut into reads of the sizes the
// input's first bytes pick, with pauses (nothing there for now) between
// them. The reader must answer Sound only for a whole block whose head the
// format allows, and a link no buffer takes only for a mark that names one,
// never read past what it was given or write past its own buffer, and once
// broken stay broken.

#include <algorithm>
#include <climits>
#include <cstring>

#include "fuzz_check.h"
#include "music_process.h"

namespace {

struct Feed {
    const uint8_t* data;
    size_t size;
    size_t at;
    const uint8_t* cuts;  // read sizes, 0 a pause
    size_t cutCount;
    size_t nextCut;
};

long Read(void* context, void* into, size_t want) {
    Feed* f = static_cast<Feed*>(context);
    const uint8_t cut = f->cutCount ? f->cuts[f->nextCut++ % f->cutCount] : 255;
    if (cut == 0) return -1;
    if (f->at == f->size) return 0;
    const size_t n = std::min({want, size_t(cut) * 37, f->size - f->at});
    std::memcpy(into, f->data + f->at, n);
    f->at += n;
    return long(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KuvoBlockReader reader;
    const size_t cutCount = size > 0 ? std::min<size_t>(data[0] % 8, size - 1) : 0;
    Feed feed{data + 1 + cutCount, size > 0 ? size - 1 - cutCount : 0, 0, data + (size > 0 ? 1 : 0), cutCount, 0};
    KuvoBlockReaderReset(&reader);
    bool broken = false;
    int idle = 0;  // answers in a row that took nothing: pauses only, past the input's end
    for (int calls = 0; calls < 100000 && idle < 64; ++calls) {
        const size_t before = feed.at;
        const KuvoPipeRead r = KuvoReadBlock(&reader, Read, &feed);
        idle = feed.at == before ? idle + 1 : 0;
        FUZZ_CHECK(!broken || r == KuvoPipeRead::Broken);
        if (r == KuvoPipeRead::Sound) {
            FUZZ_CHECK(kuvo::musicpipe::ValidHead(reader.head));
            FUZZ_CHECK(reader.head.kind == kuvo::musicpipe::kSound);
            FUZZ_CHECK(reader.head.values <= uint32_t(kuvo::kOggBlockValues));
        }
        // A mark naming a link no buffer takes: a layout no buffer takes,
        // and nothing the game would queue.
        if (r == KuvoPipeRead::UnplayableLink) {
            FUZZ_CHECK(kuvo::musicpipe::ValidHead(reader.head));
            FUZZ_CHECK(reader.head.kind == kuvo::musicpipe::kUnplayableLink && reader.head.values == 0);
            FUZZ_CHECK(reader.head.channels > kuvo::kOggMaxChannels || reader.head.rate > uint32_t(INT_MAX));
        }
        if (r == KuvoPipeRead::Broken) {
            if (broken) break;
            broken = true;
        }
    }
    return 0;
}
