// libzip is loaded when the export first opens a package, not when a program
// starts: it brings libcrypto along, whose loading alone made up a third of
// the start of tavo-cli, and most runs never touch a package.
//
// Every libzip function the program calls is defined here with libzip's own
// name and signature and forwards to the loaded library. A call of another
// libzip function fails to link ("undefined reference to zip_..."): add it to
// TAVO_ZIP_FUNCTIONS below.

#include "export/XlsxTemplate.h"

#include <QLibrary>
#include <cstdarg>
#include <zip.h>

using namespace Qt::StringLiterals;

#ifndef TAVO_LIBZIP_SOVERSION
#define TAVO_LIBZIP_SOVERSION 4
#endif

// name, return type, (parameters), (arguments)
#define TAVO_ZIP_FUNCTIONS(X)                                                                      \
    X(zip_close, int, (zip_t * a), (a))                                                            \
    X(zip_delete, int, (zip_t * a, zip_uint64_t b), (a, b))                                        \
    X(zip_discard, void, (zip_t * a), (a))                                                         \
    X(zip_error_fini, void, (zip_error_t * a), (a))                                                \
    X(zip_error_init, void, (zip_error_t * a), (a))                                                \
    X(zip_error_set, void, (zip_error_t * a, int b, int c), (a, b, c))                             \
    X(zip_error_strerror, const char*, (zip_error_t * a), (a))                                     \
    X(zip_error_to_data, zip_int64_t, (const zip_error_t* a, void* b, zip_uint64_t c), (a, b, c))  \
    X(zip_fclose, int, (zip_file_t * a), (a))                                                      \
    X(zip_file_add, zip_int64_t, (zip_t * a, const char* b, zip_source_t* c, zip_flags_t d),       \
      (a, b, c, d))                                                                                \
    X(zip_file_replace, int, (zip_t * a, zip_uint64_t b, zip_source_t* c, zip_flags_t d),          \
      (a, b, c, d))                                                                                \
    X(zip_file_strerror, const char*, (zip_file_t * a), (a))                                       \
    X(zip_fopen_index, zip_file_t*, (zip_t * a, zip_uint64_t b, zip_flags_t c), (a, b, c))         \
    X(zip_fread, zip_int64_t, (zip_file_t * a, void* b, zip_uint64_t c), (a, b, c))                \
    X(zip_get_name, const char*, (zip_t * a, zip_uint64_t b, zip_flags_t c), (a, b, c))            \
    X(zip_get_num_entries, zip_int64_t, (zip_t * a, zip_flags_t b), (a, b))                        \
    X(zip_name_locate, zip_int64_t, (zip_t * a, const char* b, zip_flags_t c), (a, b, c))          \
    X(zip_open_from_source, zip_t*, (zip_source_t * a, int b, zip_error_t* c), (a, b, c))         \
    X(zip_set_file_compression, int, (zip_t * a, zip_uint64_t b, zip_int32_t c, zip_uint32_t d),   \
      (a, b, c, d))                                                                                \
    X(zip_source_buffer, zip_source_t*, (zip_t * a, const void* b, zip_uint64_t c, int d),         \
      (a, b, c, d))                                                                                \
    X(zip_source_buffer_create, zip_source_t*,                                                     \
      (const void* a, zip_uint64_t b, int c, zip_error_t* d), (a, b, c, d))                        \
    X(zip_source_close, int, (zip_source_t * a), (a))                                              \
    X(zip_source_free, void, (zip_source_t * a), (a))                                              \
    X(zip_source_function, zip_source_t*, (zip_t * a, zip_source_callback b, void* c), (a, b, c))  \
    X(zip_source_function_create, zip_source_t*,                                                   \
      (zip_source_callback a, void* b, zip_error_t* c), (a, b, c))                                 \
    X(zip_source_keep, void, (zip_source_t * a), (a))                                              \
    X(zip_source_open, int, (zip_source_t * a), (a))                                               \
    X(zip_source_read, zip_int64_t, (zip_source_t * a, void* b, zip_uint64_t c), (a, b, c))        \
    X(zip_source_seek, int, (zip_source_t * a, zip_int64_t b, int c), (a, b, c))                   \
    X(zip_source_seek_compute_offset, zip_int64_t,                                                 \
      (zip_uint64_t a, zip_uint64_t b, void* c, zip_uint64_t d, zip_error_t* e), (a, b, c, d, e))  \
    X(zip_source_tell, zip_int64_t, (zip_source_t * a), (a))                                       \
    X(zip_stat_index, int, (zip_t * a, zip_uint64_t b, zip_flags_t c, zip_stat_t* d),              \
      (a, b, c, d))                                                                                \
    X(zip_stat_init, void, (zip_stat_t * a), (a))                                                  \
    X(zip_strerror, const char*, (zip_t * a), (a))

namespace {

struct ZipFunctions
{
#define TAVO_ZIP_POINTER(name, result, params, args) result(*name) params = nullptr;
    TAVO_ZIP_FUNCTIONS(TAVO_ZIP_POINTER)
#undef TAVO_ZIP_POINTER
};

// The library's functions, loaded on the first call. A library that cannot
// be loaded fails the export that asked for it, as a workbook error.
const ZipFunctions& zipLibrary()
{
    struct Loaded
    {
        ZipFunctions functions;
        QString error;
    };
    static const Loaded loaded = [] {
        Loaded l;
        QLibrary library(u"zip"_s, TAVO_LIBZIP_SOVERSION);
        if (!library.load()) {
            l.error = u"libzip 라이브러리를 불러올 수 없습니다: %1"_s.arg(library.errorString());
            return l;
        }
#define TAVO_ZIP_RESOLVE(name, result, params, args)                                               \
    l.functions.name = reinterpret_cast<result(*) params>(library.resolve(#name));                 \
    if (!l.functions.name && l.error.isEmpty())                                                    \
        l.error = u"libzip lacks " #name ": %1"_s.arg(library.errorString());
        TAVO_ZIP_FUNCTIONS(TAVO_ZIP_RESOLVE)
#undef TAVO_ZIP_RESOLVE
        // The library stays loaded for the rest of the run.
        return l;
    }();
    if (!loaded.error.isEmpty())
        throw tavo::XlsxError(loaded.error);
    return loaded.functions;
}

} // namespace

extern "C" {

#define TAVO_ZIP_FORWARD(name, result, params, args)                                               \
    result name params { return zipLibrary().name args; }
TAVO_ZIP_FUNCTIONS(TAVO_ZIP_FORWARD)
#undef TAVO_ZIP_FORWARD

// A variadic function cannot forward its arguments; it only ORs bits.
zip_int64_t zip_source_make_command_bitmap(zip_source_cmd_t first, ...)
{
    zip_int64_t bitmap = ZIP_SOURCE_MAKE_COMMAND_BITMASK(first);
    va_list commands;
    va_start(commands, first);
    for (int command = va_arg(commands, int); command >= 0; command = va_arg(commands, int))
        bitmap |= ZIP_SOURCE_MAKE_COMMAND_BITMASK(command);
    va_end(commands);
    return bitmap;
}

} // extern "C"
