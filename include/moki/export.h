// Which names the MOKI libraries export. The libraries are built with hidden
// visibility; only what carries MOKI_API is part of the shared library's
// interface, so internals cannot be linked against by accident.
#pragma once

#if defined(__GNUC__)
#define MOKI_API __attribute__((visibility("default")))
#else
#define MOKI_API
#endif
