// The plug-in's allocator, on the C runtime's malloc and free: the one
// allocation the plug-in makes, QVEffect's operator new, and its release.
// The C++ runtime's versions would bring its unwinder and error handling
// with them. Only the DLL links this file, so the DLL fails to link if its
// code asks for any other form.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size != 0 ? size : 1);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
