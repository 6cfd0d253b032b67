// Object streams on files: IFStream reads a stream file, OFStream writes one
// (writing the header when it opens), IArcStream reads through the archive
// formats manager.
//
// Modes are the file layer's bits (in 8, out 16, truncate 32, binary 4);
// input streams add in + binary, output streams out + binary. Callers pass 8
// (or 0) for reading, 48 for writing, and the exception mask 13 (raise on
// every failure) or 1 (look at the state yourself).
//
// Saves must not be written in place: write the stream to a temporary file
// in the target folder, close() it (true only when every byte reached the
// file), then move it over the target.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tovre/io/stream.h"

namespace tovre {
class AtomicSaveFile;
}

namespace tovre::io {

class FileBuf;
class BasicFileBuf;

// Holds the file buffer of a file stream.
class FStreamMixin {
public:
    FStreamMixin();
    ~FStreamMixin();

protected:
    std::unique_ptr<FileBuf> file_buf_;
};

class IFStream : public IStream, public FStreamMixin {
public:
    IFStream();
    IFStream(const std::string& file_name, std::uint32_t mode = 0, std::uint32_t mask = default_mask);
    ~IFStream() override;

    // Opens the file and reads its header (or recognises a legacy stream).
    bool open(const std::string& file_name, std::uint32_t mode = 0, std::uint32_t mask = default_mask);
    bool is_open() const;
    void close();
};

class OFStream : public OStream, public FStreamMixin {
public:
    OFStream();
    OFStream(const std::string& file_name, std::uint32_t mode = mode_out | mode_truncate,
             std::uint32_t mask = default_mask);
    // Closes the file (see close()).
    ~OFStream() override;

    // Opens the file and writes the header.
    bool open(const std::string& file_name, std::uint32_t mode = mode_out | mode_truncate,
              std::uint32_t mask = default_mask);
    bool is_open() const;
    // Writes out what is pending and closes the file. False when the stream
    // failed at any point or the file could not be written or closed (the
    // state then holds failbit, raised per mask).
    bool close();
};

// Creates the missing folders of the path, then opens the stream.
bool open_for_writing(OFStream& out, const std::string& file_name,
                      std::uint32_t mode = Stream::mode_out | Stream::mode_truncate,
                      std::uint32_t mask = Stream::default_mask);

// An output stream for saves: writes the header and everything after it to
// a temporary file beside the target; commit() puts the file in place only
// when every write succeeded, so a failed save leaves the previous file as
// it was.
//
//     tovre::io::SaveStream out;
//     if (!out.open("saves/profiles.dat")) ...   // logged already
//     tovre::io::write_object(out, profiles.get());
//     if (!out.commit()) ...                     // nothing was replaced
class SaveStream : public OStream {
public:
    SaveStream();
    // Discards an uncommitted file.
    ~SaveStream() override;

    // Opens the temporary file (creating the target's folders) and writes
    // the header. mask: the exception mask (raising io::Failure); the
    // default 13 raises on every failure.
    bool open(const std::string& target, std::uint32_t mask = default_mask);
    // Writes out the data, flushes it to the device and renames the
    // temporary file over the target. False (failbit, raised per mask) when
    // the stream failed at any point or a step failed; the target is then
    // untouched.
    bool commit();
    // Drops what was written.
    void discard();

private:
    std::unique_ptr<AtomicSaveFile> file_;
    std::unique_ptr<BasicFileBuf> buf_;
};

// The stream buffers of archive formats. None is registered: open() opens
// the named file as a plain file buffer (in + binary).
class ArcFormatsManager {
public:
    static ArcFormatsManager& instance();
    // An open buffer on the path, or null.
    std::unique_ptr<FileBuf> open(const std::string& path);
};

// Holds the buffer an archive stream reads.
class ArcStreamMixin {
public:
    ArcStreamMixin();
    ~ArcStreamMixin();

protected:
    std::unique_ptr<FileBuf> arc_buf_;
};

class IArcStream : public IStream, public ArcStreamMixin {
public:
    IArcStream();
    ~IArcStream() override;
    // The mode is not used.
    bool open(const std::string& path, std::uint32_t mode = 0, std::uint32_t mask = default_mask);
};

}  // namespace tovre::io
