// The page address in every form a user may type: with and without a scheme, with user info, an
// IPv6 host, a query, a fragment, backslashes. Whatever the form, one download at a time and
// several at once give the same page, the same local files and the same requests.
#include <memory>
#include <set>

#include "integration/grab_fixture.h"

namespace zandrel::testing {
namespace {

const std::string kGif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);

void ServeSite(TestServer& server) {
  server.Serve("/d/index.html",
               "<html><head><link rel=\"stylesheet\" href=\"css/main.css\">\n"
               "<script src=\"js/s.js\"></script></head><body>\n"
               "<img src=\"img/a.gif\"> <img src=\"../d/img/b.gif\"> <img src=\"/d/img/c.gif\">\n"
               "<img src=\"img\\e.gif\"> <img src=\"img/q.gif?v=1\"> <img src=\"./img/a.gif\">\n"
               "</body></html>\n",
               "text/html");
  server.Serve("/d/css/main.css", ".x{background:url(../img/bg.gif)}\n.y{background:url(f.gif)}\n");
  server.Serve("/d/js/s.js", "var s = '<img src=\"img/g.gif\">';\n");
  for (const char* name : {"a", "b", "c", "e", "q", "bg", "g"})
    server.Serve("/d/img/" + std::string(name) + ".gif", kGif);
  server.Serve("/d/css/f.gif", kGif);
}

struct Copy {
  GrabOutcome outcome;
  std::map<std::string, std::string> files;  // every saved file, relative to the save folder
  std::set<std::string> requests;            // the request targets the server received
};

class AddressFormsTest : public GrabTest {
 protected:
  Copy GrabCopy(TestServer& site, const std::string& address, SaveLayout layout, int jobs) {
    std::filesystem::remove_all(dir.path() / "site");
    site.ClearRequests();
    Copy copy;
    copy.outcome = Grab(address, layout, jobs);
    const auto root = dir.path() / "site";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
      if (entry.is_regular_file())
        copy.files[std::filesystem::relative(entry.path(), root).string()] =
            ReadFileBytes(entry.path());
    for (const RecordedRequest& request : site.Requests()) copy.requests.insert(request.target);
    return copy;
  }
};

TEST_F(AddressFormsTest, EveryFormGivesTheSameCopyWithAnyNumberOfJobs) {
  ServeSite(server);
  std::unique_ptr<TestServer> v6;
  try {
    v6 = std::make_unique<TestServer>("::1");
    ServeSite(*v6);
  } catch (const std::exception&) {
    std::cout << "no IPv6 loopback here: the [::1] form is left out\n";
  }
  const std::string port = std::to_string(server.port());
  struct Form {
    std::string address;
    TestServer* site;
  };
  std::vector<Form> forms = {
      {"http://127.0.0.1:" + port + "/d/index.html", &server},
      {"127.0.0.1:" + port + "/d/index.html", &server},
      {"HTTP://127.0.0.1:" + port + "/d/index.html", &server},
      {"http://user:secret@127.0.0.1:" + port + "/d/index.html", &server},
      {"http://127.0.0.1:" + port + "/d/index.html?from=home", &server},
      {"http://127.0.0.1:" + port + "/d/index.html#top", &server},
      {"http://127.0.0.1:" + port + "/d/./x/../index.html", &server},
      {"http://127.0.0.1:" + port + "\\d\\index.html", &server},
      {"127.0.0.1:" + port + "\\d\\index.html", &server},
  };
  if (v6) forms.push_back({v6->Url("/d/index.html"), v6.get()});

  for (const Form& form : forms) {
    for (const SaveLayout layout : {SaveLayout::ByFileType, SaveLayout::ByPagePath}) {
      SCOPED_TRACE(form.address + (layout == SaveLayout::ByFileType ? " by type" : " by path"));
      const Copy one = GrabCopy(*form.site, form.address, layout, 1);
      ASSERT_TRUE(one.outcome.saved) << one.outcome.status;
      // Every file of the site arrives: the form of the address loses nothing.
      EXPECT_EQ(one.outcome.status.find("下载失败"), std::string::npos) << one.outcome.status;
      EXPECT_EQ(one.requests.size(), 11u);
      for (const int jobs : {3, 8}) {
        const Copy many = GrabCopy(*form.site, form.address, layout, jobs);
        EXPECT_EQ(many.outcome.status, one.outcome.status) << jobs << " jobs";
        EXPECT_EQ(many.outcome.mapping, one.outcome.mapping) << jobs << " jobs";
        EXPECT_EQ(many.files, one.files) << jobs << " jobs";
        EXPECT_EQ(many.requests, one.requests) << jobs << " jobs";
      }
    }
  }
}

}  // namespace
}  // namespace zandrel::testing
