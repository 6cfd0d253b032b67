// The interface of every object that can be written into an object stream
// as an object record and re-created from it through its factory.
//
// A class that is saved this way:
//  1. derives (directly or not) from tovre::io::Object and has a default
//     constructor;
//  2. overrides write() to write its body and read() to read the same body
//     back, field by field, with the operations of "tovre/io/stream.h"
//     (most bodies begin with a version byte that readers read and ignore);
//  3. registers its factory ONCE, in its own .cpp file (the one that holds
//     its constructor, so that the linker always keeps it), under its
//     explicit type name, which is part of the file format:
//
//         // static_obj.cpp
//         #include "tovre/factory.h"
//         TOVRE_REGISTER_FACTORY(tovre::varnok::logic::StaticObj,
//                                "class tovre::varnok::logic::StaticObj");
//
//         void StaticObj::write(tovre::io::OStream& out) const {
//             tovre::io::write_byte(out, 1);            // version
//             MaterialObj::write(out);                  // base part first
//             tovre::io::write(out, name_);             // std::string
//             tovre::io::write(out, level_);            // int32_t
//             tovre::io::write_object(out, child_.get());   // owned object
//             tovre::io::write_shared_ptr(out, plane_);     // shared object
//         }
//         void StaticObj::read(tovre::io::IStream& in) {
//             std::uint8_t version = 0;
//             tovre::io::read(in, version);
//             MaterialObj::read(in);
//             tovre::io::read(in, name_);
//             tovre::io::read(in, level_);
//             tovre::io::read_object(in, child_);           // std::unique_ptr
//             tovre::io::read_shared_ptr(in, plane_);
//         }
//
// The name is "class " (or "struct " for a type declared as a struct)
// followed by the fully qualified name with "::" between its parts. Abstract
// bases need no factory; a pointer of a base type is written under the name
// of its object's most-derived class.
//
// read() must not trust what it reads: every read operation fails the
// stream on damaged input (and then reads nothing more), so a body simply
// reads its fields and leaves checking of its own values to itself.
#pragma once

namespace tovre::io {

class OStream;
class IStream;

class Object {
public:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;

    // Writes the object's body.
    virtual void write(OStream& out) const = 0;
    // Reads the body that write() wrote.
    virtual void read(IStream& in) = 0;
    virtual ~Object() = default;
};

}  // namespace tovre::io
