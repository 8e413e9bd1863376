// SceneSingleton<T>: base of a component that should exist once in the loaded scenes. Instance() finds
// the T already placed in a scene, or creates an object "(Singleton) T" that survives scene changes.
// Not for plain classes (SingleTon<T>). Use: class GameConfig : public SceneSingleton<GameConfig>.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/SceneManager.h"

template <class T>
class SceneSingleton : public engine::Component {
  public:
    // The held component; the first read (and a read after it was destroyed) searches or creates it.
    static T* Instance() {
        // Recursive: T's Awake runs inside AddComponent below and may itself read Instance().
        std::lock_guard<std::recursive_mutex> guard(Lock());
        if (T* held = Held().Get()) return held;

        std::vector<T*> found = engine::SceneManager::FindObjectsOfType<T>();
        Held() = found.empty() ? nullptr : found.front();
        if (found.size() > 1) {
            engine::Log::Error("不能重复创建单例");
        } else if (found.empty()) {
            engine::GameObject* object = engine::GameObject::Create(
                "(Singleton) " + std::string(T::StaticTypeName()), engine::SceneManager::PersistentScene());
            T* created = object->AddComponent<T>();
            // Awake may have read Instance() already and held this same component; keep it either way.
            Held() = created;
        } else {
            engine::Log::Info("单例已经创建过了 " + found.front()->gameObject()->name());
        }
        return Held().Get();
    }

    // Forgets the held component (test harness only; the scene objects stay).
    static void ResetInstanceForTests() {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Held().Reset();
    }

  protected:
    SceneSingleton() = default;
    SceneSingleton(const SceneSingleton& other) : engine::Component(other) {}

  private:
    static engine::Ref<T>& Held() {
        MUSTER_REGISTER_RESET(T::StaticTypeName().data(), Game, &T::ResetInstanceForTests);
        static engine::Ref<T> held;
        return held;
    }
    static std::recursive_mutex& Lock() {
        static std::recursive_mutex lock;
        return lock;
    }
};
