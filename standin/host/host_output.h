// The stand-in host program's output: whole lines on standard output, each flushed at once so
// that a script reading the output sees it as it happens. Any thread may print.
#ifndef KVALE_STANDIN_HOST_OUTPUT_H
#define KVALE_STANDIN_HOST_OUTPUT_H

// Switches standard output to binary (lines end in "\n" alone). Call once, first.
void outputStart();
// Prints one formatted line; the line end is added.
#ifdef __GNUC__
void printLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
#else
void printLine(const char* format, ...);
#endif

#endif
