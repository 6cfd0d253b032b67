// The stats file ("saves\stats.dat" in the user folder): the application's
// own leading byte, then the session's statistics content. Written through
// a temporary file beside the target, renamed into place; a file that fails
// to load keeps what was read before the damage and is moved aside as
// "<name>.bad" (or "<name>.bad-2" and on: an earlier copy is never
// replaced); when it cannot be moved aside, saving to that path is refused
// (for the rest of the process, or until a load of it succeeds), so the only
// copy is never replaced. A failed save and a damaged file are told to the
// player (tovre/player_notices.h).
#pragma once

#include <cstdint>
#include <string>

namespace tovre::varnok::core {

class SingleSession;

// user folder + "saves\stats.dat".
std::string stats_file_path();

// False (logged) when the file could not be written, or when the path holds
// a damaged file that could not be kept aside; the previous file then stays
// as it was.
bool save_stats_file(const SingleSession& session, const std::string& path, std::uint8_t leading);
// False when there is no file or it is damaged. `leading` gets the
// application's byte when it could be read.
bool load_stats_file(SingleSession& session, const std::string& path, std::uint8_t& leading);

}  // namespace tovre::varnok::core
