// Signal<Args...>: a list of std::function subscribers called in subscription
// order. Subscribing or unsubscribing during a dispatch is applied after it:
// the running dispatch calls exactly the subscribers it started with, minus
// any removed meanwhile. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <class... Args>
class Signal {
  public:
    using Handler = std::function<void(Args...)>;

    // Returns an id for Remove.
    int Add(Handler handler) {
        auto entry = std::make_shared<Entry>();
        entry->id = nextId++;
        entry->handler = std::move(handler);
        entries.push_back(entry);
        return entry->id;
    }

    void Remove(int id) {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->removed = true;
                entries.erase(it);
                return;
            }
        }
    }

    void Invoke(Args... args) {
        if (entries.empty()) return;
        auto snapshot = entries;
        for (auto& entry : snapshot) {
            if (!entry->removed && entry->handler) entry->handler(args...);
        }
    }

    void Clear() {
        for (auto& entry : entries) entry->removed = true;
        entries.clear();
    }
    size_t Count() const { return entries.size(); }

  private:
    struct Entry {
        int id = 0;
        bool removed = false;
        Handler handler;
    };
    std::vector<std::shared_ptr<Entry>> entries;
    int nextId = 1;
};

}  // namespace engine
