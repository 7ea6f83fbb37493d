# The PavokeUpdate program.
pavoke_program(PavokeUpdate PavokeUpdate.exe GUI
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/main_win.cpp
  RC ${CMAKE_CURRENT_SOURCE_DIR}/PavokeUpdate.rc
  LINK pavoke_event pavoke_app_base pavoke_crash pavoke_http pavoke_hub pavoke_uilib -luser32)
pavoke_tests(pavoke_app_tests WIN_ONLY LINK pavoke_app_base pavoke_qlog_decoder INSTALLED
  LOCKS ${PAVOKE_SESSION_LOCKS} TIMEOUT 90)
