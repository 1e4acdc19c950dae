// The wire format: the byte layouts the instrument speaks, in one place for
// everyone who builds or reads them (the library, the transports, the
// simulator, the tool and the tests). Header-only, with no dependency beyond
// the standard library, so any of them can include it without seeing the
// rest of the library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelmic::wire {

// ---- Byte order
// Every multi-byte field on the wire is little-endian.

constexpr std::uint16_t load_le16(const std::uint8_t *bytes) noexcept
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

constexpr std::uint32_t load_le32(const std::uint8_t *bytes) noexcept
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

constexpr void store_le16(std::uint8_t *bytes, std::uint16_t value) noexcept
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void store_le32(std::uint8_t *bytes, std::uint32_t value) noexcept
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

// ---- Frame
// Both directions on USB: the lead byte, the data length (unsigned 32-bit),
// the data. The serial line's frame is the same followed by a CRC.

constexpr std::uint8_t frame_lead_byte = 0x22;
constexpr std::size_t frame_length_offset = 1;
constexpr std::size_t frame_length_size = 4;
constexpr std::size_t frame_header_size = frame_length_offset + frame_length_size;

// ---- Serial frame check
// CRC-16/CCITT-FALSE over the length and data bytes (not the lead byte),
// sent after the data as 2 bytes little-endian.

constexpr std::size_t serial_crc_size = 2;
constexpr std::uint16_t serial_crc_initial = 0xFFFF;

// Polynomial 0x1021, not reflected, no final xor. Pass the previous result
// as crc to continue over bytes that arrive in pieces.
constexpr std::uint16_t crc16(const std::uint8_t *data, std::size_t length,
                              std::uint16_t crc = serial_crc_initial) noexcept
{
    for (std::size_t i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// ---- Command request
// The lead byte, the ident (16-bit) and serial number (32-bit) the request is
// meant for, the command word, the payload. The command word is the 16-bit
// command code with the write flag as bit 15; a read sends no payload, a
// method call sends its arguments as one.

constexpr std::uint8_t command_lead_byte = 0x4F;
constexpr std::size_t command_ident_offset = 1;
constexpr std::size_t command_serial_number_offset = 3;
constexpr std::size_t command_word_offset = 7;
constexpr std::size_t command_payload_offset = 9;
constexpr std::size_t command_header_size = command_payload_offset;
constexpr std::uint16_t command_write_flag = 0x8000;

// ---- The serial rewrite of a command request
// Out of block mode a command request on the serial line names no
// instrument: the line reaches only the one at its end, so the identity
// fields are put to other use. The ident's place carries the link class: the
// group, 0, 1 or 2, that the command word falls in by a fixed table the
// serial link keeps (a write, and any command word outside the table, is
// class 0). The serial number's place carries the caller's reply capacity,
// and the instrument sends no more than that. The class is one byte but
// takes the ident's whole 16-bit field, so byte 2 is cleared: no half of the
// ident is left behind to be read as part of the class.

constexpr std::size_t rewrite_link_class_offset = command_ident_offset;
constexpr std::size_t rewrite_cleared_offset = command_ident_offset + 1;
constexpr std::size_t rewrite_capacity_offset = command_serial_number_offset;

// ---- Replies
// A reply has no header of its own. A write's reply, and an identification
// reply, begin with a status word: signed 32-bit, 0 when the instrument
// accepted the request.

constexpr std::size_t status_word_offset = 0;
constexpr std::size_t status_word_size = 4;

constexpr std::int32_t read_status_word(const std::uint8_t *reply) noexcept
{
    return static_cast<std::int32_t>(load_le32(reply + status_word_offset));
}

// ---- Identification
// One-byte requests. The replies: the status word, then the ident (16-bit)
// or the serial number (32-bit).

constexpr std::uint8_t ident_request = 0x42;
constexpr std::size_t ident_reply_ident_offset = status_word_offset + status_word_size;
constexpr std::size_t ident_reply_size = ident_reply_ident_offset + 2;

constexpr std::uint8_t serial_number_request = 0x40;
constexpr std::size_t serial_number_reply_value_offset = status_word_offset + status_word_size;
constexpr std::size_t serial_number_reply_size = serial_number_reply_value_offset + 4;

// ---- Method call reply
// Exactly this long: the method's signed 32-bit result where a status word
// stands (read_status_word reads it), then 4 bytes no one reads.

constexpr std::size_t call_method_reply_size = 8;

// ---- Box list reply
// A leading byte (the instrument's count of entries), then one 16-bit entry
// per box.

constexpr std::size_t box_list_entries_offset = 1;
constexpr std::size_t box_list_entry_size = 2;

} // namespace zelmic::wire
