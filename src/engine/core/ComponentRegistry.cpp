/*
 * Keeps component types and extra node members in two name tables behind one shared mutex: lookups
 * share the lock, while registration and removal take it exclusively. Lookups return copies of the
 * stored functions, so factories and readers run with no lock held and may use the registry
 * themselves. CreateFromJson builds on this by running the factory, then the reader, and reporting
 * failures through the read context or the log.
 */
#include "engine/core/ComponentRegistry.h"

#include <map>
#include <optional>
#include <shared_mutex>

#include "engine/core/Log.h"

namespace engine {
namespace {

struct Entry {
    ComponentRegistry::Factory factory;
    ComponentRegistry::Reader reader;
    // Empty for a type registered by name alone, which lets RegisterTyped replace that entry
    // without a clash.
    std::optional<std::type_index> type;
};

struct RegistryState {
    std::shared_mutex mutex;
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, Entry, std::less<>> types;
    std::map<std::string, ComponentRegistry::NodeMemberReader, std::less<>> nodeMembers;
};

RegistryState& State() {
    // Built on first use, so registration from another file's static initialiser finds it ready.
    static RegistryState state;
    return state;
}

std::optional<Entry> FindEntry(std::string_view typeName) {
    auto& s = State();
    std::shared_lock lock(s.mutex);
    auto it = s.types.find(typeName);
    if (it == s.types.end()) return std::nullopt;
    // Copied while the lock is held; a reference could dangle once another thread replaces or
    // erases the entry.
    return it->second;
}

}  // namespace

void PrefabReadContext::Warn(std::string_view message) const {
    Log::Warning("Prefab '" + source + "' at '" + path + "': " + std::string(message));
}

void PrefabReadContext::Error(std::string_view message) const {
    Log::Error("Prefab '" + source + "' at '" + path + "': " + std::string(message));
}

bool PrefabReadContext::WarnField(const char* key, const std::string& expected) const {
    Warn(std::string("field '") + key + "' ignored: expected " + expected);
    // Always false, so Read can report and return in one statement.
    return false;
}

bool PrefabReadContext::OutOfRange(const char* key, const nlohmann::json& number) const {
    Error(std::string("field '") + key + "' ignored: " + number.dump() + " is out of range for its type");
    return false;
}

void ComponentRegistry::Register(std::string typeName, Factory factory, Reader reader) {
    // Rejects an empty factory at registration, where the name is at hand, rather than at the
    // first Create.
    if (!factory) throw std::logic_error("ComponentRegistry::Register(\"" + typeName + "\") needs a factory");
    auto& s = State();
    std::unique_lock lock(s.mutex);
    // Replaces an existing entry of either kind and leaves its type empty.
    s.types[std::move(typeName)] = Entry{std::move(factory), std::move(reader), std::nullopt};
}

void ComponentRegistry::RegisterTyped(std::string typeName, std::type_index type, Factory factory,
                                      Reader reader) {
    auto& s = State();
    std::unique_lock lock(s.mutex);
    auto it = s.types.find(typeName);
    // Registering the same class again passes and replaces the entry; a second class under the
    // name throws before the table changes, and unwinding releases the lock.
    if (it != s.types.end() && it->second.type && *it->second.type != type) {
        throw std::logic_error("ComponentRegistry: type name \"" + typeName +
                               "\" is registered by another component class; give one of them another name");
    }
    s.types[std::move(typeName)] = Entry{std::move(factory), std::move(reader), type};
}

bool ComponentRegistry::Unregister(std::string_view typeName) {
    auto& s = State();
    std::unique_lock lock(s.mutex);
    auto it = s.types.find(typeName);
    if (it == s.types.end()) return false;
    s.types.erase(it);
    return true;
}

bool ComponentRegistry::IsRegistered(std::string_view typeName) {
    return FindEntry(typeName).has_value();
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view typeName) {
    auto entry = FindEntry(typeName);
    if (!entry) return nullptr;
    // An exception from the factory reaches the caller here, unlike in CreateFromJson.
    return entry->factory();
}

std::unique_ptr<Component> ComponentRegistry::CreateFromJson(std::string_view typeName,
                                                             const nlohmann::json& fields,
                                                             PrefabReadContext& context) {
    auto entry = FindEntry(typeName);
    if (!entry) {
        Log::Error("Prefab '" + context.sourcePath() + "': unknown component type '" + std::string(typeName) +
                   "' at '" + context.nodePath() + "' skipped");
        return nullptr;
    }
    // If the factory or reader throws, unwinding destroys the partly read component, so the caller
    // gets nullptr and never a half-read one. Only exceptions derived from std::exception are
    // turned into an error line.
    try {
        std::unique_ptr<Component> component = entry->factory();
        if (!component) {
            context.Error("the factory of component type '" + std::string(typeName) +
                          "' made nothing; skipped");
            return nullptr;
        }
        // The reader is optional; without one the component keeps what the factory gave it and
        // `fields` goes unread.
        if (entry->reader) entry->reader(*component, fields, context);
        return component;
    } catch (const std::exception& e) {
        context.Error("component type '" + std::string(typeName) + "' could not be read: " + e.what() +
                      "; skipped");
        return nullptr;
    }
}

void ComponentRegistry::RegisterNodeMember(std::string memberName, NodeMemberReader reader) {
    auto& s = State();
    std::unique_lock lock(s.mutex);
    // A second registration under the same name replaces the first reader.
    s.nodeMembers[std::move(memberName)] = std::move(reader);
}

ComponentRegistry::NodeMemberReader ComponentRegistry::FindNodeMember(std::string_view memberName) {
    auto& s = State();
    std::shared_lock lock(s.mutex);
    auto it = s.nodeMembers.find(memberName);
    // Callers must test the result before calling it, since invoking an empty std::function
    // throws.
    return it == s.nodeMembers.end() ? NodeMemberReader{} : it->second;
}

std::vector<std::string> ComponentRegistry::NodeMemberNames() {
    auto& s = State();
    std::shared_lock lock(s.mutex);
    std::vector<std::string> names;
    // The map is ordered, so the names come out sorted, whatever the order of registration.
    for (auto& [name, reader] : s.nodeMembers) names.push_back(name);
    return names;
}

}  // namespace engine
