// SingleTon<T>: a process-wide holder for a plain class: the first read of Instance() creates a T with
// its default constructor, later reads return the same object. Not for components: a component that
// must be unique in the scene derives from SceneSingleton<T>.
#pragma once

#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>

#include "engine/core/ResetRegistry.h"

template <class T>
class SingleTon {
  public:
    static T& Instance() {
        std::lock_guard<std::mutex> guard(Lock());
        if (!Held()) Held() = std::make_unique<T>();
        return *Held();
    }
    // Replaces the held object (the old one goes); nullptr lets the next read create a fresh one.
    static void SetInstance(std::unique_ptr<T> instance) {
        std::unique_ptr<T> old;
        {
            std::lock_guard<std::mutex> guard(Lock());
            old = std::exchange(Held(), std::move(instance));
        }
        // `old` is destroyed outside the lock, so its destructor may read Instance().
    }
    static bool HasInstance() {
        std::lock_guard<std::mutex> guard(Lock());
        return Held() != nullptr;
    }

  private:
    static std::unique_ptr<T>& Held() {
        MUSTER_REGISTER_RESET(typeid(T).name(), Game, [] { SingleTon<T>::SetInstance(nullptr); });
        static std::unique_ptr<T> held;
        return held;
    }
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
};
