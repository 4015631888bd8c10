// Renaming a file beside the one open file: how the game keeps aside a file
// it refused before writing a fresh one in its place. It never deletes a file
// and leaves the open file, if any, as it is. A symbolic link to a file is
// not moved: the file it leads to is kept aside in its own folder, so the
// link stays and the fresh file is written at its target, where the player
// keeps it. A link to anything else (a device, a folder, itself) is moved as
// the link itself, and whatever it points at stays where it is, untouched.
// The next file written at a plain file's name takes its mode and owner.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "sys_internal.h"

namespace {

struct Move {
    std::string From, To;
};

// What moves where. When `to` is `from` with an ending added (as a kept
// copy's name is) and `from` is a link whose chain ends at a file, that file
// moves, to its own name with the same ending; otherwise `from` to `to`.
Move WhatMoves(const std::string& from, const std::string& to) {
    if (to.size() <= from.size() || to.compare(0, from.size(), from) != 0) return {from, to};
    const std::string ending = to.substr(from.size());
    if (ending.find('/') != std::string::npos) return {from, to};
    // The write target differs from the name only for a link that leads to
    // a file, or to where none is yet (which holds nothing to keep).
    const std::string target = KuvoWriteTarget(from);
    if (target == from) return {from, to};
    return {target, target + ending};
}

}  // namespace

int KUVOSys::RenameFile_Sys(char const* from, char const* to) {
    if (from == nullptr || to == nullptr || from[0] == '\0' || to[0] == '\0') return -1;
    // A link to where no file is yet (a save kept elsewhere, not written
    // yet) holds nothing to keep either, and stays, so that the file written
    // next lands at its target.
    if (KuvoLinkToNothing(from)) return 0;
    const Move move = WhatMoves(from, to);
    // A plain file moved away leaves its mode and owner to the fresh file
    // written in its place: a damaged private save must not come back
    // readable by others.
    struct stat moved;
    const bool plain = lstat(move.From.c_str(), &moved) == 0 && S_ISREG(moved.st_mode);
    if (std::rename(move.From.c_str(), move.To.c_str()) == 0) {
        if (plain) KuvoKeptAside(move.From, moved);
        return 1;
    }
    // Nothing of that name is not a failure: there was nothing to keep.
    return errno == ENOENT ? 0 : -1;
}
