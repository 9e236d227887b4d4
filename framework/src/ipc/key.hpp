#pragma once
// The per-run key that authenticates the bridge's calls.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace fw::ipc {

inline constexpr std::size_t key_bytes = 16;
inline constexpr std::size_t key_hex_length = key_bytes * 2;

// Lower-case hexadecimal of the key bytes.
std::string key_to_hex(const std::array<std::uint8_t, key_bytes>& key);

// Compares in time that depends only on the lengths, so a wrong key reveals nothing of the right
// one.
bool keys_equal(std::string_view a, std::string_view b) noexcept;

}  // namespace fw::ipc
