#pragma once

#include "io/error.h"

#include <QIODevice>
#include <QString>
#include <functional>

// Appends `extension` (".map", ".z80", ".png") unless the path already contains it
// anywhere, folders included, compared case-sensitively.
QString WithExtension(const QString& path, const QString& extension);

// A file "exists" for the replace question when it is a regular file of at least 1 byte.
// An empty file, a folder and a missing name do not.
bool FileExistsNonEmpty(const QString& path);

// Writes a file through a temporary file beside it that replaces the target only once
// everything was written, flushed to the disk and closed: the previous file stays intact on any
// failure and no temporary file is left. The temporary file has no name until it is whole
// (O_TMPFILE) where the file system allows, so a writer killed before then leaves nothing;
// elsewhere it is named, short (".brindle-" and eight random letters, so it fits beside a
// target of any length the system allows) and locked (flock) by its writer until its rename.
// Each write first removes the named temporary files in its folder that are this user's and
// that no writer holds any more (a writer killed, or the system lost, before its rename). A folder,
// a FIFO, a device or a read-only file under that name fails; a file with no write permission bit
// at all counts as read-only even for root. The new file keeps the old one's permission bits and,
// where this process may set them, its owner and group; writing through a symbolic link replaces
// the file it leads to. Only when the folder refuses a new file to this user (EACCES, EPERM) is a
// writable file rewritten in place instead: a writer that gives up still leaves it untouched,
// but a write error after that (a full disk, the file-size limit) can leave it incomplete. Any
// other failure to make the temporary file (no free inode or block, a read-only file system)
// fails the write. `path` is given to the system as EncodeFileName's bytes. `write` returns
// false to abandon the file. On failure, `error` (when given) receives the system's reason.
bool WriteFileSafely(const QString& path, const std::function<bool(QIODevice&)>& write,
                     QString* error = nullptr);

// Makes this process's writes use the named temporary file, as on a file system without
// unnamed files (for tests of that path).
void ForceNamedTemporaryFiles(bool force);
