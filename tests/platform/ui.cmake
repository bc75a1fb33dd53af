# The POSIX stand-in's user interface: the dialog runtime, the UI script, message boxes, the
# terminal front-end, the cursor and the active window.
tamarind_add_test(platform_ui_test
  platform/ui_test_dialog.cpp
  platform/cursor_test.cpp
  platform/dialog_runtime_test.cpp
  platform/message_box_test.cpp
  platform/terminal_front_end_test.cpp
  platform/ui_script_test.cpp)
