// The backend's single open file: little-endian 32-bit integers, bytes and
// lines, read or written in order. A written file replaces the old one only
// once it is complete, so a failed save never leaves a half-written file.
// Only the main thread uses the open file, so its bytes go through stdio's
// unlocked calls, which take them straight off its buffer: a save moves some
// 95,000 bytes. A plain file being read keeps its own position, so that
// asking for it, or seeking where reading already stands, costs no call into
// the system (a load does that after every block); every answer stays the
// one the system would give, so anything else (a pipe, a device) gets the
// system's own, and a file that grew behind the handle is asked again.
// A file written through a symbolic link lands at the link's target, and the
// link stays: players keep their saves elsewhere behind links. Its bytes go
// to an unnamed file in the target's folder (or, where the file system has
// none, a file of a name of its own beside the target), named only once
// whole and renamed over the target, so a save killed midway leaves nothing
// and two games saving one file at once (linked from two folders) each write
// their own and the last rename wins whole. No name it takes is ever one a
// link was planted at, and the file takes the replaced file's mode and owner,
// or those of the file last kept aside from that name.

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "sys_internal.h"

FILE* MyOpenFile = nullptr;
int FileOpen = 0;

// Never waits in the open: a named pipe with no program writing to it would
// keep a plain open waiting for one. Without O_NONBLOCK's meaning for a
// plain file's reads, it changes nothing else there.
FILE* KuvoOpenForReading(const char* path, bool* plain) {
    *plain = false;
    if (path == nullptr || path[0] == '\0') return nullptr;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    *plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    FILE* f = fdopen(fd, "rb");
    if (f == nullptr) close(fd);
    return f;
}

FILE* KuvoOpenPlainFile(const char* path) {
    bool plain = false;
    FILE* f = KuvoOpenForReading(path, &plain);
    if (f != nullptr && !plain) {
        std::fclose(f);
        f = nullptr;
    }
    return f;
}

namespace {

// Links followed at most on the way to a written file's target: the system's
// own bound, past which an open gives up on the chain as a loop.
constexpr int kMaxLinks = 40;

// Whether a failed lookup means that nothing is at that name (or can be: a
// folder on the way is missing or is a file), rather than that it cannot be
// looked at.
bool NothingThere(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace

std::string KuvoWriteTarget(const std::string& path) {
    // Link by link rather than realpath: a chain that ends at nothing yet
    // still names where the file is to be, and realpath would only fail.
    std::string at = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0) return NothingThere(errno) ? at : path;
        if (S_ISREG(st.st_mode)) return at;
        if (!S_ISLNK(st.st_mode)) return path;
        char to[PATH_MAX];
        const ssize_t n = readlink(at.c_str(), to, sizeof to);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof to) return path;
        // A relative link is read from the link's own folder. The path is
        // never tidied by hand ("..", links on the way): the system resolves
        // it, as it would the link.
        const std::string next(to, static_cast<size_t>(n));
        const size_t slash = at.rfind('/');
        at = next[0] == '/' || slash == std::string::npos ? next : at.substr(0, slash + 1) + next;
    }
    return path;
}

bool KuvoLinkToNothing(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && stat(path, &st) != 0 && NothingThere(errno);
}

KuvoSaveSeams KuvoSaveSeam = {nullptr, false, "/proc/self/fd/"};

namespace {

// A save's bytes go to an unnamed file in the target's folder, or to a name
// beside the target, this ending and six characters drawn for each save; the
// unnamed file is linked in under such a name once whole. Either is renamed
// over the target at close: the same folder, so the rename replaces the file
// in one step.
constexpr const char* kPartSuffix = ".part-";
constexpr int kPartLetters = 6;
// Names tried before a save gives up: each is taken only by a save under
// way, a file left by one that died, or something planted there.
constexpr int kPartTries = 100;

bool Writing = false;      // the open stream is a file being written
bool WriteFailed = false;  // a write to it did not take
bool Unnamed = false;      // it is an unnamed file, with no name until its close
std::string TargetPath;    // where a written file lands at close
std::string PartPath;      // the name its bytes have until then; empty while none
long ReadPos = 0;          // a read plain file's position, as ftell would give it
bool ReadPlain = false;    // the file being read is a plain file, so ReadPos holds
// What was at each name a plain file was last moved away from (kept aside),
// until the next write there: the fresh file takes its mode and owner.
std::map<std::string, struct stat> KeptAside;

// Leaves the coverage tracing of the fuzz build out of the file primitives:
// their branches follow the file's length alone, and traced at every integer
// they were much of each save-file input's time.
#if defined(__clang__)
#define KUVO_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define KUVO_UNTRACED
#endif

void Report(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

void Put(int byte) {
    if (FileOpen != 1) return;
    if (putc_unlocked(byte, MyOpenFile) == EOF) WriteFailed = true;
}

// The folder a written file lands in, where its part file is made.
std::string FolderOf(const std::string& target) {
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : target.substr(0, slash);
}

// The name by which the system reaches an open descriptor's file, as a
// link may give it a name of its own.
std::string FdName(int fd) { return KuvoSaveSeam.FdFolder + std::to_string(fd); }

// Six letters or digits for a part file's name: a different draw at every
// call, and in every process however close in time, since no two running
// games share a process ID.
std::string PartLetters() {
    static uint64_t count = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t x = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
    x ^= static_cast<uint64_t>(getpid()) << 40;
    x += ++count * 0x9E3779B97F4A7C15u;
    // splitmix64's finish spreads every input bit over the letters.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    x ^= x >> 31;
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string letters;
    for (int i = 0; i < kPartLetters; ++i, x /= 62) letters += kLetters[x % 62];
    return letters;
}

// Draws part file names beside the target until `take` makes one (PartPath
// then holds it). Only a name that is taken already is passed over: `take`
// never follows or replaces what is there, so a link planted at a name is
// never written through. False, with PartPath empty, when none was made.
template <typename Take>
bool DrawName(bool linking, Take take) {
    for (int tries = 0; tries < kPartTries; ++tries) {
        PartPath = TargetPath + kPartSuffix + PartLetters();
        if (KuvoSaveSeam.NameDrawn != nullptr) KuvoSaveSeam.NameDrawn(PartPath, linking);
        if (take(PartPath.c_str())) return true;
        if (errno != EEXIST) break;
    }
    PartPath.clear();
    return false;
}

// Makes the rename last: until its folder is on the disk, a power cut may
// bring the old file back or lose the new name. Some file systems refuse to
// sync a folder; the file is whole and in place all the same.
void SyncFolder() {
    const int folder = open(FolderOf(TargetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    static_cast<void>(fsync(folder));
    close(folder);
}

// Flushes the written bytes to the disk, names an unnamed file, and moves
// them over the target. Any failure keeps the previous file and drops the
// written one. The rename follows the link at once, the close only after:
// the name is all a save killed in between leaves, for as short a time as
// can be; and once the bytes are on the disk, closing can lose none.
void FinishWrite(FILE* f) {
    bool ok = !WriteFailed && std::fflush(f) == 0 && std::ferror(f) == 0;
    if (ok && fsync(fileno(f)) != 0) ok = false;
    if (ok && Unnamed) {
        const std::string name = FdName(fileno(f));
        ok = DrawName(true, [&name](const char* part) {
            return linkat(AT_FDCWD, name.c_str(), AT_FDCWD, part, AT_SYMLINK_FOLLOW) == 0;
        });
    }
    if (ok && std::rename(PartPath.c_str(), TargetPath.c_str()) != 0) ok = false;
    std::fclose(f);
    if (ok) SyncFolder();
    if (!ok) {
        if (!PartPath.empty()) std::remove(PartPath.c_str());
        Report("Error Writing File");
    }
    PartPath.clear();
}

// Gives a part file the owner and mode of the file it is to replace. The
// owner as far as the system lets this user (root keeps another user's file
// theirs; anyone keeps a group they belong to), which is never a reason to
// lose a save; the mode always, since a private file must not come back
// readable by others.
bool TakeOwnerAndMode(int fd, const struct stat& old) {
    const bool owned = fchown(fd, old.st_uid, old.st_gid) == 0 || fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
    static_cast<void>(owned);
    return fchmod(fd, old.st_mode & 07777) == 0;
}

// An unnamed file in the target's folder, or -1 where there is none to be
// had: the file system or the kernel has no such files (each refuses them
// in its own words), or nothing could name it later (linkat reaches it only
// by its descriptor's name, under a /proc that may not be mounted). Any
// refusal leaves the choice to a named file, whose own open then tells
// whether the folder takes a new file at all.
int OpenUnnamed(mode_t mode) {
    if (KuvoSaveSeam.NoUnnamedFile) return -1;
    const int fd = open(FolderOf(TargetPath).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat own, named;
    if (fstat(fd, &own) == 0 && stat(FdName(fd).c_str(), &named) == 0 && named.st_dev == own.st_dev &&
        named.st_ino == own.st_ino)
        return fd;
    close(fd);
    return -1;
}

// Opens the file a save's bytes go to until its close: an unnamed one where
// the file system has them, else a part file made at a name of its own
// (O_EXCL makes it new). Null when neither can be had, with nothing left
// behind. Replacing a file, or one kept aside from the target, it starts
// readable by this user alone until it has that file's owner and mode; a new
// file is made as any new file is (the umask applies).
FILE* OpenPartFile() {
    struct stat old;
    const bool there = lstat(TargetPath.c_str(), &old) == 0;
    bool replacing = there && S_ISREG(old.st_mode);
    // A file kept aside from this name lends its mode and owner, unless
    // something has taken the name since.
    const auto kept = KeptAside.find(TargetPath);
    if (kept != KeptAside.end()) {
        if (!there) {
            old = kept->second;
            replacing = true;
        }
        KeptAside.erase(kept);
    }
    const mode_t mode = replacing ? 0600 : 0666;
    int fd = OpenUnnamed(mode);
    Unnamed = fd >= 0;
    PartPath.clear();
    if (!Unnamed && !DrawName(false, [&fd, mode](const char* part) {
            fd = open(part, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            return fd >= 0;
        }))
        return nullptr;
    FILE* f = !replacing || TakeOwnerAndMode(fd, old) ? fdopen(fd, "wb") : nullptr;
    if (f == nullptr) {
        close(fd);
        if (!PartPath.empty()) unlink(PartPath.c_str());
        PartPath.clear();
    }
    return f;
}

// Ends work on the open file, if any: a written one is committed over its
// target, a read one closed.
void CloseOpenFile() {
    if (FileOpen != 1) return;
    FILE* f = MyOpenFile;
    MyOpenFile = nullptr;
    FileOpen = 0;
    if (Writing) {
        Writing = false;
        FinishWrite(f);
    } else {
        std::fclose(f);
    }
}

// A file still open when the program ends is committed as plain stdio would
// flush it, instead of being lost.
// Declared after the names it uses, so it is destroyed before them.
struct CommitAtExit {
    ~CommitAtExit() { CloseOpenFile(); }
} CommitOpenFileAtExit;

}  // namespace

int KUVOSys::WriteFile_Sys(char const* path) {
    CloseFile_Sys();
    if (path == nullptr || path[0] == '\0') {
        Report("Error Writing File");
        return 0;
    }
    TargetPath = KuvoWriteTarget(path);
    MyOpenFile = OpenPartFile();
    if (MyOpenFile == nullptr) {
        Report("Error Writing File");
        return 0;
    }
    FileOpen = 1;
    Writing = true;
    WriteFailed = false;
    return 1;
}

namespace {

int OpenForReading(char const* path, bool plainOnly) {
    CloseOpenFile();
    bool plain = plainOnly;
    MyOpenFile = plainOnly ? KuvoOpenPlainFile(path) : KuvoOpenForReading(path, &plain);
    if (MyOpenFile == nullptr) {
        Report("Error Reading File");
        return 0;
    }
    FileOpen = 1;
    Writing = false;
    ReadPos = 0;
    ReadPlain = plain;
    return 1;
}

// The length of the file being read now; -1 when the system cannot say.
long CurrentLength() {
    struct stat st;
    return fstat(fileno(MyOpenFile), &st) == 0 ? long(st.st_size) : -1;
}

}  // namespace

int KUVOSys::ReadFile_Sys(char const* path) { return OpenForReading(path, false); }

int KUVOSys::ReadPlainFile_Sys(char const* path) { return OpenForReading(path, true); }

KUVO_UNTRACED void KUVOSys::WriteInt_Sys(int value) {
    // Shifted as unsigned: the bytes of a negative value are its two's
    // complement, least significant first.
    if (FileOpen != 1) return;
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) Put(static_cast<int>((v >> shift) & 255u));
}

void KUVOSys::WriteByte_Sys(char value) { Put(static_cast<unsigned char>(value)); }

void KUVOSys::WriteString_Sys(char const* text) {
    if (FileOpen != 1) return;
    // Written whole, however long: a line is never cut to fit a buffer.
    const char* t = text != nullptr ? text : "";
    const size_t length = std::strlen(t);
    if (length > 0 && std::fwrite(t, 1, length, MyOpenFile) != length) WriteFailed = true;
    Put('\n');
}

KUVO_UNTRACED int KUVOSys::ReadInt_Sys() {
    if (FileOpen != 1) return 0;
    // A value cut short by the end of the file is missing; the bytes it had
    // are still read past, as one at a time would.
    uint32_t v = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int b = getc_unlocked(MyOpenFile);
        if (b == EOF) return kuvo::kMissingInt;
        ++ReadPos;
        v |= static_cast<uint32_t>(b) << shift;
    }
    return static_cast<int32_t>(v);
}

int KUVOSys::ReadIntb_Sys() { return ReadInt_Sys(); }

KUVO_UNTRACED int KUVOSys::ReadByte_Sys() {
    if (FileOpen != 1) return 0;
    const int b = getc_unlocked(MyOpenFile);
    if (b == EOF) return -1;
    ++ReadPos;
    return b;
}

char* KUVOSys::ReadString_Sys() {
    if (FileOpen != 1) return nullptr;
    // Past the end nothing is read: the answer is an empty line, never the
    // previous one again.
    if (std::fgets(TempstrSys, kuvo::kSysTextSize, MyOpenFile) == nullptr) {
        TempstrSys[0] = '\0';
        return TempstrSys;
    }
    // A line may hold zero bytes, so only stdio knows how far it went.
    if (!Writing && ReadPlain) ReadPos = std::ftell(MyOpenFile);
    // Only a line feed is taken off: a last line without one keeps all its
    // characters, and a line longer than the buffer arrives in pieces that
    // lose nothing. A carriage return before the line feed stays.
    const size_t length = std::strlen(TempstrSys);
    if (length > 0 && TempstrSys[length - 1] == '\n') TempstrSys[length - 1] = '\0';
    return TempstrSys;
}

int KUVOSys::FilePos_Sys() {
    // -1, as ftell itself answers, so no position is mistaken for the start.
    if (FileOpen != 1) return -1;
    const long at = Writing || !ReadPlain ? std::ftell(MyOpenFile) : ReadPos;
    if (at < 0) return -1;
    return at > 2147483647L ? 2147483647 : static_cast<int>(at);
}

KUVO_UNTRACED int KUVOSys::FileSeek_Sys(int offset) {
    if (FileOpen != 1 || offset < 0) return -1;
    if (!Writing && ReadPlain) {
        // A seek to where reading stands would only make stdio drop its
        // buffer and read it again. Once reading has met the end of the file
        // stdio keeps that, and a seek would forget it: a seek anywhere at or
        // past the end as the file now is changes nothing but the position,
        // every read still finds nothing; into bytes added since, it must
        // go through.
        const bool atEnd = std::feof(MyOpenFile) != 0;
        const long length = atEnd ? CurrentLength() : -1;
        if ((offset == ReadPos && !atEnd) || (atEnd && length >= 0 && offset >= length)) {
            ReadPos = offset;
            return 0;
        }
    }
    if (std::fseek(MyOpenFile, offset, SEEK_SET) != 0) return -1;
    if (!Writing) ReadPos = offset;
    return 0;
}

void KUVOSys::CloseFile_Sys() { CloseOpenFile(); }

void KuvoKeptAside(const std::string& target, const struct stat& kept) { KeptAside[target] = kept; }
