#pragma once

// The messages the adapter hands the application itself when the remote CAPI is lost: nobody
// is left to send them, yet the application must hear that its calls and its listen have ended.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace capi20 {

// Layer 1 gone: the remote line as a whole is lost.
constexpr uint16_t kLineLost = 0x3301;

std::vector<unsigned char> DisconnectInd(uint16_t appl_id, uint32_t plci, uint16_t reason);
std::vector<unsigned char> ListenConf(uint16_t appl_id, uint16_t message_number,
                                      uint32_t controller, uint16_t info);

// The fields of a raw message that the adapter reads and rewrites.
constexpr std::size_t kMessageHeader = 8;  // length, ApplID, command, subcommand, number
constexpr uint8_t kDataB3 = 0x86;
uint16_t MessageLength(const unsigned char* message);
uint8_t Command(const unsigned char* message);
uint8_t Subcommand(const unsigned char* message);
uint16_t MessageNumber(const unsigned char* message);
uint32_t Address(const unsigned char* message);  // controller, PLCI or NCCI; 0 when too short
// The length a DATA_B3 request or indication gives for the data behind it; nothing when the
// message is too short to give one.
std::optional<uint16_t> DataLength(const unsigned char* message);
void SetApplId(unsigned char* message, uint16_t appl_id);

}  // namespace capi20
