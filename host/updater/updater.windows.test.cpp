// The update on Windows: the manifest and the signed installer from a server on this machine
// (WinHTTP), the download held in a private folder while it is verified and started, and the
// installer started silently with the app's process id and install folder. The "installer" is the
// fake arduino-cli.exe, which writes down how it was started. The signatures are made here in
// minisign's format with libsodium (minisign itself runs on Linux only; there the updater's tests
// and packaging/windows use the real one).
#include "updater/updater.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <windows.h>

#include <array>
#include <functional>
#include <nlohmann/json.hpp>

#include "toolchain/testing/fake_arduino_cli.h"
#include "updater/package_file.windows.h"
#include "updater/per_user_setup.windows.h"
#include "updater/testing/loopback_server.h"

namespace voltwise::host {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testing::LoopbackServer;
using testing::readFile;

std::string base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

std::string bytesOf(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

std::string utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// A minisign key pair, and what minisign writes with it.
class SigningKey {
 public:
  SigningKey() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    randombytes_buf(id_.data(), id_.size());
  }

  // Base64 of the public-key file, as the app's build setting holds it.
  std::string publicKeySetting() const {
    return base64("untrusted comment: minisign public key\n" +
                  base64("Ed" + bytesOf(id_.data(), id_.size()) +
                         bytesOf(publicKey_.data(), publicKey_.size())) +
                  "\n");
  }

  // The .minisig file of `file` with `comment` trusted, in minisign's default form ("ED": the
  // file's BLAKE2b-512 hash is signed).
  std::string signature(const std::string& file, const std::string& comment) const {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(),
                       reinterpret_cast<const unsigned char*>(file.data()), file.size(), nullptr,
                       0);
    const std::string signature = sign(bytesOf(hash.data(), hash.size()));
    return "untrusted comment: signature from minisign secret key\n" +
           base64("ED" + bytesOf(id_.data(), id_.size()) + signature) +
           "\ntrusted comment: " + comment + "\n" + base64(sign(signature + comment)) + "\n";
  }

 private:
  std::string sign(const std::string& message) const {
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secretKey_.data());
    return bytesOf(signature.data(), signature.size());
  }

  std::array<unsigned char, 8> id_{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey_{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey_{};
};

constexpr char kComment[] = "version:0.3.3\tplatform:windows-x86_64-nsis\tfile:setup.exe";

// Public: the table-driven tests edit the fixture from their cases.
class WindowsUpdate : public testing::FakeArduinoCliTest {
 public:
  void SetUp() override {
    FakeArduinoCliTest::SetUp();
    settings.endpoint = server.base() + "/downloads/latest.json";
    settings.publicKey = trusted.publicKeySetting();
    settings.currentVersion = "0.3.2";
    settings.allowLoopbackHttp = true;
    // Generous, so a busy machine never runs into them; the limit tests set their own.
    settings.manifestLimits = {64 * 1024, std::chrono::seconds(60)};
    settings.packageLimits = {16 * 1024 * 1024, std::chrono::seconds(60)};
    installed();
  }

  // Version 0.3.2 as its installer leaves it, the version it replaced beside it; 0.3.3 offered.
  void installed() {
    fs::remove_all(appFolder());
    fs::create_directories(appFolder());
    testing::writeFile(appFolder() / "voltwise.exe", "0.3.2");
    testing::writeFile(appFolder() / std::string(kPerUserInstallMarker), "");
    fs::create_directories(installer.oldFolder());
    testing::writeFile(installer.oldFolder() / "voltwise.exe", "0.3.1");
    offer(package, trusted.signature(package, kComment));
  }

  fs::path appFolder() const { return home.path() / "Programs" / "Voltwise"; }

  // Offers `served` as 0.3.3 with the signature `minisig`.
  void offer(const std::string& served, const std::string& minisig) {
    server.serve("/downloads/setup.exe", {200, served});
    manifest = {
        {"version", "0.3.3"},
        {"platforms",
         {{"windows-x86_64-nsis",
           {{"url", server.base() + "/downloads/setup.exe"}, {"signature", base64(minisig)}}}}}};
    server.serve("/downloads/latest.json", {200, manifest.dump()});
  }

  // Checks, expecting an offer, and installs it: the failure text, or "" when installed.
  std::string checkAndInstall() {
    Updater app(settings, installer);
    const auto offered = app.check();
    if (!offered.ok()) return "check: " + offered.error();
    if (!offered.value()) return "check: no offer";
    const Result<void> installed = app.downloadAndInstall(*offered.value());
    return installed.ok() ? "" : installed.error();
  }

  // The downloads' folders in the app's temporary folder.
  std::vector<fs::path> downloads() const {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtimeDir() / "voltwise", error)) {
      found.push_back(entry.path());
    }
    return found;
  }

  const std::string package = readFile(fakeTool());
  SigningKey trusted;
  LoopbackServer server;
  UpdaterSettings settings;
  testing::TempDir home;
  PerUserSetup installer{appFolder() / "voltwise.exe"};
  Json manifest;
};

TEST_F(WindowsUpdate, StartsTheSignedInstallerToWaitForTheAppAndTheNextStartCleansUp) {
  ASSERT_EQ(checkAndInstall(), "");
  EXPECT_EQ(server.userAgents().front(), "Voltwise/0.3.2 (windows-x86_64-nsis)");
  ASSERT_TRUE(testing::waitUntil([&] { return !commandLines().empty(); }))
      << "the installer never started";
  EXPECT_EQ(commandLines().front(),
            (testing::CommandLine{"/S", "/WAITPID=" + std::to_string(GetCurrentProcessId()),
                                  "/D=" + utf8Of(appFolder())}));
  // It runs from the download, which stays until the new version has started.
  const std::vector<fs::path> folders = downloads();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(folders[0].filename().native().starts_with(L"update-"));
  EXPECT_EQ(readFile(folders[0] / "voltwise-setup.exe"), package);

  // The new version's first check removes the old version, and the download once the installer
  // has ended (a running program's file cannot be removed).
  settings.currentVersion = "0.3.3";
  ASSERT_EQ(checkAndInstall(), "check: no offer");
  EXPECT_FALSE(fs::exists(installer.oldFolder()));
  EXPECT_TRUE(testing::waitUntil([&] {
    installer.removeReplacedVersion();
    return downloads().empty();
  }));
  EXPECT_EQ(readFile(appFolder() / "voltwise.exe"), "0.3.2");  // the installer's to replace
}

TEST_F(WindowsUpdate, StartsNothingUnlessThePackageIsTheSignedOne) {
  SigningKey other;
  std::string tampered = package;
  tampered[tampered.size() / 2] ^= 0x20;
  const std::pair<std::function<void(WindowsUpdate&)>, std::string> cases[] = {
      {[&](WindowsUpdate& t) { t.offer(t.package, other.signature(t.package, kComment)); },
       "the package is signed with another key"},
      {[&](WindowsUpdate& t) { t.offer(tampered, t.trusted.signature(t.package, kComment)); },
       "the package does not match its signature"},
      {[](WindowsUpdate& t) {
         std::string minisig = t.trusted.signature(t.package, kComment);
         minisig.replace(minisig.find("version:0.3.3"), 13, "version:0.3.4");
         t.offer(t.package, minisig);
       },
       "the signature's trusted comment has been changed"},
      {[](WindowsUpdate& t) {
         t.offer(t.package, t.trusted.signature(t.package, "version:0.3.3\tplatform:linux-x86_64"));
       },
       "the package is signed as version \"0.3.3\" for \"linux-x86_64\", not as 0.3.3 for "
       "windows-x86_64-nsis"},
      {[](WindowsUpdate& t) {
         t.offer(t.package,
                 t.trusted.signature(t.package, "version:0.3.1\tplatform:windows-x86_64-nsis"));
       },
       "the package is signed as version \"0.3.1\" for \"windows-x86_64-nsis\", not as 0.3.3 for "
       "windows-x86_64-nsis"},
      {[](WindowsUpdate& t) { t.settings.packageLimits.maxBytes = 100; },
       "the download is larger than its limit of 100 bytes"},
  };
  for (const auto& [breakIt, message] : cases) {
    SCOPED_TRACE(message);
    breakIt(*this);
    const std::string failure = checkAndInstall();
    EXPECT_EQ(failure.substr(0, message.size()), message);
    EXPECT_TRUE(downloads().empty()) << "a download was left behind";
    settings.packageLimits.maxBytes = 16 * 1024 * 1024;
    installed();
  }
  EXPECT_TRUE(commandLines().empty()) << "an installer was started";
}

// A copy in a folder the app's own installer did not make (a machine-wide install, a copy
// unpacked by hand) downloads nothing and removes nothing beside it.
TEST_F(WindowsUpdate, TouchesNoFolderItsOwnInstallerDidNotMake) {
  const fs::path marker = appFolder() / std::string(kPerUserInstallMarker);
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"no marker", [&] { fs::remove(marker); }},
      {"the marker is a folder",
       [&] {
         fs::remove(marker);
         fs::create_directory(marker);
       }},
  };
  for (const auto& [name, plant] : cases) {
    SCOPED_TRACE(name);
    plant();
    const std::size_t requests = server.paths().size();
    EXPECT_EQ(checkAndInstall(),
              "this copy of the app is managed elsewhere (" + utf8Of(appFolder()) +
                  " is not a folder the app installed for this user), so it cannot update "
                  "itself: update it the way it was installed");
    EXPECT_EQ(server.paths().size(), requests + 1);  // the manifest, not the package
    EXPECT_TRUE(fs::exists(installer.oldFolder()));
    installed();
  }
}

// Once downloaded, nobody can change or remove the package while it is verified and started.
TEST_F(WindowsUpdate, ThePackageIsHeldReadOnlyInAPrivateFolder) {
  fs::path folder;
  {
    Result<PackageFile> file = PackageFile::create();
    ASSERT_TRUE(file.ok()) << file.error();
    const fs::path path = file.value().native().path;
    folder = path.parent_path();
    ASSERT_TRUE(file.value().write("MZ installer").ok());
    ASSERT_TRUE(file.value().finishWriting().ok());

    const HANDLE writer =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_EQ(readFile(path), "MZ installer");
  }
  EXPECT_FALSE(fs::exists(folder)) << "a package nobody started is removed with its folder";
}

}  // namespace
}  // namespace voltwise::host
