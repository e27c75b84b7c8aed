/*
 * Runs the minisign and release tool programs and hands their results to tests as file paths and
 * ready-to-use texts. A test makes a key pair first, then passes it to the release maker, which
 * needs the secret key's path. A tool that fails ends in an exception that carries its error text,
 * so nothing is returned from a half-made fixture.
 */
#include "updater/testing/release_fixture.h"

#include <sodium.h>

#include <stdexcept>

#include "common/testing/test_folders.h"
#include "toolchain/process_runner.h"

namespace voltwise::host::testing {

namespace fs = std::filesystem;

namespace {

void runOrThrow(const std::string& program, const std::vector<std::string>& args) {
  const Result<ProcessOutput> result = run_with_time_limit(program, args, 120);
  // Two failures meet here: the tool gave no result at all, or it ran and exited with a code other
  // than 0. Only the second has a standard error to quote.
  if (!result.ok() || result.value().exitCode != 0) {
    throw std::runtime_error(
        program + " failed: " + (result.ok() ? result.value().standardError : result.error()));
  }
}

}  // namespace

std::string base64(const std::string& bytes) {
  // The length libsodium reports includes a closing zero: 3 bytes need 4 characters, so 5 are
  // reserved and the last is cut off below.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

void runMinisign(const std::vector<std::string>& args) {
  runOrThrow(VOLTWISE_MINISIGN, args);
}

SigningKey makeSigningKey(const fs::path& folder, const std::string& name) {
  const fs::path publicKey = folder / (name + ".pub");
  const fs::path secretKey = folder / (name + ".key");
  // -W makes a secret key without a password, so later signing runs never wait for one to be
  // typed.
  runMinisign({"-G", "-W", "-p", publicKey, "-s", secretKey});
  const std::string file = readFile(publicKey);
  // "untrusted comment: minisign public key <KEY ID>\n…"
  // minisign leaves out the id's leading zeros; the app writes all 16 digits.
  const std::size_t idStart = file.find("public key ") + 11;
  std::string keyId = file.substr(idStart, file.find('\n') - idStart);
  // An id of 14 digits gets two zeros in front. The comparison keeps the unsigned subtraction from
  // wrapping around when the id already has 16 digits or more.
  keyId.insert(0, keyId.size() < 16 ? 16 - keyId.size() : 0, '0');
  return {secretKey, base64(file), keyId};
}

Release makeRelease(const fs::path& out, const std::string& version, const fs::path& executable,
                    const std::vector<fs::path>& files, const SigningKey& key,
                    const std::string& urlBase) {
  std::vector<std::string> args = {
      "--version",   version,         "--executable", executable,       "--secret-key",
      key.secretKey, "--url-base",    urlBase,        "--out",          out,
      "--notes",     "Brighter LEDs", "--minisign",   VOLTWISE_MINISIGN};
  // Each file needs a --file flag of its own; an empty list adds none.
  for (const fs::path& file : files) {
    args.push_back("--file");
    args.push_back(file);
  }
  runOrThrow(VOLTWISE_RELEASE_TOOL, args);
  const fs::path package = out / ("voltwise-" + version + "-linux-x86_64.tar.gz");
  // += appends to the file name itself, giving "….tar.gz.minisig"; the / operator would name a
  // file inside a folder.
  return {package, fs::path(package) += ".minisig", out / "latest.json"};
}

}  // namespace voltwise::host::testing
