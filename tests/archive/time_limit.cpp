// kvale-time-limit.exe SECONDS PROGRAM [ARGUMENTS...]: runs PROGRAM with its arguments (the rest
// of this program's command line, as it stands), its input and output this program's, and waits
// at most SECONDS for it. It exits with PROGRAM's status; when PROGRAM is still running after
// SECONDS, it ends it with every process it started (they share a job object), waits until they
// have all ended (at most EndWaitMs), and exits 124 after writing why to its error output.
// 125: SECONDS is no whole number from 1 to 86400; 127: PROGRAM could not be started.
// run-tests.cmd runs each test program through it, for a cmd has no way of ending a program that
// hangs.
#include <windows.h>

#include <stdio.h>

enum { ExitTimeLimit = 124, ExitUsage = 125, ExitNotStarted = 127, MaxSeconds = 86400 };
enum { EndWaitMs = 10000 };

// Past one argument of a command line, as the C runtime splits it (quotes group, a backslash
// before a quote escapes it), and past the blanks after it.
static const wchar_t* skipArgument(const wchar_t* at) {
  int quoted = 0;
  while (*at != 0 && (quoted || (*at != L' ' && *at != L'\t'))) {
    if (*at == L'\\' && at[1] == L'"') {
      at += 2;
      continue;
    }
    if (*at == L'"') quoted = !quoted;
    ++at;
  }
  while (*at == L' ' || *at == L'\t') ++at;
  return at;
}

// The processes of the job that still run; -1 when it cannot be asked.
static long activeProcesses(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info;
  ZeroMemory(&info, sizeof info);
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, 0))
    return -1;
  return (long)info.ActiveProcesses;
}

// Waits at most EndWaitMs for the job's last process to end: TerminateJobObject only starts
// their ends, and whoever looks right after this program (the run, a user's task list) must find
// none. The port gets the job's message of no active process once, and keeps it until read.
// Without a port it does not wait. Returns the processes still running (-1: not known).
static long awaitJobEmpty(HANDLE job, HANDLE port) {
  DWORD started = GetTickCount();
  while (port != 0 && activeProcesses(job) != 0) {
    DWORD spent = GetTickCount() - started;
    if (spent >= EndWaitMs) break;
    DWORD message = 0;
    ULONG_PTR key = 0;
    LPOVERLAPPED detail = 0;
    if (!GetQueuedCompletionStatus(port, &message, &key, &detail, EndWaitMs - spent) &&
        detail == 0) {
      break;  // the wait's bound, or the port is gone
    }
    if (key == (ULONG_PTR)job && message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) break;
  }
  return activeProcesses(job);
}

// The whole number that the argument at `at` is, from 1 to MaxSeconds; 0 otherwise.
static DWORD readSeconds(const wchar_t* at) {
  DWORD seconds = 0;
  for (; *at != 0 && *at != L' ' && *at != L'\t'; ++at) {
    if (*at < L'0' || *at > L'9') return 0;
    seconds = seconds * 10 + (DWORD)(*at - L'0');
    if (seconds > MaxSeconds) return 0;
  }
  return seconds;
}

int main() {
  const wchar_t* line = GetCommandLineW();
  const wchar_t* limit = skipArgument(line);
  const wchar_t* rest = skipArgument(limit);
  DWORD seconds = readSeconds(limit);
  if (seconds == 0 || *rest == 0) {
    fprintf(stderr, "usage: kvale-time-limit SECONDS PROGRAM [ARGUMENTS...] (1 to %d s)\n",
            MaxSeconds);
    return ExitUsage;
  }
  // CreateProcessW may write into the command line it is given.
  size_t length = wcslen(rest);
  wchar_t* command = (wchar_t*)HeapAlloc(GetProcessHeap(), 0, (length + 1) * sizeof(wchar_t));
  if (command == 0) return ExitNotStarted;
  memcpy(command, rest, (length + 1) * sizeof(wchar_t));
  // cmd leaves the blanks before a redirection on the line; they are no argument.
  while (length > 0 && (command[length - 1] == L' ' || command[length - 1] == L'\t')) {
    command[--length] = 0;
  }

  // Everything the program starts goes into the job too, and ends with it. Where a job cannot
  // be had (an older Windows that runs this program in a job of its own), the program alone is
  // ended.
  HANDLE job = CreateJobObjectW(0, 0);
  if (job != 0) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    ZeroMemory(&limits, sizeof limits);
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  // Tells when the job's last process has ended; without it the end is not waited for.
  HANDLE port = job != 0 ? CreateIoCompletionPort(INVALID_HANDLE_VALUE, 0, 0, 1) : 0;
  if (port != 0) {
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT link;
    link.CompletionKey = job;
    link.CompletionPort = port;
    if (!SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &link,
                                 sizeof link)) {
      CloseHandle(port);
      port = 0;
    }
  }
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started;
  if (!CreateProcessW(0, command, 0, 0, TRUE, CREATE_SUSPENDED, 0, 0, &startup, &started)) {
    fprintf(stderr, "kvale-time-limit: cannot start %ls (error %lu)\n", command,
            (unsigned long)GetLastError());
    return ExitNotStarted;
  }
  int inJob = job != 0 && AssignProcessToJobObject(job, started.hProcess);
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);

  DWORD waited = WaitForSingleObject(started.hProcess, seconds * 1000);
  DWORD status = ExitNotStarted;
  if (waited == WAIT_TIMEOUT) {
    if (inJob) TerminateJobObject(job, ExitTimeLimit);
    TerminateProcess(started.hProcess, ExitTimeLimit);
    WaitForSingleObject(started.hProcess, EndWaitMs);
    long left = inJob ? awaitJobEmpty(job, port) : 0;
    fflush(stdout);
    fprintf(stderr, "\nkvale-time-limit: %ls was still running after %lu s: ended\n", command,
            (unsigned long)seconds);
    if (left > 0) {
      fprintf(stderr, "kvale-time-limit: %ld of its processes had not ended when it stopped"
              " waiting\n", left);
    } else if (left < 0) {
      fprintf(stderr, "kvale-time-limit: whether its processes have ended cannot be asked\n");
    }
    status = ExitTimeLimit;
  } else if (!GetExitCodeProcess(started.hProcess, &status)) {
    status = ExitNotStarted;
  }
  CloseHandle(started.hProcess);
  if (job != 0) CloseHandle(job);
  if (port != 0) CloseHandle(port);
  return (int)status;
}
