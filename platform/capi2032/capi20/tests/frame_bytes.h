#pragma once

// Raw bytes as a remote CAPI sends them, whole or lying, for the tests of what the adapter
// lets the "fritzbox" driver fetch.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace remote_capi {

using Bytes = std::vector<uint8_t>;

// A message of `length` bytes whose length field says `says`; a CONNECT_IND unless told.
inline Bytes RawMessage(std::size_t length, std::size_t says, uint8_t command = 0x02,
                        uint8_t subcommand = 0x82) {
    Bytes m(length, 0);
    if (length >= 2) {
        m[0] = static_cast<uint8_t>(says & 0xFF);
        m[1] = static_cast<uint8_t>(says >> 8);
    }
    if (length >= 6) {
        m[4] = command;
        m[5] = subcommand;
    }
    return m;
}

// `payload` in a frame of the "fritzbox" driver: type byte 0x80, then a 16-bit little-endian
// length that says `says`.
inline Bytes FritzboxFrame(const Bytes& payload, std::size_t says) {
    Bytes f = {0x80, static_cast<uint8_t>(says & 0xFF), static_cast<uint8_t>(says >> 8)};
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

inline Bytes FritzboxFrame(const Bytes& message) {
    return FritzboxFrame(message, message.size());
}

}  // namespace remote_capi
