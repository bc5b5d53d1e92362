"""The update flow in telvo's real window, step by step as a user goes through it, with what
each step must leave behind (server requests, files in the data folder, what the window shows).

Shared by the whole-program test (flow_test.py) and the demo (demo.py); `say` narrates.

    upgrade_both_rows(rig, display, shots, say)  # firmware: download, power check, upgrade;
                                                 # companion: download, pause, resume, upgrade
    companion_retry(rig, display, shots, say)    # a killed web process: the page comes back;
                                                 # a corrupted download shows 重试, then recovers
"""
import os
import signal

from telvo_window import TelvoWindow
from update_rig import COMPANION_INSTALLER, COMPANION_RECORD, DATA_FOLDER, OFFERED_COMPANION
from waiting import Failure, expect, wait_for

# Slow enough to pause mid-way even on a busy two-core machine under ASan, where a screenshot
# takes seconds: 1 MiB in 4 KiB pieces, about 80 s. The rest after the pause comes at once.
SLOW = {"chunk_bytes": 4096, "chunk_delay_ms": 300}
ROW = "companion"
FIRMWARE = "firmware"
# The notice's confirm button once enabled: the danger colour hsl(339, 90%, 51%), opaque.
CONFIRM_ENABLED = (242, 18, 96)


def header(request, name):
    for key, value in request["headers"]:
        if key.lower() == name.lower():
            return value
    return None


def open_window(rig, display, shots, say):
    say("telvo starts under PVUService.exe in the sandbox (fixture /sys, fake powershell, "
        "update server on 127.0.0.1:2080)")
    rig.start_window(display.name)
    geometry = display.wait_window("Telvo", 90, alive=rig.running)
    window = TelvoWindow(display, geometry, shots, say, program_state=rig.program_state)
    window.wait_painted()
    say(f"its window is up: {geometry.width}x{geometry.height} at ({geometry.x}, {geometry.y})")
    return window


def wait_offer(rig, window, say):
    """Waits until the companion row offers its update ("下载"); returns the button's pixels."""
    wait_for(lambda: rig.requests_for(COMPANION_RECORD), 60,
             f"telvo to ask the server for {COMPANION_RECORD}")
    pixels = window.wait_steady(ROW, "label")
    window.shot("offer")
    say(f"the companion row offers {OFFERED_COMPANION} (installed 1.02.3.4): button 下载")
    return pixels


def _finished(lines):
    return lines if lines and lines[-1] == "end" else None


def _expect_verified(rig, package, timeout=60):
    wait_for(lambda: rig.file_size(package.name) == len(package.data), timeout,
             f"{package.name} under its final name in the data folder")
    expect(rig.file_size(package.name + ".unconfirmed") is None, "the partial file is still there")
    expect(rig.file_digest(package.name) == package.sha256,
           "the package in the data folder differs from the one served")


def firmware_upgrade(rig, window, say):
    """Firmware row: download, then 升级 through the power check and the notice's countdown;
    the window stays open afterwards."""
    package = rig.firmware
    offer = window.wait_steady(FIRMWARE, "label")
    window.shot("firmware-offer")
    say("the BIOS row offers N.1.07ABC06 (installed N.1.07ABC05); click its 下载")
    window.click_button(FIRMWARE, lambda: rig.requests_for(package.path),
                        f"the request for {package.path}")
    _expect_verified(rig, package)
    say(f"the firmware package passed its SHA-256 check: {DATA_FOLDER}/{package.name}")
    upgradable = window.wait_steady(FIRMWARE, "label")
    expect(upgradable != offer, "the BIOS button still shows 下载")

    say("click 升级 on the BIOS row: the power check polls the battery (on mains here)")
    confirm = window.click_button(FIRMWARE, lambda: window.find_colour(CONFIRM_ENABLED),
                                  "the upgrade notice's confirm button to be enabled")
    window.shot("firmware-notice")
    say("the notice 更新须知 counted down from 3 s; click its 升级")
    installer = f"{DATA_FOLDER}/{package.name.rsplit('.', 1)[0]}.exe"
    lines = window.click(confirm, rig.installer_lines, "the firmware installer to start")
    expect(lines[0].rstrip() == f"started {installer} /q", f"installer log: {lines}")
    expect(rig.running(), "telvo ended after the firmware upgrade; its window should stay")
    say(f"the package was renamed and started with /q: {installer}")
    window.shot("firmware-upgrading")
    return len(lines)


def upgrade_both_rows(rig, display, shots, say=print):
    package = rig.companion
    partial = package.name + ".unconfirmed"
    rig.set_rules({package.path: SLOW})
    window = open_window(rig, display, shots, say)
    offer = wait_offer(rig, window, say)
    firmware_lines = firmware_upgrade(rig, window, say)

    say("click 下载 on the companion row")
    first = window.click_button(ROW, lambda: rig.requests_for(package.path),
                                f"the request for {package.path}")[0]
    expect(header(first, "Range") == "bytes=0-", f"first request's Range: {header(first, 'Range')}")
    say(f"the server got GET {package.path} with Range: {header(first, 'Range')}")
    wait_for(lambda: (rig.file_size(partial) or 0) > 0, 30, f"bytes in {partial}")
    wait_for(window.button_differs(ROW, offer), 30, "the companion button to leave 下载")
    window.shot("downloading")

    def not_finished():
        if rig.file_size(package.name) is not None:
            raise Failure("the download finished: the pause did not take effect")
    say("click the percentage button to pause")
    window.click_button(ROW, lambda: window.wait_steady(ROW, "icon", guard=not_finished),
                        "the play triangle")
    held = rig.file_size(partial)
    expect(held is not None and held < len(package.data),
           f"paused with {held} of {len(package.data)} bytes")
    window.shot("paused")
    say(f"paused with {held} of {len(package.data)} bytes in {DATA_FOLDER}/{partial}; "
        "the button shows the play triangle")

    rig.set_rules({})
    say("click the play button to resume (the server now sends the rest at once)")
    second = window.click_button(ROW, lambda: rig.requests_for(package.path)[1:],
                                 "the resumed request")[0]
    expect(header(second, "Range") == f"bytes={held}-",
           f"resumed with Range {header(second, 'Range')}, held {held}")
    expect(header(second, "If-Range"), "the resumed request carries no If-Range")
    say(f"the server got the resumed request: Range: {header(second, 'Range')}, "
        f"If-Range: {header(second, 'If-Range')}")
    _expect_verified(rig, package)
    say(f"the package passed its SHA-256 check and is now {DATA_FOLDER}/{package.name}")
    upgradable = window.wait_steady(ROW, "label")
    expect(upgradable != offer, "the button still shows what it showed before the download")
    window.shot("upgradable")

    say("click 升级 on the companion row")
    lines = window.click_button(ROW, lambda: _finished(rig.installer_lines()[firmware_lines:]),
                                "the companion installer to start and finish")
    installer = f"{DATA_FOLDER}/{COMPANION_INSTALLER}"
    expect(lines[0].rstrip() == f"started {installer}", f"installer log: {lines}")
    expect("./brindlehub/payload.bin" in lines, f"the package was not unpacked: {lines}")
    say(f"the package was unpacked and its installer started: {installer}")
    code = rig.wait_exit(30)
    expect(code == 0, f"telvo exited with {code}; stderr: {rig.output()[1]!r}")
    expect(display.find_window("Telvo") is None, "the window is still shown")
    say("the window closed by itself half a second later and telvo exited with code 0")


def web_process_returns(rig, window, say):
    """Kills the web view's web process: the window must not stay blank. The view loads the
    page again in a new one, and the page, asking the program again, offers the update again."""
    killed = wait_for(rig.web_processes, 30, "the web view's web process")[0]
    say(f"the web process ({killed}) is killed, as a crash would end it")
    os.kill(killed, signal.SIGKILL)
    wait_for(lambda: "web process crashed" in rig.output()[1], 30,
             "telvo to say that its page's web process ended")
    wait_for(lambda: [p for p in rig.web_processes() if p != killed], 60,
             "a new web process for the page")
    expect(rig.running(), "telvo ended with its web process")
    # A still text label again (下载; the pixels may differ by a shade from the first paint).
    window.wait_steady(ROW, "label")
    window.shot("reloaded")
    say("the view loaded the page again in a new web process; the row offers 下载 again")


def companion_retry(rig, display, shots, say=print):
    package = rig.companion
    partial = package.name + ".unconfirmed"
    # Same size, wrong bytes: the transfer completes and only the digest tells.
    rig.set_rules({package.path: {"body": "X" * len(package.data)}})
    window = open_window(rig, display, shots, say)
    offer = wait_offer(rig, window, say)
    web_process_returns(rig, window, say)

    say("the server now serves damaged bytes for the package; click 下载")
    first = window.click_button(ROW, lambda: rig.requests_for(package.path),
                                f"the request for {package.path}")[0]
    expect(header(first, "Range") == "bytes=0-", f"first request's Range: {header(first, 'Range')}")
    retry = window.wait_steady(ROW, "label")
    expect(retry != offer, "the button shows 下载 again instead of 重试")
    expect(rig.file_size(partial) is None, f"the damaged {partial} was kept")
    expect(rig.file_size(package.name) is None, "the damaged package got its final name")
    window.shot("retry")
    say("the digest did not match: the partial file was deleted and the button shows 重试")

    rig.set_rules({})
    say("the server serves the right bytes again; click 重试")
    second = window.click_button(ROW, lambda: rig.requests_for(package.path)[1:],
                                 "the second request")[0]
    expect(header(second, "Range") == "bytes=0-",
           f"the retry did not start over: Range {header(second, 'Range')}")
    _expect_verified(rig, package)
    say(f"the retry downloaded and verified {package.name}")
    window.wait_steady(ROW, "label")
    window.shot("recovered")

    say("click the close icon in the title bar")
    window.click_close(lambda: not rig.running(), "telvo to end")
    code = rig.wait_exit(30)
    expect(code == 0, f"telvo exited with {code}; stderr: {rig.output()[1]!r}")
    expect(rig.installer_lines() == [], "an installer ran although nobody asked for the upgrade")
    say("the window closed and telvo exited with code 0; nothing was installed")


CASES = {"install": upgrade_both_rows, "retry": companion_retry}
