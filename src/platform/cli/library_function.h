#pragma once

#include <dlfcn.h>

namespace ruvo::cli {

// A function of a library opened with dlopen, by name; null when it has none.
template <typename Function>
Function library_function(void* library, const char* name)
{
    return reinterpret_cast<Function>(::dlsym(library, name));
}

}  // namespace ruvo::cli
