// A function of a library opened with dlopen, looked up by name.
#pragma once

#include <dlfcn.h>

namespace os {

template <typename F>
bool Resolve(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

} // namespace os
