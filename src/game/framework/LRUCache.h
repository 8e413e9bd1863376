// LRUCache: a bounded map that drops its least recently used entry when full
// (the game state hub keeps loaded fighter models in one). It never destroys or
// unloads what it drops, and it is not thread-safe: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/core/Log.h"

template <class K, class V>
class LRUCache {
  public:
    // A capacity below 1 is a data mistake; the cache then holds one entry.
    explicit LRUCache(int32_t capacity) : _capacity(capacity) {
        if (_capacity < 1) {
            engine::Log::Warning("LRUCache: capacity " + std::to_string(capacity) + " is below 1; using 1");
            _capacity = 1;
        }
        _head.next = &_tail;
        _tail.pre = &_head;
    }

    // The list points into the map's nodes and at the sentinels inside this
    // object, so the cache stays where it was made.
    LRUCache(const LRUCache&) = delete;
    LRUCache& operator=(const LRUCache&) = delete;

    // The value, or V{} when absent; a hit becomes the most recently used.
    V Get(const K& key) {
        auto found = _cache.find(key);
        if (found == _cache.end()) return V{};
        DLinkedNode* node = found->second.get();
        MoveToHead(node);
        return node->value;
    }

    // Inserts or replaces; the entry becomes the most recently used. Only a new
    // key can evict, and then the least recently used entry goes.
    void Set(const K& key, V value) {
        auto found = _cache.find(key);
        if (found != _cache.end()) {
            DLinkedNode* node = found->second.get();
            node->value = std::move(value);
            MoveToHead(node);
            return;
        }
        auto node = std::make_unique<DLinkedNode>();
        node->key = key;
        node->value = std::move(value);
        if (static_cast<int64_t>(_cache.size()) >= _capacity) {
            DLinkedNode* last = PopTail();
            _cache.erase(_cache.find(last->key));  // frees the node; its value is simply dropped
        }
        AddNode(node.get());
        _cache.emplace(key, std::move(node));
    }

    int Count() const { return static_cast<int>(_cache.size()); }
    int32_t Capacity() const { return _capacity; }

  private:
    struct DLinkedNode {
        K key{};
        V value{};
        DLinkedNode* pre = nullptr;  // not owning: the nodes belong to _cache
        DLinkedNode* next = nullptr;
    };

    // Unlinks the node from the list.
    void RemoveNode(DLinkedNode* node) {
        node->pre->next = node->next;
        node->next->pre = node->pre;
        node->pre = nullptr;
        node->next = nullptr;
    }

    void MoveToHead(DLinkedNode* node) {
        RemoveNode(node);
        AddNode(node);
    }

    // Links the node right after _head: the most recently used place.
    void AddNode(DLinkedNode* node) {
        node->pre = &_head;
        node->next = _head.next;
        _head.next->pre = node;
        _head.next = node;
    }

    // Unlinks and returns the least recently used node (the one before _tail).
    DLinkedNode* PopTail() {
        DLinkedNode* last = _tail.pre;
        RemoveNode(last);
        return last;
    }

    int32_t _capacity;
    std::unordered_map<K, std::unique_ptr<DLinkedNode>> _cache;
    DLinkedNode _head;
    DLinkedNode _tail;
};
