#!/usr/bin/python3 -I
"""Collects the run texts that core/testdata/run-output/ holds: what the page is handed when a
sketch fails to compile or upload, written by real tools.

  tools/collect-run-output.py BUILD-FOLDER

Compile texts: each sketch goes through the host's own run_sketch (BUILD-FOLDER's
voltwise-invoke) with tools/avr-arduino-cli as the tool, so Debian's avr-gcc writes the messages
and the host frames them exactly as the page receives them. The compiler is run by the user's
locale; both quote styles are collected (C and UTF-8).

Warning text: the stand-in compiles with warnings off, as the real tool does by default, so the
`=` in an `if` is compiled once more by avr-g++ itself with -Wall.

Upload texts: Debian's avrdude, the Mega's upload tool, run against a port that does not exist,
a terminal nobody answers on, one another program holds, and one the user may not open.

The sketches are the NAME.ino files in that folder: each text is made from the sketch beside it.
The esp32-*.txt files are not made here: see README.md in that folder.
"""
import json
import os
import pty
import subprocess
import sys
import tempfile
import termios
import fcntl

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "core", "testdata", "run-output")

# The sketches, one mistake each, are the NAME.ino files in OUT; the warning's sketch is among
# them, the others each fail to compile.
WARNING_SKETCH = "if-assignment-warning"


def sketches():
    names = sorted(f[:-4] for f in os.listdir(OUT) if f.endswith(".ino"))
    for name in names:
        with open(os.path.join(OUT, name + ".ino"), encoding="utf-8") as f:
            yield name, f.read()


def write(name, text):
    with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
        f.write(text)
    print("wrote", name)


def run_sketch(build, code, locale):
    env = dict(os.environ, VOLTWISE_ARDUINO_CLI=os.path.join(HERE, "avr-arduino-cli", "arduino-cli"),
               LC_ALL=locale, LANG=locale)
    args = json.dumps({"code": code, "fqbn": "arduino:avr:mega", "core": "arduino:avr",
                       "coreIndexUrl": None, "port": "upload-to-file"})
    line = subprocess.run([os.path.join(build, "host", "voltwise-invoke"), "run_sketch", args],
                          env=env, capture_output=True, text=True, check=True).stdout
    answer = json.loads(line)
    if answer["ok"]:
        raise SystemExit("the sketch compiled, but it has a mistake:\n" + code)
    return answer["error"]


def warning_text(code):
    with tempfile.TemporaryDirectory() as folder:
        sketch = os.path.join(folder, "voltwise_sketch.ino")
        with open(sketch, "w") as f:
            f.write(code)
        cpp = os.path.join(folder, "voltwise_sketch.ino.cpp")
        with open(cpp, "w") as f:
            f.write("#include <Arduino.h>\n#line 1 \"%s\"\n%s" % (sketch, code))
        platform = "/usr/share/arduino/hardware/arduino/avr"
        done = subprocess.run(
            ["avr-g++", "-c", "-Wall", "-Os", "-mmcu=atmega2560", "-DF_CPU=16000000L",
             "-DARDUINO=10607", "-I" + platform + "/cores/arduino",
             "-I" + platform + "/variants/mega", cpp, "-o", os.devnull],
            capture_output=True, text=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
        return done.stderr.replace(folder, "/tmp/arduino/sketches/4F1C2D")


# avrdude 7.1 may keep waiting on a port it could not open: it gets 20 seconds, then what it wrote.
def avrdude(port, user=()):
    done = subprocess.run(list(user) + ["timeout", "20", "avrdude", "-C", "/etc/avrdude.conf", "-v", "-patmega2560",
                           "-cwiring", "-P" + port, "-b115200", "-D", "-Uflash:w:/dev/null:i"],
                          capture_output=True, text=True)
    return done.stderr


def upload_texts():
    texts = {"upload-no-port": avrdude("/dev/ttyACM7")}
    leader, follower = pty.openpty()
    port = os.ttyname(follower)
    texts["upload-not-answering"] = avrdude(port).replace(port, "/dev/ttyACM0")
    # Another program holds the port for itself (root may open it all the same, so nobody tries).
    nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    os.chmod(port, 0o666)
    fcntl.ioctl(follower, termios.TIOCEXCL)
    texts["upload-port-busy"] = avrdude(port, nobody).replace(port, "/dev/ttyACM0")
    fcntl.ioctl(follower, termios.TIOCNXCL)
    os.chmod(port, 0o600)
    denied = avrdude(port, nobody)
    texts["upload-permission-denied"] = denied.replace(port, "/dev/ttyACM0")
    os.close(leader)
    os.close(follower)
    return texts


def main():
    given = [a for a in sys.argv[1:] if a != "--uploads-only"]
    build = os.path.abspath(given[0]) if given else os.path.join(HERE, "..", "build")
    os.makedirs(OUT, exist_ok=True)
    if "--uploads-only" in sys.argv:
        for name, text in upload_texts().items():
            write(name + ".txt", text)
        return
    for name, code in sketches():
        if name == WARNING_SKETCH:
            write(name + ".txt", warning_text(code))
            continue
        write(name + ".txt", run_sketch(build, code, "C.UTF-8"))
        if name == "missing-semicolon":
            write("missing-semicolon-c-locale.txt", run_sketch(build, code, "C"))
    for name, text in upload_texts().items():
        write(name + ".txt", text)


if __name__ == "__main__":
    main()
