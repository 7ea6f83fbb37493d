// Closes a block opened by platform/win32_headers_begin.h. No include guard.
#if defined(PAVOKE_WINELIB)
#undef WIN32
#undef _WIN32
#undef _WIN64
#undef WIN64
#undef interface
#endif
