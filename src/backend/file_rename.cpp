// Renaming a file beside the one open file: how the game keeps aside a file
// it refused before writing a fresh one in its place. It never deletes a file
// and leaves the open file, if any, as it is. A link is moved as the link
// itself: whatever it points at stays where it is, untouched.

#include <cerrno>
#include <cstdio>

#include "sys_internal.h"

int KUVOSys::RenameFile_Sys(char const* from, char const* to) {
    if (from == nullptr || to == nullptr || from[0] == '\0' || to[0] == '\0') return -1;
    // A link to where no file is yet (a save kept elsewhere, not written
    // yet) holds nothing to keep either, and stays, so that the file written
    // next lands at its target.
    if (KuvoLinkToNothing(from)) return 0;
    if (std::rename(from, to) == 0) return 1;
    // Nothing of that name is not a failure: there was nothing to keep.
    return errno == ENOENT ? 0 : -1;
}
