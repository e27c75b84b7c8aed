/*
 * Exercises the updater end to end: real signed releases are served by a loopback server and
 * installed into a temporary home folder. The costly releases are made once and shared by the
 * suite, while each test has its own server, folder, settings and manifest. Table-driven tests
 * call SetUp again for each case, apply one change, publish the manifest and compare the failure
 * text and the files left behind. Edits to the manifest reach the updater only once it is served
 * again. A replacement fsync records which paths were flushed.
 */
#include "updater/updater.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

#include "common/testing/test_folders.h"
#include "updater/per_user_install.linux.h"
#include "updater/testing/loopback_server.h"
#include "updater/testing/release_fixture.h"

// Every fsync of this test program, as the path its descriptor named at that moment: the one
// way to see what the installer put on disk, and when.
std::mutex flushedMutex;
// Guarded by flushedMutex, as fsync may be called from more than one thread.
std::vector<std::string> flushedPaths;

// Defined in the program itself with C linkage, this function takes the place of the C library's
// fsync for calls resolved by the dynamic linker.
extern "C" int fsync(int fd) {
  // RTLD_NEXT finds the definition after this one, the real fsync; looking the name up in the
  // usual order would find this function again and recurse.
  static const auto realFsync = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  char path[PATH_MAX];
  // On Linux this link names the open file's current path, so a file flushed before a rename is
  // recorded under its old name. readlink adds no closing zero, hence the explicit length below.
  const ssize_t length =
      readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
  if (length > 0) {
    // The lock ends with this block, so other threads are not held up while the real flush waits
    // for the disk.
    std::lock_guard lock(flushedMutex);
    flushedPaths.emplace_back(path, static_cast<std::size_t>(length));
  }
  return realFsync(fd);
}

namespace voltwise::host {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testing::LoopbackServer;
using testing::readFile;
using testing::Release;
using testing::SigningKey;
using testing::TempDir;
using testing::writeFile;

constexpr std::string_view kOldProgram = "#!/bin/sh\necho 0.3.2\n";
constexpr std::string_view kNewProgram = "#!/bin/sh\necho 0.3.3\n";

// Sets mode 0744. The owner's execute bit matters: a test checks that it survives packing and
// unpacking.
void writeProgram(const fs::path& path, std::string_view text) {
  writeFile(path, std::string(text));
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Releases made once with the real tools; every test serves them from its own loopback server.
struct Releases {
  // Declared first because the key initialisers below write into it, and members are initialised
  // in this order.
  TempDir folder;
  SigningKey trusted = testing::makeSigningKey(folder.path(), "trusted");
  SigningKey other = testing::makeSigningKey(folder.path(), "other");
  Release next;  // 0.3.3, signed by the trusted key
  Release old;   // 0.3.1, signed by the trusted key

  // Both releases pack the same program text; they differ in version, signed comment and extra
  // file. The old one is therefore recognised by its signed version, not by what it contains.
  Releases() {
    const fs::path staged = folder.path() / "staged";
    fs::create_directory(staged);
    writeProgram(staged / "voltwise-build", kNewProgram);
    writeFile(staged / "lessons.dat", "lesson data");
    // The archives are served from wherever each test's server listens: only their names matter.
    next = testing::makeRelease(folder.path() / "next", "0.3.3", staged / "voltwise-build",
                                {staged / "lessons.dat"}, trusted, "http://127.0.0.1:1/downloads");
    old = testing::makeRelease(folder.path() / "old", "0.3.1", staged / "voltwise-build", {},
                               trusted, "http://127.0.0.1:1/downloads");
  }
};

// Public: the table-driven tests edit the fixture from their cases.
class UpdaterTest : public ::testing::Test {
 public:
  // Once for the whole suite, since each key and release means running external programs.
  static void SetUpTestSuite() { releases = new Releases(); }
  static void TearDownTestSuite() { delete releases; }

  // Also called by hand between the cases of a table, so it restores everything a case may have
  // changed: settings, endpoint, manifest and the old install. It overwrites its own files but
  // does not empty the folder, so callers clear that first when leftovers matter.
  void SetUp() override {
    fs::create_directory(appFolder());
    writeProgram(appFolder() / "voltwise", kOldProgram);
    writeFile(appFolder() / "old-only.txt", "gone after the update");
    // Without this marker the installer treats the folder as managed elsewhere and refuses to
    // update it.
    writeFile(appFolder() / PerUserInstall::kMarker, "");
    settings.endpoint = server.base() + "/downloads/latest.json";
    settings.publicKey = releases->trusted.publicKeySetting;
    settings.currentVersion = "0.3.2";
    settings.allowLoopbackHttp = true;
    // Generous, so a busy machine never runs into them; the limit tests set their own.
    settings.manifestLimits = {64 * 1024, std::chrono::seconds(60)};
    settings.packageLimits = {16 * 1024 * 1024, std::chrono::seconds(60)};
    // Comes last because it reloads `manifest` from the release, dropping the edits of an earlier
    // case.
    serveRelease(releases->next);
  }

  fs::path appFolder() const { return home.path() / "voltwise"; }

  // The release's manifest, pointing at this test's server, and its package.
  void serveRelease(const Release& release, const std::string& package = "") {
    // An empty `package` stands for the release's own archive; other bytes are served under the
    // same name, with the manifest's signature left as it was.
    manifest = Json::parse(readFile(release.manifest));
    const std::string name = release.package.filename();
    // The address can be changed freely because the signature covers the package and its comment,
    // not the manifest.
    manifest["platforms"]["linux-x86_64"]["url"] = server.base() + "/downloads/" + name;
    serveManifest();
    server.serve("/downloads/" + name,
                 {200, package.empty() ? readFile(release.package) : package});
  }
  // The server receives a dumped copy, so this has to be called after each edit of `manifest`.
  void serveManifest() { server.serve("/downloads/latest.json", {200, manifest.dump()}); }
  // The manifest's address gives this answer instead.
  void answerManifestWith(testing::ServedAnswer answer) {
    // Uses a second path because the table loops call serveManifest after a case's change, which
    // would replace an answer set at the usual one.
    server.serve("/other/latest.json", std::move(answer));
    settings.endpoint = server.base() + "/other/latest.json";
  }
  // Refers into `manifest`: it must be fetched anew after serveRelease, which assigns a new
  // document, and get_ref throws if the field is not a string.
  std::string& signatureField() {
    return manifest["platforms"]["linux-x86_64"]["signature"].get_ref<std::string&>();
  }
  std::string packageUrl() { return manifest["platforms"]["linux-x86_64"]["url"]; }

  // Takes a copy of the settings, so a later change of `settings` affects only updaters made after
  // it. They share the one installer.
  Updater updater() { return Updater(settings, installer); }

  // Checks, expecting an offer, and installs it: the failure text, or "" when installed.
  std::string checkAndInstall() {
    // Failures of the check carry the prefix "check: ". A test that expects a message without it
    // also proves that the offer was made and the install step refused it.
    Updater app = updater();
    const auto offer = app.check();
    if (!offer.ok()) return "check: " + offer.error();
    if (!offer.value()) return "check: no offer";
    const Result<void> installed = app.downloadAndInstall(*offer.value());
    return installed.ok() ? "" : installed.error();
  }

  // The old program is unchanged, a file the new version lacks is still there, and no work folder
  // is left over.
  void expectNothingInstalled() {
    EXPECT_EQ(readFile(appFolder() / "voltwise"), kOldProgram);
    EXPECT_TRUE(fs::exists(appFolder() / "old-only.txt"));
    EXPECT_FALSE(fs::exists(installer.workFolder()));
  }

  static Releases* releases;
  LoopbackServer server;
  TempDir home;
  UpdaterSettings settings;
  // Given the path of the program, not of its folder. It is declared after `home`, whose path it
  // needs.
  PerUserInstall installer{home.path() / "voltwise" / "voltwise"};
  Json manifest;
};

Releases* UpdaterTest::releases = nullptr;

// Runs the whole life of an update once per signature form: offer, install, then the clean-up done
// by the new version's first check.
TEST_F(UpdaterTest, InstallsAPackageSignedInEitherFormAndRemovesTheOldFolderOnTheNextStart) {
  // The release tool signs the BLAKE2b hash ("ED"); minisign -l signs the file itself ("Ed").
  const fs::path legacy = home.path() / "legacy.minisig";
  const std::string released = readFile(releases->next.signature);
  // The searched text is 18 characters long. Its leading newline keeps it from matching inside
  // "untrusted comment: " on the first line.
  const std::size_t commentStart = released.find("\ntrusted comment: ") + 18;
  const std::string comment =
      released.substr(commentStart, released.find('\n', commentStart) - commentStart);
  // Reuses the released comment, so the version and platform fields also match for the second
  // signature.
  testing::runMinisign({"-S", "-l", "-s", releases->trusted.secretKey, "-m", releases->next.package,
                        "-x", legacy, "-t", comment});
  // "Ed" starts the Base64 line with "RW" and "ED" with "RU", so this proves the tool really made
  // the older form.
  ASSERT_NE(readFile(legacy).find("\nRW"), std::string::npos);  // "Ed" in Base64

  for (const std::string& signature : {released, readFile(legacy)}) {
    // The start of the signature's second line tells the two forms apart in a failure message.
    SCOPED_TRACE(signature.substr(signature.find('\n') + 1, 3));
    // The first pass leaves the new version here. Without this, its lessons.dat would still be
    // there and the second pass could not show that it was installed.
    fs::remove_all(appFolder());
    SetUp();
    signatureField() = testing::base64(signature);
    serveManifest();

    Updater app = updater();
    const auto offer = app.check();
    ASSERT_TRUE(offer.ok()) << offer.error();
    ASSERT_TRUE(offer.value().has_value());
    const UpdateManifest& offered = offer.value()->manifest;
    EXPECT_EQ(offered.versionText, "0.3.3");
    EXPECT_EQ(offered.notes, "Brighter LEDs");
    // The whole document is compared, so fields the parser does not look at must be kept too.
    EXPECT_EQ(offered.raw, manifest);
    EXPECT_FALSE(offered.pubDate.empty());

    const Result<void> installed = app.downloadAndInstall(*offer.value());
    EXPECT_TRUE(installed.ok()) << installed.error();
    EXPECT_EQ(readFile(appFolder() / "voltwise"), kNewProgram);
    EXPECT_EQ(readFile(appFolder() / "lessons.dat"), "lesson data");
    EXPECT_FALSE(fs::exists(appFolder() / "old-only.txt"));
    EXPECT_EQ(fs::status(appFolder() / "voltwise").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    EXPECT_TRUE(fs::is_regular_file(appFolder() / PerUserInstall::kMarker));  // updates again
    // The old version waits beside the new one until the new one has started and asks.
    EXPECT_EQ(readFile(installer.workFolder() / "app" / "voltwise"), kOldProgram);
    // Plays the restart: a new updater with the new version finds no offer, but its check first
    // removes the replaced version.
    settings.currentVersion = "0.3.3";
    ASSERT_TRUE(updater().check().ok());
    EXPECT_FALSE(fs::exists(installer.workFolder()));
  }
  // The first request is the one to look at; later ones also come from the updater that calls
  // itself 0.3.3.
  EXPECT_EQ(server.userAgents().front(), "Voltwise/0.3.2 (linux-x86_64)");
}

TEST_F(UpdaterTest, OffersOnlyANewerVersion) {
  // The second value is the version text expected in the offer, or nothing. A pre-release ranks
  // below its release, so 0.3.2-rc.1 is older than 0.3.2 while 0.3.3-beta.1 is newer; build
  // metadata such as +linux does not count.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"0.3.2", std::nullopt},       {"0.3.1", std::nullopt},
      {"v0.3.2", std::nullopt},      {"0.3.2-rc.1", std::nullopt},
      {"0.3.2+linux", std::nullopt}, {"0.3.3-beta.1", "0.3.3-beta.1"},
      {"v0.3.3", "0.3.3"},           {"1.0.0", "1.0.0"},
  };
  for (const auto& [version, offered] : cases) {
    // Only the version changes. The signature no longer fits some of these versions, which is no
    // matter as nothing is downloaded.
    manifest["version"] = version;
    serveManifest();
    const auto offer = updater().check();
    ASSERT_TRUE(offer.ok()) << version << ": " << offer.error();
    EXPECT_EQ(offer.value() ? std::optional(offer.value()->manifest.versionText) : std::nullopt,
              offered)
        << version;
  }
}

TEST_F(UpdaterTest, ACheckFailsWithItsReasonOnABrokenManifestOrServer) {
  // Each case edits the manifest, the settings, or has the manifest's address answer otherwise.
  const std::pair<std::function<void(UpdaterTest&)>, std::string> cases[] = {
      {[](UpdaterTest& t) {
         t.answerManifestWith({200, "<html>"});
       },
       "the update manifest is not a JSON object"},
      {[](UpdaterTest& t) {
         // Valid JSON, but an array: this reaches the object test rather than the parse error.
         t.answerManifestWith({200, "[\"0.3.3\"]"});
       },
       "the update manifest is not a JSON object"},
      {[](UpdaterTest& t) { t.manifest.erase("version"); }, "the update manifest has no version"},
      {[](UpdaterTest& t) { t.manifest["version"] = 4; }, "the update manifest has no version"},
      {[](UpdaterTest& t) { t.manifest["version"] = "latest"; },
       "the update manifest's version \"latest\" is not a semantic version"},
      {[](UpdaterTest& t) { t.manifest["version"] = "0.4"; },
       "the update manifest's version \"0.4\" is not a semantic version"},
      {[](UpdaterTest& t) {
         // The nested braces build an object with one other platform, so "platforms" is present
         // and only our key is missing.
         t.manifest["platforms"] = {{"windows-x86_64", {{"url", "x"}}}};
       },
       "the update manifest offers nothing for linux-x86_64"},
      {[](UpdaterTest& t) { t.manifest.erase("platforms"); },
       "the update manifest offers nothing for linux-x86_64"},
      {[](UpdaterTest& t) { t.manifest["platforms"]["linux-x86_64"].erase("url"); },
       "the update manifest's linux-x86_64 entry has no url"},
      {[](UpdaterTest& t) { t.manifest["platforms"]["linux-x86_64"]["signature"] = nullptr; },
       "the update manifest's linux-x86_64 entry has no signature"},
      {[](UpdaterTest& t) {
         t.answerManifestWith({404, "gone"});
       },
       "the update server answered with HTTP status 404"},
      {[](UpdaterTest& t) {
         // 70 * 1024 is 71680 bytes, above the fixture's limit of 64 * 1024 = 65536.
         t.answerManifestWith({200, std::string(70 * 1024, ' ')});
       },
       "the download is larger than its limit of 65536 bytes"},
      {[](UpdaterTest& t) {
         // The server never answers here, so the limit drops from 60 seconds to 1 to end the case
         // soon.
         t.settings.manifestLimits.timeLimit = std::chrono::seconds(1);
         t.answerManifestWith({200, "", true});
       },
       "the update server took longer than 1 s"},
      {[](UpdaterTest& t) { t.settings.allowLoopbackHttp = false; },
       "updates are only fetched over HTTPS, not from http://127.0.0.1:"},
      {[](UpdaterTest& t) { t.settings.endpoint = "http://updates.example.org/latest.json"; },
       "updates are only fetched over HTTPS, not from http://updates.example.org/latest.json"},
  };
  for (const auto& [breakIt, message] : cases) {
    SetUp();
    breakIt(*this);
    serveManifest();
    const auto offer = updater().check();
    ASSERT_FALSE(offer.ok()) << message;
    // Only the beginning is compared, because the loopback address in one message goes on with a
    // port that is not known beforehand.
    EXPECT_EQ(offer.error().substr(0, message.size()), message);
    expectNothingInstalled();
  }
}

TEST_F(UpdaterTest, InstallsNothingUnlessThePackageIsTheSignedOne) {
  const std::string released = readFile(releases->next.signature);
  std::string tamperedPackage = readFile(releases->next.package);
  // Flipping one bit keeps the size and surely changes the byte, so only the content can give the
  // package away.
  tamperedPackage[tamperedPackage.size() / 2] ^= 0x20;
  std::string changedComment = released;
  // Both texts have 13 characters, so the file keeps its layout and differs from the signed one in
  // a single digit.
  changedComment.replace(changedComment.find("version:0.3.3"), 13, "version:0.3.4");
  const std::string packagePath = "/downloads/" + releases->next.package.filename().string();

  // The cases that use this test's local values capture them by reference; `releases` is a static
  // member and needs no capture.
  const std::pair<std::function<void(UpdaterTest&)>, std::string> cases[] = {
      {[](UpdaterTest& t) { t.settings.publicKey = releases->other.publicKeySetting; },
       "the package is signed with another key (" + releases->trusted.keyId +
           ") than the one this app trusts (" + releases->other.keyId + ")"},
      {[&](UpdaterTest& t) { t.serveRelease(releases->next, tamperedPackage); },
       "the package does not match its signature"},
      {[&](UpdaterTest& t) { t.signatureField() = testing::base64(changedComment); },
       "the signature's trusted comment has been changed"},
      {[&](UpdaterTest& t) {
         // Half of the file is still encoded as valid Base64, so decoding succeeds and parsing the
         // signature has to fail.
         t.signatureField() = testing::base64(released.substr(0, released.size() / 2));
       },
       "the package's signature cannot be read"},
      {[](UpdaterTest& t) { t.signatureField() = testing::base64("not a signature\n"); },
       "the package's signature cannot be read"},
      {[](UpdaterTest& t) { t.signatureField() = "%% not Base64 %%"; },
       "the package's signature cannot be read"},
      {[](UpdaterTest& t) {
         // The order matters: serveRelease loads the old manifest, then its version is raised so
         // that the check offers it. Key, package and signature all fit together, and only the
         // signed comment still says 0.3.1.
         t.serveRelease(releases->old);
         t.manifest["version"] = "0.3.3";
       },
       "the package is signed as version \"0.3.1\" for \"linux-x86_64\", not as 0.3.3 for "
       "linux-x86_64"},
      {[](UpdaterTest& t) { t.settings.packageLimits.maxBytes = 100; },
       "the download is larger than its limit of 100 bytes"},
      {[&](UpdaterTest& t) {
         t.settings.packageLimits.timeLimit = std::chrono::seconds(1);
         // Only the package's address hangs; the manifest is still answered, so the check passes
         // and the download runs into the limit.
         t.server.serve(packagePath, {200, "", true});
       },
       "the update server took longer than 1 s"},
      {[&](UpdaterTest& t) {
         t.server.serve(packagePath, {404, "gone"});
       },
       "the update server answered with HTTP status 404"},
      {[](UpdaterTest& t) {
         t.manifest["platforms"]["linux-x86_64"]["url"] = "http://downloads.example.org/v.tar.gz";
       },
       "updates are only fetched over HTTPS, not from http://downloads.example.org/v.tar.gz"},
      {[](UpdaterTest& t) {
         // Decodes well, but the key line has three characters, far too few for a minisign key.
         t.settings.publicKey = testing::base64("untrusted comment: x\nRWQ\n");
       },
       "the app's update key is not a minisign public key"},
  };
  for (const auto& [breakIt, message] : cases) {
    SetUp();
    breakIt(*this);
    serveManifest();
    EXPECT_EQ(checkAndInstall(), message);
    expectNothingInstalled();
  }
}

// A package signed with the trusted key whose contents would not make a working install.
TEST_F(UpdaterTest, InstallsNothingFromAnArchiveThatIsNotAPlainAppFolder) {
  // Writes a gzip-compressed tar file with the entries `fill` adds, signs it with the trusted key
  // and serves it in place of the real package. The caller still has to publish the manifest.
  const auto signedArchive = [this](const std::string& name,
                                    const std::function<void(archive*)>& fill) {
    const fs::path path = home.path() / name;
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax(writer);
    archive_write_open_filename(writer, path.c_str());
    fill(writer);
    // Closing writes out what is still buffered, so it must come before the file is signed and
    // read.
    archive_write_close(writer);
    archive_write_free(writer);
    const fs::path signature = home.path() / (name + ".minisig");
    // The comment names the offered version and platform, so those checks pass and a refusal can
    // only come from the contents.
    testing::runMinisign({"-S", "-s", releases->trusted.secretKey, "-m", path, "-x", signature,
                          "-t", "version:0.3.3\tplatform:linux-x86_64"});
    // This reloads the manifest with the release's own signature, so the new signature has to be
    // put in afterwards.
    serveRelease(releases->next, readFile(path));
    signatureField() = testing::base64(readFile(signature));
  };
  const auto add = [](archive* writer, const char* name, mode_t type, const char* content,
                      const char* link = nullptr) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name);
    archive_entry_set_filetype(entry, type);
    archive_entry_set_perm(entry, 0755);
    // A tar header states the size before the data, so it is set before the header is written.
    // Links carry no data and get 0.
    archive_entry_set_size(entry, type == AE_IFREG ? static_cast<la_int64_t>(strlen(content)) : 0);
    if (link != nullptr) archive_entry_set_symlink(entry, link);
    archive_write_header(writer, entry);
    if (type == AE_IFREG) archive_write_data(writer, content, strlen(content));
    archive_entry_free(entry);
  };
  const std::pair<std::function<void(archive*)>, std::string> cases[] = {
      {[&](archive* w) { add(w, "lessons.dat", AE_IFREG, "data"); },
       "the package holds no program named voltwise"},
      {[&](archive* w) {
         // A proper program is present, so the link beside it is the one reason left to refuse.
         add(w, "voltwise", AE_IFREG, "#!/bin/sh\n");
         add(w, "home", AE_IFLNK, "", "/home");
       },
       "the package cannot be unpacked: it holds \"home\", which is not a plain file or folder"},
      {[&](archive* w) { add(w, "../voltwise", AE_IFREG, "#!/bin/sh\n"); },
       "the package cannot be unpacked: it holds \"../voltwise\", which is not a plain file or "
       "folder"},
      {[&](archive* w) { add(w, "/tmp/voltwise", AE_IFREG, "#!/bin/sh\n"); },
       "the package cannot be unpacked: it holds \"/tmp/voltwise\", which is not a plain file or "
       "folder"},
  };
  // Gives each case its own archive and signature name: bad0.tar.gz, bad1.tar.gz and so on.
  int made = 0;
  for (const auto& [fill, message] : cases) {
    SetUp();
    signedArchive("bad" + std::to_string(made++) + ".tar.gz", fill);
    serveManifest();
    EXPECT_EQ(checkAndInstall(), message);
    expectNothingInstalled();
    EXPECT_FALSE(fs::exists(home.path() / "voltwise" / ".." / ".." / "voltwise"));
  }
}

// A power cut right after an update must not leave a folder of empty files: everything of the
// new version is on disk while it still waits in the work folder, and the swap itself after.
TEST_F(UpdaterTest, FlushesTheNewVersionToDiskBeforeSwappingItIn) {
  {
    // Forgets the flushes of earlier tests. The block releases the mutex before the install
    // starts; holding it would deadlock, as the fsync above takes the same one.
    std::lock_guard lock(flushedMutex);
    flushedPaths.clear();
  }
  ASSERT_EQ(checkAndInstall(), "");
  // The recorded paths have their symbolic links resolved, so the expected ones must be resolved
  // too, in case the temporary folder is reached through a link.
  const fs::path parent = fs::canonical(home.path());
  // The new version's place before the swap. A path recorded under this name was flushed while it
  // was still waiting there.
  const fs::path staged = parent / ".voltwise.update" / "app";
  std::lock_guard lock(flushedMutex);
  // The folders are listed with the files because flushing a file does not store its name: the
  // entry belongs to the folder that holds it. The parent is where the swap's renames are
  // recorded.
  for (const fs::path& path :
       {staged / "voltwise", staged / "lessons.dat", staged, staged.parent_path(), parent}) {
    EXPECT_NE(std::ranges::find(flushedPaths, path.string()), flushedPaths.end()) << path;
  }
}

// Another copy of the app is unpacking an update (it holds the install's lock, a file beside the
// install) when this copy starts: this copy's clean-up of what an earlier update left must not
// remove the folder being filled.
TEST_F(UpdaterTest, ACopyStartingWhileAnotherInstallsLeavesItsWorkFolder) {
  fs::create_directories(installer.workFolder() / "app");
  writeFile(installer.workFolder() / "app" / "voltwise", "half unpacked");
  // An flock belongs to the opening of the file, not to the process. A separate open here
  // therefore conflicts with the installer's own, and one process can play both copies.
  const int lock = ::open((home.path() / ".voltwise.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  // The check itself must still succeed: a clean-up that finds the lock taken is skipped, not
  // reported as a failure.
  ASSERT_TRUE(updater().check().ok());
  EXPECT_EQ(readFile(installer.workFolder() / "app" / "voltwise"), "half unpacked");

  ::close(lock);  // that install has ended
  // Closing the descriptor released the lock, so the same call now removes the folder.
  ASSERT_TRUE(updater().check().ok());
  EXPECT_FALSE(fs::exists(installer.workFolder()));
}

// The app runs from a folder its own per-user install did not make (a system package, a copy of
// another user): it installs nothing there and removes nothing beside it.
TEST_F(UpdaterTest, TouchesNoFolderItsOwnInstallDidNotMake) {
  const fs::path marker = appFolder() / PerUserInstall::kMarker;
  // A vector rather than an array, because two cases are added only when the test runs as root.
  std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"no marker", [&] { fs::remove(marker); }},
      {"the marker is a link",
       [&] {
         fs::remove(marker);
         fs::create_symlink(home.path() / "lessons.dat", marker);
       }},
      {"the marker is a folder",
       [&] {
         fs::remove(marker);
         fs::create_directory(marker);
       }},
  };
  // Only root can hand a file to another user.
  if (::geteuid() == 0) {
    // The path is captured by value: the functions run after this loop, when its variable no
    // longer exists.
    for (const fs::path& path : {marker, appFolder()}) {
      cases.emplace_back(path.filename().string() + " of another user", [path] {
        if (::chown(path.c_str(), 65534, 65534) != 0) throw std::runtime_error("chown failed");
      });
    }
  }
  for (const auto& [name, plant] : cases) {
    SCOPED_TRACE(name);
    // The case before may have left a link or a folder as the marker, or files of another user;
    // SetUp needs a fresh folder to write a plain marker.
    fs::remove_all(appFolder());
    SetUp();
    plant();
    // What lies where the work folder would go is not ours to remove either.
    fs::create_directories(installer.workFolder());
    // The check runs the installer's clean-up before anything else, so this file shows whether
    // that step also respects a folder it does not own.
    writeFile(installer.workFolder() / "kept.txt", "someone else's");
    // The server's record grows over all the cases, so only the difference counts.
    const std::size_t requests = server.userAgents().size();
    // The message has no "check: " prefix: looking for updates still works here, and only
    // installing is refused.
    EXPECT_EQ(checkAndInstall(), "this copy of the app is managed elsewhere (" +
                                     appFolder().string() +
                                     " is not a folder the app installed for this user), so it "
                                     "cannot update itself: update it the way it was installed");
    EXPECT_EQ(server.userAgents().size(), requests + 1);  // the manifest, not the package
    EXPECT_EQ(readFile(appFolder() / "voltwise"), kOldProgram);
    EXPECT_EQ(readFile(installer.workFolder() / "kept.txt"), "someone else's");
    fs::remove_all(installer.workFolder());
  }
}

}  // namespace
}  // namespace voltwise::host
