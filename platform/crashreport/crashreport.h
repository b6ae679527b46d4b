#pragma once

// The crash reporter's C interface as the program uses it. See README.md for
// what this implementation does with the calls.

#include <stdarg.h>
#include <stdint.h>
#include <wchar.h>

#if defined(PAPERLOOM_CRASHREPORT_LIBRARY)
#  define CRASHREPORT_API __attribute__((visibility("default")))
#else
#  define CRASHREPORT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef enum sentry_level_e {
    SENTRY_LEVEL_DEBUG = -1,
    SENTRY_LEVEL_INFO = 0,
    SENTRY_LEVEL_WARNING = 1,
    SENTRY_LEVEL_ERROR = 2,
    SENTRY_LEVEL_FATAL = 3,
} sentry_level_t;

// A handle on a reference-counted value (null, bool, number, string, list or
// object). A new value is owned by its creator; functions that take a value
// "into" something (set_by_key, append, add_breadcrumb, capture_event,
// set_user) take that reference over.
typedef struct sentry_value_s {
    void *_node;
} sentry_value_t;

typedef struct sentry_uuid_s {
    char bytes[16];
} sentry_uuid_t;

typedef struct sentry_options_s sentry_options_t;

typedef void (*sentry_logger_function_t)(sentry_level_t level, const char *message, va_list args,
                                         void *userdata);

CRASHREPORT_API sentry_options_t *sentry_options_new(void);
CRASHREPORT_API void sentry_options_free(sentry_options_t *opts);
CRASHREPORT_API void sentry_options_set_logger(sentry_options_t *opts, sentry_logger_function_t func,
                                               void *userdata);
CRASHREPORT_API void sentry_options_set_dsn(sentry_options_t *opts, const char *dsn);
CRASHREPORT_API void sentry_options_set_database_path(sentry_options_t *opts, const char *path);
CRASHREPORT_API void sentry_options_set_release(sentry_options_t *opts, const char *release);
CRASHREPORT_API void sentry_options_set_dist(sentry_options_t *opts, const char *dist);
CRASHREPORT_API void sentry_options_set_environment(sentry_options_t *opts, const char *environment);
CRASHREPORT_API void sentry_options_set_handler_path(sentry_options_t *opts, const char *path);
CRASHREPORT_API void sentry_options_set_debug(sentry_options_t *opts, int debug);
CRASHREPORT_API void sentry_options_add_attachment(sentry_options_t *opts, const char *path);
CRASHREPORT_API void sentry_options_add_attachmentw(sentry_options_t *opts, const wchar_t *path);

// Takes ownership of the options. Answers 0 on success.
CRASHREPORT_API int sentry_init(sentry_options_t *opts);
CRASHREPORT_API int sentry_close(void);

CRASHREPORT_API void sentry_set_level(sentry_level_t level);
CRASHREPORT_API void sentry_set_tag(const char *key, const char *value);
CRASHREPORT_API void sentry_remove_tag(const char *key);
CRASHREPORT_API void sentry_set_user(sentry_value_t user);
CRASHREPORT_API void sentry_remove_user(void);

CRASHREPORT_API sentry_value_t sentry_value_new_null(void);
CRASHREPORT_API sentry_value_t sentry_value_new_bool(int value);
CRASHREPORT_API sentry_value_t sentry_value_new_int32(int32_t value);
CRASHREPORT_API sentry_value_t sentry_value_new_double(double value);
CRASHREPORT_API sentry_value_t sentry_value_new_string(const char *value);
CRASHREPORT_API sentry_value_t sentry_value_new_list(void);
CRASHREPORT_API sentry_value_t sentry_value_new_object(void);
CRASHREPORT_API sentry_value_t sentry_value_new_breadcrumb(const char *type, const char *message);
CRASHREPORT_API sentry_value_t sentry_value_new_event(void);
CRASHREPORT_API sentry_value_t sentry_value_new_message_event(sentry_level_t level, const char *logger,
                                                              const char *text);
CRASHREPORT_API sentry_value_t sentry_value_new_user(const char *id, const char *username,
                                                     const char *email, const char *ip_address);
CRASHREPORT_API int sentry_value_set_by_key(sentry_value_t object, const char *key, sentry_value_t value);
CRASHREPORT_API int sentry_value_append(sentry_value_t list, sentry_value_t value);
CRASHREPORT_API void sentry_value_incref(sentry_value_t value);
CRASHREPORT_API void sentry_value_decref(sentry_value_t value);
CRASHREPORT_API int sentry_value_is_null(sentry_value_t value);

CRASHREPORT_API void sentry_add_breadcrumb(sentry_value_t breadcrumb);
// Answers the id of the event written, or the nil id when it was dropped.
CRASHREPORT_API sentry_uuid_t sentry_capture_event(sentry_value_t event);
CRASHREPORT_API int sentry_uuid_is_nil(const sentry_uuid_t *uuid);

#ifdef __cplusplus
}
#endif
