#!/usr/bin/env python3
"""The Debian package that cpack makes from a build, as the README's
"Installing" makes it: it holds the program, its menu entry and its icon,
declares the packages the program runs or loads besides its libraries, and
leaves build/install_manifest.txt (written by `sudo cmake --install build`,
so often root's) alone.

    package_control.py BUILD_FOLDER
"""
import os
import shutil
import subprocess
import sys
import tempfile

# What the program runs or loads besides the libraries it links, and where
# the package names it: Depends, or Suggests for the tools that come with the
# desktop whose wallpaper they set.
DECLARED = [
    ("Depends", "xdg-utils", "xdg-open opens the help file"),
    ("Depends", "dconf-gsettings-backend | gsettings-backend", "the GNOME, Cinnamon and MATE wallpaper is set in dconf"),
    ("Depends", "gsettings-desktop-schemas", "the GNOME wallpaper keys"),
    ("Depends", "qt6-qpa-plugins", "Qt's screen plugins"),
    ("Depends", "qt6-image-formats-plugins", "Qt's picture plugins"),
    ("Depends", "fonts-dejavu-core", "the windows' font"),
    ("Suggests", "xfconf", "xfconf-query sets the Xfce wallpaper"),
    ("Suggests", "plasma-workspace", "plasma-apply-wallpaperimage sets the KDE wallpaper"),
]
# Libraries that shlibdeps finds in the binary (their package names carry
# version numbers: only the start is compared).
LIBRARIES = ["libqt6widgets6", "libavcodec", "libmagick++-6.q16", "libcups2"]
FILES = ["./usr/bin/marlo", "./usr/share/applications/marlo.desktop",
         "./usr/share/icons/hicolor/scalable/apps/marlo.svg"]


def main():
    build = os.path.abspath(sys.argv[1])
    failures = []
    manifest = os.path.join(build, "install_manifest.txt")
    kept = open(manifest, "rb").read() if os.path.exists(manifest) else None
    sentinel = b"/usr/local/bin/marlo\n"
    try:
        with open(manifest, "wb") as out:
            out.write(sentinel)
        written = True
    except PermissionError:
        # root's, from a real install: it must stay as it is
        sentinel, written = kept, False
    try:
        with tempfile.TemporaryDirectory() as folder:
            made = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
                                   "-B", folder], cwd=build, capture_output=True, text=True, timeout=600)
            if made.returncode != 0:
                print(made.stdout + made.stderr)
                print("FAIL: cpack could not make the package")
                return 1
            if open(manifest, "rb").read() != sentinel:
                failures.append("cpack wrote build/install_manifest.txt, which a root install leaves to root")
            debs = [name for name in os.listdir(folder) if name.endswith(".deb")]
            if len(debs) != 1:
                print(f"FAIL: cpack made {debs}")
                return 1
            deb = os.path.join(folder, debs[0])
            fields = {}
            for field in ("Depends", "Suggests"):
                value = subprocess.run(["dpkg-deb", "-f", deb, field], capture_output=True, text=True).stdout
                fields[field] = [entry.strip() for entry in value.strip().split(",") if entry.strip()]
            for field, entry, why in DECLARED:
                if entry not in fields[field]:
                    failures.append(f"{field} lacks {entry} ({why}): {fields[field]}")
            for library in LIBRARIES:
                if not any(entry.startswith(library) for entry in fields["Depends"]):
                    failures.append(f"Depends lacks {library}*: {fields['Depends']}")
            listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True).stdout
            paths = {line.split()[-1] for line in listing.splitlines() if line.strip()}
            for path in FILES:
                if path not in paths:
                    failures.append(f"the package lacks {path}")
    finally:
        if written and kept is None:
            os.remove(manifest)
        elif written:
            with open(manifest, "wb") as out:
                out.write(kept)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    if shutil.which("file") is None:
        print("FAIL: cpack's Debian packages need the file tool (scripts/install-deps.sh package, or test)")
        sys.exit(1)
    sys.exit(main())
