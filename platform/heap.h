// How the process's allocator keeps the memory it frees.
#pragma once

// Keeps freed memory with the process up to a few MiB instead of handing
// it back to the kernel at each free: the roads make and free a coder's
// buffers (some 200 KiB) for every file, and handing them back each time
// costs a fault for every page when they are made again, and on a thread
// of many a stop of every other thread to flush its page tables. Blocks of
// 1 MiB and more still come straight from the kernel and go back to it. For
// a program's start, before any thread is made.
void keepfreedheap();
