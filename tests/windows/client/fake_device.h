/*
 * The instrument the client talks to, shared by the two fake transports: it
 * knows ident 0x1234 and serial number 1000, keeps one NO2-addition record,
 * and refuses a command request that does not carry the identity bytes its
 * link must put there.
 */
#ifndef FAKE_DEVICE_H
#define FAKE_DEVICE_H

#include <stdint.h>
#include <string.h>

#define FAKE_IDENT 0x1234u
#define FAKE_SERIAL_NUMBER 1000u
#define FAKE_NO2_ADDITION 0x2506u

static uint8_t fake_record[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};

static void put32(uint8_t *at, uint32_t value)
{
    at[0] = (uint8_t)value;
    at[1] = (uint8_t)(value >> 8);
    at[2] = (uint8_t)(value >> 16);
    at[3] = (uint8_t)(value >> 24);
}

/*
 * Answer one request into reply (room for 16 bytes) and return the reply's
 * length. identity: the six bytes at offsets 1-6 that a command request must
 * carry on this link. A request the device does not understand, or one with
 * the wrong identity, gets a one-byte reply, which no call of the library
 * accepts.
 */
static uint32_t fake_answer(const uint8_t *request, uint32_t length, const uint8_t identity[6], uint8_t *reply)
{
    memset(reply, 0, 16);
    if (length == 1 && request[0] == 0x42) {
        reply[4] = (uint8_t)FAKE_IDENT;
        reply[5] = (uint8_t)(FAKE_IDENT >> 8);
        return 6;
    }
    if (length == 1 && request[0] == 0x40) {
        put32(reply + 4, FAKE_SERIAL_NUMBER);
        return 8;
    }
    if (length >= 9 && request[0] == 0x4F && memcmp(request + 1, identity, 6) == 0) {
        const uint32_t word = (uint32_t)request[7] | (uint32_t)request[8] << 8;
        if (word == FAKE_NO2_ADDITION && length == 9) {
            memcpy(reply, fake_record, 7);
            return 7;
        }
        if (word == (FAKE_NO2_ADDITION | 0x8000u) && length == 16) {
            memcpy(fake_record, request + 9, 7);
            return 4; /* status word 0 */
        }
    }
    reply[0] = 0xEE;
    return 1;
}

#endif
