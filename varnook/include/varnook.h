/* Varnook: OEM firmware variables and the storage-link probe, for outside hosts.
 *
 * Load libVarnook.so (dlopen) and call one export at a time: the reads share one 512-byte
 * buffer inside the library. The firmware calls need root; otherwise they print
 * "AdjustTokenPrivileges failed! error code : 1300 \r\n" and fail. */
#ifndef VARNOOK_H
#define VARNOOK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library's 512-byte buffer holding OemMagicVariable (or TorvaneVariable where that is
 * missing), followed by zeros up to 512 bytes; NULL when neither can be read. Copy the bytes
 * before the next call of ReadUefi, ReadUefiExt or WriteUefi. */
unsigned char* ReadUefi(void);

/* The same for OemMagicDoor. */
unsigned char* ReadUefiExt(void);

/* Writes data[0 .. end - start] to positions start .. end (inclusive) of OemMagicVariable, or
 * TorvaneVariable where that is missing. Does nothing unless 0 <= start <= end <= 511 and the
 * variable exists; bytes past the variable's end are dropped (its length never changes).
 * Overwrites the buffer that ReadUefi returned. `data` must hold end - start + 1 bytes; a NULL
 * `data` does nothing. */
void WriteUefi(int32_t start, int32_t end, const unsigned char* data);

/* The same for OemMagicDoor; leaves the shared buffer alone. */
void WriteUefiExt(int32_t start, int32_t end, const unsigned char* data);

/* 1 when one of the first three physical drives sits behind a storage controller whose current
 * or maximum PCI Express link runs at 16 GT/s or faster with a nonzero width, else 0. */
int IsHighSpeedSSD(void);

#ifdef __cplusplus
}
#endif

#endif /* VARNOOK_H */
