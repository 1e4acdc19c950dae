/*
 * Walks text one UTF-8 sequence at a time, copying the valid ones and re-encoding each stray byte,
 * and applies that to a JSON document by recursion through its arrays and objects.
 */
#include "json_text.h"

#include <cstdint>
#include <utility>

namespace zelmic::tool {

namespace {

// The length of the valid UTF-8 sequence at the start of text, or 0: no
// overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8_sequence(std::string_view text)
{
    // text must not be empty, as its first byte is read unchecked; valid_utf8 calls this only
    // while some text is left.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF; // the second byte's range
    // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte's range is narrowed where the lead alone isn't enough: after 0xE0 and
        // 0xF0 it shuts out overlong forms, after 0xED the surrogates, after 0xF4 what lies above
        // U+10FFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off by the end of text is never read past it.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

std::string valid_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t length = utf8_sequence(text);
        if (length > 0) {
            out.append(text.substr(0, length));
        } else {
            // U+0080 to U+00FF in two bytes.
            const auto byte = static_cast<std::uint8_t>(text[0]);
            // 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
            length = 1;
        }
        text.remove_prefix(length);
    }
    return out;
}

nlohmann::ordered_json with_valid_utf8(nlohmann::ordered_json document)
{
    if (document.is_string())
        return valid_utf8(document.get_ref<const std::string &>());
    if (document.is_array()) {
        for (auto &item : document)
            item = with_valid_utf8(std::move(item));
        return document;
    }
    if (document.is_object()) {
        // Rebuilt rather than changed in place, since the keys may change too. If two keys become
        // equal, the later value replaces the earlier.
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (auto &[key, value] : document.items())
            object[valid_utf8(key)] = with_valid_utf8(std::move(value));
        return object;
    }
    // Numbers, booleans and null hold no text.
    return document;
}

} // namespace zelmic::tool
