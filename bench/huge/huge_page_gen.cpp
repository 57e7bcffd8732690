// The very large page of the memory benchmark: about 50 MB of text with 500,000 <img> references
// to 5,000 image files, each written its own way ("d17/../img/p00042.png"), so that every
// reference is a match of its own for the scans and every image is downloaded a hundred times:
// once from the server, then from the saved file.
//   huge_page_gen FOLDER [REFERENCES] [PAGE_MB] [FILES]
// writes FOLDER/huge/index.html and FOLDER/huge/img/, and prints one line describing them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "site/big_page.h"

int main(int argc, char** argv) {
  using namespace zandrel::bench;
  if (argc < 2) {
    std::fprintf(stderr, "usage: huge_page_gen FOLDER [REFERENCES] [PAGE_MB] [FILES]\n");
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "huge";
  const long references = argc > 2 ? std::atol(argv[2]) : 500000;
  const long pageBytes = (argc > 3 ? std::atol(argv[3]) : 50) * 1000 * 1000;
  const long files = argc > 4 ? std::atol(argv[4]) : 5000;
  const long spellings = (references + files - 1) / files;
  std::filesystem::create_directories(folder / "img");

  Random random(42);
  for (long i = 0; i < files; ++i) {
    std::ofstream out(folder / "img" / ("p" + Padded(static_cast<int>(i), 5) + ".png"),
                      std::ios::binary);
    out << BinaryBody("png", 200 + random.Below(800), random);
  }

  std::ofstream page(folder / "index.html", std::ios::binary);
  std::string head =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Catalogue</title></head>\n"
      "<body>\n";
  page << head;
  long written = static_cast<long>(head.size());
  const long textPerReference = pageBytes / references - 60;
  for (long r = 0; r < references; ++r) {
    // Reference r names file r % files, spelled the (r / files)-th way.
    const long file = r % files, spelling = r / files % spellings;
    std::string line = "<p>" + Words(textPerReference > 0 ? textPerReference : 1, random) +
                       " <img src=\"d" + std::to_string(spelling) + "/../img/p" +
                       Padded(static_cast<int>(file), 5) + ".png\" alt=\"\"></p>\n";
    page << line;
    written += static_cast<long>(line.size());
  }
  page << "</body></html>\n";
  std::printf("huge: %ld bytes, %ld references to %ld files, each written %ld ways\n", written + 15,
              references, files, spellings);
  return 0;
}
