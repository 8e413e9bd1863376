#include "game/framework/Action.h"

#include <cxxabi.h>

#include <cstdlib>

std::string DemangledTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

ActionIdentity ActionIdentity::NewClosure(const void* owner) {
    // A closure has no handler to compare, so each one gets a serial number of its own.
    static uint64_t lastSerial = 0;
    return Of(owner, ++lastSerial);
}
