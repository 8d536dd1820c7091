/*
 * Holds at most one dlopen handle, which opening sets, symbol lookups search and closing clears
 * for reuse.
 */
#include "util/LoadedLibrary.h"

#include <dlfcn.h>

#include "base/LogThread.h"

bool CLoadedLibrary::Open(const char* soname) {
    // An open object keeps its library, even when soname names another.
    if (m_handle != nullptr) return true;
    m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        LogFormat(LOG_ERROR, "library %s does not load: %s", soname, dlerror());
        return false;
    }
    m_soname = soname;
    return true;
}

bool CLoadedLibrary::OpenIfLoaded(const char* soname) {
    if (m_handle != nullptr) return true;
    m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (m_handle != nullptr) m_soname = soname;
    return m_handle != nullptr;
}

void CLoadedLibrary::Close() {
    if (m_handle == nullptr) return;
    // Function pointers found earlier dangle once the library is unmapped.
    dlclose(m_handle);
    m_handle = nullptr;
}

void* CLoadedLibrary::Symbol(const char* name) const {
    // In glibc a null handle is RTLD_DEFAULT, so dlsym would search the process's global scope
    // instead of failing.
    if (m_handle == nullptr) return nullptr;
    void* symbol = dlsym(m_handle, name);
    if (symbol == nullptr) LogFormat(LOG_ERROR, "library %s has no %s", m_soname.c_str(), name);
    return symbol;
}
