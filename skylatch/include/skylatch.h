/* Skylatch: the airplane-mode switch for outside hosts.
 *
 * Load libSkylatch.so (dlopen) and call SwitchAirplaneMode from one thread at a time. */
#ifndef SKYLATCH_H
#define SKYLATCH_H

#ifdef __cplusplus
extern "C" {
#endif

/* Toggles airplane mode and returns the radio state read afterwards: nonzero when the radios
 * are on (airplane mode off), 0 when they are off. Prints the old state to standard output as
 * "Old flight-mode state was: on|off" ("on" meaning airplane mode was on). Returns 0 without
 * printing when the machine has no radio management. */
int SwitchAirplaneMode(void);

#ifdef __cplusplus
}
#endif

#endif /* SKYLATCH_H */
