/* The business library kovar_business.dll: the records handed to it, its callbacks and the
   five functions the companion imports from it by name. Plain C, x64 layout. */
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(PAVOKE_WINELIB)
/* ms_abi under Winelib: the library is a Windows DLL. */
#define PV_BUSINESS_CALL __cdecl
#else
#define PV_BUSINESS_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Readiness: (context, result); 0 means ready. */
typedef void(PV_BUSINESS_CALL* BusinessReadyCallback)(void* context, int32_t result);
/* A NUL-terminated log text of the library. */
typedef void(PV_BUSINESS_CALL* BusinessLogCallback)(void* context, const char* text);
/* A task reply: the task's context unchanged, two values the companion does not read, the
   reply bytes and their count. */
typedef void(PV_BUSINESS_CALL* BusinessTaskCallback)(uint64_t context, int32_t unused_a,
                                                     int32_t unused_b, const char* data,
                                                     int32_t length);

/* The constants 6 and 2 below are the library's; their meaning is not the companion's. */
typedef struct BusinessAppRecord {
  int32_t kind;            /* 6 */
  const char* version;     /* installed input-method version "a.b.c.d", UTF-8 */
  const char* device_name; /* "my pc" */
  const char* extra;       /* "" */
} BusinessAppRecord;

typedef struct BusinessConfigRecord {
  int32_t kind;                 /* 2 */
  BusinessLogCallback log;      /* the companion's log bridge */
  const char* work_folder;      /* data folder + "business\", UTF-8; "" when unknown */
  bool debug_net;               /* the stored "is_debug_net" */
  const char* uin;              /* the account number as decimal text */
  int32_t level;                /* 2 */
  const BusinessAppRecord* app; /* the application record */
} BusinessConfigRecord;

int32_t PV_BUSINESS_CALL business_initialize(const BusinessConfigRecord* config, void* reserved,
                                             BusinessReadyCallback ready, void* reserved2);
uint64_t PV_BUSINESS_CALL business_get_uin(void);
int32_t PV_BUSINESS_CALL business_net_start_task(int32_t command, int32_t sub_command,
                                                 const void* request, uint32_t length,
                                                 uint64_t context, BusinessTaskCallback reply);
int32_t PV_BUSINESS_CALL business_report_single(const char* name, const char* text);
int32_t PV_BUSINESS_CALL business_report_instantly(const char* name, const char* text);

#ifdef __cplusplus
}

static_assert(sizeof(void*) == 8, "the records are the x64 layout");
static_assert(offsetof(BusinessConfigRecord, kind) == 0);
static_assert(offsetof(BusinessConfigRecord, log) == 8);
static_assert(offsetof(BusinessConfigRecord, work_folder) == 16);
static_assert(offsetof(BusinessConfigRecord, debug_net) == 24);
static_assert(offsetof(BusinessConfigRecord, uin) == 32);
static_assert(offsetof(BusinessConfigRecord, level) == 40);
static_assert(offsetof(BusinessConfigRecord, app) == 48);
static_assert(sizeof(BusinessConfigRecord) == 56);
static_assert(offsetof(BusinessAppRecord, version) == 8);
static_assert(offsetof(BusinessAppRecord, device_name) == 16);
static_assert(offsetof(BusinessAppRecord, extra) == 24);
static_assert(sizeof(BusinessAppRecord) == 32);
#endif
