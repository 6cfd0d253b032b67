// Lets code observe an object without owning it: a weak handle taken from a
// VitalityInformer tells whether the object is still alive before each use.
// The shared record {count, alive} is made when the first handle is taken;
// the object's destructor marks it dead, and the last of object and handles
// frees it. The count is a plain integer: main thread only.
#pragma once

namespace tovre {

class VitalityInformer {
public:
    struct Record {
        int count = 0;
        bool alive = true;
    };

    // A handle to an informer of type T (the object it was taken from).
    template <class T>
    class Handle {
    public:
        Handle() = default;
        Handle(T* object, Record* record) : object_(object), record_(record) {}
        Handle(const Handle& other) : object_(other.object_), record_(other.record_) {
            if (record_) ++record_->count;
        }
        Handle& operator=(const Handle& other) {
            if (this != &other) {
                Handle copy(other);
                swap(copy);
            }
            return *this;
        }
        Handle(Handle&& other) noexcept : object_(other.object_), record_(other.record_) {
            other.object_ = nullptr;
            other.record_ = nullptr;
        }
        Handle& operator=(Handle&& other) noexcept {
            swap(other);
            return *this;
        }
        ~Handle() { VitalityInformer::release(record_); }

        bool alive() const { return record_ && record_->alive; }
        // The object, or null once it is gone.
        T* get() const { return alive() ? object_ : nullptr; }

    private:
        void swap(Handle& other) {
            T* o = object_;
            Record* r = record_;
            object_ = other.object_;
            record_ = other.record_;
            other.object_ = o;
            other.record_ = r;
        }
        T* object_ = nullptr;
        Record* record_ = nullptr;
    };

    VitalityInformer() = default;
    // Copies are new objects with no handles of their own.
    VitalityInformer(const VitalityInformer&) {}
    VitalityInformer& operator=(const VitalityInformer&) { return *this; }
    virtual ~VitalityInformer();

    template <class T>
    Handle<T> weak_handle(T* self) {
        return Handle<T>(self, take_record());
    }

private:
    // The record with one more reference for a new handle (count 2 when
    // made: the object's own reference and the handle's).
    Record* take_record();
    static void release(Record* record);

    Record* record_ = nullptr;
};

}  // namespace tovre
