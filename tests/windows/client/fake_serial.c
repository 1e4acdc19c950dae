/*
 * A fake quenvoSerial.dll, never in block mode: command requests arrive with
 * their identity rewritten by the library to link class 0 and the reply
 * capacity, and that is what fake_answer is told to expect.
 */
#define QUENVO_BUILDING
#include "quenvoSerial.h"

#include "fake_device.h"

QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Open(const char *device, uint32_t baudRate, uint32_t *handle)
{
    (void)device;
    (void)baudRate;
    *handle = QUENVOSERIAL_HANDLE_BIT;
    return QUENVO_OK;
}

QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_SetBlockmode(int32_t on)
{
    (void)on;
    return QUENVO_OK;
}

QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_IsBlockmode(void) { return 0; }

QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Transceive(uint32_t handle, const uint8_t *request,
                                                       uint32_t requestLength, uint8_t *reply,
                                                       uint32_t replyCapacity, uint32_t *received,
                                                       uint32_t timeoutMs)
{
    uint8_t identity[6] = {0, 0};
    uint8_t answer[16];
    uint32_t length;
    (void)handle;
    (void)timeoutMs;
    put32(identity + 2, replyCapacity);
    length = fake_answer(request, requestLength, identity, answer);
    if (length > replyCapacity)
        length = replyCapacity;
    memcpy(reply, answer, length);
    *received = length;
    return QUENVO_OK;
}

QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Close(uint32_t handle)
{
    (void)handle;
    return QUENVO_OK;
}
