#include "quenvoUSB.h"
extern "C" {
QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Open(const char *, uint32_t, uint32_t *) { return QUENVO_ERR_OPEN; }
QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Write(uint32_t, const uint8_t *, uint32_t) { return QUENVO_ERR_HANDLE; }
QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Read(uint32_t, uint8_t *, uint32_t, uint32_t *) { return QUENVO_ERR_HANDLE; }
QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Purge(uint32_t) { return QUENVO_ERR_HANDLE; }
QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Close(uint32_t) { return QUENVO_ERR_HANDLE; }
QUENVO_API int32_t QUENVO_CALL QUENVOUSB_SetTimeout(uint32_t, uint32_t) { return QUENVO_ERR_HANDLE; }
}
