#!/usr/bin/env python3
"""The Word kit in real word-processing software: for a table of kits and print options, the
package that buildDocx makes (through the kit2docx helper) opens in python-docx, every XML part is
well-formed, and LibreOffice converts it to a PDF that holds the expected texts and at least as many
pages as the document forces with page breaks."""
import json
import os
import re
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
    ("sample.json", "guide", [GUIDE, "רמזים לפי תחנה"], [PAGES, KEYS, HINTS, LABELS, DIPLOMA], 1),
    ("sample.json", "pages", [PAGES, "החידה האחרונה", "המשבצות:"], [GUIDE, KEYS, HINTS, LABELS, DIPLOMA], 8),
    ("sample.json", "keys", [KEYS, "צופן מספרים", "גימטריה"], [GUIDE, PAGES, HINTS, LABELS, DIPLOMA], 1),
    ("sample.json", "hints", [HINTS, "יהודה היה אחד מהם."], [GUIDE, PAGES, KEYS, LABELS, DIPLOMA], 1),
    ("sample.json", "labels", [LABELS, "נפתחת רק אחרי תחנה"], [GUIDE, PAGES, KEYS, HINTS, DIPLOMA], 1),
    ("sample.json", "diploma", [DIPLOMA, "תעודת הצטיינות"], [GUIDE, PAGES, KEYS, HINTS, LABELS], 1),
    ("sample.json", "guide,diploma", [GUIDE, DIPLOMA], [PAGES, KEYS], 2),
    ("full.json", "all", ALL, [], 5 + 21 + 1),
    # no final word and no cipher: the key cards are skipped, so four sections and three breaks
    ("plain.json", "all", [GUIDE, PAGES, HINTS, LABELS, DIPLOMA], [KEYS, "החידה האחרונה"], 4 + 3 + 1),
]

BIDI_MARKS = re.compile("[\u200e\u200f\u202a-\u202e\u2066-\u2069]")


def pdf_text(path):
    text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True, check=True).stdout
    return " ".join(BIDI_MARKS.sub("", text).split())


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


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
        subprocess.run([KIT2DOCX, os.path.join(FIXTURES, fixture), path, options], check=True)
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
            self.assertEqual(header, ["תחנה", "החידה", "התשובה / הקוד", "אות", "איפה מחביאים את התחנה הזו"])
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


if __name__ == "__main__":
    unittest.main(verbosity=2)
