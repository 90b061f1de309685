// The adapter's command set as bytes: the codes and sizes that the tool's
// commands (device/commands.h) send and check, and that the simulated
// adapter (sim/) answers. Constants only.
#pragma once

#include <cstdint>

namespace kelvo {

// Command message: 22 <code> <index> <value>, one message per command.
constexpr uint8_t CmdLead = 0x22;  // byte 0 of every command message
constexpr uint8_t CmdStatus = 0x10;
constexpr uint8_t CmdReadByte = 0x20;
constexpr uint8_t CmdWriteByte = 0x21;
constexpr uint8_t CmdInitBlock = 0x31;
constexpr uint8_t CmdReadAdapterId = 0x32;
constexpr int CommandSize = 4;

// CommandReply: 23 xx <status> <data> xx. Only byte 0 and the status bit
// below are checked.
constexpr uint8_t ReplyLead = 0x23;
constexpr uint8_t ReplyAcceptedBit = 0x02;  // in the status byte: the command was carried out
constexpr int CommandReplySize = 5;

// Initialisation message: 22 31, the data, and the CRC-16 of all but the
// last data byte, low byte first.
constexpr int InitDataSize = 33;                       // the 32-byte block and one 0x00
constexpr int InitMessageSize = 2 + InitDataSize + 2;  // 37
// The longest data an initialisation message is built for: what the
// command layer's message buffer holds.
constexpr int InitDataLimit = 64;
// Where the block and its CRC sit in the 37-byte message.
constexpr int InitBlockOffset = 2;
constexpr int InitCrcOffset = 2 + InitDataSize;

}  // namespace kelvo
