// CLoadedLibrary: a system library the program loads only when it first needs it (dlopen by its
// soname, RTLD_NOW | RTLD_LOCAL), and its functions looked up by name: a program that never
// downloads or plays a sound never maps libcurl or the audio libraries and what they pull in.
// The object is not thread-safe; its owner guards it.
#pragma once

#include <string>

class CLoadedLibrary {
  public:
    CLoadedLibrary() = default;
    ~CLoadedLibrary() = default;  // the library stays: call Close to let it go
    CLoadedLibrary(const CLoadedLibrary&) = delete;
    CLoadedLibrary& operator=(const CLoadedLibrary&) = delete;

    // Loads the library by its soname; true when it is loaded (now or before). A failure is
    // logged.
    bool Open(const char* soname);
    // Whether the process has the library loaded already, through this object or otherwise
    // (linked, or loaded by another library); takes a reference to it when it has.
    bool OpenIfLoaded(const char* soname);
    // Drops this object's reference; the loader unmaps the library when no other holds it.
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }

    // Sets *function to the library's function of that name; false (logged) when it has none.
    template <class Function>
    bool Find(Function*& function, const char* name) const {
        function = reinterpret_cast<Function*>(Symbol(name));
        return function != nullptr;
    }

  private:
    void* Symbol(const char* name) const;

    void* m_handle = nullptr;
    std::string m_soname;
};
