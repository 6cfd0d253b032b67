// Mounts fuzz input as the only file of a pack in memory, so that readers
// that open files by name read it through the pack layer. The pack is the
// current one while the object lives; the previous one comes back after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tovre/pak/pak_interface.h"
#include "tovre/pak/pak_writer.h"

class FuzzPackFile {
public:
    // `name` uses the pack's separator, e.g. "fuzz\\input.xml".
    FuzzPackFile(const std::string& name, const uint8_t* data, size_t size) {
        std::vector<Lark::PakWriterEntry> entries(1);
        entries[0].name = name;
        entries[0].data.assign(data, data + size);
        if (!Lark::build_pack(entries, pack_, nullptr)) return;
        if (!pak_.add_pack_memory("fuzz.pak", pack_.data(), pack_.size())) __builtin_trap();
        previous_ = Lark::set_pak_interface(&pak_);
        mounted_ = true;
    }
    ~FuzzPackFile() {
        if (mounted_) Lark::set_pak_interface(previous_);
    }
    FuzzPackFile(const FuzzPackFile&) = delete;
    FuzzPackFile& operator=(const FuzzPackFile&) = delete;

    // False when the input could not be packed (the run then ends at once).
    bool mounted() const { return mounted_; }

private:
    std::vector<uint8_t> pack_;
    Lark::PakInterface pak_;
    Lark::PakInterfaceBase* previous_ = nullptr;
    bool mounted_ = false;
};
