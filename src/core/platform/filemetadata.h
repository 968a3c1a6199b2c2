#pragma once

#include <sys/stat.h>

// What a saved file keeps of the file it replaces, so that a save never
// changes who may read it: the owner and group, the extended attributes (the
// access control list is one, system.posix_acl_access) and the permission
// bits, set-user-ID, set-group-ID and sticky included.
//
// Copied from the open file `from` (-1 when it could not be opened: then
// no attributes), whose status is given, onto `to`. The
// owner and attributes only where this user may set them: an unprivileged
// user cannot give a file away, nor set another's security attributes.
// Returns 0, or the errno of a copy that failed for another reason (a full
// disk, a quota).
int copyFileMetadata(int from, const struct stat &fromStatus, int to);

// The permission bits that a file made anew gets: 0666 less the umask.
mode_t newFileMode();
