#!/usr/bin/python3 -I
"""The Windows installer, as the release tool makes it, under Wine: a silent install, an update
that waits for the running app and starts the new version, and a silent uninstall; and the whole
update as the app makes it, from an update host on this machine.

  installer.test.py <tools/release.py> <program.exe> <icon.ico> <app.exe>

<program.exe> stands in for the app where only the installer is tried: the fake arduino-cli.exe,
which records each start in its log and can leave a process running whose id it writes down (the
"app" an update waits for). <app.exe> is the app as far as an update goes
(host/updater/testing/app_stand_in.windows.cpp): it checks the update host, installs what it
offers, and writes down what it did. Needs WINEPREFIX set and a Wine server running
(tools/windows-test.sh starts one).
"""
import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

WINE = "/usr/lib/wine/wine64"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Voltwise"
RELEASE_TOOL, PROGRAM, ICON, APP = sys.argv[1:5] if len(sys.argv) >= 5 else (None,) * 4


def wait_until(what, condition, limit_s=60):
    deadline = time.monotonic() + limit_s
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {limit_s} s for {what}")
        time.sleep(0.05)


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return None


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(*args, env=None):
    return subprocess.run([WINE, *args], capture_output=True, env=env, timeout=120)


def unix_path(windows):
    """C:\\users\\… inside the Wine prefix."""
    drive, rest = windows.split(":", 1)
    assert drive.upper() == "C", windows
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *rest.strip("\\").split("\\"))


def registry_values():
    result = wine("reg", "query", UNINSTALL_KEY)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) == 3 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2]
    return values


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Installer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.log = os.path.join(cls.work, "starts.log")
        local = wine("cmd", "/c", "echo", "%LOCALAPPDATA%").stdout.decode().strip()
        roaming = wine("cmd", "/c", "echo", "%APPDATA%").stdout.decode().strip()
        cls.windows_folder = local + r"\Programs\Voltwise"
        cls.folder = os.path.join(unix_path(local), "Programs", "Voltwise")
        cls.shortcut = os.path.join(unix_path(roaming), "Microsoft", "Windows", "Start Menu", "Programs",
                                    "Voltwise.lnk")
        key = os.path.join(cls.work, "release.key")
        subprocess.run(["minisign", "-G", "-W", "-p", key + ".pub", "-s", key], check=True,
                       stdout=subprocess.DEVNULL)
        with open(key + ".pub", "rb") as f:
            cls.public_key_setting = base64.b64encode(f.read()).decode("ascii")
        cls.installers = {version: cls.make_installer(version, PROGRAM, "release-" + version)
                          for version in ("0.3.2", "0.3.3")}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        # What an earlier run that failed half way may have left.
        for folder in (self.folder, self.folder + ".new", self.folder + ".old"):
            shutil.rmtree(folder, ignore_errors=True)
        wine("reg", "delete", UNINSTALL_KEY, "/f")

    @classmethod
    def make_installer(cls, version, program, out, url_base="http://127.0.0.1/downloads"):
        """The release of `version` with `program` as the app and a version.txt beside it, made in
        `out` (inside the test's folder); the installer's path."""
        payload = os.path.join(cls.work, "version.txt")
        with open(payload, "w") as f:
            f.write(version)
        out = os.path.join(cls.work, out)
        subprocess.run([sys.executable, RELEASE_TOOL, "--platform", "windows-x86_64", "--version", version,
                        "--executable", program, "--file", payload, "--icon", ICON, "--secret-key",
                        os.path.join(cls.work, "release.key"), "--url-base", url_base, "--out", out], check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(out, "latest.json"), encoding="utf-8") as f:
            entry = json.load(f)["platforms"]["windows-x86_64-nsis"]
        return os.path.join(out, os.path.basename(entry["url"]))

    def installed_version(self, folder=None):
        return read(os.path.join(folder or self.folder, "version.txt"))

    def starts(self):
        return [json.loads(line) for line in (read(self.log) or "").splitlines()]

    def test_install_update_uninstall(self):
        # A silent install: the program, the marker of our own install, the uninstaller, the
        # Start-menu entry and the entry in "Installed apps".
        result = wine(self.installers["0.3.2"], "/S")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.installed_version(), "0.3.2")
        for name in ("voltwise.exe", "uninstall.exe", ".voltwise-per-user-install"):
            self.assertTrue(os.path.isfile(os.path.join(self.folder, name)), name)
        self.assertTrue(os.path.isfile(self.shortcut))
        values = registry_values()
        self.assertEqual(values["DisplayVersion"], "0.3.2")
        self.assertEqual(values["QuietUninstallString"], f'"{self.windows_folder}\\uninstall.exe" /S')

        # The running app: a process the installed program leaves behind, its id written down.
        pid_file = os.path.join(self.work, "app.pid")
        env = dict(os.environ, FAKE_ARDUINO_CLI_LOG=windows_path(self.log))
        # Not captured: under Wine the process left behind would hold the capturing pipe.
        subprocess.run([WINE, os.path.join(self.folder, "voltwise.exe")], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120,
                       env=dict(env, FAKE_ARDUINO_CLI_SCENARIO=json.dumps({"commands": {"": {"leaveHelper": {
                           "seconds": 600, "holds": "none", "pidFile": windows_path(pid_file)}}}})))
        app_pid = wait_until("the app's process id", lambda: read(pid_file))
        self.assertEqual(len(self.starts()), 1)

        # The update unpacks beside the running app and waits for it to end.
        update = subprocess.Popen([WINE, self.installers["0.3.3"], "/S", f"/WAITPID={app_pid}"], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_until("the update unpacked", lambda: self.installed_version(self.folder + ".new") == "0.3.3")
            wait_until("the uninstaller unpacked", lambda: os.path.isfile(os.path.join(self.folder + ".new",
                                                                                       "uninstall.exe")))
            self.assertEqual(self.installed_version(), "0.3.2", "swapped while the app still ran")
            self.assertIsNone(update.poll())
            self.assertEqual(wine("taskkill", "/f", "/pid", app_pid).returncode, 0)
            self.assertEqual(update.wait(timeout=120), 0)
        finally:
            update.kill()
        self.assertEqual(self.installed_version(), "0.3.3")
        self.assertEqual(self.installed_version(self.folder + ".old"), "0.3.2")
        self.assertFalse(os.path.exists(self.folder + ".new"))
        self.assertEqual(registry_values()["DisplayVersion"], "0.3.3")
        wait_until("the new version started", lambda: len(self.starts()) == 2)

        # A silent uninstall removes the program, both folders, the entries; nothing else.
        wine(os.path.join(self.folder, "uninstall.exe"), "/S")
        wait_until("the folder removed", lambda: not os.path.exists(self.folder))
        wait_until("the entry removed", lambda: registry_values() is None)
        self.assertFalse(os.path.exists(self.folder + ".old"))
        self.assertFalse(os.path.exists(self.shortcut))

    def test_the_app_updates_itself(self):
        # The update host: 0.3.3's manifest and installer, made and signed by the release tool.
        served = os.path.join(self.work, "served")
        os.makedirs(served)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler,
                                                                                      directory=served))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        host = f"http://127.0.0.1:{server.server_address[1]}"
        installer = self.make_installer("0.3.2", APP, "app-0.3.2")
        self.make_installer("0.3.3", APP, os.path.join(served, "downloads"), host + "/downloads")
        self.assertEqual(wine(installer, "/S").returncode, 0)
        self.assertEqual(self.installed_version(), "0.3.2")

        # The app starts, finds 0.3.3, verifies it, starts its installer to wait for the app, and
        # ends; the installer swaps the folders and starts 0.3.3, whose first check removes the old
        # version and the download. Not captured: under Wine the installer and the new version
        # would hold the capturing pipes.
        log = os.path.join(self.work, "app.log")
        temp = os.path.join(self.work, "temp")
        os.makedirs(temp)
        env = dict(os.environ, VOLTWISE_TEST_UPDATE_HOST=host, VOLTWISE_TEST_UPDATE_KEY=self.public_key_setting,
                   VOLTWISE_TEST_LOG=windows_path(log), VOLTWISE_TEST_TEMP=windows_path(temp))

        def start_app():
            subprocess.run([WINE, os.path.join(self.folder, "voltwise.exe")], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, env=env, timeout=120)

        start_app()

        def events():
            return [json.loads(line) for line in (read(log) or "").splitlines()]

        wait_until("the new version's first check", lambda: len(events()) >= 4, limit_s=120)
        old_start, installing, new_start, checked = events()
        self.assertEqual((old_start["event"], old_start["version"]), ("started", "0.3.2"))
        self.assertEqual((installing["event"], installing.get("version")), ("installing", "0.3.3"), installing)
        self.assertEqual((new_start["event"], new_start["version"]), ("started", "0.3.3"))
        self.assertEqual(checked["event"], "up to date", checked)
        self.assertNotEqual(new_start["pid"], old_start["pid"])
        self.assertEqual(self.installed_version(), "0.3.3")
        self.assertEqual(registry_values()["DisplayVersion"], "0.3.3")
        self.assertFalse(os.path.exists(self.folder + ".old"))
        # The download goes as soon as the installer that runs from it has ended (a running
        # program's file cannot be removed), by that start or a later one.
        downloads = os.path.join(temp, "voltwise")

        def removed_by_a_start():
            if os.listdir(downloads):
                start_app()
            return not os.listdir(downloads)

        wait_until("a start that removes the download", removed_by_a_start)

        wine(os.path.join(self.folder, "uninstall.exe"), "/S")
        wait_until("the folder removed", lambda: not os.path.exists(self.folder))
        wait_until("the entry removed", lambda: registry_values() is None)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
