#!/usr/bin/python3 -I
"""Makes a Linux release of the app: the per-user archive, its minisign signature and the update
manifest the app reads from <update host>/downloads/latest.json.

  tools/release.py --version 0.3.3 --executable build/host/app/voltwise \\
      [--file build/arduino-cli ...] --secret-key voltwise.key \\
      --url-base https://updates.example.org/downloads --out release/ [--notes "What is new"]

Writes into --out:
  voltwise-<version>-linux-x86_64.tar.gz   the install folder's contents: the executable as
                                           "voltwise", each --file by its name (plain files
                                           only) and the per-user install's marker file
  voltwise-<version>-linux-x86_64.tar.gz.minisig
  latest.json                              {"version", "notes", "pub_date", "platforms":
                                           {"linux-x86_64": {"url", "signature"}}}, the signature
                                           being the Base64 of the .minisig file

The signature's trusted comment names the version and the platform; the app refuses a package
whose signed version is not the one the manifest offers, so an old package cannot come back
under a new version number. Signing runs Debian's `minisign`; a key with a password asks for it.
"""
import argparse
import base64
import datetime
import io
import json
import os
import re
import subprocess
import sys
import tarfile

PLATFORM = "linux-x86_64"
EXECUTABLE_NAME = "voltwise"
MARKER_NAME = ".voltwise-per-user-install"
MARKER_TEXT = "Installed for this user by the app itself, which updates it.\n"
# semver.org's own pattern for a semantic version
SEMVER = re.compile(
    r"^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)"
    r"(?:-((?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?"
    r"(?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$")


def add_file(archive, path, name):
    with open(path, "rb") as source:
        data = source.read()
    info = tarfile.TarInfo(name)
    info.size = len(data)
    info.mode = os.stat(path).st_mode & 0o755
    info.mtime = int(os.stat(path).st_mtime)
    archive.addfile(info, io.BytesIO(data))


def add_marker(archive):
    """The file that tells the app a folder is its own per-user install, which it may update: a
    folder unpacked by the user from this archive is one; a copy installed by someone else (the
    marker owned by another user) or without the marker is updated the way it was installed."""
    data = MARKER_TEXT.encode()
    info = tarfile.TarInfo(MARKER_NAME)
    info.size = len(data)
    info.mode = 0o644
    archive.addfile(info, io.BytesIO(data))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--version", required=True)
    parser.add_argument("--executable", required=True)
    parser.add_argument("--file", action="append", default=[])
    parser.add_argument("--secret-key", required=True)
    parser.add_argument("--url-base", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--notes", default="")
    parser.add_argument("--minisign", default="minisign")
    args = parser.parse_args()

    if not SEMVER.match(args.version):
        sys.exit(f"release: {args.version!r} is not a semantic version")
    names = [EXECUTABLE_NAME] + [os.path.basename(path) for path in args.file]
    if len(set(names)) != len(names):
        sys.exit("release: two files of the install folder have the same name")
    os.makedirs(args.out, exist_ok=True)
    package = f"voltwise-{args.version}-{PLATFORM}.tar.gz"
    package_path = os.path.join(args.out, package)
    with tarfile.open(package_path, "w:gz", format=tarfile.PAX_FORMAT) as archive:
        for path, name in zip([args.executable] + args.file, names):
            add_file(archive, path, name)
        add_marker(archive)

    signature_path = package_path + ".minisig"
    comment = f"version:{args.version}\tplatform:{PLATFORM}\tfile:{package}"
    subprocess.run([args.minisign, "-S", "-s", args.secret_key, "-m", package_path,
                    "-x", signature_path, "-t", comment], check=True, stdout=subprocess.DEVNULL)
    with open(signature_path, "rb") as signature:
        signature_base64 = base64.b64encode(signature.read()).decode("ascii")

    manifest = {
        "version": args.version,
        "notes": args.notes,
        "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
        "platforms": {PLATFORM: {"url": args.url_base.rstrip("/") + "/" + package,
                                 "signature": signature_base64}},
    }
    with open(os.path.join(args.out, "latest.json"), "w", encoding="utf-8") as out:
        json.dump(manifest, out, ensure_ascii=False, indent=2)
        out.write("\n")
    print(package_path)


if __name__ == "__main__":
    main()
