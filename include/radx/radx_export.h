/*
 * radx_export.h - the one macro that makes a symbol visible outside its
 * shared library. Everything is built with hidden visibility, so a function
 * that is not marked with RADX_EXPORT never reaches the dynamic symbol table.
 */
#ifndef RADX_EXPORT_H
#define RADX_EXPORT_H

#if defined(_WIN32)
#define RADX_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define RADX_EXPORT __attribute__((visibility("default")))
#else
#define RADX_EXPORT
#endif

#endif /* RADX_EXPORT_H */
