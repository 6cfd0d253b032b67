// Decoding picture files ahead, on worker threads: code that knows which
// pictures it will load soon asks for them here, and ImageByName then takes
// the decoded picture instead of decoding it (waiting for one a worker is
// still decoding, or decoding it itself when no worker has started on it).
// The pixels are those ImageByName would read: the same readers, the alpha
// colour of the request, the same file source. A picture that fails ahead is
// read again when it is asked for, so its failure shows as it always did.
//
// Only the pack layer's file source is read from workers (it is safe from
// any thread); while another source is installed, requests are ignored.
// Workers read files and memory only. Pictures not taken are dropped with
// their owner's tag (drop_decoded_ahead) or at the end of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/imagefile/image_files.h"

namespace ImageLib {

// Asks for ImageByName(path, look_for_alpha) under alpha colour `alpha_rgb`
// (alpha_color() when not given). `tag` names the asker for
// drop_decoded_ahead. A path asked for and not taken yet is not asked again.
void decode_ahead(const std::string& path, bool look_for_alpha, const void* tag);
void decode_ahead(const std::string& path, bool look_for_alpha, uint32_t alpha_rgb, const void* tag);

// The picture decoded ahead for these arguments (the current alpha colour
// and file source), waiting for it when it is being decoded. False when it
// was not asked for, failed, or was asked for under another file source;
// `out` is then untouched.
bool take_decoded_ahead(const std::string& path, bool look_for_alpha, ImagePtr& out);

// Drops the pictures asked for with `tag` (null: all) and not taken.
void drop_decoded_ahead(const void* tag);

// Pictures asked for and not taken yet (decoded or not).
size_t decoded_ahead_count();

}  // namespace ImageLib
