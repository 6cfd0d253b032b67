// Count blocks of the library's counted pointer (tovre::SharedRef<T>).
//
// A count block holds a strong count (owners) and a weak count (owners plus
// observers). Every owner counts once in both. When the strong count drops
// to 0 the block disposes of its object; when the weak count drops to 0 the
// block destroys itself. The counts are atomic, so references to one object
// may be copied and released on different threads.
#pragma once

#include <atomic>
#include <cstdint>

namespace tovre {

// Deletes an object through a pointer of its static type (the type must be
// complete where the deleter is used).
template <class T>
struct CheckedDeleter {
    void operator()(T* object) const noexcept {
        static_assert(sizeof(T) > 0, "CheckedDeleter needs a complete type");
        delete object;
    }
};

class PtrRefsData {
public:
    PtrRefsData(std::int32_t strong, std::int32_t weak) noexcept : strong_(strong), weak_(weak) {}

    std::int32_t strong_count() const noexcept { return strong_.load(std::memory_order_acquire); }
    std::int32_t weak_count() const noexcept { return weak_.load(std::memory_order_acquire); }

protected:
    std::atomic<std::int32_t> strong_;
    std::atomic<std::int32_t> weak_;
};

class PtrRefs : public PtrRefsData {
public:
    PtrRefs(std::int32_t strong = 0, std::int32_t weak = 0) noexcept : PtrRefsData(strong, weak) {}
    PtrRefs(const PtrRefs&) = delete;
    PtrRefs& operator=(const PtrRefs&) = delete;

    // Destroys the object (nothing here).
    virtual void dispose() noexcept {}
    // Destroys the count block itself.
    virtual void destroy() noexcept { delete this; }
    virtual ~PtrRefs() = default;

    // One more owner: both counts grow by 1.
    void add_ref() noexcept {
        strong_.fetch_add(1, std::memory_order_relaxed);
        weak_.fetch_add(1, std::memory_order_relaxed);
    }
    // One owner less: the strong count drops (disposing of the object at 0
    // or below), then the weak count (destroying the block at 0 or below).
    void release() noexcept {
        if (strong_.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0) dispose();
        release_weak();
    }
    // One observer less: only the weak count drops.
    void release_weak() noexcept {
        if (weak_.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0) destroy();
    }

    // The same for a block that no other thread can see yet (one just made
    // while reading a stream): plain stores, no locked instructions.
    void add_ref_unshared() noexcept {
        strong_.store(strong_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        weak_.store(weak_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    void add_weak_unshared() noexcept {
        weak_.store(weak_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
};

// A count block that owns one object and deletes it with D.
template <class P, class D>
class PtrRefsImpl;

template <class T, class D>
class PtrRefsImpl<T*, D> : public PtrRefs {
public:
    explicit PtrRefsImpl(T* object, std::int32_t strong = 0, std::int32_t weak = 0) noexcept
        : PtrRefs(strong, weak), object_(object) {}

    void dispose() noexcept override {
        T* object = object_;
        object_ = nullptr;
        if (object) D()(object);
    }
    T* object() const noexcept { return object_; }

private:
    T* object_;
};

}  // namespace tovre
