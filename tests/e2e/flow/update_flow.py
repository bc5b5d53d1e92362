"""The update flow in telvo's real window, step by step as a user goes through it, with what
each step must leave behind (server requests, files in the data folder, what the window shows).

Shared by the whole-program test (flow_test.py) and the demo (demo.py); `say` narrates.

    upgrade_both_rows(rig, display, shots, say)  # firmware: download, power check, upgrade;
                                                 # companion: download, pause, resume, upgrade
    companion_retry(rig, display, shots, say)    # a killed web process: the page comes back;
                                                 # a corrupted download shows 重试, then recovers
    resume_after_failures(rig, display, shots, say)  # a cut connection, a server that is down,
                                                 # a double click on the percentage, a refusal:
                                                 # each leaves a play button that leads on
"""
import os
import signal

from telvo_window import TelvoWindow
from update_rig import COMPANION_INSTALLER, COMPANION_RECORD, DATA_FOLDER, OFFERED_COMPANION
from waiting import Failure, expect, scaled, wait_for

# Slow enough to pause mid-way even on a busy two-core machine under ASan, where a screenshot
# takes seconds: 1 MiB in 4 KiB pieces, about 80 s. The rest after the pause comes at once.
SLOW = {"chunk_bytes": 4096, "chunk_delay_ms": 300}
ROW = "companion"
FIRMWARE = "firmware"
# Pieces at least as large as the download's write buffer (8 KiB) reach the partial file as
# they arrive, so its size tells which pieces came.
PIECE = 16384
# Between two pieces of a slowed resume: room to see a piece arrive and double-click while the
# body waits for the next one, also on a busy machine. Scaled for a sanitizer build it stays
# under the download's 30 s read timeout, which would end the attempt by itself.
PIECE_WAIT_S = 5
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


def close_without_installing(rig, window, say):
    """Closes the window with its close icon: telvo ends with 0 and has started no installer."""
    say("click the close icon in the title bar")
    window.click_close(lambda: not rig.running(), "telvo to end")
    code = rig.wait_exit(30)
    expect(code == 0, f"telvo exited with {code}; stderr: {rig.output()[1]!r}")
    expect(rig.installer_lines() == [], "an installer ran although nobody asked for the upgrade")
    say("the window closed and telvo exited with code 0; nothing was installed")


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

    close_without_installing(rig, window, say)


def _expect_play(window, row, after, guard=None):
    """Waits for the row's play triangle; when it does not come, says what the window shows."""
    try:
        return window.wait_steady(row, "icon", guard=guard)
    except Failure as missing:
        raise Failure(f"{after}: {missing}\n{window.describe()}") from None


def _requested(rig, path, after):
    """A probe for the requests for `path` after the first `after` of them."""
    return lambda: rig.requests_for(path)[after:]


def resume_after_failures(rig, display, shots, say=print):
    """Downloads that end without finishing, as a user meets them: every one leaves the play
    triangle, and one click on it goes on from the bytes held."""
    package = rig.companion
    partial = package.name + ".unconfirmed"
    cut = len(package.data) // 2 // PIECE * PIECE
    rig.set_rules({package.path: {"chunk_bytes": PIECE, "chunk_delay_ms": 20,
                                  "drop_after": cut}})
    window = open_window(rig, display, shots, say)
    offer = wait_offer(rig, window, say)

    say(f"the server will cut the connection after {cut} of {len(package.data)} bytes; "
        "click 下载 on the companion row")
    first = window.click_button(ROW, _requested(rig, package.path, 0),
                                f"the request for {package.path}")[0]
    expect(header(first, "Range") == "bytes=0-", f"first request's Range: {header(first, 'Range')}")
    _expect_play(window, ROW, "the connection was cut in the middle of the body")
    expect(rig.file_size(partial) == cut,
           f"{partial} holds {rig.file_size(partial)} bytes, the server sent {cut}")
    window.shot("cut")
    say(f"the row shows the play triangle; {partial} holds the {cut} bytes sent before the cut")

    say("the update server goes away (killed); click the play button")
    rig.stop_server()
    fails = rig.tcp_attempt_fails()
    window.click_button(ROW, lambda: rig.tcp_attempt_fails() > fails,
                        "telvo's connection to the update server to be refused")
    _expect_play(window, ROW, "the connection to the update server was refused")
    expect(rig.file_size(partial) == cut,
           f"{partial} holds {rig.file_size(partial)} bytes after the refused connection")
    window.shot("server-down")
    say("the connection was refused; the row shows the play triangle again")

    wait = scaled(PIECE_WAIT_S)
    rig.set_rules({package.path: {"chunk_bytes": PIECE, "chunk_delay_ms": round(wait * 1000)}})
    rig.start_server()
    say(f"the update server is back, sending a piece every {wait:g} s; click the play button")
    asked = len(rig.requests_for(package.path))
    resumed = window.click_button(ROW, _requested(rig, package.path, asked),
                                  "the resumed request")[0]
    expect(header(resumed, "Range") == f"bytes={cut}-",
           f"resumed with Range {header(resumed, 'Range')}, held {cut}")
    window.wait_steady(ROW, "label")
    window.shot("resumed-slowly")
    before = rig.file_size(partial)
    grown = wait_for(lambda: (size := rig.file_size(partial) or 0) > before and size,
                     2 * PIECE_WAIT_S + 30, "a piece of the resumed body in the partial file")

    def not_finished():
        if rig.file_size(package.name) is not None:
            raise Failure("the download finished: the double click did not pause it")
    say(f"a piece came ({grown} bytes held); double-click the percentage while the body waits "
        "for the next one")
    window.click_button(ROW, lambda: (rig.file_size(partial) or 0) > grown,
                        "the next piece of the body", PIECE_WAIT_S + 30, times=2)
    _expect_play(window, ROW, "the double click on the percentage", guard=not_finished)
    held = rig.file_size(partial)
    expect(grown < held < len(package.data),
           f"paused with {held} of {len(package.data)} bytes, {grown} before the next piece")
    expect(len(rig.requests_for(package.path)) == asked + 1,
           "a request followed the double click: its second click resumed the download")
    window.shot("double-click-paused")
    say(f"the download paused once, after the next piece, with {held} bytes held")

    rig.set_rules({})
    say("the server sends at full speed again; click the play button once")
    last = window.click_button(ROW, _requested(rig, package.path, asked + 1),
                               "the resumed request")[0]
    expect(header(last, "Range") == f"bytes={held}-",
           f"resumed with Range {header(last, 'Range')}, held {held}")
    try:
        _expect_verified(rig, package)
    except Failure as missing:
        raise Failure(f"one click on play: {missing}\n{window.describe()}") from None
    expect(window.wait_steady(ROW, "label") != offer,
           "the companion button still shows 下载")
    window.shot("verified")
    say(f"the package passed its SHA-256 check: {DATA_FOLDER}/{package.name}; the row offers 升级")

    firmware = rig.firmware
    rig.set_rules({firmware.path: {"status": 503}})
    firmware_offer = window.wait_steady(FIRMWARE, "label")
    say("the server answers the firmware package with 503; click 下载 on the BIOS row")
    refused = window.click_button(FIRMWARE, _requested(rig, firmware.path, 0),
                                  f"the request for {firmware.path}")[0]
    expect(header(refused, "Range") == "bytes=0-",
           f"first firmware request's Range: {header(refused, 'Range')}")
    _expect_play(window, FIRMWARE, "the server refused the firmware package")
    window.shot("firmware-refused")
    say("the row shows the play triangle")

    rig.set_rules({})
    say("the server serves the package again; click the play button once")
    again = window.click_button(FIRMWARE, _requested(rig, firmware.path, 1),
                                "the second firmware request")[0]
    expect(header(again, "Range") == "bytes=0-",
           f"the firmware download did not start from byte 0: Range {header(again, 'Range')}")
    _expect_verified(rig, firmware)
    expect(window.wait_steady(FIRMWARE, "label") != firmware_offer,
           "the BIOS button still shows 下载")
    window.shot("firmware-verified")
    say(f"the firmware package passed its SHA-256 check: {DATA_FOLDER}/{firmware.name}")

    close_without_installing(rig, window, say)


CASES = {"install": upgrade_both_rows, "retry": companion_retry, "resume": resume_after_failures}
