# The child template of the hooked file dialog tests.
norv_add_resources(platform_user_file_dialog_test ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/user/file_dialogs.rc)
