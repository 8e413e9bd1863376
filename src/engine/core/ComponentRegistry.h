// ComponentRegistry: component types by name, for templates read from JSON.
// Each type registers a factory and a field reader; templates name the type
// in "type" and give its fields beside it. There is no run-time reflection:
// the reader is the one place that knows a type's fields.
// Registration is main thread at start-up; lookups may come from the worker
// threads that decode templates, so factories and readers must not touch the
// scene.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

class GameObject;

// What a reader knows about the node it reads, and how it reports bad data.
class PrefabReadContext {
  public:
    PrefabReadContext(const std::string& sourcePath, std::string nodePath, GameObject& object,
                      std::vector<std::function<void(GameObject&)>>& deferred)
        : source(sourcePath), path(std::move(nodePath)), target(object), deferredSteps(deferred) {}

    const std::string& sourcePath() const { return source; }
    // "Root/child/grandchild" inside the template.
    const std::string& nodePath() const { return path; }
    GameObject& object() const { return target; }

    // Runs once the whole tree exists, with its root (to resolve references
    // to other nodes by path).
    void AfterTreeBuilt(std::function<void(GameObject& root)> step) {
        deferredSteps.push_back(std::move(step));
    }

    // Log lines naming the template and the node.
    void Warn(std::string_view message) const;
    void Error(std::string_view message) const;

    // Reads fields[key] into `out` when present. A value of the wrong type
    // logs a warning naming the field and leaves `out` as it was. Vector2/3/4
    // are arrays of numbers.
    template <class V>
    bool Read(const nlohmann::json& fields, const char* key, V& out) const {
        auto it = fields.find(key);
        if (it == fields.end()) return false;
        if constexpr (std::is_same_v<V, Vector2> || std::is_same_v<V, Vector3> ||
                      std::is_same_v<V, Vector4>) {
            constexpr int n = V::length();
            if (!it->is_array() || static_cast<int>(it->size()) != n) {
                WarnField(key, "an array of " + std::to_string(n) + " numbers");
                return false;
            }
            V value{};
            for (int i = 0; i < n; ++i) {
                const auto& element = (*it)[static_cast<size_t>(i)];
                if (!element.is_number()) {
                    WarnField(key, "an array of " + std::to_string(n) + " numbers");
                    return false;
                }
                if (!FitsIn<float>(element)) return OutOfRange(key, element);
                value[i] = element.template get<float>();
            }
            out = value;
            return true;
        } else {
            if constexpr (std::is_same_v<V, bool>) {
                if (!it->is_boolean()) return WarnField(key, "true or false");
            } else if constexpr (std::is_arithmetic_v<V>) {
                if (!it->is_number()) return WarnField(key, "a number");
                // Converting a number the type cannot hold (1e300 into an int) is undefined behaviour.
                if (!FitsIn<V>(*it)) return OutOfRange(key, *it);
            } else if constexpr (std::is_same_v<V, std::string>) {
                if (!it->is_string()) return WarnField(key, "a string");
            }
            try {
                out = it->template get<V>();
                return true;
            } catch (const nlohmann::json::exception& e) {
                return WarnField(key, e.what());
            }
        }
    }

    // Whether a JSON number converts to V without leaving V's range: integers exactly (a whole-valued
    // real number counts), reals as finite values within V's largest magnitude.
    template <class V>
    static bool FitsIn(const nlohmann::json& number) {
        using Limits = std::numeric_limits<V>;
        if constexpr (std::is_integral_v<V>) {
            if (number.is_number_unsigned())
                return number.template get<uint64_t>() <= static_cast<uint64_t>(Limits::max());
            if (number.is_number_integer()) {
                const int64_t v = number.template get<int64_t>();
                if constexpr (std::is_signed_v<V>)
                    return v >= static_cast<int64_t>(Limits::min()) &&
                           v <= static_cast<int64_t>(Limits::max());
                else
                    return v >= 0 && static_cast<uint64_t>(v) <= static_cast<uint64_t>(Limits::max());
            }
            const double d = number.template get<double>();
            return std::isfinite(d) && d == std::trunc(d) && d >= static_cast<double>(Limits::min()) &&
                   d <= static_cast<double>(Limits::max());
        } else {
            const double d = number.template get<double>();
            return std::isfinite(d) && std::fabs(d) <= static_cast<double>(Limits::max());
        }
    }

  private:
    bool WarnField(const char* key, const std::string& expected) const;
    // An error naming the template, the node and the field; the value is left as it was.
    bool OutOfRange(const char* key, const nlohmann::json& number) const;

    const std::string& source;
    std::string path;
    GameObject& target;
    std::vector<std::function<void(GameObject&)>>& deferredSteps;
};

class ComponentRegistry {
  public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    // Reads the component's JSON object (its "type" member included).
    using Reader =
        std::function<void(Component& component, const nlohmann::json& fields, PrefabReadContext& context)>;
    // Reads an extra member of a node (for example "rect" for user-interface
    // objects): called after the transform and before the components.
    using NodeMemberReader =
        std::function<void(GameObject& object, const nlohmann::json& value, PrefabReadContext& context)>;

    // Registers (or replaces) a type by name.
    static void Register(std::string typeName, Factory factory, Reader reader = {});
    // The same for a default-constructible T with MUSTER_COMPONENT; the name
    // is T's type name. Registering another C++ type under a name already
    // taken is a programming error (throws); registering T again replaces it.
    template <class T>
    static void Register(std::function<void(T&, const nlohmann::json&, PrefabReadContext&)> reader = {}) {
        Reader erased;
        if (reader) {
            erased = [reader](Component& c, const nlohmann::json& fields, PrefabReadContext& context) {
                reader(static_cast<T&>(c), fields, context);
            };
        }
        RegisterTyped(
            std::string(T::StaticTypeName()), std::type_index(typeid(T)),
            [] { return std::unique_ptr<Component>(std::make_unique<T>()); }, std::move(erased));
    }
    static bool Unregister(std::string_view typeName);
    static bool IsRegistered(std::string_view typeName);

    // A new component of that type (fields at their defaults), or nullptr.
    static std::unique_ptr<Component> Create(std::string_view typeName);
    // Creates and reads; nullptr (with an error line naming the type and the
    // node) for an unknown type or a reader that failed.
    static std::unique_ptr<Component> CreateFromJson(std::string_view typeName, const nlohmann::json& fields,
                                                     PrefabReadContext& context);

    static void RegisterNodeMember(std::string memberName, NodeMemberReader reader);
    // The reader of an extra node member, or an empty function.
    static NodeMemberReader FindNodeMember(std::string_view memberName);
    static std::vector<std::string> NodeMemberNames();

  private:
    static void RegisterTyped(std::string typeName, std::type_index type, Factory factory, Reader reader);
};

}  // namespace engine
