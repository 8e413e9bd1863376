// Ref<T>: a weak handle to an Object (a GameObject, a Component, a Scene).
// It reads as null once the object is gone: for a destroyed game object or
// component, from the end-of-frame removal on. Between Destroy() and that
// removal it still reads the object; IsAlive() is already false then.
// Copy cost is one shared_ptr copy. Main thread only, like the objects.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object != nullptr) handle = static_cast<const Object*>(object)->handle;
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : handle(other.handle) {}

    // The object, or nullptr once it is gone (or for an empty Ref).
    T* Get() const {
        Object* target = handle ? handle->target : nullptr;
        return target != nullptr ? static_cast<T*>(target) : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    // Present and not waiting for its removal.
    bool IsAlive() const {
        T* object = Get();
        return object != nullptr && !object->IsDestroyPending();
    }

    void Reset() { handle.reset(); }

    // Identity: two Refs are equal when they were made from the same object,
    // gone or not. Comparing with nullptr asks whether the object is gone.
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return handle == other.handle;
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

    const void* Identity() const { return handle.get(); }

  private:
    template <class U>
    friend class Ref;

    std::shared_ptr<detail::ObjectHandle> handle;
};

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
    size_t operator()(const engine::Ref<T>& ref) const noexcept {
        return std::hash<const void*>()(ref.Identity());
    }
};
