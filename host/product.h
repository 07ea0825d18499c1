// The product's own constants: its name and version, the maker's web address, and the one address
// it serves on. Everything else that names them is built from these.
#pragma once
#include <string>

inline constexpr const char *kProductName = "Riddlehall";
inline constexpr const char *kVersion = "1.0.0";
inline constexpr const char *kMakerAddress = "https://orvalim.com";
inline constexpr const char *kListenHost = "127.0.0.1";
inline constexpr int kPort = 47823;

// A host name with the port, as a Host header names the server: "127.0.0.1:47823".
inline std::string withPort(const std::string &host) { return host + ":" + std::to_string(kPort); }

// The server's address for the pages, without a path: "http://127.0.0.1:47823".
inline std::string serverAddress() { return "http://" + withPort(kListenHost); }
