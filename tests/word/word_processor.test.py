#!/usr/bin/env python3
"""The Word kit in real word-processing software: for a table of kits and print options, the
package that buildDocx makes (through the kit2docx helper) opens in python-docx, every XML part is
well-formed, and LibreOffice converts it to a PDF that holds the expected texts and at least as many
pages as the document forces with page breaks. Pages that must stay one sheet do so with every text
at its limit; Hebrew sits at the right margin, the credit line reads in order and the symbols reach
fonts that draw them."""
import base64
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.dom.minidom
import zipfile

import docx
from docx.shared import Twips

SOURCE = os.environ.get("RIDDLEHALL_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), "../.."))
BUILD = os.environ.get("RIDDLEHALL_BUILD_DIR", os.path.join(SOURCE, "build"))
KIT2DOCX = os.path.join(BUILD, "tests", "word", "kit2docx")
FIXTURES = os.path.join(SOURCE, "tests", "word", "fixtures")

GUIDE, PAGES, KEYS, HINTS, LABELS, DIPLOMA = (
    "מדריך למארגן",
    "חדר בריחה",
    "כרטיסי מפתח",
    "כרטיסי רמזים",
    "תוויות למעטפות",
    "ברחתם!",
)
ALL = [GUIDE, PAGES, KEYS, HINTS, LABELS, DIPLOMA]

# kit, options, texts the PDF must hold, section texts it must not hold, least number of pages
CASES = [
    ("sample.json", "all", ALL + ["החידה האחרונה", "כרטיסי האותיות הסודיות"], [], 5 + 7 + 1),
    ("sample.json", "none", ["Orvalim"], ALL, 1),
    ("sample.json", "guide", [GUIDE, "למקרה שנתקעים", "התחנות והתשובות"], [PAGES, KEYS, HINTS, LABELS, DIPLOMA], 1),
    ("sample.json", "pages", [PAGES, "החידה האחרונה", "המשבצות:"], [GUIDE, KEYS, HINTS, LABELS, DIPLOMA], 8),
    ("sample.json", "keys", [KEYS, "צופן מספרים", "גימטריה"], [GUIDE, PAGES, HINTS, LABELS, DIPLOMA], 1),
    ("sample.json", "hints", [HINTS, "יהודה היה אחד מהם."], [GUIDE, PAGES, KEYS, LABELS, DIPLOMA], 1),
    ("sample.json", "labels", [LABELS, "פותחים רק אחרי תחנה"], [GUIDE, PAGES, KEYS, HINTS, DIPLOMA], 1),
    ("sample.json", "diploma", [DIPLOMA, "תעודת הצטיינות"], [GUIDE, PAGES, KEYS, HINTS, LABELS], 1),
    ("sample.json", "guide,diploma", [GUIDE, DIPLOMA], [PAGES, KEYS], 2),
    ("full.json", "all", ALL, [], 5 + 21 + 1),
    # no final word and no cipher: the key cards are skipped, so four sections and three breaks
    ("plain.json", "all", [GUIDE, PAGES, HINTS, LABELS, DIPLOMA], [KEYS, "החידה האחרונה"], 4 + 3 + 1),
    ("limits.json", "all", ALL, [], 5 + 21 + 1),
    # three teams: the organizer's sheets once, then each team's set with its locks and next-envelope cards
    (
        "teams.json",
        "guide,answers,pages,keys,hints,labels,diploma",
        ALL
        + ["דף תשובות", "מסלולי הקבוצות", "קוד מנהל המשחק", "הקוד למנעול הספרות:", "הקוד למנעול הכיוונים:"]
        + ["הקוד למנעול הצבעים:", "סמנו את התשובה הנכונה:", "כרטיסי המעטפה הבאה", "פותחים רק אחרי תחנה 2"]
        + ["אריות", "קבוצה 2", "נשרים", "סגול"],
        [],
        2 + 3 * 13,
    ),
    ("teams.json", "pages,hints,labels,diploma,guide,answers,team=1", ["קבוצה 2", PAGES], [GUIDE, "דף תשובות", "אריות", "נשרים"], 12),
    ("teams.json", "pages,hints,labels,two", ["קבוצה 2", "הקוד למנעול הצבעים:"], [GUIDE], 3 * 7),
]

# Sections whose every page must stay one printed page, however long the texts: kit, options, the
# number of pages exactly. "overfull" is the limits kit with puzzles as large as the host accepts.
WHOLE_PAGES = [
    ("limits.json", "pages", 1 + 20 + 1),
    ("overfull", "pages", 1 + 20 + 1),
    ("limits.json", "keys", 1),
    ("limits.json", "diploma", 1),
    # two station pages to a sheet: the opening, the stations in pairs and the final page
    ("limits.json", "pages,two", 1 + 10 + 1),
    # the largest letter grids take more than half a sheet: their half grows, nothing is cut off
    ("overfull", "pages,two", 1 + 10 + 1 + 2),
    ("teams.json", "pages,two", 3 * (1 + 3 + 1)),
]


def overfull(path):
    """The limits kit with a 14 x 14 letter grid hiding 40 letters and 40 words of numbers."""
    with open(os.path.join(FIXTURES, "limits.json"), encoding="utf-8") as f:
        kit = json.load(f)
    for st in kit["stations"]:
        show = st["show"]
        if show["kind"] == "grid":
            cols = list("אבגדהוזחטיכלמנ")
            show["grid"] = {
                "size": 14,
                "cells": [[cols[(r + c) % 14] for c in range(14)] for r in range(14)],
                "cols": cols,
                "coords": [cols[i % 14] + str(i % 14 + 1) for i in range(40)],
                "breaks": list(range(3, 40, 3)),
            }
        elif show["kind"] == "numbers":
            show["groups"] = [[22, 21, 20] for _ in range(40)]
    with open(path, "w", encoding="utf-8") as f:
        json.dump(kit, f, ensure_ascii=False)
    return path

BIDI_MARKS = re.compile("[\u200e\u200f\u202a-\u202e\u2066-\u2069]")


def pdf_text(path):
    text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True, check=True).stdout
    return " ".join(BIDI_MARKS.sub("", text).split())


def pdf_text_of(path, page):
    args = ["pdftotext", "-f", str(page), "-l", str(page), path, "-"]
    return " ".join(BIDI_MARKS.sub("", subprocess.run(args, capture_output=True, text=True, check=True).stdout).split())


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def pictured(folder):
    """The sample kit with a picture on station 1 (in a store folder of its own), and the figures a
    page draws: station 2's cipher, a drawn puzzle and a lock on station 4, and a drawn key card."""
    with open(os.path.join(FIXTURES, "sample.json"), encoding="utf-8") as f:
        kit = json.load(f)
    picture = "a" * 64
    os.makedirs(os.path.join(folder, "pictures"), exist_ok=True)
    shutil.copy(os.path.join(FIXTURES, "picture.jpg"), os.path.join(folder, "pictures", picture + ".jpg"))
    with open(os.path.join(FIXTURES, "figure.png"), "rb") as f:
        png = "data:image/png;base64," + base64.b64encode(f.read()).decode()
    kit["stations"][0]["picture"] = {"id": picture, "w": 320, "h": 200}
    kit["stations"][1]["show"]["figure"] = {"png": png, "mm": [120, 80]}
    kit["stations"][3]["show"] = {"kind": "drawn", "figure": {"png": png, "mm": [60, 40]}}
    kit["stations"][3]["lock"] = {"kind": "number", "size": 3, "figure": {"png": png, "mm": [90, 30]}}
    kit["keys"]["drawn"] = True
    kit["keyFigures"] = {"drawn": {"png": png, "mm": [150, 100]}}
    path = os.path.join(folder, "pictured.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(kit, f, ensure_ascii=False)
    return path


class WordProcessorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.access(KIT2DOCX, os.X_OK):
            raise FileNotFoundError(f"{KIT2DOCX} is missing: build the word_tests target (it builds kit2docx too)")
        cls.tmp = tempfile.TemporaryDirectory(prefix="word-processor-")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def make(self, fixture, options, name):
        path = os.path.join(self.tmp.name, name + ".docx")
        kit = os.path.join(FIXTURES, fixture)
        if fixture == "overfull":
            kit = overfull(os.path.join(self.tmp.name, "overfull.json"))
        subprocess.run([KIT2DOCX, kit, path, options], check=True)
        return path

    def check_parts(self, path):
        with zipfile.ZipFile(path) as z:
            self.assertIsNone(z.testzip())
            for name in z.namelist():
                if name.endswith((".xml", ".rels")):
                    xml.dom.minidom.parseString(z.read(name))  # raises when not well-formed

    def check_python_docx(self, path, kit, options):
        d = docx.Document(path)
        self.assertEqual(d.core_properties.title, kit["title"])
        self.assertEqual(d.core_properties.author, "Riddlehall של Orvalim")
        section = d.sections[0]
        self.assertEqual(section.page_width, Twips(11906))
        self.assertEqual(section.page_height, Twips(16838))
        self.assertIn("Orvalim", section.footer.paragraphs[0].text)
        if options == "none":
            self.assertEqual(len(d.paragraphs) + len(d.tables), 0)
        if options == "all" or options.startswith("guide"):
            header = [c.text for c in d.tables[0].rows[0].cells]
            letter = ["אות"] if kit.get("final") else []  # the letter's column only with a final word
            self.assertEqual(header, ["תחנה", "סוג החידה", "התשובה / הקוד"] + letter + ["איפה מחביאים אותה"])
            self.assertEqual(len(d.tables[0].rows), len(kit["stations"]) + 1)

    def convert(self, path, name):
        profile = os.path.join(self.tmp.name, "profile-" + name)
        outdir = os.path.join(self.tmp.name, "pdf-" + name)
        result = subprocess.run(
            [
                "soffice",
                f"-env:UserInstallation=file://{profile}",
                "--headless",
                "--convert-to",
                "pdf",
                '--infilter=MS Word 2007 XML',
                "--outdir",
                outdir,
                path,
            ],
            capture_output=True,
            text=True,
            timeout=300,
        )
        output = result.stdout + result.stderr
        self.assertNotIn("Error:", output)
        pdf = os.path.join(outdir, name + ".pdf")
        self.assertTrue(os.path.isfile(pdf), output)
        return pdf

    def test_kits_in_word_processors(self):
        for i, (fixture, options, present, absent, least_pages) in enumerate(CASES):
            with self.subTest(kit=fixture, options=options):
                with open(os.path.join(FIXTURES, fixture), encoding="utf-8") as f:
                    kit = json.load(f)
                name = f"case{i}"
                path = self.make(fixture, options, name)
                self.check_parts(path)
                self.check_python_docx(path, kit, options)
                pdf = self.convert(path, name)
                text = pdf_text(pdf)
                for t in present:
                    self.assertIn(t, text)
                for t in absent:
                    self.assertNotIn(t, text)
                if options not in ("none", "keys", "hints", "labels"):
                    self.assertIn(kit["title"], text)
                pages = pdf_pages(pdf)
                self.assertGreaterEqual(pages, least_pages)
                if options == "none":
                    self.assertEqual(pages, 1)
                print(f"{fixture} [{options}]: {pages} pages", file=sys.stderr)

    def test_long_content_keeps_every_page_whole(self):
        for i, (fixture, options, expected) in enumerate(WHOLE_PAGES):
            with self.subTest(kit=fixture, options=options):
                name = f"whole{i}"
                pdf = self.convert(self.make(fixture, options, name), name)
                self.assertEqual(pdf_pages(pdf), expected)

    def test_hebrew_at_the_right_credit_whole_symbols_drawn(self):
        path = self.make("sample.json", "all", "look")
        pdf = self.convert(path, "look")
        # The symbols reach fonts that have them: the arrows of the key cards, the type icons, the
        # timer and the trophy (DejaVu Sans and Noto Color Emoji stand in for Segoe UI Symbol and
        # Segoe UI Emoji here).
        fonts = subprocess.run(["pdffonts", pdf], capture_output=True, text=True, check=True).stdout
        self.assertIn("DejaVuSans", fonts)
        self.assertIn("NotoColorEmoji", fonts)
        # Body text, labels and right-aligned cells end at the right margin: on the guide page the
        # right edge of most lines is the right margin (1000 twips = 50 pt from the page's edge).
        layout = subprocess.run(
            ["pdftotext", "-f", "1", "-l", "1", "-bbox-layout", pdf, "-"], capture_output=True, text=True, check=True
        ).stdout
        width = float(re.search(r'<page width="([0-9.]+)"', layout).group(1))
        lines = [
            (float(a), float(b)) for a, b in re.findall(r'<line xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)"', layout)
        ]
        at_right = [x for x in lines if abs(width - 50 - x[1]) < 3]
        at_left = [x for x in lines if abs(x[0] - 50) < 3 and x[1] < width / 2]
        self.assertGreater(len(at_right), 10)
        self.assertEqual(at_left, [])
        # The credit line reads as on the print page: seen from the left, the address, the dot, then
        # the name between its two quotation marks, then the Hebrew.
        page = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", pdf, "-"], capture_output=True, text=True, check=True)
        height = float(re.search(r'<page width="[0-9.]+" height="([0-9.]+)"', page.stdout).group(1))
        words = [
            (float(x), html.unescape(w))
            for x, y, w in re.findall(r'<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>', page.stdout)
            if float(y) > height - 60
        ]
        credit = [w for _, w in sorted(words)]
        self.assertEqual(credit[:5], ["https://orvalim.com", "·", '"', "Orvalim", '"'])

    def test_pictures_and_figures_open_and_show(self):
        kit = pictured(self.tmp.name)
        path = os.path.join(self.tmp.name, "pictured.docx")
        store = os.path.join(self.tmp.name, "pictures")
        subprocess.run([KIT2DOCX, kit, path, "all,pictures=" + store], check=True)
        self.check_parts(path)
        with zipfile.ZipFile(path) as z:
            with open(os.path.join(FIXTURES, "picture.jpg"), "rb") as f:
                self.assertEqual(z.read("word/media/image1.jpeg"), f.read())
            with open(os.path.join(FIXTURES, "figure.png"), "rb") as f:
                self.assertEqual(z.read("word/media/image2.png"), f.read())
        pdf = self.convert(path, "pictured")
        listed = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True, check=True).stdout
        sizes = re.findall(r"^\s*(\d+)\s+\d+\s+image\s+(\d+)\s+(\d+)", listed, re.M)
        # the picture on station 1's page, the figure on the pages of stations 2 and 4 (twice) and
        # on the key cards' page; the emblem on every page
        pages_of = lambda w, h: sorted({int(p) for p, a, b in sizes if (int(a), int(b)) == (w, h)})
        self.assertEqual(len(pages_of(320, 200)), 1, listed)
        self.assertEqual(len(pages_of(240, 160)), 3, listed)
        self.assertIn("drawn", pdf_text(pdf))
        # every station page, the picture's and the figures' too, stays one page
        firsts = []
        for page in range(1, pdf_pages(pdf) + 1):
            number = re.match(r"תחנה\s*(\d+)", pdf_text_of(pdf, page))
            firsts.append(int(number.group(1)) if number else None)
        starts = [firsts.index(n) for n in range(1, 7)]
        self.assertEqual(starts, list(range(starts[0], starts[0] + 6)), firsts)


if __name__ == "__main__":
    unittest.main(verbosity=2)
