#include "app/copy_folder_names.h"

#include <gtest/gtest.h>

namespace zandrel::testing {
namespace {

TEST(CopyFolderNames, HostAndPageFoldersNameThePageSafely) {
  struct Case {
    const char* address;
    const char* host;
    const char* page;
  };
  const Case cases[] = {
      {"https://example.org/a/", "example.org", "example.org_a"},
      {"http://127.0.0.1:8080/", "127.0.0.1_8080", "127.0.0.1_8080"},
      {"http://127.0.0.1:8080/d/index.html", "127.0.0.1_8080", "127.0.0.1_8080_d_index.html"},
      // One page however it is written: scheme and host case, the default port, dot segments.
      {"HTTP://Example.ORG:80/x/../b.html", "example.org", "example.org_b.html"},
      {"  http://h/p.html\xE3\x80\x80", "h", "h_p.html"},
      // The query tells pages apart; the fragment does not.
      {"http://h/list.php?id=2&page=3#top", "h", "h_list.php_id=2_page=3"},
      // A user name and password never reach a folder name.
      {"http://user:secret@h:81/", "h_81", "h_81"},
      {"http://[::1]:8080/a", "[_1]_8080", "[_1]_8080_a"},
      // Nothing that climbs out of the folder or hides a name.
      {"http://../", "page", "page"},
      {"http:///x.html", "page", "page_x.html"},
      {"http://h/a b/\x01\x7f<>|*", "h", "h_a_b"},
      {"http://h/%E4%B8%AD/\xE4\xB8\xAD.html", "h", "h_%E4%B8%AD_\xE4\xB8\xAD.html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostFolderName(c.address), c.host) << c.address;
    EXPECT_EQ(PageFolderName(c.address), c.page) << c.address;
  }
}

TEST(CopyFolderNames, ALongPathIsCutBetweenCharacters) {
  std::string path;
  for (int i = 0; i < 150; ++i) path += "\xE4\xB8\xAD";  // 450 bytes of one three-byte letter
  const std::string name = PageFolderName("http://h/" + path);
  EXPECT_LE(name.size(), 200u);
  EXPECT_GE(name.size(), 190u);
  EXPECT_EQ((name.size() - 2) % 3, 0u) << "cut inside a letter";
}

}  // namespace
}  // namespace zandrel::testing
