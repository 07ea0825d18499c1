// Joining PDF files printed in parts. The fixtures pdf-join-a.pdf (two pages: a picture whose alt
// text and a title that hold "12 0 R", parentheses and backslashes; two tables) and pdf-join-b.pdf
// (one page, a table whose header IDs meet a's) were printed by Chromium from the .html beside
// them:
//   chromium --headless --no-pdf-header-footer --print-to-pdf=pdf-join-a.pdf pdf-join-a.html
// The joined files are checked with poppler (pdfinfo, pdftotext, pdftoppm) and qpdf, as a reader
// would see them; a test whose tool is missing skips itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "pdf_join.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string fixture(const char *name) {
  return readFile(fs::path(RIDDLEHALL_SOURCE_DIR) / "tests/host/fixtures" / name);
}

bool haveTool(const char *name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

#define NEED_TOOLS(...)                                                                                                \
  for (const char *tool : {__VA_ARGS__})                                                                               \
    if (!haveTool(tool)) GTEST_SKIP() << tool << " is not installed (apt-get install qpdf poppler-utils)";

// Runs a shell command; its standard output, and its exit status in `status`.
std::string run(const std::string &command, int *status = nullptr) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int st = pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

// A folder of its own for each test's files.
class Scratch {
public:
  Scratch() {
    char tmpl[] = "/tmp/pdf-join-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string write(const std::string &name, const std::string &bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  fs::path dir() const { return dir_; }

private:
  fs::path dir_;
};

std::string pdfinfoField(const std::string &path, const std::string &field) {
  const std::string info = run("pdfinfo '" + path + "' 2>/dev/null");
  const size_t at = info.find(field + ":");
  if (at == std::string::npos) return "";
  size_t from = info.find_first_not_of(' ', at + field.size() + 1);
  return info.substr(from, info.find('\n', from) - from);
}

// A PDF read through qpdf's JSON: objects by reference ("12 0 R"), strings as qpdf writes them
// ("u:text").
struct Doc {
  json objects;
  json trailer;

  static Doc read(const std::string &path) {
    Doc d;
    const json all = json::parse(run("qpdf --json=2 --json-key=qpdf '" + path + "'"));
    d.objects = all["qpdf"][1];
    d.trailer = d.objects["trailer"]["value"];
    return d;
  }
  const json &at(const json &ref) const {
    static const json none;
    if (!ref.is_string()) return ref;
    const auto it = objects.find("obj:" + ref.get<std::string>());
    if (it == objects.end()) return none;
    return it->contains("value") ? (*it)["value"] : (*it)["stream"]["dict"];
  }
  const json &catalog() const { return at(trailer["/Root"]); }
  const json &structRoot() const { return at(catalog()["/StructTreeRoot"]); }

  // The leaves of a number tree or name tree, in order, each node's /Limits checked.
  void tree(const json &node, const char *pairs, std::vector<std::pair<json, json>> &out) const {
    const json &n = at(node);
    if (n.contains("/Kids"))
      for (const json &kid : n["/Kids"]) tree(kid, pairs, out);
    if (n.contains(pairs)) {
      const json &list = n[pairs];
      for (size_t i = 0; i + 1 < list.size(); i += 2) out.emplace_back(list[i], list[i + 1]);
      if (n.contains("/Limits") && list.size() >= 2) {
        EXPECT_EQ(n["/Limits"].at(0), list.at(0));
        EXPECT_EQ(n["/Limits"].at(1), list.at(list.size() - 2));
      }
    }
  }
  // The nearest element of kind `s` (e.g. "/Table") at or above `el`, or null.
  json above(json el, const char *s) const {
    for (int i = 0; i < 100; ++i) {
      const json &e = at(el);
      if (!e.is_object()) break;
      if (e.value("/S", "") == s) return el;
      el = e.value("/P", json());
    }
    return json();
  }
  void pages(const json &node, std::vector<std::string> &out) const {
    const json &n = at(node);
    if (n["/Type"] == "/Pages") {
      for (const json &kid : n["/Kids"]) {
        EXPECT_EQ(at(kid)["/Parent"], node);
        pages(kid, out);
      }
    } else
      out.push_back(node.get<std::string>());
  }
};

// What the checks of one joined file need to know about each of its parts.
struct Joined {
  Scratch scratch;
  std::vector<std::string> partPaths;
  std::string path;
};

void joinInto(Joined &j, const std::vector<std::string> &parts) {
  for (size_t k = 0; k < parts.size(); ++k)
    j.partPaths.push_back(j.scratch.write("part" + std::to_string(k) + ".pdf", parts[k]));
  std::string out;
  const Error e = joinPdfs(parts, out);
  ASSERT_FALSE(e) << e.message();
  j.path = j.scratch.write("joined.pdf", out);
}

int pageCount(const std::string &path) { return std::atoi(pdfinfoField(path, "Pages").c_str()); }

// Part 0, part 1 and part 0 again: every ID of the third part is taken by the first, one of the
// second's too.
std::vector<std::string> printedParts() {
  return {fixture("pdf-join-a.pdf"), fixture("pdf-join-b.pdf"), fixture("pdf-join-a.pdf")};
}

TEST(PdfJoin, PrintedPartsReadAsOneDocumentWithTheirPagesTextAndLooksInOrder) {
  NEED_TOOLS("qpdf", "pdfinfo", "pdftotext", "pdftoppm");
  Joined j;
  joinInto(j, printedParts());
  if (HasFatalFailure()) return;

  int status = -1;
  const std::string check = run("qpdf --check '" + j.path + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << check; // 3 would be warnings
  EXPECT_EQ(pageCount(j.path), 5);
  EXPECT_EQ(pdfinfoField(j.path, "Tagged"), "yes");
  EXPECT_EQ(pdfinfoField(j.path, "Title"), "Kit (one) \\ 12 0 R ((x))");

  std::string partsText;
  for (const std::string &p : j.partPaths) partsText += run("pdftotext '" + p + "' -");
  EXPECT_EQ(run("pdftotext '" + j.path + "' -"), partsText);
  EXPECT_NE(partsText.find("Part two"), std::string::npos);

  // Each page renders exactly as that page of its part.
  int page = 1;
  for (const std::string &p : j.partPaths)
    for (int own = 1, n = pageCount(p); own <= n; ++own, ++page) {
      const std::string mine = run("pdftoppm -r 40 -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                                   j.path + "'"),
                        theirs = run("pdftoppm -r 40 -f " + std::to_string(own) + " -l " + std::to_string(own) + " '" +
                                     p + "'");
      EXPECT_GT(mine.size(), 1000u);
      EXPECT_TRUE(mine == theirs) << "page " << page << " differs from page " << own << " of " << p;
    }
}

TEST(PdfJoin, TagsFormOneStructureTreeOverThePagesInOrder) {
  NEED_TOOLS("qpdf");
  Joined j;
  joinInto(j, printedParts());
  if (HasFatalFailure()) return;
  const Doc d = Doc::read(j.path);
  const json &catalog = d.catalog();
  EXPECT_EQ(catalog["/Lang"], "u:he");
  EXPECT_EQ(catalog["/MarkInfo"]["/Marked"], true);
  EXPECT_EQ(catalog["/ViewerPreferences"]["/DisplayDocTitle"], true);

  const json &root = d.structRoot();
  const json rootRef = catalog["/StructTreeRoot"];
  ASSERT_EQ(root["/K"].size(), 3u);
  for (const json &doc : root["/K"]) {
    EXPECT_EQ(d.at(doc)["/S"], "/Document");
    EXPECT_EQ(d.at(doc)["/P"], rootRef);
  }
  // Every part's keys: 2 + 1 + 2 pages, each page its own key.
  EXPECT_EQ(root["/ParentTreeNextKey"], 5);

  // Each page's /StructParents names the elements drawn on that very page, and the elements under
  // each part's Document are those of that part's pages.
  std::vector<std::pair<json, json>> parentTree;
  d.tree(root["/ParentTree"], "/Nums", parentTree);
  std::map<int, json> byKey;
  for (auto &[k, v] : parentTree) {
    EXPECT_TRUE(byKey.empty() || k.get<int>() > byKey.rbegin()->first) << "keys out of order";
    byKey[k.get<int>()] = v;
  }
  std::vector<std::string> pages;
  d.pages(catalog["/Pages"], pages);
  ASSERT_EQ(pages.size(), 5u);
  std::set<int> keys;
  for (size_t i = 0; i < pages.size(); ++i) {
    const int key = d.at(pages[i])["/StructParents"];
    keys.insert(key);
    ASSERT_TRUE(byKey.count(key)) << "page " << i;
    const json &elements = d.at(byKey[key]);
    ASSERT_FALSE(elements.empty());
    for (const json &el : elements) {
      if (el.is_null()) continue;
      EXPECT_EQ(d.at(el)["/Pg"], pages[i]) << "page " << i;
      // Up the tree from the element to the Document of the page's own part.
      EXPECT_EQ(d.above(el, "/Document"), root["/K"].at(i < 2 ? 0 : i < 3 ? 1 : 2)) << "page " << i;
    }
  }
  EXPECT_EQ(keys.size(), 5u);

  // IDs: unique, sorted, each naming the element that carries it; the third part's (all taken by
  // the first) renamed, and the table cells' /Headers following them.
  std::vector<std::pair<json, json>> ids;
  d.tree(root["/IDTree"], "/Names", ids);
  std::set<std::string> names;
  std::string last;
  for (auto &[k, v] : ids) {
    const std::string name = k;
    EXPECT_LT(last, name);
    last = name;
    names.insert(name);
    EXPECT_EQ(d.at(v)["/ID"], k);
    EXPECT_EQ(d.at(v)["/S"], "/TH");
  }
  EXPECT_EQ(ids.size(), 3u + 2u + 3u);
  size_t headers = 0;
  for (const auto &[ref, obj] : d.objects.items()) {
    const json &v = obj.contains("value") ? obj["value"] : json();
    if (!v.is_object() || !v.contains("/A")) continue;
    for (const json &attr : v["/A"])
      if (attr.is_object() && attr.contains("/Headers"))
        for (const json &h : attr["/Headers"]) {
          ++headers;
          EXPECT_TRUE(names.count(h)) << ref << " names " << h;
          // A cell and the header it names sit in the same table.
          for (auto &[k, hv] : ids) {
            if (k != h) continue;
            const json table = d.above(hv, "/Table");
            EXPECT_FALSE(table.is_null());
            EXPECT_EQ(table, d.above(json(ref.substr(4)), "/Table"));
          }
        }
  }
  EXPECT_EQ(headers, 3u + 2u + 3u);

  // The texts that look like references or hold parentheses and backslashes are as they were.
  size_t alts = 0;
  for (const auto &[ref, obj] : d.objects.items())
    if (obj.contains("value") && obj["value"].is_object() && obj["value"].contains("/Alt")) {
      EXPECT_EQ(obj["value"]["/Alt"], "u:Picture (of) \\ 12 0 R ) here");
      ++alts;
    }
  EXPECT_EQ(alts, 2u);
}

// --- small PDFs made here --------------------------------------------------------------------

// A PDF of the given objects (numbered from 1) with its cross-reference table and trailer.
std::string makePdf(const std::vector<std::string> &objects, const std::string &trailer) {
  std::string out = "%PDF-1.4\n%\xD3\xEB\xE9\xE1\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char line[24];
  for (size_t o : offsets) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  out += "trailer\n<<" + trailer + ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF";
  return out;
}

std::string stream(const std::string &dict, const std::string &bytes) {
  return "<<" + dict + "/Length " + std::to_string(bytes.size()) + ">> stream\n" + bytes + "\nendstream";
}

std::string content(const std::string &word) {
  return "/P <</MCID 0>> BDC BT /F1 20 Tf 20 40 Td (" + word + ") Tj ET EMC\n% (1 0 R) 5 0 R ) in a comment\n";
}

// One tagged page that says `word`, with a figure whose alt text is `alt`; its parent tree is a
// root with /Kids, its page's key is 7 (keys 0..7, next key 8), and its one ID is `id`.
std::vector<std::string> taggedObjects(const std::string &word, const std::string &alt, const std::string &id) {
  return {
      "<</Title " + alt + ">>", // 1 info
      "<</Type /Catalog /Pages 3 0 R /StructTreeRoot 6 0 R /Lang (he) % 9 0 R\n"
      "/MarkInfo <</Marked true>>>>",            // 2
      "<</Type /Pages /Count 1 /Kids [4 0 R]>>", // 3
      "<</Type /Page /Parent 3 0 R /MediaBox [0 0 200 100] /Contents 5 0 R /StructParents 7\n"
      "/Resources <</Font <</F1 <</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>>>>>>>",        // 4
      stream("", content(word)),                                                                    // 5
      "<</Type /StructTreeRoot /K [7 0 R] /ParentTree 9 0 R /ParentTreeNextKey 8 /IDTree 11 0 R>>", // 6
      "<</Type /StructElem /S /Document /P 6 0 R /K [8 0 R]>>",                                     // 7
      "<</Type /StructElem /S /Figure /P 7 0 R /Pg 4 0 R /K 0 /ID " + id + " /Alt " + alt +
          " /ActualText <3132203020522928>>>",                         // 8
      "<</Kids [10 0 R]>>",                                            // 9
      "<</Limits [7 7] /Nums [7 [8 0 R]]>>",                           // 10
      "<</Kids [12 0 R]>>",                                            // 11
      "<</Limits [" + id + " " + id + "] /Names [" + id + " 8 0 R]>>", // 12
  };
}

const char *const kTaggedTrailer = "/Size 13 /Root 2 0 R /Info 1 0 R";

std::string taggedPdf(const std::string &word, const std::string &alt, const std::string &id) {
  return makePdf(taggedObjects(word, alt, id), kTaggedTrailer);
}

TEST(PdfJoin, ReferencesAreRenumberedOnlyOutsideStringsStreamsAndComments) {
  NEED_TOOLS("qpdf", "pdftotext");
  // Strings that look like references, with nested parentheses, escapes and a hex string.
  const std::string alt = "(Clue \\(12 0 R\\) (nested (8 0 R)) \\\\ back\\\\slash \\) 3 0 R)";
  Joined j;
  joinInto(j, {taggedPdf("First", alt, "(fig)"), taggedPdf("Second", alt, "(fig)"),
               taggedPdf("Third", "<4869>", "<666967>")});
  if (HasFatalFailure()) return;
  int status = -1;
  const std::string check = run("qpdf --check '" + j.path + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_EQ(run("pdftotext '" + j.path + "' -"), "First\n\n\fSecond\n\n\fThird\n\n\f");

  const std::string joined = readFile(j.path);
  EXPECT_NE(joined.find("/Alt " + alt), std::string::npos) << "the alt text is not copied as written";
  EXPECT_NE(joined.find("% (1 0 R) 5 0 R ) in a comment\n"), std::string::npos) << "stream bytes changed";
  EXPECT_EQ(joined.rfind("%PDF-1.4\n%\xD3\xEB\xE9\xE1\n", 0), 0u);

  const Doc d = Doc::read(j.path);
  EXPECT_EQ(d.at(d.trailer["/Info"])["/Title"], "u:Clue (12 0 R) (nested (8 0 R)) \\ back\\slash ) 3 0 R");
  const json &root = d.structRoot();
  EXPECT_EQ(root["/ParentTreeNextKey"], 24);
  std::vector<std::pair<json, json>> parentTree, ids;
  d.tree(root["/ParentTree"], "/Nums", parentTree);
  d.tree(root["/IDTree"], "/Names", ids);
  std::vector<std::string> pages;
  d.pages(d.catalog()["/Pages"], pages);
  ASSERT_EQ(pages.size(), 3u);
  ASSERT_EQ(parentTree.size(), 3u);
  ASSERT_EQ(ids.size(), 3u);
  const std::vector<std::string> idNames = {"u:fig", "u:p1-fig", "u:p2-fig"};
  for (size_t k = 0; k < 3; ++k) {
    // Keys 7, 15, 23: each part's shifted by the next keys of the parts before it.
    EXPECT_EQ(d.at(pages[k])["/StructParents"], 7 + 8 * int(k));
    EXPECT_EQ(parentTree[k].first, 7 + 8 * int(k));
    const json figure = d.at(parentTree[k].second).at(0);
    EXPECT_EQ(d.at(figure)["/Pg"], pages[k]);
    EXPECT_EQ(d.at(figure)["/ActualText"], "u:12 0 R)(");
    EXPECT_EQ(ids[k].first, idNames[k]);
    EXPECT_EQ(ids[k].second, figure);
    EXPECT_EQ(d.at(figure)["/ID"], idNames[k]);
  }
}

// Parts that are odd but readable join into a file that reads, with every page.
TEST(PdfJoin, OddPartsStillJoinIntoAFileThatReads) {
  const std::string good = taggedPdf("Word", "(alt)", "(id)");
  // The tagged part with `from` replaced by `to` in its objects, its cross-reference table made anew.
  auto replaced = [](const std::string &, const std::string &from, const std::string &to) {
    std::vector<std::string> objects = taggedObjects("Word", "(alt)", "(id)");
    bool found = false;
    for (std::string &o : objects)
      if (const size_t at = o.find(from); !found && at != std::string::npos) {
        o.replace(at, from.size(), to);
        found = true;
      }
    EXPECT_TRUE(found) << from;
    return makePdf(objects, kTaggedTrailer);
  };
  std::string twice; // 600 entries, 300 keys
  for (int round = 0; round < 2; ++round)
    for (int key = 0; key < 300; ++key) twice += std::to_string(key) + " [8 0 R] ";
  const struct {
    const char *what;
    std::string part;
  } cases[] = {
      {"parent tree keys listed twice", replaced(good, "/Limits [7 7] /Nums [7 [8 0 R]]", "/Nums [" + twice + "]")},
      {"a parent tree key listed twice", replaced(good, "/Nums [7 [8 0 R]]", "/Nums [7 [8 0 R] 7 [8 0 R]]")},
      {"an ID listed twice", replaced(good, "/Names [(id) 8 0 R]", "/Names [(id) 8 0 R (id) 8 0 R]")},
      {"no ID tree", replaced(good, " /IDTree 11 0 R", "")},
      {"the top element not in an array", replaced(good, "/K [7 0 R]", "/K 7 0 R")},
      {"a reference to an object that is not there", replaced(good, "/K [8 0 R]", "/K [8 0 R 99 0 R]")},
      {"a parent tree that loops", replaced(good, "/Kids [10 0 R]", "/Kids [10 0 R 9 0 R]")},
      {"untagged", replaced(good, "/StructTreeRoot 6 0 R", "")},
  };
  const bool qpdf = haveTool("qpdf");
  Scratch scratch;
  for (const auto &c : cases) {
    std::string out, again;
    const Error e = joinPdfs({good, c.part, good}, out);
    ASSERT_FALSE(e) << c.what << ": " << e.message();
    EXPECT_FALSE(joinPdfs({out, out}, again)) << c.what;
    if (qpdf) {
      int status = -1;
      const std::string check = run("qpdf --check '" + scratch.write("joined.pdf", out) + "' 2>&1", &status);
      EXPECT_EQ(status, 0) << c.what << ": " << check;
      EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << c.what << ": " << check;
    }
  }
}

TEST(PdfJoin, OnePartIsKeptAsItIs) {
  const std::string a = fixture("pdf-join-a.pdf");
  ASSERT_GT(a.size(), 1000u);
  std::string out;
  ASSERT_FALSE(joinPdfs({a}, out));
  EXPECT_TRUE(out == a);
}

TEST(PdfJoin, InputThatCannotBeReadIsRefused) {
  const std::string good = taggedPdf("Word", "(alt)", "(id)");
  const std::string a = fixture("pdf-join-a.pdf");
  auto replaced = [](std::string s, const std::string &from, const std::string &to) {
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  const size_t xref = good.rfind("startxref\n") + 10;
  const std::string length = "/Length " + std::to_string(content("Word").size());
  std::string deep = "[";
  for (int i = 0; i < 5000; ++i) deep += "[<<";
  const struct {
    const char *what;
    std::string part;
  } cases[] = {
      {"empty", ""},
      {"not a PDF", "hello world, 1 0 R"},
      {"cut before its cross-reference table", good.substr(0, good.size() / 2)},
      {"cut inside startxref", good.substr(0, xref - 4)},
      {"printed part cut in half", a.substr(0, a.size() / 2) + a.substr(a.size() - 200)},
      {"cross-reference table moved",
       good.substr(0, xref) + std::to_string(std::stoul(good.substr(xref)) + 3) + "\n%%EOF"},
      {"object not where listed", replaced(good, "3 0 obj\n<</Type /Pages", "5 0 obj\n<</Type /Pages")},
      {"stream length short", replaced(good, length, length.substr(0, length.size() - 1) + " ")},
      {"stream length past the end", replaced(good, length, "/Length 99999999")},
      {"stream length indirect", replaced(good, length, "/Length 3 0 R")},
      {"string never closed", replaced(good, "/Title (alt)", "/Title ((lt)")},
      {"dictionary never closed", replaced(good, "/Count 1 /Kids [4 0 R]>>", "/Count 1 /Kids [4 0 R]  ")},
      {"nested without end", replaced(good, "<</Title (alt)>>", deep)},
      {"cross-reference table for 4 billion objects", replaced(good, "xref\n0 13", "xref\n0 4000000000")},
      {"object number too large", replaced(good, "xref\n0 13", "xref\n4000000000 13")},
      {"no catalog", replaced(good, "/Root 2 0 R", "/Root 3 0 R")},
      {"no page tree", replaced(good, "/Pages 3 0 R /Struct", "/Pages 4 0 R /Struct")},
      {"updated file", replaced(good, "/Size 13", "/Size 13 /Prev 9")},
      {"encrypted", replaced(good, "/Size 13", "/Size 13 /Encrypt 1 0 R")},
      {"cross-reference stream", replaced(good, "\nxref\n", "\nxrfe\n")},
  };
  std::string out;
  EXPECT_TRUE(joinPdfs({}, out)) << "no parts";
  for (const auto &c : cases) {
    for (const std::vector<std::string> &parts : {std::vector<std::string>{c.part}, {good, c.part}, {c.part, good}}) {
      const Error e = joinPdfs(parts, out);
      EXPECT_TRUE(e) << c.what << " (" << parts.size() << " parts)";
      EXPECT_EQ(e.kind(), ErrorKind::internal) << c.what;
      EXPECT_FALSE(e.message().empty()) << c.what;
    }
  }
  ASSERT_FALSE(joinPdfs({good, good}, out)) << "the good part itself is read";
}

} // namespace
