// How the process takes memory from the system.
#pragma once

// Large blocks (up to 32 MB: textures, images, buffers) come from the heap, and the heap grows in huge pages
// where the system gives them on request. A program start that fills tens of megabytes then takes one page
// fault per 2 MB instead of one per 4 KB, which on a virtual machine is most of what filling them costs. Call
// first thing in main, before any thread starts; only a speed-up, refused requests change nothing. Threads
// share the one heap, so that what a loader thread frees serves the main thread.
void PreferHugePagesForLargeBlocks();
