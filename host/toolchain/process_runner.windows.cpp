#include "toolchain/process_runner.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "common/handle.windows.h"
#include "common/system_error.h"
#include "common/wide_text.windows.h"
#include "toolchain/capped_output.h"
#include "toolchain/command_line.windows.h"

namespace voltwise::host {

namespace {

constexpr DWORD kPipeBytes = DWORD{1} << 20;
constexpr UINT kEndedExitCode = 1;

Failure startFailed(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
             ? Failure{Failure::system, "program not found"}
             : systemFailure(static_cast<int>(error));
}

Failure lastError() {
  return startFailed(GetLastError());
}

// A pipe whose write end only the started program inherits.
struct Pipe {
  Handle read;
  Handle write;
};

Result<Pipe> makePipe() {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, kPipeBytes)) return lastError();
  Pipe pipe{Handle(read), Handle(write)};
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

// A job that ends every process in it (the program and whatever it starts) when it is closed.
Result<Handle> makeJob() {
  Handle job(CreateJobObjectW(nullptr, nullptr));
  if (!job.isOpen()) return lastError();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof(limits))) {
    return lastError();
  }
  return job;
}

// Starts the program suspended with no window, standard input from NUL and the two pipes as its
// output, inheriting those three handles and no other; it runs once it is in the job.
Result<Handle> start(const std::wstring& program, const std::vector<std::string>& args, HANDLE job,
                     HANDLE outWrite, HANDLE errWrite) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  Handle nothing(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr));
  if (!nothing.isOpen()) return lastError();
  HANDLE inherited[] = {nothing.get(), outWrite, errWrite};

  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return lastError();
  const bool listed = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                inherited, sizeof(inherited), nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nothing.get();
  startup.StartupInfo.hStdOutput = outWrite;
  startup.StartupInfo.hStdError = errWrite;
  startup.lpAttributeList = attributes;
  std::wstring line = command_line(program, args);
  PROCESS_INFORMATION process{};
  const bool started =
      listed && CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                               CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                                   EXTENDED_STARTUPINFO_PRESENT,
                               nullptr, nullptr, &startup.StartupInfo, &process);
  const DWORD error = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  if (!started) return startFailed(error);
  Handle thread(process.hThread);
  Handle child(process.hProcess);
  if (!AssignProcessToJobObject(job, child.get())) {
    const Failure failure = lastError();
    TerminateProcess(child.get(), kEndedExitCode);
    return failure;
  }
  ResumeThread(thread.get());
  return child;
}

// Reads one stream to its end on a thread of its own, so neither stream can stall the other.
std::future<std::string> readAll(HANDLE stream) {
  return std::async(std::launch::async, [stream] {
    CappedOutput output(OUTPUT_CAP_BYTES);
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(stream, buffer, sizeof buffer, &n, nullptr) && n > 0)
      output.append({buffer, n});
    return output.text();
  });
}

// Ends every process of the job; their ends of the pipes close with them.
struct JobEnder {
  HANDLE job;
  ~JobEnder() { TerminateJobObject(job, kEndedExitCode); }
};

}  // namespace

Result<ProcessOutput> run_with_time_limit(const std::string& program,
                                          const std::vector<std::string>& args,
                                          std::uint32_t limitSecs) {
  std::wstring path = widen(program);
  if (path.find_first_of(L"\\/:") == std::wstring::npos) {
    std::optional<std::wstring> found = search_program(path);
    if (!found) return Failure{Failure::system, "program not found"};
    path = std::move(*found);
  }
  Result<Pipe> out = makePipe();
  if (!out.ok()) return out.failure();
  Result<Pipe> err = makePipe();
  if (!err.ok()) return err.failure();
  Result<Handle> job = makeJob();
  if (!job.ok()) return job.failure();

  const Result<Handle> child =
      start(path, args, job.value().get(), out.value().write.get(), err.value().write.get());
  if (!child.ok()) return child.failure();
  // Only the program's processes hold the write ends now: the reads end when they are all gone.
  out.value().write.reset();
  err.value().write.reset();
  std::future<std::string> standardOutput = readAll(out.value().read.get());
  std::future<std::string> standardError = readAll(err.value().read.get());
  JobEnder ender{job.value().get()};

  const DWORD limitMs =
      static_cast<DWORD>(std::min<std::uint64_t>(limitSecs * 1000ULL, INFINITE - 1));
  if (WaitForSingleObject(child.value().get(), limitMs) == WAIT_TIMEOUT) {
    return Failure{Failure::timedOut, "timed out"};
  }
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(child.value().get(), &exitCode)) return lastError();
  // What the program's helpers print at the very end still arrives; a helper that keeps the
  // pipes open holds the run only this long, then is ended with the job.
  const auto grace = std::chrono::steady_clock::now() + std::chrono::milliseconds(EXIT_GRACE_MS);
  standardOutput.wait_until(grace);
  standardError.wait_until(grace);
  TerminateJobObject(job.value().get(), kEndedExitCode);
  return ProcessOutput{exitCode, standardOutput.get(), standardError.get()};
}

}  // namespace voltwise::host
