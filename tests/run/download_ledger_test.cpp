#include "run/download_ledger.h"

#include <gtest/gtest.h>

#include "paths/request_address_of.h"
#include "support/temp_dir.h"

namespace zandrel::testing {
namespace {

using State = DownloadLedger::State;

// One step of a run as the ledger sees it, and what the ledger says afterwards.
struct Step {
  enum Action { Save, Fail, LeaveOut, SavePage } action;
  const char* address;
  const char* proposed;      // the name the address gives (Save)
  const char* expectedName;  // the name it has afterwards
  State expectedState;
  size_t saved;
  size_t failed;
};

TEST(DownloadLedgerTest, NamesStatesAndTallyOverARun) {
  const FetchError notFound{FetchError::Kind::HttpStatus, 404, ""};
  const Step steps[] = {
      {Step::Save, "http://h/a/style.css", "css/style.css", "css/style.css", State::Saved, 1, 0},
      // A clash: another address that gives the same name.
      {Step::Save, "http://h/b/style.css", "css/style.css", "css/style-2.css", State::Saved, 2, 0},
      {Step::Save, "http://h/c/style.css", "css/style.css", "css/style-3.css", State::Saved, 3, 0},
      // Spellings of a saved address are that address: its name, counted once.
      {Step::Save, "HTTP://H:80/b/x/../style.css#top", "css/style.css", "css/style-2.css",
       State::Saved, 3, 0},
      // A repeat keeps the name it was given, whatever it proposes now.
      {Step::Save, "http://h/a/style.css", "css/other.css", "css/style.css", State::Saved, 3, 0},
      // A failure takes no name: the next address may have it.
      {Step::Fail, "http://h/one/gone.png", "", "", State::Failed, 3, 1},
      {Step::Fail, "http://h/one/./gone.png", "", "", State::Failed, 3, 1},
      {Step::Save, "http://h/two/gone.png", "images/gone.png", "images/gone.png", State::Saved, 4,
       1},
      // A saved address stays saved when a later write of it fails.
      {Step::Fail, "http://h/two/gone.png", "", "images/gone.png", State::Saved, 4, 1},
      // Left out: neither saved nor failed, and not named.
      {Step::LeaveOut, "http://h/guess.gif", "", "", State::NotRequested, 4, 1},
      {Step::LeaveOut, "http://h/a/style.css", "", "css/style.css", State::Saved, 4, 1},
      {Step::Fail, "http://h/guess.gif", "", "", State::Failed, 4, 2},
      // The page: its bytes are known, but it is no named file of the run until one of its
      // files names it.
      {Step::SavePage, "http://h/p.html", "", "", State::Saved, 4, 2},
      {Step::Save, "http://h/p.html", "other/p.html", "other/p.html", State::Saved, 5, 2},
      // Names are numbered before the extension of the file name only.
      {Step::Save, "http://g/.hidden", "other/.hidden", "other/.hidden", State::Saved, 6, 2},
      {Step::Save, "http://k/.hidden", "other/.hidden", "other/.hidden-2", State::Saved, 7, 2},
      {Step::Save, "http://h/v1.2/LICENSE", "v1.2/LICENSE", "v1.2/LICENSE", State::Saved, 8, 2},
      {Step::Save, "http://k/v1.2/LICENSE", "v1.2/LICENSE", "v1.2/LICENSE-2", State::Saved, 9, 2},
  };
  DownloadLedger ledger;
  for (const Step& step : steps) {
    const RequestAddress key = RequestAddressOf(step.address);
    switch (step.action) {
      case Step::Save:
        ledger.MarkSaved(key, ledger.NameFor(key, step.proposed), "disk", {});
        break;
      case Step::Fail:
        ledger.MarkFailed(key, notFound);
        break;
      case Step::LeaveOut:
        ledger.MarkNotRequested(key);
        break;
      case Step::SavePage:
        ledger.MarkPageSaved(key, "page.html", {});
        break;
    }
    const DownloadLedger::Entry* entry = ledger.Find(key);
    ASSERT_NE(entry, nullptr) << step.address;
    EXPECT_EQ(entry->name, step.expectedName) << step.address;
    EXPECT_EQ(entry->state, step.expectedState) << step.address;
    if (entry->state == State::Failed) {
      EXPECT_EQ(entry->error, notFound) << step.address;
    }
    EXPECT_EQ(ledger.FilesSaved(), step.saved) << step.address;
    EXPECT_EQ(ledger.FilesFailed(), step.failed) << step.address;
  }
  EXPECT_EQ(ledger.Find(RequestAddressOf("http://h/never.gif")), nullptr);

  ledger.Clear();
  EXPECT_EQ(ledger.FilesSaved(), 0u);
  EXPECT_EQ(ledger.FilesFailed(), 0u);
  EXPECT_EQ(ledger.Find(RequestAddressOf("http://h/a/style.css")), nullptr);
  // A new run starts with every name free.
  const RequestAddress other = RequestAddressOf("http://h/b/style.css");
  EXPECT_EQ(ledger.NameFor(other, "css/style.css"), "css/style.css");
}

// Asking for a name gives none away.
TEST(DownloadLedgerTest, NameForRecordsNothing) {
  DownloadLedger ledger;
  const RequestAddress a = RequestAddressOf("http://h/a/x.gif");
  const RequestAddress b = RequestAddressOf("http://h/b/x.gif");
  EXPECT_EQ(ledger.NameFor(a, "images/x.gif"), "images/x.gif");
  EXPECT_EQ(ledger.NameFor(b, "images/x.gif"), "images/x.gif");
  EXPECT_EQ(ledger.Find(a), nullptr);
  ledger.MarkSaved(a, "images/x.gif", "disk", {});
  EXPECT_EQ(ledger.NameFor(b, "images/x.gif"), "images/x-2.gif");
}

// A second place of a saved file keeps its name from every other address; the file keeps the
// name its references are rewritten to.
TEST(DownloadLedgerTest, ASecondNameBelongsToItsAddress) {
  DownloadLedger ledger;
  const RequestAddress a = RequestAddressOf("http://h/js/lib/dep.js");
  const RequestAddress b = RequestAddressOf("http://h/other/dep.js");
  const RequestAddress failed = RequestAddressOf("http://h/gone.js");
  EXPECT_FALSE(ledger.AddSecondName(a, "js/lib/dep.js"));  // not saved yet
  ledger.MarkSaved(a, "lib/dep.js", "disk/lib/dep.js", {});
  EXPECT_TRUE(ledger.AddSecondName(a, "js/lib/dep.js"));
  EXPECT_TRUE(ledger.AddSecondName(a, "js/lib/dep.js"));  // its own already
  EXPECT_EQ(ledger.Find(a)->name, "lib/dep.js");
  EXPECT_EQ(ledger.NameFor(b, "js/lib/dep.js"), "js/lib/dep-2.js");
  ledger.MarkSaved(b, "other/dep.js", "disk/other/dep.js", {});
  EXPECT_FALSE(ledger.AddSecondName(b, "js/lib/dep.js"));
  EXPECT_FALSE(ledger.AddSecondName(b, "lib/dep.js"));
  ledger.MarkFailed(failed, FetchError{FetchError::Kind::HttpStatus, 404, ""});
  EXPECT_FALSE(ledger.AddSecondName(failed, "gone.js"));
  EXPECT_EQ(ledger.FilesSaved(), 2u);
}

TEST(DownloadLedgerTest, AFingerprintChangesWhenTheFileIsWrittenOver) {
  TempDir dir;
  const std::string path = dir.Folder() + "a.gif";
  EXPECT_FALSE(FileFingerprint::Of(path).has_value());
  WriteFileBytes(dir.path() / "a.gif", "GIF");
  const auto first = FileFingerprint::Of(path);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size, 3u);
  EXPECT_EQ(FileFingerprint::Of(path), first);
  // Replaced by another file of the same size (as a rename over it does).
  WriteFileBytes(dir.path() / "b.gif", "FIG");
  std::filesystem::rename(dir.path() / "b.gif", dir.path() / "a.gif");
  EXPECT_NE(FileFingerprint::Of(path), first);
}

}  // namespace
}  // namespace zandrel::testing
