#!/usr/bin/env bash
# Loads libSkylatch.so into a host program in a private mount namespace whose /sys is a
# fixture tree of rfkill devices, and checks what the switch prints, returns and writes.
# Usage: skylatch_functional_test.sh HOST LIBSKYLATCH
set -euo pipefail
host=$1
lib=$2

source "$(dirname "$0")/../../tests/fixtures/sys_namespace.sh"

radios() {  # radios SOFT0 SOFT1 ...: one rfkill device per value
  rm -rf "$fixture/class"
  mkdir -p "$fixture/class/rfkill"
  local i=0
  for soft in "$@"; do
    mkdir -p "$fixture/class/rfkill/rfkill$i"
    echo "$soft" >"$fixture/class/rfkill/rfkill$i/soft"
    i=$((i + 1))
  done
}
softs() { cat /sys/class/rfkill/rfkill*/soft | tr -d '\n'; }

# Radios on (one device unblocked): airplane mode was off, radios go off, answer 0.
radios 1 0
out=$("$host" "$lib")
expect_eq "radios on: output" "$out" $'Old flight-mode state was: off\nresult=0'
expect_eq "radios on: every device blocked" "$(softs)" "11"

# Radios off: airplane mode was on, radios go on, answer nonzero.
out=$("$host" "$lib")
expect_eq "radios off: message" "${out%%$'\n'*}" "Old flight-mode state was: on"
[[ ${out##*result=} != 0 ]] || fail "radios off: answer was 0"
expect_eq "radios off: every device unblocked" "$(softs)" "00"

# Two toggles in a row restore the state.
radios 0 1 0
"$host" "$lib" >/dev/null
"$host" "$lib" >/dev/null
expect_eq "two toggles: radios on again" "$(softs)" "000"

# No radio management: nothing printed, answer 0.
rm -rf "$fixture/class"
out=$("$host" "$lib")
expect_eq "no rfkill: output" "$out" "result=0"

if ((failures)); then exit 1; fi
echo "all Skylatch host checks passed"
