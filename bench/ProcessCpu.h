#pragma once
// CPU time of every thread of the process (ours and the software rasteriser's), in ms: on a
// busy machine the wall clock says more about the neighbours than about us.
#include <sys/resource.h>

inline double ProcessCpuMs() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}
