#!/usr/bin/python3 -I
"""Makes a release of the app: the Linux per-user archive or the Windows installer, its minisign
signature and the update manifest the app reads from <update host>/downloads/latest.json.

  tools/release.py --version 0.3.3 --executable build/host/app/voltwise \\
      [--file build/arduino-cli ...] --secret-key voltwise.key \\
      --url-base https://updates.example.org/downloads --out release/ [--notes "What is new"]
  tools/release.py --platform windows-x86_64 --icon voltwise.ico --executable voltwise.exe \\
      [--file arduino-cli.exe ...] --version 0.3.3 --secret-key … --url-base … --out release/

A manifest already in --out for the same version keeps its other platforms, so both platforms'
releases written into one folder share one manifest.

Writes into --out:
  voltwise-<version>-linux-x86_64.tar.gz   the install folder's contents: the executable as
                                           "voltwise", each --file by its name (plain files
                                           only) and the per-user install's marker file
  voltwise-<version>-linux-x86_64.tar.gz.minisig
  voltwise-<version>-windows-x86_64-setup.exe   (Windows) the per-user NSIS installer
                                           (packaging/windows/voltwise.nsi) of the same files,
                                           the executable as "voltwise.exe"
  latest.json                              {"version", "notes", "pub_date", "platforms":
                                           {"linux-x86_64": {"url", "signature"}} or
                                           {"windows-x86_64-nsis": …}: the platform and, on
                                           Windows, the kind of installer), the signature being
                                           the Base64 of the .minisig file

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
import shutil
import subprocess
import sys
import tarfile
import tempfile

PLATFORMS = ("linux-x86_64", "windows-x86_64")
EXECUTABLE_NAMES = {"linux-x86_64": "voltwise", "windows-x86_64": "voltwise.exe"}
# The manifest's key (and the signed comment's platform): on Windows the package is an installer,
# and the key says which kind.
MANIFEST_KEYS = {"linux-x86_64": "linux-x86_64", "windows-x86_64": "windows-x86_64-nsis"}
INSTALLER_SCRIPT = os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "packaging", "windows",
                                "voltwise.nsi")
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


def linux_archive(args, names, out_dir):
    package = f"voltwise-{args.version}-{args.platform}.tar.gz"
    with tarfile.open(os.path.join(out_dir, package), "w:gz", format=tarfile.PAX_FORMAT) as archive:
        for path, name in zip([args.executable] + args.file, names):
            add_file(archive, path, name)
        add_marker(archive)
    return package


def windows_installer(args, names, out_dir):
    package = f"voltwise-{args.version}-{args.platform}-setup.exe"
    with tempfile.TemporaryDirectory() as payload:
        for path, name in zip([args.executable] + args.file, names):
            shutil.copyfile(path, os.path.join(payload, name))
        subprocess.run([args.makensis, "-V2", f"-DVERSION={args.version}", f"-DPAYLOAD={payload}",
                        f"-DICON={os.path.abspath(args.icon)}", f"-DOUTFILE={os.path.abspath(os.path.join(out_dir, package))}",
                        INSTALLER_SCRIPT], check=True, stdout=subprocess.DEVNULL)
    return package


def manifest_for(args, out_dir, entry):
    """The manifest in out_dir with this platform's entry: other platforms' entries of the same
    version stay, anything of another version goes."""
    path = os.path.join(out_dir, "latest.json")
    manifest = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            manifest = json.load(f)
    if manifest.get("version") != args.version or not isinstance(manifest.get("platforms"), dict):
        manifest = {"version": args.version, "platforms": {}}
    manifest["notes"] = args.notes
    manifest["pub_date"] = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    manifest["platforms"][MANIFEST_KEYS[args.platform]] = entry
    return {key: manifest[key] for key in ("version", "notes", "pub_date", "platforms")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--version", required=True)
    parser.add_argument("--platform", choices=PLATFORMS, default="linux-x86_64")
    parser.add_argument("--executable", required=True)
    parser.add_argument("--file", action="append", default=[])
    parser.add_argument("--icon", help="the installer's icon (.ico; Windows)")
    parser.add_argument("--secret-key", required=True)
    parser.add_argument("--url-base", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--notes", default="")
    parser.add_argument("--minisign", default="minisign")
    parser.add_argument("--makensis", default="makensis")
    args = parser.parse_args()

    if not SEMVER.match(args.version):
        sys.exit(f"release: {args.version!r} is not a semantic version")
    windows = args.platform.startswith("windows")
    if windows and not args.icon:
        sys.exit("release: the Windows installer needs --icon")
    names = [EXECUTABLE_NAMES[args.platform]] + [os.path.basename(path) for path in args.file]
    if len(set(name.lower() if windows else name for name in names)) != len(names):
        sys.exit("release: two files of the install folder have the same name")
    os.makedirs(args.out, exist_ok=True)
    package = (windows_installer if windows else linux_archive)(args, names, args.out)
    package_path = os.path.join(args.out, package)

    signature_path = package_path + ".minisig"
    comment = f"version:{args.version}\tplatform:{MANIFEST_KEYS[args.platform]}\tfile:{package}"
    subprocess.run([args.minisign, "-S", "-s", args.secret_key, "-m", package_path,
                    "-x", signature_path, "-t", comment], check=True, stdout=subprocess.DEVNULL)
    with open(signature_path, "rb") as signature:
        signature_base64 = base64.b64encode(signature.read()).decode("ascii")

    entry = {"url": args.url_base.rstrip("/") + "/" + package, "signature": signature_base64}
    manifest = manifest_for(args, args.out, entry)
    with open(os.path.join(args.out, "latest.json"), "w", encoding="utf-8") as out:
        json.dump(manifest, out, ensure_ascii=False, indent=2)
        out.write("\n")
    print(package_path)


if __name__ == "__main__":
    main()
