#!/usr/bin/env python3
# Lists the Hebrew texts written both in the host (C++) and in the pages (JavaScript): every string
# literal with four Hebrew letters or more, trimmed, found on both sides, and their number. Run
# from the repository root.
import pathlib, re, sys
root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
lit = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
heb = re.compile(r'[\u05d0-\u05ea]')
def texts(files):
    out = {}
    for f in files:
        for m in lit.finditer(f.read_text(encoding="utf-8")):
            t = m.group(1).strip()
            if len(heb.findall(t)) >= 4: out.setdefault(t, f)
    return out
host = texts([p for p in (root / "host").rglob("*") if p.suffix in (".cpp", ".h")])
web = texts([p for p in (root / "web").rglob("*.js")])
both = sorted(set(host) & set(web))
for t in both: print(f"{t}\t{host[t].relative_to(root)}\t{web[t].relative_to(root)}")
print(len(both), "texts in both", file=sys.stderr)
