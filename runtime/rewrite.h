// The file-system steps of a rewrite: where its new file goes, how it reaches
// the disk, and the leftovers of rewrites that were killed half way.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "platform/result.h"
#include "runtime/text.h"

// Takes a lock claim on the whole file; false when another process holds a
// conflicting one. File systems without locks give no claim and no conflict.
bool claimLock(int handle, short type);

// Writes all the bytes at the file's position; the failure carries the errno
// that stopped it (ENOSPC for a write that the disk took only in part).
platform::Result<void> writeAll(int handle, const std::uint8_t* data, std::size_t size);

// The name of a rewrite's new file until it replaces target, as a pattern for
// mkostemp: ".NAME.XXXXXX" in target's directory.
Text newFilePattern(const Text& target);

// Whether renaming a new file over old (the file named target) keeps all of
// it: our own file, with no other name, in a directory we may write. The
// group and the mode are then set on the new file.
bool renameKeepsAll(const struct stat& old, const Text& target);

// Flushes the directory of name, so that a rename in it is on disk.
void syncDirectoryOf(const Text& name);

// Removes the new files of earlier rewrites of target that were killed before
// their rename. A rewrite under way holds a lock on its new file, so its file
// is never taken.
void removeLeftovers(const Text& target);

// Rewrites the open file in place: the whole of contents from its start, cut
// to that length, on disk. The room is claimed before the first byte is
// written, and a failed write, cut or flush puts the old bytes back where it
// can read them. The failure carries the errno of the step that stopped it.
platform::Result<void> rewriteInPlace(int handle, const Text& contents);
