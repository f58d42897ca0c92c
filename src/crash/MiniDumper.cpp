/*
 * Installs POSIX handlers for the fatal signals and, when one arrives, writes a plain-text dump
 * and then ends the process by the same signal. The constructor fills every buffer the handler
 * reads (names, folders, time-zone offset, symbol table), warms up the unwinder and may install an
 * alternate stack. With that done, OnFatalSignal only has to claim g_dumpingThread and call
 * WriteDump. WriteDump builds the path through the virtual BuildDumpPath, then streams the header,
 * signal, registers, backtrace and memory map line by line through a DumpWriter over FixedText,
 * with no heap use. Only the dumper that wins g_registered installs handlers, and only it restores
 * them later.
 */
#include "crash/MiniDumper.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "crash/SignalSafeText.h"

#ifndef ORVANE_VERSION
// Used only when the constructor is given an empty version string; a build can define
// ORVANE_VERSION itself to replace it.
#define ORVANE_VERSION "unknown"
#endif

namespace orvane {

using crash::FixedText;

namespace {

// Each signal's position here is also its slot in g_previousActions, so installing and restoring
// must both walk this array in this order.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kSignalCount = static_cast<int>(sizeof(kFatalSignals) / sizeof(kFatalSignals[0]));
// The most frames asked of backtrace(); this count includes the handler's own frames, which come
// before the crashing one.
constexpr int kMaxFrames = 64;

// The one dumper whose handlers are installed: set by compare-and-swap in the constructor so that
// later dumpers stay inert, and cleared by its destructor.
std::atomic<MiniDumper*> g_registered{nullptr};
// The thread writing a dump, 0 while none is; a second crashing thread waits.
std::atomic<pid_t> g_dumpingThread{0};
// The handlers in place before ours, indexed like kFatalSignals and put back by the destructor.
struct sigaction g_previousActions[kSignalCount];

// A stack of its own for the installing thread, so that a stack overflow there
// can still be reported.
alignas(16) char g_alternateStack[256 * 1024];
// Filled by sigaltstack when ours is installed; the destructor puts it back only while
// g_alternateStackInstalled is true.
stack_t g_previousStack{};
bool g_alternateStackInstalled = false;

// The kernel thread id, taken with the raw syscall. It is the owner value stored in
// g_dumpingThread, where 0 means no owner, and it is compared with getpid() to spot the main
// thread.
pid_t CurrentThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "signal";
    }
}

// Codes of signals sent by a process are the same for every signal, so they are checked first;
// otherwise the kernel's code is named per signal. An empty string means no name, which WriteDump
// tests by its first character.
const char* SignalCodeName(int signal, int code)
{
    switch (code) {
    case SI_USER: return "sent by kill";
    case SI_TKILL: return "sent by tkill";
    case SI_QUEUE: return "sent by sigqueue";
    default: break;
    }
    switch (signal) {
    case SIGSEGV:
        if (code == SEGV_MAPERR)
            return "address not mapped";
        if (code == SEGV_ACCERR)
            return "no access rights";
        break;
    case SIGBUS:
        if (code == BUS_ADRALN)
            return "misaligned address";
        if (code == BUS_ADRERR)
            return "no such physical address";
        if (code == BUS_OBJERR)
            return "object error";
        break;
    case SIGFPE:
        if (code == FPE_INTDIV)
            return "integer divide by zero";
        if (code == FPE_INTOVF)
            return "integer overflow";
        if (code == FPE_FLTDIV)
            return "floating-point divide by zero";
        break;
    case SIGILL:
        if (code == ILL_ILLOPC)
            return "illegal opcode";
        if (code == ILL_ILLOPN)
            return "illegal operand";
        if (code == ILL_PRVOPC)
            return "privileged opcode";
        break;
    default: break;
    }
    return "";
}

// Kernel-raised faults carry positive si_code values and a meaningful si_addr; signals sent by a
// process have codes of zero or below. SIGABRT and SIGSYS never get a fault address line.
bool HasFaultAddress(int signal, int code)
{
    return code > 0 &&
           (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL || signal == SIGTRAP);
}

// Reads a file line by line with fixed buffers (for /proc files).
class LineReader {
public:
    // A failed open leaves fd_ negative, and Fill then reports end of file at once, so Next simply
    // returns false.
    explicit LineReader(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {}
    ~LineReader()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    // The next line without its line end, cut to the buffer; false at the end.
    bool Next(char* line, std::size_t capacity)
    {
        std::size_t length = 0;
        bool any = false;
        // A line longer than capacity-1 is cut, but the loop still reads up to its newline so that
        // the next call starts on the next line: capacity 4 and "abcdef\n" give "abc". An empty
        // line returns true with an empty string, and a last line without a newline is still
        // returned. Only a call that finds nothing left returns false.
        for (;;) {
            if (position_ == filled_) {
                if (!Fill())
                    break;
            }
            any = true;
            const char c = buffer_[position_++];
            if (c == '\n')
                break;
            if (length + 1 < capacity)
                line[length++] = c;
        }
        if (capacity > 0)
            line[length] = '\0';
        return any;
    }

private:
    // Refills the whole buffer, retrying a read cut short by a signal; end of file and a read
    // error both end the reading.
    bool Fill()
    {
        if (fd_ < 0)
            return false;
        ssize_t count;
        do {
            count = ::read(fd_, buffer_, sizeof(buffer_));
        } while (count < 0 && errno == EINTR);
        if (count <= 0)
            return false;
        filled_ = static_cast<std::size_t>(count);
        position_ = 0;
        return true;
    }

    int fd_;
    char buffer_[4096];
    std::size_t filled_ = 0;
    std::size_t position_ = 0;
};

// Reads lowercase hex digits, as /proc/self/maps writes them, and leaves text on the first other
// character so the caller can check the separator: "7f0a-..." gives 0x7f0a with text on '-'.
std::uintptr_t ParseHex(const char*& text)
{
    std::uintptr_t value = 0;
    for (;; ++text) {
        const char c = *text;
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<std::uintptr_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + static_cast<std::uintptr_t>(c - 'a' + 10);
        else
            return value;
    }
}

// Steps past one space-separated field and the spaces after it. At the string's end it stays on
// the NUL, so any later field reads as empty.
const char* SkipField(const char* text)
{
    while (*text != '\0' && *text != ' ')
        ++text;
    while (*text == ' ')
        ++text;
    return text;
}

// The path is a fixed array, so the struct is returned by value without heap use; found stays
// false when no mapping holds the address.
struct ModuleOf {
    char path[1024] = {};
    std::uintptr_t fileOffset = 0;
    bool found = false;
};

// The mapping of /proc/self/maps that holds `address`: its file and the offset
// of the address in that file (what addr2line wants).
ModuleOf FindModule(std::uintptr_t address)
{
    ModuleOf module;
    LineReader maps("/proc/self/maps");
    char line[1200];
    while (maps.Next(line, sizeof(line))) {
        const char* cursor = line;
        const std::uintptr_t start = ParseHex(cursor);
        // A line that does not start with "start-end" is skipped.
        if (*cursor != '-')
            continue;
        ++cursor;
        const std::uintptr_t end = ParseHex(cursor);
        if (address < start || address >= end)
            continue;
        cursor = SkipField(cursor);  // to the permissions
        cursor = SkipField(cursor);  // to the offset
        const std::uintptr_t offset = ParseHex(cursor);
        cursor = SkipField(cursor);  // to the device
        cursor = SkipField(cursor);  // to the inode
        cursor = SkipField(cursor);  // to the path
        FixedText path(module.path, sizeof(module.path));
        // A mapping with no path field is named "[anonymous]".
        path.Append(*cursor != '\0' ? cursor : "[anonymous]");
        // Worked case: address 0x401234 in mapping 0x400000-0x500000 at file offset 0x1000 gives
        // 0x2234.
        module.fileOffset = address - start + offset;
        module.found = true;
        break;
    }
    return module;
}

// Collects one output line in a 2048-byte buffer and writes it with WriteAll on EndLine or Flush.
// A longer line is cut by FixedText instead of growing.
class DumpWriter {
public:
    explicit DumpWriter(int fd) : fd_(fd), text_(line_, sizeof(line_)) {}

    FixedText& Line() { return text_; }
    void EndLine()
    {
        text_.AppendChar('\n');
        crash::WriteAll(fd_, text_.Text(), text_.Length());
        text_.Clear();
    }
    // Writes the partial line without a newline, so text that another call writes straight to the
    // descriptor continues the same line.
    void Flush()
    {
        crash::WriteAll(fd_, text_.Text(), text_.Length());
        text_.Clear();
    }
    int Fd() const { return fd_; }

private:
    int fd_;
    char line_[2048];
    FixedText text_;
};

// The address of the interrupted instruction, read from the signal context. It is 0 without a
// context or on other architectures, and then WriteDump keeps every frame that backtrace returns.
std::uintptr_t ContextPc(const void* context)
{
    if (context == nullptr)
        return 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

// Writes only the program counter, the stack pointer and the frame pointer (plus the link register
// on arm64), built over several appends into one line.
void WriteRegisters(DumpWriter& out, const void* context)
{
    if (context == nullptr)
        return;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    const auto& r = uc->uc_mcontext.gregs;
    out.Line().Append("Registers: rip=").AppendHex(static_cast<std::uint64_t>(r[REG_RIP]), 16);
    out.Line().Append(" rsp=").AppendHex(static_cast<std::uint64_t>(r[REG_RSP]), 16);
    out.Line().Append(" rbp=").AppendHex(static_cast<std::uint64_t>(r[REG_RBP]), 16);
    out.EndLine();
#elif defined(__aarch64__)
    const auto& m = uc->uc_mcontext;
    out.Line().Append("Registers: pc=").AppendHex(m.pc, 16).Append(" sp=").AppendHex(m.sp, 16);
    out.Line().Append(" fp=").AppendHex(m.regs[29], 16).Append(" lr=").AppendHex(m.regs[30], 16);
    out.EndLine();
#else
    (void)uc;
    (void)out;
#endif
}

// Copies at most capacity-1 characters and NUL-terminates whenever capacity is nonzero.
void CopyText(char* destination, std::size_t capacity, const char* text)
{
    FixedText copy(destination, capacity);
    copy.Append(text);
}

}  // namespace

MiniDumper::MiniDumper(const std::string& version)
{
    CopyText(version_, sizeof(version_), version.empty() ? ORVANE_VERSION : version.c_str());

    char exe[kMaxPath] = {};
    // readlink adds no NUL, so one byte is held back for it. A failure leaves both names to the
    // fallbacks below.
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (length > 0) {
        exe[length] = '\0';
        char* slash = std::strrchr(exe, '/');
        if (slash != nullptr) {
            CopyText(moduleFileName_, sizeof(moduleFileName_), slash + 1);
            *slash = '\0';
            // An executable directly under the root, such as "/orvane", leaves an empty folder
            // once cut at the slash, hence "/".
            CopyText(moduleFolder_, sizeof(moduleFolder_), exe[0] != '\0' ? exe : "/");
        }
    }
    if (moduleFileName_[0] == '\0')
        CopyText(moduleFileName_, sizeof(moduleFileName_), "orvane");
    if (moduleFolder_[0] == '\0')
        CopyText(moduleFolder_, sizeof(moduleFolder_), ".");
    CopyText(dumpFolder_, sizeof(dumpFolder_), moduleFolder_);
    RefreshTimeZoneOffset();

    MiniDumper* none = nullptr;
    // Only the first dumper wins registration. Any later one keeps its names and folder but
    // installs nothing and never writes a dump.
    if (!g_registered.compare_exchange_strong(none, this))
        return;

    // Everything the handler touches is made ready now: the symbol table, and
    // the unwinder, which loads its library on first use.
    symbols_.Load();
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    stack_t current{};
    // An alternate stack is installed only when this thread has none, so a stack set up elsewhere
    // is left in place. Without one, a handler for a stack overflow would have no stack to run on.
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        stack_t own{};
        own.ss_sp = g_alternateStack;
        own.ss_size = sizeof(g_alternateStack);
        if (::sigaltstack(&own, &g_previousStack) == 0)
            g_alternateStackInstalled = true;
    }

    struct sigaction action {};
    action.sa_sigaction = &MiniDumper::OnFatalSignal;
    // SA_ONSTACK runs the handler on the alternate stack where the crashing thread has one.
    // Without SA_RESETHAND the handler stays installed, so OnFatalSignal resets the disposition
    // itself before raising the signal again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kFatalSignals[i], &action, &g_previousActions[i]);
}

// Only the registered dumper restores the handlers and the stack. Registration is cleared last, so
// a new dumper can register afterwards.
MiniDumper::~MiniDumper()
{
    if (g_registered.load() != this)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kFatalSignals[i], &g_previousActions[i], nullptr);
    if (g_alternateStackInstalled) {
        ::sigaltstack(&g_previousStack, nullptr);
        g_alternateStackInstalled = false;
    }
    g_registered.store(nullptr);
}

MiniDumper* MiniDumper::Registered()
{
    return g_registered.load();
}

bool MiniDumper::IsRegistered() const
{
    return g_registered.load() == this;
}

// moduleFileName_ holds 256 bytes and dumpFolder_ 4096, so the longest accepted folder is 3815
// characters (3815 + 256 + 24 = 4095, below 4096).
bool MiniDumper::SetDumpFolder(const std::string& folder)
{
    // Leave room for "/<name>-YYYYMMDD-HHMMSS.dmp".
    if (folder.empty() || folder.size() + sizeof(moduleFileName_) + 24 >= sizeof(dumpFolder_))
        return false;
    CopyText(dumpFolder_, sizeof(dumpFolder_), folder.c_str());
    // The offset is taken again here, outside the handler, where localtime_r may be called.
    RefreshTimeZoneOffset();
    return true;
}

// tm_gmtoff is the local offset east of UTC in seconds. If localtime_r fails, the previous offset
// (0 at first) is kept.
void MiniDumper::RefreshTimeZoneOffset()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) != nullptr)
        utcOffsetSeconds_ = local.tm_gmtoff;
}

// Adds the stored offset to the UTC seconds instead of calling localtime, which keeps this
// async-signal-safe. When the path does not fit in dumpPath_ under the dump folder, the
// executable's folder is used instead.
void MiniDumper::BuildDumpPath()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const crash::CivilTime local = crash::CivilTimeFromSeconds(now.tv_sec + utcOffsetSeconds_);
    if (!crash::FormatDumpPath(dumpPath_, sizeof(dumpPath_), dumpFolder_, moduleFileName_, local))
        crash::FormatDumpPath(dumpPath_, sizeof(dumpPath_), moduleFolder_, moduleFileName_, local);
}

void MiniDumper::OnFatalSignal(int signal, siginfo_t* info, void* context)
{
    const pid_t self = CurrentThreadId();
    pid_t idle = 0;
    MiniDumper* dumper = g_registered.load();
    // Only one thread gets past the compare-and-swap; on failure idle holds the owner's id. Under
    // another owner, this thread waits in pause() for the process to end. The owner crashing again
    // inside WriteDump, or having no registered dumper, falls through to the default ending
    // without a dump.
    if (dumper != nullptr && g_dumpingThread.compare_exchange_strong(idle, self)) {
        dumper->WriteDump(signal, info, context);
    } else if (idle != 0 && idle != self) {
        // Another thread is writing its dump and will end the process.
        for (;;)
            ::pause();
    }

    // End the process by the same signal, as it would have ended without us.
    struct sigaction fallback {};
    // With SIG_DFL and an empty mask, the raised signal ends the process as it would have without
    // the handler. _exit with 128 plus the signal number runs only if raise returns.
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // The signal stays blocked while its own handler runs, so it is unblocked first; otherwise
    // raise would only leave it pending.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void MiniDumper::WriteDump(int signal, const siginfo_t* info, const void* context)
{
    BuildDumpPath();
    // O_NOFOLLOW refuses a symbolic link as the last path component, O_TRUNC replaces a dump made
    // in the same second, and mode 0600 limits the file to its owner. If the open fails, no dump
    // is written and the process still ends by the signal.
    const int fd = ::open(dumpPath_, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;

    DumpWriter out(fd);
    out.Line().Append("Orvane crash dump");
    out.EndLine();
    out.Line().Append("Version: ").Append(version_);
    out.EndLine();
    out.Line().Append("Executable: ").Append(moduleFolder_).AppendChar('/').Append(moduleFileName_);
    out.EndLine();

    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const crash::CivilTime local = crash::CivilTimeFromSeconds(now.tv_sec + utcOffsetSeconds_);
    // The offset's size in minutes, with its sign written separately: -16200 seconds gives 270
    // minutes, printed as "UTC-04:30".
    const long offsetMinutes = (utcOffsetSeconds_ < 0 ? -utcOffsetSeconds_ : utcOffsetSeconds_) / 60;
    out.Line().Append("Time: ").AppendDecimal(local.year, 4).AppendChar('-').AppendDecimal(local.month, 2);
    out.Line().AppendChar('-').AppendDecimal(local.day, 2).AppendChar(' ').AppendDecimal(local.hour, 2);
    out.Line().AppendChar(':').AppendDecimal(local.minute, 2).AppendChar(':').AppendDecimal(local.second, 2);
    out.Line().Append(" (UTC").AppendChar(utcOffsetSeconds_ < 0 ? '-' : '+').AppendDecimal(offsetMinutes / 60, 2);
    out.Line().AppendChar(':').AppendDecimal(offsetMinutes % 60, 2).AppendChar(')');
    out.EndLine();

    const pid_t thread = CurrentThreadId();
    out.Line().Append("Process: ").AppendDecimal(::getpid());
    out.EndLine();
    // The kernel's name for the thread, read from comm; Next drops its newline. It stays empty if
    // the file cannot be read.
    char threadName[64] = {};
    {
        char commPath[64];
        FixedText path(commPath, sizeof(commPath));
        path.Append("/proc/self/task/").AppendDecimal(thread).Append("/comm");
        LineReader comm(commPath);
        comm.Next(threadName, sizeof(threadName));
    }
    out.Line().Append("Thread: ").AppendDecimal(thread).Append(" \"").Append(threadName).AppendChar('"');
    // Only the main thread's id equals the process id.
    if (thread == ::getpid())
        out.Line().Append(" (main thread)");
    out.EndLine();

    // With no siginfo the code prints as 0, and both the fault-address line and the sender line
    // are left out.
    const int code = info != nullptr ? info->si_code : 0;
    out.Line().Append("Signal: ").AppendDecimal(signal).AppendChar(' ').Append(SignalName(signal));
    out.Line().Append(" (code ").AppendDecimal(code);
    if (const char* name = SignalCodeName(signal, code); name[0] != '\0')
        out.Line().Append(", ").Append(name);
    out.Line().AppendChar(')');
    out.EndLine();
    if (info != nullptr && HasFaultAddress(signal, code)) {
        out.Line().Append("Fault address: ").AppendHex(reinterpret_cast<std::uintptr_t>(info->si_addr));
        out.EndLine();
    } else if (info != nullptr && code <= 0) {
        out.Line().Append("Sent by process: ").AppendDecimal(info->si_pid);
        out.EndLine();
    }
    WriteRegisters(out, context);

    // The unwinder starts in this handler; the crashing function is the frame
    // whose address is the interrupted instruction.
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    const std::uintptr_t pc = ContextPc(context);
    // If no frame equals pc, first stays 0 and the handler's own frames are printed as well.
    int first = 0;
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<std::uintptr_t>(frames[i]) == pc) {
            first = i;
            break;
        }
    }
    out.EndLine();
    out.Line().Append("Backtrace of the crashing thread:");
    out.EndLine();
    for (int i = first; i < count; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        // Return addresses point after their call; look up the call itself.
        const std::uintptr_t lookup = (i == first && pc != 0) ? address : address - 1;
        out.Line().AppendChar('#').AppendDecimal(i - first).Append("  ").AppendHex(address, 16);
        const crash::ElfSymbolTable::Match match = symbols_.Find(lookup);
        // Each frame rescans /proc/self/maps with its own fixed buffers; no state is kept from one
        // frame to the next.
        const ModuleOf module = FindModule(lookup);
        if (match.name != nullptr) {
            // The offset is printed from the symbol's start to the unadjusted address. A return
            // address 0x1050 in a function at 0x1000 is looked up as 0x104f, Find gives offset
            // 0x4f, and 0x1050 - (0x104f - 0x4f) prints +0x50.
            out.Line().Append(" in ").Append(match.name).Append("+").AppendHex(address - (lookup - match.offset));
            if (module.found)
                out.Line().Append(" (").Append(module.path).Append("+").AppendHex(module.fileOffset).AppendChar(')');
            out.EndLine();
        } else {
            // Outside the executable: the loader's exported names.
            out.Line().Append(" in ");
            // Flush writes " in " without a newline. The line that backtrace_symbols_fd then
            // writes straight to fd completes it, ending with its own newline.
            out.Flush();
            ::backtrace_symbols_fd(&frames[i], 1, fd);
        }
    }

    out.EndLine();
    out.Line().Append("Loaded modules (/proc/self/maps):");
    out.EndLine();
    // Copies the whole memory map as it stands, with each line cut to 1199 characters; the
    // descriptor is closed after the last line.
    LineReader maps("/proc/self/maps");
    char line[1200];
    while (maps.Next(line, sizeof(line))) {
        out.Line().Append(line);
        out.EndLine();
    }
    ::close(fd);
}

}  // namespace orvane
