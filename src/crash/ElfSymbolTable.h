#pragma once

// The function symbols of the running executable, read from its own ELF file
// ahead of time so that a signal handler can name the function of an address by a
// binary search alone (no heap, no loader lock). Static functions are found too,
// as long as the executable keeps its full symbol table; a stripped executable
// still answers its exported functions. Names are as linked (C++ names mangled).
//
// Threads: Load() once, before the handler can run; Find() from any thread,
// signal handlers included.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane::crash {

class ElfSymbolTable {
public:
    ElfSymbolTable() = default;
    ~ElfSymbolTable();
    ElfSymbolTable(const ElfSymbolTable&) = delete;
    ElfSymbolTable& operator=(const ElfSymbolTable&) = delete;

    // Reads "/proc/self/exe" and relocates its symbols by the executable's load
    // address. False (and an empty table) when the file cannot be read as ELF.
    bool Load();

    struct Match {
        const char* name = nullptr;  // NUL-terminated, inside the mapped file
        std::uintptr_t offset = 0;   // from the symbol's start
    };
    // The function whose extent holds `address`; name null when none.
    Match Find(std::uintptr_t address) const;

    std::size_t Size() const { return symbols_.size(); }
    // The executable's load address (0 for a position-dependent one).
    std::uintptr_t LoadBias() const { return bias_; }

private:
    struct Symbol {
        std::uintptr_t start;
        std::uintptr_t end;
        const char* name;
    };

    void Unmap();

    std::vector<Symbol> symbols_;  // sorted by start
    std::uintptr_t bias_ = 0;
    void* map_ = nullptr;  // the executable's file, kept mapped for the names
    std::size_t mapLength_ = 0;
};

}  // namespace orvane::crash
