// Factories: the process-wide table that maps a class's type name (as it is
// stored in object streams) to the factory that re-creates its objects.
//
// Registering a class (see "tovre/io/object.h" for the whole recipe):
//
//     TOVRE_REGISTER_FACTORY(tovre::varnok::logic::Mission,
//                            "class tovre::varnok::logic::Mission");
//
// at namespace scope in the class's own .cpp file. The name is written into
// every stream exactly as given, so it must be the spelling that the save
// files use: "class " or "struct ", then the fully qualified name. The same
// registration also tells the writers which name to store for an object of
// that class (looked up by its run-time type), so no other step is needed.
//
// The names of the system's saved classes:
//   class tovre::varnok::core::Profile, class tovre::varnok::core::CampaignPlayer,
//   class tovre::varnok::core::ScoreLevelResult, class tovre::varnok::core::PlayResult,
//   class tovre::varnok::core::MaskData, class tovre::varnok::logic::Mission,
//   class tovre::varnok::logic::DynamicObj, class tovre::varnok::logic::StaticObj,
//   class tovre::varnok::logic::AnimatedObj, class tovre::varnok::logic::CompoundObj,
//   class tovre::varnok::logic::Plane, class tovre::varnok::logic::TasksListTitles,
//   class tovre::varnok::logic::TasksListImages, class tovre::varnok::logic::TasksListPairs,
//   class tovre::varnok::logic::TasksListDifferences, class tovre::varnok::logic::TasksListGroups,
//   class tovre::varnok::logic::NecessaryObjectsTitles, class tovre::varnok::logic::NecessaryObjectsImages,
//   class tovre::varnok::logic::NecessaryObjectsPairs, class tovre::varnok::logic::NecessaryObjectsDifferences,
//   class tovre::varnok::logic::NecessaryObjectsKeys
//
// The table is filled during static initialisation and only read afterwards;
// registering while streams run on other threads is not supported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "tovre/exception.h"
#include "tovre/io/object.h"

namespace tovre {

// Base of all factories. A factory with a non-empty name is registered under
// it while it lives; the newest registration of a name wins, and destroying
// it brings the previous one back.
class AbstractFactory {
public:
    // A factory under no name: not registered (made cheaply, e.g. for
    // every shared pointer a stream reads).
    AbstractFactory() noexcept = default;
    // Registers the factory under `name` (nothing for an empty name).
    explicit AbstractFactory(std::string name);
    AbstractFactory(const AbstractFactory&) = delete;
    AbstractFactory& operator=(const AbstractFactory&) = delete;
    // Unregisters the factory.
    virtual ~AbstractFactory() {
        if (!name_.empty()) unregister_();
    }

    // Raw memory for one object, nothing constructed.
    virtual void* allocate() = 0;
    // Destroys an object that this factory created.
    virtual void destroy(void* object) noexcept = 0;
    // A new default-constructed object. For a factory of stream objects
    // (creates_objects() true) the pointer is an io::Object*.
    virtual void* create() = 0;
    // Copy-constructs an object into raw memory.
    virtual void uninitialized_copy(void* place, const void* source) = 0;

    // Bytes of one object: a shared block read through this factory may not
    // be larger.
    virtual std::size_t object_size() const noexcept = 0;
    // True when create() makes io::Object instances.
    virtual bool creates_objects() const noexcept { return false; }
    // Where the stored bytes of a shared block created by this factory go:
    // the block itself by default; null reads and drops them.
    virtual void* block_bytes(void* block) noexcept { return block; }

    const std::string& name() const noexcept { return name_; }
    AbstractFactory* previous() const noexcept { return previous_; }

protected:
    // Also records `name` as the stored name of objects whose run-time type
    // is `type` (used by writers instead of the compiler's type names).
    AbstractFactory(std::string name, const std::type_info& type);

private:
    void register_();
    void unregister_() noexcept;
    std::string name_;
    AbstractFactory* previous_ = nullptr;
    const std::type_info* type_ = nullptr;
};

// The factory registered under `name`, or null. A name that is not found as
// it stands is looked up once more with "windows::" -> "win::",
// "graphics::" -> "g::", "mathematics::" -> "math::", "scene_graph::" ->
// "sg::" and "direct3d::" -> "d3d::" replaced.
AbstractFactory* find_factory(std::string_view name);

// The registered stream name of objects of run-time type `type`, or null.
const std::string* registered_type_name(const std::type_info& type);

// Failure of a factory; its message is "Factory<text> not found".
class FactoryExc : public Exception {
public:
    explicit FactoryExc(std::string text, std::int32_t code = 0);
    const std::string& text() const noexcept { return text_; }
    std::int32_t code() const noexcept { return code_; }

protected:
    void format_message(char* buffer, std::size_t size) const noexcept override;

private:
    std::string text_;
    std::int32_t code_;
};

// Reports and throws FactoryExc with the text.
[[noreturn]] void throw_factory_exception(const char* text);

// The factory of one stream class T (default-constructible, derived from
// io::Object), registered under T's stream name.
template <class T>
class Factory final : public AbstractFactory {
    static_assert(std::is_base_of_v<io::Object, T>, "Factory<T> needs a class derived from io::Object");
    static_assert(std::is_default_constructible_v<T>, "Factory<T> needs a default constructor");

public:
    explicit Factory(std::string name) : AbstractFactory(std::move(name), typeid(T)) {}

    void* allocate() override { return ::operator new(sizeof(T)); }
    void destroy(void* object) noexcept override { delete static_cast<io::Object*>(object); }
    void* create() override { return static_cast<io::Object*>(new T()); }
    void uninitialized_copy(void* place, const void* source) override {
        if constexpr (std::is_copy_constructible_v<T>) {
            ::new (place) T(*dynamic_cast<const T*>(static_cast<const io::Object*>(source)));
        } else {
            throw_factory_exception("tvx::Factory::uninitialized_copy(): The factory does not support this method.");
        }
    }
    std::size_t object_size() const noexcept override { return sizeof(T); }
    bool creates_objects() const noexcept override { return true; }
};

}  // namespace tovre

#define TOVRE_FACTORY_CONCAT_(a, b) a##b
#define TOVRE_FACTORY_CONCAT(a, b) TOVRE_FACTORY_CONCAT_(a, b)

// Registers the factory of Type under its stream name (a string literal).
// Use once, at namespace scope, in the class's own .cpp file.
#define TOVRE_REGISTER_FACTORY(Type, name) \
    static ::tovre::Factory<Type> TOVRE_FACTORY_CONCAT(tovre_registered_factory_, __COUNTER__) { name }
