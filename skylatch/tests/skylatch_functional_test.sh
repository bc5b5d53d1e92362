#!/usr/bin/env bash
# Loads libSkylatch.so into a host program in a private mount namespace whose /sys is a
# fixture tree of rfkill devices and whose /run is a fresh tmpfs, and checks what the switch
# prints, returns and writes, and the record of the radios' states it keeps in /run while it has
# them off.
# Usage: skylatch_functional_test.sh HOST LIBSKYLATCH
set -euo pipefail
host=$1
lib=$2

source "$(dirname "$0")/../../tests/fixtures/sys_namespace.sh"

mount -t tmpfs -o mode=755 tmpfs /run
record=/run/telvo-rfkill-soft-states

radios() {  # radios SOFT0 SOFT1: Wi-Fi and Bluetooth, as the kernel names them
  rm -rf "$fixture/class"
  local i=0 type=(wlan bluetooth) name=(phy0 hci0)
  for soft in "$@"; do
    mkdir -p "$fixture/class/rfkill/rfkill$i"
    echo "$soft" >"$fixture/class/rfkill/rfkill$i/soft"
    echo "${type[i]}" >"$fixture/class/rfkill/rfkill$i/type"
    echo "${name[i]}" >"$fixture/class/rfkill/rfkill$i/name"
    i=$((i + 1))
  done
}
softs() { cat /sys/class/rfkill/rfkill*/soft | tr -d '\n'; }

# Wi-Fi on, Bluetooth off: airplane mode was off, radios go off, answer 0.
radios 0 1
out=$("$host" "$lib")
expect_eq "radios on: output" "$out" $'Old flight-mode state was: off\nresult=0'
expect_eq "radios on: every device blocked" "$(softs)" "11"
expect_eq "radios on: a root-only record" "$(stat -c '%F %U %a' "$record" 2>&1)" \
  "regular file root 600"

# Radios off: airplane mode was on, radios go on as they were, answer nonzero.
out=$("$host" "$lib")
expect_eq "radios off: message" "${out%%$'\n'*}" "Old flight-mode state was: on"
[[ ${out##*result=} != 0 ]] || fail "radios off: answer was 0"
expect_eq "two switches: Wi-Fi on, Bluetooth off" "$(softs)" "01"
[[ ! -e $record ]] || fail "radios on again: the record is kept"

# Bluetooth turned on by hand in airplane mode: the next switch turns the radios off again and
# keeps what the first one recorded, so the one after brings Wi-Fi back and leaves Bluetooth off.
radios 0 1
"$host" "$lib" >/dev/null
echo 0 >"$fixture/class/rfkill/rfkill1/soft"
out=$("$host" "$lib")
expect_eq "Bluetooth on by hand: output" "$out" $'Old flight-mode state was: off\nresult=0'
"$host" "$lib" >/dev/null
expect_eq "Bluetooth on by hand: Wi-Fi on, Bluetooth off" "$(softs)" "01"

# Airplane mode ended by hand (both radios unblocked in the desktop's settings): the record no
# longer describes the radios, so the next switch records them anew and the one after leaves
# both on.
radios 0 1
"$host" "$lib" >/dev/null
echo 0 >"$fixture/class/rfkill/rfkill0/soft"
echo 0 >"$fixture/class/rfkill/rfkill1/soft"
out=$("$host" "$lib")
expect_eq "airplane mode ended by hand: output" "$out" $'Old flight-mode state was: off\nresult=0'
expect_eq "airplane mode ended by hand: every device blocked" "$(softs)" "11"
"$host" "$lib" >/dev/null
expect_eq "airplane mode ended by hand: both on" "$(softs)" "00"
[[ ! -e $record ]] || fail "airplane mode ended by hand: the record is kept"

# A reboot clears the record: turning the radios on then unblocks all.
"$host" "$lib" >/dev/null
rm -f "$record"
out=$("$host" "$lib")
expect_eq "after a reboot: message" "${out%%$'\n'*}" "Old flight-mode state was: on"
expect_eq "after a reboot: every device unblocked" "$(softs)" "00"

# No radio management: nothing printed, answer 0.
rm -rf "$fixture/class"
out=$("$host" "$lib")
expect_eq "no rfkill: output" "$out" "result=0"

if ((failures)); then exit 1; fi
echo "all Skylatch host checks passed"
