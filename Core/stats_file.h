// The stats file ("saves\stats.dat" in the user folder): the application's
// own leading byte, then the session's statistics content. It goes the way
// of every kept file (tovre/kept_files.h): written only when it changed,
// through a temporary file beside the target renamed into place; a file
// that fails to load keeps what was read before the damage and is moved
// aside as "<name>.bad" (or "<name>.bad-2" and on: an earlier copy is never
// replaced); one that cannot be moved aside is never saved over. A failed
// save and a damaged file are told to the player.
#pragma once

#include <cstdint>
#include <string>

#include "tovre/atomic_save.h"

namespace tovre::varnok::core {

class SingleSession;

// What the stats file is among the kept files.
inline constexpr const char* statistics_file_kind = "statistics";

// user folder + "saves\stats.dat".
std::string stats_file_path();

// A failure (the file could not be written, or the path holds a damaged
// file that could not be kept aside) leaves the previous file as it was.
SaveResult save_stats_file(const SingleSession& session, const std::string& path, std::uint8_t leading);
// False when there is no file or it is damaged. `leading` gets the
// application's byte when it could be read.
bool load_stats_file(SingleSession& session, const std::string& path, std::uint8_t& leading);

}  // namespace tovre::varnok::core
