#!/usr/bin/env python3
"""The Word kit built with python-docx, for a side-by-side ratio with buildDocx.

Builds the same document as docx.bench.cpp from the same 20-station kit with every section on:
the guide with its answers table, the opening page, a page per station with its puzzle, the final
page, key cards, hint cards, labels, letter cards and the diploma; right-to-left paragraphs, runs
and tables, Arial and David fonts, the sizes and colours of the kit, the footer with the emblem and
the credit line; saved into memory. Prints the median time of one document.

    /usr/bin/python3 bench/word/python_docx.py [--runs N] [--bench BUILD/bench/bench_word_docx]

With --bench it also runs the C++ benchmark and prints the ratio of the two medians.
"""
import argparse
import io
import json
import os
import statistics
import subprocess
import time

import docx
from docx.enum.text import WD_BREAK
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Emu, Pt, RGBColor, Twips

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "../.."))
KIT = os.path.join(ROOT, "tests/word/fixtures/full.json")
EMBLEM = os.path.join(ROOT, "assets/emblem.png")

DARK, GOLD, INK, GREY = "0B1D49", "B98318", "1F2937", "6B7280"
KINDS = {
    "heading": (40, True, DARK, 160, "center"),
    "sub": (24, False, GOLD, 200, "center"),
    "body": (22, False, INK, 120, "right"),
    "small": (18, False, GREY, 80, "right"),
    "label": (24, True, GOLD, 80, "right"),
}
FIRST = list("אבגדהוזחטיכ")
SECOND = list("למנסעפצקרשת")
STEPS = [
    "1. מדפיסים את הערכה וגוזרים את כרטיסי הרמזים, התוויות והאותיות.",
    "2. מכינים מעטפה (או קופסה) לכל תחנה, ומדביקים עליה את התווית שלה.",
    "3. בכל מעטפה שמים את דף התחנה{letter}.",
    "4. מחביאים את המעטפות לפי הטבלה. את מעטפת תחנה 1 נותנים למשתתפים בהתחלה, יחד עם דף הפתיחה.",
    "5. כשהמשתתפים אומרים למנחה את התשובה הנכונה (או פותחים מנעול עם הקוד), הם מקבלים את הרמז למקום של המעטפה הבאה.",
]
GEMATRIA = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400]


def add_run(p, text, size, bold, color):
    r = p.add_run(text)
    f = r.font
    f.name = "Arial"
    f.size = Pt(size / 2)
    f.bold = bold or None
    f.color.rgb = RGBColor.from_string(color)
    rpr = r._r.get_or_add_rPr()
    fonts = rpr.find(qn("w:rFonts"))
    fonts.set(qn("w:cs"), "David")
    if bold:
        rpr.append(OxmlElement("w:bCs"))
    szcs = OxmlElement("w:szCs")
    szcs.set(qn("w:val"), str(size))
    rpr.append(szcs)
    rpr.append(OxmlElement("w:rtl"))
    return r


def paragraph(parent, after, jc, text=None, size=22, bold=False, color=INK):
    p = parent.add_paragraph()
    pf = p.paragraph_format
    pf.space_before = Twips(0)
    pf.space_after = Twips(after)
    pf.line_spacing = 1.0
    p.alignment = 1 if jc == "center" else 2
    p._p.get_or_add_pPr().insert(0, OxmlElement("w:bidi"))
    if text is not None:
        add_run(p, text, size, bold, color)
    return p


def named(doc, kind, text):
    size, bold, color, after, jc = KINDS[kind]
    return paragraph(doc, after, jc, text, size, bold, color)


def page_break(doc):
    doc.add_paragraph().add_run().add_break(WD_BREAK.PAGE)


def lines(doc, text):
    for line in text.split("\n"):
        if line.strip():
            named(doc, "body", line)


def table(doc, widths, rows, header, size, centred):
    t = doc.add_table(rows=0, cols=len(widths))
    t.autofit = False
    tpr = t._tbl.tblPr
    tpr.insert(0, OxmlElement("w:bidiVisual"))
    borders = OxmlElement("w:tblBorders")
    for side in ("top", "left", "bottom", "right", "insideH", "insideV"):
        b = OxmlElement("w:" + side)
        b.set(qn("w:val"), "single")
        b.set(qn("w:sz"), "6")
        b.set(qn("w:space"), "0")
        b.set(qn("w:color"), "C9CFE0")
        borders.append(b)
    tpr.append(borders)
    for col, w in zip(t.columns, widths):
        col.width = Twips(w)
    for r, cells in enumerate(rows):
        row = t.add_row()
        trpr = row._tr.get_or_add_trPr()
        trpr.append(OxmlElement("w:cantSplit"))
        head = header and r == 0
        if head:
            trpr.append(OxmlElement("w:tblHeader"))
        row_cells = row.cells  # computed from the whole table each time: take it once
        for k, text in enumerate(cells[: len(widths)]):
            cell = row_cells[k]
            cell.width = Twips(widths[k])
            if head:
                shd = OxmlElement("w:shd")
                shd.set(qn("w:val"), "clear")
                shd.set(qn("w:color"), "auto")
                shd.set(qn("w:fill"), DARK)
                cell._tc.get_or_add_tcPr().append(shd)
            cell.vertical_alignment = 1
            first = True
            for piece in text.split("\n"):
                p = cell.paragraphs[0] if first else cell.add_paragraph()
                first = False
                p.paragraph_format.space_after = Twips(0)
                p.alignment = 1 if centred else 2
                p._p.get_or_add_pPr().insert(0, OxmlElement("w:bidi"))
                add_run(p, piece, size, head, "FFFFFF" if head else INK)
    return t


def cards(doc, texts, per_row, width, size):
    if not texts:
        return
    texts = texts + [""] * (-len(texts) % per_row)
    rows = [texts[i : i + per_row] for i in range(0, len(texts), per_row)]
    table(doc, [width] * per_row, rows, False, size, True)


def numbers_text(groups):
    return "   /   ".join(" · ".join(str(n) for n in g) for g in groups)


def station_page(doc, st):
    paragraph(doc, 40, "center", f"תחנה {st['n']}", 22, True, GOLD)
    named(doc, "heading", st["title"])
    named(doc, "sub", st["icon"] + " " + st["typeName"])
    named(doc, "body", st["how"])
    if st["clue"]:
        paragraph(doc, 240, "center", st["clue"], 28, True, DARK)
    show = st["show"]
    kind = show["kind"]
    if kind == "cipher":
        paragraph(doc, 240, "center", show["text"], 56, True, DARK)
    elif kind == "mirror":
        paragraph(doc, 120, "center", show["reversed"], 52, True, DARK)
        named(doc, "small", "בקובץ ה-Word ההודעה כתובה מהסוף להתחלה. בהדפסה מה-PDF היא בכתב ראי אמיתי.")
    elif kind == "numbers":
        paragraph(doc, 240, "center", numbers_text(show["groups"]), 40, True, DARK)
    elif kind == "scramble":
        for word in show["text"].split():
            table(doc, [9906 // len(word)] * len(word), [list(word)], False, 44, True)
            paragraph(doc, 160, "center")
    elif kind == "grid":
        g = show["grid"]
        width = 640 if g["size"] <= 6 else 520
        rows = [[""] + g["cols"]] + [[str(i + 1)] + row for i, row in enumerate(g["cells"])]
        table(doc, [width] * (g["size"] + 1), rows, False, 30, True)
        paragraph(doc, 160, "center")
        named(doc, "label", "המשבצות:")
        paragraph(doc, 200, "center", "  ·  ".join(g["coords"]), 32, True, DARK)
    paragraph(doc, 120, "center", "התשובה: " + "_" * 24, 28, False, DARK)


def build(kit):
    doc = docx.Document()
    section = doc.sections[0]
    section.page_width, section.page_height = Twips(11906), Twips(16838)
    section.top_margin, section.right_margin = Twips(1000), Twips(1000)
    section.bottom_margin, section.left_margin = Twips(1200), Twips(1000)
    section.header_distance, section.footer_distance = Twips(500), Twips(450)
    section._sectPr.append(OxmlElement("w:bidi"))
    doc.core_properties.title = kit["title"]
    doc.core_properties.author = "Riddlehall של Orvalim"
    fp = section.footer.paragraphs[0]
    fp.alignment = 1
    fp.add_run().add_picture(EMBLEM, width=Emu(260000), height=Emu(260000))
    add_run(fp, "  ", 18, False, GREY)
    add_run(fp, 'חדר הבריחה נוצר בחינם בתוכנה של "Orvalim" · https://orvalim.com', 18, False, GREY)

    stations, final = kit["stations"], kit["final"]
    # the organizer's guide
    named(doc, "heading", kit["title"])
    named(doc, "sub", "מדריך למארגן · לא להראות למשתתפים!")
    players = f" · {kit['players']}" if kit["players"] else ""
    named(doc, "body", f"{len(stations)} תחנות · {kit['minutes']} דקות{players}")
    named(doc, "label", "איך מכינים")
    for step in STEPS:
        named(doc, "body", step.replace("{letter}", " ואת כרטיס האות הסודית שלה" if final else ""))
    rows = [["תחנה", "החידה", "התשובה / הקוד", "אות", "איפה מחביאים את התחנה הזו"]]
    for st in stations:
        where = ("נותנים בהתחלה" + (f" ({st['hide']})" if st["hide"] else "")) if st["n"] == 1 else st["hide"] or "—"
        rows.append([f"{st['n']}. {st['title']}", st["typeName"], st["answer"], " ".join(st["piece"]), where])
    table(doc, [2200, 1700, 1900, 700, 3406], rows, True, 20, False)
    if final:
        paragraph(doc, 120, "right")
        named(doc, "label", "החידה האחרונה")
        clue = f" (רמז: {final['clue']})" if final["clue"] else ""
        named(doc, "body", "מכל תחנה המשתתפים מקבלים אות. בסוף מסדרים את כל האותיות למילה: " + final["word"] + clue)
    named(doc, "label", "רמזים לפי תחנה")
    for st in stations:
        paragraph(doc, 40, "right", f"תחנה {st['n']} · {st['title']}", 22, True, DARK)
        for i, h in enumerate(st["hints"]):
            named(doc, "small", f"רמז {i + 1}: {h}")
    named(doc, "label", "בסוף")
    named(doc, "body", kit["message"])

    # the puzzle pages
    page_break(doc)
    named(doc, "heading", kit["title"])
    named(doc, "sub", "חדר בריחה")
    lines(doc, kit["story"])
    if kit["goal"]:
        paragraph(doc, 200, "center", kit["goal"], 26, True, DARK)
    paragraph(doc, 120, "center", f"⏱ יש לכם {kit['minutes']} דקות. בהצלחה!", 28, True, GOLD)
    for st in stations:
        page_break(doc)
        station_page(doc, st)
    if final:
        page_break(doc)
        named(doc, "heading", "החידה האחרונה")
        named(doc, "body", "אספתם אות בכל תחנה. סדרו את כל האותיות, ותגלו את המילה הסודית!")
        if final["clue"]:
            paragraph(doc, 200, "center", "רמז: " + final["clue"], 26, True, DARK)
        n = len(final["letters"])
        table(doc, [9906 // n] * n, [["\u00a0"] * n], False, 60, True)

    # key cards
    page_break(doc)
    named(doc, "heading", "כרטיסי מפתח")
    named(doc, "label", 'צופן אתב"ש')
    table(doc, [900] * 11, [FIRST, ["↕"] * 11, SECOND[::-1]], False, 30, True)
    paragraph(doc, 200, "right")
    named(doc, "label", "צופן מספרים")
    table(doc, [900] * 11, [FIRST, [str(i) for i in range(1, 12)], SECOND, [str(i) for i in range(12, 23)]], False, 26, True)
    paragraph(doc, 200, "right")
    named(doc, "label", "גימטריה")
    table(doc, [900] * 11, [FIRST, [str(v) for v in GEMATRIA[:11]], SECOND, [str(v) for v in GEMATRIA[11:]]], False, 26, True)

    # hint cards
    page_break(doc)
    named(doc, "heading", "כרטיסי רמזים")
    named(doc, "small", "גוזרים, ונותנים כרטיס כשהמשתתפים מבקשים עזרה.")
    cards(doc, [f"תחנה {st['n']} · רמז {i + 1}\n{h}" for st in stations for i, h in enumerate(st["hints"])], 2, 4953, 22)

    # labels and letter cards
    page_break(doc)
    named(doc, "heading", "תוויות למעטפות")
    labels = [f"תחנה {st['n']}\n{st['title']}" + (f"\nנפתחת רק אחרי תחנה {st['n'] - 1}" if st["n"] >= 2 else "") for st in stations]
    cards(doc, labels, 2, 4953, 30)
    if final:
        paragraph(doc, 200, "right")
        named(doc, "label", "כרטיסי האותיות הסודיות (אחד בכל מעטפה)")
        cards(doc, [f"תחנה {st['n']}\n" + " ".join(st["piece"]) for st in stations if st["piece"]], 4, 2476, 40)

    # diploma
    page_break(doc)
    paragraph(doc, 1400, "center")
    for text, size, bold, color, after in [
        ("🏆", 96, False, GOLD, 200),
        ("ברחתם!", 80, True, DARK, 200),
        ("תעודת הצטיינות", 36, True, GOLD, 400),
        ("מוענקת ל: " + "_" * 22, 32, False, DARK, 300),
        (f'על פתרון חדר הבריחה "{kit["title"]}"', 30, False, DARK, 200),
        ("בזמן: ______ דקות", 30, False, DARK, 400),
        (kit["message"], 28, True, GOLD, 200),
    ]:
        paragraph(doc, after, "center", text, size, bold, color)

    out = io.BytesIO()
    doc.save(out)
    return out.getvalue()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--bench", help="the bench_word_docx program, to print the ratio")
    args = parser.parse_args()
    with open(KIT, encoding="utf-8") as f:
        kit = json.load(f)
    build(kit)  # warm up: imports, the template, the picture
    times, cpu_times = [], []
    for _ in range(args.runs):
        start, start_cpu = time.perf_counter(), time.process_time()
        size = len(build(kit))
        times.append((time.perf_counter() - start) * 1000)
        cpu_times.append((time.process_time() - start_cpu) * 1000)
    median, median_cpu = statistics.median(times), statistics.median(cpu_times)
    print(f"python-docx {getattr(docx, '__version__', '')}: {median:.1f} ms per document "
          f"(median of {args.runs}, CPU {median_cpu:.1f} ms, {size} bytes)")
    if args.bench:
        result = subprocess.run(
            [args.bench, "--benchmark_filter=^BM_docxFresh/full$", "--benchmark_repetitions=5",
             "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
            capture_output=True, text=True, check=True)
        rows = json.loads(result.stdout)["benchmarks"]
        row = next(r for r in rows if r.get("aggregate_name") == "median")
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[row["time_unit"]]
        real, cpu = row["real_time"] * scale, row["cpu_time"] * scale
        print(f"buildDocx: {real:.3f} ms per document (median, CPU {cpu:.3f} ms)")
        print(f"ratio: buildDocx is {median / real:.0f}x faster than python-docx ({median_cpu / cpu:.0f}x on CPU time)")


if __name__ == "__main__":
    main()
