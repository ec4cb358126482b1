#pragma once

#include <sys/resource.h>

// Peak resident memory of this process so far, in MiB.
inline double peakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}
