#pragma once
// Saving a file so that it is never seen half-written: the bytes go into a temporary
// file of our own beside the target, which replaces the target only when complete.
// A failed save leaves no temporary behind and keeps an existing target as it was.
#include <functional>
#include <string>

#include "skyvale/skyvale.h"

namespace skyvale {

// Hands the file's bytes to the sink it is given; false when it could not make them
// all (the save then fails).
using FileProducer = std::function<bool(const ByteSink& sink)>;

// Saves what produce makes at path: 0, or an errno value saying why not.
// - The temporary is created exclusively (never through a link planted in its place),
//   with a unique name, in the folder of the final target.
// - A target that is a symbolic link is written through: the file it names is
//   replaced, and the link stays. A link in a sticky world-writable folder (/tmp) is
//   followed only when it is the caller's or the folder owner's (EACCES otherwise), as
//   the kernel's protected-symlinks rule has it.
// - An existing target keeps its permission bits; a new file gets the usual ones
//   (0666 less the umask).
// - A target that exists and is not a regular file (a device, a pipe, standard output
//   through /dev/stdout) is written in place, since a rename would replace the node.
// - A file the user may not write, or marked read-only, is never replaced (EACCES).
// - The temporary's name fits wherever the target's does.
int saveFile(const std::string& path, const FileProducer& produce);

// Removes the temporaries of saves in progress when a signal from outside ends the
// process (every one whose default is to end it), then dies of the signal as it would
// have; makes SIGXFSZ a write error ("File too large") and a closed pipe a write error
// (EPIPE) instead of a silent death. Call once, early.
void protectSavesFromSignals();

#ifdef _WIN32
// Paths are UTF-8 everywhere in the program; Windows takes them as UTF-16 (the wide
// APIs), whatever the code page, so that any name the file system takes is reached.
std::wstring widePath(const std::string& utf8);
std::string utf8Text(const wchar_t* wide);
#endif

// For a write to standard output that failed with EPIPE: when a closed pipe would have
// ended the process (SIGPIPE was not ignored when it started), removes the temporaries
// and ends it so, as the shell expects of `... | head`; otherwise returns.
void endAsBrokenPipe();

} // namespace skyvale
