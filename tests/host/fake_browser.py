# A stand-in for the printing browser, for the export tests. Started as
#   python3 fake_browser.py MODE LOG [browser arguments...]
# it appends its arguments to LOG (one per line, each start closed by a line "--") and then:
#  - started with --print-to-pdf=FILE (the command-line path): writes 1200 bytes to FILE and ends;
#  - started with --remote-debugging-pipe: reads DevTools commands from descriptor 3 and answers on
#    descriptor 4, NUL-terminated JSON, as the browser does, in the way MODE says:
#      pipe          answers everything; the PDF is 1200 bytes that name the address
#      fetch         the same, but the page is fetched from the address, and the PDF holds its text
#      small         the PDF is 999 bytes
#      die-at-print  ends when asked to print
#      hang-at-print never answers the print
#      slow-print    answers the print after 1.5 s
#      slow-load     answers a page's load after 1 s
#      crash-after-print  like pipe, but a tab's page crashes once it has printed: the tab's
#                    session answers nothing but errors from then on
#      large         like pipe, but every page it loads holds 30,000 elements (a kit of many sheets)
#      parts         like pipe, but a tab whose page is cut to part i of a print in parts (the
#                    program's Runtime.evaluate of the cut) prints fixtures/pdf-join-a.pdf for an
#                    even i and pdf-join-b.pdf for an odd one; the browser contexts it makes and
#                    disposes of are noted in LOG.contexts, the cuts in LOG.cuts
#      parts-fail    the same, but the print of part 1 fails
#      no-pipe       an old browser: ends at once without a word on the pipe
#      mute          an old browser: never answers, never ends
# Started with a page address (about:blank) it opens with that one tab, T0, as the browser does.
# Every tab a print takes (attaches to) is noted as a line in LOG.tabs, and every page it loads
# (its address) as a line in LOG.loads.
import base64
import json
import os
import re
import sys
import time
import urllib.request

mode, log = sys.argv[1], sys.argv[2]
args = sys.argv[3:]
with open(log, "a", encoding="utf-8") as f:
    f.write("".join(a + "\n" for a in args) + "--\n")

for a in args:
    if a.startswith("--print-to-pdf="):
        with open(a[len("--print-to-pdf="):], "wb") as out:
            out.write(b"%PDF-1.4\n" + b"%" * (1200 - 15) + b"%%EOF\n")
        sys.exit(0)

if "--remote-debugging-pipe" not in args or mode == "no-pipe":
    sys.exit(0)
if mode == "mute":
    time.sleep(300)
    sys.exit(0)


def send(message):
    os.write(4, json.dumps(message).encode() + b"\0")


def pdf_of(text):
    body = ("%PDF-1.4\n" + text + "\n").encode()
    return body + b"%" * max(0, 1200 - len(body) - 6) + b"%%EOF\n"


address = ""
page = ""
buffer = b""
tabs = 0
start_tab = "about:blank" in args  # its tab T0 is there, not yet taken
crashed = set()  # sessions whose page has crashed
cuts = {}  # session: the part its page was cut to
contexts = 0
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def note(suffix, line):
    with open(log + suffix, "a", encoding="utf-8") as f:
        f.write(line + "\n")
while True:
    chunk = os.read(3, 65536)
    if not chunk:
        sys.exit(0)  # our pipe closed: the browser ends with its user
    buffer += chunk
    while b"\0" in buffer:
        raw, buffer = buffer.split(b"\0", 1)
        m = json.loads(raw)
        method, params, session = m["method"], m.get("params", {}), m.get("sessionId")
        result = {}
        if session in crashed:
            send({"id": m["id"], "sessionId": session, "error": {"code": -32001, "message": "Session with given id not found."}})
            continue
        if method == "Browser.getVersion":
            result = {"product": "FakeBrowser/1.0"}
        elif method == "Target.getTargets":
            result = {"targetInfos": [{"targetId": "T0", "type": "page", "url": "about:blank", "attached": False}]
                      if start_tab else []}
        elif method == "Target.createBrowserContext":
            contexts += 1
            result = {"browserContextId": "C%d" % contexts}
            note(".contexts", "create C%d" % contexts)
        elif method == "Target.disposeBrowserContext":
            note(".contexts", "dispose " + params["browserContextId"])
        elif method == "Target.createTarget":
            tabs += 1
            result = {"targetId": "T%d" % tabs}
        elif method == "Target.attachToTarget":
            if params["targetId"] == "T0":
                start_tab = False
            with open(log + ".tabs", "a", encoding="utf-8") as f:
                f.write(params["targetId"] + "\n")
            result = {"sessionId": "S" + params["targetId"][1:]}
        elif method == "Page.navigate":
            if mode == "slow-load":
                time.sleep(1)
            address = params["url"]
            cuts.pop(session, None)  # a page loaded anew is whole
            with open(log + ".loads", "a", encoding="utf-8") as f:
                f.write(address + "\n")
            if mode == "fetch":
                page = urllib.request.urlopen(address).read().decode()
            result = {"frameId": "F1", "loaderId": "L1"}
        elif method == "Runtime.evaluate" and mode == "large":
            result = {"result": {"type": "number", "value": 30000}}
        elif method == "Runtime.evaluate" and mode.startswith("parts") and "getElementById(\"sheets\")" in params["expression"]:
            part, parts = re.search(r"\}\)\((\d+), (\d+)\)$", params["expression"]).groups()
            cuts[session] = int(part)
            note(".cuts", "%s/%s" % (part, parts))
            result = {"result": {"type": "number", "value": 5}}
        elif method == "Page.printToPDF":
            if mode == "die-at-print":
                sys.exit(1)
            if mode == "hang-at-print":
                continue
            if mode == "slow-print":
                time.sleep(1.5)
            if mode.startswith("parts") and session in cuts:
                if mode == "parts-fail" and cuts[session] == 1:
                    send({"id": m["id"], "sessionId": session, "error": {"code": -32000, "message": "Printing failed"}})
                    continue
                name = "pdf-join-a.pdf" if cuts[session] % 2 == 0 else "pdf-join-b.pdf"
                with open(os.path.join(FIXTURES, name), "rb") as f:
                    send({"id": m["id"], "sessionId": session, "result": {"data": base64.b64encode(f.read()).decode()}})
                continue
            data = b"%PDF" + b"x" * 995 if mode == "small" else pdf_of(page if mode == "fetch" else address)
            result = {"data": base64.b64encode(data).decode()}
            if mode == "crash-after-print":
                crashed.add(session)
        reply = {"id": m["id"], "result": result}
        if session:
            reply["sessionId"] = session
        send(reply)
        if method == "Page.navigate":
            # An event of another loading first: only the load of this navigation counts.
            send({"method": "Page.lifecycleEvent", "sessionId": session,
                  "params": {"name": "load", "loaderId": "L0", "frameId": "F1"}})
            send({"method": "Page.lifecycleEvent", "sessionId": session,
                  "params": {"name": "load", "loaderId": "L1", "frameId": "F1"}})
