#!/usr/bin/env python3
"""Collects the player's own option list, with its French texts.

Runs the installed player once as an unprivileged user with a fresh profile
(`vlc --reset-config`), reads back the profile it writes (every module
section, every option with its type and default value and its short text) and
translates the texts through the player's French message catalogue. The
result, options.tsv, is what generate.py lays out into the two templates.

Usage (as root, Debian package vlc installed):
    data/vlcrc/harvest.py [--user nobody] [--output data/vlcrc/options.tsv]
"""
import argparse
import gettext
import os
import re
import shutil
import subprocess
import sys
import tempfile

CATALOGUE = "/usr/share/locale/fr/LC_MESSAGES/vlc.mo"


def run_player(user):
    home = tempfile.mkdtemp(prefix="vlcrc-harvest-")
    os.chmod(home, 0o777)
    command = ("HOME={0} XDG_CONFIG_HOME={0}/.config timeout 60 "
               "vlc -I dummy --reset-config --save-config vlc://quit").format(home)
    subprocess.run(["su", user, "-s", "/bin/sh", "-c", command],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    path = os.path.join(home, ".config", "vlc", "vlcrc")
    try:
        with open(path, encoding="utf-8-sig") as f:
            text = f.read()
    finally:
        shutil.rmtree(home, ignore_errors=True)
    version = re.search(r"^###\s+vlc (\S+)", text, re.M)
    return text, version.group(1) if version else "?"


def parse(text):
    sections = []
    comment = None
    for line in text.splitlines():
        m = re.match(r"^\[(\S+)\] # (.*)$", line)
        if m:
            sections.append({"name": m.group(1), "desc": m.group(2), "options": []})
            comment = None
            continue
        m = re.match(r"^# (.*) \((boolean|integer|string|float)\)$", line)
        if m:
            comment = (m.group(1), m.group(2))
            continue
        m = re.match(r"^#?([A-Za-z0-9_-]+)=(.*)$", line)
        if m and sections and comment:
            sections[-1]["options"].append(
                {"key": m.group(1), "default": m.group(2), "desc": comment[0], "type": comment[1]})
            comment = None
    return sections


def translate(catalogue, text):
    # The empty text would give the catalogue's own header.
    return catalogue.gettext(text) if text else text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--user", default="nobody")
    parser.add_argument("--output", default=os.path.join(os.path.dirname(__file__), "options.tsv"))
    args = parser.parse_args()
    with open(CATALOGUE, "rb") as f:
        french = gettext.GNUTranslations(f)
    text, version = run_player(args.user)
    sections = parse(text)
    if not sections:
        sys.exit("the player wrote no profile")
    with open(args.output, "w", encoding="utf-8") as out:
        out.write("# Options of vlc {0} with their French texts; written by harvest.py.\n".format(version))
        out.write("# section\tsection text (en)\tsection text (fr)\tkey\ttype\tdefault\ttext (fr)\n")
        for s in sections:
            for o in s["options"] or [None]:
                if o is None:
                    continue
                row = [s["name"], s["desc"], translate(french, s["desc"]), o["key"], o["type"], o["default"],
                       translate(french, o["desc"])]
                out.write("\t".join(" ".join(v.replace("\t", " ").splitlines()) for v in row) + "\n")
    print("{0} sections, {1} options from vlc {2}".format(
        len(sections), sum(len(s["options"]) for s in sections), version))


if __name__ == "__main__":
    main()
