/* Links against libSkylatch.so through its public header, compiled as C: the header must stay
 * valid C and name the exported symbol exactly. Built, not run. */
#include "skylatch.h"

#include <stdio.h>

int main(void) {
    printf("%d\n", SwitchAirplaneMode());
    return 0;
}
