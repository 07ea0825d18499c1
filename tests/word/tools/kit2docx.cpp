// Test helper: turns a kit JSON file into a Word kit, as the export route would, so script tests
// and people can open the result in a word processor.
//   kit2docx KIT.json OUT.docx [OPTIONS]
// OPTIONS is a comma-separated list of guide, pages, keys, hints, labels, diploma, two, answers and
// team=N (one team's set, from 0); "all" (the six sections, the default) or "none"; with
// pictures=DIR, the stations' pictures are read from DIR/<id>.jpg (or .png), as from the store.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "kit.h"
#include "word/docx.h"

int main(int argc, char **argv) {
  if (argc < 3 || argc > 4) {
    std::cerr
        << "usage: kit2docx KIT.json OUT.docx [guide,pages,keys,hints,labels,diploma,two,answers,team=N|all|none]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "kit2docx: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();

  PrintOptions options;
  std::string pictures;
  const std::pair<std::string, bool *> names[] = {{"guide", &options.guide},   {"pages", &options.pages},
                                                  {"keys", &options.keys},     {"hints", &options.hints},
                                                  {"labels", &options.labels}, {"diploma", &options.diploma},
                                                  {"two", &options.two},       {"answers", &options.answers}};
  const std::string list = argc == 4 ? argv[3] : "all";
  if (list == "all" || list.starts_with("all,")) {
    for (int i = 0; i < 6; ++i) *names[i].second = true;
  }
  if (list != "all") {
    std::stringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
      if (item.empty() || item == "none" || item == "all") continue;
      bool known = false;
      for (const auto &[name, flag] : names)
        if (item == name) *flag = known = true;
      if (item.starts_with("pictures=")) {
        pictures = item.substr(9);
        known = true;
      }
      if (item.starts_with("team=") && item.size() > 5 &&
          item.find_first_not_of("0123456789", 5) == std::string::npos) {
        options.team = std::stoll(item.substr(5));
        known = true;
      }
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
  const word::PictureReader reader = [&](std::string_view id, std::string &data, std::string &type) {
    for (const char *ext : {".jpg", ".png"}) {
      std::ifstream file(pictures + "/" + std::string(id) + ext, std::ios::binary);
      if (!file) continue;
      std::stringstream s;
      s << file.rdbuf();
      data = s.str(), type = ext[1] == 'j' ? "image/jpeg" : "image/png";
      return true;
    }
    return false;
  };
  if (Error err = buildDocx(kit, options, pictures.empty() ? word::PictureReader() : reader, bytes)) {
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
