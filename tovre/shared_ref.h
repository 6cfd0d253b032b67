// The library's counted pointer tovre::SharedRef<T>, and the writing and
// reading of shared pointers (SharedRef, boost::shared_ptr / weak_ptr,
// std::shared_ptr / weak_ptr) in object streams with their sharing kept.
//
// A shared pointer is stored as two records: the object (an object record,
// see "tovre/io/stream.h") and its count block (a shared block named "long"
// holding 4 zero bytes; counts are never stored). All pointers to one
// object written into one stream come back as pointers to one object with
// one ownership:
//
//     // body of a class that holds std::shared_ptr<Plane> plane_,
//     // boost::weak_ptr<Obj> target_ and SharedRef<Mission> mission_
//     io::write_shared_ptr(out, plane_);      io::read_shared_ptr(in, plane_);
//     io::write_weak_ptr(out, target_);       io::read_weak_ptr(in, target_);
//     io::write_shared_ref(out, mission_);    io::read_shared_ref(in, mission_);
//
// T derives from io::Object and the object's class has a registered factory
// ("tovre/factory.h"). Plain-data pointees without a factory (trivially
// copyable records) use write_shared_data_ref / read_shared_data_ref with
// their stored type name. An expired weak pointer is written as an empty
// reference (8 zero bytes) and read back expired.
//
// One object must be held the same way wherever it is written in a stream
// (all SharedRef, or all boost, or all std pointers; never also owned by a
// unique_ptr): a stream that mixes them is refused, so reading never gives
// one object two owners. Objects read through shared or weak pointers stay
// alive at least until the input stream is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "tovre/allocator.h"
#include "tovre/factory.h"
#include "tovre/io/stream.h"
#include "tovre/ptr_refs.h"

namespace tovre {

// A counted pointer {object, count block}: both set or both null.
template <class T>
class SharedRef {
public:
    using element_type = T;

    SharedRef() noexcept = default;
    // Takes ownership of object with a new count block (counts 1).
    explicit SharedRef(T* object) { assign(object, nullptr); }
    // Shares the count block `refs` (both counts grow by 1).
    SharedRef(T* object, PtrRefs* refs) { assign(object, refs); }
    SharedRef(const SharedRef& other) noexcept : object_(other.object_), refs_(other.refs_) {
        if (refs_) refs_->add_ref();
    }
    SharedRef(SharedRef&& other) noexcept : object_(other.object_), refs_(other.refs_) {
        other.object_ = nullptr;
        other.refs_ = nullptr;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SharedRef(const SharedRef<U>& other) noexcept : object_(other.get()), refs_(other.refs()) {
        if (refs_) refs_->add_ref();
    }
    ~SharedRef() { release(); }

    SharedRef& operator=(const SharedRef& other) noexcept {
        SharedRef(other).swap(*this);
        return *this;
    }
    SharedRef& operator=(SharedRef&& other) noexcept {
        SharedRef(std::move(other)).swap(*this);
        return *this;
    }

    // Drops this owner: the object dies with its last owner.
    void release() noexcept {
        PtrRefs* refs = refs_;
        object_ = nullptr;
        refs_ = nullptr;
        if (refs) refs->release();
    }
    void reset() noexcept { release(); }

    // Nothing when object is the one held; otherwise releases the held one
    // and holds object: with `refs` sharing that count block, without it a
    // new count block (counts 1) owning the object.
    void assign(T* object, PtrRefs* refs) {
        if (object == object_ && object) return;
        release();
        if (!object) return;
        if (refs) {
            refs->add_ref();
        } else {
            try {
                refs = new PtrRefsImpl<T*, CheckedDeleter<T>>(object, 1, 1);
            } catch (...) {
                CheckedDeleter<T>()(object);
                throw;
            }
        }
        object_ = object;
        refs_ = refs;
    }

    // assign(object, refs) for an empty reference and a count block that no
    // other thread can see yet (one just read from a stream).
    void adopt_unshared(T* object, PtrRefs* refs) noexcept {
        release();
        refs->add_ref_unshared();
        object_ = object;
        refs_ = refs;
    }

    void swap(SharedRef& other) noexcept {
        std::swap(object_, other.object_);
        std::swap(refs_, other.refs_);
    }

    T* get() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    PtrRefs* refs() const noexcept { return refs_; }
    std::int32_t use_count() const noexcept { return refs_ ? refs_->strong_count() : 0; }

private:
    T* object_ = nullptr;
    PtrRefs* refs_ = nullptr;
};

template <class T, class U>
bool operator==(const SharedRef<T>& a, const SharedRef<U>& b) noexcept {
    return a.get() == b.get();
}

// Creates, while a stream reads a shared pointer, the count block of the
// object just read (counts 0), which disposes of the object with D. Never
// registered.
template <class T, class D = CheckedDeleter<T>>
class RefsIoFactory final : public AbstractFactory {
public:
    explicit RefsIoFactory(T* object) noexcept : object_(object) {}

    void* allocate() override { return ::operator new(sizeof(PtrRefsImpl<T*, D>)); }
    // Destroys a count block that was never handed out (the object stays).
    void destroy(void* block) noexcept override { static_cast<PtrRefs*>(block)->destroy(); }
    void* create() override { return static_cast<PtrRefs*>(new PtrRefsImpl<T*, D>(object_, 0, 0)); }
    void uninitialized_copy(void*, const void*) override {
        throw_factory_exception("tvx::Factory::uninitialized_copy(): The factory does not support this method.");
    }
    std::size_t object_size() const noexcept override { return sizeof(std::int32_t); }
    // The stored count is read and dropped: counts are rebuilt.
    void* block_bytes(void*) noexcept override { return nullptr; }

private:
    T* object_;
};

}  // namespace tovre

namespace tovre::io {

// Who owns the objects of a shared pointer read from a stream.
enum class SharedOwner : std::uint8_t { library = 1, boost_ptr = 2, std_ptr = 3 };

namespace detail {

// State of one shared pointer being read.
struct SharedRead {
    void* object = nullptr;        // io::Object* or plain block
    bool created = false;          // first occurrence in the stream
    std::uint32_t identity = 0;
    AbstractFactory* factory = nullptr;  // the object's creator (for a new object)
    bool plain = false;
    std::uint32_t binding = 0;  // slot of the count read and its object in the shared table, once checked
    bool fresh_refs = false;    // the count block was made by this read: no other thread holds it
};

// Writes the pointee (object or plain block) and the count block keyed by `count_key`.
bool write_shared_object(OStream& out, const Object* object, const void* count_key);
bool write_shared_data(OStream& out, const void* data, std::int32_t size, std::string_view type_name,
                       const void* count_key);
// The stream's count key for an object held by boost or std pointers.
const void* shared_count_key(OStream& out, const void* object);

// Reads the pointee record.
void read_shared_object(IStream& in, const TypeCheck& check, SharedRead& state);
void read_shared_data(IStream& in, AbstractFactory& data_factory, std::string_view type_name, SharedRead& state);
// Reads the count block, checks it against the pointee and the owner kind,
// and returns it (null for an empty reference or a failure; on failure an
// object that nothing owns is destroyed).
PtrRefs* read_shared_count(IStream& in, AbstractFactory& refs_factory, SharedOwner owner, SharedRead& state);

// The owner of an object already read through boost or std pointers.
boost::shared_ptr<void> find_boost_owner(IStream& in, const SharedRead& state);
std::shared_ptr<void> find_std_owner(IStream& in, const SharedRead& state);
void store_boost_owner(IStream& in, const SharedRead& state, boost::shared_ptr<void> owner);
void store_std_owner(IStream& in, const SharedRead& state, std::shared_ptr<void> owner);

// Disposes of a plain-data block that came from the library's allocator.
template <class T>
struct AllocatorDeleter {
    void operator()(T* object) const noexcept {
        object->~T();
        Allocator::deallocate(object);
    }
};

// Plain-data blocks: default-constructed T in memory from the library's
// allocator (the current tovre::Allocator), given back to it.
template <class T>
class PlainDataFactory final : public AbstractFactory {
public:
    void* allocate() override { return Allocator::allocate(sizeof(T)); }
    void destroy(void* block) noexcept override { AllocatorDeleter<T>()(static_cast<T*>(block)); }
    void* create() override { return ::new (Allocator::allocate(sizeof(T))) T(); }
    void uninitialized_copy(void* place, const void* source) override { ::new (place) T(*static_cast<const T*>(source)); }
    std::size_t object_size() const noexcept override { return sizeof(T); }
};

// The pointee of a record that passed type_check<T>(): an Object that is a
// T (or derived from it), or null.
template <class T>
T* as_pointee(void* object) {
    if (!object) return nullptr;
    Object* o = static_cast<Object*>(object);
    // Without a virtual base on the way the cast needs no look at the object.
    if constexpr (requires(Object* p) { static_cast<T*>(p); })
        return static_cast<T*>(o);
    else
        return dynamic_cast<T*>(o);
}

}  // namespace detail

// ---- tovre::SharedRef<T>, T derived from io::Object

template <class T>
bool write_shared_ref(OStream& out, const SharedRef<T>& ref) {
    return detail::write_shared_object(out, static_cast<const Object*>(ref.get()), ref.refs());
}

template <class T>
bool read_shared_ref(IStream& in, SharedRef<T>& ref) {
    ref.release();
    detail::SharedRead state;
    detail::read_shared_object(in, type_check<T>(), state);
    T* object = detail::as_pointee<T>(state.object);
    RefsIoFactory<T> factory(object);
    PtrRefs* refs = detail::read_shared_count(in, factory, SharedOwner::library, state);
    if (refs && state.fresh_refs) ref.adopt_unshared(object, refs);
    else if (refs) ref.assign(object, refs);
    return in.good();
}

// ---- tovre::SharedRef<T>, T a plain-data record without a factory

template <class T>
bool write_shared_data_ref(OStream& out, const SharedRef<T>& ref, std::string_view type_name) {
    static_assert(std::is_trivially_copyable_v<T>, "plain-data references need a trivially copyable type");
    return detail::write_shared_data(out, ref.get(), static_cast<std::int32_t>(sizeof(T)), type_name, ref.refs());
}

template <class T>
bool read_shared_data_ref(IStream& in, SharedRef<T>& ref, std::string_view type_name) {
    static_assert(std::is_trivially_copyable_v<T>, "plain-data references need a trivially copyable type");
    ref.release();
    detail::SharedRead state;
    detail::PlainDataFactory<T> data_factory;
    detail::read_shared_data(in, data_factory, type_name, state);
    T* object = static_cast<T*>(state.object);
    RefsIoFactory<T, detail::AllocatorDeleter<T>> factory(object);
    PtrRefs* refs = detail::read_shared_count(in, factory, SharedOwner::library, state);
    if (refs && state.fresh_refs) ref.adopt_unshared(object, refs);
    else if (refs) ref.assign(object, refs);
    return in.good();
}

// ---- boost::shared_ptr / boost::weak_ptr

template <class T>
bool write_shared_ptr(OStream& out, const boost::shared_ptr<T>& p) {
    const Object* object = static_cast<const Object*>(p.get());
    return detail::write_shared_object(out, object, object ? detail::shared_count_key(out, object) : nullptr);
}

template <class T>
bool read_shared_ptr(IStream& in, boost::shared_ptr<T>& target) {
    target.reset();
    detail::SharedRead state;
    detail::read_shared_object(in, type_check<T>(), state);
    T* object = detail::as_pointee<T>(state.object);
    RefsIoFactory<T> factory(object);
    PtrRefs* refs = detail::read_shared_count(in, factory, SharedOwner::boost_ptr, state);
    if (!refs) return in.good();
    boost::shared_ptr<void> owner = detail::find_boost_owner(in, state);
    if (!owner) {
        boost::shared_ptr<T> created(object);
        detail::store_boost_owner(in, state, created);
        target = std::move(created);
    } else {
        target = boost::shared_ptr<T>(owner, object);
    }
    return in.good();
}

template <class T>
bool write_weak_ptr(OStream& out, const boost::weak_ptr<T>& p) {
    return write_shared_ptr(out, p.lock());
}

template <class T>
bool read_weak_ptr(IStream& in, boost::weak_ptr<T>& target) {
    boost::shared_ptr<T> p;
    bool ok = read_shared_ptr(in, p);
    target = p;
    return ok;
}

// ---- std::shared_ptr / std::weak_ptr

template <class T>
bool write_shared_ptr(OStream& out, const std::shared_ptr<T>& p) {
    const Object* object = static_cast<const Object*>(p.get());
    return detail::write_shared_object(out, object, object ? detail::shared_count_key(out, object) : nullptr);
}

template <class T>
bool read_shared_ptr(IStream& in, std::shared_ptr<T>& target) {
    target.reset();
    detail::SharedRead state;
    detail::read_shared_object(in, type_check<T>(), state);
    T* object = detail::as_pointee<T>(state.object);
    RefsIoFactory<T> factory(object);
    PtrRefs* refs = detail::read_shared_count(in, factory, SharedOwner::std_ptr, state);
    if (!refs) return in.good();
    std::shared_ptr<void> owner = detail::find_std_owner(in, state);
    if (!owner) {
        std::shared_ptr<T> created(object);
        detail::store_std_owner(in, state, created);
        target = std::move(created);
    } else {
        target = std::shared_ptr<T>(owner, object);
    }
    return in.good();
}

template <class T>
bool write_weak_ptr(OStream& out, const std::weak_ptr<T>& p) {
    return write_shared_ptr(out, p.lock());
}

template <class T>
bool read_weak_ptr(IStream& in, std::weak_ptr<T>& target) {
    std::shared_ptr<T> p;
    bool ok = read_shared_ptr(in, p);
    target = p;
    return ok;
}

}  // namespace tovre::io
