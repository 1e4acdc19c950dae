// The wire facts the reader decodes, until the library's wire header is
// shared with the tool.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelmic::wire {

constexpr std::uint16_t load_le16(const std::uint8_t *bytes) noexcept
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

constexpr std::uint32_t load_le32(const std::uint8_t *bytes) noexcept
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

constexpr std::uint8_t frame_lead_byte = 0x22;
constexpr std::size_t frame_header_size = 5;

constexpr std::uint8_t command_lead_byte = 0x4F;
constexpr std::size_t command_ident_offset = 1;
constexpr std::size_t command_serial_number_offset = 3;
constexpr std::size_t command_word_offset = 7;
constexpr std::size_t command_header_size = 9;
constexpr std::uint16_t command_write_flag = 0x8000;

constexpr std::int32_t read_status_word(const std::uint8_t *reply) noexcept
{
    return static_cast<std::int32_t>(load_le32(reply));
}

constexpr std::uint8_t ident_request = 0x42;
constexpr std::size_t ident_reply_ident_offset = 4;
constexpr std::size_t ident_reply_size = 6;
constexpr std::uint8_t serial_number_request = 0x40;
constexpr std::size_t serial_number_reply_value_offset = 4;
constexpr std::size_t serial_number_reply_size = 8;

} // namespace zelmic::wire
