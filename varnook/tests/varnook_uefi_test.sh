#!/usr/bin/env bash
# Loads libVarnook.so into a host program in a private mount namespace whose /sys holds a
# fixture efivars folder (plain files: 4 attribute bytes, then the data) and checks the firmware
# exports. Usage: varnook_uefi_test.sh HOST LIBVARNOOK
set -euo pipefail
host=$1
lib=$2
source "$(dirname "$0")/../../tests/fixtures/sys_namespace.sh"

vars=$fixture/firmware/efi/efivars
guid=9f33f85c-13ca-4fd1-9c4a-96217722c593
mkdir -p "$vars"

put() {  # put NAME HEXDATA: attributes NV|BS|RT then the data
  printf '%s' "07000000$2" | xxd -r -p >"$vars/$1-$guid"
}
hex_of() { od -An -tx1 -v "$vars/$1-$guid" | tr -d ' \n'; }
counting() { printf '%02x' $(seq 1 "$1"); }  # hex of bytes 1..N (N < 256)
padded() {  # padded HEX: HEX followed by zeros up to 512 bytes
  local zeros
  zeros=$(printf '%01024d' 0)
  echo "$1${zeros:${#1}}"
}
run() { "$host" "$lib" "$@"; }
reset() { chattr -R -i "$vars" 2>/dev/null || true; rm -f "$vars"/*; }

# Only TorvaneVariable: ReadUefi returns it.
reset
put TorvaneVariable 0102
expect_eq "only Torvane" "$(run read)" "read: $(padded 0102)"

# Both: OemMagicVariable wins.
put OemMagicVariable 0a0b
expect_eq "both variables" "$(run read)" "read: $(padded 0a0b)"

# A 100-byte variable comes back followed by 412 zeros.
reset
put OemMagicVariable "$(counting 100)"
expect_eq "100 bytes padded" "$(run read)" "read: $(padded "$(counting 100)")"

# One byte at 4..4 changes that byte alone; the attributes stay.
run write 4 4 aa
want=$(counting 100)
want=${want:0:8}aa${want:10}
expect_eq "write 4..4" "$(hex_of OemMagicVariable)" "07000000$want"

# 90..110 on 100 bytes changes 90..99 and keeps the length.
reset
put OemMagicVariable "$(counting 100)"
run write 90 110 "$(printf 'bb%.0s' {1..21})"
want=$(counting 100)
want=${want:0:180}$(printf 'bb%.0s' {1..10})
expect_eq "write 90..110" "$(hex_of OemMagicVariable)" "07000000$want"

# Invalid ranges do nothing and print nothing.
reset
put OemMagicVariable "$(counting 100)"
out=$(run write 5 4 aa write -1 3 aaaaaaaaaa write 0 512 "$(printf 'cc%.0s' {1..513})" \
  write-ext 7 6 aa)
expect_eq "invalid ranges: output" "$out" ""
expect_eq "invalid ranges: variable" "$(hex_of OemMagicVariable)" "07000000$(counting 100)"

# With neither variable nothing is written and nothing created.
reset
run write 0 0 aa write-ext 0 0 aa >/dev/null
expect_eq "no variable: folder" "$(ls -A "$vars")" ""

# WriteUefiExt leaves the shared buffer; WriteUefi reloads it with OemMagicVariable.
put OemMagicVariable 0102
put OemMagicDoor 0304
out=$(run read write-ext 0 0 ff show)
expect_eq "write-ext keeps buffer" "${out##*buffer: }" "$(padded 0102)"
expect_eq "write-ext writes the door" "$(hex_of OemMagicDoor)" "07000000ff04"
out=$(run read-ext write 1 1 ee show)
expect_eq "write reloads buffer" "${out##*buffer: }" "$(padded 0102)"
expect_eq "write changes OemMagicVariable" "$(hex_of OemMagicVariable)" "0700000001ee"

# WriteUefi with only TorvaneVariable rewrites it, and the buffer then holds zeros.
reset
put TorvaneVariable 0102
out=$(run read write 0 0 ff show)
expect_eq "Torvane target" "$(hex_of TorvaneVariable)" "07000000ff02"
expect_eq "Torvane: buffer cleared" "${out##*buffer: }" "$(padded "")"

# An immutable variable file (as efivarfs marks them) is still rewritten, and stays immutable.
reset
put OemMagicDoor 0102
if chattr +i "$vars/OemMagicDoor-$guid" 2>/dev/null; then
  run write-ext 1 1 aa
  expect_eq "immutable: rewritten" "$(hex_of OemMagicDoor)" "0700000001aa"
  [[ $(lsattr "$vars/OemMagicDoor-$guid") == *i* ]] || fail "immutable flag not restored"
  chattr -i "$vars/OemMagicDoor-$guid"
else
  echo "note: immutable flag not available here, that check is left out"
fi

# Not root: the privilege message, null reads, no writes.
reset
put OemMagicVariable 0102
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$host" "$lib" "$@"; }
out=$(as_nobody read write 0 0 ff | od -c | tr -s ' ')
want=$(printf 'AdjustTokenPrivileges failed! error code : 1300 \r\nread: null\nAdjustTokenPrivileges failed! error code : 1300 \r\n' | od -c | tr -s ' ')
expect_eq "not root: output" "$out" "$want"
expect_eq "not root: variable kept" "$(hex_of OemMagicVariable)" "070000000102"

finish
