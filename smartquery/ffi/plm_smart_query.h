#ifndef PLM_SMART_QUERY_H
#define PLM_SMART_QUERY_H
/*
 * The plain function interface of the query core. Texts in are NUL-terminated
 * UTF-8; texts out are NUL-terminated UTF-8 JSON objects, compact, keys in
 * ascending byte order, always with an "errors" array. Every text returned by
 * the four query functions is released exactly once with
 * plm_smart_query_free_string(); the version text is constant and never
 * released. No function returns NULL, throws or keeps state between calls;
 * all may run on several threads at once.
 */

#ifdef __cplusplus
#define PLM_SMART_QUERY_NOEXCEPT noexcept
extern "C" {
#else
#define PLM_SMART_QUERY_NOEXCEPT
#endif

/* {"config": {"id": "books", "properties": [...]}, "errors": []} */
char *plm_smart_query_config(const char *target) PLM_SMART_QUERY_NOEXCEPT;

/* {"errors": [...], "tree": node or null}; now (YYYY-MM-DDTHH:MM:SS) may be NULL. */
char *plm_smart_query_tree(const char *target, const char *query, const char *now) PLM_SMART_QUERY_NOEXCEPT;

/* {"errors": [...], "filters": [...] or null} */
char *plm_smart_query_parse_filters(const char *target, const char *query) PLM_SMART_QUERY_NOEXCEPT;

/* {"errors": [...], "query": text or null} */
char *plm_smart_query_print_filters(const char *target, const char *filters) PLM_SMART_QUERY_NOEXCEPT;

/* Releases a text of the four functions above; NULL is ignored. */
void plm_smart_query_free_string(char *text) PLM_SMART_QUERY_NOEXCEPT;

/* "0.1.0"; constant, never released. */
const char *plm_smart_query_version(void) PLM_SMART_QUERY_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
