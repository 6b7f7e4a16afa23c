// How many cores this process may run on.
#pragma once

// The processors the process may be scheduled on (its affinity, so a run
// under taskset counts only those), at least 1.
unsigned corecount();
