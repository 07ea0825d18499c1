// Test helper: turns a kit JSON file into a Word kit, as the export route would, so script tests
// and people can open the result in a word processor.
//   kit2docx KIT.json OUT.docx [OPTIONS]
// OPTIONS is a comma-separated list of guide, pages, keys, hints, labels, diploma; "all" (the
// default) or "none".
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "kit.h"
#include "word/docx.h"

int main(int argc, char **argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: kit2docx KIT.json OUT.docx [guide,pages,keys,hints,labels,diploma|all|none]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "kit2docx: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();

  const std::string names[] = {"guide", "pages", "keys", "hints", "labels", "diploma"};
  bool on[6] = {true, true, true, true, true, true};
  const std::string list = argc == 4 ? argv[3] : "all";
  if (list != "all") {
    for (bool &b : on) b = false;
    std::stringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
      if (item.empty() || item == "none") continue;
      bool known = false;
      for (int i = 0; i < 6; ++i)
        if (item == names[i]) on[i] = known = true;
      if (!known) {
        std::cerr << "kit2docx: unknown option " << item << "\n";
        return 2;
      }
    }
  }

  Kit kit;
  if (Error err = decodeKit(text.str(), kit)) {
    std::cerr << "kit2docx: " << err.message() << "\n";
    return 1;
  }
  if (Error err = valid(kit)) {
    std::cerr << "kit2docx: " << err.message() << "\n";
    return 1;
  }
  std::string bytes;
  if (Error err = buildDocx(kit, on[0], on[1], on[2], on[3], on[4], on[5], bytes)) {
    std::cerr << "kit2docx: " << err.message() << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    std::cerr << "kit2docx: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
