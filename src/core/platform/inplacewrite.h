#pragma once

#include <QByteArray>

#include <sys/stat.h>

// Writes bytes over the content of a file that has more than one name (hard
// links), where a rename would give only this name the new content. The old
// content is first copied into a backup file beside it and synced; the new
// content is written and synced. A write that fails (a full disk, an I/O
// error) puts the old content back, so the file holds either all of the old
// bytes or all of the new ones; only a crash in the middle leaves a mix, and
// then the backup file beside it holds the old content.
//
// `reading` and `writing` are handles to the file opened for each; status
// is its status when it was judged. Returns 0 or an errno.
int writeInPlace(int folder, const QByteArray &name, int reading, int writing,
                 const struct stat &status, const QByteArray &bytes);
