#!/usr/bin/env python3
"""Fails when a theme key that the engine's code or its package asks for is missing from the
engine's default or dark theme.

  check_theme_keys.py <repository root>

Keys asked for: "@color:", "@font:", "@image:" and "@style:" references in the package's XML
and in the engine's code, the bare keys the code hands to ThemeColorValue/ThemeFontValue or
names as a theme key. A font attribute is "@font:key" or a window font's index: a bare key
(font="msyh_12") would be read as index 0. Every colour has a dark value as well, so a dark
window never shows a light colour."""
import os
import re
import sys
import xml.etree.ElementTree as ET

KINDS = {"Color": "color", "Font": "font", "Image": "image", "MultiStatusImage": "image",
         "Style": "style"}
REFERENCE = re.compile(r"@(color|font|image|style):([A-Za-z0-9_]+)")
CODE_COLOR = re.compile(r'ThemeColorValue\(CUiString\(u"([A-Za-z0-9_]+)"\)\)')
CODE_FONT = re.compile(r'ThemeFontValue\(CUiString\(u"([A-Za-z0-9_]+)"\)\)')
# A line that picks a colour key among literals: theme_key = ... ? u"BG_1" : ...
CODE_KEY_LINE = re.compile(r"theme_key\s*=")
KEY_LITERAL = re.compile(r'u"([A-Z][A-Za-z]*(?:_[0-9A-Za-z]+)*)"')
BARE_FONT = re.compile(r'\bfont="([^"@0-9][^"]*)"')


def theme_keys(root, theme_file, seen=None):
    """(kind, id) pairs of a theme file and the files it includes."""
    seen = set() if seen is None else seen
    keys = set()
    path = os.path.join(root, "resources", *theme_file.split("\\"))
    if path in seen:
        return keys
    seen.add(path)
    for element in ET.parse(path).getroot():
        if element.tag == "IncludeTheme":
            keys |= theme_keys(root, element.get("source"), seen)
        elif element.tag in KINDS and element.get("id"):
            keys.add((KINDS[element.tag], element.get("id")))
    return keys


def package_references(root, problems):
    refs = {}
    folder = os.path.join(root, "resources", "lumo")
    for base, _, files in os.walk(folder):
        for name in files:
            if not name.endswith(".xml"):
                continue
            path = os.path.join(base, name)
            text = open(path, encoding="utf-8").read()
            where = os.path.relpath(path, root)
            for kind, key in REFERENCE.findall(text):
                refs.setdefault((kind, key), where)
            for key in BARE_FONT.findall(text):
                problems.append(f"{where}: font=\"{key}\" is neither \"@font:{key}\" nor an index")
    return refs


def code_references(root):
    refs = {}
    for top in ("ui",):
        for base, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d not in ("tests", "fuzz", "testing")]
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(base, name)
                where = os.path.relpath(path, root)
                for number, line in enumerate(open(path, encoding="utf-8"), 1):
                    at = f"{where}:{number}"
                    for kind, key in REFERENCE.findall(line):
                        if 'u"@' + kind + ":" + key in line:
                            refs.setdefault((kind, key), at)
                    for key in CODE_COLOR.findall(line):
                        refs.setdefault(("color", key), at)
                    for key in CODE_FONT.findall(line):
                        refs.setdefault(("font", key), at)
                    if CODE_KEY_LINE.search(line):
                        for key in KEY_LITERAL.findall(line):
                            refs.setdefault(("color", key), at)
    return refs


def main(root):
    light = theme_keys(root, "lumo\\theme\\default\\theme.xml")
    dark = theme_keys(root, "lumo\\theme\\dark\\theme.xml")
    missing = []
    refs = package_references(root, missing)
    refs.update(code_references(root))
    for (kind, key), where in sorted(refs.items()):
        if (kind, key) not in light:
            missing.append(f"{where}: {kind} '{key}' is not in the default theme")
        if kind == "color" and (kind, key) not in dark:
            missing.append(f"{where}: color '{key}' is not in the dark theme")
    for kind, key in sorted(light):
        if kind == "color" and (kind, key) not in dark:
            missing.append(f"default theme: color '{key}' has no dark value")
    for line in missing:
        print(line)
    print(f"{len(refs)} keys asked for, {len(missing)} missing")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
