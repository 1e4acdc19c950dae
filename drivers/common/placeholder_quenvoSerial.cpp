#include "quenvoSerial.h"
extern "C" {
QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Open(const char *, uint32_t, uint32_t *) { return QUENVO_ERR_OPEN; }
QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_SetBlockmode(int32_t) { return QUENVO_OK; }
QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_IsBlockmode(void) { return 0; }
QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Transceive(uint32_t, const uint8_t *, uint32_t, uint8_t *, uint32_t,
                                                       uint32_t *, uint32_t) { return QUENVO_ERR_HANDLE; }
QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Close(uint32_t) { return QUENVO_ERR_HANDLE; }
}
