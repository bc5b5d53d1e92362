#!/usr/bin/env bash
# Loads libVarnook.so into a host program in a private mount namespace whose /sys is a fixture
# of block devices and a PCI tree (NVMe, SATA and USB controllers) and checks IsHighSpeedSSD.
# Usage: varnook_storage_test.sh HOST LIBVARNOOK
set -euo pipefail
host=$1
lib=$2
source "$(dirname "$0")/../../tests/fixtures/sys_namespace.sh"

reset() { rm -rf "${fixture:?}"/*; }
pci() {  # pci PATH CLASS: a PCI function at devices/PATH (last part: its address)
  local dir=$fixture/devices/$1
  mkdir -p "$dir" "$fixture/bus/pci/devices"
  echo 0x144d >"$dir/vendor"
  echo 0xa80a >"$dir/device"
  echo 0x144d >"$dir/subsystem_vendor"
  echo 0xa801 >"$dir/subsystem_device"
  echo 0x00 >"$dir/revision"
  echo "$2" >"$dir/class"
  ln -s "../../../devices/$1" "$fixture/bus/pci/devices/$(basename "$1")"
}
link() {  # link PATH CURRENT_SPEED CURRENT_WIDTH MAX_SPEED MAX_WIDTH
  local dir=$fixture/devices/$1
  echo "$2" >"$dir/current_link_speed"
  echo "$3" >"$dir/current_link_width"
  echo "$4" >"$dir/max_link_speed"
  echo "$5" >"$dir/max_link_width"
}
block() {  # block NAME PATH: block device NAME at devices/PATH
  mkdir -p "$fixture/devices/$2" "$fixture/block"
  ln -s "../devices/$2" "$fixture/block/$1"
}
disk() { block "$1" "$2/block/$1"; }  # disk NAME PARENT: block device NAME below devices/PARENT
probe() { "$host" "$lib" high-speed; }

nvme=pci0000:00/0000:00:1d.0/0000:3d:00.0
nvme1=pci0000:00/0000:00:1c.0/0000:3e:00.0
ahci=pci0000:00/0000:00:17.0
xhci=pci0000:00/0000:00:14.0

# One NVMe drive, current speed 4 and width 4.
reset
pci "$nvme" 0x010802
link "$nvme" "16.0 GT/s PCIe" 4 "16.0 GT/s PCIe" 4
disk nvme0n1 "$nvme/nvme/nvme0"
expect_eq "gen4 x4" "$(probe)" "high-speed: 1"

# Trained down to 8 GT/s, 16 GT/s at most.
link "$nvme" "8.0 GT/s PCIe" 4 "16.0 GT/s PCIe" 4
expect_eq "trained down" "$(probe)" "high-speed: 1"

# Speed 4 with width 0 is not high.
link "$nvme" "16.0 GT/s PCIe" 0 "16.0 GT/s PCIe" 0
expect_eq "width 0" "$(probe)" "high-speed: 0"

# A single gen3 drive: drives 1 and 2 do not exist, drive 0 decides.
link "$nvme" "8.0 GT/s PCIe" 4 "8.0 GT/s PCIe" 4
expect_eq "single gen3 drive" "$(probe)" "high-speed: 0"

# A drive behind a controller outside the storage class (USB) is not high, however fast.
reset
pci "$ahci" 0x010601
disk sda "$ahci/ata1/host0/target0:0:0/0:0:0:0"
pci "$xhci" 0x0c0330
link "$xhci" "16.0 GT/s PCIe" 4 "16.0 GT/s PCIe" 4
disk sdb "$xhci/usb2/2-1/2-1:1.0/host1/target1:0:0/1:0:0:0"
expect_eq "USB controller" "$(probe)" "high-speed: 0"

# Devices that are no drives are not counted: the fast NVMe drive is drive 2 here.
reset
pci "$ahci" 0x010601
link "$ahci" "8.0 GT/s PCIe" 1 "8.0 GT/s PCIe" 1
disk sda "$ahci/ata1/host0/target0:0:0/0:0:0:0"
disk sdb "$ahci/ata2/host1/target1:0:0/1:0:0:0"
pci "$nvme1" 0x010802
link "$nvme1" "16.0 GT/s PCIe" 4 "16.0 GT/s PCIe" 4
disk sdc "$nvme1/nvme/nvme1"
for virtual in loop0 dm-0 zram0 ram0; do disk "$virtual" virtual; done
expect_eq "fast third drive" "$(probe)" "high-speed: 1"

# Only the first three drives count: a fourth fast drive does not.
disk sd0 "$ahci/ata3/host2/target2:0:0/2:0:0:0"
expect_eq "fast fourth drive" "$(probe)" "high-speed: 0"

# Block devices that are no drives take no drive number. An eMMC notebook with a gen3 and a
# gen4 NVMe drive: the fast one is drive 2, and stays so whatever else is in front of it.
emmc=pci0000:00/0000:00:1a.0/mmc_host/mmc0/mmc0:0001
emmc_in_front() {
  reset
  pci pci0000:00/0000:00:1a.0 0x080501
  disk mmcblk0 "$emmc"
  pci "$nvme" 0x010802
  link "$nvme" "8.0 GT/s PCIe" 4 "8.0 GT/s PCIe" 4
  disk nvme0n1 "$nvme/nvme/nvme0"
  pci "$nvme1" 0x010802
  link "$nvme1" "16.0 GT/s PCIe" 4 "16.0 GT/s PCIe" 4
  disk nvme1n1 "$nvme1/nvme/nvme1"
}
emmc_in_front
expect_eq "fast drive behind eMMC and gen3" "$(probe)" "high-speed: 1"
for extra in fd0 md0 md127 nbd0 mmcblk0boot0 mmcblk0boot1 mmcblk0rpmb; do
  emmc_in_front
  case $extra in
    fd*) block "$extra" "platform/floppy.0/block/$extra" ;;
    mmcblk0*) block "$extra" "$emmc/block/mmcblk0/$extra" ;;
    *) disk "$extra" virtual ;;
  esac
  expect_eq "$extra in front of the fast drive" "$(probe)" "high-speed: 1"
done

# The network block devices that come with the nbd module, in front of the only drive.
reset
for n in 0 1 2 3; do disk "nbd$n" virtual; done
pci "$nvme" 0x010802
link "$nvme" "16.0 GT/s PCIe" 4 "16.0 GT/s PCIe" 4
disk nvme0n1 "$nvme/nvme/nvme0"
expect_eq "nbd0-nbd3 in front" "$(probe)" "high-speed: 1"

# A gen4 x4 NVMe drive behind Intel VMD: its controller sits in a PCI domain of five digits
# below the VMD function, which has no link of its own.
reset
vmd=pci0000:00/0000:00:0e.0
pci "$vmd" 0x010400
pci "$vmd/pci10000:e0/10000:e0:06.0" 0x060400
pci "$vmd/pci10000:e0/10000:e0:06.0/10000:e1:00.0" 0x010802
link "$vmd/pci10000:e0/10000:e0:06.0/10000:e1:00.0" "16.0 GT/s PCIe" 4 "16.0 GT/s PCIe" 4
disk nvme0n1 "$vmd/pci10000:e0/10000:e0:06.0/10000:e1:00.0/nvme/nvme0"
expect_eq "NVMe behind VMD" "$(probe)" "high-speed: 1"

# No block devices and no PCI tree at all.
reset
expect_eq "empty machine" "$(probe)" "high-speed: 0"

finish
