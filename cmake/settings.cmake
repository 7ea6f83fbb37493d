# Settings of the deliverable: build settings with development defaults. They are compiled
# into generated/settings.h and never logged.
include_guard(GLOBAL)

# Public key (secp256k1, X||Y as 128 hex characters) that log blocks are encrypted to.
# The development default pairs with the private key in tools/dev-keys/log_private_key.txt.
# Anything that is not 128 hex characters turns log encryption off.
set(PAVOKE_DEV_LOG_PUBLIC_KEY "d41c7c0df7a6660b7a108769e211838f99c9215f57c23508e8e3a8e716dbc0e7f6d4c5b32a2b9521dbfbf4dc27071635c69ace488c15340d96744b6cca663f42")
set(PAVOKE_LOG_PUBLIC_KEY "${PAVOKE_DEV_LOG_PUBLIC_KEY}" CACHE STRING "Log encryption public key (128 hex characters)")
# Key of the key-value stores: 24 ASCII characters, the first 16 bytes are the AES key.
set(PAVOKE_DEV_STORE_KEY "PavokeDevStoreKey-24char")
set(PAVOKE_STORE_KEY "${PAVOKE_DEV_STORE_KEY}" CACHE STRING "Key-value store key (24 ASCII characters)")

# Shortest wait before a dictionary list is asked for again, after a reply without an interval
# or a converter server that did not answer.
set(PAVOKE_DICT_MIN_RETRY_SECONDS 300 CACHE STRING "Minimum dictionary-list retry delay (s)")

# What one dictionary archive may unpack to: bytes in all and entries; over either it is refused.
set(PAVOKE_DICT_UNPACK_MAX_BYTES 536870912 CACHE STRING "Largest unpacked dictionary archive (bytes)")
set(PAVOKE_DICT_UNPACK_MAX_ENTRIES 10000 CACHE STRING "Most entries of a dictionary archive")
# Most bytes a dictionary archive may unpack to per byte of itself (beyond its first MiB):
# dictionaries deflate a few times over, a bomb a thousand.
set(PAVOKE_DICT_UNPACK_MAX_RATIO 100 CACHE STRING "Largest unpacked-to-archive ratio of a dictionary archive")
# What one dictionary cycle may download and unpack in all, and the free space every transfer
# and unpack leaves on the profile's volume; what does not fit waits for a later cycle.
set(PAVOKE_DICT_CYCLE_MAX_BYTES 2147483648 CACHE STRING "Most bytes one dictionary cycle downloads and unpacks")
set(PAVOKE_DICT_FREE_SPACE_RESERVE_BYTES 536870912 CACHE STRING "Free space dictionary updates leave on the profile's volume (bytes)")
# The largest body one download may bring: a dictionary, and the installer. A transfer that
# declares or sends more fails and leaves no file.
set(PAVOKE_DICT_DOWNLOAD_MAX_BYTES 536870912 CACHE STRING "Largest dictionary download (bytes)")
set(PAVOKE_SETUP_DOWNLOAD_MAX_BYTES 268435456 CACHE STRING "Largest installer download (bytes)")
# Most items one dictionary-list reply may carry; a longer reply is refused like one that does
# not parse.
set(PAVOKE_DICT_LIST_MAX_ITEMS 10000 CACHE STRING "Most items of a dictionary-list reply")

# The crash reporter: how long the release of the crashed process waits for each dump thread;
# the export whose presence in the executable turns the reporter's logging off, and the class
# of the logger's command window (both shared with the maker's other programs).
set(PAVOKE_REPORTER_DUMP_JOIN_SECONDS 300 CACHE STRING "Longest wait for each dump thread (s)")
set(PAVOKE_REPORTER_LOG_OPT_OUT_EXPORT "VeltrixNoTlgLog" CACHE STRING
    "Export that turns the reporter's logging off")
set(PAVOKE_REPORTER_LOG_WINDOW_CLASS "VeltrixTlgCommandWindow" CACHE STRING
    "Class of the reporter logger's command window")

# The crash reporter's report server: its host (with ":port" when not 80), used for CMD5 and
# in internal mode; and the payload key, 37 upper-case ASCII letters whose bytes are the RC4
# key of every message (the server holds the same).
set(PAVOKE_REPORT_SERVER_HOST "127.0.0.1:18090" CACHE STRING "Report server host")
set(PAVOKE_REPORT_PAYLOAD_KEY "PLQWNRTBZXCVGMYUPLQWNRTBZXCVGMYUPLQWN" CACHE STRING
    "Report payload key (37 upper-case ASCII letters)")

# The helper tool the report server may offer: its download host, and the publishers whose
# signature it must carry (simple display names, ";"-separated, compared without case).
set(PAVOKE_HELPER_TOOL_HOST "127.0.0.1" CACHE STRING "Helper tool download host")
set(PAVOKE_REPORTER_TRUSTED_PUBLISHERS "Microsoft;Veltrix" CACHE STRING
    "Trusted publishers of the helper tool")

# The host of the user-agreement and privacy-policy pages the about window opens (HTTPS).
set(PAVOKE_POLICY_PAGE_HOST "127.0.0.1" CACHE STRING "Policy page host")

# What one decoded image may be: pixels a side, and bytes of its 32-bit pixels. Larger images
# are refused before their pixels are decoded.
set(PAVOKE_IMAGE_MAX_SIDE 16384 CACHE STRING "Largest decoded image side (pixels)")
set(PAVOKE_IMAGE_MAX_PIXEL_BYTES 268435456 CACHE STRING "Largest decoded image (bytes of 32-bit pixels)")

# The customer-service chat page the configuration menu's help-and-feedback entry opens: an
# http:// or https:// address, or the configuration stops (the menu checks it again before the
# shell gets it).
set(PAVOKE_SUPPORT_CHAT_URL "https://127.0.0.1/support/chat" CACHE STRING
    "Address of the support-chat web page")
if(NOT PAVOKE_SUPPORT_CHAT_URL MATCHES "^[Hh][Tt][Tt][Pp][Ss]?://[^/?# ][^ ]*$")
  message(FATAL_ERROR "PAVOKE_SUPPORT_CHAT_URL must be an http:// or https:// address, not "
                      "'${PAVOKE_SUPPORT_CHAT_URL}'.")
endif()

# Test hooks: settings that tests and the demo change at run time (the wait before DICT_DEL
# through PAVOKE_TEST_DICT_DEL_DELAY_MS, a layout PavokeUpdate cannot build through
# PAVOKE_TEST_REFUSED_LAYOUT, the update reply's delay through a test function).
# A release build has none of them and refuses the development keys.
option(PAVOKE_RELEASE "Build the deliverable for shipping" OFF)
if(PAVOKE_RELEASE)
  set(_pavoke_test_hooks_default OFF)
else()
  set(_pavoke_test_hooks_default ON)
endif()
option(PAVOKE_TEST_HOOKS "Compile in the settings tests change at run time"
       ${_pavoke_test_hooks_default})
if(PAVOKE_RELEASE)
  if(PAVOKE_TEST_HOOKS)
    message(FATAL_ERROR "PAVOKE_RELEASE=ON cannot have test hooks: configure with "
                        "-DPAVOKE_TEST_HOOKS=OFF.")
  endif()
  set(_pavoke_dev_keys)
  if(PAVOKE_LOG_PUBLIC_KEY STREQUAL PAVOKE_DEV_LOG_PUBLIC_KEY)
    list(APPEND _pavoke_dev_keys "PAVOKE_LOG_PUBLIC_KEY")
  endif()
  if(PAVOKE_STORE_KEY STREQUAL PAVOKE_DEV_STORE_KEY)
    list(APPEND _pavoke_dev_keys "PAVOKE_STORE_KEY")
  endif()
  if(_pavoke_dev_keys)
    list(JOIN _pavoke_dev_keys " and " _pavoke_dev_keys)
    message(FATAL_ERROR "PAVOKE_RELEASE=ON refuses the development value of "
                        "${_pavoke_dev_keys}: the development values are published with the "
                        "sources. Give the release values with -D<name>=<value>.")
  endif()
endif()

file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/gen/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/settings.h.in ${PROJECT_BINARY_DIR}/gen/generated/settings.h @ONLY)
