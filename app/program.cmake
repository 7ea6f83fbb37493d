# The PavokeUpdate program.
pavoke_program(PavokeUpdate PavokeUpdate.exe GUI
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/main_win.cpp
  RC ${CMAKE_CURRENT_SOURCE_DIR}/PavokeUpdate.rc
  LINK pavoke_event pavoke_app_base pavoke_crash pavoke_http pavoke_hub pavoke_windows pavoke_uilib
       pavoke_controls
       -luser32)
if(PAVOKE_WINELIB)
  # The resource script embeds the program's package and its string and accelerator tables.
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/PavokeUpdate_res.res APPEND
    DEPENDS ${PROJECT_BINARY_DIR}/resources/app.zkmt pavoke_app_package
            ${PROJECT_SOURCE_DIR}/resources/program_resources.rc
            ${PROJECT_BINARY_DIR}/resources/pavoke.ico)
endif()
file(GLOB app_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
pavoke_tests(pavoke_app_tests WIN_ONLY
  SOURCES ${app_test_sources}
  LINK pavoke_app_base pavoke_qlog_decoder pavoke_ime_protocol pavoke_ime_ipc -luser32 INSTALLED
  LOCKS ${PAVOKE_SESSION_LOCKS} TIMEOUT 90)
# The program without its resource library is driven with the real pointer, and its boxes take
# the foreground.
pavoke_test_locks(pavoke_app_tests "^MissingResourceLibrary\\." ${PAVOKE_SESSION_LOCKS}
  real-pointer foreground)
# Windows that cannot be built put their boxes in front.
pavoke_test_locks(pavoke_app_tests "^RefusedLayout\\." ${PAVOKE_SESSION_LOCKS} foreground)
# The end of the session reaches every window of the prefix's desktop, and wineboot ends every
# program that has one: these cases run with no other test beside them.
pavoke_tests(pavoke_app_session_tests WIN_ONLY
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/session/session_end_win_test.cpp
  LINK pavoke_app_base pavoke_qlog_decoder -luser32 INSTALLED
  LOCKS ${PAVOKE_SESSION_LOCKS} TIMEOUT 90 SERIAL)
if(PAVOKE_WINELIB)
  # Libraries the hidden hub window never calls load at their first call: GDI+ images, the
  # accessibility servers, the common controls (the first tooltip) and the common dialogs
  # (the colour picker's "more colours").
  target_link_options(PavokeUpdate PRIVATE
    -Wl,-delayload,gdiplus.dll -Wl,-delayload,oleacc.dll -Wl,-delayload,uiautomationcore.dll
    -Wl,-delayload,oleaut32.dll -Wl,-delayload,comctl32.dll -Wl,-delayload,comdlg32.dll)
endif()
if(PAVOKE_WINELIB)
  # The program's own libraries are linked in whole and export nothing: Wine finds the
  # module through its NT header alone. Hidden symbols and packed relative relocations leave
  # the dynamic loader a fraction of the symbol and relocation tables to read at start-up.
  target_link_options(PavokeUpdate PRIVATE -Wl,--exclude-libs,ALL -Wl,-z,pack-relative-relocs)
endif()
