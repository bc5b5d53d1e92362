#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR, prefix /usr) and runs what was installed:
# every deliverable is there, the installed telvo answers `query --all` in the sandbox and shows
# its window under Xvfb (finding its window module through its relative run path, not the build
# tree), and the installed dusk_warden prints its version.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR PYTHON3 TEST_SERVER LAUNCHER
set -u
build=$1 src=$2 python=$3 server=$4 launcher=$5

# In the build folder, not /tmp: the window test runs in a mount namespace of its own with a
# private /tmp, where a staging folder under /tmp would not be seen.
stage=$(mktemp -d "$build/install-stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Runs a check; its failure (or skip) is the test's.
run() {
    "$@"
    local rc=$?
    ((rc == 0)) || { echo "FAIL: $*"; exit "$rc"; }
}

DESTDIR=$stage cmake --install "$build" --prefix /usr >"$stage.log" 2>&1 ||
    { cat "$stage.log"; rm -f "$stage.log"; fail "cmake --install failed"; }
rm -f "$stage.log"

telvo=$stage/usr/bin/telvo
dusk_warden=$stage/usr/bin/dusk_warden
[[ -x $telvo ]] || fail "telvo is not installed"
[[ -x $dusk_warden ]] || fail "dusk_warden is not installed"
for name in libtelvo_webview_gtk.so libVarnook.so libSkylatch.so; do
    [[ -n $(find "$stage/usr/lib" -name "$name") ]] || fail "$name is not installed"
done
for name in Varnook.h Skylatch.h; do
    [[ -n $(find "$stage/usr/include" -iname "$name") ]] || fail "$name is not installed"
done

# Nothing installed may lean on the build tree.
for program in "$telvo" "$dusk_warden"; do
    runpath=$(readelf -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    [[ $runpath != *"$build"* ]] || fail "$program has the build tree in its run path: $runpath"
done
[[ $(readelf -d "$telvo" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p') == '$ORIGIN/'* ]] ||
    fail "telvo's run path is not relative to the program"

version=$("$dusk_warden" --version) || fail "dusk_warden --version failed"
[[ $version == "dusk_warden "[0-9]* ]] || fail "dusk_warden --version printed: $version"

run "$python" "$src/tests/e2e/query_mode_test.py" --telvo "$telvo" --server "$server" \
    --launcher "$launcher" --group masks -k each_flag_prints_the_same_mask
run "$src/telvo/src/main/window_mode_test.sh" "$telvo" "$launcher"
echo "PASS: the installed programs work"
