#include "platform/pdf/pdf_renderer_memory.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#if defined(__linux__) && defined(__GLIBC__)
#include <link.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#define QM_PDF_RENDERER_MEMORY 1
#endif

namespace qm {
namespace {

// Where Qt PDF's code lies once found; an empty range keeps nothing.
std::atomic<std::uintptr_t> g_pdfCodeStart{0};
std::atomic<std::uintptr_t> g_pdfCodeEnd{0};
std::atomic<bool> g_pdfKeeping{true};
std::atomic<quint64> g_pdfKeptReleases{0};

#if defined(QM_PDF_RENDERER_MEMORY)
int findPdfRendererCode(dl_phdr_info* info, size_t, void*)
{
    if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "libQt6Pdf.so") == nullptr) {
        return 0;
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD && (header.p_flags & PF_X) != 0) {
            const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
            g_pdfCodeEnd.store(start + header.p_memsz);
            g_pdfCodeStart.store(start);
            return 1;
        }
    }
    return 0;
}
#endif

} // namespace

bool PdfRendererMemory::keepPagesResident()
{
#if defined(QM_PDF_RENDERER_MEMORY)
    static std::once_flag found;
    std::call_once(found, [] { dl_iterate_phdr(findPdfRendererCode, nullptr); });
    return g_pdfCodeStart.load() != 0;
#else
    return false;
#endif
}

void PdfRendererMemory::setKeeping(bool on)
{
    g_pdfKeeping.store(on);
}

quint64 PdfRendererMemory::keptReleases()
{
    return g_pdfKeptReleases.load();
}

void PdfRendererMemory::setEngineCodeForTesting(quintptr start, quintptr end)
{
    g_pdfCodeStart.store(start);
    g_pdfCodeEnd.store(end);
}

void PdfRendererMemory::resetEngineCodeForTesting()
{
    g_pdfCodeStart.store(0);
    g_pdfCodeEnd.store(0);
#if defined(QM_PDF_RENDERER_MEMORY)
    dl_iterate_phdr(findPdfRendererCode, nullptr);
#endif
}

} // namespace qm

#if defined(QM_PDF_RENDERER_MEMORY)
// Takes the place of the C library's madvise for the whole program (the engine calls it through
// its import table). Only a release of private pages by Qt PDF's own code is answered in place;
// its allocator keeps its pages writable when it releases them and relies on reading zeros after.
extern "C" int madvise(void* address, size_t length, int advice) noexcept
{
    const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    if (advice == MADV_DONTNEED && qm::g_pdfKeeping.load(std::memory_order_relaxed) &&
        caller >= qm::g_pdfCodeStart.load(std::memory_order_relaxed) && caller < qm::g_pdfCodeEnd.load(std::memory_order_relaxed) &&
        length <= static_cast<size_t>(qm::PdfRendererMemory::kMaxKeptBytes) && start % static_cast<std::uintptr_t>(getpagesize()) == 0) {
        std::memset(address, 0, length);
        qm::g_pdfKeptReleases.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    return static_cast<int>(::syscall(SYS_madvise, address, length, advice));
}
#endif
#undef QM_PDF_RENDERER_MEMORY
