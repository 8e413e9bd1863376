# Operator servers beside the game. cpp-httplib is a compiled library in Debian: every user must be
# built with the definitions its pkg-config file gives (OpenSSL, zlib, brotli), or it crashes.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

add_executable(muster-config-server tools/configserver/main.cpp)
target_link_libraries(muster-config-server PRIVATE PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto
  nlohmann_json::nlohmann_json Threads::Threads muster_warnings)
