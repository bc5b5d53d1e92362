/* Links against libVarnook.so through its public header, compiled as C: the header must stay
 * valid C and name the exported symbols exactly. Built, not run. */
#include "varnook.h"

#include <stdio.h>

int main(void) {
    unsigned char* variable = ReadUefi();
    const unsigned char one = 1;
    if (variable != NULL) WriteUefi(0, 0, &one);
    if (ReadUefiExt() != NULL) WriteUefiExt(0, 0, &one);
    printf("%d\n", IsHighSpeedSSD());
    return 0;
}
