# Sourced by the functional tests: re-runs the test in a private mount namespace (root only;
# exit 77 otherwise), binds a fresh fixture folder over /sys and gives small check helpers.
# After sourcing, $fixture is the folder that /sys shows.
if [[ -z ${VARNOOK_TEST_IN_NAMESPACE:-} ]]; then
  if [[ $(id -u) != 0 ]]; then echo "SKIP: needs root for a private mount namespace"; exit 77; fi
  if ! unshare -m true 2>/dev/null; then echo "SKIP: cannot create a mount namespace"; exit 77; fi
  VARNOOK_TEST_IN_NAMESPACE=1 exec unshare -m --propagation private "$0" "$@"
fi

fixture=$(mktemp -d)
chmod 755 "$fixture"
cleanup() {
  chattr -R -i "$fixture" 2>/dev/null || true
  umount /sys 2>/dev/null || true
  rm -rf "$fixture"
}
trap cleanup EXIT
mount --bind "$fixture" /sys

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_eq() { [[ $2 == "$3" ]] || fail "$1: expected [$3], got [$2]"; }
finish() {
  if ((failures)); then exit 1; fi
  echo "all checks of $(basename "$0") passed"
}
