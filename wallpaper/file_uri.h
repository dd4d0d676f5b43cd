#pragma once
// A file's path as the URI that desktops' settings take (GNOME's keys, Plasma's image plugin).
#include <string>

namespace skyvale {

// The URI of an absolute path: file:// with every byte outside the unreserved ones and
// '/' percent-encoded, so that it holds no quote, backslash or space.
std::string fileUri(const std::string& path);

} // namespace skyvale
