// Opens a block of further Windows headers (after platform/win32.h, or in its place where
// winsock2.h must come first): they expect the target macros, which must not stay defined
// for the Linux library headers that follow. Close the block with
// platform/win32_headers_end.h. No include guard: every block includes it.
#if defined(PAVOKE_WINELIB)
#define WIN32
#define _WIN32
#define _WIN64
#define WIN64
#define interface struct
#endif
