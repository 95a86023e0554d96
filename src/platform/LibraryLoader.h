#pragma once
// A system library the program opens on its first use instead of linking it
// (libcurl, libsodium, libwebp): opened once, with its symbols kept to
// itself, and left open for the rest of the run.
#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <string>

namespace tw {

class LibraryLoader {
public:
    // Opens `file`; `what` names the library in the reasons ("the network
    // library").
    LibraryLoader(const char* file, const char* what) : m_file(file), m_what(what)
    {
        m_handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            const char* why = dlerror();
            m_problem = m_what + " (" + m_file + ") could not be loaded: " + (why ? why : "unknown reason");
        }
    }

    // Stores the library's function `name` in `function`; false when the
    // library is not open or lacks it (problem() then says so).
    template <class F>
    bool resolve(const char* name, F& function)
    {
        function = m_handle ? reinterpret_cast<F>(dlsym(m_handle, name)) : nullptr;
        if (!function && m_problem.empty())
            m_problem = m_what + " (" + m_file + ") lacks functions this program uses";
        return function != nullptr;
    }

    // Why the library cannot be used, or empty.
    const std::string& problem() const { return m_problem; }

private:
    std::string m_file;
    std::string m_what;
    void* m_handle = nullptr;
    std::string m_problem;
};

// A library opened on its first use, from any thread, once: Api holds the
// functions resolveAll finds in it (false when one is missing).
template <class Api>
class LazyLibrary {
public:
    constexpr LazyLibrary(const char* file, const char* what, bool (*resolveAll)(LibraryLoader&, Api&))
        : m_file(file), m_what(what), m_resolveAll(resolveAll)
    {
    }

    // The library's functions, or null when it cannot be used.
    const Api* api()
    {
        std::call_once(m_once, [this] {
            LibraryLoader lib(m_file, m_what);
            if (m_resolveAll(lib, m_functions))
                m_loaded = true;
            else
                m_problem = lib.problem();
        });
        return m_loaded ? &m_functions : nullptr;
    }

    // Why the library cannot be used, or empty when it can. Opens it when it
    // is not open yet.
    const std::string& problem()
    {
        static const std::string none;
        api();
        return m_problem ? *m_problem : none;
    }

    // Tests: the file opened instead; only before the first use.
    void setFileForTests(const char* file) { m_file = file; }

private:
    const char* m_file;
    const char* m_what;
    bool (*m_resolveAll)(LibraryLoader&, Api&);
    std::once_flag m_once;
    Api m_functions {};
    bool m_loaded = false;
    // Set once, when opening it failed. Optional so that the object is made
    // before any code runs (constinit), with every compiler's string.
    std::optional<std::string> m_problem;
};

} // namespace tw
