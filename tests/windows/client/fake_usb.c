/*
 * A fake quenvoUSB.dll: the library's USB frames go to fake_answer, and its
 * replies come back framed, read out in whatever pieces the library asks for.
 */
#define QUENVO_BUILDING
#include "quenvoUSB.h"

#include "fake_device.h"

static uint8_t written[64];
static uint32_t written_length;
static uint8_t pending[64];
static uint32_t pending_length;

/* What a command request carries on USB: the identity as the library knows it. */
static const uint8_t usb_identity[6] = {0x34, 0x12, 0xE8, 0x03, 0x00, 0x00};

static void answer_complete_frame(void)
{
    uint32_t data_length;
    uint8_t reply[16];
    uint32_t reply_length;
    if (written_length < 5)
        return;
    data_length = (uint32_t)written[1] | (uint32_t)written[2] << 8 | (uint32_t)written[3] << 16 |
                  (uint32_t)written[4] << 24;
    if (written_length < 5 + data_length)
        return;
    reply_length = fake_answer(written + 5, data_length, usb_identity, reply);
    pending[0] = 0x22;
    put32(pending + 1, reply_length);
    memcpy(pending + 5, reply, reply_length);
    pending_length = 5 + reply_length;
    written_length = 0;
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Open(const char *device, uint32_t baudRate, uint32_t *handle)
{
    (void)device;
    (void)baudRate;
    *handle = 0;
    return QUENVO_OK;
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Write(uint32_t handle, const uint8_t *buffer, uint32_t length)
{
    (void)handle;
    if (written_length + length > sizeof written)
        return QUENVO_ERR_IO;
    if (length > 0)
        memcpy(written + written_length, buffer, length);
    written_length += length;
    answer_complete_frame();
    return QUENVO_OK;
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Read(uint32_t handle, uint8_t *buffer, uint32_t wanted, uint32_t *count)
{
    uint32_t n = wanted < pending_length ? wanted : pending_length;
    (void)handle;
    memcpy(buffer, pending, n);
    memmove(pending, pending + n, pending_length - n);
    pending_length -= n;
    *count = n;
    return QUENVO_OK;
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Purge(uint32_t handle)
{
    (void)handle;
    written_length = 0;
    pending_length = 0;
    return QUENVO_OK;
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Close(uint32_t handle)
{
    (void)handle;
    return QUENVO_OK;
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_SetTimeout(uint32_t handle, uint32_t milliseconds)
{
    (void)handle;
    (void)milliseconds;
    return QUENVO_OK;
}
