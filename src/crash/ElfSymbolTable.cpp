/*
 * Maps the running program's file read-only, finds its symbol table, and builds a list of function
 * address ranges sorted by start and shifted by the load bias. Find uses this list to name the
 * function that contains a code address. Load must succeed before Find gives any result. Symbol
 * names point into the mapping, which lasts until the next Load, Unmap or destruction.
 */
#include "crash/ElfSymbolTable.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace orvane::crash {

namespace {

// Returning 1 stops dl_iterate_phdr after the first object. dlpi_addr is that object's load bias,
// which is 0 for a program not built position-independent.
int FirstObjectBias(struct dl_phdr_info* info, std::size_t, void* data)
{
    // The first object the loader reports is the program itself.
    *static_cast<std::uintptr_t*>(data) = static_cast<std::uintptr_t>(info->dlpi_addr);
    return 1;
}

template <typename T>
const T* At(const unsigned char* base, std::size_t length, std::uint64_t offset, std::uint64_t count = 1)
{
    // Dividing the room by sizeof(T), instead of multiplying count by it, keeps the test from
    // overflowing. Example: a 100-byte file, offset 96 and a 24-byte T leave room for 0 elements,
    // so even one is refused.
    if (offset > length || count > (length - offset) / sizeof(T))
        return nullptr;
    return reinterpret_cast<const T*>(base + offset);
}

}  // namespace

ElfSymbolTable::~ElfSymbolTable()
{
    Unmap();
}

void ElfSymbolTable::Unmap()
{
    if (map_ != nullptr)
        ::munmap(map_, mapLength_);
    map_ = nullptr;
    mapLength_ = 0;
}

bool ElfSymbolTable::Load()
{
    symbols_.clear();
    Unmap();

    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    void* map = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        map = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return false;
    map_ = map;
    mapLength_ = static_cast<std::size_t>(info.st_size);

    const auto* base = static_cast<const unsigned char*>(map_);
    const auto* header = At<ElfW(Ehdr)>(base, mapLength_, 0);
    // Checks the ELF magic and that section headers have this build's size, so they can be read as
    // an array.
    if (header == nullptr || std::equal(header->e_ident, header->e_ident + SELFMAG, ELFMAG) == false ||
        header->e_shentsize != sizeof(ElfW(Shdr))) {
        Unmap();
        return false;
    }
    const auto* sections = At<ElfW(Shdr)>(base, mapLength_, header->e_shoff, header->e_shnum);
    if (sections == nullptr) {
        Unmap();
        return false;
    }

    // The full table when the file still has one, else the exported symbols.
    const ElfW(Shdr)* table = nullptr;
    for (unsigned type : {unsigned(SHT_SYMTAB), unsigned(SHT_DYNSYM)}) {
        for (unsigned i = 0; i < header->e_shnum && table == nullptr; ++i)
            if (sections[i].sh_type == type)
                table = &sections[i];
        if (table != nullptr)
            break;
    }
    if (table == nullptr || table->sh_link >= header->e_shnum || table->sh_entsize != sizeof(ElfW(Sym))) {
        Unmap();
        return false;
    }
    const ElfW(Shdr)& strings = sections[table->sh_link];
    const std::uint64_t symbolCount = table->sh_size / sizeof(ElfW(Sym));
    const auto* symbols = At<ElfW(Sym)>(base, mapLength_, table->sh_offset, symbolCount);
    const auto* names = At<char>(base, mapLength_, strings.sh_offset, strings.sh_size);
    // A NUL at the end of the string table ends every name that starts inside it.
    if (symbols == nullptr || names == nullptr || strings.sh_size == 0 || names[strings.sh_size - 1] != '\0') {
        Unmap();
        return false;
    }

    ::dl_iterate_phdr(FirstObjectBias, &bias_);

    symbols_.reserve(static_cast<std::size_t>(symbolCount));
    for (std::uint64_t i = 0; i < symbolCount; ++i) {
        const ElfW(Sym)& symbol = symbols[i];
        const unsigned type = ELF64_ST_TYPE(symbol.st_info);
        // Only defined functions with both an address and a size are kept, since only they give a
        // range to match.
        if ((type != STT_FUNC && type != STT_GNU_IFUNC) || symbol.st_shndx == SHN_UNDEF || symbol.st_value == 0 ||
            symbol.st_size == 0 || symbol.st_name >= strings.sh_size)
            continue;
        const std::uintptr_t start = bias_ + static_cast<std::uintptr_t>(symbol.st_value);
        symbols_.push_back({start, start + static_cast<std::uintptr_t>(symbol.st_size), names + symbol.st_name});
    }
    // Sorting by start lets Find use a binary search.
    std::sort(symbols_.begin(), symbols_.end(), [](const Symbol& a, const Symbol& b) { return a.start < b.start; });
    return true;
}

ElfSymbolTable::Match ElfSymbolTable::Find(std::uintptr_t address) const
{
    // `after` is the first symbol that starts beyond the address.
    auto after = std::upper_bound(symbols_.begin(), symbols_.end(), address,
                                  [](std::uintptr_t value, const Symbol& symbol) { return value < symbol.start; });
    // Walk back over symbols that start at or before the address: a small
    // function may sit after a larger one that does not reach it.
    for (int steps = 0; after != symbols_.begin() && steps < 8; ++steps) {
        --after;
        // Example: with A at [0x1000,0x1400) and B at [0x1100,0x1120), address 0x1200 misses B and
        // lands in A at offset 0x200.
        if (address < after->end)
            return {after->name, address - after->start};
    }
    // An empty Match is returned when no range within eight steps back holds the address.
    return {};
}

}  // namespace orvane::crash
