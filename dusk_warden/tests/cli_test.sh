#!/usr/bin/env bash
# Exit codes and output streams of the dusk_warden binary for the command lines that end before
# any display is touched (help, version, usage errors), and for a session without a display.
# Usage: cli_test.sh path/to/dusk_warden
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect CODE STDOUT-RULE STDERR-RULE -- ARGS...; a rule is "empty", "nonempty" or "=TEXT".
expect() {
    local code=$1 out_rule=$2 err_rule=$3
    shift 4
    env -u DISPLAY "$bin" "$@" >"$work/out" 2>"$work/err"
    local got=$?
    local problem=""
    [[ $got == "$code" ]] || problem+=" exit $got (want $code);"
    check "$out_rule" "$work/out" || problem+=" stdout not $out_rule;"
    check "$err_rule" "$work/err" || problem+=" stderr not $err_rule;"
    if [[ -n $problem ]]; then
        echo "FAIL: dusk_warden $*:$problem"
        sed 's/^/  out| /' "$work/out"
        sed 's/^/  err| /' "$work/err"
        failures=$((failures + 1))
    else
        echo "ok: dusk_warden $*"
    fi
}

check() {
    case $1 in
        empty) [[ ! -s $2 ]] ;;
        nonempty) [[ -s $2 ]] ;;
        =*) [[ "$(cat "$2"; echo x)" == "${1#=}"$'\n'x ]] ;;
    esac
}

# Help and version: standard output, code 0.
for args in "-h" "--help" "help" "help get" "help set" "get -h" "get --help" "set -h" \
    "set --help" "help -h"; do
    # shellcheck disable=SC2086
    expect 0 nonempty empty -- $args
done
expect 0 "=dusk_warden 1.0.6" empty -- --version
expect 0 "=dusk_warden 1.0.6" empty -- -V

# No argument at all: help on standard error, code 2.
expect 2 empty nonempty --
grep -q "Usage" "$work/err" || { echo "FAIL: bare start prints no usage"; failures=$((failures + 1)); }

# Usage errors: the parser's message on standard error, code 2, nothing touched.
expect 2 empty nonempty -- frobnicate
expect 2 empty nonempty -- --json
expect 2 empty nonempty -- get --verbose
expect 2 empty nonempty -- get surplus
expect 2 empty nonempty -- get --json=false
expect 2 empty nonempty -- get --json=true
expect 2 empty nonempty -- get --json --json
expect 2 empty nonempty -- set --monitor 0 --refresh-rate 0 --toggle-dynamic-refresh-rate=false
expect 2 empty nonempty -- set --monitor 0 --refresh-rate 0 --toggle-dynamic-refresh-rate \
    --toggle-dynamic-refresh-rate
expect 2 empty nonempty -- get -V
expect 2 empty nonempty -- set --monitor -1 --refresh-rate 0
expect 2 empty nonempty -- set --monitor=-1 --refresh-rate=0
expect 2 empty nonempty -- set --monitor 4294967296 --refresh-rate 0
expect 2 empty nonempty -- set --monitor 0 --refresh-rate 99999999999999999999
expect 2 empty nonempty -- set --monitor 0
expect 2 empty nonempty -- set --refresh-rate 0
expect 2 empty nonempty -- set --monitor 0 --refresh-rate 0 surplus
expect 2 empty nonempty -- help nothing

# Accepted command lines without a display to enumerate: one line on standard error, non-zero.
for args in "get" "get --json" "set --monitor 0 --refresh-rate 0"; do
    # shellcheck disable=SC2086
    env -u DISPLAY "$bin" $args >"$work/out" 2>"$work/err"
    code=$?
    if [[ $code == 0 || -s $work/out || $(wc -l <"$work/err") != 1 ]]; then
        echo "FAIL: dusk_warden $args without a display: exit $code"
        failures=$((failures + 1))
    else
        echo "ok: dusk_warden $args without a display"
    fi
done

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
